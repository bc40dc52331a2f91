# Helpers shared by every target of the tree.

# Warnings for one target; errors too when VORLIN_WARNINGS_AS_ERRORS is on.
function(vorlin_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra>
    $<$<COMPILE_LANGUAGE:Fortran>:-Wall>
    $<$<BOOL:${VORLIN_WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()

# Puts a product (DLL or engine) into bin/.
function(vorlin_product target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VORLIN_BIN_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${VORLIN_BIN_DIR})
endfunction()

# A GoogleTest executable in tests/bin, one CTest test per test case, run
# under Wine. Discovery happens before the tests run, so building needs no Wine.
function(vorlin_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  vorlin_warnings(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${VORLIN_TEST_BIN_DIR})
endfunction()

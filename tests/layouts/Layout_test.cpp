// The engine's view of the prompt in one folder layout: Vorlin.dll loaded
// like an engine loads it, called through its export. Each layout folder
// holds a copy of this executable and runs only the test of its own name.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Vorlin = std::uint64_t (*)(const char*, std::int32_t, const std::int64_t*, char*, std::int32_t);

std::wstring ExecutableDirectory() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  return dir.substr(0, dir.find_last_of(L'\\') + 1);
}

using Matspec = void (*)(char*, std::int32_t, const std::int32_t*, const char*, std::int32_t, const char*,
                        std::int32_t, const char*, std::int32_t, std::int32_t*, std::int32_t*, float*, float*,
                        std::int32_t*);

// The fourteen arguments of MATSPEC as the engine holds them.
struct Material {
  char MatName[12] = "Iron\0xxxxxx";
  std::int32_t MatNum = 7;
  std::int32_t MatType = 1, MatClass = 2;
  float MatCost = 3.25f, MatDen = 4.5f;
  std::int32_t MatChart = 5;

  bool operator==(const Material& o) const {
    return std::memcmp(MatName, o.MatName, sizeof MatName) == 0 && MatNum == o.MatNum && MatType == o.MatType &&
           MatClass == o.MatClass && MatCost == o.MatCost && MatDen == o.MatDen && MatChart == o.MatChart;
  }
};

Material CallMatspec() {
  HMODULE vorlin = LoadLibraryExW((ExecutableDirectory() + L"Vorlin.dll").c_str(), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH);
  auto fn = reinterpret_cast<Matspec>(reinterpret_cast<void (*)()>(GetProcAddress(vorlin, "MATSPEC")));
  Material m;
  EXPECT_NE(fn, nullptr);
  if (fn)
    fn(m.MatName, 8, &m.MatNum, "12.50\0", 6, "3.10\0", 5, "kg/m3\0", 6, &m.MatType, &m.MatClass, &m.MatCost,
       &m.MatDen, &m.MatChart);
  return m;
}

// What the variant dialog hands back, written over `m` up to (not
// including) write-back position `upTo`, the name too when all succeed.
Material Answered(int upTo = 10) {
  Material m;
  if (upTo > 5) m.MatType = 11;
  if (upTo > 6) m.MatClass = 12;
  if (upTo > 7) m.MatCost = 1.5f;
  if (upTo > 8) m.MatDen = 7.85f;
  if (upTo > 9) m.MatChart = 13;
  if (upTo == 10) std::memcpy(m.MatName, "variant ", 8);  // bounded by nMatName = 8
  return m;
}

struct Outcome {
  std::uint64_t result;
  std::string answer;  // all 80 bytes of OutString
};

// One prompt through VORLIN in the Vorlin.dll at `relative`, starting from
// a flag that the dialog may have set in earlier prompts of this process.
Outcome Prompt(const wchar_t* relative = L"Vorlin.dll") {
  std::wstring path = ExecutableDirectory() + relative;
  HMODULE vorlin = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  EXPECT_NE(vorlin, nullptr);
  auto fn = reinterpret_cast<Vorlin>(reinterpret_cast<void (*)()>(GetProcAddress(vorlin, "VORLIN")));
  EXPECT_NE(fn, nullptr);
  if (!fn) return {};
  char line[80];
  std::memset(line, ' ', sizeof line);
  std::memcpy(line, "Continue?", 9);
  const std::int64_t count = 1;
  char out[80];
  std::memset(out, '#', sizeof out);
  Outcome o;
  o.result = fn(line, 80, &count, out, 80);
  o.answer.assign(out, 80);
  return o;
}

std::string Answer(std::string text) {
  text.resize(80, ' ');
  return text;
}

const std::string kUntouched(80, '#');

void ExpectFailure() {
  // Twice: a failure is final, and the second call fails the same way.
  for (int i = 0; i < 2; ++i) {
    Outcome o = Prompt();
    EXPECT_EQ(o.result, 1u) << "call " << i;
    EXPECT_EQ(o.answer, kUntouched) << "call " << i;
  }
}

TEST(Layout, ok) {
  Outcome o = Prompt();
  EXPECT_EQ(o.result, UINT64_MAX);  // the dialog sets the flag
  EXPECT_EQ(o.answer, Answer("variant answer"));
  EXPECT_TRUE(CallMatspec() == Answered());
}

TEST(Layout, in_subfolder) {  // RhunUtilityWPF\RhunUtilityWPF.dll beside the executable
  EXPECT_EQ(Prompt().answer, Answer("variant answer"));
}

TEST(Layout, beside_vorlin) {  // lib\ holds Vorlin.dll and the assembly; the executable is alone
  Outcome o = Prompt(L"lib\\Vorlin.dll");
  EXPECT_EQ(o.result, UINT64_MAX);
  EXPECT_EQ(o.answer, Answer("variant answer"));
}

TEST(Layout, current_directory_only) {  // the assembly lies only in the current directory
  ExpectFailure();
  EXPECT_EQ(GetModuleHandleW(L"RhunUtilityWPF.dll"), nullptr);
}

TEST(Layout, no_assembly) {
  ExpectFailure();
  EXPECT_TRUE(CallMatspec() == Material());
}
TEST(Layout, not_an_assembly) { ExpectFailure(); }
TEST(Layout, not_a_dll) { ExpectFailure(); }
TEST(Layout, no_type) { ExpectFailure(); }
TEST(Layout, no_method) { ExpectFailure(); }
TEST(Layout, two_methods) { ExpectFailure(); }
TEST(Layout, instance_method) { ExpectFailure(); }
TEST(Layout, wrong_parameters) { ExpectFailure(); }
TEST(Layout, too_few_parameters) { ExpectFailure(); }
TEST(Layout, initializer_fails) { ExpectFailure(); }

TEST(Layout, flag_by_value) {
  // The dialog's change of its copy does not come back: the flag stays clear.
  for (int i = 0; i < 2; ++i) {
    Outcome o = Prompt();
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.answer, Answer("variant answer"));
  }
}

TEST(Layout, flag_not_boolean) {
  // The flag element holds an Int32 after the dialog: a failure.
  ExpectFailure();
}

// The material road's failures before the dialog returns leave all
// fourteen arguments as they were.
TEST(Layout, mat_no_method) { EXPECT_TRUE(CallMatspec() == Material()); }
TEST(Layout, mat_two_methods) { EXPECT_TRUE(CallMatspec() == Material()); }
TEST(Layout, mat_instance_method) { EXPECT_TRUE(CallMatspec() == Material()); }
TEST(Layout, mat_wrong_parameters) { EXPECT_TRUE(CallMatspec() == Material()); }

TEST(Layout, mat_matnum_by_reference) {
  // Whatever the dialog leaves in element 1, MatNum is never written.
  Material m = CallMatspec();
  EXPECT_EQ(m.MatNum, 7);
  EXPECT_TRUE(m == Answered());
}

// A write-back element of the wrong type stops the write-backs there: the
// values before it are written, the others and MatName keep theirs.
TEST(Layout, mat_wrong_type_5) { EXPECT_TRUE(CallMatspec() == Answered(5)); }
TEST(Layout, mat_wrong_type_6) { EXPECT_TRUE(CallMatspec() == Answered(6)); }
TEST(Layout, mat_wrong_type_7) { EXPECT_TRUE(CallMatspec() == Answered(7)); }
TEST(Layout, mat_wrong_type_8) { EXPECT_TRUE(CallMatspec() == Answered(8)); }
TEST(Layout, mat_wrong_type_9) { EXPECT_TRUE(CallMatspec() == Answered(9)); }

}  // namespace

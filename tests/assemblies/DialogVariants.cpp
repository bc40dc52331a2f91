// Builds of the outside dialog assembly that get its shape wrong in one way
// each (or right, for VARIANT_ok), one DLL per layout of tests/layouts.
// Every edit dialog that runs answers "variant answer" and sets the flag;
// every material dialog answers the values below and "variant name".
#include "System/Type.h"

using namespace System;

namespace {

// The edit variants share this name. The no_type build spells out its own, ending in "Dialog", so
// a lookup of this one finds no type there.
#define EDIT_TYPE u"Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmEditDlg"

// The correct shape, also used where only the names or the initializer are wrong, so those builds
// differ from VARIANT_ok in one point alone.
[[maybe_unused]] Ref<Object> Edit(Ref<String>, bool& abort) {
  abort = true;
  return MakeString("variant answer");
}
[[maybe_unused]] Ref<Object> EditByValue(Ref<String>, bool abort) {
  abort = !abort;  // a copy: the caller's flag keeps its value
  return MakeString("variant answer");
}
// A boxed Int32 can go into an Object reference, so the fault shows only after the dialog has
// returned: the layout test expects result 1 and an untouched answer despite the returned text.
[[maybe_unused]] Ref<Object> EditFlagAsObject(Ref<String>, Ref<Object>& abort) {
  abort = Box(std::int32_t{1});
  return MakeString("variant answer");
}
[[maybe_unused]] Ref<Object> EditWrongParameters(Ref<String>, std::int32_t&) { return MakeString("variant answer"); }
// Lacks the flag altogether; it also serves as the second overload in the two_methods build.
[[maybe_unused]] Ref<Object> EditTooFew(Ref<String>) { return MakeString("variant answer"); }
// Takes the receiver first, then the same parameters as Edit, so being an instance method is the
// only difference.
[[maybe_unused]] Ref<Object> EditInstance(const Ref<Object>&, Ref<String>, bool&) { return MakeString("variant answer"); }
#define MAT_TYPE u"Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmCustMat"

// The material dialog's answers, in the order of its five values.
constexpr std::int32_t kType = 11, kClass = 12, kChart = 13;
// Layout_test.cpp repeats these numbers and compares the floats with ==, so both places must
// change together.
constexpr float kCost = 1.5f, kDensity = 7.85f;

// The five inputs are ignored, which lets MatNumByRef pass nulls and 0 here. Counting parameters
// from 0, the outputs are positions 5 (type) to 9 (chart).
[[maybe_unused]] Ref<Object> Mat(Ref<String>, std::int32_t, Ref<String>, Ref<String>, Ref<String>, std::int32_t& type,
                                 std::int32_t& cls, float& cost, float& density, std::int32_t& chart) {
  type = kType, cls = kClass, cost = kCost, density = kDensity, chart = kChart;
  return MakeString("variant name");
}
[[maybe_unused]] Ref<Object> MatNumByRef(Ref<String>, std::int32_t& num, Ref<String>, Ref<String>, Ref<String>,
                                         std::int32_t& type, std::int32_t& cls, float& cost, float& density,
                                         std::int32_t& chart) {
  // Differs from the 7 the layout test passes in, so a write-back of MatNum would show.
  num = -999;
  return Mat(nullptr, 0, nullptr, nullptr, nullptr, type, cls, cost, density, chart);
}
// Only position 7, the cost, has the wrong type. The outputs stay unassigned because the test
// expects a failure before any argument changes.
[[maybe_unused]] Ref<Object> MatCostAsInt(Ref<String>, std::int32_t, Ref<String>, Ref<String>, Ref<String>,
                                          std::int32_t&, std::int32_t&, std::int32_t&, float&, std::int32_t&) {
  return MakeString("variant name");
}
[[maybe_unused]] Ref<Object> MatInstance(const Ref<Object>&, Ref<String>, std::int32_t, Ref<String>, Ref<String>,
                                         Ref<String>, std::int32_t&, std::int32_t&, float&, float&, std::int32_t&) {
  return MakeString("variant name");
}
// Hands back the right values but a Double at write-back position `wrong`
// (5 to 9).
template <int wrong>
[[maybe_unused]] Ref<Object> MatWrongType(Ref<String>, std::int32_t, Ref<String>, Ref<String>, Ref<String>,
                                          Ref<Object>& type, Ref<Object>& cls, Ref<Object>& cost,
                                          Ref<Object>& density, Ref<Object>& chart) {
  // All five start out right, so exactly one is wrong after the next step. The parameters are
  // Object references because a float& could not hold a Double.
  type = Box(kType), cls = Box(kClass), cost = Box(kCost), density = Box(kDensity), chart = Box(kChart);
  // Position 7 gives index 2, the cost: it becomes Double 1.0 instead of Single 1.5. The test then
  // expects type 11 and class 12 written, but cost still 3.25.
  Ref<Object>* values[] = {&type, &cls, &cost, &density, &chart};
  *values[wrong - 5] = Box(1.0);
  return MakeString("variant name");
}

[[maybe_unused]] void FailingInitializer() { throw InvalidOperationException(MakeString("initialiser failed")); }

}  // namespace

// The build defines one variant macro, and a build without a known one stops at the #error. Only
// VARIANT_ok defines both types, since its test calls both dialogs.
NETFX_DECLARE_ASSEMBLY(assembly) {
#if defined(VARIANT_ok)
  assembly.DefineType(EDIT_TYPE).StaticMethod(u"GetQuelmEdit", &Edit);
  assembly.DefineType(MAT_TYPE).StaticMethod(u"GetQuelmMatSpec", &Mat);
#elif defined(VARIANT_no_type)
  assembly.DefineType(u"Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmEditDialog")
      .StaticMethod(u"GetQuelmEdit", &Edit);
#elif defined(VARIANT_no_method)
  // Differs from the right name only in the case of the first letter, so a lookup that ignores
  // case would break this layout's test.
  assembly.DefineType(EDIT_TYPE).StaticMethod(u"getQuelmEdit", &Edit);
#elif defined(VARIANT_two_methods)
  // One overload fits exactly, yet the test expects failure: a duplicate name must not be settled
  // by picking the match.
  assembly.DefineType(EDIT_TYPE).StaticMethod(u"GetQuelmEdit", &Edit).StaticMethod(u"GetQuelmEdit", &EditTooFew);
#elif defined(VARIANT_instance_method)
  assembly.DefineType(EDIT_TYPE).InstanceMethod(u"GetQuelmEdit", &EditInstance);
#elif defined(VARIANT_wrong_parameters)
  assembly.DefineType(EDIT_TYPE).StaticMethod(u"GetQuelmEdit", &EditWrongParameters);
#elif defined(VARIANT_too_few_parameters)
  assembly.DefineType(EDIT_TYPE).StaticMethod(u"GetQuelmEdit", &EditTooFew);
#elif defined(VARIANT_flag_by_value)
  assembly.DefineType(EDIT_TYPE).StaticMethod(u"GetQuelmEdit", &EditByValue);
#elif defined(VARIANT_flag_not_boolean)
  assembly.DefineType(EDIT_TYPE).StaticMethod(u"GetQuelmEdit", &EditFlagAsObject);
#elif defined(VARIANT_initializer_fails)
  // The method itself is right, so the failure can come only from the initializer.
  assembly.DefineType(EDIT_TYPE).Initializer(&FailingInitializer).StaticMethod(u"GetQuelmEdit", &Edit);
#elif defined(VARIANT_mat_no_method)
  assembly.DefineType(MAT_TYPE).StaticMethod(u"GetQuelmMatspec", &Mat);
#elif defined(VARIANT_mat_two_methods)
  // Each overload works when registered alone (see ok and mat_matnum_by_reference), so only the
  // duplicate name can cause the failure.
  assembly.DefineType(MAT_TYPE).StaticMethod(u"GetQuelmMatSpec", &Mat).StaticMethod(u"GetQuelmMatSpec", &MatNumByRef);
#elif defined(VARIANT_mat_instance_method)
  assembly.DefineType(MAT_TYPE).InstanceMethod(u"GetQuelmMatSpec", &MatInstance);
#elif defined(VARIANT_mat_wrong_parameters)
  assembly.DefineType(MAT_TYPE).StaticMethod(u"GetQuelmMatSpec", &MatCostAsInt);
#elif defined(VARIANT_mat_matnum_by_reference)
  assembly.DefineType(MAT_TYPE).StaticMethod(u"GetQuelmMatSpec", &MatNumByRef);
#elif defined(WRONG_TYPE_POSITION)  // the mat_wrong_type_<position> layouts
  // The macro's value becomes the template argument, so this branch serves all five positions.
  assembly.DefineType(MAT_TYPE).StaticMethod(u"GetQuelmMatSpec", &MatWrongType<WRONG_TYPE_POSITION>);
#else
#error "unknown variant"
#endif
}

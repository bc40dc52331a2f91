// Builds of the outside dialog assembly that get its shape wrong in one way
// each (or right, for VARIANT_ok), one DLL per layout of tests/layouts.
// Every dialog that runs answers "variant answer" and sets the flag.
#include "System/Type.h"

using namespace System;

namespace {

#define EDIT_TYPE u"Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmEditDlg"

[[maybe_unused]] Ref<Object> Edit(Ref<String>, bool& abort) {
  abort = true;
  return MakeString("variant answer");
}
[[maybe_unused]] Ref<Object> EditByValue(Ref<String>, bool abort) {
  abort = !abort;  // a copy: the caller's flag keeps its value
  return MakeString("variant answer");
}
[[maybe_unused]] Ref<Object> EditFlagAsObject(Ref<String>, Ref<Object>& abort) {
  abort = Box(std::int32_t{1});
  return MakeString("variant answer");
}
[[maybe_unused]] Ref<Object> EditWrongParameters(Ref<String>, std::int32_t&) { return MakeString("variant answer"); }
[[maybe_unused]] Ref<Object> EditTooFew(Ref<String>) { return MakeString("variant answer"); }
[[maybe_unused]] Ref<Object> EditInstance(const Ref<Object>&, Ref<String>, bool&) { return MakeString("variant answer"); }
[[maybe_unused]] void FailingInitializer() { throw InvalidOperationException(MakeString("initialiser failed")); }

}  // namespace

NETFX_DECLARE_ASSEMBLY(assembly) {
#if defined(VARIANT_ok)
  assembly.DefineType(EDIT_TYPE).StaticMethod(u"GetQuelmEdit", &Edit);
#elif defined(VARIANT_no_type)
  assembly.DefineType(u"Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmEditDialog")
      .StaticMethod(u"GetQuelmEdit", &Edit);
#elif defined(VARIANT_no_method)
  assembly.DefineType(EDIT_TYPE).StaticMethod(u"getQuelmEdit", &Edit);
#elif defined(VARIANT_two_methods)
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
  assembly.DefineType(EDIT_TYPE).Initializer(&FailingInitializer).StaticMethod(u"GetQuelmEdit", &Edit);
#else
#error "unknown variant"
#endif
}

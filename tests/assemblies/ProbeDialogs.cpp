/*
 * Registers an edit and a material dialog that pass each call on to a callback chosen by the test.
 * A call is first logged with its incoming arguments, then answered by the callback, or by a
 * default when none is set. Callbacks and logs are function-local statics that outlive a single
 * test, so a test must reset what it does not want to inherit.
 */
#include "ProbeDialogs.h"

using namespace System;

namespace probe {
namespace {

EditDialog& CurrentEditDialog() {
  static EditDialog dialog;
  return dialog;
}

MaterialDialog& CurrentMaterialDialog() {
  static MaterialDialog dialog;
  return dialog;
}

Ref<Object> GetQuelmEdit(Ref<String> text, bool& abort) {
  // Logged before the dialog runs, so `abort` is the incoming flag; textIsNull tells a null text
  // from an empty one.
  EditCalls().push_back({text ? std::u16string(text->View()) : std::u16string(), !text, abort});
  if (!CurrentEditDialog()) return MakeString("");
  return CurrentEditDialog()(text, abort);
}

Ref<Object> GetQuelmMatSpec(Ref<String> MatName, std::int32_t MatNum, Ref<String> MatPrice, Ref<String> TubePrice,
                            Ref<String> MatDenUnit, std::int32_t& MatType, std::int32_t& MatClass, float& MatCost,
                            float& MatDen, std::int32_t& MatChart) {
  // The dialog works on this copy. Only the last five values are copied back, so a changed MatNum
  // never reaches the caller.
  MaterialValues v{MatName, MatNum, MatPrice, TubePrice, MatDenUnit, MatType, MatClass, MatCost, MatDen, MatChart};
  MaterialCalls().push_back(v);
  Ref<Object> result = CurrentMaterialDialog() ? CurrentMaterialDialog()(v) : Ref<Object>(MatName);
  MatType = v.MatType;
  MatClass = v.MatClass;
  MatCost = v.MatCost;
  MatDen = v.MatDen;
  MatChart = v.MatChart;
  return result;
}

}  // namespace

void SetEditDialog(EditDialog dialog) { CurrentEditDialog() = std::move(dialog); }
void SetMaterialDialog(MaterialDialog dialog) { CurrentMaterialDialog() = std::move(dialog); }

std::vector<EditCall>& EditCalls() {
  static std::vector<EditCall> calls;
  return calls;
}

std::vector<MaterialValues>& MaterialCalls() {
  static std::vector<MaterialValues> calls;
  return calls;
}

}  // namespace probe

NETFX_DECLARE_ASSEMBLY(assembly) {
  assembly.DefineType(u"Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmEditDlg")
      .StaticMethod(u"GetQuelmEdit", &probe::GetQuelmEdit);
  assembly.DefineType(u"Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmCustMat")
      .StaticMethod(u"GetQuelmMatSpec", &probe::GetQuelmMatSpec);
}

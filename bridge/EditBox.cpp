#include "TextConversion.h"
#include "Vorlin.h"

using namespace System;

namespace {

const Ref<String>& EditDialogTypeName() {
  static const Ref<String> name =
      MakeString("Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmEditDlg, RhunUtilityWPF");
  return name;
}

const Ref<String>& EditDialogMethodName() {
  static const Ref<String> name = MakeString("GetQuelmEdit");
  return name;
}

// The dialog road; every failure raises. A null type, method, result or
// text raises System.NullReferenceException where it is used.
void ShowEditDialog(const char* lpText, char* lpString, std::int32_t nString, unsigned char* abortCalculation) {
  // Looked up afresh on every call: nothing of the outside assembly is kept.
  Ref<Type> type = Type::GetType(EditDialogTypeName());
  Ref<Reflection::MethodInfo> method = type->GetMethod(EditDialogMethodName());

  Ref<Array> arguments = gcnew<Array>(2);
  (*arguments)[0] = vorlin::ToManagedText(lpText);
  (*arguments)[1] = Box(*abortCalculation != 0);

  Ref<Object> result = method->Invoke(nullptr, arguments);

  // The flag comes back before the result is looked at; the byte is stored
  // only once the element has unboxed as a Boolean.
  *abortCalculation = Unbox<bool>((*arguments)[1]) ? 1 : 0;

  vorlin::CopyResultText(result, lpString, nString);
}

}  // namespace

std::int32_t EDITBOX(const char* lpText, std::int32_t /*nText*/, char* lpString, std::int32_t nString,
                     unsigned char* abortCalculation) noexcept {
  // The one place where the dialog road's errors become the status.
  try {
    ShowEditDialog(lpText, lpString, nString, abortCalculation);
    return 0;
  } catch (...) {
    return 1;
  }
}

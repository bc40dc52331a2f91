#include "TextConversion.h"
#include "Vorlin.h"

using namespace System;

namespace {

const Ref<String>& MaterialDialogTypeName() {
  static const Ref<String> name =
      MakeString("Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmCustMat, RhunUtilityWPF");
  return name;
}

const Ref<String>& MaterialDialogMethodName() {
  static const Ref<String> name = MakeString("GetQuelmMatSpec");
  return name;
}

// The material road; every failure raises and ends the work where it
// happens, so the engine's arguments hold what the steps before it wrote.
void ShowMaterialDialog(char* MatName, std::int32_t nMatName, const std::int32_t* MatNum, const char* MatPrice,
                        const char* TubePrice, const char* MatDenUnit, std::int32_t* MatType,
                        std::int32_t* MatClass, float* MatCost, float* MatDen, std::int32_t* MatChart) {
  Ref<String> name = vorlin::ToManagedText(MatName);
  Ref<String> price = vorlin::ToManagedText(MatPrice);
  Ref<String> tubePrice = vorlin::ToManagedText(TubePrice);
  Ref<String> densityUnit = vorlin::ToManagedText(MatDenUnit);

  // Looked up afresh on every call; a missing type fails at the method lookup.
  Ref<Type> type = Type::GetType(MaterialDialogTypeName());
  Ref<Reflection::MethodInfo> method = type->GetMethod(MaterialDialogMethodName());

  // The numbers are read here, after the lookups, each as its 4 bytes.
  Ref<Array> arguments = gcnew<Array>(10);
  (*arguments)[0] = name;
  (*arguments)[1] = Box(*MatNum);
  (*arguments)[2] = price;
  (*arguments)[3] = tubePrice;
  (*arguments)[4] = densityUnit;
  (*arguments)[5] = Box(*MatType);
  (*arguments)[6] = Box(*MatClass);
  (*arguments)[7] = Box(*MatCost);
  (*arguments)[8] = Box(*MatDen);
  (*arguments)[9] = Box(*MatChart);

  Ref<Object> result = method->Invoke(nullptr, arguments);

  // Elements 5 to 9, in this order, each unboxed as exactly the type it went
  // in with before it is stored: a wrong element stops the write-backs there.
  // Element 1 is not read back: MatNum is never written.
  *MatType = Unbox<std::int32_t>((*arguments)[5]);
  *MatClass = Unbox<std::int32_t>((*arguments)[6]);
  *MatCost = Unbox<float>((*arguments)[7]);
  *MatDen = Unbox<float>((*arguments)[8]);
  *MatChart = Unbox<std::int32_t>((*arguments)[9]);

  // The result's text over the start of MatName: at most nMatName bytes, no
  // NUL, and the bytes after the copied ones keep their values.
  vorlin::CopyResultText(result, MatName, nMatName);
}

}  // namespace

void MATSPEC(char* MatName, std::int32_t nMatName, const std::int32_t* MatNum, const char* MatPrice,
             std::int32_t /*nMatPrice*/, const char* TubePrice, std::int32_t /*nTubePrice*/, const char* MatDenUnit,
             std::int32_t /*nMatDenUnit*/, std::int32_t* MatType, std::int32_t* MatClass, float* MatCost,
             float* MatDen, std::int32_t* MatChart) noexcept {
  // The one place where the material road's errors end. The call has no
  // result or status: a failed call returns normally with the arguments as
  // far as the work got, and nothing reaches the engine's process.
  try {
    ShowMaterialDialog(MatName, nMatName, MatNum, MatPrice, TubePrice, MatDenUnit, MatType, MatClass, MatCost,
                       MatDen, MatChart);
  } catch (...) {
  }
}

// A test build of the outside dialog assembly whose dialogs do what the test
// in the same process tells them. The test executable links it, so the
// runtime's lookup by name finds this very module beside the executable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "System/Type.h"

#ifdef PROBE_DIALOGS_BUILDING
#define PROBE_API __declspec(dllexport)
#else
#define PROBE_API __declspec(dllimport)
#endif

namespace probe {

// The edit dialog: gets the prompt text and the flag by reference, returns
// the result object.
using EditDialog = std::function<System::Ref<System::Object>(const System::Ref<System::String>& text, bool& abort)>;

// What the material dialog is handed; the by-reference values may be changed.
struct MaterialValues {
  System::Ref<System::String> MatName;
  std::int32_t MatNum;
  System::Ref<System::String> MatPrice;
  System::Ref<System::String> TubePrice;
  System::Ref<System::String> MatDenUnit;
  std::int32_t MatType;
  std::int32_t MatClass;
  float MatCost;
  float MatDen;
  std::int32_t MatChart;
};
using MaterialDialog = std::function<System::Ref<System::Object>(MaterialValues& values)>;

PROBE_API void SetEditDialog(EditDialog dialog);
PROBE_API void SetMaterialDialog(MaterialDialog dialog);

// Every call's arguments as they came in, oldest first.
struct EditCall {
  std::u16string text;
  bool textIsNull;
  bool abort;
};
PROBE_API std::vector<EditCall>& EditCalls();
PROBE_API std::vector<MaterialValues>& MaterialCalls();

}  // namespace probe

// Helpers shared by the runtime's own sources; not part of its interface.
#pragma once

#include <initializer_list>
#include <string_view>

#include "System/Type.h"

namespace System::detail {

// The code units of a string; none for a null string.
inline std::u16string_view ViewOf(const Ref<String>& s) noexcept { return s ? s->View() : std::u16string_view(); }

// A new string of the parts, one after the other.
Ref<String> Concat(std::initializer_list<std::u16string_view> parts);

// One of the runtime's own types.
Ref<Type> MakeRuntimeType(const char* fullName, const Ref<Type>& base, bool isValueType);

}  // namespace System::detail

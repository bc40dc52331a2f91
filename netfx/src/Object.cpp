/*
 * Gives each kind of object its type and its text. A plain object's text is its type's full name,
 * reached through GetType, so a class that overrides GetType changes its default text too; strings
 * return themselves and boxed values format their payload. Text from C++ enters as UTF-8 through
 * MakeString and is held as UTF-16 from then on.
 */
#include <windows.h>

#include <cmath>
#include <cstdio>

#include "Internal.h"

namespace System {

void ThrowNullReference() { throw NullReferenceException(); }
void ThrowInvalidCast() { throw InvalidCastException(); }

Object::~Object() = default;

Ref<Type> Object::GetType() const { return TypeOfObject(); }

Ref<String> Object::ToString() const { return GetType()->FullName(); }

Ref<Type> String::GetType() const { return TypeOfString(); }

Ref<String> String::ToString() const { return Ref<String>(const_cast<String*>(this)); }

bool String::Equals(const Ref<String>& a, const Ref<String>& b) noexcept {
  // Comparing pointers first makes two null references equal, so past the next line both sides are
  // known to be non-null.
  if (a.get() == b.get()) return true;
  if (!a || !b) return false;
  return a->View() == b->View();
}

Ref<String> MakeString(std::string_view utf8) {
  std::u16string units;
  if (!utf8.empty()) {
    // The first call counts UTF-16 units and the second fills them: a four-byte emoji gives n = 2.
    // The explicit length keeps a terminator out of n. Empty input must skip both calls, because
    // the function rejects a length of zero.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    units.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        reinterpret_cast<wchar_t*>(units.data()), n);
  }
  return gcnew<String>(std::move(units));
}

Ref<String> detail::Concat(std::initializer_list<std::u16string_view> parts) {
  std::size_t length = 0;
  for (auto part : parts) length += part.size();
  std::u16string s;
  s.reserve(length);
  for (auto part : parts) s.append(part);
  return gcnew<String>(std::move(s));
}

Ref<Type> detail::MakeRuntimeType(const char* fullName, const Ref<Type>& base, bool isValueType) {
  return gcnew<Type>(MakeString(fullName), base, isValueType);
}

Ref<Type> BoxedValue::GetType() const { return TypeOfBoxed(kind_); }

namespace {

// Single and Double as the managed runtime's default ToString gives them:
// "G7" and "R"-like "G15", invariant digits, "E+07" style exponents.
std::string FormatFloating(double v, int digits) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0) return "0";  // negative zero prints as "0"
  char text[40];
  // G drops trailing zeros and switches to an exponent when it reaches the digit count: 16777216
  // with 7 digits gives "1.677722E+07". Fifteen digits with sign, point and exponent stay well
  // below 40 characters.
  std::snprintf(text, sizeof text, "%.*G", digits, v);
  return text;
}

}  // namespace

Ref<String> BoxedValue::ToString() const {
  std::string text;
  switch (kind_) {
    case Kind::Boolean: text = value_.b ? "True" : "False"; break;
    case Kind::Int32: text = std::to_string(value_.i32); break;
    case Kind::Int64: text = std::to_string(value_.i64); break;
    case Kind::Single: text = FormatFloating(value_.f, 7); break;
    case Kind::Double: text = FormatFloating(value_.d, 15); break;
  }
  return MakeString(text);
}

Array::Array(std::int32_t length)
    : length_(length), items_(nullptr) {
  // Must precede the allocation, where a length of -1 cast to size_t would become an enormous
  // count.
  if (length < 0) throw ArgumentOutOfRangeException(MakeString("length"));
  items_.reset(new Ref<Object>[static_cast<std::size_t>(length)]);
}

Ref<Object>& Array::operator[](std::int32_t index) {
  if (index < 0 || index >= length_) throw IndexOutOfRangeException();
  return items_[static_cast<std::size_t>(index)];
}

const Ref<Object>& Array::operator[](std::int32_t index) const {
  if (index < 0 || index >= length_) throw IndexOutOfRangeException();
  return items_[static_cast<std::size_t>(index)];
}

Ref<Type> Array::GetType() const { return TypeOfArray(); }

}  // namespace System

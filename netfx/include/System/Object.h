// Core of the managed-runtime layer: objects, references, strings, boxed
// values and arrays. One netfx.dll serves the library and every assembly that
// it loads, so that all of them share one set of types and one exception
// hierarchy and can pass objects to each other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#ifdef NETFX_BUILDING
#define NETFX_API __declspec(dllexport)
#else
#define NETFX_API __declspec(dllimport)
#endif

namespace System {

class Object;
class String;
class Type;

// Raises System.NullReferenceException; used by Ref on a null dereference.
[[noreturn]] NETFX_API void ThrowNullReference();

// A reference to a managed object. The object lives as long as some Ref holds
// it (the reference count stands in for the garbage collector). A Ref may be
// null; dereferencing a null Ref raises System.NullReferenceException, as a
// member access through a null reference does in managed code.
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  // Adopts a fresh object or shares an existing one.
  explicit Ref(T* p) noexcept : p_(p) { Retain(); }
  Ref(const Ref& other) noexcept : p_(other.p_) { Retain(); }
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) noexcept : p_(other.get()) { Retain(); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(Ref<U>&& other) noexcept : p_(other.detach()) {}
  ~Ref() { Drop(); }

  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  T* operator->() const {
    if (!p_) ThrowNullReference();
    return p_;
  }
  T& operator*() const {
    if (!p_) ThrowNullReference();
    return *p_;
  }
  T* get() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  T* detach() noexcept { return std::exchange(p_, nullptr); }

 private:
  void Retain() const noexcept {
    if (p_) p_->AddReference();
  }
  void Drop() noexcept {
    if (p_) p_->DropReference();
  }
  T* p_ = nullptr;
};

template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) noexcept { return a.get() == b.get(); }
template <class T, class U>
bool operator!=(const Ref<T>& a, const Ref<U>& b) noexcept { return a.get() != b.get(); }
template <class T>
bool operator==(const Ref<T>& a, std::nullptr_t) noexcept { return !a; }
template <class T>
bool operator!=(const Ref<T>& a, std::nullptr_t) noexcept { return static_cast<bool>(a); }

// Makes a new managed object.
template <class T, class... Args>
Ref<T> gcnew(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

// The root of every managed object. Copying an object (exceptions are thrown
// by value) copies its state but never its reference count.
class NETFX_API Object {
 public:
  Object() noexcept {}
  Object(const Object&) noexcept {}
  Object& operator=(const Object&) noexcept { return *this; }
  virtual ~Object();

  // The runtime type of the object.
  virtual Ref<Type> GetType() const;
  // The text of the object; by default the full name of its type. An
  // override may return null.
  virtual Ref<String> ToString() const;

  void AddReference() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void DropReference() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  mutable std::atomic<long> refs_{0};
};

// An immutable sequence of UTF-16 code units with its own length. A null
// Ref<String> and the empty string are different things.
class NETFX_API String final : public Object {
 public:
  String() = default;
  explicit String(std::u16string text) : text_(std::move(text)) {}
  explicit String(std::u16string_view text) : text_(text) {}
  String(const char16_t* units, std::size_t count) : text_(units, count) {}
  explicit String(const char16_t* text) : text_(text) {}

  // The code units, where they lie; valid while the string lives. Followed
  // by a U+0000 that is not part of the string.
  const char16_t* Data() const noexcept { return text_.c_str(); }
  std::int32_t Length() const noexcept { return static_cast<std::int32_t>(text_.size()); }
  std::u16string_view View() const noexcept { return text_; }

  Ref<Type> GetType() const override;
  Ref<String> ToString() const override;

  static bool Equals(const Ref<String>& a, const Ref<String>& b) noexcept;

 private:
  const std::u16string text_;
};

// Converts 7-bit or UTF-8 source text, for messages written in C++ sources.
NETFX_API Ref<String> MakeString(std::string_view utf8);

// Boxed primitive values. An object of this class has the runtime type of the
// value that it holds (System.Int32, System.Single, ...), and is unboxed only
// as exactly that type.
class NETFX_API BoxedValue final : public Object {
 public:
  enum class Kind { Boolean, Int32, Int64, Single, Double };

  explicit BoxedValue(bool v) noexcept : kind_(Kind::Boolean) { value_.b = v; }
  explicit BoxedValue(std::int32_t v) noexcept : kind_(Kind::Int32) { value_.i32 = v; }
  explicit BoxedValue(std::int64_t v) noexcept : kind_(Kind::Int64) { value_.i64 = v; }
  explicit BoxedValue(float v) noexcept : kind_(Kind::Single) { value_.f = v; }
  explicit BoxedValue(double v) noexcept : kind_(Kind::Double) { value_.d = v; }

  Kind GetKind() const noexcept { return kind_; }
  Ref<Type> GetType() const override;
  Ref<String> ToString() const override;

  template <class T>
  T Get() const;  // exact kind only; checked by Unbox

 private:
  Kind kind_;
  union {
    bool b;
    std::int32_t i32;
    std::int64_t i64;
    float f;
    double d;
  } value_;
};

template <> inline bool BoxedValue::Get<bool>() const { return value_.b; }
template <> inline std::int32_t BoxedValue::Get<std::int32_t>() const { return value_.i32; }
template <> inline std::int64_t BoxedValue::Get<std::int64_t>() const { return value_.i64; }
template <> inline float BoxedValue::Get<float>() const { return value_.f; }
template <> inline double BoxedValue::Get<double>() const { return value_.d; }

template <class T>
struct BoxedKind;
template <> struct BoxedKind<bool> { static constexpr BoxedValue::Kind value = BoxedValue::Kind::Boolean; };
template <> struct BoxedKind<std::int32_t> { static constexpr BoxedValue::Kind value = BoxedValue::Kind::Int32; };
template <> struct BoxedKind<std::int64_t> { static constexpr BoxedValue::Kind value = BoxedValue::Kind::Int64; };
template <> struct BoxedKind<float> { static constexpr BoxedValue::Kind value = BoxedValue::Kind::Single; };
template <> struct BoxedKind<double> { static constexpr BoxedValue::Kind value = BoxedValue::Kind::Double; };

// Boxes a primitive value.
template <class T>
Ref<Object> Box(T value) {
  return gcnew<BoxedValue>(value);
}

[[noreturn]] NETFX_API void ThrowInvalidCast();

// Unboxes exactly the type that the box holds: null raises
// System.NullReferenceException, any other type System.InvalidCastException.
template <class T>
T Unbox(const Ref<Object>& o) {
  if (!o) ThrowNullReference();
  auto* box = dynamic_cast<const BoxedValue*>(o.get());
  if (!box || box->GetKind() != BoxedKind<T>::value) ThrowInvalidCast();
  return box->Get<T>();
}

// A one-dimensional array of object references (object[] in managed code),
// every element null when made.
class NETFX_API Array final : public Object {
 public:
  explicit Array(std::int32_t length);

  std::int32_t Length() const noexcept { return length_; }
  // Raises System.IndexOutOfRangeException outside 0 to Length - 1.
  Ref<Object>& operator[](std::int32_t index);
  const Ref<Object>& operator[](std::int32_t index) const;

  Ref<Type> GetType() const override;

 private:
  std::int32_t length_;
  std::unique_ptr<Ref<Object>[]> items_;
};

}  // namespace System

// Runtime types and reflection: System.Type, System.Reflection.MethodInfo and
// the way an assembly DLL declares its public types and methods.
#pragma once

#include <tuple>
#include <type_traits>
#include <vector>

#include "System/Exception.h"

namespace System {

namespace Reflection {
class MethodInfo;
class Assembly;
class TypeBuilder;
}  // namespace Reflection

class NETFX_API Type final : public Object {
 public:
  // Finds a type by its assembly-qualified name, "Namespace.Type, Assembly".
  // Gives null when the name does not parse, the assembly is not found or the
  // type is not in it. Raises System.ArgumentNullException for a null name,
  // System.IO.FileLoadException when the assembly is found but cannot be
  // loaded, System.BadImageFormatException when the file declares no types,
  // and System.TypeInitializationException when the type's initialiser fails.
  //
  // An assembly named by its simple name is looked for only as name.dll and
  // name\name.dll in the directory of the host executable, then in the
  // directory of the module that asks. A name with a path separator, a drive
  // or ".." finds nothing. A found assembly stays loaded; a failed load is
  // remembered and not tried again.
  static Ref<Type> GetType(const Ref<String>& typeName);

  // The one public method of that name (compared case-sensitively), static
  // or instance; null when there is none. Raises
  // System.Reflection.AmbiguousMatchException when there are several, and
  // System.ArgumentNullException for a null name.
  Ref<Reflection::MethodInfo> GetMethod(const Ref<String>& name) const;

  const Ref<String>& FullName() const noexcept { return fullName_; }
  bool IsByRef() const noexcept { return byRefElement_ != nullptr; }
  bool IsValueType() const noexcept { return isValueType_; }
  // For a by-reference type (T&), T; else null.
  Ref<Type> GetElementType() const { return Ref<Type>(const_cast<Type*>(byRefElement_)); }
  // T& for this type T.
  Ref<Type> MakeByRefType() const;
  const Ref<Type>& BaseType() const noexcept { return baseType_; }
  // Whether the object is of this type or a type derived from it.
  bool IsInstanceOfType(const Ref<Object>& o) const;

  Ref<String> ToString() const override { return fullName_; }

  // Internal to the runtime: types are made only by netfx.
  Type(Ref<String> fullName, Ref<Type> baseType, bool isValueType, const Type* byRefElement = nullptr);
  ~Type() override;

 private:
  friend class Reflection::TypeBuilder;
  friend struct TypeInternals;

  Ref<String> fullName_;
  Ref<Type> baseType_;
  bool isValueType_;
  const Type* byRefElement_;  // for T&: T, which owns this type
  mutable Ref<Type> byRefType_;
  std::vector<Ref<Reflection::MethodInfo>> methods_;
  void (*initializer_)() = nullptr;
  int initState_ = 0;  // 0 not run, 1 done, 2 failed
  Ref<Exception> initFailure_;
};

// The runtime's own types.
NETFX_API const Ref<Type>& TypeOfObject();
NETFX_API const Ref<Type>& TypeOfString();
NETFX_API const Ref<Type>& TypeOfArray();
NETFX_API const Ref<Type>& TypeOfVoid();
NETFX_API const Ref<Type>& TypeOfBoxed(BoxedValue::Kind kind);

template <class T> struct TypeOfTraits;
template <> struct TypeOfTraits<Ref<Object>> { static const Ref<Type>& Get() { return TypeOfObject(); } };
template <> struct TypeOfTraits<Ref<String>> { static const Ref<Type>& Get() { return TypeOfString(); } };
template <> struct TypeOfTraits<Ref<Array>> { static const Ref<Type>& Get() { return TypeOfArray(); } };
template <class T>
struct TypeOfTraits {
  static const Ref<Type>& Get() { return TypeOfBoxed(BoxedKind<T>::value); }
};

// typeof(T) for the runtime's own types: bool, int32_t, int64_t, float,
// double, Ref<Object>, Ref<String>, Ref<Array>.
template <class T>
const Ref<Type>& TypeOf() {
  return TypeOfTraits<T>::Get();
}

namespace Reflection {

namespace detail {
// Calls a declared function with converted arguments: reads args[i] into
// the function's parameters and, after it returns, stores every parameter's
// final value back into args[i].
using Thunk = Ref<Object> (*)(void (*fn)(), const Ref<Object>& target, Ref<Object>* args);
}  // namespace detail

class NETFX_API MethodBase : public Object {
 public:
  struct Parameter {
    Ref<Type> type;  // T& for a by-reference parameter
  };

  MethodBase(Ref<String> name, bool isStatic, std::vector<Parameter> parameters, const Type* declaringType,
             void (*fn)(), detail::Thunk thunk);
  ~MethodBase() override;

  const Ref<String>& Name() const noexcept { return name_; }
  bool IsStatic() const noexcept { return isStatic_; }
  const std::vector<Parameter>& GetParameters() const noexcept { return parameters_; }

  // Calls the method. Checks in this order: the target (an instance method
  // needs one: System.Reflection.TargetException), the count of arguments
  // (a null array counts as none: TargetParameterCountException), and each
  // argument against its parameter (System.ArgumentException). A by-value
  // parameter takes a boxed primitive widened (Int32 to Int64, Single or
  // Double; Single to Double); a by-reference one takes exactly its type.
  // After a normal return every element of the array holds its parameter's
  // final value. An error inside the method is raised as
  // System.Reflection.TargetInvocationException around it, and then nothing
  // is copied back.
  Ref<Object> Invoke(const Ref<Object>& target, const Ref<Array>& parameters) const;

  Ref<String> ToString() const override { return name_; }

 private:
  Ref<String> name_;
  bool isStatic_;
  std::vector<Parameter> parameters_;
  const Type* declaringType_;  // owns this method
  void (*fn_)();
  detail::Thunk thunk_;
};

class NETFX_API MethodInfo final : public MethodBase {
 public:
  using MethodBase::MethodBase;
  Ref<Type> GetType() const override;
};

namespace detail {

// How a C++ parameter or result type stands for a managed one.
template <class T>
struct ManagedValue {  // bool, int32_t, int64_t, float, double
  static const Ref<Type>& ManagedType() { return TypeOf<T>(); }
  static T From(const Ref<Object>& o) { return o ? Unbox<T>(o) : T{}; }
  static Ref<Object> To(T v) { return Box(v); }
};
template <class T>
struct ManagedValue<Ref<T>> {  // Ref<Object>, Ref<String>, Ref<Array>
  static const Ref<Type>& ManagedType() { return TypeOf<Ref<T>>(); }
  static Ref<T> From(const Ref<Object>& o) { return Ref<T>(static_cast<T*>(o.get())); }
  static Ref<Object> To(const Ref<T>& v) { return v; }
};

template <class P>
MethodBase::Parameter ParameterOf() {
  using V = std::decay_t<P>;
  if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
    return {ManagedValue<V>::ManagedType()->MakeByRefType()};
  else
    return {ManagedValue<V>::ManagedType()};
}

template <class R, class... P, class F, std::size_t... I>
Ref<Object> CallWith(F&& call, Ref<Object>* args, std::index_sequence<I...>) {
  std::tuple<std::decay_t<P>...> values{ManagedValue<std::decay_t<P>>::From(args[I])...};
  Ref<Object> result;
  if constexpr (std::is_void_v<R>)
    call(std::get<I>(values)...);
  else
    result = ManagedValue<std::decay_t<R>>::To(call(std::get<I>(values)...));
  ((args[I] = ManagedValue<std::decay_t<P>>::To(std::get<I>(values))), ...);
  (void)args;
  return result;
}

template <class R, class... P>
Ref<Object> StaticThunk(void (*fn)(), const Ref<Object>&, Ref<Object>* args) {
  return CallWith<R, P...>(reinterpret_cast<R (*)(P...)>(fn), args, std::index_sequence_for<P...>{});
}

template <class R, class... P>
Ref<Object> InstanceThunk(void (*fn)(), const Ref<Object>& target, Ref<Object>* args) {
  auto f = reinterpret_cast<R (*)(const Ref<Object>&, P...)>(fn);
  return CallWith<R, P...>([&](auto&... v) -> R { return f(target, v...); }, args,
                           std::index_sequence_for<P...>{});
}

}  // namespace detail

// Declares one public type of an assembly.
class NETFX_API TypeBuilder {
 public:
  explicit TypeBuilder(Type& type) noexcept : type_(type) {}

  // The type's initialiser, run once when a lookup first finds the type.
  TypeBuilder& Initializer(void (*fn)());

  // A public static method; its parameter and result types come from the
  // function's signature. A non-const reference parameter (bool&, float&,
  // Ref<Object>&, ...) is taken by reference.
  template <class R, class... P>
  TypeBuilder& StaticMethod(std::u16string_view name, R (*fn)(P...)) {
    return Add(name, true, {detail::ParameterOf<P>()...}, reinterpret_cast<void (*)()>(fn),
               &detail::StaticThunk<R, P...>);
  }

  // A public instance method. The function takes the target first; the
  // declared types have no instances, so it is reached by lookups only.
  template <class R, class... P>
  TypeBuilder& InstanceMethod(std::u16string_view name, R (*fn)(const Ref<Object>&, P...)) {
    return Add(name, false, {detail::ParameterOf<P>()...}, reinterpret_cast<void (*)()>(fn),
               &detail::InstanceThunk<R, P...>);
  }

 private:
  TypeBuilder& Add(std::u16string_view name, bool isStatic, std::vector<MethodBase::Parameter> parameters,
                   void (*fn)(), detail::Thunk thunk);
  Type& type_;
};

// What an assembly DLL is handed when the runtime loads it.
class NETFX_API AssemblyBuilder {
 public:
  explicit AssemblyBuilder(Assembly& assembly) noexcept : assembly_(assembly) {}
  // A public type, by its full name ("Namespace.Type", "Outer+Inner").
  TypeBuilder DefineType(std::u16string_view fullName);

 private:
  Assembly& assembly_;
};

}  // namespace Reflection
}  // namespace System

// An assembly is a DLL that exports this function; the runtime calls it once,
// when it loads the DLL, to learn the assembly's public types. A DLL without
// it is no assembly.
#define NETFX_DECLARE_ASSEMBLY(builder) \
  extern "C" __declspec(dllexport) void NetfxDeclareAssembly(::System::Reflection::AssemblyBuilder& builder)

/*
 * Calls a declared method through reflection: it checks the target and the arguments, converts the
 * arguments to the parameter types, runs the method and hands back its result. Conversion fills a
 * local array, which the thunk reads and then overwrites with the parameters' final values. These
 * reach the caller's array after a normal return, while an error from the method is wrapped in a
 * TargetInvocationException.
 */
#include "Internal.h"

namespace System::Reflection {

// The thunk casts fn back to its real signature, so fn, thunk and parameters must describe the
// same function; nothing here checks that. TypeBuilder derives all three from one signature.
MethodBase::MethodBase(Ref<String> name, bool isStatic, std::vector<Parameter> parameters,
                       const Type* declaringType, void (*fn)(), detail::Thunk thunk)
    : name_(std::move(name)),
      isStatic_(isStatic),
      parameters_(std::move(parameters)),
      declaringType_(declaringType),
      fn_(fn),
      thunk_(thunk) {}

MethodBase::~MethodBase() = default;

Ref<Type> MethodInfo::GetType() const {
  static const Ref<Type> type =
      gcnew<Type>(MakeString("System.Reflection.RuntimeMethodInfo"), TypeOfObject(), false);
  return type;
}

namespace {

// The size of the argument array in Invoke. A method with more parameters can be declared, but
// Invoke refuses to call it.
constexpr int kMaxParameters = 16;

// A boxed primitive widened to a by-value parameter's type: Int32 to Int64,
// Single or Double; Single to Double. Null when no widening applies.
Ref<Object> Widen(const Ref<Object>& argument, const Type& parameter) {
  auto* box = dynamic_cast<const BoxedValue*>(argument.get());
  if (!box) return nullptr;
  using Kind = BoxedValue::Kind;
  const Kind from = box->GetKind();
  if (from == Kind::Int32) {
    const std::int32_t v = box->Get<std::int32_t>();
    if (&parameter == TypeOfBoxed(Kind::Int64).get()) return Box(static_cast<std::int64_t>(v));
    // Single has 24 bits of precision, so a large Int32 may be rounded: 16777217 becomes 16777216.
    // Double holds every Int32 exactly.
    if (&parameter == TypeOfBoxed(Kind::Single).get()) return Box(static_cast<float>(v));
    if (&parameter == TypeOfBoxed(Kind::Double).get()) return Box(static_cast<double>(v));
  } else if (from == Kind::Single) {
    if (&parameter == TypeOfBoxed(Kind::Double).get()) return Box(static_cast<double>(box->Get<float>()));
  }
  return nullptr;
}

// The zero of a value type, for a null argument.
Ref<Object> ZeroOf(const Type& type) {
  using Kind = BoxedValue::Kind;
  for (Kind kind : {Kind::Boolean, Kind::Int32, Kind::Int64, Kind::Single, Kind::Double}) {
    if (&type != TypeOfBoxed(kind).get()) continue;
    switch (kind) {
      case Kind::Boolean: return Box(false);
      case Kind::Int32: return Box(std::int32_t{0});
      case Kind::Int64: return Box(std::int64_t{0});
      case Kind::Single: return Box(0.0f);
      case Kind::Double: return Box(0.0);
    }
  }
  return nullptr;
}

[[noreturn]] void ThrowCannotConvert(const Ref<Object>& argument, const Type& parameter) {
  throw ArgumentException(System::detail::Concat({u"Object of type '", argument->GetType()->FullName()->View(),
                                                  u"' cannot be converted to type '", parameter.FullName()->View(),
                                                  u"'."}));
}

// The argument as the parameter takes it.
Ref<Object> ConvertArgument(const Ref<Object>& argument, const Type& parameter) {
  const Type& valueType = parameter.IsByRef() ? *parameter.GetElementType() : parameter;
  if (!argument) return valueType.IsValueType() ? ZeroOf(valueType) : nullptr;
  if (valueType.IsInstanceOfType(argument)) return argument;
  // A by-reference argument gets no widening: an Int32 box passed for an Int64& parameter ends in
  // ArgumentException.
  if (!parameter.IsByRef())
    if (Ref<Object> widened = Widen(argument, valueType)) return widened;
  ThrowCannotConvert(argument, parameter);
}

}  // namespace

Ref<Object> MethodBase::Invoke(const Ref<Object>& target, const Ref<Array>& parameters) const {
  if (!isStatic_) {
    if (!target) throw TargetException(MakeString("Non-static method requires a target."));
    if (!declaringType_->IsInstanceOfType(target)) throw TargetException(MakeString("Object does not match target type."));
  }
  const std::int32_t count = parameters ? parameters->Length() : 0;
  if (count != static_cast<std::int32_t>(parameters_.size())) throw TargetParameterCountException();

  // The method works on converted copies; the caller's array changes only
  // after a normal return.
  Ref<Object> arguments[kMaxParameters];
  // With 17 parameters and 17 arguments the count check above passes; this one keeps the loop
  // within the array.
  if (count > kMaxParameters) throw TargetParameterCountException();
  // All conversions finish before the method runs, and outside the try block, so a bad argument
  // raises a plain ArgumentException and the method has no effect. A null array has count 0 and is
  // not dereferenced.
  for (std::int32_t i = 0; i < count; ++i) arguments[i] = ConvertArgument((*parameters)[i], *parameters_[i].type);

  Ref<Object> result;
  try {
    result = thunk_(fn_, target, arguments);
  } catch (const Exception& e) {
    // The caught object ends with its handler, so the wrapper is given a clone to hold.
    throw TargetInvocationException(e.Clone());
  } catch (const std::bad_alloc&) {
    throw TargetInvocationException(gcnew<OutOfMemoryException>());
  } catch (const std::exception& e) {
    throw TargetInvocationException(gcnew<Exception>(MakeString(e.what())));
  } catch (...) {
    throw TargetInvocationException(gcnew<Exception>(MakeString("External component has thrown an exception.")));
  }
  // By-value elements are replaced too: an Int32 box of 5 passed for a Double parameter that the
  // method leaves alone comes back as a Double box of 5.0.
  for (std::int32_t i = 0; i < count; ++i) (*parameters)[i] = std::move(arguments[i]);
  return result;
}

}  // namespace System::Reflection

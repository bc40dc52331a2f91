#include "System/Type.h"

namespace System {

namespace {

Ref<String> Concat(const Ref<String>& a, std::u16string_view b) {
  std::u16string s(a ? a->View() : std::u16string_view());
  s.append(b);
  return gcnew<String>(std::move(s));
}

Ref<String> Concat(const Ref<String>& a, std::u16string_view b, const Ref<String>& c) {
  std::u16string s(a ? a->View() : std::u16string_view());
  s.append(b);
  if (c) s.append(c->View());
  return gcnew<String>(std::move(s));
}

Ref<Type> MakeExceptionType(const char* fullName, const Ref<Type>& base) {
  return gcnew<Type>(MakeString(fullName), base, false);
}

}  // namespace

// The runtime type of each exception class, made on first use.
#define NETFX_EXCEPTION_RUNTIME_TYPE(Class, FullName, BaseTypeOf)          \
  const Ref<Type>& TypeOf_##Class() {                                      \
    static const Ref<Type> type = MakeExceptionType(FullName, BaseTypeOf()); \
    return type;                                                           \
  }

NETFX_EXCEPTION_RUNTIME_TYPE(Exception, "System.Exception", TypeOfObject)
NETFX_EXCEPTION_RUNTIME_TYPE(SystemException, "System.SystemException", TypeOf_Exception)
NETFX_EXCEPTION_RUNTIME_TYPE(ApplicationException, "System.ApplicationException", TypeOf_Exception)
NETFX_EXCEPTION_RUNTIME_TYPE(ArgumentException, "System.ArgumentException", TypeOf_SystemException)
NETFX_EXCEPTION_RUNTIME_TYPE(ArgumentNullException, "System.ArgumentNullException", TypeOf_ArgumentException)
NETFX_EXCEPTION_RUNTIME_TYPE(ArgumentOutOfRangeException, "System.ArgumentOutOfRangeException", TypeOf_ArgumentException)
NETFX_EXCEPTION_RUNTIME_TYPE(InvalidCastException, "System.InvalidCastException", TypeOf_SystemException)
NETFX_EXCEPTION_RUNTIME_TYPE(InvalidOperationException, "System.InvalidOperationException", TypeOf_SystemException)
NETFX_EXCEPTION_RUNTIME_TYPE(NullReferenceException, "System.NullReferenceException", TypeOf_SystemException)
NETFX_EXCEPTION_RUNTIME_TYPE(IndexOutOfRangeException, "System.IndexOutOfRangeException", TypeOf_SystemException)
NETFX_EXCEPTION_RUNTIME_TYPE(OutOfMemoryException, "System.OutOfMemoryException", TypeOf_SystemException)
NETFX_EXCEPTION_RUNTIME_TYPE(InsufficientMemoryException, "System.InsufficientMemoryException", TypeOf_OutOfMemoryException)
NETFX_EXCEPTION_RUNTIME_TYPE(BadImageFormatException, "System.BadImageFormatException", TypeOf_SystemException)
NETFX_EXCEPTION_RUNTIME_TYPE(TypeInitializationException, "System.TypeInitializationException", TypeOf_SystemException)
NETFX_EXCEPTION_RUNTIME_TYPE(IOException, "System.IO.IOException", TypeOf_SystemException)
NETFX_EXCEPTION_RUNTIME_TYPE(FileLoadException, "System.IO.FileLoadException", TypeOf_IOException)
NETFX_EXCEPTION_RUNTIME_TYPE(AmbiguousMatchException, "System.Reflection.AmbiguousMatchException", TypeOf_SystemException)
NETFX_EXCEPTION_RUNTIME_TYPE(TargetException, "System.Reflection.TargetException", TypeOf_ApplicationException)
NETFX_EXCEPTION_RUNTIME_TYPE(TargetParameterCountException, "System.Reflection.TargetParameterCountException", TypeOf_ApplicationException)
NETFX_EXCEPTION_RUNTIME_TYPE(TargetInvocationException, "System.Reflection.TargetInvocationException", TypeOf_ApplicationException)

Ref<Type> Exception::GetType() const { return TypeOf_Exception(); }
Ref<Type> SystemException::GetType() const { return TypeOf_SystemException(); }
Ref<Type> ApplicationException::GetType() const { return TypeOf_ApplicationException(); }
Ref<Type> ArgumentException::GetType() const { return TypeOf_ArgumentException(); }
Ref<Type> ArgumentNullException::GetType() const { return TypeOf_ArgumentNullException(); }
Ref<Type> ArgumentOutOfRangeException::GetType() const { return TypeOf_ArgumentOutOfRangeException(); }
Ref<Type> InvalidCastException::GetType() const { return TypeOf_InvalidCastException(); }
Ref<Type> InvalidOperationException::GetType() const { return TypeOf_InvalidOperationException(); }
Ref<Type> NullReferenceException::GetType() const { return TypeOf_NullReferenceException(); }
Ref<Type> IndexOutOfRangeException::GetType() const { return TypeOf_IndexOutOfRangeException(); }
Ref<Type> OutOfMemoryException::GetType() const { return TypeOf_OutOfMemoryException(); }
Ref<Type> InsufficientMemoryException::GetType() const { return TypeOf_InsufficientMemoryException(); }
Ref<Type> BadImageFormatException::GetType() const { return TypeOf_BadImageFormatException(); }
Ref<Type> TypeInitializationException::GetType() const { return TypeOf_TypeInitializationException(); }
Ref<Type> IO::IOException::GetType() const { return TypeOf_IOException(); }
Ref<Type> IO::FileLoadException::GetType() const { return TypeOf_FileLoadException(); }
Ref<Type> Reflection::AmbiguousMatchException::GetType() const { return TypeOf_AmbiguousMatchException(); }
Ref<Type> Reflection::TargetException::GetType() const { return TypeOf_TargetException(); }
Ref<Type> Reflection::TargetParameterCountException::GetType() const { return TypeOf_TargetParameterCountException(); }
Ref<Type> Reflection::TargetInvocationException::GetType() const { return TypeOf_TargetInvocationException(); }

Exception::Exception() = default;
Exception::Exception(Ref<String> message) : message_(std::move(message)) {}
Exception::Exception(Ref<String> message, Ref<Exception> inner)
    : message_(std::move(message)), inner_(std::move(inner)) {}
Exception::~Exception() = default;

Ref<String> Exception::Message() const { return message_ ? message_ : DefaultMessage(); }

Ref<String> Exception::DefaultMessage() const {
  return Concat(Concat(MakeString("Exception of type '"), GetType()->FullName()->View()), u"' was thrown.");
}

Ref<String> Exception::ToString() const {
  Ref<String> text = Concat(GetType()->FullName(), u": ", Message());
  if (inner_) text = Concat(text, u" ---> ", inner_->ToString());
  return text;
}

ArgumentException::ArgumentException(Ref<String> message) : SystemException(std::move(message)) {}
ArgumentException::ArgumentException(Ref<String> message, Ref<String> paramName)
    : SystemException(std::move(message)), paramName_(std::move(paramName)) {}

Ref<String> ArgumentException::Message() const {
  Ref<String> message = SystemException::Message();
  if (!paramName_ || paramName_->Length() == 0) return message;
  return Concat(message, u"\r\nParameter name: ", paramName_);
}

Ref<String> ArgumentException::DefaultMessage() const {
  return MakeString("Value does not fall within the expected range.");
}

ArgumentNullException::ArgumentNullException(Ref<String> paramName)
    : ArgumentException(MakeString("Value cannot be null."), std::move(paramName)) {}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(Ref<String> paramName)
    : ArgumentException(MakeString("Specified argument was out of the range of valid values."),
                        std::move(paramName)) {}

InvalidCastException::InvalidCastException() : SystemException(MakeString("Specified cast is not valid.")) {}

NullReferenceException::NullReferenceException()
    : SystemException(MakeString("Object reference not set to an instance of an object.")) {}

IndexOutOfRangeException::IndexOutOfRangeException()
    : SystemException(MakeString("Index was outside the bounds of the array.")) {}

OutOfMemoryException::OutOfMemoryException()
    : SystemException(MakeString("Insufficient memory to continue the execution of the program.")) {}

BadImageFormatException::BadImageFormatException(Ref<String> message) : SystemException(std::move(message)) {}

TypeInitializationException::TypeInitializationException(const Ref<String>& fullTypeName, Ref<Exception> inner)
    : SystemException(Concat(Concat(MakeString("The type initializer for '"), fullTypeName->View()),
                             u"' threw an exception."),
                      std::move(inner)) {}

IO::FileLoadException::FileLoadException(const Ref<String>& assemblyName)
    : IOException(Concat(Concat(MakeString("Could not load file or assembly '"), assemblyName->View()),
                         u"' or one of its dependencies.")) {}

Reflection::AmbiguousMatchException::AmbiguousMatchException()
    : SystemException(MakeString("Ambiguous match found.")) {}

Reflection::TargetParameterCountException::TargetParameterCountException()
    : ApplicationException(MakeString("Parameter count mismatch.")) {}

Reflection::TargetInvocationException::TargetInvocationException(Ref<Exception> inner)
    : ApplicationException(MakeString("Exception has been thrown by the target of an invocation."), std::move(inner)) {}

}  // namespace System

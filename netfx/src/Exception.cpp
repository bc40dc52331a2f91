/*
 * Gives the runtime's exceptions their runtime types, their standard messages and the text that
 * ToString shows. A constructor stores a message and, for some classes, an inner exception or a
 * parameter name; the full text is put together later, when Message or ToString is called. The
 * class name in that text comes from the virtual GetType, so a call through a base reference still
 * names the real class. The type objects are made on demand, base before derived, and then shared.
 */
#include "Internal.h"

namespace System {

using detail::Concat;
using detail::ViewOf;

// The runtime type of each exception class, made on first use.
#define NETFX_EXCEPTION_RUNTIME_TYPE(Class, FullName, BaseTypeOf)          \
  const Ref<Type>& TypeOf_##Class() {                                      \
    static const Ref<Type> type = detail::MakeRuntimeType(FullName, BaseTypeOf(), false); \
    return type;                                                           \
  }

// The base's function runs while the derived type's static is being initialised, so a base type
// exists before any type that refers to it. The first call for FileLoadException, for example,
// goes through IOException, SystemException and Exception to Object. Initialisation of a local
// static happens once even when threads race, so each class keeps a single Type object.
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
// A derived class needs its own override here: without one it would report the type of its nearest
// base, and the default message and ToString would then show the wrong name.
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
// A null message is allowed and makes Message fall back to the default text.
Exception::Exception(Ref<String> message) : message_(std::move(message)) {}
Exception::Exception(Ref<String> message, Ref<Exception> inner)
    : message_(std::move(message)), inner_(std::move(inner)) {}
Exception::~Exception() = default;

// Just null selects the default; an empty message is a message and is returned as it is.
Ref<String> Exception::Message() const { return message_ ? message_ : DefaultMessage(); }

Ref<String> Exception::DefaultMessage() const {
  // An ApplicationException with a null message gives "Exception of type
  // 'System.ApplicationException' was thrown."
  return Concat({u"Exception of type '", ViewOf(GetType()->FullName()), u"' was thrown."});
}

// The text is the type name, a colon and the message, followed by the same for the inner
// exception. Because the inner ToString does this in turn, a chain of causes reads from the
// outermost to the innermost, with " ---> " between them.
Ref<String> Exception::ToString() const {
  // The views point into strings that temporary Refs may hold, and these last until the end of the
  // full expression. Keep the calls inside the Concat call; a view stored in a variable first
  // could outlive its string.
  Ref<String> text = Concat({ViewOf(GetType()->FullName()), u": ", ViewOf(Message())});
  // Concat has built the new string before the assignment releases the old one, so reading text
  // here while replacing it is sound. ViewOf turns a null result of the inner ToString into no
  // text.
  if (inner_) text = Concat({text->View(), u" ---> ", ViewOf(inner_->ToString())});
  return text;
}

ArgumentException::ArgumentException(Ref<String> message) : SystemException(std::move(message)) {}
ArgumentException::ArgumentException(Ref<String> message, Ref<String> paramName)
    : SystemException(std::move(message)), paramName_(std::move(paramName)) {}

// Adds the parameter name on each call instead of storing it in the message. For an
// ArgumentNullException on "name" the result is "Value cannot be null.", a line break and
// "Parameter name: name".
Ref<String> ArgumentException::Message() const {
  // The qualified call picks the base version; a plain Message() would call this method again
  // without end.
  Ref<String> message = SystemException::Message();
  if (!paramName_ || paramName_->Length() == 0) return message;
  return Concat({ViewOf(message), u"\r\nParameter name: ", paramName_->View()});
}

Ref<String> ArgumentException::DefaultMessage() const {
  return MakeString("Value does not fall within the expected range.");
}

// The one string taken here is the parameter's name, whereas the single string of
// ArgumentException is the message. Swapping one class for the other at a throw site therefore
// changes what the argument means.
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

// The initialiser's own error travels as the inner exception; this message tells just which type
// failed. A null name leaves the quotes empty.
TypeInitializationException::TypeInitializationException(const Ref<String>& fullTypeName, Ref<Exception> inner)
    : SystemException(Concat({u"The type initializer for '", ViewOf(fullTypeName), u"' threw an exception."}),
                      std::move(inner)) {}

IO::FileLoadException::FileLoadException(const Ref<String>& assemblyName)
    : IOException(
          Concat({u"Could not load file or assembly '", ViewOf(assemblyName), u"' or one of its dependencies."})) {}

Reflection::AmbiguousMatchException::AmbiguousMatchException()
    : SystemException(MakeString("Ambiguous match found.")) {}

Reflection::TargetParameterCountException::TargetParameterCountException()
    : ApplicationException(MakeString("Parameter count mismatch.")) {}

// The message is the same whatever went wrong, so the real cause has to be read from the inner
// exception, or from the part of ToString after the arrow.
Reflection::TargetInvocationException::TargetInvocationException(Ref<Exception> inner)
    : ApplicationException(MakeString("Exception has been thrown by the target of an invocation."), std::move(inner)) {}

}  // namespace System

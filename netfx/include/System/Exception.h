// The managed exception hierarchy, rooted in System.Exception. Exceptions are
// thrown and caught by value as C++ exceptions (catch System::Exception& for
// all of them); an inner exception is kept as a reference to a heap copy.
#pragma once

#include "System/Object.h"

namespace System {

// Every exception class overrides these three; Clone and Raise keep the
// dynamic type when an exception is stored or thrown again.
#define NETFX_EXCEPTION_TYPE(Class)                                             \
 public:                                                                        \
  Ref<Type> GetType() const override;                                           \
  Ref<Exception> Clone() const override { return gcnew<Class>(*this); }        \
  [[noreturn]] void Raise() const override { throw Class(*this); }

class NETFX_API Exception : public Object {
 public:
  Exception();
  explicit Exception(Ref<String> message);
  Exception(Ref<String> message, Ref<Exception> inner);
  ~Exception() override;

  // The message: the text given, or the class's default when none was.
  virtual Ref<String> Message() const;
  const Ref<Exception>& InnerException() const noexcept { return inner_; }
  // "Full.Type.Name: message", then the inner exception's text.
  Ref<String> ToString() const override;

  Ref<Type> GetType() const override;
  virtual Ref<Exception> Clone() const { return gcnew<Exception>(*this); }
  [[noreturn]] virtual void Raise() const { throw Exception(*this); }

 protected:
  // The message of an exception made without one.
  virtual Ref<String> DefaultMessage() const;
  const Ref<String>& GivenMessage() const noexcept { return message_; }

 private:
  Ref<String> message_;
  Ref<Exception> inner_;
};

class NETFX_API SystemException : public Exception {
  NETFX_EXCEPTION_TYPE(SystemException)
 public:
  using Exception::Exception;
};

class NETFX_API ApplicationException : public Exception {
  NETFX_EXCEPTION_TYPE(ApplicationException)
 public:
  using Exception::Exception;
};

class NETFX_API ArgumentException : public SystemException {
  NETFX_EXCEPTION_TYPE(ArgumentException)
 public:
  ArgumentException() = default;
  // The message exactly as given; no parameter name.
  explicit ArgumentException(Ref<String> message);
  ArgumentException(Ref<String> message, Ref<String> paramName);
  // The message, then a line "Parameter name: " with the name, when there is one.
  Ref<String> Message() const override;
  const Ref<String>& ParamName() const noexcept { return paramName_; }

 protected:
  Ref<String> DefaultMessage() const override;

 private:
  Ref<String> paramName_;
};

class NETFX_API ArgumentNullException : public ArgumentException {
  NETFX_EXCEPTION_TYPE(ArgumentNullException)
 public:
  // The one text is the parameter name, not the message.
  explicit ArgumentNullException(Ref<String> paramName);
};

class NETFX_API ArgumentOutOfRangeException : public ArgumentException {
  NETFX_EXCEPTION_TYPE(ArgumentOutOfRangeException)
 public:
  // The one text is the parameter name, not the message.
  explicit ArgumentOutOfRangeException(Ref<String> paramName);
};

class NETFX_API InvalidCastException : public SystemException {
  NETFX_EXCEPTION_TYPE(InvalidCastException)
 public:
  InvalidCastException();
};

class NETFX_API InvalidOperationException : public SystemException {
  NETFX_EXCEPTION_TYPE(InvalidOperationException)
 public:
  using SystemException::SystemException;
};

class NETFX_API NullReferenceException : public SystemException {
  NETFX_EXCEPTION_TYPE(NullReferenceException)
 public:
  NullReferenceException();
};

class NETFX_API IndexOutOfRangeException : public SystemException {
  NETFX_EXCEPTION_TYPE(IndexOutOfRangeException)
 public:
  IndexOutOfRangeException();
};

class NETFX_API OutOfMemoryException : public SystemException {
  NETFX_EXCEPTION_TYPE(OutOfMemoryException)
 public:
  OutOfMemoryException();
};

class NETFX_API InsufficientMemoryException : public OutOfMemoryException {
  NETFX_EXCEPTION_TYPE(InsufficientMemoryException)
 public:
  // Made without a message.
  InsufficientMemoryException() = default;
};

class NETFX_API BadImageFormatException : public SystemException {
  NETFX_EXCEPTION_TYPE(BadImageFormatException)
 public:
  explicit BadImageFormatException(Ref<String> message);
};

// A failed type initialiser; the failure is the inner exception.
class NETFX_API TypeInitializationException : public SystemException {
  NETFX_EXCEPTION_TYPE(TypeInitializationException)
 public:
  TypeInitializationException(const Ref<String>& fullTypeName, Ref<Exception> inner);
};

namespace IO {

class NETFX_API IOException : public SystemException {
  NETFX_EXCEPTION_TYPE(IOException)
 public:
  using SystemException::SystemException;
};

// An assembly that was found but could not be loaded.
class NETFX_API FileLoadException : public IOException {
  NETFX_EXCEPTION_TYPE(FileLoadException)
 public:
  explicit FileLoadException(const Ref<String>& assemblyName);
};

}  // namespace IO

namespace Reflection {

class NETFX_API AmbiguousMatchException : public SystemException {
  NETFX_EXCEPTION_TYPE(AmbiguousMatchException)
 public:
  AmbiguousMatchException();
};

class NETFX_API TargetException : public ApplicationException {
  NETFX_EXCEPTION_TYPE(TargetException)
 public:
  using ApplicationException::ApplicationException;
};

class NETFX_API TargetParameterCountException : public ApplicationException {
  NETFX_EXCEPTION_TYPE(TargetParameterCountException)
 public:
  TargetParameterCountException();
};

// An error raised inside a method called through reflection, as its inner
// exception.
class NETFX_API TargetInvocationException : public ApplicationException {
  NETFX_EXCEPTION_TYPE(TargetInvocationException)
 public:
  explicit TargetInvocationException(Ref<Exception> inner);
};

}  // namespace Reflection

}  // namespace System

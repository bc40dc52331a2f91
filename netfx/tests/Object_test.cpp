/*
 * Pins down the object model that the reflection code builds on: reference lifetime and null
 * handling, strings, boxing, arrays and exceptions. Objects are made with gcnew or Box and
 * observed through Ref, with type names and texts converted to UTF-8 for comparison. Larger sets
 * of expectations are tables whose row number is printed on failure. The exact wording of messages
 * is part of what is tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ManagedAssertions.h"
#include "System/Type.h"

namespace {

using namespace System;
using vorlin::testing::Utf8;

TEST(String, NullAndEmptyDiffer) {
  Ref<String> null;
  Ref<String> empty = gcnew<String>(u"");
  EXPECT_FALSE(null);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Length(), 0);
  // An empty string is an object of length 0, whereas null is no object, so they differ in both
  // truth and equality.
  EXPECT_FALSE(String::Equals(null, empty));
  EXPECT_TRUE(String::Equals(null, Ref<String>()));
}

TEST(String, KeepsEmbeddedNulsAndItsOwnLength) {
  // The explicit count of 3 is what carries the text past the embedded NUL; measuring up to the
  // first NUL would give a length of 1.
  Ref<String> s = gcnew<String>(u"a\0b", 3);
  EXPECT_EQ(s->Length(), 3);
  EXPECT_EQ(s->Data()[1], u'\0');
  EXPECT_EQ(s->Data()[3], u'\0');  // the terminator after the units
  EXPECT_EQ(s->ToString().get(), s.get());
  EXPECT_EQ(Utf8(s->GetType()->FullName()), "System.String");
}

TEST(Ref, KeepsTheObjectAliveWhileHeld) {
  // Reports its own destruction through a flag that is declared outside the scopes below, so the
  // flag can still be read after the object has gone.
  struct Probe : Object {
    explicit Probe(bool& gone) : gone_(gone) {}
    ~Probe() override { gone_ = true; }
    bool& gone_;
  };
  bool gone = false;
  {
    Ref<Object> a = gcnew<Probe>(gone);
    {
      Ref<Object> b = a;
      // Leaves b as the sole owner, so the object must survive this line and die at the end of the
      // inner scope, while a is still in scope but null.
      a = nullptr;
      EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
  }
}

TEST(Ref, NullDereferenceRaisesNullReferenceException) {
  Ref<String> null;
  EXPECT_MANAGED_THROW(null->Length(), "System.NullReferenceException",
                       "Object reference not set to an instance of an object.");
}

// Unboxing never converts, not even from Int32 to Int64, where no value could be lost. Widening
// belongs to MethodBase.Invoke. A string reading "True" is not parsed, and a null reference raises
// a different exception from a wrong type.
TEST(Box, UnboxesOnlyAsExactlyItsType) {
  const char kCast[] = "Specified cast is not valid.";
  EXPECT_EQ(Unbox<std::int32_t>(Box(std::int32_t{-7})), -7);
  EXPECT_EQ(Unbox<float>(Box(2.5f)), 2.5f);
  EXPECT_TRUE(Unbox<bool>(Box(true)));
  EXPECT_MANAGED_THROW(Unbox<float>(Box(std::int32_t{1})), "System.InvalidCastException", kCast);
  EXPECT_MANAGED_THROW(Unbox<std::int32_t>(Box(1.0f)), "System.InvalidCastException", kCast);
  EXPECT_MANAGED_THROW(Unbox<bool>(Box(std::int32_t{1})), "System.InvalidCastException", kCast);
  EXPECT_MANAGED_THROW(Unbox<std::int64_t>(Box(std::int32_t{1})), "System.InvalidCastException", kCast);
  EXPECT_MANAGED_THROW(Unbox<bool>(Ref<Object>(gcnew<String>(u"True"))), "System.InvalidCastException", kCast);
  EXPECT_MANAGED_THROW(Unbox<bool>(Ref<Object>()), "System.NullReferenceException",
                       "Object reference not set to an instance of an object.");
}

// The Single rows show seven significant digits. 16777216 has eight, so it rounds to 1.677722 and
// takes an exponent; 0.00001 takes one because its exponent is below -4. Shifting 1 by 40 gives a
// value too large for Int32, so that row would reveal a narrowed payload.
TEST(Box, TypesAndTexts) {
  struct Case {
    Ref<Object> value;
    const char* type;
    const char* text;
  } cases[] = {
      {Box(true), "System.Boolean", "True"},
      {Box(false), "System.Boolean", "False"},
      {Box(std::int32_t{-42}), "System.Int32", "-42"},
      {Box(0.1f), "System.Single", "0.1"},
      {Box(1.0f / 3.0f), "System.Single", "0.3333333"},
      {Box(16777216.0f), "System.Single", "1.677722E+07"},
      {Box(0.00001f), "System.Single", "1E-05"},
      {Box(-0.0f), "System.Single", "0"},
      {Box(std::numeric_limits<float>::infinity()), "System.Single", "Infinity"},
      {Box(std::numeric_limits<float>::quiet_NaN()), "System.Single", "NaN"},
      {Box(std::int64_t{1} << 40), "System.Int64", "1099511627776"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Utf8(cases[i].value->GetType()->FullName()), cases[i].type) << "row " << i;
    EXPECT_EQ(Utf8(cases[i].value->ToString()), cases[i].text) << "row " << i;
  }
}

TEST(Array, ElementsStartNullAndIndicesAreChecked) {
  Ref<Array> a = gcnew<Array>(2);
  EXPECT_EQ(a->Length(), 2);
  EXPECT_FALSE((*a)[0]);
  (*a)[1] = Box(std::int32_t{5});
  EXPECT_EQ(Unbox<std::int32_t>((*a)[1]), 5);
  // Index 2 is the first one past an array of length 2, and -1 tests the lower bound separately.
  EXPECT_MANAGED_THROW((*a)[2], "System.IndexOutOfRangeException", "Index was outside the bounds of the array.");
  EXPECT_MANAGED_THROW((*a)[-1], "System.IndexOutOfRangeException", "Index was outside the bounds of the array.");
  EXPECT_EQ(Utf8(a->GetType()->FullName()), "System.Object[]");
}

// The constructors use their string differently. ArgumentException takes it as the whole message,
// while the out-of-range and null variants take it as a parameter name, which is why "Size of
// string exceeds INT_MAX." appears after "Parameter name:". A TypeInitializationException also
// accepts a null inner exception.
TEST(Exception, MessagesAsTheRuntimeGivesThem) {
  struct Case {
    Ref<Exception> e;
    const char* type;
    const char* message;
  } cases[] = {
      {gcnew<ArgumentException>(MakeString("exactly this")), "System.ArgumentException", "exactly this"},
      {gcnew<ArgumentOutOfRangeException>(MakeString("Size of string exceeds INT_MAX.")),
       "System.ArgumentOutOfRangeException",
       "Specified argument was out of the range of valid values.\r\nParameter name: Size of string exceeds INT_MAX."},
      {gcnew<ArgumentNullException>(MakeString("typeName")), "System.ArgumentNullException",
       "Value cannot be null.\r\nParameter name: typeName"},
      {gcnew<InsufficientMemoryException>(), "System.InsufficientMemoryException",
       "Insufficient memory to continue the execution of the program."},
      {gcnew<Exception>(), "System.Exception", "Exception of type 'System.Exception' was thrown."},
      {gcnew<Reflection::AmbiguousMatchException>(), "System.Reflection.AmbiguousMatchException",
       "Ambiguous match found."},
      {gcnew<Reflection::TargetParameterCountException>(), "System.Reflection.TargetParameterCountException",
       "Parameter count mismatch."},
      {gcnew<Reflection::TargetInvocationException>(gcnew<Exception>(MakeString("inner"))),
       "System.Reflection.TargetInvocationException", "Exception has been thrown by the target of an invocation."},
      {gcnew<TypeInitializationException>(MakeString("A.B"), nullptr), "System.TypeInitializationException",
       "The type initializer for 'A.B' threw an exception."},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Utf8(cases[i].e->GetType()->FullName()), cases[i].type) << "row " << i;
    EXPECT_EQ(Utf8(cases[i].e->Message()), cases[i].message) << "row " << i;
  }
}

TEST(Exception, OneHierarchyCaughtByBaseAndRaisedAgainAsItsOwnType) {
  Ref<Exception> stored;
  try {
    throw InsufficientMemoryException();
  } catch (const OutOfMemoryException& e) {
    // Caught through a base reference, so the clone must copy the object's actual class. A copy
    // made as OutOfMemoryException would lose it and end in the last handler below.
    stored = e.Clone();
  }
  ASSERT_TRUE(stored);
  EXPECT_TRUE(TypeOfBoxed(BoxedValue::Kind::Int32)->IsValueType());
  try {
    stored->Raise();
  } catch (const InsufficientMemoryException&) {
    SUCCEED();
  } catch (...) {
    ADD_FAILURE() << "raised as another type";
  }
  Reflection::TargetInvocationException wrapper(stored);
  // The wrapper has to hand back the very same object, not a copy of it.
  EXPECT_EQ(wrapper.InnerException().get(), stored.get());
  EXPECT_EQ(Utf8(wrapper.InnerException()->GetType()->FullName()), "System.InsufficientMemoryException");
}

}  // namespace

// Type.GetType, Type.GetMethod and MethodBase.Invoke against the test
// assemblies beside this executable (see netfx/CMakeLists.txt for the files).
#include <windows.h>

#include <gtest/gtest.h>

#include "ManagedAssertions.h"
#include "System/Type.h"

namespace {

using namespace System;
using Reflection::MethodInfo;
using vorlin::testing::Utf8;

// Type::GetType takes its caller's module from the return address. Going through this helper makes
// that module the test executable, so the second probed directory equals the first and is skipped.
Ref<Type> Find(const char* name) { return Type::GetType(MakeString(name)); }

// Performs a full lookup on each call, which also runs the type's initialiser if it has not run
// yet. An unknown method name gives a null reference, so using the result raises
// NullReferenceException.
Ref<MethodInfo> Method(const char* name) { return Find("Sample.Methods, NetfxSample")->GetMethod(MakeString(name)); }

// Stores the given references without copying the objects, so the array and the caller share the
// same boxes. A single null item gives an array of one null element, which Invoke treats
// differently from a null array.
Ref<Array> Args(std::initializer_list<Ref<Object>> items) {
  Ref<Array> a = gcnew<Array>(static_cast<std::int32_t>(items.size()));
  std::int32_t i = 0;
  for (const auto& item : items) (*a)[i++] = item;
  return a;
}

// The rows marked false must return null without raising, whether the syntax is unsupported, the
// type is unknown or the assembly is absent. Names holding a path are refused before any file is
// probed. The version and culture are accepted but play no part in the match.
TEST(GetType, ParsesTheAssemblyQualifiedName) {
  struct Case {
    const char* name;
    bool found;
  } cases[] = {
      {"Sample.Methods, NetfxSample", true},
      {"  Sample.Methods,NetfxSample", true},            // blanks before a token
      {"Sample.Methods,   NetfxSample  ", true},         // blanks after the comma
      {"Sample.Methods, netfxsample", true},             // assembly name in any case
      {"Sample.Methods, NetfxSample, Version=1.0.0.0, Culture=neutral", true},
      {"Sample.Outer+Inner, NetfxSample", true},          // a nested type
      {"Sample.Methods , NetfxSample", false},            // blank before the comma belongs to the type name
      {"sample.methods, NetfxSample", false},             // type names are case-sensitive
      {"Sample.Missing, NetfxSample", false},
      {"Sample.Methods, MissingAssembly", false},
      {"Sample.Methods[], NetfxSample", false},
      {"Sample.Methods&, NetfxSample", false},
      {"", false},
      {", NetfxSample", false},
      {"Sample.Methods,", false},
      {"Sample.Methods, ..\\bin\\NetfxSample", false},   // paths find nothing
      {"Sample.Methods, sub/NetfxSample", false},
      {"Sample.Methods, C:NetfxSample", false},
      {"Sample.Methods, ..", false},
      {"System.String", true},                            // the runtime's own types
      {"System.Int32", true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Ref<Type> t = Find(cases[i].name);
    EXPECT_EQ(static_cast<bool>(t), cases[i].found) << "row " << i << ": " << cases[i].name;
  }
  EXPECT_EQ(Utf8(Find("System.String")->FullName()), "System.String");
  // The registry ignores case in assembly names, so the second spelling reaches the assembly
  // already loaded and yields the same Type object.
  EXPECT_EQ(Find("Sample.Methods, NetfxSample").get(), Find("Sample.Methods, NETFXSAMPLE").get());
}

TEST(GetType, NullNameRaises) {
  EXPECT_MANAGED_THROW(Type::GetType(nullptr), "System.ArgumentNullException",
                       "Value cannot be null.\r\nParameter name: typeName");
}

TEST(GetType, ProbesNameBackslashNameInTheApplicationBase) {
  EXPECT_TRUE(Find("Nested.Type, NetfxNested"));  // tests\bin\NetfxNested\NetfxNested.dll
}

// The first pass loads the DLL, misses its declaring function and frees it again; the second gets
// the remembered failure. The type name X is never looked up.
TEST(GetType, AFileThatIsNoAssemblyRaisesEveryTime) {
  for (int i = 0; i < 2; ++i) {
    EXPECT_MANAGED_THROW(Find("X, NetfxPlain"), "System.BadImageFormatException",
                         "Could not load file or assembly 'NetfxPlain' or one of its dependencies. The module was "
                         "expected to contain an assembly manifest.");
  }
  // Not kept loaded.
  EXPECT_EQ(GetModuleHandleW(L"NetfxPlain.dll"), nullptr);
}

// Here the load itself fails, so the exception is a FileLoadException and not the bad-image one.
// The second pass takes it from the registry's failures.
TEST(GetType, AnAssemblyThatCannotBeLoadedRaisesAndIsNotTriedAgain) {
  for (int i = 0; i < 2; ++i) {
    EXPECT_MANAGED_THROW(Find("X, NetfxGarbage"), "System.IO.FileLoadException",
                         "Could not load file or assembly 'NetfxGarbage' or one of its dependencies.");
  }
}

// Method makes a further lookup of Sample.Methods, and the count must still be 1. For the failing
// type, the outer message names the type and the initialiser's own error stays available as the
// inner exception on both passes.
TEST(GetType, TheInitialiserRunsOnceAndAFailedOneRaisesOnEveryLookup) {
  Find("Sample.Methods, NetfxSample");
  Find("Sample.Methods, NetfxSample");
  EXPECT_EQ(Unbox<std::int32_t>(Method("InitCount")->Invoke(nullptr, nullptr)), 1);
  for (int i = 0; i < 2; ++i) {
    try {
      Find("Sample.BadInit, NetfxSample");
      ADD_FAILURE() << "no exception";
    } catch (const TypeInitializationException& e) {
      EXPECT_EQ(Utf8(e.Message()), "The type initializer for 'Sample.BadInit' threw an exception.");
      ASSERT_TRUE(e.InnerException());
      EXPECT_EQ(Utf8(e.InnerException()->Message()), "initialiser failed");
    }
  }
}

TEST(GetType, AnAssemblyOnlyInTheCurrentDirectoryIsNotLoaded) {
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  // cwd\ beside this executable holds NetfxCwdOnly.dll.
  wchar_t dir[MAX_PATH];
  // Cutting the executable's path at its last backslash leaves its directory, to which the test
  // folder is appended. The path does not depend on where the tests were started.
  GetModuleFileNameW(nullptr, dir, MAX_PATH);
  *wcsrchr(dir, L'\\') = L'\0';
  wcscat(dir, L"\\cwd");
  ASSERT_TRUE(SetCurrentDirectoryW(dir));
  EXPECT_FALSE(Find("Sample.Methods, NetfxCwdOnly"));
  // The current directory belongs to the whole process, so it is put back for the tests that
  // follow.
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(GetModuleHandleW(L"NetfxCwdOnly.dll"), nullptr);
}

// Matching is by exact case, and a miss returns null. A name declared more than once raises
// instead of picking one of the methods, and a null name raises before any search.
TEST(GetMethod, FindsOnePublicMethodByItsExactName) {
  Ref<Type> t = Find("Sample.Methods, NetfxSample");
  EXPECT_TRUE(t->GetMethod(MakeString("Echo")));
  EXPECT_TRUE(t->GetMethod(MakeString("Instance")));  // instance methods are found too
  EXPECT_FALSE(t->GetMethod(MakeString("echo")));
  EXPECT_FALSE(t->GetMethod(MakeString("Missing")));
  EXPECT_MANAGED_THROW(t->GetMethod(MakeString("Overload")), "System.Reflection.AmbiguousMatchException",
                       "Ambiguous match found.");
  EXPECT_MANAGED_THROW(t->GetMethod(nullptr), "System.ArgumentNullException",
                       "Value cannot be null.\r\nParameter name: name");
}

TEST(Invoke, ChecksTargetThenCountThenEachArgument) {
  // A missing target is reported first. Static methods such as Echo are called with a null target
  // throughout these tests.
  EXPECT_MANAGED_THROW(Method("Instance")->Invoke(nullptr, Args({Box(1)})), "System.Reflection.TargetException",
                       "Non-static method requires a target.");
  // A null array counts as zero arguments, which is wrong for Echo and right for InitCount below.
  EXPECT_MANAGED_THROW(Method("Echo")->Invoke(nullptr, nullptr), "System.Reflection.TargetParameterCountException",
                       "Parameter count mismatch.");
  EXPECT_MANAGED_THROW(Method("Echo")->Invoke(nullptr, Args({Box(1), Box(2)})),
                       "System.Reflection.TargetParameterCountException", "Parameter count mismatch.");
  EXPECT_EQ(Unbox<std::int32_t>(Method("InitCount")->Invoke(nullptr, nullptr)), 1);  // null array counts as none
}

// Int32 widens to Int64, Single and Double, and Single to Double. Double to Single would narrow
// and is refused, Boolean converts neither way, and strings are never parsed. By-reference
// parameters need the exact type, since the method writes back through them; their message shows
// the name with its trailing ampersand.
TEST(Invoke, WidensBoxedPrimitivesForByValueParametersOnly) {
  struct Case {
    const char* method;
    Ref<Object> argument;
    const char* result;  // the result's text, or the exception's message
    bool raises;
  } cases[] = {
      {"TakesInt64", Box(std::int32_t{7}), "7", false},
      {"TakesDouble", Box(std::int32_t{7}), "7", false},
      {"TakesSingle", Box(std::int32_t{7}), "7", false},
      {"TakesDouble", Box(0.5f), "0.5", false},
      {"TakesSingle", Box(0.5), "Object of type 'System.Double' cannot be converted to type 'System.Single'.", true},
      {"TakesBoolean", Box(std::int32_t{1}),
       "Object of type 'System.Int32' cannot be converted to type 'System.Boolean'.", true},
      {"TakesSingle", Box(true), "Object of type 'System.Boolean' cannot be converted to type 'System.Single'.", true},
      {"TakesInt64", MakeString("7"), "Object of type 'System.String' cannot be converted to type 'System.Int64'.",
       true},
      {"DoubleIt", Box(std::int32_t{1}),
       "Object of type 'System.Int32' cannot be converted to type 'System.Double&'.", true},
      {"DoubleIt", Box(1.0f), "Object of type 'System.Single' cannot be converted to type 'System.Double&'.", true},
      {"TakesInt64", nullptr, "0", false},  // null gives a value type its zero
      {"Echo", Box(std::int32_t{3}), "3", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    try {
      // A null argument still travels in an array of one element, so the count is right and the
      // parameter gets zero. The result comes back boxed and is compared as text.
      Ref<Object> r = Method(c.method)->Invoke(nullptr, Args({c.argument}));
      EXPECT_FALSE(c.raises) << "row " << i;
      EXPECT_EQ(Utf8(r->ToString()), c.result) << "row " << i;
    } catch (const ArgumentException& e) {
      EXPECT_TRUE(c.raises) << "row " << i;
      EXPECT_EQ(Utf8(e.Message()), c.result) << "row " << i;
    }
  }
}

// The variable box and the array slot start out sharing one object. After DoubleIt the slot must
// hold 3.0 while box still holds 1.5, which requires a new box in the slot instead of a write into
// the old one.
TEST(Invoke, WritesFinalValuesIntoTheArrayOnAFreshBox) {
  Ref<Object> box = Box(1.5);
  Ref<Array> a = Args({box});
  Method("DoubleIt")->Invoke(nullptr, a);
  EXPECT_EQ(Unbox<double>((*a)[0]), 3.0);
  EXPECT_EQ(Unbox<double>(box), 1.5);  // the box that went in is unchanged

  // Covers a reference type and a value type in one call: both slots must receive the values their
  // parameters had when the method returned.
  Ref<Array> b = Args({MakeString("in"), Box(std::int32_t{41})});
  Method("Swap")->Invoke(nullptr, b);
  EXPECT_EQ(Utf8((*b)[0]->ToString()), "changed");
  EXPECT_EQ(Unbox<std::int32_t>((*b)[1]), 42);

  // A by-value argument comes back as its parameter received it.
  Ref<Array> c = Args({Box(std::int32_t{5})});
  Method("TakesInt64")->Invoke(nullptr, c);
  // The argument went in as Int32 and was widened for the parameter, so the slot now holds an
  // Int64. Since unboxing is exact, reading it as Int32 would raise.
  EXPECT_EQ(Unbox<std::int64_t>((*c)[0]), 5);
}

TEST(Invoke, WrapsAnErrorOfTheMethodAndCopiesNothingBack) {
  Ref<Array> a = Args({Box(false)});
  try {
    Method("Throws")->Invoke(nullptr, a);
    ADD_FAILURE() << "no exception";
  } catch (const Reflection::TargetInvocationException& e) {
    EXPECT_EQ(Utf8(e.Message()), "Exception has been thrown by the target of an invocation.");
    ASSERT_TRUE(e.InnerException());
    // The original exception keeps its class and message inside the wrapper, so a caller can still
    // tell what the method raised.
    EXPECT_EQ(vorlin::testing::TypeNameOf(*e.InnerException()), "System.InvalidOperationException");
    EXPECT_EQ(Utf8(e.InnerException()->Message()), "inside");
  }
  // The slot keeps its value from before the call, because values are written back only when the
  // method returns normally.
  EXPECT_FALSE(Unbox<bool>((*a)[0]));
  EXPECT_MANAGED_THROW(Method("ThrowsStd")->Invoke(nullptr, nullptr), "System.Reflection.TargetInvocationException",
                       "Exception has been thrown by the target of an invocation.");
}

}  // namespace

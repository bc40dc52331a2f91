/*
 * Exercises the text conversions in both directions, from 8-bit host text to managed strings and
 * back. Plain tests run the real Windows functions, most of them after setting the thread's
 * locale, because that locale selects the code page. Fixture tests replace the shared function
 * table with recording functions that log each request and can force a result, which reaches
 * failures that real input would hardly produce. Those functions find their test's log through one
 * static pointer, so the table and the pointer are set before a test body and restored after it,
 * once the body's own contexts have been destroyed.
 */
#include "TextConversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "GuardedBuffer.h"
#include "ManagedAssertions.h"

namespace vorlin {
namespace {

using System::gcnew;
using System::Ref;
using System::String;
using testing::GuardedBuffer;
using testing::Utf8;

const char kToManagedMessage[] =
    "Conversion from MultiByte to WideChar failed.  Please check the content of the string and/or locale settings.";
const char kToHostMessage[] =
    "Conversion from WideChar to MultiByte failed.  Please check the content of the string and/or locale settings.";
// The size text is passed as the parameter name, so the message is the class's default followed by
// the parameter line.
const char kSizeMessage[] =
    "Specified argument was out of the range of valid values.\r\nParameter name: Size of string exceeds INT_MAX.";

// Taking a view with its own length lets a U+0000 inside a std::u16string survive; a bare literal
// would be cut there.
Ref<String> Managed(std::u16string_view s) { return gcnew<String>(s); }

// The thread's locale, set for one test and restored after it.
class ThreadLocale {
 public:
  // The old locale is read in the initialiser, before the body replaces it. The conversions ask
  // for the thread's ANSI code page, so US English selects 1252 and Japanese 932.
  explicit ThreadLocale(LANGID language) : saved_(GetThreadLocale()) {
    EXPECT_TRUE(SetThreadLocale(MAKELCID(language, SORT_DEFAULT)));
  }
  // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
  ~ThreadLocale() { SetThreadLocale(saved_); }

 private:
  LCID saved_;
};

// What the conversions asked of Windows and of the heap, with the real
// functions behind unless a test says otherwise.
struct Recorder {
  // One request to either Windows function. The input address is kept only to be compared, never
  // read through.
  struct Call {
    UINT codePage;
    DWORD flags;
    const void* input;
    int inputCount;
    // False for the measuring call, which passes no buffer, and true for the converting call.
    bool hasOutput;
    int outputSize;
    // These two tell whether the optional default-character arguments were non-null; the call
    // towards managed text has no such arguments and records false.
    bool defaultChar;
    bool usedDefault;
  };
  std::vector<Call> calls;
  // Byte counts as requested, including a request that was then refused.
  std::vector<std::size_t> allocations;
  int frees = 0;
  // The resting value is -1 rather than 0, because 0 is itself a result that tests need to force.
  int failMeasure = -1;   // value the measuring call gives instead, when >= 0
  int failConvert = -1;   // value the converting call gives instead, when >= 0
  bool failAllocation = false;

  // The table holds plain function pointers, which carry no state, so the recording functions
  // reach the current test's log through this.
  static Recorder* active;
};
Recorder* Recorder::active = nullptr;

int WINAPI RecordMultiByteToWideChar(UINT cp, DWORD flags, LPCCH in, int n, LPWSTR out, int size) {
  Recorder& r = *Recorder::active;
  // Logged before any forced result is returned, so a call made to fail is still counted.
  r.calls.push_back({cp, flags, in, n, out != nullptr, size, false, false});
  if (!out && r.failMeasure >= 0) return r.failMeasure;
  if (out && r.failConvert >= 0) return r.failConvert;
  return MultiByteToWideChar(cp, flags, in, n, out, size);
}

int WINAPI RecordWideCharToMultiByte(UINT cp, DWORD flags, LPCWCH in, int n, LPSTR out, int size, LPCCH def,
                                     LPBOOL used) {
  Recorder& r = *Recorder::active;
  r.calls.push_back({cp, flags, in, n, out != nullptr, size, def != nullptr, used != nullptr});
  if (!out && r.failMeasure >= 0) return r.failMeasure;
  if (out && r.failConvert >= 0) return r.failConvert;
  return WideCharToMultiByte(cp, flags, in, n, out, size, def, used);
}

// A stand-in block for allocations too large to make for real; never touched.
alignas(16) char hugeBlock[16];

void* RecordAllocate(std::size_t bytes) {
  Recorder& r = *Recorder::active;
  r.allocations.push_back(bytes);
  if (r.failAllocation) return nullptr;
  // Reached when the host direction measures INT_MAX: it asks for 2147483648 bytes before it tests
  // the size, and must get a non-null block to arrive at that test.
  if (bytes > INT_MAX) return hugeBlock;
  return std::malloc(bytes);
}

void RecordFree(void* p) {
  ++Recorder::active->frees;
  // The static block did not come from malloc and must not go to free, yet its release has already
  // been counted.
  if (p != hugeBlock) std::free(p);
}

// Routes the conversions through the recorder for one test. Tests that change the table further
// need no clean-up of their own, since the whole table is put back.
class RecordedConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = detail::textConversionSystem;
    Recorder::active = &recorder;
    detail::textConversionSystem = {&RecordMultiByteToWideChar, &RecordWideCharToMultiByte, &RecordAllocate,
                                    &RecordFree};
  }
  void TearDown() override {
    detail::textConversionSystem = saved_;
    Recorder::active = nullptr;
  }
  Recorder recorder;

 private:
  detail::TextConversionSystem saved_{};
};

// --- Conversion to managed text -------------------------------------------

struct ToManagedCase {
  const char* what;
  // Built with an explicit length, since a std::string made from a bare literal would stop at the
  // first NUL.
  std::string bytes;  // the host text, NUL included
  std::u16string expected;
};

TEST(ToManagedText, ConvertsUpToTheFirstNulUnderCodePage1252) {
  ThreadLocale english(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  const ToManagedCase cases[] = {
      {"empty text", std::string("\0", 1), u""},
      {"7-bit text", std::string("Hello, world!\0", 14), u"Hello, world!"},
      {"trailing blanks kept", std::string("ab   \0", 6), u"ab   "},
      {"line ends kept", std::string("a\r\nb\nc\r\0", 9), u"a\r\nb\nc\r"},
      {"bytes above 0x7F", std::string("\xE9\x80\xFF\0", 4), u"\u00E9\u20AC\u00FF"},
      {"cut at the first NUL", std::string("ab\0cd\0", 6), u"ab"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // The text ends at the last byte before an inaccessible page: nothing
    // after its NUL may be read.
    GuardedBuffer text(c.bytes.size());
    text.Assign(c.bytes.data(), c.bytes.size());
    Ref<String> s = ToManagedText(text.data());
    ASSERT_TRUE(s) << "row " << i << ": " << c.what;
    EXPECT_EQ(std::u16string(s->View()), c.expected) << "row " << i << ": " << c.what << ", got " << Utf8(s);
    EXPECT_EQ(std::memcmp(text.data(), c.bytes.data(), c.bytes.size()), 0) << "row " << i << ": text was written";
  }
}

TEST(ToManagedText, NullGivesNull) { EXPECT_FALSE(ToManagedText(nullptr)); }

TEST(ToManagedText, UsesTheThreadsDoubleByteCodePage) {
  ThreadLocale japanese(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN));
  // Four bytes become three units: 0x82 0xA0 is one double-byte character.
  Ref<String> s = ToManagedText("a\x82\xA0z");  // HIRAGANA LETTER A in code page 932
  EXPECT_EQ(std::u16string(s->View()), u"a\u3042z");
}

TEST(ToManagedText, InvalidBytesGiveWhatWindowsYieldsAndDoNotFail) {
  ThreadLocale japanese(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN));
  const char* texts[] = {"\x81", "a\x81", "\xFF\xFF", "\x82\x20"};  // cut or invalid double-byte sequences
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const int count = static_cast<int>(std::strlen(texts[i]));
    wchar_t expected[8];
    // The expectation comes from Windows itself, with the same flags and an explicit count, so no
    // particular replacement character is assumed. The output has no NUL, hence the string built
    // from n below.
    const int n = MultiByteToWideChar(932, 0, texts[i], count, expected, 8);
    Ref<String> s = ToManagedText(texts[i]);
    ASSERT_TRUE(s) << "row " << i;
    EXPECT_EQ(std::u16string(s->View()), std::u16string(reinterpret_cast<const char16_t*>(expected), n))
        << "row " << i;
  }
}

// For "abc" the measure gives 3, so the buffer has 4 units, one of them for the NUL, and 4 is also
// the size passed to the second call.
TEST_F(RecordedConversion, ToManagedMeasuresThenConvertsIntoExactlyTheMeasuredSize) {
  const char text[] = "abc";
  Ref<String> s = ToManagedText(text);
  EXPECT_EQ(std::u16string(s->View()), u"abc");
  ASSERT_EQ(recorder.calls.size(), 2u);
  for (const auto& call : recorder.calls) {
    EXPECT_EQ(call.codePage, 3u);  // CP_THREAD_ACP
    EXPECT_EQ(call.flags, 0u);     // invalid bytes do not fail
    EXPECT_EQ(call.input, text);
    EXPECT_EQ(call.inputCount, 3);  // an explicit count, never -1
  }
  EXPECT_FALSE(recorder.calls[0].hasOutput);
  EXPECT_EQ(recorder.calls[0].outputSize, 0);
  EXPECT_TRUE(recorder.calls[1].hasOutput);
  EXPECT_EQ(recorder.calls[1].outputSize, 4);
  EXPECT_EQ(recorder.allocations, std::vector<std::size_t>{4 * sizeof(wchar_t)});
  EXPECT_EQ(recorder.frees, 1);  // the temporary buffer
}

// A result of 0 normally means failure, but not for a count of 0. The size is then 0 + 1 = 1, and
// a converted count of 0 is accepted only for that size.
TEST_F(RecordedConversion, ToManagedEmptyTextCallsWindowsWithCountZero) {
  Ref<String> s = ToManagedText("");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Length(), 0);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[1].outputSize, 1);
  EXPECT_EQ(recorder.frees, 1);
}

TEST_F(RecordedConversion, ToManagedFailuresRaiseAndFreeTheBuffer) {
  struct Case {
    const char* what;
    // A value of -1 leaves that call to the real function.
    int measure, convert;
    bool allocationFails;
    const char* type;
    const char* message;
    // Buffers requested before the failure. The INT_MAX row has 0 because this direction tests the
    // size before allocating; the host direction allocates first and has 1.
    std::size_t allocations;
  } cases[] = {
      {"measuring gives 0", 0, -1, false, "System.ArgumentException", kToManagedMessage, 0},
      {"converting gives 0", -1, 0, false, "System.ArgumentException", kToManagedMessage, 1},
      {"converting leaves no room for the NUL", -1, 4, false, "System.ArgumentException", kToManagedMessage, 1},
      {"measured size above INT_MAX", INT_MAX, -1, false, "System.ArgumentOutOfRangeException", kSizeMessage, 0},
      {"no buffer", -1, -1, true, "System.InsufficientMemoryException",
       "Insufficient memory to continue the execution of the program.", 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // Assigned in place, so the static pointer to this recorder stays valid while the counts start
    // again from zero.
    recorder = Recorder{};
    recorder.failMeasure = c.measure;
    recorder.failConvert = c.convert;
    recorder.failAllocation = c.allocationFails;
    SCOPED_TRACE(::testing::Message() << "row " << i << ": " << c.what);
    EXPECT_MANAGED_THROW(ToManagedText("abc"), c.type, c.message);
    EXPECT_EQ(recorder.allocations.size(), c.allocations);
    // A refused allocation leaves nothing to free; otherwise each buffer obtained must be freed
    // while the exception unwinds.
    EXPECT_EQ(recorder.frees, c.allocationFails ? 0 : static_cast<int>(c.allocations));
  }
}

// Measures 5 units but writes 2. The count 2 is below the size of 6 and not 0, so the conversion
// accepts it.
int WINAPI FewerThanMeasured(UINT, DWORD, LPCCH, int, LPWSTR out, int) {
  if (!out) return 5;
  out[0] = L'a';
  out[1] = L'b';
  return 2;
}

TEST_F(RecordedConversion, ToManagedKeepsOnlyTheUnitsThatWereWritten) {
  // A conversion that writes fewer units than it measured: the string holds
  // the written ones, never the uninitialised rest of the buffer.
  detail::textConversionSystem.multiByteToWideChar = &FewerThanMeasured;
  Ref<String> s = ToManagedText("abcde");
  EXPECT_EQ(std::u16string(s->View()), u"ab");
  EXPECT_EQ(recorder.frees, 1);
}

TEST(ToManagedText, TextLongerThanIntMaxIsTheSizeFailure) {
  // Nothing is read: the count is tested before any call.
  const char byte = 'x';
  try {
    // Calls the inner function directly, so the length can be claimed without a text that long
    // existing.
    detail::ToManagedText(&byte, static_cast<std::size_t>(INT_MAX) + 1);
    ADD_FAILURE() << "no exception";
  } catch (const System::ArgumentOutOfRangeException& e) {
    EXPECT_EQ(Utf8(e.ParamName()), "Size of string exceeds INT_MAX.");
    EXPECT_EQ(Utf8(e.Message()), kSizeMessage);
  }
}

TEST(ToManagedText, MakesANewStringEveryTime) {
  Ref<String> a = ToManagedText("same");
  Ref<String> b = ToManagedText("same");
  // Equal content but different objects: a result is not shared between calls.
  EXPECT_NE(a.get(), b.get());
  EXPECT_TRUE(String::Equals(a, b));
}

// --- Conversion to host text ----------------------------------------------

struct ToHostCase {
  const char* what;
  std::u16string text;
  std::string expected;  // every byte of the buffer, its final NUL included
};

// U+0100 shows the effect of the no-best-fit flag: without an exact equivalent it becomes '?'. The
// U+0000 row shows that the string's full length is converted, not just the part before the NUL.
TEST(ToHostText, ConvertsUnderCodePage1252WithoutLookAlikes) {
  ThreadLocale english(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  const ToHostCase cases[] = {
      {"empty string gives one NUL", u"", std::string("\0", 1)},
      {"7-bit text", u"Hello, world!", std::string("Hello, world!\0", 14)},
      {"trailing blanks kept", u"ab   ", std::string("ab   \0", 6)},
      {"line ends kept", u"a\r\nb\n", std::string("a\r\nb\n\0", 6)},
      {"characters of the code page", u"\u00E9\u20AC\u00FF", std::string("\xE9\x80\xFF\0", 4)},
      {"U+0100 is the default character, not 'A'", u"\u0100", std::string("?\0", 2)},
      {"U+0000 inside the string", std::u16string(u"ab\0cd", 5), std::string("ab\0cd\0", 6)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    ConversionContext context;
    // The managed string is a temporary that is gone after this statement; the bytes stay valid
    // because the context owns its own copy.
    const char* bytes = context.ToHostText(Managed(c.text));
    ASSERT_NE(bytes, nullptr) << "row " << i << ": " << c.what;
    // Compares by the expected length, not by strlen, so an inner NUL and the final one are both
    // checked.
    EXPECT_EQ(std::string(bytes, c.expected.size()), c.expected) << "row " << i << ": " << c.what;
  }
}

TEST(ToHostText, UsesTheThreadsDoubleByteCodePage) {
  ThreadLocale japanese(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN));
  ConversionContext context;
  const char* bytes = context.ToHostText(Managed(u"a\u3042z"));
  // Three units become four bytes, and the fifth byte compared is the NUL.
  EXPECT_EQ(std::string(bytes, 5), std::string("a\x82\xA0z\0", 5));
  EXPECT_EQ(std::strlen(bytes), 4u);  // the character takes two bytes
}

TEST(ToHostText, NullGivesNullAndNothingToFree) {
  ConversionContext context;
  EXPECT_EQ(context.ToHostText(nullptr), nullptr);
}

// Four units measure as 4 bytes, so exactly 5 are allocated and offered to the converting call.
// Nothing is freed until the release, unlike the temporary buffer of the other direction.
TEST_F(RecordedConversion, ToHostReadsTheStringInPlaceAndAllocatesExactlyWhatItNeeds) {
  Ref<String> s = Managed(u"abcd");
  ConversionContext context;
  const char* bytes = context.ToHostText(s);
  EXPECT_STREQ(bytes, "abcd");
  ASSERT_EQ(recorder.calls.size(), 2u);
  for (const auto& call : recorder.calls) {
    EXPECT_EQ(call.codePage, 3u);       // CP_THREAD_ACP
    EXPECT_EQ(call.flags, 0x400u);      // WC_NO_BEST_FIT_CHARS
    EXPECT_EQ(call.input, s->Data());   // the string's own units, not a copy
    EXPECT_EQ(call.inputCount, 4);      // its full length, never -1
    EXPECT_FALSE(call.defaultChar);
    EXPECT_FALSE(call.usedDefault);
  }
  EXPECT_EQ(recorder.calls[0].outputSize, 0);
  EXPECT_EQ(recorder.calls[1].outputSize, 5);
  EXPECT_EQ(recorder.allocations, std::vector<std::size_t>{5});
  EXPECT_EQ(recorder.frees, 0);  // the context owns it
  context.Release();
  EXPECT_EQ(recorder.frees, 1);
}

// Each row first converts a text that succeeds, then forces the failure in the same context, to
// show that the failed buffer is freed and the earlier one is kept. Forcing 5 for "abcd" fails
// because the count must be below the size, also 5, to leave room for the NUL.
TEST_F(RecordedConversion, ToHostFailuresRaiseFreeTheBufferAndAddNothing) {
  struct Case {
    const char* what;
    int measure, convert;
    bool allocationFails;
    const char* type;
    const char* message;
    std::size_t allocations;
  } cases[] = {
      {"measuring gives 0", 0, -1, false, "System.ArgumentException", kToHostMessage, 0},
      {"converting gives 0", -1, 0, false, "System.ArgumentException", kToHostMessage, 1},
      {"converting leaves no room for the NUL", -1, 5, false, "System.ArgumentException", kToHostMessage, 1},
      {"measured size above INT_MAX", INT_MAX, -1, false, "System.ArgumentOutOfRangeException", kSizeMessage, 1},
      {"no buffer", -1, -1, true, "System.InsufficientMemoryException",
       "Insufficient memory to continue the execution of the program.", 1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(::testing::Message() << "row " << i << ": " << c.what);
    recorder = Recorder{};
    ConversionContext context;
    // Must come before the failure values are set, or this conversion would fail too.
    const char* earlier = context.ToHostText(Managed(u"kept"));
    const std::size_t earlierAllocations = recorder.allocations.size();
    recorder.failMeasure = c.measure;
    recorder.failConvert = c.convert;
    recorder.failAllocation = c.allocationFails;
    EXPECT_MANAGED_THROW(context.ToHostText(Managed(u"abcd")), c.type, c.message);
    // The earlier text's own allocation is subtracted, leaving those of the failing call.
    EXPECT_EQ(recorder.allocations.size() - earlierAllocations, c.allocations);
    EXPECT_EQ(recorder.frees, c.allocationFails ? 0 : static_cast<int>(c.allocations));
    EXPECT_STREQ(earlier, "kept");  // the context's earlier text is still valid
    const int freesBefore = recorder.frees;
    context.Release();
    // Had the failed buffer also been stored in the context, this would be 2.
    EXPECT_EQ(recorder.frees - freesBefore, 1);  // only the earlier text was owned
  }
}

TEST_F(RecordedConversion, TwoConversionsInOneContextLiveUntilTheRelease) {
  Ref<String> s = Managed(u"twice");
  ConversionContext context;
  const char* first = context.ToHostText(s);
  const char* second = context.ToHostText(s);
  // Converting the same string again gives a second buffer; nothing is reused, so the release
  // frees two.
  EXPECT_NE(first, second);
  EXPECT_STREQ(first, "twice");
  EXPECT_STREQ(second, "twice");
  EXPECT_EQ(recorder.frees, 0);
  context.Release();
  EXPECT_EQ(recorder.frees, 2);
}

// A null string returns before any call or allocation, so neither an explicit release nor the
// destructor has anything to free.
TEST_F(RecordedConversion, ReleasingAnEmptyContextOrOneOfNullsFreesNothing) {
  {
    ConversionContext context;
    context.Release();
  }
  {
    ConversionContext context;
    EXPECT_EQ(context.ToHostText(nullptr), nullptr);
    EXPECT_EQ(context.ToHostText(nullptr), nullptr);
  }
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_TRUE(recorder.allocations.empty());
  EXPECT_EQ(recorder.frees, 0);
}

TEST_F(RecordedConversion, ADroppedContextFreesItsTexts) {
  {
    ConversionContext context;
    // The returned address is dropped on purpose: the context, not the caller, owns the buffer,
    // and its destructor at the end of this scope frees it before the count is read.
    context.ToHostText(Managed(u"dropped"));
  }
  EXPECT_EQ(recorder.frees, 1);
}

}  // namespace
}  // namespace vorlin

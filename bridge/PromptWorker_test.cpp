// The prompt worker and the edit dialog call-out, with the probe dialog
// assembly beside the test: the text the dialog is shown, the answer bytes,
// the result and the abort flag, with the engine's buffers against an
// inaccessible page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GuardedBuffer.h"
#include "ManagedAssertions.h"
#include "ProbeDialogs.h"
#include "Vorlin.h"

namespace {

using System::gcnew;
using System::Ref;
using System::String;
using vorlin::testing::GuardedBuffer;

// These two must match LineEndCode and DropCode, which the worker sets for itself on each call.
constexpr char kLineEnd = 25;
constexpr char kDrop = 3;

// A host line: the text, then blanks up to 80 columns.
std::string Line(std::string text) {
  // Also cuts a text longer than 80, so the result has exactly one line's width and several can be
  // joined without gaps.
  text.resize(80, ' ');
  return text;
}

// A line of 80 columns of text, different for each seed.
std::string FullLine(char seed) {
  std::string line(80, ' ');
  // The characters run from '!' to 'z' (33 to 122), so no blank, NUL, code 3 or code 25 gets in.
  // Neighbouring seeds are shifted by one column, which makes a swapped or misplaced line visible.
  for (int i = 0; i < 80; ++i) line[i] = static_cast<char>('!' + (seed + i) % 90);
  return line;
}

// What the dialog should be shown for these prompt bytes, mapped by the
// thread's code page as Windows maps them.
std::u16string Shown(const std::string& bytes) {
  // MultiByteToWideChar treats a source length of 0 as an error, so the empty text is answered
  // without it.
  if (bytes.empty()) return u"";
  // The worker's text holds at most 320 bytes, so 400 units leave room to spare.
  wchar_t units[400];
  const int n = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), units, 400);
  return std::u16string(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(n));
}

std::string Printable(const std::u16string& s) { return vorlin::testing::Utf8(gcnew<String>(s)); }

// Runs prompts through the worker, EDITBOX and the probe dialog. The worker's storage lives as
// long as the process, so SetUp has to bring the abort flag to a known state before each test.
class PromptWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    probe::EditCalls().clear();
    SetDialog(u"", false);
    // The flag carries over between prompts; start every test with it clear.
    std::int64_t one = 1;
    char line[80], out[80];
    std::memset(line, ' ', 80);
    // The dialog installed above answers with the flag false, and EDITBOX stores that as 0. A
    // result of 0 confirms both that the call worked and that the flag is clear.
    ASSERT_EQ(VORLINFOR(line, 80, &one, out, 80), 0);
    // The clearing prompt was recorded as well; dropping it lets tests count their own calls from
    // zero.
    probe::EditCalls().clear();
  }
  void TearDown() override { probe::SetEditDialog(nullptr); }

  // The dialog answers `answer` and leaves the flag at `abort`.
  static void SetDialog(std::u16string answer, bool abort) {
    // Both values are captured by copy, since the dialog runs later than this function. The flag
    // is assigned whatever it held before, so a dialog made here never passes on an earlier abort.
    probe::SetEditDialog([answer, abort](const Ref<String>&, bool& flag) -> Ref<System::Object> {
      flag = abort;
      return gcnew<String>(answer);
    });
  }

  // Calls VORLIN with exactly the bytes of `lines` readable at Msg and
  // exactly 80 writable bytes at OutString.
  std::int64_t Prompt(const std::vector<std::string>& lines, std::int64_t count, std::string* answer = nullptr) {
    std::string msg;
    for (const auto& l : lines) msg += l;
    GuardedBuffer in(msg.size());
    in.Assign(msg.data(), msg.size());
    GuardedBuffer out(80);
    out.Fill('#');
    // The lengths -5 and 0 are deliberately useless: the worker ignores both and goes by its fixed
    // widths of 80.
    const std::uint64_t result = VORLIN(in.data(), -5, &count, out.data(), 0);
    if (answer) answer->assign(out.data(), 80);
    // Back to signed, so that an abort compares as -1.
    return static_cast<std::int64_t>(result);
  }
};

// One prompt and the text expected from it. If lines holds fewer than count, reading beyond them
// runs into the inaccessible page and the test faults.
struct TextCase {
  const char* what;
  std::vector<std::string> lines;  // exactly the bytes that may be read
  std::int64_t count;
  std::string shown;  // the prompt text up to its first NUL
};

TEST_F(PromptWorker, AssemblesThePromptText) {
  const std::string l1 = FullLine(1), l2 = FullLine(2), l3 = FullLine(3), l4 = FullLine(4), l5 = FullLine(5);
  std::vector<std::string> ten;
  std::string tenShown;
  for (int i = 0; i < 10; ++i) {
    // The blanks that Line adds after code 25 are ignored by the worker, so each line contributes
    // five characters.
    ten.push_back(Line("line" + std::to_string(i) + kLineEnd));
    tenShown += (i ? "\n" : "") + ("line" + std::to_string(i));
  }
  const TextCase cases[] = {
      {"three lines, the first and last ended by code 25",
       {Line(std::string("ABCDEFGHIJ") + kLineEnd), l2, Line(std::string("xyz") + kLineEnd)},
       3,
       "ABCDEFGHIJ\n" + l2 + "\nxyz"},
      {"five full lines are cut to 320 characters", {l1, l2, l3, l4, l5}, 5,
       l1 + "\n" + l2 + "\n" + l3 + "\n" + l4.substr(0, 77)},
      {"four full lines: 323 characters cut inside line 4", {l1, l2, l3, l4}, 4,
       l1 + "\n" + l2 + "\n" + l3 + "\n" + l4.substr(0, 77)},
      {"exactly 320 characters", {l1, l2, l3, Line(l4.substr(0, 77) + kLineEnd)}, 4,
       l1 + "\n" + l2 + "\n" + l3 + "\n" + l4.substr(0, 77)},
      {"three full lines", {l1, l2, l3}, 3, l1 + "\n" + l2 + "\n" + l3},
      {"count 0 reads no line", {}, 0, ""},
      {"a negative count reads one line", {Line("only")}, -1, Line("only")},
      {"a very negative count reads one line", {Line("only")}, INT64_MIN, Line("only")},
      {"count 11 reads ten lines", ten, 11, tenShown},
      {"a huge count reads ten lines", ten, INT64_MAX, tenShown},
      {"trailing blanks are kept", {Line("a"), std::string(80, ' ')}, 2, Line("a") + "\n" + std::string(80, ' ')},
      {"code 25 in column 1 between two lines", {Line("a"), Line(std::string(1, kLineEnd)), Line("c")}, 3,
       Line("a") + "\n\n" + Line("c")},
      {"code 25 in column 1 of the first line", {Line(std::string(1, kLineEnd)), Line("b")}, 2, "\n" + Line("b")},
      {"code 25 in column 1 of the last line", {Line("a"), Line(std::string(1, kLineEnd))}, 2, Line("a") + "\n"},
      {"code 25 in column 1 of the only line", {Line(std::string(1, kLineEnd))}, 1, ""},
      {"code 25 in column 80", {l1.substr(0, 79) + kLineEnd, Line("b")}, 2, l1.substr(0, 79) + "\n" + Line("b")},
      {"a line of NULs and code 3 contributes nothing",
       {Line("a"), std::string(40, '\0') + std::string(40, kDrop), Line("c")}, 3, Line("a") + "\n\n" + Line("c")},
      {"NUL and code 3 are removed and the text closes up",
       {Line(std::string("a\0b", 3) + kDrop + "c" + kLineEnd)}, 1, "abc"},
      {"everything after the first code 25 is ignored",
       {Line(std::string("ab") + kLineEnd + "cd" + kLineEnd + "ef"), Line("g")}, 2, "ab\n" + Line("g")},
      {"line feed, carriage return and bytes above 0x7F are kept",
       {Line(std::string("a\nb\rc\x80\xE9\xFF") + kLineEnd)}, 1, "a\nb\rc\x80\xE9\xFF"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // Cleared for each row, so the size check below counts this row's dialog alone and calls[0]
    // belongs to it.
    probe::EditCalls().clear();
    std::string answer;
    EXPECT_EQ(Prompt(c.lines, c.count, &answer), 0) << "row " << i << ": " << c.what;
    ASSERT_EQ(probe::EditCalls().size(), 1u) << "row " << i << ": the dialog runs once";
    const auto& call = probe::EditCalls()[0];
    // An empty prompt must reach the dialog as an empty text, which the text comparison alone
    // might not tell from a null one.
    EXPECT_FALSE(call.textIsNull) << "row " << i;
    EXPECT_EQ(call.text, Shown(c.shown)) << "row " << i << ": " << c.what << "\n  shown: " << Printable(call.text);
    // The dialog answers with an empty text, so the blanks the worker put into AnsBuf beforehand
    // come back unchanged.
    EXPECT_EQ(answer, std::string(80, ' ')) << "row " << i;
  }
}

// An answer in UTF-16 and the bytes expected for it; written spans all of OutString, so the
// padding is checked too.
struct AnswerCase {
  const char* what;
  std::u16string answer;
  std::string written;  // all 80 bytes of OutString
};

// The worker fills its 80-byte buffer with blanks, EDITBOX copies the answer over the start
// without a NUL, and all 80 bytes go to OutString. A 79-character answer thus ends in one blank,
// and the 81st character of a longer one is dropped.
TEST_F(PromptWorker, ReturnsTheAnswerAsEightyBlankPaddedBytes) {
  const std::u16string long100(100, u'z');
  // The last row expects E9 and 80 for its two characters, as in code page 1252, so it depends on
  // the thread's locale using that code page.
  const AnswerCase cases[] = {
      {"short answer", u"short", Line("short")},
      {"empty answer", u"", std::string(80, ' ')},
      {"U+0000 ends the answer", std::u16string(u"a\0b", 3), Line("a")},
      {"longer than 80", long100, std::string(80, 'z')},
      {"exactly 80", std::u16string(80, u'y'), std::string(80, 'y')},
      {"79", std::u16string(79, u'y'), Line(std::string(79, 'y'))},
      {"81", std::u16string(81, u'y'), std::string(80, 'y')},
      {"characters of the code page", u"\u00E9\u20AC", Line("\xE9\x80")},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SetDialog(cases[i].answer, false);
    std::string answer;
    EXPECT_EQ(Prompt({Line("q")}, 1, &answer), 0) << "row " << i;
    EXPECT_EQ(answer, cases[i].written) << "row " << i << ": " << cases[i].what;
  }
}

TEST_F(PromptWorker, AbortFlagCarriesFromPromptToPrompt) {
  // The dialog sets the flag: -1 in all 64 bits, the answer still written.
  SetDialog(u"stop", true);
  std::string answer;
  // An abort is not a failure: the worker copies the answer to OutString first and then chooses
  // between -1 and 0 by the flag.
  EXPECT_EQ(Prompt({Line("q")}, 1, &answer), -1);
  EXPECT_EQ(answer, Line("stop"));

  // The next dialog starts with the flag set and leaves it: -1 again.
  probe::SetEditDialog([](const Ref<String>&, bool&) -> Ref<System::Object> { return System::MakeString("kept"); });
  EXPECT_EQ(Prompt({Line("q")}, 1, &answer), -1);
  EXPECT_EQ(answer, Line("kept"));

  // This dialog is handed the flag still set and clears it, which brings the result back to 0.
  SetDialog(u"go", false);
  EXPECT_EQ(Prompt({Line("q")}, 1, &answer), 0);
  EXPECT_EQ(answer, Line("go"));

  // abort records the flag as the dialog received it, not as it left it. The first dialog got it
  // clear and set it, the second got it set and kept it, and the third therefore still got it set.
  ASSERT_EQ(probe::EditCalls().size(), 3u);
  EXPECT_FALSE(probe::EditCalls()[0].abort);
  EXPECT_TRUE(probe::EditCalls()[1].abort);
  EXPECT_TRUE(probe::EditCalls()[2].abort);
}

// Calls VORLIN directly because Prompt converts the result back to signed. A -1 widened from 32
// bits without its sign would arrive as 0xFFFFFFFF and fail here.
TEST_F(PromptWorker, AllSixtyFourBitsOfMinusOneReachTheEngine) {
  SetDialog(u"", true);
  std::int64_t one = 1;
  char line[80], out[80];
  std::memset(line, ' ', 80);
  EXPECT_EQ(VORLIN(line, 80, &one, out, 80), UINT64_MAX);
}

struct FailureCase {
  const char* what;
  probe::EditDialog dialog;
  // The worker's flag is private to it, so it can be observed only through the next dialog call.
  bool flagAfter;  // what the next prompt's dialog is handed
};

// Every failure gives 1, but the flag depends on how far EDITBOX got. A throwing dialog leaves
// before the flag is copied back; a null result is noticed after that copy, so the flag the dialog
// set survives although the prompt failed.
TEST_F(PromptWorker, AFailingDialogGivesOneAndLeavesOutStringUntouched) {
  // ToString gives null on an object that exists, so the failure comes at the copying of the text,
  // after the flag has been stored.
  struct TextlessResult : System::Object {
    Ref<String> ToString() const override { return nullptr; }
  };
  const FailureCase cases[] = {
      {"the dialog throws",
       [](const Ref<String>&, bool& flag) -> Ref<System::Object> {
         flag = true;  // changed on a fresh box, never copied back
         throw System::InvalidOperationException(System::MakeString("dialog failed"));
       },
       false},
      {"no result, the flag set by the dialog",
       [](const Ref<String>&, bool& flag) -> Ref<System::Object> {
         flag = true;
         return nullptr;
       },
       true},
      {"a result whose text is null",
       [](const Ref<String>&, bool&) -> Ref<System::Object> { return gcnew<TextlessResult>(); }, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(::testing::Message() << "row " << i << ": " << cases[i].what);
    // The row without a result leaves the flag set, so each row starts with a prompt that clears
    // it.
    SetDialog(u"", false);
    Prompt({Line("reset")}, 1);
    probe::EditCalls().clear();

    probe::SetEditDialog(cases[i].dialog);
    std::string answer;
    // The worker returns as soon as EDITBOX reports an error, before it copies AnsBuf to
    // OutString.
    EXPECT_EQ(Prompt({Line("q")}, 1, &answer), 1);
    EXPECT_EQ(answer, std::string(80, '#'));  // the engine's bytes

    // This second prompt is there to reveal the flag: its dialog records what the failed prompt
    // left behind.
    SetDialog(u"", false);
    Prompt({Line("q")}, 1);
    // Two records are expected because a dialog that fails is recorded as well; index 1 is the
    // follow-up prompt.
    ASSERT_EQ(probe::EditCalls().size(), 2u);
    EXPECT_EQ(probe::EditCalls()[1].abort, cases[i].flagAfter);
  }
}

// --- EDITBOX on its own -----------------------------------------------------

class EditBox : public ::testing::Test {
 protected:
  void TearDown() override { probe::SetEditDialog(nullptr); }
};

// Without the worker around it, EDITBOX adds no padding: with a bound of 10, "abcdef" is followed
// by four untouched '#' bytes. Bounds of 0 and -1 succeed and write nothing.
TEST_F(EditBox, CopiesAtMostNStringBytesAndNoNul) {
  probe::SetEditDialog([](const Ref<String>&, bool&) -> Ref<System::Object> { return System::MakeString("abcdef"); });
  struct Case {
    std::int32_t nString;
    // For the bound -1 no byte is writable, so a negative length taken as a large unsigned one
    // would fault.
    std::size_t writable;  // bytes before the inaccessible page
    std::string after;
  } cases[] = {
      {3, 3, "abc"}, {6, 6, "abcdef"}, {10, 10, "abcdef####"}, {0, 0, ""}, {-1, 0, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    GuardedBuffer out(cases[i].writable);
    out.Fill('#');
    unsigned char flag = 0;
    EXPECT_EQ(EDITBOX("prompt", 321, out.data(), cases[i].nString, &flag), 0) << "row " << i;
    EXPECT_EQ(std::string(out.data(), cases[i].writable), cases[i].after) << "row " << i;
  }
}

// EDITBOX hands the dialog whether the byte is nonzero, and stores back 1 or 0. So 2 is seen as
// true and becomes 0 when the dialog clears it, while FF becomes 1 when the dialog sets it.
TEST_F(EditBox, AnyNonzeroFlagByteIsTrueAndTheDialogsFlagIsStoredAsOneOrZero) {
  bool seen = false;
  struct Case {
    unsigned char before;
    bool dialogSets;
    bool expectSeen;
    unsigned char after;
  } cases[] = {{0, true, false, 1}, {2, false, true, 0}, {0xFF, true, true, 1}, {0, false, false, 0}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const bool sets = cases[i].dialogSets;
    probe::SetEditDialog([&seen, sets](const Ref<String>&, bool& flag) -> Ref<System::Object> {
      // The incoming flag has to be noted before it is overwritten. seen is captured by reference
      // so that the checks after the call can read it.
      seen = flag;
      flag = sets;
      return System::MakeString("");
    });
    // The flag byte sits between two bytes that must not change.
    unsigned char bytes[3] = {0xAA, cases[i].before, 0xAA};
    char out[1] = {'#'};
    EXPECT_EQ(EDITBOX("", 1, out, 1, &bytes[1]), 0) << "row " << i;
    EXPECT_EQ(seen, cases[i].expectSeen) << "row " << i;
    EXPECT_EQ(bytes[1], cases[i].after) << "row " << i;
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(bytes[2], 0xAA);
    EXPECT_EQ(out[0], '#');  // an empty answer writes nothing
  }
}

TEST_F(EditBox, ReadsThePromptOnlyUpToItsNul) {
  probe::EditCalls().clear();
  char out[1];
  unsigned char flag = 0;
  // The text ends at the page: nothing after its NUL may be read.
  GuardedBuffer exact(3);
  exact.Assign("hi\0", 3);
  // With nString 0 nothing is written to out; the prompt's own length argument is unused, so the
  // NUL alone ends the reading.
  EXPECT_EQ(EDITBOX(exact.data(), 3, out, 0, &flag), 0);
  ASSERT_EQ(probe::EditCalls().size(), 1u);
  EXPECT_EQ(probe::EditCalls()[0].text, u"hi");
}

// The answer is given as UTF-8, where U+3042 is E3 81 82, but it must come out in the thread's
// code page as 82 A0. The third byte is therefore 82; a copy of the UTF-8 bytes would show E3
// there.
TEST_F(EditBox, TheBoundCountsBytesSoADoubleByteCharacterIsCut) {
  const LCID saved = GetThreadLocale();
  ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT)));
  probe::SetEditDialog([](const Ref<String>&, bool&) -> Ref<System::Object> { return System::MakeString("ab\xE3\x81\x82"); });
  GuardedBuffer out(3);
  unsigned char flag = 0;
  EXPECT_EQ(EDITBOX("", 1, out.data(), 3, &flag), 0);
  EXPECT_EQ(std::string(out.data(), 3), "ab\x82");  // the first byte of U+3042 in code page 932
  // Later tests on this thread convert text by its locale too, so the saved one is restored.
  SetThreadLocale(saved);
}

}  // namespace

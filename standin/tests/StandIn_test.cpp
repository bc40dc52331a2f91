// The dialog stand-in seen as the library sees it: found by name through the
// runtime and called by reflection, its modes chosen by the environment.

#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ManagedAssertions.h"
#include "System/Type.h"

namespace {

using namespace System;
using vorlin::testing::TypeNameOf;
using vorlin::testing::Utf8;
namespace fs = std::filesystem;

constexpr char kEditType[] = "Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmEditDlg, RhunUtilityWPF";
constexpr char kMatType[] = "Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmCustMat, RhunUtilityWPF";
constexpr char kPrefix[] = "RhunUtilityWPF stand-in: ";

// The cast relies on wchar_t having 16 bits, as it does on Windows. The pointer is valid only
// while the string lives.
const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Copies the bytes instead of converting the value: 1.5f gives 0x3FC00000. This tells -0 from 0
// and one NaN from another, which == on floats cannot do.
std::uint32_t BitsOf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The inverse of BitsOf, for floats that have no handy literal: FloatOf(1) is the smallest
// positive float and 0x80000000 is -0.
float FloatOf(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A Windows path holds UTF-16 units in wchar_t, so copying unit by unit loses nothing.
std::u16string Units(const fs::path& p) {
  const std::wstring w = p.wstring();
  return std::u16string(w.begin(), w.end());
}

// No value removes the variable. The result of a removal is not checked, because SetUp and
// TearDown also remove variables that may not be set. A failed ASSERT_TRUE leaves only this
// helper; the calling test runs on.
void SetVariable(const char16_t* name, const std::optional<fs::path>& value) {
  const std::u16string n(name);
  if (value)
    ASSERT_TRUE(SetEnvironmentVariableW(Wide(n), value->c_str()));
  else
    SetEnvironmentVariableW(Wide(n), nullptr);
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Null when the type is not found, so that SetUp can report it instead of a test calling through a
// null pointer.
Ref<Reflection::MethodInfo> Method(const char* type, const char* name) {
  Ref<Type> t = Type::GetType(MakeString(type));
  return t ? t->GetMethod(MakeString(name)) : nullptr;
}

// Looked up once, at the first call, and kept for the whole process, a null result included.
const Ref<Reflection::MethodInfo>& EditMethod() {
  static const Ref<Reflection::MethodInfo> method = Method(kEditType, "GetQuelmEdit");
  return method;
}

const Ref<Reflection::MethodInfo>& MatMethod() {
  static const Ref<Reflection::MethodInfo> method = Method(kMatType, "GetQuelmMatSpec");
  return method;
}

// The String a call returned, as optional text: nullopt for null.
std::optional<std::u16string> TextOf(const Ref<Object>& result) {
  // Keeps a null result distinct from an empty string: the script line {"result":null} gives
  // nullopt, {} gives u"".
  if (!result) return std::nullopt;
  EXPECT_EQ(TypeNameOf(*result), "System.String");
  return std::u16string(static_cast<const String*>(result.get())->View());
}

// The view carries its own length. A text with a zero inside must come as a u16string with an
// explicit count, since a bare literal would end at the zero.
Ref<String> Managed(std::u16string_view s) { return gcnew<String>(s); }

// What one edit call gives back: the returned text and the by-reference flag as it stands after
// the call.
struct EditResult {
  std::optional<std::u16string> answer;
  bool abort;
};

// Calls GetQuelmEdit by reflection. The flag is a by-reference parameter, so Invoke puts its new
// value into the argument array; it must be read from there after the call, as the local abort
// does not change.
EditResult Edit(const Ref<String>& text, bool abort) {
  Ref<Array> args = gcnew<Array>(2);
  (*args)[0] = text;
  (*args)[1] = Box(abort);
  Ref<Object> result = EditMethod()->Invoke(nullptr, args);
  return {TextOf(result), Unbox<bool>((*args)[1])};
}

// The five values that the material dialog takes by reference.
struct Material {
  std::int32_t type, materialClass;
  float cost, density;
  std::int32_t chart;
};

// The arguments of one material call. The first five are passed by value; the Material part holds
// the starting values of the five passed by reference.
struct MatInput {
  Ref<String> name;
  std::int32_t number;
  Ref<String> price, tubePrice, densityUnit;
  Material values;
};

struct MatResult {
  std::optional<std::u16string> name;
  Material values;
};

// Fills the ten slots in the parameter order of GetQuelmMatSpec. Slots 5 to 9 are the by-reference
// ones and are unboxed again after the call, each as the type it was boxed with; a change to that
// signature must be followed here in both places.
MatResult MaterialDialog(const MatInput& in) {
  Ref<Array> args = gcnew<Array>(10);
  (*args)[0] = in.name;
  (*args)[1] = Box(in.number);
  (*args)[2] = in.price;
  (*args)[3] = in.tubePrice;
  (*args)[4] = in.densityUnit;
  (*args)[5] = Box(in.values.type);
  (*args)[6] = Box(in.values.materialClass);
  (*args)[7] = Box(in.values.cost);
  (*args)[8] = Box(in.values.density);
  (*args)[9] = Box(in.values.chart);
  Ref<Object> result = MatMethod()->Invoke(nullptr, args);
  return {TextOf(result),
          {Unbox<std::int32_t>((*args)[5]), Unbox<std::int32_t>((*args)[6]), Unbox<float>((*args)[7]),
           Unbox<float>((*args)[8]), Unbox<std::int32_t>((*args)[9])}};
}

// Floats compared by bits, so that NaN payloads and -0 count.
void ExpectSameValues(const Material& actual, const Material& expected) {
  // Expectations rather than assertions, so one run reports every field that differs.
  EXPECT_EQ(actual.type, expected.type);
  EXPECT_EQ(actual.materialClass, expected.materialClass);
  EXPECT_EQ(BitsOf(actual.cost), BitsOf(expected.cost));
  EXPECT_EQ(BitsOf(actual.density), BitsOf(expected.density));
  EXPECT_EQ(actual.chart, expected.chart);
}

// The message of the System.InvalidOperationException that the call raised,
// as the inner exception of the TargetInvocationException that reflection
// raises around it.
template <class Call>
std::string FailureOf(Call&& call) {
  // Only System exceptions are caught. Anything else leaves this function and fails the test by
  // itself.
  try {
    call();
  } catch (const Exception& e) {
    EXPECT_EQ(TypeNameOf(e), "System.Reflection.TargetInvocationException");
    // A fixed text instead of a null access: the caller's comparison then fails with a readable
    // message.
    if (!e.InnerException()) return "<no inner exception>";
    EXPECT_EQ(TypeNameOf(*e.InnerException()), "System.InvalidOperationException");
    return Utf8(e.InnerException()->Message());
  }
  // A call that returns normally is itself a test failure, even where the caller ignores the
  // returned text, as the log test does for its last two calls.
  ADD_FAILURE() << "the call raised nothing";
  return {};
}

// Standard input read from a file with the given bytes and standard output
// written to a file, for as long as it lives. The C runtime's own streams
// (GoogleTest's output) keep their handles.
class RedirectedConsole {
 public:
  // Writes the input file before opening it, then swaps the process-wide standard handles.
  // CREATE_ALWAYS empties the output file, so each object starts with no output although the
  // objects of one test share the same two file names.
  RedirectedConsole(const fs::path& dir, const std::string& input)
      : inputPath_(dir / "stdin.txt"), outputPath_(dir / "stdout.txt") {
    WriteBytes(inputPath_, input);
    in_ = CreateFileW(inputPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    out_ = CreateFileW(outputPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(in_, INVALID_HANDLE_VALUE);
    EXPECT_NE(out_, INVALID_HANDLE_VALUE);
    SetStdHandle(STD_INPUT_HANDLE, in_);
    SetStdHandle(STD_OUTPUT_HANDLE, out_);
  }
  // The old handles go back before the new ones are closed, so the process is never left with a
  // closed handle as its standard input or output.
  ~RedirectedConsole() {
    SetStdHandle(STD_INPUT_HANDLE, savedIn_);
    SetStdHandle(STD_OUTPUT_HANDLE, savedOut_);
    CloseHandle(in_);
    CloseHandle(out_);
  }
  std::string Output() const { return ReadBytes(outputPath_); }

 private:
  fs::path inputPath_, outputPath_;
  // Default member initialisers run before the constructor body, so these two capture the handles
  // in force before SetStdHandle replaces them.
  HANDLE savedIn_ = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE savedOut_ = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
};

class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal check: without the DLL the test body does not run, so EditMethod() and MatMethod()
    // can be used there unchecked.
    ASSERT_TRUE(EditMethod()) << "RhunUtilityWPF.dll not found beside the test";
    ASSERT_TRUE(MatMethod());
    // The process id separates test runs that overlap and the counter separates the tests of one
    // run: process 4242 gets standin_test_4242_1, then standin_test_4242_2.
    static int count = 0;
    dir_ = fs::temp_directory_path() /
           ("standin_test_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++count));
    fs::create_directories(dir_);
    // Clears whatever the test process inherited from its parent; otherwise a script set outside
    // would answer the console tests.
    UseScript(std::nullopt);
    SetVariable(u"RHUN_STANDIN_LOG", std::nullopt);
  }

  void TearDown() override {
    // The variables are cleared before the folder goes, so they no longer name files that have
    // been removed. An error in the removal is ignored and does not fail the test.
    UseScript(std::nullopt);
    SetVariable(u"RHUN_STANDIN_LOG", std::nullopt);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A script file of these lines, each ended by LF. File names are never
  // reused: the stand-in's position goes with the variable's value.
  fs::path Script(const std::vector<std::string>& lines) {
    // Static, so the numbering runs on through all tests of the process instead of starting again
    // with each fixture.
    static int count = 0;
    fs::path path = dir_ / ("script" + std::to_string(++count) + ".jsonl");
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\n";
    WriteBytes(path, bytes);
    return path;
  }

  // Takes effect at the next dialog call. No path selects the console.
  static void UseScript(const std::optional<fs::path>& path) { SetVariable(u"RHUN_STANDIN_SCRIPT", path); }

  fs::path UseLog() {
    fs::path path = dir_ / "calls.log";
    SetVariable(u"RHUN_STANDIN_LOG", path);
    return path;
  }

  // Splits at LF. The end after the last LF gives no extra entry: "a\nb\n" yields two lines. A CR
  // would stay in the line.
  static std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
};

const std::u16string kEuro = u"\u20AC";

// Runs every case from one script, so it checks both how a line is read and that each call moves
// on by exactly one line.
TEST_F(StandIn, EditDialogTakesAnswerAndFlagFromEachScriptLine) {
  struct Case {
    std::string line;
    bool abortIn;
    // nullopt expects a null result; a line without "answer" expects the empty string instead.
    std::optional<std::u16string> answer;
    // Equals abortIn wherever the line has no "abort" key. With "result":null the flag is still
    // taken over, though the answer is dropped.
    bool abortOut;
  } cases[] = {
      {"\xEF\xBB\xBF" R"({"answer":"yes","abort":true})", false, u"yes", true},  // a BOM opens the file
      {R"({"answer":"no","abort":false})", true, u"no", false},
      {R"({"answer":"kept set"})", true, u"kept set", true},
      {R"({"answer":"kept clear"})", false, u"kept clear", false},
      {R"({})", true, u"", true},
      {R"({"answer":"\u20ac caf\u00e9 \ud83d\ude00"})", false, kEuro + u" caf\u00E9 \U0001F600", false},
      {R"({"answer":[97,0,55296,8364]})", true, std::u16string(u"a\0\xD800\u20AC", 4), true},
      {R"({"answer":[]})", false, u"", false},
      {"{\"answer\":\"CR LF line\"}\r", false, u"CR LF line", false},
      {R"({"answer":"unused","abort":true,"result":null})", false, std::nullopt, true},
      {R"({"result":null})", true, std::nullopt, true},
  };
  // The order matters: case i is answered by line i + 1 of the file.
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.line);
  const fs::path script = Script(lines);
  UseScript(script);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const EditResult r = Edit(Managed(u"Prompt"), c.abortIn);
    EXPECT_EQ(r.answer, c.answer);
    EXPECT_EQ(r.abort, c.abortOut);
  }

  // Past the end: every later call fails the same way, on the same line.
  const std::string exhausted = kPrefix + std::string("the script file \"") + Utf8(Managed(Units(script))) +
                                "\" has no line " + std::to_string(std::size(cases) + 1) +
                                ": every line has been used.";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(FailureOf([] { Edit(Managed(u"Prompt"), false); }), exhausted);
}

// Checks that each faulty line raises an error naming its place, and that the line is used up, so
// that one bad line cannot block those after it.
TEST_F(StandIn, BadOrThrowingLinesFailWithInvalidOperation) {
  // Inside this test the name hides the helper function Method.
  enum Method { kEdit, kMat };
  struct Case {
    Method method;
    std::string line;
    std::string detail;  // after "line N of the script file "..."": ; "" for a "throw" line
    std::string thrown;  // the message of a "throw" line
  } cases[] = {
      {kEdit, R"({"throw":"Disk full \u20ac","abort":true})", "", "Disk full \\u20AC"},
      {kMat, R"({"throw":[83,0,55296],"MatType":3})", "", std::string("S\0", 2) + "\\uD800"},
      {kEdit, R"({"result":null,"abort":true,"throw":"no result"})", "", "no result"},
      {kMat, R"({"result":null,"throw":"no result either"})", "", "no result either"},
      {kEdit, R"([1,2])", " is not a JSON object.", ""},
      {kEdit, R"("answer")", " is not a JSON object.", ""},
      {kEdit, R"({"abort":1})", ": \"abort\" must be true or false.", ""},
      {kEdit, R"({"answer":5})", ": \"answer\" must be a string or an array of UTF-16 code units (integers 0 to 65535).", ""},
      {kEdit, R"({"answer":[65536]})", ": \"answer\" must be a string or an array of UTF-16 code units (integers 0 to 65535).", ""},
      {kEdit, R"({"answer":[-1]})", ": \"answer\" must be a string or an array of UTF-16 code units (integers 0 to 65535).", ""},
      {kEdit, R"({"answr":"typo"})", ": unknown key \"answr\".", ""},
      {kEdit, R"({"MatType":1})", ": unknown key \"MatType\".", ""},
      {kEdit, R"({"result":0})", ": \"result\" may only be null.", ""},
      {kMat, R"({"answer":"x"})", ": unknown key \"answer\".", ""},
      {kMat, R"({"MatType":1.5})", ": \"MatType\" must be an integer from -2147483648 to 2147483647.", ""},
      {kMat, R"({"MatClass":2147483648})", ": \"MatClass\" must be an integer from -2147483648 to 2147483647.", ""},
      {kMat, R"({"MatChart":-2147483649})", ": \"MatChart\" must be an integer from -2147483648 to 2147483647.", ""},
      {kMat, R"({"MatChart":"3"})", ": \"MatChart\" must be an integer from -2147483648 to 2147483647.", ""},
      {kMat, R"({"MatCost":1e300})", ": \"MatCost\" must be a number within the range of a float.", ""},
      {kMat, R"({"MatDen":"7.85"})", ": \"MatDen\" must be a number within the range of a float.", ""},
      {kMat, R"({"MatDen":1,"MatDenBits":1})", ": give either \"MatDen\" or \"MatDenBits\", not both.", ""},
      {kMat, R"({"MatCostBits":4294967296})", ": \"MatCostBits\" must be an integer from 0 to 4294967295.", ""},
      {kMat, R"({"name":null})", ": \"name\" must be a string or an array of UTF-16 code units (integers 0 to 65535).", ""},
  };
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.line);
  lines.push_back("not json");
  lines.push_back("");
  lines.push_back(R"({"answer":"after the failures"})");
  const fs::path script = Script(lines);
  UseScript(script);
  const std::string file = "the script file \"" + Utf8(Managed(Units(script))) + "\"";

  const MatInput mat{Managed(u"Steel"), 1, Managed(u"2"), Managed(u"3"), Managed(u"kg"), {1, 2, 3.0f, 4.0f, 5}};
  // Counts the lines taken so far. It rises for "throw" lines too, although their message names no
  // line, because they use up a line like the others.
  std::size_t number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string message = c.method == kEdit ? FailureOf([] { Edit(Managed(u"Prompt"), false); })
                                                  : FailureOf([&] { MaterialDialog(mat); });
    ++number;
    if (c.detail.empty())
      EXPECT_EQ(message, c.thrown);
    else
      EXPECT_EQ(message, kPrefix + ("line " + std::to_string(number) + " of ") + file + c.detail);
  }
  // Lines that do not parse name the parser's complaint after the place.
  for (int i = 0; i < 2; ++i) {
    const std::string place = kPrefix + ("line " + std::to_string(++number) + " of ") + file + " is not a JSON object: ";
    const std::string message = FailureOf([] { Edit(Managed(u"Prompt"), false); });
    // Only the start is compared in full. The rest is the JSON library's own wording, of which the
    // next check wants no more than "parse error".
    EXPECT_EQ(message.substr(0, place.size()), place);
    EXPECT_NE(message.find("parse error"), std::string::npos) << message;
  }
  // Each failing line was taken; the next call gets the line after them.
  EXPECT_EQ(Edit(Managed(u"Prompt"), false).answer, u"after the failures");

  // Never created, so the call fails on opening the file, before any line is looked for.
  const fs::path missing = dir_ / "missing.jsonl";
  UseScript(missing);
  EXPECT_EQ(FailureOf([] { Edit(Managed(u"Prompt"), false); }),
            kPrefix + ("cannot read the script file \"" + Utf8(Managed(Units(missing)))) +
                "\" named by RHUN_STANDIN_SCRIPT.");
}

TEST_F(StandIn, MaterialDialogHandsBackFiveValuesAndName) {
  // A quiet NaN with extra bits set. Where a line leaves MatDen alone, exactly this pattern must
  // come back through boxing, the call and unboxing.
  const float nan = FloatOf(0x7FC12345u);
  const Material in{1, 2, 1.5f, nan, 3};
  struct Case {
    std::string line;
    // Returned as it is when the line has neither "name" nor "result", so a null name in gives a
    // null name out.
    Ref<String> nameIn;
    // Keys that are absent keep the values of in. The Bits keys set exact patterns: 2143289345 is
    // 0x7FC00001, a NaN, and 2147483648 is 0x80000000, which is -0. The number 1e-45 rounds to the
    // smallest positive float, FloatOf(1).
    Material out;
    std::optional<std::u16string> name;
  } cases[] = {
      {R"({})", Managed(u"Steel"), in, u"Steel"},
      {R"({})", nullptr, in, std::nullopt},
      {R"({"MatType":4,"MatClass":-5,"MatCost":2.25,"MatDen":7.85,"MatChart":0,"name":"Brass \u20ac"})",
       Managed(u"Steel"), {4, -5, 2.25f, static_cast<float>(7.85), 0}, u"Brass " + kEuro},
      {R"({"MatCostBits":2143289345,"MatDenBits":2147483648,"name":[66,0,55296]})", Managed(u"Steel"),
       {1, 2, FloatOf(2143289345u), FloatOf(2147483648u), 3}, std::u16string(u"B\0\xD800", 3)},
      {R"({"MatType":2147483647,"MatClass":-2147483648,"MatCost":1e-45,"MatDen":-0.0})", Managed(u"Steel"),
       {2147483647, INT32_MIN, FloatOf(1), FloatOf(0x80000000u), 3}, u"Steel"},
      {R"({"MatChart":12,"name":"ignored","result":null})", Managed(u"Steel"), {1, 2, 1.5f, nan, 12}, std::nullopt},
  };
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.line);
  UseScript(Script(lines));

  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Every call starts from the same values, as in is copied into the arguments; a change made by
    // one line cannot leak into the next case.
    const MatResult r = MaterialDialog({c.nameIn, 7, Managed(u"12.50"), Managed(u"3.10"), Managed(u"kg/m3"), in});
    EXPECT_EQ(r.name, c.name);
    ExpectSameValues(r.values, c.out);
  }
}

TEST_F(StandIn, LogRecordsEveryCallAsItCameIn) {
  const fs::path log = UseLog();
  // Five lines for the seven calls below, so the last two find the script used up.
  UseScript(Script({R"({"answer":"x","abort":false})", R"({"throw":"stop"})", R"({})", R"({"MatCost":9})", R"({})"}));

  const float nan = FloatOf(0x7FC12345u);
  Edit(Managed(std::u16string(u"a\u20AC\0b", 4)), true);
  // An unpaired surrogate cannot be carried by UTF-8, so the log holds the units 55296 and 122
  // instead of a string. The call also shows that a line is logged although the dialog then
  // throws.
  EXPECT_EQ(FailureOf([] { Edit(Managed(u"\xD800z"), false); }), "stop");
  Edit(nullptr, false);
  // JSON has no NaN, so MatDen is logged as null and only MatDenBits tells which NaN it was. The
  // lone 0xDC00 becomes the array [56320].
  MaterialDialog({Managed(u"Steel"), 7, nullptr, Managed(u"1,5 \u20AC"), Managed(u"\xDC00"), {-3, 2, 1.5f, nan, 9}});
  // An empty name must be logged as "" and not as null. 0.1f is widened to a double before it is
  // written, hence the expected 0.10000000149011612.
  MaterialDialog({Managed(u""), -1, Managed(u"p"), Managed(u"t"), Managed(u"u"), {0, 0, -0.0f, 0.1f, 0}});
  // Past the end of the script: the calls fail, and are logged all the same.
  FailureOf([] { Edit(Managed(u"late"), true); });
  FailureOf([] { MaterialDialog({nullptr, 2, nullptr, nullptr, nullptr, {0, 0, 2.0f, 0.5f, 0}}); });

  // Compared as text, so the key order, the spacing and the lower-case escapes of the log are all
  // part of the check.
  const std::vector<std::string> expected = {
      R"({"method":"GetQuelmEdit","text":"a\u20ac\u0000b","abort":true})",
      R"({"method":"GetQuelmEdit","text":[55296,122],"abort":false})",
      R"({"method":"GetQuelmEdit","text":null,"abort":false})",
      R"({"method":"GetQuelmMatSpec","MatName":"Steel","MatNum":7,"MatPrice":null,"TubePrice":"1,5 \u20ac",)"
      R"("MatDenUnit":[56320],"MatType":-3,"MatClass":2,"MatCost":1.5,"MatCostBits":)" +
          std::to_string(BitsOf(1.5f)) + R"(,"MatDen":null,"MatDenBits":)" + std::to_string(0x7FC12345u) +
          R"(,"MatChart":9})",
      R"({"method":"GetQuelmMatSpec","MatName":"","MatNum":-1,"MatPrice":"p","TubePrice":"t","MatDenUnit":"u",)"
      R"("MatType":0,"MatClass":0,"MatCost":-0.0,"MatCostBits":)" +
          std::to_string(BitsOf(-0.0f)) + R"(,"MatDen":0.10000000149011612,"MatDenBits":)" +
          std::to_string(BitsOf(0.1f)) + R"(,"MatChart":0})",
      R"({"method":"GetQuelmEdit","text":"late","abort":true})",
      R"({"method":"GetQuelmMatSpec","MatName":null,"MatNum":2,"MatPrice":null,"TubePrice":null,"MatDenUnit":null,)"
      R"("MatType":0,"MatClass":0,"MatCost":2.0,"MatCostBits":)" +
          std::to_string(BitsOf(2.0f)) + R"(,"MatDen":0.5,"MatDenBits":)" + std::to_string(BitsOf(0.5f)) +
          R"(,"MatChart":0})",
  };
  const std::vector<std::string> lines = Lines(ReadBytes(log));
  // Comparing the whole lists also catches a missing or a surplus line.
  EXPECT_EQ(lines, expected);

  // Every float's number reads back as the same float.
  for (float f : {0.1f, 3.4028235e38f, FloatOf(1), -7.25e-20f, 16777217.0f}) {
    // A second file keeps these calls apart from the list checked above. All rounds of the loop
    // append to it.
    SetVariable(u"RHUN_STANDIN_LOG", dir_ / "floats.log");
    UseScript(Script({"{}"}));
    MaterialDialog({nullptr, 0, nullptr, nullptr, nullptr, {0, 0, f, -f, 0}});
    // The last line belongs to the call just made; those before it come from earlier rounds.
    const auto line = nlohmann::json::parse(Lines(ReadBytes(dir_ / "floats.log")).back());
    // Read as a double and narrowed, the way a reader of the log would do it: no bit may be lost
    // on the way through decimal text.
    EXPECT_EQ(BitsOf(static_cast<float>(line["MatCost"].get<double>())), BitsOf(f));
    EXPECT_EQ(BitsOf(static_cast<float>(line["MatDen"].get<double>())), BitsOf(-f));
    EXPECT_EQ(line["MatCostBits"].get<std::uint32_t>(), BitsOf(f));
  }
}

// SetUp has removed the script variable, so the answers come from standard input, which each case
// replaces with its own file.
TEST_F(StandIn, ConsoleModeReadsOneLinePerAnswer) {
  struct Case {
    std::string input;
    bool abortIn;
    // A command word counts only when it ends the line or a blank follows, so "!abortion" is an
    // ordinary answer. "!!" loses one mark and sets no flag. End of input gives an empty answer
    // and keeps the flag.
    std::u16string answer;
    bool abortOut;
  } cases[] = {
      {"plain answer\n", true, u"plain answer", true},
      {"!abort stop here\r\n", false, u"stop here", true},
      {"!abort\n", false, u"", true},
      {"!continue go on\n", true, u"go on", false},
      {"!continue\n", true, u"", false},
      {"!abortion\n", false, u"!abortion", false},
      {"!!abort literally\n", true, u"!abort literally", true},
      {"", true, u"", true},
      {"", false, u"", false},
      {"no line end", false, u"no line end", false},
      {"first\nsecond\n", false, u"first", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // Declared inside the loop, so the real handles are back before the next case opens the same
    // files anew.
    RedirectedConsole console(dir_, c.input);
    const EditResult r = Edit(Managed(u"Line one\r\nLine two"), c.abortIn);
    EXPECT_EQ(r.answer, c.answer);
    EXPECT_EQ(r.abort, c.abortOut);
    const std::string shown = console.Output();
    EXPECT_EQ(shown.rfind("Line one\r\nLine two\r\n", 0), 0u) << shown;
  }

  struct MatCase {
    // One line per question, in the order MatType, MatClass, MatCost, MatDen, MatChart, name. An
    // empty line keeps the value. In the first case "x" is refused for MatCost and the question is
    // repeated, so that case has seven lines. Where the input ends early, the remaining values and
    // the name stay as they were.
    std::string input;
    Material out;
    std::optional<std::u16string> name;
    bool complained;  // the answer for MatCost was refused once
  } matCases[] = {
      {"7\n\nx\n2.5\n\n-4\nCopper\n", {7, 2, 2.5f, 4.0f, -4}, u"Copper", true},
      {"\n\n\n\n\n\n", {1, 2, 3.5f, 4.0f, 5}, u"Steel", false},
      {"9\n", {9, 2, 3.5f, 4.0f, 5}, u"Steel", false},
      {" +3 \n2147483648\n-2147483648\nnan\n1e-3\n0\n", {3, INT32_MIN, FloatOf(0x7FC00000u), 1e-3f, 0}, u"Steel",
       false},
  };
  for (const auto& c : matCases) {
    SCOPED_TRACE(c.input);
    RedirectedConsole console(dir_, c.input);
    const MatResult r =
        MaterialDialog({Managed(u"Steel"), 8, Managed(u"12.50"), nullptr, Managed(u"kg/m3"), {1, 2, 3.5f, 4.0f, 5}});
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.values.type, c.out.type);
    EXPECT_EQ(r.values.materialClass, c.out.materialClass);
    EXPECT_EQ(r.values.chart, c.out.chart);
    // For a typed "nan" only the fact that it is a NaN is checked, not its bits. Other values must
    // match bit for bit.
    EXPECT_EQ(std::isnan(r.values.cost), std::isnan(c.out.cost));
    if (!std::isnan(c.out.cost)) {
      EXPECT_EQ(BitsOf(r.values.cost), BitsOf(c.out.cost));
    }
    EXPECT_EQ(BitsOf(r.values.density), BitsOf(c.out.density));
    const std::string shown = console.Output();
    // The list is printed before the first question, so it shows the incoming values: MatCost
    // appears as 3.5 even where the answer changes it.
    EXPECT_NE(shown.find("MatName    Steel\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("TubePrice  (null)\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("MatCost    3.5\r\n"), std::string::npos) << shown;
    // This wording belongs to the float questions; a refused integer gets a different message.
    EXPECT_EQ(shown.find("not a number") != std::string::npos, c.complained) << shown;
  }
}

// Walks through script a, script b and the console to show that the position belongs to the
// current value of the variable and is not remembered per file.
TEST_F(StandIn, ScriptStartsAgainWhenTheVariableChanges) {
  const fs::path a = Script({R"({"answer":"a1"})", R"({"answer":"a2"})", R"({"MatChart":33,"name":"a3"})"});
  const fs::path b = Script({R"({"answer":"b1"})"});
  struct Step {
    // Going back to a starts at a1 again, after b and after the console alike, since an empty
    // variable counts as a different value too.
    std::optional<fs::path> script;  // none: the console, answering "typed"
    bool material;                   // the material dialog makes the call
    std::u16string answer;           // or the name that it returns
  } steps[] = {
      {a, false, u"a1"}, {a, false, u"a2"}, {b, false, u"b1"},     {a, false, u"a1"},
      {a, false, u"a2"}, {a, true, u"a3"},  {std::nullopt, false, u"typed"}, {a, false, u"a1"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(Utf8(Managed(s.answer)));
    UseScript(s.script);
    if (!s.script) {
      // Lives until the end of this branch, so the redirection covers just this one call.
      RedirectedConsole console(dir_, "typed\n");
      EXPECT_EQ(Edit(Managed(u"Prompt"), false).answer, s.answer);
    } else if (s.material) {
      // Either dialog takes the next line of the one script.
      const MatResult r = MaterialDialog({Managed(u"Steel"), 1, nullptr, nullptr, nullptr, {1, 2, 3.0f, 4.0f, 5}});
      EXPECT_EQ(r.name, s.answer);
      // From the third line of a, which shows that the material call went on where the two edit
      // calls had stopped.
      EXPECT_EQ(r.values.chart, 33);
    } else {
      EXPECT_EQ(Edit(Managed(u"Prompt"), false).answer, s.answer);
    }
  }
}

}  // namespace

// Stand-in for the outside dialog assembly RhunUtilityWPF: the same two types
// and static methods, answered from the console or from a script file, so
// that an engine runs without the real dialogs (headless under Wine too).
//
// Environment, read at every call (an empty value counts as unset):
//   RHUN_STANDIN_SCRIPT  a JSON-lines file; each dialog call of either method
//                        takes its next line. Unset: the console answers.
//   RHUN_STANDIN_LOG     a file that gets one JSON line per call, with the
//                        arguments exactly as they came in.
// Calls are serialised by one process-wide lock.

#include <windows.h>

#include <nlohmann/json.hpp>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "System/Type.h"

namespace {

using System::gcnew;
using System::Object;
using System::Ref;
using System::String;
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;  // log keys in parameter order

constexpr char16_t kScriptVariable[] = u"RHUN_STANDIN_SCRIPT";
constexpr char16_t kLogVariable[] = u"RHUN_STANDIN_LOG";
constexpr char16_t kPrefix[] = u"RhunUtilityWPF stand-in: ";

const wchar_t* Wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
wchar_t* Wide(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }

[[noreturn]] void Fail(std::u16string_view message) {
  std::u16string text(kPrefix);
  text += message;
  throw System::InvalidOperationException(gcnew<String>(std::move(text)));
}

// ---------------------------------------------------------------------------
// Text

// UTF-16 to code page `codePage` and back, with flags 0 so that every code
// page takes them; an unpaired surrogate becomes U+FFFD in UTF-8.
std::string Narrow(UINT codePage, std::u16string_view s) {
  if (s.empty()) return {};
  const int count = static_cast<int>(s.size());
  int n = WideCharToMultiByte(codePage, 0, Wide(s.data()), count, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, Wide(s.data()), count, out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string Widen(UINT codePage, std::string_view s) {
  if (s.empty()) return {};
  const int count = static_cast<int>(s.size());
  int n = MultiByteToWideChar(codePage, 0, s.data(), count, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(codePage, 0, s.data(), count, Wide(out.data()), n);
  return out;
}

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string Decimal(std::uint64_t n) { return Ascii(std::to_string(n)); }

// Every high surrogate followed by a low one, no low one alone: exactly the
// texts that UTF-8 carries unchanged.
bool IsWellFormed(std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

// An environment variable; empty when unset or empty.
std::u16string Environment(const char16_t* name) {
  std::u16string value(260, u'\0');
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(Wide(name), Wide(value.data()), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(n);  // n counts the terminator here
  }
}

// ---------------------------------------------------------------------------
// The log: one line per call, written before the call does anything else.

// A text exact to the code unit: a string when UTF-8 can carry it, else the
// array of its units; null for a null string.
OrderedJson LogText(const Ref<String>& text) {
  if (!text) return nullptr;
  const std::u16string_view units = text->View();
  if (IsWellFormed(units)) return Narrow(CP_UTF8, units);
  OrderedJson array = OrderedJson::array();
  for (char16_t c : units) array.push_back(static_cast<unsigned>(c));
  return array;
}

// A float as its number (null for NaN and infinities, which JSON lacks) and
// as "<name>Bits", its bit pattern.
void LogFloat(OrderedJson& line, const std::string& name, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  line[name] = static_cast<double>(value);
  line[name + "Bits"] = bits;
}

void AppendLog(const OrderedJson& line) {
  const std::u16string path = Environment(kLogVariable);
  if (path.empty()) return;
  // ASCII only: every other unit is written as \uXXXX.
  const std::string text = line.dump(-1, ' ', true) + "\n";
  // Append-only access: each write lands at the end even when several
  // processes share the log.
  HANDLE file = CreateFileW(Wide(path.c_str()), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail(u"cannot open the log file \"" + path + u"\" named by RHUN_STANDIN_LOG.");
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != text.size()) Fail(u"cannot write to the log file \"" + path + u"\".");
}

// ---------------------------------------------------------------------------
// The script

// Where the next script line comes from: a new value of the variable starts
// again at line 1 of the file it names. Guarded by CallLock.
struct ScriptPosition {
  std::u16string path;
  std::size_t next = 0;  // lines already taken
};

std::mutex& CallLock() {
  static std::mutex lock;
  return lock;
}

ScriptPosition& Position() {
  static ScriptPosition position;
  return position;
}

// The script file in force for this call; empty for the console.
std::u16string CurrentScript() {
  std::u16string path = Environment(kScriptVariable);
  ScriptPosition& position = Position();
  if (path != position.path) {
    position.path = path;
    position.next = 0;
  }
  return path;
}

// One line of the script, an object, and where it came from for messages.
class ScriptLine {
 public:
  ScriptLine(Json value, std::u16string path, std::size_t number)
      : value_(std::move(value)), path_(std::move(path)), number_(number) {}

  [[noreturn]] void Fail(std::u16string_view detail) const {
    ::Fail(u"line " + Decimal(number_) + u" of the script file \"" + path_ + u"\": " + std::u16string(detail));
  }

  // Rejects keys that the method does not know, so that a misspelt key
  // fails instead of silently keeping a value.
  void CheckKeys(std::initializer_list<const char*> known) const {
    for (const auto& item : value_.items()) {
      bool found = false;
      for (const char* key : known) found = found || item.key() == key;
      if (!found) Fail(u"unknown key \"" + Widen(CP_UTF8, item.key()) + u"\".");
    }
  }

  const Json* Find(const char* key) const {
    auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }

  // A string, or an array of UTF-16 code units for texts that UTF-8 cannot
  // carry (unpaired surrogates).
  std::optional<std::u16string> Text(const char* key) const {
    const Json* v = Find(key);
    if (!v) return std::nullopt;
    if (v->is_string()) return Widen(CP_UTF8, v->get_ref<const std::string&>());
    if (v->is_array()) {
      std::u16string units;
      for (const Json& unit : *v) {
        if (!unit.is_number_unsigned() || unit.get<std::uint64_t>() > 0xFFFF) break;
        units += static_cast<char16_t>(unit.get<std::uint64_t>());
      }
      if (units.size() == v->size()) return units;
    }
    Fail(KeyName(key) + u" must be a string or an array of UTF-16 code units (integers 0 to 65535).");
  }

  std::optional<bool> Boolean(const char* key) const {
    const Json* v = Find(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) Fail(KeyName(key) + u" must be true or false.");
    return v->get<bool>();
  }

  std::optional<std::int32_t> Int32(const char* key) const {
    const Json* v = Find(key);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned() && v->get<std::uint64_t>() <= INT32_MAX)
      return static_cast<std::int32_t>(v->get<std::uint64_t>());
    if (v->is_number_integer() && !v->is_number_unsigned() && v->get<std::int64_t>() >= INT32_MIN)
      return static_cast<std::int32_t>(v->get<std::int64_t>());
    Fail(KeyName(key) + u" must be an integer from -2147483648 to 2147483647.");
  }

  // A number rounded to the nearest float, or "<key>Bits", the float's bit
  // pattern (for NaN payloads and exact values); not both.
  std::optional<float> Single(const std::string& key) const {
    const std::string bitsKey = key + "Bits";
    const Json* v = Find(key.c_str());
    const Json* bits = Find(bitsKey.c_str());
    if (v && bits) Fail(u"give either " + KeyName(key) + u" or " + KeyName(bitsKey) + u", not both.");
    if (v) {
      if (!v->is_number() || !(std::fabs(v->get<double>()) <= FLT_MAX))
        Fail(KeyName(key) + u" must be a number within the range of a float.");
      return static_cast<float>(v->get<double>());
    }
    if (bits) {
      if (!bits->is_number_unsigned() || bits->get<std::uint64_t>() > 0xFFFFFFFFu)
        Fail(KeyName(bitsKey) + u" must be an integer from 0 to 4294967295.");
      const auto pattern = static_cast<std::uint32_t>(bits->get<std::uint64_t>());
      float value;
      std::memcpy(&value, &pattern, sizeof value);
      return value;
    }
    return std::nullopt;
  }

  // "throw": the dialog fails with that message before it changes anything.
  void ThrowIfAsked() const {
    if (std::optional<std::u16string> message = Text("throw"))
      throw System::InvalidOperationException(gcnew<String>(std::move(*message)));
  }

  // "result": null: the method returns null.
  bool NullResult() const {
    const Json* v = Find("result");
    if (v && !v->is_null()) Fail(u"\"result\" may only be null.");
    return v != nullptr;
  }

 private:
  static std::u16string KeyName(const std::string& key) { return u"\"" + Ascii(key) + u"\""; }

  Json value_;
  std::u16string path_;
  std::size_t number_;
};

// The whole file; the script is read again at every call, so that a driver
// may append lines while the engine runs.
std::string ReadScriptFile(const std::u16string& path) {
  HANDLE file = CreateFileW(Wide(path.c_str()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail(u"cannot read the script file \"" + path + u"\" named by RHUN_STANDIN_SCRIPT.");
  std::string content;
  char buffer[65536];
  DWORD got = 0;
  BOOL ok;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) content.append(buffer, got);
  CloseHandle(file);
  if (!ok) Fail(u"cannot read the script file \"" + path + u"\" named by RHUN_STANDIN_SCRIPT.");
  return content;
}

// Takes the next line of the script: lines end at LF (a CR before it is
// dropped); a last line without LF counts, an empty end after the last LF
// does not. A line that is taken stays taken even when it is no JSON object.
ScriptLine NextScriptLine(const std::u16string& path) {
  const std::string content = ReadScriptFile(path);
  ScriptPosition& position = Position();
  std::size_t begin = 0;
  for (std::size_t skipped = 0; skipped < position.next && begin < content.size(); ++skipped) {
    const std::size_t end = content.find('\n', begin);
    begin = end == std::string::npos ? content.size() : end + 1;
  }
  const std::size_t number = position.next + 1;
  if (begin >= content.size())
    Fail(u"the script file \"" + path + u"\" has no line " + Decimal(number) + u": every line has been used.");
  std::size_t end = content.find('\n', begin);
  if (end == std::string::npos) end = content.size();
  std::string_view text(content.data() + begin, end - begin);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  ++position.next;

  std::u16string where = u"line " + Decimal(number) + u" of the script file \"" + path + u"\"";
  Json value;
  try {
    value = Json::parse(text);
  } catch (const Json::parse_error& e) {
    Fail(where + u" is not a JSON object: " + Widen(CP_UTF8, e.what()));
  }
  if (!value.is_object()) Fail(where + u" is not a JSON object.");
  return ScriptLine(std::move(value), path, number);
}

// ---------------------------------------------------------------------------
// The console

UINT OutputCodePage() {
  const UINT cp = GetConsoleOutputCP();
  return cp ? cp : GetACP();
}

UINT InputCodePage() {
  const UINT cp = GetConsoleCP();
  return cp ? cp : GetACP();
}

// Straight to the standard output handle, unbuffered, so that the prompt is
// out before the answer is read and mixes in order with the engine's output.
void Print(std::u16string_view text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!out || out == INVALID_HANDLE_VALUE) return;
  const std::string bytes = Narrow(OutputCodePage(), text);
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) || !written)
      return;
    done += written;
  }
}

// One line of standard input without its CR LF; none at the end of input.
// Reads byte by byte so that nothing past the line is taken from the engine.
std::optional<std::u16string> ReadLine() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (!in || in == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  bool any = false;
  for (;;) {
    char c;
    DWORD got = 0;
    if (!ReadFile(in, &c, 1, &got, nullptr) || got == 0) break;
    any = true;
    if (c == '\n') break;
    bytes += c;
  }
  if (!any) return std::nullopt;
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  return Widen(InputCodePage(), bytes);
}

// `line` is `command` alone or `command`, a blank and the answer: the
// answer is left in `line`.
bool TakeCommand(std::u16string& line, std::u16string_view command) {
  if (line.compare(0, command.size(), command) != 0) return false;
  if (line.size() == command.size()) {
    line.clear();
    return true;
  }
  if (line[command.size()] != u' ') return false;
  line.erase(0, command.size() + 1);
  return true;
}

Ref<Object> ConsoleEdit(const Ref<String>& text, bool& abort) {
  std::u16string prompt(text ? text->View() : std::u16string_view());
  if (prompt.empty() || prompt.back() != u'\n') prompt += u"\r\n";
  prompt += abort ? u"(abort flag set" : u"(abort flag clear";
  prompt += u"; \"!abort answer\" sets it, \"!continue answer\" clears it)\r\n> ";
  Print(prompt);
  std::optional<std::u16string> line = ReadLine();
  if (!line) {
    Print(u"\r\n");
    return gcnew<String>(u"");
  }
  if (TakeCommand(*line, u"!abort"))
    abort = true;
  else if (TakeCommand(*line, u"!continue"))
    abort = false;
  else if (line->compare(0, 2, u"!!") == 0)
    line->erase(0, 1);  // "!!" escapes an answer that starts with "!"
  return gcnew<String>(std::move(*line));
}

std::u16string Shown(const Ref<String>& s) { return s ? std::u16string(s->View()) : u"(null)"; }

std::u16string Shown(std::int32_t n) { return Ascii(std::to_string(n)); }

std::u16string Shown(float f) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
  return Ascii(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// Parses the whole of `text` (blanks around it allowed) as a T.
template <class T>
bool ParseNumber(std::u16string_view text, T& value) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  std::string ascii;
  for (char16_t c : text) {
    if (c >= 0x80) return false;
    ascii += static_cast<char>(c);
  }
  if (!ascii.empty() && ascii.front() == '+') ascii.erase(0, 1);
  T parsed{};
  auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
  if (ascii.empty() || result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) return false;
  value = parsed;
  return true;
}

// Asks for one value until the answer parses; an empty line or the end of
// input keeps it. False at the end of input.
template <class T>
bool AskNumber(std::u16string_view name, T& value) {
  for (;;) {
    Print(std::u16string(name) + u" [" + Shown(value) + u"]> ");
    std::optional<std::u16string> line = ReadLine();
    if (!line) {
      Print(u"\r\n");
      return false;
    }
    if (line->empty() || ParseNumber(*line, value)) return true;
    Print(std::is_integral_v<T> ? u"  not an integer from -2147483648 to 2147483647\r\n" : u"  not a number\r\n");
  }
}

Ref<Object> ConsoleMaterial(const Ref<String>& MatName, std::int32_t MatNum, const Ref<String>& MatPrice,
                           const Ref<String>& TubePrice, const Ref<String>& MatDenUnit, std::int32_t& MatType,
                           std::int32_t& MatClass, float& MatCost, float& MatDen, std::int32_t& MatChart) {
  Print(u"Material\r\n"
        u"  MatName    " + Shown(MatName) + u"\r\n"
        u"  MatNum     " + Shown(MatNum) + u"\r\n"
        u"  MatPrice   " + Shown(MatPrice) + u"\r\n"
        u"  TubePrice  " + Shown(TubePrice) + u"\r\n"
        u"  MatDenUnit " + Shown(MatDenUnit) + u"\r\n"
        u"  MatType    " + Shown(MatType) + u"\r\n"
        u"  MatClass   " + Shown(MatClass) + u"\r\n"
        u"  MatCost    " + Shown(MatCost) + u"\r\n"
        u"  MatDen     " + Shown(MatDen) + u"\r\n"
        u"  MatChart   " + Shown(MatChart) + u"\r\n"
        u"An empty line keeps the value in brackets.\r\n");
  if (!AskNumber(u"MatType", MatType) || !AskNumber(u"MatClass", MatClass) || !AskNumber(u"MatCost", MatCost) ||
      !AskNumber(u"MatDen", MatDen) || !AskNumber(u"MatChart", MatChart))
    return MatName;
  Print(u"name [" + Shown(MatName) + u"]> ");
  std::optional<std::u16string> name = ReadLine();
  if (!name) Print(u"\r\n");
  if (!name || name->empty()) return MatName;
  return gcnew<String>(std::move(*name));
}

// ---------------------------------------------------------------------------
// The dialogs

// The edit dialog: shows `text`; `abort` comes in as the current flag and
// goes out as the new one; the result is the answer, a String.
Ref<Object> GetQuelmEdit(Ref<String> text, bool& abort) {
  std::lock_guard<std::mutex> hold(CallLock());
  const std::u16string script = CurrentScript();

  OrderedJson log;
  log["method"] = "GetQuelmEdit";
  log["text"] = LogText(text);
  log["abort"] = abort;
  AppendLog(log);

  if (script.empty()) return ConsoleEdit(text, abort);

  const ScriptLine line = NextScriptLine(script);
  line.CheckKeys({"answer", "abort", "throw", "result"});
  std::u16string answer = line.Text("answer").value_or(u"");
  const std::optional<bool> newAbort = line.Boolean("abort");
  const bool nullResult = line.NullResult();
  line.ThrowIfAsked();

  if (newAbort) abort = *newAbort;
  if (nullResult) return nullptr;
  return gcnew<String>(std::move(answer));
}

// The material dialog: shows the ten values, hands back the five by
// reference and returns the material name, a String.
Ref<Object> GetQuelmMatSpec(Ref<String> MatName, std::int32_t MatNum, Ref<String> MatPrice, Ref<String> TubePrice,
                            Ref<String> MatDenUnit, std::int32_t& MatType, std::int32_t& MatClass, float& MatCost,
                            float& MatDen, std::int32_t& MatChart) {
  std::lock_guard<std::mutex> hold(CallLock());
  const std::u16string script = CurrentScript();

  OrderedJson log;
  log["method"] = "GetQuelmMatSpec";
  log["MatName"] = LogText(MatName);
  log["MatNum"] = MatNum;
  log["MatPrice"] = LogText(MatPrice);
  log["TubePrice"] = LogText(TubePrice);
  log["MatDenUnit"] = LogText(MatDenUnit);
  log["MatType"] = MatType;
  log["MatClass"] = MatClass;
  LogFloat(log, "MatCost", MatCost);
  LogFloat(log, "MatDen", MatDen);
  log["MatChart"] = MatChart;
  AppendLog(log);

  if (script.empty())
    return ConsoleMaterial(MatName, MatNum, MatPrice, TubePrice, MatDenUnit, MatType, MatClass, MatCost, MatDen,
                          MatChart);

  const ScriptLine line = NextScriptLine(script);
  line.CheckKeys({"MatType", "MatClass", "MatCost", "MatCostBits", "MatDen", "MatDenBits", "MatChart", "name",
                  "throw", "result"});
  const std::optional<std::int32_t> type = line.Int32("MatType");
  const std::optional<std::int32_t> materialClass = line.Int32("MatClass");
  const std::optional<float> cost = line.Single("MatCost");
  const std::optional<float> density = line.Single("MatDen");
  const std::optional<std::int32_t> chart = line.Int32("MatChart");
  std::optional<std::u16string> name = line.Text("name");
  const bool nullResult = line.NullResult();
  line.ThrowIfAsked();

  if (type) MatType = *type;
  if (materialClass) MatClass = *materialClass;
  if (cost) MatCost = *cost;
  if (density) MatDen = *density;
  if (chart) MatChart = *chart;
  if (nullResult) return nullptr;
  if (name) return gcnew<String>(std::move(*name));
  return MatName;
}

}  // namespace

NETFX_DECLARE_ASSEMBLY(builder) {
  builder.DefineType(u"Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmEditDlg")
      .StaticMethod(u"GetQuelmEdit", &GetQuelmEdit);
  builder.DefineType(u"Kestrova.Vonn.Components.UtilityForms.QuelmCustMat.modQuelmCustMat")
      .StaticMethod(u"GetQuelmMatSpec", &GetQuelmMatSpec);
}

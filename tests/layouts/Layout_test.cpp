// The engine's view of the prompt in one folder layout: Vorlin.dll loaded
// like an engine loads it, called through its export. Each layout folder
// holds a copy of this executable and runs only the test of its own name.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Vorlin = std::uint64_t (*)(const char*, std::int32_t, const std::int64_t*, char*, std::int32_t);

std::wstring ExecutableDirectory() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  return dir.substr(0, dir.find_last_of(L'\\') + 1);
}

struct Outcome {
  std::uint64_t result;
  std::string answer;  // all 80 bytes of OutString
};

// One prompt through VORLIN in the Vorlin.dll at `relative`, starting from
// a flag that the dialog may have set in earlier prompts of this process.
Outcome Prompt(const wchar_t* relative = L"Vorlin.dll") {
  std::wstring path = ExecutableDirectory() + relative;
  HMODULE vorlin = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  EXPECT_NE(vorlin, nullptr);
  auto fn = reinterpret_cast<Vorlin>(reinterpret_cast<void (*)()>(GetProcAddress(vorlin, "VORLIN")));
  EXPECT_NE(fn, nullptr);
  if (!fn) return {};
  char line[80];
  std::memset(line, ' ', sizeof line);
  std::memcpy(line, "Continue?", 9);
  const std::int64_t count = 1;
  char out[80];
  std::memset(out, '#', sizeof out);
  Outcome o;
  o.result = fn(line, 80, &count, out, 80);
  o.answer.assign(out, 80);
  return o;
}

std::string Answer(std::string text) {
  text.resize(80, ' ');
  return text;
}

const std::string kUntouched(80, '#');

void ExpectFailure() {
  // Twice: a failure is final, and the second call fails the same way.
  for (int i = 0; i < 2; ++i) {
    Outcome o = Prompt();
    EXPECT_EQ(o.result, 1u) << "call " << i;
    EXPECT_EQ(o.answer, kUntouched) << "call " << i;
  }
}

TEST(Layout, ok) {
  Outcome o = Prompt();
  EXPECT_EQ(o.result, UINT64_MAX);  // the dialog sets the flag
  EXPECT_EQ(o.answer, Answer("variant answer"));
}

TEST(Layout, in_subfolder) {  // RhunUtilityWPF\RhunUtilityWPF.dll beside the executable
  EXPECT_EQ(Prompt().answer, Answer("variant answer"));
}

TEST(Layout, beside_vorlin) {  // lib\ holds Vorlin.dll and the assembly; the executable is alone
  Outcome o = Prompt(L"lib\\Vorlin.dll");
  EXPECT_EQ(o.result, UINT64_MAX);
  EXPECT_EQ(o.answer, Answer("variant answer"));
}

TEST(Layout, current_directory_only) {  // the assembly lies only in the current directory
  ExpectFailure();
  EXPECT_EQ(GetModuleHandleW(L"RhunUtilityWPF.dll"), nullptr);
}

TEST(Layout, no_assembly) { ExpectFailure(); }
TEST(Layout, not_an_assembly) { ExpectFailure(); }
TEST(Layout, not_a_dll) { ExpectFailure(); }
TEST(Layout, no_type) { ExpectFailure(); }
TEST(Layout, no_method) { ExpectFailure(); }
TEST(Layout, two_methods) { ExpectFailure(); }
TEST(Layout, instance_method) { ExpectFailure(); }
TEST(Layout, wrong_parameters) { ExpectFailure(); }
TEST(Layout, too_few_parameters) { ExpectFailure(); }
TEST(Layout, initializer_fails) { ExpectFailure(); }

TEST(Layout, flag_by_value) {
  // The dialog's change of its copy does not come back: the flag stays clear.
  for (int i = 0; i < 2; ++i) {
    Outcome o = Prompt();
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.answer, Answer("variant answer"));
  }
}

TEST(Layout, flag_not_boolean) {
  // The flag element holds an Int32 after the dialog: a failure.
  ExpectFailure();
}

}  // namespace

// MATSPEC with the probe dialog assembly: what the dialog is handed, what
// comes back into the engine's fourteen arguments, and what stays. Every
// buffer lies against an inaccessible page; the numbers lie on pages of
// their own that report whether they were written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GuardedBuffer.h"
#include "ManagedAssertions.h"
#include "ProbeDialogs.h"
#include "Vorlin.h"

namespace {

using System::gcnew;
using System::Ref;
using System::String;
using vorlin::testing::GuardedBuffer;

// A 4-byte number at the end of its own write-watched page: a wider access
// faults, and WasWritten tells whether it was stored at all.
template <class T>
class WatchedNumber {
 public:
  // Two pages are taken: the first is watched and holds the value, the second is closed to access.
  // For a 4-byte T the value starts at offset 4092, so an 8-byte access at that address crosses
  // into the closed page.
  explicit WatchedNumber(T value) {
    base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE | MEM_COMMIT | MEM_WRITE_WATCH,
                                            PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + 4096, 4096, PAGE_NOACCESS, &old);
    p_ = reinterpret_cast<T*>(base_ + 4096 - sizeof(T));
    *p_ = value;
    // Storing the initial value counts as a write too, so the watch is reset after it; otherwise
    // WasWritten would report true from the start.
    ResetWriteWatch(base_, 4096);
  }
  ~WatchedNumber() { VirtualFree(base_, 0, MEM_RELEASE); }
  T* get() { return p_; }
  T value() const { return *p_; }
  // True once anything has stored to the page since construction, even if the stored value equals
  // the old one. Flag 0 reads the watch without resetting it, so repeated calls agree.
  bool WasWritten() {
    void* pages[1];
    // On entry this is the capacity of pages, on return the number of written pages: 0 or 1 here,
    // as one page is asked about.
    ULONG_PTR count = 1;
    DWORD granularity;
    GetWriteWatch(0, base_, 4096, pages, &count, &granularity);
    return count == 1;
  }

 private:
  char* base_;
  T* p_;
};

// A host text of exactly its bytes (NUL included) before an inaccessible page.
struct HostText {
  // The length is passed explicitly because the texts contain NULs, which may stand at the start
  // or in the middle.
  explicit HostText(const std::string& bytes) : buffer(bytes.size()) { buffer.Assign(bytes.data(), bytes.size()); }
  GuardedBuffer buffer;
  char* get() { return buffer.data(); }
};

// One full set of arguments for a MATSPEC call, at known starting values. nMatName counts the
// whole MatName buffer, NUL included, so it is 10 for the default name; tests overwrite it to try
// other bounds.
struct Engine {
  explicit Engine(const std::string& matName = std::string("Aluminium\0", 10),
                  const std::string& denUnit = std::string("kg/m3\0", 6))
      : name(matName), nMatName(static_cast<std::int32_t>(matName.size())), unit(denUnit) {}

  HostText name;
  std::int32_t nMatName;
  WatchedNumber<std::int32_t> num{42}, type{1}, cls{2}, chart{5};
  WatchedNumber<float> cost{3.25f}, density{2.7f};
  HostText price{std::string("12.50\0", 6)}, tube{std::string("3.10\0", 5)};
  HostText unit;

  // nOther goes into all three lengths that MATSPEC leaves unused, so a test can vary them
  // together.
  void Call(std::int32_t nOther = 6) {
    MATSPEC(name.get(), nMatName, num.get(), price.get(), nOther, tube.get(), nOther, unit.get(), nOther, type.get(),
            cls.get(), cost.get(), density.get(), chart.get());
  }
  // Returns the whole buffer, including the NUL and what lies behind it, so a comparison also sees
  // the bytes that the copy must leave alone.
  std::string Name() { return std::string(name.get(), name.buffer.size()); }
};

class Matspec : public ::testing::Test {
 protected:
  void SetUp() override { probe::MaterialCalls().clear(); }
  void TearDown() override { probe::SetMaterialDialog(nullptr); }

  // Installs a dialog whose five values all differ from Engine's starting ones, so that a missing
  // write-back shows. The name is captured by value because the dialog runs after this function
  // has returned.
  static void Answer(std::u16string name) {
    probe::SetMaterialDialog([name](probe::MaterialValues& v) -> Ref<System::Object> {
      v.MatType = 11, v.MatClass = 12, v.MatCost = 1.5f, v.MatDen = 7.85f, v.MatChart = 13;
      v.MatNum = -1;  // a by-value copy: must not reach the engine
      return gcnew<String>(name);
    });
  }
};

// The five bytes of "Steel" replace "Alumi", and "nium" with its NUL stays behind them, which
// gives "Steelnium".
TEST_F(Matspec, HandsTheDialogTenValuesAndWritesFiveAndTheNameBack) {
  Answer(u"Steel");
  Engine e;
  e.Call();
  ASSERT_EQ(probe::MaterialCalls().size(), 1u);
  const auto& in = probe::MaterialCalls()[0];
  EXPECT_EQ(std::u16string(in.MatName->View()), u"Aluminium");
  EXPECT_EQ(in.MatNum, 42);
  EXPECT_EQ(std::u16string(in.MatPrice->View()), u"12.50");
  EXPECT_EQ(std::u16string(in.TubePrice->View()), u"3.10");
  EXPECT_EQ(std::u16string(in.MatDenUnit->View()), u"kg/m3");
  EXPECT_EQ(in.MatType, 1);
  EXPECT_EQ(in.MatClass, 2);
  EXPECT_EQ(in.MatCost, 3.25f);
  EXPECT_EQ(in.MatDen, 2.7f);
  EXPECT_EQ(in.MatChart, 5);

  EXPECT_EQ(e.type.value(), 11);
  EXPECT_EQ(e.cls.value(), 12);
  EXPECT_EQ(e.cost.value(), 1.5f);
  EXPECT_EQ(e.density.value(), 7.85f);
  EXPECT_EQ(e.chart.value(), 13);
  EXPECT_EQ(e.num.value(), 42);
  // Comparing with 42 would miss a store of the same 42; the write watch catches it.
  EXPECT_FALSE(e.num.WasWritten());
  EXPECT_EQ(e.Name(), std::string("Steelnium\0", 10));
}

// The write-backs do not depend on a change: MATSPEC unboxes and stores all five elements after
// the dialog returns. The values stay equal here, so the watch has to prove the stores.
TEST_F(Matspec, StoresTheFiveValuesEvenWhenTheDialogLeavesThem) {
  probe::SetMaterialDialog([](probe::MaterialValues& v) -> Ref<System::Object> { return v.MatName; });
  Engine e;
  e.Call();
  EXPECT_TRUE(e.type.WasWritten());
  EXPECT_TRUE(e.cls.WasWritten());
  EXPECT_TRUE(e.cost.WasWritten());
  EXPECT_TRUE(e.density.WasWritten());
  EXPECT_TRUE(e.chart.WasWritten());
  EXPECT_FALSE(e.num.WasWritten());
  EXPECT_EQ(e.cost.value(), 3.25f);
}

// The number of bytes copied is the smaller of the result's length and nMatName, and nothing is
// copied for a bound of zero or less. "Stainless steel" with bound 8 gives "Stainles"; "Cu" over
// "Aluminum" gives "Cuuminum".
TEST_F(Matspec, CopiesTheNameOverTheStartOfMatNameBoundedByItsLength) {
  struct Case {
    const char* what;
    std::u16string result;
    std::string before;  // MatName's bytes, exactly the buffer
    std::int32_t nMatName;
    std::string after;
  } cases[] = {
      {"longer than nMatName", u"Stainless steel", std::string("Iron\0abc", 8), 8, "Stainles"},
      {"two characters over an eight-character name", u"Cu", std::string("Aluminum\0", 9), 9,
       std::string("Cuuminum\0", 9)},
      {"empty result", u"", std::string("Iron\0", 5), 5, std::string("Iron\0", 5)},
      {"nMatName 0", u"Steel", std::string("Iron\0", 5), 0, std::string("Iron\0", 5)},
      {"nMatName negative", u"Steel", std::string("Iron\0", 5), -3, std::string("Iron\0", 5)},
      {"exact fit", u"Zinc", std::string("Iron", 4) + '\0', 4, std::string("Zinc\0", 5)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    Answer(c.result);
    Engine e(c.before);
    // Replaces the length Engine took from the buffer, so a row can pass 0, -3 or a bound that
    // leaves out the NUL.
    e.nMatName = c.nMatName;
    e.Call();
    EXPECT_EQ(e.Name(), c.after) << "row " << i << ": " << c.what;
    // The numbers are stored before the name is copied, so no bound on the name can hold them
    // back.
    EXPECT_EQ(e.chart.value(), 13) << "row " << i << ": values are written in every case";
  }
}

// MATSPEC finds the end of the price and unit texts by their NUL. The lengths 0, -1 and 1000 must
// therefore give the same texts as 6.
TEST_F(Matspec, TheOtherLengthsChangeNothingAndAnEmptyTextArrivesEmpty) {
  Answer(u"x");
  for (std::int32_t n : {6, 0, -1, 1000}) {
    Engine e;
    e.Call(n);
  }
  ASSERT_EQ(probe::MaterialCalls().size(), 4u);
  for (const auto& call : probe::MaterialCalls()) {
    EXPECT_EQ(std::u16string(call.MatPrice->View()), u"12.50");
    EXPECT_EQ(std::u16string(call.TubePrice->View()), u"3.10");
    EXPECT_EQ(std::u16string(call.MatDenUnit->View()), u"kg/m3");
  }
  probe::MaterialCalls().clear();
  // The unit starts with its NUL, so "kg" behind it must not be read as text.
  Engine e(std::string("Aluminium\0", 10), std::string("\0kg", 3));
  e.Call();
  ASSERT_EQ(probe::MaterialCalls().size(), 1u);
  // An empty host text must arrive as a String of length 0, not as a null reference. The assertion
  // also guards the dereference in the next check.
  ASSERT_TRUE(probe::MaterialCalls()[0].MatDenUnit);
  EXPECT_EQ(probe::MaterialCalls()[0].MatDenUnit->Length(), 0);
}

// In code page 932 U+3042 is the two bytes 82 A0. With a bound of 3, "ab" and 82 are stored, A0 is
// cut off, and the fourth byte is still the "m" of "Aluminium".
TEST_F(Matspec, TheBoundCountsBytesSoADoubleByteCharacterIsCut) {
  const LCID saved = GetThreadLocale();
  ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT)));
  Answer(u"ab\u3042");
  Engine e;
  e.nMatName = 3;
  e.Call();
  EXPECT_EQ(e.Name().substr(0, 4), "ab\x82m");
  // The locale belongs to the thread, which later tests share, so it is put back.
  SetThreadLocale(saved);
}

TEST_F(Matspec, FailuresLeaveWhatTheirStepMustNotChange) {
  // A result that exists but has no text: it passes the call itself and fails when its text is
  // copied.
  struct TextlessResult : System::Object {
    Ref<String> ToString() const override { return nullptr; }
  };
  struct Case {
    const char* what;
    probe::MaterialDialog dialog;
    // Tells on which side of the write-backs the failure falls: false if the dialog call itself
    // fails, true if only the result is unusable.
    bool valuesWritten;
  } cases[] = {
      {"the dialog throws",
       [](probe::MaterialValues& v) -> Ref<System::Object> {
         // This change must not reach the engine: the exception leaves the call before element 5
         // is unboxed, so MatType stays 1.
         v.MatType = 99;
         throw System::InvalidOperationException(System::MakeString("dialog failed"));
       },
       false},
      {"no result",
       [](probe::MaterialValues& v) -> Ref<System::Object> {
         v.MatType = 11, v.MatClass = 12, v.MatCost = 1.5f, v.MatDen = 7.85f, v.MatChart = 13;
         return nullptr;
       },
       true},
      {"a result whose text is null",
       [](probe::MaterialValues& v) -> Ref<System::Object> {
         v.MatType = 11, v.MatClass = 12, v.MatCost = 1.5f, v.MatDen = 7.85f, v.MatChart = 13;
         return gcnew<TextlessResult>();
       },
       true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    probe::SetMaterialDialog(cases[i].dialog);
    Engine e;
    e.Call();
    SCOPED_TRACE(::testing::Message() << "row " << i << ": " << cases[i].what);
    EXPECT_EQ(e.Name(), std::string("Aluminium\0", 10));
    EXPECT_EQ(e.num.value(), 42);
    // MatType is stored first and MatChart last, so these two checks cover both ends of the
    // write-back sequence.
    EXPECT_EQ(e.type.WasWritten(), cases[i].valuesWritten);
    EXPECT_EQ(e.chart.WasWritten(), cases[i].valuesWritten);
    EXPECT_EQ(e.type.value(), cases[i].valuesWritten ? 11 : 1);
    EXPECT_EQ(e.cost.value(), cases[i].valuesWritten ? 1.5f : 3.25f);
    EXPECT_EQ(e.density.value(), cases[i].valuesWritten ? 7.85f : 2.7f);
    EXPECT_EQ(e.chart.value(), cases[i].valuesWritten ? 13 : 5);
  }
}

}  // namespace

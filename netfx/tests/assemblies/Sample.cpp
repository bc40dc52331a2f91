// An assembly for the runtime's own tests: methods of every shape that
// reflection must check, and types whose initialisers succeed or fail.
#include <stdexcept>

#include "System/Type.h"

using namespace System;

namespace {

// Raised by GoodInit and read through InitCount, which lets a caller see how often the initialiser
// of Sample.Methods has run.
int initialisations = 0;

Ref<Object> Echo(Ref<Object> o) { return o; }
std::int64_t TakesInt64(std::int64_t v) { return v; }
double TakesDouble(double v) { return v; }
float TakesSingle(float v) { return v; }
bool TakesBoolean(bool v) { return v; }
void DoubleIt(double& v) { v *= 2; }
void SetFlag(bool& flag) { flag = !flag; }
// Changes a reference type and a value type in one call: with b = 4 the caller gets "changed" and
// 5.
void Swap(Ref<String>& a, std::int32_t& b) {
  a = MakeString("changed");
  b = b + 1;
}
// Sets the flag before it throws, so a caller can check what becomes of a by-reference change when
// the method fails.
void Throws(bool& flag) {
  flag = true;
  throw InvalidOperationException(MakeString("inside"));
}
// Raises a standard C++ exception, not one of the System types that Throws uses.
void ThrowsStd() { throw std::runtime_error("plain C++"); }
std::int32_t InitCount() { return initialisations; }
// Overload1 and Overload2 are both registered as "Overload", so only the parameter type tells them
// apart.
std::int32_t Overload1(std::int32_t v) { return v; }
std::int32_t Overload2(Ref<String>) { return 0; }
Ref<Object> Instance(const Ref<Object>&) { return nullptr; }

void GoodInit() { ++initialisations; }
void BadInit() { throw InvalidOperationException(MakeString("initialiser failed")); }

}  // namespace

NETFX_DECLARE_ASSEMBLY(assembly) {
  assembly.DefineType(u"Sample.Methods")
      .Initializer(&GoodInit)
      .StaticMethod(u"Echo", &Echo)
      .StaticMethod(u"TakesInt64", &TakesInt64)
      .StaticMethod(u"TakesDouble", &TakesDouble)
      .StaticMethod(u"TakesSingle", &TakesSingle)
      .StaticMethod(u"TakesBoolean", &TakesBoolean)
      .StaticMethod(u"DoubleIt", &DoubleIt)
      .StaticMethod(u"SetFlag", &SetFlag)
      .StaticMethod(u"Swap", &Swap)
      .StaticMethod(u"Throws", &Throws)
      .StaticMethod(u"ThrowsStd", &ThrowsStd)
      .StaticMethod(u"InitCount", &InitCount)
      .StaticMethod(u"Overload", &Overload1)
      .StaticMethod(u"Overload", &Overload2)
      .InstanceMethod(u"Instance", &Instance);
  // BadInit throws, so Echo here sits behind an initialiser that fails.
  assembly.DefineType(u"Sample.BadInit").Initializer(&BadInit).StaticMethod(u"Echo", &Echo);
  assembly.DefineType(u"Sample.Outer+Inner").StaticMethod(u"Echo", &Echo);
}

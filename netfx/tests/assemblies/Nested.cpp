// An assembly that lies in a folder of its own name.
#include "System/Type.h"

namespace {
std::int32_t One() { return 1; }
}  // namespace

NETFX_DECLARE_ASSEMBLY(assembly) { assembly.DefineType(u"Nested.Type").StaticMethod(u"One", &One); }

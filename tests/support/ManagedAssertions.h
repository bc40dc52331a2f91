// Helpers for tests that look at managed strings and exceptions.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "System/Type.h"

namespace vorlin::testing {

// Gives an ASCII-only form of the string, for comparing with plain literals and printing in
// failure messages. A null reference yields "<null>", the same result as a string holding that
// text.
inline std::string Utf8(const System::Ref<System::String>& s) {
  if (!s) return "<null>";
  std::string out;
  for (char16_t c : s->View()) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char hex[12];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

// Passes through Utf8, so an expected name with non-ASCII characters must be written in escaped
// form.
inline std::string TypeNameOf(const System::Object& o) { return Utf8(o.GetType()->FullName()); }

}  // namespace vorlin::testing

// Checks that `statement` raises exactly the managed exception `type` (by its
// full name) with `message`.
#define EXPECT_MANAGED_THROW(statement, type, message)                                          \
  do {                                                                                          \
    try {                                                                                       \
      statement;                                                                                \
      ADD_FAILURE() << "no exception from " #statement;                                         \
    } catch (const ::System::Exception& e_) {                                                   \
      EXPECT_EQ(::vorlin::testing::TypeNameOf(e_), type);                                       \
      EXPECT_EQ(::vorlin::testing::Utf8(e_.Message()), message);                                \
    }                                                                                           \
  } while (0)

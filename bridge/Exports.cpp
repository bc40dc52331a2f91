/*
 * Exposes the prompt worker as VORLIN, returning VORLINFOR's signed result unsigned: -1 becomes
 * UINT64_MAX.
 */
#include "Vorlin.h"

std::uint64_t VORLIN(const char* Msg, std::int32_t nMsg, const std::int64_t* NumLineOfMsg, char* OutString,
                     std::int32_t nOutString) {
  return static_cast<std::uint64_t>(VORLINFOR(Msg, nMsg, NumLineOfMsg, OutString, nOutString));
}

// The library's functions in the engine's argument convention: every
// character argument is followed by its length, a 32-bit integer passed by
// value; everything else is passed by address.
#pragma once

#include <cstdint>

extern "C" {

// The prompt (exported, ordinal 1): forwards to VORLINFOR and returns its
// result unchanged: 0, -1 (all 64 bits set) or 1.
std::uint64_t VORLIN(const char* Msg, std::int32_t nMsg, const std::int64_t* NumLineOfMsg, char* OutString,
                     std::int32_t nOutString);

// The material dialog (exported, ordinal 2). Reads MatName, MatPrice,
// TubePrice and MatDenUnit up to their first NUL, and the six numbers, 4 bytes
// each, after the dialog lookups. After the dialog writes MatType, MatClass,
// MatCost, MatDen and MatChart (4 bytes each, in that order), never MatNum,
// then copies the dialog's name over the start of MatName: at most nMatName
// bytes, no NUL, the rest of MatName untouched. nMatPrice, nTubePrice and
// nMatDenUnit are not read. Nothing is raised to the engine: a failed call
// returns with every argument as it was, except that a failure after the
// dialog returned keeps the values written before it and leaves MatName.
void MATSPEC(char* MatName, std::int32_t nMatName, const std::int32_t* MatNum, const char* MatPrice,
             std::int32_t nMatPrice, const char* TubePrice, std::int32_t nTubePrice, const char* MatDenUnit,
             std::int32_t nMatDenUnit, std::int32_t* MatType, std::int32_t* MatClass, float* MatCost,
             float* MatDen, std::int32_t* MatChart) noexcept;

}  // extern "C"

// The prompt worker. Reads exactly 80 x n bytes of Msg (n the line count at
// NumLineOfMsg clamped to 0..10, a negative count taken as 1), shows the
// prompt through EDITBOX and, when that succeeds, writes exactly 80 bytes to
// OutString: the answer, blank-padded, with every NUL made a blank. Returns
// -1 when the abort flag is set after the dialog, 0 when it is not, and 1
// when EDITBOX failed (OutString is then untouched). nMsg and nOutString are
// not read. Not reentrant: its working storage is one set for the process.
std::int64_t VORLINFOR(const char* Msg, std::int32_t nMsg, const std::int64_t* NumLineOfMsg, char* OutString,
                       std::int32_t nOutString);

// The edit dialog call-out. Reads lpText up to its first NUL (nText is not
// read) and the one byte at abortCalculation (0 false, else true); after the
// dialog stores the dialog's flag there as 1 or 0, and copies the dialog's
// answer into lpString from its first byte: at most nString bytes, no NUL,
// the bytes after it untouched. Returns 0 on success and 1 when any step
// fails; then lpString is untouched, and so is the flag unless the dialog
// itself returned. No error passes out of it.
std::int32_t EDITBOX(const char* lpText, std::int32_t nText, char* lpString, std::int32_t nString,
                     unsigned char* abortCalculation) noexcept;

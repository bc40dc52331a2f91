// Text between the engine's 8-bit buffers and managed strings, through the
// ANSI code page of the calling thread's locale (CP_THREAD_ACP).
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "System/Type.h"

namespace vorlin {

// A new managed string of the 8-bit text at `text`, read up to (not
// including) its first NUL and never past it; null for a null address. The
// text is never written. Raises System.ArgumentException when Windows cannot
// convert it, System.ArgumentOutOfRangeException (parameter name "Size of
// string exceeds INT_MAX.") when it is too long, and
// System.InsufficientMemoryException when no buffer can be had.
System::Ref<System::String> ToManagedText(const char* text);

// Owns the 8-bit texts converted in it. Every address it hands out stays
// valid, its bytes unchanged, until Release (or destruction) frees them all.
// Serves one thread at a time.
class ConversionContext {
 public:
  ConversionContext() = default;
  ConversionContext(const ConversionContext&) = delete;
  ConversionContext& operator=(const ConversionContext&) = delete;
  ~ConversionContext() { Release(); }

  // An 8-bit copy of `text` followed by one NUL, in a buffer of exactly the
  // converted bytes plus one; null for a null string. A U+0000 in the string
  // gives a NUL byte at its place. Characters without an exact equivalent
  // become the code page's default character. Raises as ToManagedText does;
  // a failed conversion adds nothing and leaves earlier texts valid.
  const char* ToHostText(const System::Ref<System::String>& text);

  // Frees every text converted in this context.
  void Release() noexcept;

 private:
  struct Entry {
    char* text;
    void (*free)(void*);
  };
  std::vector<Entry> entries_;
};

// Writes the 8-bit text of a dialog's result (its ToString, converted in a
// context of its own) over the start of `buffer`: the bytes before the
// text's first NUL, at most `size` of them (none when size is 0 or less). No
// NUL is written and every other byte of `buffer` keeps its value. Raises
// System.NullReferenceException when the result or its text is null, and as
// ToHostText does; `buffer` is then untouched.
void CopyResultText(const System::Ref<System::Object>& result, char* buffer, std::int32_t size);

namespace detail {

// The Windows functions and the native heap that the conversions use. Tests
// swap in their own to reach failures and to count calls.
struct TextConversionSystem {
  int(WINAPI* multiByteToWideChar)(UINT, DWORD, LPCCH, int, LPWSTR, int);
  int(WINAPI* wideCharToMultiByte)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL);
  void* (*allocate)(std::size_t);
  void (*free)(void*);
};
extern TextConversionSystem textConversionSystem;

// The conversion to managed text proper: `count` bytes at `bytes`.
System::Ref<System::String> ToManagedText(const char* bytes, std::size_t count);

}  // namespace detail
}  // namespace vorlin

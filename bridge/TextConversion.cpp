#include "TextConversion.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vorlin {

namespace detail {
TextConversionSystem textConversionSystem = {&::MultiByteToWideChar, &::WideCharToMultiByte, &std::malloc,
                                             &std::free};
}  // namespace detail

namespace {

using System::MakeString;
using System::Ref;
using System::String;

// Both directions use the thread's ANSI code page with fixed flags: no
// MB_ERR_INVALID_CHARS towards managed text (invalid bytes do not fail), and
// no best-fit look-alikes towards 8-bit text.
constexpr UINT kCodePage = CP_THREAD_ACP;
constexpr DWORD kToManagedFlags = 0;
constexpr DWORD kToHostFlags = WC_NO_BEST_FIT_CHARS;

[[noreturn]] void ThrowSizeFailure() {
  // The one-text constructor takes the parameter name: this text becomes the
  // exception's parameter name, as callers have always seen it.
  throw System::ArgumentOutOfRangeException(MakeString("Size of string exceeds INT_MAX."));
}

[[noreturn]] void ThrowToManagedFailure() {
  throw System::ArgumentException(MakeString(
      "Conversion from MultiByte to WideChar failed.  Please check the content of the string and/or locale settings."));
}

[[noreturn]] void ThrowToHostFailure() {
  throw System::ArgumentException(MakeString(
      "Conversion from WideChar to MultiByte failed.  Please check the content of the string and/or locale settings."));
}

using Deallocator = void (*)(void*);

// A buffer from the native heap, freed on every path unless released.
class HeapBuffer {
 public:
  explicit HeapBuffer(std::size_t bytes)
      : p_(detail::textConversionSystem.allocate(bytes)), free_(detail::textConversionSystem.free) {
    if (!p_) throw System::InsufficientMemoryException();
  }
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  ~HeapBuffer() {
    if (p_) free_(p_);
  }
  template <class T>
  T* as() const noexcept {
    return static_cast<T*>(p_);
  }
  void* release() noexcept { return std::exchange(p_, nullptr); }
  Deallocator deallocator() const noexcept { return free_; }

 private:
  void* p_;
  Deallocator free_;
};

// A conversion into a buffer of `size` units gave `m` units: it succeeded
// when m leaves room for the NUL and is 0 only for an empty text.
bool Converted(int m, std::size_t size) {
  return m >= 0 && static_cast<std::size_t>(m) < size && (m != 0 || size == 1);
}

}  // namespace

Ref<String> ToManagedText(const char* text) {
  if (!text) return nullptr;
  return detail::ToManagedText(text, std::strlen(text));
}

Ref<String> detail::ToManagedText(const char* bytes, std::size_t count) {
  if (count > INT_MAX) ThrowSizeFailure();
  const int byteCount = static_cast<int>(count);

  // Measure.
  const int n = textConversionSystem.multiByteToWideChar(kCodePage, kToManagedFlags, bytes, byteCount, nullptr, 0);
  if (n == 0 && count != 0) ThrowToManagedFailure();
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  if (size > INT_MAX) ThrowSizeFailure();

  // Fill.
  HeapBuffer buffer(size * sizeof(wchar_t));
  wchar_t* units = buffer.as<wchar_t>();
  const int m = textConversionSystem.multiByteToWideChar(kCodePage, kToManagedFlags, bytes, byteCount, units,
                                                          static_cast<int>(size));
  if (!Converted(m, size)) ThrowToManagedFailure();
  units[m] = L'\0';
  // The units written: m, which equals the measured n; never units that the
  // conversion left uninitialised.
  return System::gcnew<String>(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(m));
}

const char* ConversionContext::ToHostText(const Ref<String>& text) {
  if (!text) return nullptr;
  // The string's own units, where they lie; a managed string never moves.
  const auto* units = reinterpret_cast<LPCWCH>(text->Data());
  const int length = text->Length();
  auto& system = detail::textConversionSystem;

  // Measure.
  const int n = system.wideCharToMultiByte(kCodePage, kToHostFlags, units, length, nullptr, 0, nullptr, nullptr);
  if (n == 0 && length != 0) ThrowToHostFailure();
  const std::size_t size = static_cast<std::size_t>(n) + 1;

  // Fill.
  HeapBuffer buffer(size);
  if (size > INT_MAX) ThrowSizeFailure();
  char* bytes = buffer.as<char>();
  const int m = system.wideCharToMultiByte(kCodePage, kToHostFlags, units, length, bytes, static_cast<int>(size),
                                           nullptr, nullptr);
  if (!Converted(m, size)) ThrowToHostFailure();
  bytes[m] = '\0';

  entries_.reserve(entries_.size() + 1);  // so that taking the buffer cannot fail
  entries_.push_back({static_cast<char*>(buffer.release()), buffer.deallocator()});
  return entries_.back().text;
}

void CopyResultText(const Ref<System::Object>& result, char* buffer, std::int32_t size) {
  ConversionContext context;
  const char* text = context.ToHostText(result->ToString());
  if (!text) System::ThrowNullReference();
  const std::size_t length = std::strlen(text);
  if (size > 0) std::memcpy(buffer, text, length < std::size_t(size) ? length : std::size_t(size));
  context.Release();
}

void ConversionContext::Release() noexcept {
  for (const Entry& entry : entries_) entry.free(entry.text);
  entries_.clear();
}

}  // namespace vorlin

// A buffer whose last byte lies right before an inaccessible page, so that
// a read or write one byte past its length faults at once.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace vorlin::testing {

class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t size) : size_(size) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize;
    const std::size_t dataPages = (size + page - 1) / page + 1;
    span_ = (dataPages + 1) * page;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, span_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base_) throw std::runtime_error("VirtualAlloc failed");
    DWORD old;
    if (!VirtualProtect(base_ + dataPages * page, page, PAGE_NOACCESS, &old))
      throw std::runtime_error("VirtualProtect failed");
    data_ = base_ + dataPages * page - size;
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  ~GuardedBuffer() { VirtualFree(base_, 0, MEM_RELEASE); }

  char* data() noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  void Fill(char c) noexcept { std::memset(data_, c, size_); }
  void Assign(const void* bytes, std::size_t n) { std::memcpy(data_, bytes, n); }

 private:
  std::size_t size_;
  std::size_t span_ = 0;
  char* base_ = nullptr;
  char* data_ = nullptr;
};

}  // namespace vorlin::testing

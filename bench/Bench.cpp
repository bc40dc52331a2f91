// How much the bridge adds to a dialog that answers at once: the median time
// of one VORLIN and one MATSPEC call, and the growth of the process's private
// memory over a million calls of each. Runs from a folder that holds
// Vorlin.dll, netfx.dll and a dialog assembly that answers without waiting.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Vorlin = std::uint64_t (*)(const char*, std::int32_t, const std::int64_t*, char*, std::int32_t);
using Matspec = void (*)(char*, std::int32_t, const std::int32_t*, const char*, std::int32_t, const char*,
                         std::int32_t, const char*, std::int32_t, std::int32_t*, std::int32_t*, float*, float*,
                         std::int32_t*);

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(frequency.QuadPart);
}

// The process's committed private memory, summed over its address space
// (Wine's process counters do not follow private allocations).
SIZE_T PrivateBytes() {
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION region;
  const char* address = nullptr;
  while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    address = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
  }
  return total;
}

struct Figures {
  double medianMicroseconds;
  long long growthBytes;
};

template <class Call>
Figures Measure(Call call) {
  for (int i = 0; i < 10000; ++i) call();  // warm: assembly loaded, heaps grown
  std::vector<double> perCall;
  constexpr int kBatches = 201, kBatch = 1000;
  for (int b = 0; b < kBatches; ++b) {
    const double start = Now();
    for (int i = 0; i < kBatch; ++i) call();
    perCall.push_back((Now() - start) / kBatch * 1e6);
  }
  std::nth_element(perCall.begin(), perCall.begin() + kBatches / 2, perCall.end());
  const SIZE_T before = PrivateBytes();
  for (int i = 0; i < 1000000; ++i) call();
  const SIZE_T after = PrivateBytes();
  return {perCall[kBatches / 2], static_cast<long long>(after) - static_cast<long long>(before)};
}

bool Report(const char* what, const Figures& f, double limitMicroseconds) {
  const bool ok = f.medianMicroseconds < limitMicroseconds && f.growthBytes <= 64 * 1024;
  std::printf("%-8s median %.3f us per call (limit %.0f us), private memory growth over 1,000,000 calls %lld bytes "
              "(limit 65536): %s\n",
              what, f.medianMicroseconds, limitMicroseconds, f.growthBytes, ok ? "ok" : "OVER");
  return ok;
}

}  // namespace

int main() {
  HMODULE vorlin = LoadLibraryW(L"Vorlin.dll");
  if (!vorlin) {
    std::fprintf(stderr, "Vorlin.dll not found beside the benchmark\n");
    return 2;
  }
  auto prompt = reinterpret_cast<Vorlin>(reinterpret_cast<void (*)()>(GetProcAddress(vorlin, "VORLIN")));
  auto material = reinterpret_cast<Matspec>(reinterpret_cast<void (*)()>(GetProcAddress(vorlin, "MATSPEC")));

  char lines[3 * 80];
  std::memset(lines, ' ', sizeof lines);
  std::memcpy(lines, "Calculation step 12 of 40 finished.\x19", 36);
  std::memcpy(lines + 80, "Continue with the next step?", 28);
  const std::int64_t count = 3;
  char answer[80];
  if (prompt(lines, 240, &count, answer, 80) == 1) {
    std::fprintf(stderr, "the prompt failed: is the dialog assembly beside the benchmark?\n");
    return 2;
  }
  const Figures p = Measure([&] { prompt(lines, 240, &count, answer, 80); });

  char name[32] = "Carbon steel";
  std::int32_t num = 3, type = 1, cls = 2, chart = 4;
  float cost = 1.25f, density = 7.85f;
  const Figures m = Measure([&] {
    material(name, 32, &num, "12.50", 5, "3.10", 4, "kg/m3", 5, &type, &cls, &cost, &density, &chart);
  });

  const bool ok = Report("VORLIN", p, 5.0) & Report("MATSPEC", m, 10.0);
  return ok ? 0 : 1;
}

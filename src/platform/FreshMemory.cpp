#include "platform/FreshMemory.h"

#include <cstdint>
#include <cstdlib>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace placas {

bool provideWritablePages(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Only pages wholly inside the block: its neighbours' pages are none of its business. A kernel
  // older than the request (5.14) refuses it, and the pages then come as they are written.
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0 || data == nullptr) return false;
  const auto page = static_cast<std::uintptr_t>(pageSize);
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  return end > first &&
         ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
  (void)data;
  (void)bytes;
  return false;
#endif
}

namespace {

// Blocks from this size on are mapped from the system itself. The C library's calloc does not
// promise untouched pages: after a large block is freed it serves blocks of that size from memory
// it keeps, which it must then clear. Under the address sanitizer calloc stays, so that its
// checks of the block's bounds stay too (its own large blocks are fresh mappings anyway).
constexpr std::size_t kMappedFrom = std::size_t{256} << 10;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMaps = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMaps = false;
#else
constexpr bool kMaps = true;
#endif
#else
constexpr bool kMaps = true;
#endif

}  // namespace

void* takeZeroedBlock(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (kMaps && bytes >= kMappedFrom) {
#if defined(_WIN32)
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#elif __has_include(<sys/mman.h>) && !defined(__EMSCRIPTEN__)
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return data == MAP_FAILED ? nullptr : data;
#endif
  }
  return std::calloc(bytes, 1);
}

void releaseZeroedBlock(void* data, std::size_t bytes) {
  if (data == nullptr) return;
  if (bytes == 0) bytes = 1;
  if (kMaps && bytes >= kMappedFrom) {
#if defined(_WIN32)
    ::VirtualFree(data, 0, MEM_RELEASE);
    return;
#elif __has_include(<sys/mman.h>) && !defined(__EMSCRIPTEN__)
    ::munmap(data, bytes);
    return;
#endif
  }
  std::free(data);
}

}  // namespace placas

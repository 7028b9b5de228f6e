#include "platform/FreshMemory.h"

#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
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

}  // namespace placas

#include "platform/FreshMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace placas {
namespace {

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Whatever the block and however it lies on its pages, what it holds (and what lies around it)
// stays as it was.
TEST(FreshMemoryTest, ContentsStayAsTheyWere) {
  std::vector<std::uint8_t> block(3 * 65536 + 123);
  for (std::size_t k = 0; k < block.size(); ++k) block[k] = static_cast<std::uint8_t>(k * 7 + 1);
  const std::vector<std::uint8_t> before = block;
  const struct {
    std::size_t offset, bytes;
  } ranges[] = {{0, block.size()}, {1, 5000}, {4095, 8193}, {17, 0}, {100, 3}, {0, 65536}};
  for (const auto& r : ranges) {
    provideWritablePages(block.data() + r.offset, r.bytes);
    ASSERT_EQ(block, before) << r.offset << " + " << r.bytes;
  }
  EXPECT_FALSE(provideWritablePages(nullptr, 65536));
  EXPECT_FALSE(provideWritablePages(block.data() + 1, 10)) << "no whole page in it";
}

// Pages the system gave at once are written without a fault each.
TEST(FreshMemoryTest, WritingPagesGivenAtOnceCostsNoFaultEach) {
  constexpr std::size_t kBytes = std::size_t{4} << 20;
  void* mapped = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* bytes = static_cast<std::uint8_t*>(mapped);
  if (!provideWritablePages(bytes, kBytes)) {
    munmap(mapped, kBytes);
    GTEST_SKIP() << "this system gives pages only as they are written";
  }
  const long faultsBefore = minorFaults();
  std::memset(bytes, 0x5a, kBytes);
  const long faults = minorFaults() - faultsBefore;
  EXPECT_EQ(bytes[kBytes - 1], 0x5a);
  munmap(mapped, kBytes);
  EXPECT_LT(faults, 16) << "against one a page, " << kBytes / 4096 << ", without it";
}

}  // namespace
}  // namespace placas

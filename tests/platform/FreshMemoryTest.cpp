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

// Growing keeps what the vector held and zeroes the rest; a vector as large is left alone.
TEST(FreshMemoryTest, GrowingKeepsTheValuesAndZeroesTheNewOnes) {
  std::vector<std::uint64_t> values = {7, 8, 9};
  growWithPagesGiven(values, 100000);
  ASSERT_EQ(values.size(), 100000u);
  EXPECT_EQ(values[0] + values[1] + values[2], 24u);
  for (std::size_t k = 3; k < values.size(); ++k) ASSERT_EQ(values[k], 0u) << k;
  values[5] = 1;
  growWithPagesGiven(values, 10);
  EXPECT_EQ(values.size(), 100000u);
  EXPECT_EQ(values[5], 1u);
}

// Pages the system gave at once are written without a fault each: writing a block given so
// costs far fewer faults than writing one that was not (whatever else, such as a sanitizer's
// shadow memory, faults alike in both).
TEST(FreshMemoryTest, WritingPagesGivenAtOnceCostsNoFaultEach) {
  constexpr std::size_t kBytes = std::size_t{4} << 20;
  constexpr long kPages = static_cast<long>(kBytes / 4096);
  const auto faultsWriting = [&](bool givenAtOnce, bool& given) {
    void* mapped =
        mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return -1L;
    madvise(mapped, kBytes, MADV_NOHUGEPAGE);  // a fault per small page when not given
    auto* bytes = static_cast<std::uint8_t*>(mapped);
    given = givenAtOnce && provideWritablePages(bytes, kBytes);
    const long before = minorFaults();
    std::memset(bytes, 0x5a, kBytes);
    const long faults = minorFaults() - before;
    const bool written = bytes[kBytes - 1] == 0x5a;
    munmap(mapped, kBytes);
    return written ? faults : -1L;
  };
  bool given = false;
  const long plain = faultsWriting(false, given);
  const long atOnce = faultsWriting(true, given);
  ASSERT_GE(plain, 0);
  ASSERT_GE(atOnce, 0);
  if (!given) GTEST_SKIP() << "this system gives pages only as they are written";
  EXPECT_GE(plain, kPages) << "a fault per page when they come as written";
  EXPECT_LT(atOnce + kPages / 2, plain) << "given at once: " << atOnce << " faults";
}

}  // namespace
}  // namespace placas

// The two facts the inner loops of the fast evaluation rest on, checked over many random and edge
// values of every kind (normal, subnormal, zero, near the ends of the range, infinite, NaN):
//  - the product of two singles is exact in double, so rounding it to single once gives the
//    single product;
//  - a single addition equals the double addition rounded to single.
//  - splitting a double in two (Veltkamp) keeps its 24 leading bits rounded to nearest, halves to
//    even, which is the conversion to single for 0 and for magnitudes from the smallest normal
//    single up to 1: the range of the products of sines the AVX2 loop splits.
// Each double result goes through a volatile, so the compiler cannot fold the wide form into the
// narrow one and the check compare an operation with itself.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "analysis/FastSeries.h"

namespace placas {
namespace {

using Limits = std::numeric_limits<float>;

bool sameValue(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

std::vector<float> edgeValues() {
  std::vector<float> values = {0.0f,
                               1.0f,
                               1.5f,
                               3.0f,
                               0.1f,
                               1.0f + Limits::epsilon(),
                               1.0f - Limits::epsilon() / 2,
                               0x1.000002p0f,
                               0x1.fffffep0f,
                               0x1.800001p0f,
                               Limits::min(),
                               Limits::min() * 3,
                               Limits::denorm_min(),
                               Limits::denorm_min() * 3,
                               0x1.fffffcp-127f,  // the largest subnormals
                               0x1p-75f,
                               0x1p-74f,
                               0x1.000002p-75f,
                               Limits::max(),
                               0x1.fffffcp127f,
                               0x1p64f,
                               0x1p63f,
                               Limits::infinity(),
                               Limits::quiet_NaN()};
  const std::size_t count = values.size();
  for (std::size_t k = 0; k < count; ++k) values.push_back(-values[k]);
  return values;
}

// Random singles: any bit pattern (every exponent equally often, NaNs and infinities included),
// and values of close exponents, where roundings and carries are most frequent.
std::vector<float> randomValues(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<float> values;
  values.reserve(count);
  std::uniform_int_distribution<int> near(-30, 30);
  for (std::size_t k = 0; k < count; ++k) {
    const auto bits = static_cast<std::uint32_t>(random());
    if (k % 2 == 0) {
      values.push_back(std::bit_cast<float>(bits));
    } else {
      const float mantissa = std::bit_cast<float>((bits & 0x807fffffu) | 0x3f800000u);
      values.push_back(std::ldexp(mantissa, near(random)));
    }
  }
  return values;
}

::testing::AssertionResult productFacts(float a, float b) {
  volatile double wide = static_cast<double>(a) * static_cast<double>(b);
  const double product = wide;
  if (std::isfinite(product) && std::fma(static_cast<double>(a), b, -product) != 0) {
    return ::testing::AssertionFailure() << a << " * " << b << " is not exact in double";
  }
  const float narrow = a * b;
  if (!sameValue(static_cast<float>(product), narrow)) {
    return ::testing::AssertionFailure()
           << std::hexfloat << a << " * " << b << ": double " << product << " rounds to "
           << static_cast<float>(product) << ", the single product is " << narrow;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sumFacts(float a, float b) {
  volatile double wide = static_cast<double>(a) + static_cast<double>(b);
  const double sum = wide;
  const float narrow = a + b;
  if (!sameValue(static_cast<float>(sum), narrow)) {
    return ::testing::AssertionFailure()
           << std::hexfloat << a << " + " << b << ": double " << sum << " rounds to "
           << static_cast<float>(sum) << ", the single sum is " << narrow;
  }
  return ::testing::AssertionSuccess();
}

TEST(SingleArithmeticTest, ProductOfTwoSinglesIsExactInDoubleAndRoundsToTheSingleProduct) {
  const std::vector<float> edges = edgeValues();
  for (const float a : edges) {
    for (const float b : edges) ASSERT_TRUE(productFacts(a, b));
  }
  const std::vector<float> values = randomValues(2000000, 20261224);
  for (std::size_t k = 0; k + 1 < values.size(); k += 2) {
    ASSERT_TRUE(productFacts(values[k], values[k + 1]));
  }
  for (std::size_t k = 0; k < 100000; ++k) {
    ASSERT_TRUE(productFacts(values[k], edges[k % edges.size()]));
  }
}

TEST(SingleArithmeticTest, SingleAdditionIsTheDoubleAdditionRounded) {
  const std::vector<float> edges = edgeValues();
  for (const float a : edges) {
    for (const float b : edges) ASSERT_TRUE(sumFacts(a, b));
  }
  const std::vector<float> values = randomValues(2000000, 4242);
  for (std::size_t k = 0; k + 1 < values.size(); k += 2) {
    ASSERT_TRUE(sumFacts(values[k], values[k + 1]));
  }
  // Halfway cases, where a second rounding would be most likely to show: x plus half a unit of
  // its last place, and just above or below it.
  std::mt19937 random(7);
  for (int k = 0; k < 200000; ++k) {
    const float x = std::ldexp(
        std::bit_cast<float>(static_cast<std::uint32_t>((random() & 0x007fffffu) | 0x3f800000u)),
        static_cast<int>(random() % 200) - 100);
    const float half = std::ldexp(1.0f, std::ilogb(x) - 24);
    for (const float d : {half, std::nextafter(half, 0.0f), std::nextafter(half, 1.0f), -half}) {
      ASSERT_TRUE(sumFacts(x, d));
    }
  }
}

::testing::AssertionResult splitFacts(double x) {
  volatile double scaled = x * kSplitter;
  volatile double rest = scaled - x;
  const double split = scaled - rest;
  const double converted = static_cast<float>(x);
  if (std::bit_cast<std::uint64_t>(split) != std::bit_cast<std::uint64_t>(converted)) {
    return ::testing::AssertionFailure() << std::hexfloat << x << " splits to " << split
                                         << ", its conversion to single is " << converted;
  }
  return ::testing::AssertionSuccess();
}

// Doubles of magnitude in [2^-126, 1]: random bits, and those whose discarded 29 bits are a half
// exactly (even and odd kept parts), just below or above a half, or all ones (the carry into
// the exponent, up to 1 itself).
TEST(SingleArithmeticTest, SplittingADoubleRoundsItAsTheConversionToSingle) {
  for (const double x : {0.0, -0.0, 1.0, -1.0, 0x1p-126, -0x1p-126, 0x1.fffffffffffffp-1,
                         0x1.000001p-126, 0x1.0000010000001p-126, std::nextafter(1.0, 0.0)}) {
    ASSERT_TRUE(splitFacts(x));
  }
  std::mt19937_64 random(29);
  constexpr std::uint64_t kDropped = (std::uint64_t{1} << 29) - 1;
  for (int k = 0; k < 1000000; ++k) {
    const std::uint64_t exponent = 1023 - random() % 127;  // 2^0 .. 2^-126
    const std::uint64_t bits = (random() & 0x800fffffffffffffu) | (exponent << 52);
    const std::uint64_t kept = bits & ~kDropped;
    for (const std::uint64_t pattern :
         {bits, kept | (kDropped + 1) / 2, kept | ((kDropped + 1) / 2 - 1),
          kept | ((kDropped + 1) / 2 + 1), kept | kDropped}) {
      ASSERT_TRUE(splitFacts(std::bit_cast<double>(pattern)));
    }
  }
}

}  // namespace
}  // namespace placas

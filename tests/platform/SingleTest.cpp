// The whole numbers of the system: nearest, halves to the even neighbour, exactly as
// std::nearbyint gives them, with NaN and the far ends pinned.

#include "platform/Single.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace placas {
namespace {

TEST(WholeNumber, HalvesGoToTheEvenNeighbourAndTheEndsArePinned) {
  struct Case {
    double value;
    std::int64_t whole;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The cases sit where common shortcuts break. Adding 0.5 to 0.49999999999999994 rounds up to
  // 1.0, so a floor after it would give 1. Near 2^51 and 2^52 the spacing of doubles reaches 0.5
  // and then 1, so a half is barely representable and an odd whole number must come through
  // unchanged. Beyond 4e18 either way the result stays at that bound.
  for (const Case& c : {Case{0.5, 0},
                        Case{1.5, 2},
                        Case{2.5, 2},
                        Case{-0.5, 0},
                        Case{-1.5, -2},
                        Case{-2.5, -2},
                        Case{0.49999999999999994, 0},
                        Case{-0.0, 0},
                        Case{4503599627370495.5, 4503599627370496},
                        Case{-4503599627370495.5, -4503599627370496},
                        Case{0x1p52 + 1, 4503599627370497},
                        Case{0x1p51 - 0.5, 2251799813685248},
                        Case{0x1p51 - 1.5, 2251799813685246},
                        Case{0x1p51 + 0.5, 2251799813685248},
                        Case{-0x1p51 - 1.5, -2251799813685250},
                        Case{1e-320, 0},
                        Case{3.9e18, 3900000000000000000},
                        Case{5e18, 4000000000000000000},
                        Case{-inf, -4000000000000000000},
                        Case{inf, 4000000000000000000}}) {
    EXPECT_EQ(wholeNumber(c.value), c.whole) << c.value;
  }
  // The second argument is the result for NaN, which has no nearest whole number.
  EXPECT_EQ(wholeNumber(std::numeric_limits<double>::quiet_NaN(), -7), -7);
}

TEST(WholeNumber, AgreesWithNearbyintOnRandomValuesOfEveryScale) {
  // The fixed seed makes a failing value come up again on the next run.
  std::mt19937_64 random(13);
  std::uniform_int_distribution<int> exponent(-60, 64);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  std::uniform_int_distribution<int> half(-2000000, 2000000);
  for (int n = 0; n < 1000000; ++n) {
    // Values of every size, and halves and their neighbours where the rounding is decided.
    double value = std::ldexp(mantissa(random), exponent(random));
    if (n % 2 == 1) {
      // A whole number of this size plus 0.5 is exact in a double, so this is a true tie.
      value = half(random) + 0.5;
      if (n % 3 == 0) value = std::nextafter(value, (n % 6 == 0) ? 1e9 : -1e9);
    }
    // Results are pinned from here on, while nearbyint goes on growing; ldexp can reach 2^65,
    // which the cast to int64_t could not hold.
    if (std::fabs(value) >= 4.0e18) continue;
    ASSERT_EQ(wholeNumber(value), static_cast<std::int64_t>(std::nearbyint(value)))
        << std::hexfloat << value;
  }
}

TEST(WholeNumber, FollowsTheRoundingModeAsNearbyintDoes) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> value(-1e6, 1e6);
  for (const int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (int n = 0; n < 100000; ++n) {
      // Odd rounds use exact halves, where the modes differ most plainly: -3.2 becomes -3.5, which
      // gives -4 downward and -3 upward or toward zero.
      const double v = n % 2 == 0 ? value(random) : std::floor(value(random)) + 0.5;
      const std::int64_t whole = wholeNumber(v),
                         expected = static_cast<std::int64_t>(std::nearbyint(v));
      if (whole != expected) {
        // FAIL returns from the test at once, so the mode is put back first; otherwise later tests
        // on this thread would round differently.
        std::fesetround(FE_TONEAREST);
        FAIL() << "mode " << mode << ": " << std::hexfloat << v;
      }
    }
  }
  std::fesetround(FE_TONEAREST);
}

}  // namespace
}  // namespace placas

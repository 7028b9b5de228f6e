// The quick clip of a line to the far box gives the general clip's ends bit for bit, on lines of
// every kind: inside, on the box's edges, crossing it, beyond it, short and long; and the ends'
// quick rounding to pixels is wholeNumber's.

#include "platform/FarClip.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/Single.h"

namespace placas {
namespace {

using Ends = std::array<double, 4>;

std::array<std::uint64_t, 4> bitsOf(const Ends& e) {
  return {std::bit_cast<std::uint64_t>(e[0]), std::bit_cast<std::uint64_t>(e[1]),
          std::bit_cast<std::uint64_t>(e[2]), std::bit_cast<std::uint64_t>(e[3])};
}

void expectSameClip(Ends ends) {
  Ends general = ends, quick = ends;
  const bool kept = clipToFarBox(general[0], general[1], general[2], general[3]);
  const bool keptQuickly = clipToFarBoxQuickly(quick[0], quick[1], quick[2], quick[3]);
  ASSERT_EQ(keptQuickly, kept) << std::hexfloat << ends[0] << ' ' << ends[1] << ' ' << ends[2]
                               << ' ' << ends[3];
  if (kept) {
    ASSERT_EQ(bitsOf(quick), bitsOf(general))
        << std::hexfloat << ends[0] << ' ' << ends[1] << ' ' << ends[2] << ' ' << ends[3];
  }
}

TEST(FarClip, TheQuickClipKeepsTheGeneralClipsBits) {
  const double edge = kFarLimit;
  for (const Ends& ends :
       {Ends{0, 0, 0, 0}, Ends{-0.0, -0.0, 5, -3}, Ends{-edge, -edge, edge, edge},
        Ends{edge, 0, edge, 10}, Ends{-edge, 3, 2e6, 3}, Ends{0.1, 0.2, 3e7, -4e9},
        Ends{2e6, 2e6, 3e6, 3e6}, Ends{-5e6, 0, 5e6, 1}})
    expectSameClip(ends);

  std::mt19937_64 random(4);
  // Plot-sized lines (pixels and fractions of them), lines to and past the box, and ends on the
  // edges, where the entry and exit of the clip are decided.
  std::uniform_real_distribution<double> screen(-50.0, 700.0), far(-3e6, 3e6), tiny(-1e-3, 1e-3);
  std::uniform_int_distribution<int> kind(0, 5);
  for (int n = 0; n < 2000000; ++n) {
    Ends ends;
    for (double& v : ends) {
      switch (kind(random)) {
        case 0:
        case 1:
          v = screen(random);
          break;
        case 2:
          v = far(random);
          break;
        case 3:
          v = (n & 1) ? edge : -edge;
          break;
        case 4:
          v = tiny(random);
          break;
        default:
          v = edge - std::abs(tiny(random));
          break;
      }
    }
    if (n % 4 == 0) ends[2] = ends[0] + tiny(random);  // short lines, as a fine grid draws
    expectSameClip(ends);
  }
}

}  // namespace
}  // namespace placas

namespace placas {
namespace {

TEST(FarClip, PixelsWithinTheFarBoxRoundAsWholeNumberDoes) {
  const auto expectSame = [](double v) {
    ASSERT_EQ(pixelWithinFarBox(v), wholeNumber(v)) << std::hexfloat << v;
  };
  for (const double v :
       {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
        kFarLimit, -kFarLimit, kFarLimit - 0.5, -kFarLimit + 0.5, 1e-300, -1e-300, 639.5, 479.5})
    expectSame(v);
  std::mt19937_64 random(8);
  std::uniform_int_distribution<int> halves(-2 * static_cast<int>(kFarLimit),
                                            2 * static_cast<int>(kFarLimit));
  std::uniform_real_distribution<double> any(-kFarLimit, kFarLimit);
  for (int n = 0; n < 1000000; ++n) {
    const double half = halves(random) / 2.0;  // whole numbers and halves
    expectSame(half);
    expectSame(std::nextafter(half, 0.0));
    expectSame(std::nextafter(half, half < 0 ? -kFarLimit : kFarLimit));
    expectSame(any(random));
  }
}

}  // namespace
}  // namespace placas

// A line trail leaves the pixels and the state that plotPoint and lineTo leave, on random
// trails through random windows and viewports: points on the screen and off it, on half pixels,
// at and past the far box, huge, infinite and not numbers.

#include "platform/LineTrail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/FarClip.h"
#include "platform/ScreenDevice.h"
#include "support/SameScreenState.h"

namespace placas {
namespace {

class RandomTrails {
 public:
  explicit RandomTrails(unsigned seed) : random(seed) {}

  // One coordinate: mostly near the screen (often on a half pixel), sometimes far or not finite.
  double coordinate(double screenSize) {
    const double inf = std::numeric_limits<double>::infinity();
    switch (pick(0, 11)) {
      case 0:
        return pick(-40, static_cast<int>(screenSize) + 40) + 0.5;
      case 1:
        return std::nextafter(pick(-5, static_cast<int>(screenSize) + 5) + 0.5,
                              pick(0, 1) ? inf : -inf);
      case 2:
        return (pick(0, 1) ? 1 : -1) * kFarLimit;
      case 3:
        return std::uniform_real_distribution<double>(-3e6, 3e6)(random);
      case 4:
        return (pick(0, 1) ? 1 : -1) * 1e300;
      case 5:
        return pick(0, 1) ? inf : -inf;
      case 6:
        return std::numeric_limits<double>::quiet_NaN();
      default:
        return std::uniform_real_distribution<double>(-30, screenSize + 30)(random);
    }
  }

  // Logical points that a plot's window maps near the screen, and now and then odd ones.
  Point point(const ScreenDevice& screen) {
    if (!screen.state.windowSet || pick(0, 9) == 0)
      return {coordinate(ScreenDevice::kWidth), coordinate(ScreenDevice::kHeight)};
    const ScreenState& s = screen.state;
    std::uniform_real_distribution<double> u(-0.2, 1.2);
    return {s.windowLeft + u(random) * (s.windowRight - s.windowLeft),
            s.windowBottom + u(random) * (s.windowTop - s.windowBottom)};
  }

  void setUpScreen(ScreenDevice& screen) {
    screen.openScreen();
    screen.setColor(static_cast<float>(pick(1, 15)));
    if (pick(0, 3) != 0) {
      screen.setView(static_cast<float>(pick(0, 639)), static_cast<float>(pick(0, 479)),
                     static_cast<float>(pick(0, 639)), static_cast<float>(pick(0, 479)));
    }
    if (pick(0, 3) != 0) {
      // Windows as a plot sets them, sometimes upside down or flattened to a line.
      const float left = static_cast<float>(pick(-20, 5)),
                  bottom = static_cast<float>(pick(-20, 5));
      const float width = pick(0, 9) == 0 ? 0.0f : static_cast<float>(pick(-30, 30)) / 3;
      screen.setWindow(left, bottom, left + width, bottom + static_cast<float>(pick(1, 30)) / 3);
    }
    screen.state.lastPoint = point(screen);
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

 private:
  std::mt19937_64 random;
};

TEST(LineTrail, DrawsWhatPlotPointAndLineToDrawOnRandomTrails) {
  RandomTrails random(5);
  ScreenDevice expected, drawn;
  for (int trailNumber = 0; trailNumber < 4000; ++trailNumber) {
    random.setUpScreen(expected);
    drawn.pixels = expected.pixels;
    drawn.state = expected.state;
    LineTrail trail(drawn);
    // Runs of points drawn with lineThrough, forwards and with a stride, single lines and moves.
    const int runs = random.pick(1, 8);
    for (int run = 0; run < runs; ++run) {
      const int kind = random.pick(0, 5);
      if (kind == 0) {
        const Point at = random.point(expected);
        expected.plotPoint(at);
        trail.moveTo(at);
      } else if (kind == 1) {
        const Point to = random.point(expected);
        expected.lineTo(to, -1);
        trail.lineTo(to);
      } else {
        const std::size_t count = static_cast<std::size_t>(random.pick(0, 30));
        const std::ptrdiff_t stride = random.pick(1, 3);
        std::vector<LineTrail::MappedPoint> points(count * static_cast<std::size_t>(stride));
        for (std::size_t k = 0; k < count; ++k) {
          LineTrail::MappedPoint& p = points[k * static_cast<std::size_t>(stride)];
          p.logical = random.point(expected);
          p.mapped = trail.map(p.logical);
          expected.lineTo(p.logical, -1);
        }
        trail.lineThrough(points.data(), count, stride);
      }
    }
    ASSERT_TRUE(sameScreenState(drawn.state, expected.state)) << "trail " << trailNumber;
    ASSERT_EQ(drawn.pixels, expected.pixels) << "trail " << trailNumber;
  }
}

TEST(LineTrail, AViewportSetInsideOutDrawsNothingAsTheScreenDoes) {
  ScreenDevice expected, drawn;
  for (ScreenDevice* screen : {&expected, &drawn}) {
    screen->openScreen();
    screen->state.view = PixelRect{300, 200, 100, 50};  // left past right, top past bottom
    screen->state.lastPoint = {150, 100};
  }
  LineTrail trail(drawn);
  // Between the corners, beyond both and before both.
  for (const Point to : {Point{250, 150}, Point{350, 250}, Point{450, 350}, Point{120, 60}}) {
    expected.lineTo(to, -1);
    trail.lineTo(to);
  }
  EXPECT_EQ(drawn.pixels, expected.pixels);
  EXPECT_TRUE(sameScreenState(drawn.state, expected.state));
}

}  // namespace
}  // namespace placas

// The screen's size and drawing in an output of any size: whole scales where they fit to within
// 10 %, sharp scaling elsewhere, checked on the scaler's own pictures as the windows' are.

#include "host/window/SharpScaling.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/ProgramRunner.h"
#include "support/ScaledScreenCheck.h"

namespace placas {
namespace {

using testing::RgbImage;
using testing::ScreenBox;

TEST(SharpScalingFit, WholeWhereItFitsToWithinTenPerCentSharpElsewhere) {
  struct Case {
    int width, height;
    bool wholeOnly;
    ScreenFit expected;
  };
  const Case cases[] = {
      {640, 480, false, {0, 0, 640, 480, 1, 1}},
      {1280, 1024, false, {0, 32, 1280, 960, 2, 2}},
      // 2 is 9 % below the 2.19 that fits: kept.
      {1400, 1050, false, {60, 45, 1280, 960, 2, 2}},
      {700, 500, false, {30, 10, 640, 480, 1, 1}},
      // A laptop's full screen: the height filled, at 1.6.
      {1366, 768, false, {171, 0, 1024, 768, 0, 3}},
      {1366, 768, true, {363, 144, 640, 480, 1, 1}},
      // Full HD: 2 would be 11 % below the 2.25 that fits.
      {1920, 1080, false, {240, 0, 1440, 1080, 0, 3}},
      {1920, 1080, true, {320, 60, 1280, 960, 2, 2}},
      {1100, 900, false, {0, 37, 1100, 825, 0, 3}},
      {1366, 630, false, {263, 0, 840, 630, 0, 5}},
      {3840, 2160, false, {480, 0, 2880, 2160, 0, 5}},
      // Smaller than the screen: 1, centred, cut at the edges, whatever is asked.
      {500, 375, false, {-70, -52, 640, 480, 1, 1}},
      {500, 375, true, {-70, -52, 640, 480, 1, 1}},
      {0, 0, false, {-320, -240, 640, 480, 1, 1}},
  };
  for (const Case& c : cases) {
    const ScreenFit got = fitScreen(c.width, c.height, c.wholeOnly);
    EXPECT_EQ(got, c.expected) << c.width << " x " << c.height << (c.wholeOnly ? " whole" : "")
                               << ": got " << got.x << "," << got.y << " " << got.width << " x "
                               << got.height << " whole " << got.wholeScale << " prescale "
                               << got.prescale;
  }
}

// Along one axis, for every size from just above the screen to four times it: each screen
// pixel's centre shows that pixel alone, an output pixel mixes at most two neighbours, at most
// one output pixel is mixed at each edge, and by the larger share each screen pixel gets the
// floor or the ceiling of the scale in output pixels.
TEST(SharpScalingFit, EveryAxisKeepsCentresAndSoftensOnePixelPerEdge) {
  for (int units = 161; units <= 640; ++units) {
    const ScreenFit fit = fitScreen(4 * units, 3 * units, false);
    for (const int inputs : {640, 480}) {
      const int outputs = inputs == 640 ? fit.width : fit.height;
      const std::vector<ScaleTap> taps = scaleTaps(inputs, outputs, fit.prescale);
      ASSERT_EQ(taps.size(), static_cast<std::size_t>(outputs));
      std::vector<int> owned(static_cast<std::size_t>(inputs), 0);
      int mixedSinceCentre = 0;
      for (int d = 0; d < outputs; ++d) {
        const ScaleTap& tap = taps[static_cast<std::size_t>(d)];
        ASSERT_TRUE(tap.second == tap.first || tap.second == tap.first + 1) << units << " " << d;
        ASSERT_LT(tap.share, 256);
        ++owned[tap.share < 128 ? tap.first : tap.second];
        mixedSinceCentre += tap.share != 0;
        ASSERT_LE(mixedSinceCentre, 1) << "at " << units << "/160, output " << d;
        const int centreOf = static_cast<int>((2LL * tap.first + 1) * outputs / (2LL * inputs));
        if (d == centreOf) {
          EXPECT_EQ(tap.share, 0) << "at " << units << "/160, the centre of pixel " << tap.first;
          mixedSinceCentre = 0;
        }
      }
      for (int i = 0; i < inputs; ++i) {
        const int got = owned[static_cast<std::size_t>(i)];
        ASSERT_TRUE(got * 160 <= units + 159 && (got + 1) * 160 > units)
            << "at " << units << "/160, pixel " << i << " has " << got << " output pixels";
      }
    }
  }
}

class SharpScalingDraw : public ::testing::Test {
 protected:
  static IndexedImage startScreen() { return screenImage(*testing::runProgramWithKeys("").screen); }

  // Every pixel of the program's 16 colours at random: an edge at every pixel, of every pair.
  static IndexedImage randomScreen(unsigned seed) {
    IndexedImage image = startScreen();
    std::mt19937 random(seed);
    for (std::uint8_t& index : image.indices) index = static_cast<std::uint8_t>(random() % 16);
    return image;
  }

  static RgbImage drawn(const IndexedImage& screen, const ScreenFit& fit) {
    std::array<std::uint32_t, 16> palette{};
    for (std::size_t i = 0; i < 16; ++i)
      palette[i] = 0xFF000000u | std::uint32_t{screen.palette[i][0]} << 16 |
                   std::uint32_t{screen.palette[i][1]} << 8 | screen.palette[i][2];
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(fit.width) * fit.height);
    SharpScaler scaler;
    scaler.draw(fit, screen.indices, palette, pixels.data(), static_cast<std::size_t>(fit.width));
    RgbImage image;
    image.width = fit.width;
    image.height = fit.height;
    for (const std::uint32_t pixel : pixels) {
      EXPECT_EQ(pixel >> 24, 0xFFu);
      image.rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
      image.rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
      image.rgb.push_back(static_cast<std::uint8_t>(pixel));
    }
    return image;
  }
};

TEST_F(SharpScalingDraw, ScreensKeepTheirPixelsAtSharpAndWholeSizes) {
  const IndexedImage start = startScreen();
  const IndexedImage noise = randomScreen(31);
  struct Case {
    int width, height;  // of the room
  };
  for (const Case& room : {Case{1366, 768}, Case{1920, 940}, Case{1366, 630}, Case{1100, 900},
                           Case{1280, 960}, Case{2000, 1500}}) {
    const ScreenFit fit = fitScreen(room.width, room.height, false);
    for (const IndexedImage* screen : {&start, &noise}) {
      const RgbImage image = drawn(*screen, fit);
      EXPECT_EQ(testing::scaledScreenFaults(image, *screen, {0, 0, fit.width, fit.height}), "")
          << "in " << room.width << " x " << room.height
          << (screen == &start ? ", the start screen" : ", random pixels");
    }
  }
}

// Random pixels at sizes from just above the screen to five times it, whole and sharp alike.
TEST_F(SharpScalingDraw, RandomScreensKeepTheirPixelsAtSizesUpToFiveTimes) {
  const IndexedImage noise = randomScreen(5);
  for (int units = 163; units <= 800; units += 13) {
    const ScreenFit fit = fitScreen(4 * units, 3 * units, false);
    EXPECT_EQ(testing::scaledScreenFaults(drawn(noise, fit), noise, {0, 0, fit.width, fit.height}),
              "")
        << "at " << units << "/160 (prescale " << fit.prescale << ")";
  }
}

// The next whole scale above alone (2 at 1.6) softens the edges over the centres of pixels: the
// check sees it, which is why the prescale goes higher there.
TEST_F(SharpScalingDraw, TheNextWholeScaleAloneWouldBlurCentresBelowTwo) {
  const IndexedImage noise = randomScreen(7);
  ScreenFit fit = fitScreen(1366, 768, false);
  ASSERT_EQ(fit.prescale, 3);
  fit.prescale = 2;
  const std::string faults =
      testing::scaledScreenFaults(drawn(noise, fit), noise, {0, 0, fit.width, fit.height});
  EXPECT_NE(faults.find("the centre of pixel"), std::string::npos) << faults;
}

// The same scaler drawing another size after one: nothing of the first size is left over.
TEST_F(SharpScalingDraw, ADrawAtAnotherSizeStartsAfresh) {
  const IndexedImage noise = randomScreen(3);
  std::array<std::uint32_t, 16> palette{};
  for (std::size_t i = 0; i < 16; ++i) palette[i] = static_cast<std::uint32_t>(i * 0x111111u);
  SharpScaler scaler;
  for (const ScreenFit& fit :
       {fitScreen(1366, 768, false), fitScreen(1100, 900, false), fitScreen(1366, 768, false)}) {
    std::vector<std::uint32_t> reused(static_cast<std::size_t>(fit.width) * fit.height);
    std::vector<std::uint32_t> fresh(reused.size());
    scaler.draw(fit, noise.indices, palette, reused.data(), static_cast<std::size_t>(fit.width));
    SharpScaler().draw(fit, noise.indices, palette, fresh.data(),
                       static_cast<std::size_t>(fit.width));
    EXPECT_TRUE(reused == fresh) << fit.width << " x " << fit.height;
  }
}

}  // namespace
}  // namespace placas

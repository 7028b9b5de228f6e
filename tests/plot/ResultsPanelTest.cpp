#include "plot/ResultsPanel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "platform/ScreenDevice.h"
#include "plot/IsometricPen.h"
#include "plot/SurfacePlot.h"
#include "ui/MainScreenLayout.h"

namespace placas {
namespace {

// The plot viewports, box k = column * 3 + row, and what each shows.
struct Box {
  PixelRect view;
  std::string_view key;
};
// A viewport is 215 by 120 pixels, both edges included: 402 - 188 + 1 and 182 - 63 + 1. The order
// must follow resultFrames, since the layout test pairs the two arrays by k.
constexpr std::array<Box, 6> kBoxes = {{
    {{188, 63, 402, 182}, "Mx"},
    {{188, 198, 402, 317}, "Qx"},
    {{188, 333, 402, 452}, "Mxy"},
    {{418, 63, 632, 182}, "My"},
    {{418, 198, 632, 317}, "Qy"},
    {{418, 333, 632, 452}, "w"},
}};

constexpr std::uint8_t kBackground = 4;
constexpr std::uint8_t kFrameColour = 15;

// Gives -1 for a pixel in no viewport. The frame lines count as outside, since they run 3 pixels
// beyond the viewports.
int boxOf(int x, int y) {
  for (int k = 0; k < 6; ++k) {
    if (kBoxes[k].view.contains(x, y)) return k;
  }
  return -1;
}

class ResultsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    createResultGrids(records);
    prepareScreen(screen);
  }

  // The main screen as the panel finds it: a background and the six frame outlines, each 3 pixels
  // outside its viewport.
  static void prepareScreen(ScreenDevice& s) {
    s.openScreen();
    s.fillBox(Point{0, 0}, Point{639, 479}, kBackground);
    for (const ResultFrame& frame : resultFrames) {
      s.drawBox(Point{static_cast<double>(frame.left), static_cast<double>(frame.top)},
                Point{static_cast<double>(frame.left + kFrameWidth),
                      static_cast<double>(frame.top + kFrameHeight)},
                kFrameColour);
    }
    // 14 is none of the colours expected in a viewport (7, 11 and 2), so a plot made without
    // setting its colour would fail the pixel counts.
    s.setColor(14);
  }

  // A different surface in every grid, so that a plot in the wrong box shows.
  void fillDistinct() {
    float level = -1.5f;
    for (ResultGrid* grid : records.grids.inOrder()) {
      for (int i = 0; i < grid->points; ++i) {
        for (int j = 0; j < grid->points; ++j) {
          // The sine stays within 1, so a surface strays at most 0.4 from its level, while
          // successive levels lie 0.5 apart.
          grid->at(i, j, 0) = level + 0.4f * static_cast<float>(std::sin(i - j));
          // The deflection is plotted 130 times larger: keep it to a visible height.
          if (grid == &records.grids.w) grid->at(i, j, 0) /= 100;
          grid->at(i, j, 1) = 50;  // never the Total
        }
      }
      level += 0.5f;
    }
  }

  // The pixels of box k as a plot of `key` alone (and the load over the deflection) would leave
  // them.
  std::vector<std::uint8_t> expectedBox(int k) {
    // A separate screen and projection keep the reference free of whatever showResults left in the
    // fixture's.
    ScreenDevice alone;
    prepareScreen(alone);
    IsoProjection own;
    const PixelRect& v = kBoxes[k].view;
    alone.setColor(11);
    plotSurface(alone, records, own, kBoxes[k].key, 1, v.left, v.top, v.right, v.bottom);
    // The load is drawn with clear 0, since clearing again would wipe out the deflection already
    // in the box.
    if (k == 5) {
      alone.setColor(2);
      plotSurface(alone, records, own, "qf", 0, v.left, v.top, v.right, v.bottom);
    }
    return boxPixels(alone, k);
  }

  static std::vector<std::uint8_t> boxPixels(const ScreenDevice& s, int k) {
    std::vector<std::uint8_t> out;
    const PixelRect& v = kBoxes[k].view;
    for (int y = v.top; y <= v.bottom; ++y) {
      for (int x = v.left; x <= v.right; ++x) out.push_back(s.pixel(x, y));
    }
    return out;
  }

  static int count(const std::vector<std::uint8_t>& pixels, std::uint8_t colour) {
    int n = 0;
    for (std::uint8_t p : pixels) n += p == colour;
    return n;
  }

  // Every pixel outside the six viewports is as prepareScreen left it.
  void expectOutsideUntouched() const {
    ScreenDevice untouched;
    prepareScreen(untouched);
    int changed = 0;
    for (int y = 0; y < ScreenDevice::kHeight; ++y) {
      for (int x = 0; x < ScreenDevice::kWidth; ++x) {
        if (boxOf(x, y) < 0 && screen.pixel(x, y) != untouched.pixel(x, y)) ++changed;
      }
    }
    EXPECT_EQ(changed, 0) << "pixels changed outside the viewports (frames included)";
  }

  ScreenDevice screen;
  SharedRecords records;
  IsoProjection projection;
};

// For box 0 the checks hold with a frame starting at 185 and 220 wide: 188 = 185 + 3 and 402 = 185
// + 220 - 3.
TEST(ResultsPanelLayout, ViewportsLieThreePixelsInsideTheFrames) {
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(kBoxes[k].view.left, resultFrames[k].left + 3) << k;
    EXPECT_EQ(kBoxes[k].view.top, resultFrames[k].top + 3) << k;
    EXPECT_EQ(kBoxes[k].view.right, resultFrames[k].left + kFrameWidth - 3) << k;
    EXPECT_EQ(kBoxes[k].view.bottom, resultFrames[k].top + kFrameHeight - 3) << k;
  }
}

TEST_F(ResultsPanelTest, EachBoxShowsItsQuantityAndTheLoadGoesOverTheDeflection) {
  fillDistinct();
  showResults(screen, records, projection);
  expectOutsideUntouched();
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("box " + std::to_string(k) + " (" + std::string(kBoxes[k].key) + ")");
    const std::vector<std::uint8_t> pixels = boxPixels(screen, k);
    EXPECT_EQ(pixels, expectedBox(k));
    // The three counts must add up to the whole box; a pixel still in the background's 4 or the
    // frame's 15 would make the sum fall short.
    EXPECT_EQ(count(pixels, 7) + count(pixels, 11) + count(pixels, 2),
              static_cast<int>(pixels.size()))
        << "cleared to 7, drawn in 11 and the load in 2";
    EXPECT_GT(count(pixels, 11), 300);
    if (k == 5) {
      EXPECT_GT(count(pixels, 2), 300);
    } else {
      EXPECT_EQ(count(pixels, 2), 0) << "the load is drawn only over the deflection";
    }
  }
}

TEST_F(ResultsPanelTest, LeavesTheDeflectionBoxAndTheLoadColourSet) {
  showResults(screen, records, projection);
  EXPECT_EQ(screen.state.currentColour, 2);
  EXPECT_EQ(screen.state.view.left, 418);
  EXPECT_EQ(screen.state.view.top, 333);
  EXPECT_EQ(screen.state.view.right, 632);
  EXPECT_EQ(screen.state.view.bottom, 452);
  ASSERT_TRUE(screen.state.windowSet);
  EXPECT_NEAR(screen.state.windowLeft, -6.75, 0.005);
  EXPECT_NEAR(screen.state.windowTop, 9.56, 0.005);
  // 0.5235988 is pi / 6 in single, that is 30 degrees.
  EXPECT_EQ(projection.isoAngleX, 0.5235988f);
  EXPECT_EQ(projection.isoAngleY, 0.5235988f);
}

TEST_F(ResultsPanelTest, AllZeroShowsFlatGridsWithTheLoadOverTheLast) {
  showResults(screen, records, projection);
  expectOutsideUntouched();
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("box " + std::to_string(k));
    // A flat grid in the box: what a plot of a name with no grid draws.
    ScreenDevice flat;
    prepareScreen(flat);
    IsoProjection own;
    const PixelRect& v = kBoxes[k].view;
    flat.setColor(11);
    plotSurface(flat, records, own, "none", 1, v.left, v.top, v.right, v.bottom);
    std::vector<std::uint8_t> expected = boxPixels(flat, k);
    // Guards the comparison below: two boxes without any lines would also be equal.
    ASSERT_GT(count(expected, 11), 300);
    // The flat load grid covers the flat deflection grid line for line.
    if (k == 5) {
      for (std::uint8_t& p : expected) p = p == 11 ? 2 : p;
    }
    EXPECT_EQ(boxPixels(screen, k), expected);
  }
}

// On a pool, the boxes of a fine grid are drawn at once, each on a screen of its own: the pixels,
// the screen's state, the working point and the projection are the plots' in turn, bit for bit,
// on plates of other sides and grids, and on pools of every size (one of no threads).
TEST_F(ResultsPanelTest, OnAPoolTheBoxesAreTheSameAsDrawnInTurn) {
  struct {
    float sideA, sideB, divisions;
  } plates[] = {{5, 5, 44}, {6, 4, 61}, {3, 7.5f, 120}, {5, 5, 200}};
  for (const auto& p : plates) {
    records.plate.sideA = p.sideA;
    records.plate.sideB = p.sideB;
    records.plate.divisions = p.divisions;
    createResultGrids(records);
    fillDistinct();
    prepareScreen(screen);
    IsoProjection inTurn;
    showResults(screen, records, inTurn);
    const ScreenDevice& expected = screen;
    const float expectedX = records.gridX, expectedY = records.gridY;
    for (const unsigned threads : {0u, 1u, 3u, 8u}) {
      SCOPED_TRACE("sides " + std::to_string(p.sideA) + " x " + std::to_string(p.sideB) +
                   ", divisions " + std::to_string(p.divisions) + ", " + std::to_string(threads) +
                   " threads");
      WorkerPool pool(threads);
      ScreenDevice onPool;
      prepareScreen(onPool);
      IsoProjection projection;
      records.gridX = records.gridY = -1;
      showResults(onPool, records, projection, &pool);
      EXPECT_EQ(onPool.pixels, expected.pixels);
      EXPECT_EQ(onPool.state, expected.state);
      EXPECT_EQ(records.gridX, expectedX);
      EXPECT_EQ(records.gridY, expectedY);
      EXPECT_EQ(projection.isoAngleX, inTurn.isoAngleX);
      EXPECT_EQ(projection.isoAngleY, inTurn.isoAngleY);
    }
    EXPECT_GT(count(boxPixels(screen, 5), 2), 300) << "the load over the deflection";
  }
}

TEST_F(ResultsPanelTest, OddPlatesDrawNothingOutsideTheBoxes) {
  struct {
    float sideA, divisions;
  } plates[] = {{9, 0}, {0, 8}, {0, 0}, {9, -1}};
  for (const auto& p : plates) {
    SCOPED_TRACE("sideA " + std::to_string(p.sideA) + ", divisions " + std::to_string(p.divisions));
    // The plate is changed before createResultGrids, which sizes the grids from its divisions. The
    // screen is prepared anew each time, so that nothing drawn for the previous plate is counted.
    records.plate.sideA = p.sideA;
    records.plate.divisions = p.divisions;
    createResultGrids(records);
    fillDistinct();
    prepareScreen(screen);
    showResults(screen, records, projection);
    expectOutsideUntouched();
    for (int k = 0; k < 6; ++k) {
      const std::vector<std::uint8_t> pixels = boxPixels(screen, k);
      // Either colour will do, since in box 5 the load can cover the deflection entirely, as it
      // does when both are flat.
      EXPECT_GT(count(pixels, 11) + count(pixels, 2), 0) << "box " << k;
    }
    EXPECT_EQ(screen.state.currentColour, 2);
  }
}

}  // namespace
}  // namespace placas

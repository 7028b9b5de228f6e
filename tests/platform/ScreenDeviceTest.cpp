#include "platform/ScreenDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace placas {
namespace {

class ScreenDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.openScreen(); }

  int countColour(int colour) const {
    int n = 0;
    for (auto p : screen.pixels) n += (p == colour);
    return n;
  }
  // The set of pixels of a colour, for shape comparisons.
  std::set<std::pair<int, int>> pixelsOf(int colour) const {
    std::set<std::pair<int, int>> found;
    for (int y = 0; y < ScreenDevice::kHeight; ++y)
      for (int x = 0; x < ScreenDevice::kWidth; ++x)
        if (screen.pixel(x, y) == colour) found.insert({x, y});
    return found;
  }

  ScreenDevice screen;
};

TEST_F(ScreenDeviceTest, OpenScreenClearsToColourZero) {
  screen.fillBox({0, 0}, {639, 479}, 5);
  screen.openScreen();
  EXPECT_EQ(countColour(0), 640 * 480);
}

TEST_F(ScreenDeviceTest, FillBoxIncludesBothCornersInEitherOrder) {
  screen.fillBox({30, 20}, {10, 40}, 4);
  EXPECT_EQ(countColour(4), 21 * 21);
  EXPECT_EQ(screen.pixel(10, 20), 4);
  EXPECT_EQ(screen.pixel(30, 40), 4);
  EXPECT_EQ(screen.pixel(31, 40), 0);
  EXPECT_EQ(screen.pixel(30, 41), 0);
}

TEST_F(ScreenDeviceTest, DrawBoxIsTheOutlineOnly) {
  screen.drawBox({185, 60}, {405, 185}, 8);
  EXPECT_EQ(screen.pixel(185, 60), 8);
  EXPECT_EQ(screen.pixel(405, 185), 8);
  EXPECT_EQ(screen.pixel(405, 60), 8);
  EXPECT_EQ(screen.pixel(185, 185), 8);
  EXPECT_EQ(screen.pixel(186, 61), 0);
  EXPECT_EQ(countColour(8), 2 * 221 + 2 * 124);
}

TEST_F(ScreenDeviceTest, ViewportClipsEveryPrimitiveCornersIncluded) {
  screen.setView(10, 10, 20, 20);
  screen.fillBox({0, 0}, {639, 479}, 3);
  EXPECT_EQ(countColour(3), 11 * 11);
  EXPECT_EQ(screen.pixel(10, 10), 3);
  EXPECT_EQ(screen.pixel(20, 20), 3);
  EXPECT_EQ(screen.pixel(9, 10), 0);
  EXPECT_EQ(screen.pixel(21, 20), 0);

  screen.drawLine({0, 15}, {639, 15}, 5);
  EXPECT_EQ(countColour(5), 11);
  screen.setColor(6);
  screen.plotPoint({5, 5});
  screen.plotPoint({15, 15});
  EXPECT_EQ(countColour(6), 1);
}

TEST_F(ScreenDeviceTest, TextIsNeverClippedByTheViewport) {
  screen.setView(0, 0, 5, 5);
  screen.setColor(15);
  screen.locate(10, 10);
  screen.printText("\xDB", TextEnd::Stay);  // full block
  EXPECT_EQ(screen.pixel(72, 144), 15);
  EXPECT_EQ(screen.pixel(79, 159), 15);
}

TEST_F(ScreenDeviceTest, CartesianWindowMapsCornersOntoTheViewport) {
  screen.setView(100, 100, 199, 149);
  screen.setWindow(0, 0, 99, 49);
  screen.setColor(9);
  screen.plotPoint({0, 0});
  EXPECT_EQ(screen.pixel(100, 149), 9) << "y1 is the bottom edge";
  screen.plotPoint({99, 49});
  EXPECT_EQ(screen.pixel(199, 100), 9) << "y2 is the top edge";
  screen.plotPoint({49.5, 24.5});
  EXPECT_EQ(screen.pixel(150, 124), 9) << "149.5 -> 150 and 124.5 -> 124: halves go to even";
}

TEST_F(ScreenDeviceTest, WindowFillCoversTheWholeViewport) {
  // As the result frames are cleared: a 1..3 window over a frame's inside.
  screen.setView(418, 333, 632, 452);
  screen.setWindow(1, 1, 3, 3);
  screen.fillBox({1, 1}, {3, 3}, 7);
  EXPECT_EQ(countColour(7), 215 * 120);
  EXPECT_EQ(screen.pixel(418, 333), 7);
  EXPECT_EQ(screen.pixel(632, 452), 7);
}

TEST_F(ScreenDeviceTest, ResetWindowAndViewGiveScreenPixelsAgain) {
  screen.setView(100, 100, 199, 149);
  screen.setWindow(0, 0, 1, 1);
  screen.resetView();
  screen.resetWindow();
  screen.fillBox({0, 0}, {639, 479}, 2);
  EXPECT_EQ(countColour(2), 640 * 480);
}

struct LineCase {
  int x1, y1, x2, y2;
};

class LineOctantTest : public ScreenDeviceTest, public ::testing::WithParamInterface<LineCase> {};

// Every octant: both ends drawn, one pixel per step of the major axis, each pixel within half a
// pixel of the ideal line, and the pixels form an unbroken chain.
TEST_P(LineOctantTest, LineIsAnUnbrokenChainCloseToTheIdealLine) {
  const LineCase c = GetParam();
  screen.drawLine({double(c.x1), double(c.y1)}, {double(c.x2), double(c.y2)}, 12);
  const auto drawn = pixelsOf(12);
  const int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  EXPECT_EQ(drawn.size(), static_cast<std::size_t>(steps + 1));
  EXPECT_TRUE(drawn.count({c.x1, c.y1}));
  EXPECT_TRUE(drawn.count({c.x2, c.y2}));
  for (auto [x, y] : drawn) {
    // Distance along the minor axis from the ideal line.
    if (steps == 0) {
      EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x1, c.y1));
    } else if (std::abs(dx) >= std::abs(dy)) {
      const double ideal = c.y1 + double(dy) * (x - c.x1) / dx;
      EXPECT_LE(std::abs(y - ideal), 0.5 + 1e-9) << x << "," << y;
    } else {
      const double ideal = c.x1 + double(dx) * (y - c.y1) / dy;
      EXPECT_LE(std::abs(x - ideal), 0.5 + 1e-9) << x << "," << y;
    }
    bool linked = (x == c.x1 && y == c.y1);
    for (int ox = -1; ox <= 1 && !linked; ++ox)
      for (int oy = -1; oy <= 1 && !linked; ++oy)
        if ((ox || oy) && drawn.count({x + ox, y + oy})) linked = true;
    EXPECT_TRUE(linked) << x << "," << y;
  }
  EXPECT_EQ(screen.state.lastPoint.x, c.x2);
  EXPECT_EQ(screen.state.lastPoint.y, c.y2);
}

INSTANTIATE_TEST_SUITE_P(AllOctants, LineOctantTest,
                         ::testing::Values(LineCase{100, 100, 160, 120},  // shallow, right-down
                                           LineCase{100, 100, 120, 160},  // steep, right-down
                                           LineCase{100, 100, 80, 160},   // steep, left-down
                                           LineCase{100, 100, 40, 120},   // shallow, left-down
                                           LineCase{100, 100, 40, 80},    // shallow, left-up
                                           LineCase{100, 100, 80, 40},    // steep, left-up
                                           LineCase{100, 100, 120, 40},   // steep, right-up
                                           LineCase{100, 100, 160, 80},   // shallow, right-up
                                           LineCase{100, 100, 150, 150},  // diagonal
                                           LineCase{100, 100, 100, 100},  // a single point
                                           LineCase{5, 7, 5, 300},        // vertical
                                           LineCase{600, 7, 5, 7}));      // horizontal

TEST_F(ScreenDeviceTest, LineFromFarOutsideKeepsItsDirection) {
  // A line from a point a million pixels away still crosses the screen where it should.
  screen.drawLine({-1.0e9, 100}, {1.0e9, 100}, 4);
  EXPECT_EQ(countColour(4), 640);
  for (int x = 0; x < 640; ++x) EXPECT_EQ(screen.pixel(x, 100), 4);
}

// The pixels of a line between whole end points in a viewport, each found on its own: at step k
// along the major axis, the minor coordinate moves (2 k minor + major) / (2 major) steps, rounded
// down. The device carries that quotient from step to step; it must land on the same pixels.
std::set<std::pair<int, int>> linePixels(int ax, int ay, int bx, int by, int left, int top,
                                         int right, int bottom) {
  const long dx = bx - ax, dy = by - ay;
  const bool alongX = std::labs(dx) >= std::labs(dy);
  const long major = alongX ? std::labs(dx) : std::labs(dy);
  const long minor = alongX ? std::labs(dy) : std::labs(dx);
  const int majorSign = (alongX ? dx : dy) < 0 ? -1 : 1;
  const int minorSign = (alongX ? dy : dx) < 0 ? -1 : 1;
  std::set<std::pair<int, int>> found;
  for (long k = 0; k <= major; ++k) {
    const long offset = major == 0 ? 0 : (2 * k * minor + major) / (2 * major);
    const long a = (alongX ? ax : ay) + majorSign * k;
    const long b = (alongX ? ay : ax) + minorSign * offset;
    const long x = alongX ? a : b, y = alongX ? b : a;
    if (x >= left && x <= right && y >= top && y <= bottom) {
      found.insert({static_cast<int>(x), static_cast<int>(y)});
    }
  }
  return found;
}

TEST_F(ScreenDeviceTest, LinesLandOnTheMidpointPixelsInAnyViewport) {
  std::srand(2026);
  const auto any = [](int low, int high) { return low + std::rand() % (high - low + 1); };
  for (int line = 0; line < 3000; ++line) {
    const int left = any(0, 300), top = any(0, 200);
    const int right = any(left, 639), bottom = any(top, 479);
    // Ends on the screen, well off it, or on a viewport edge.
    const int ax = any(-2000, 2600), ay = any(-2000, 2400);
    const int bx = line % 3 == 0 ? left : any(-300, 900), by = line % 5 == 0 ? top : any(-300, 800);
    screen.openScreen();
    screen.setView(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                   static_cast<float>(bottom));
    screen.drawLine({double(ax), double(ay)}, {double(bx), double(by)}, 4);
    ASSERT_EQ(pixelsOf(4), linePixels(ax, ay, bx, by, left, top, right, bottom))
        << "(" << ax << ", " << ay << ") to (" << bx << ", " << by << ") in " << left << "," << top
        << " - " << right << "," << bottom;
  }
}

TEST_F(ScreenDeviceTest, NonFiniteCoordinatesDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  screen.setColor(5);
  screen.drawLine({nan, 10}, {100, 100}, 5);
  screen.drawLine({10, 10}, {inf, 100}, 5);
  screen.fillBox({nan, 0}, {100, 100}, 5);
  screen.plotPoint({inf, -inf});
  screen.lineTo({50, 50});  // from the non-finite last point
  screen.setView(10, 10, 100, 100);
  screen.setWindow(0, 0, 0, 0);  // a window of no width: every coordinate becomes 0/0
  screen.fillBox({0, 0}, {1, 1}, 5);
  screen.plotPoint({0, 0});
  EXPECT_EQ(countColour(5), 0);
}

TEST_F(ScreenDeviceTest, LineToStartsAtTheLastPointOfAnyOperation) {
  screen.fillBox({10, 10}, {20, 20}, 1);
  screen.lineTo({30, 20}, 2);
  EXPECT_EQ(screen.pixel(21, 20), 2);
  EXPECT_EQ(screen.pixel(30, 20), 2);
  screen.setColor(3);
  screen.lineTo({30, 30});  // colour -1: the current colour
  EXPECT_EQ(screen.pixel(30, 25), 3);
}

// --- Text ---

TEST_F(ScreenDeviceTest, TextCellsMapRowAndColumnToPixels) {
  screen.fillBox({0, 0}, {639, 479}, 7);
  screen.setColor(14);
  screen.locate(5, 12);
  screen.printText("\xDB", TextEnd::Stay);
  // Row 5 covers pixel rows 64..79, column 12 pixel columns 88..95.
  EXPECT_EQ(screen.pixel(88, 64), 14);
  EXPECT_EQ(screen.pixel(95, 79), 14);
  EXPECT_EQ(screen.pixel(87, 64), 7);
  EXPECT_EQ(screen.pixel(96, 64), 7);
  EXPECT_EQ(screen.pixel(88, 63), 7);
  EXPECT_EQ(screen.pixel(88, 80), 7);
  EXPECT_EQ(screen.state.textRow, 5);
  EXPECT_EQ(screen.state.textColumn, 13);
}

TEST_F(ScreenDeviceTest, GlyphsPaintTheRestOfTheirCellInColourZero) {
  screen.fillBox({0, 0}, {639, 479}, 7);
  screen.setColor(15);
  screen.locate(1, 1);
  screen.printText("A ", TextEnd::Stay);
  int ink = 0, zero = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      ink += screen.pixel(x, y) == 15;
      zero += screen.pixel(x, y) == 0;
    }
  EXPECT_GT(ink, 10);
  EXPECT_EQ(ink + zero, 256) << "no background colour 7 may survive inside the two cells";
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) EXPECT_EQ(screen.pixel(x, y), 0) << "the blank cell";
}

TEST_F(ScreenDeviceTest, PrintEndsNewlineStayAndNextZone) {
  screen.locate(3, 5);
  screen.printText("abc", TextEnd::Stay);
  EXPECT_EQ(screen.state.textRow, 3);
  EXPECT_EQ(screen.state.textColumn, 8);
  screen.printText("de", TextEnd::Newline);
  EXPECT_EQ(screen.state.textRow, 4);
  EXPECT_EQ(screen.state.textColumn, 1);

  struct {
    int startColumn;
    std::string text;
    int expectedColumn;
  } zones[] = {
      {1, "Lado a (m.)", 15},     // 11 characters: 3 blanks to column 15
      {1, "", 15},                // an empty item still moves a whole zone
      {1, "12345678901234", 29},  // exactly one zone: a whole zone of blanks follows
      {15, "x", 29},
      {60, "x", 71},  // 60 characters: 10 blanks
  };
  for (const auto& z : zones) {
    screen.locate(10, z.startColumn);
    screen.printText(z.text, TextEnd::NextZone);
    EXPECT_EQ(screen.state.textColumn, z.expectedColumn) << z.text << " from " << z.startColumn;
  }
}

TEST_F(ScreenDeviceTest, NewlineOnTheLastRowStaysThere) {
  screen.locate(30, 1);
  screen.printText("x", TextEnd::Newline);
  EXPECT_EQ(screen.state.textRow, 30);
  EXPECT_EQ(screen.state.textColumn, 1);
}

TEST_F(ScreenDeviceTest, TextPastColumnEightyGoesOnOnTheNextRow) {
  screen.setColor(15);
  screen.locate(2, 80);
  screen.printText("\xDB\xDB", TextEnd::Stay);
  EXPECT_EQ(screen.pixel(79 * 8, 16), 15);
  EXPECT_EQ(screen.pixel(0, 32), 15);
  EXPECT_EQ(screen.state.textRow, 3);
  EXPECT_EQ(screen.state.textColumn, 2);
}

TEST_F(ScreenDeviceTest, LocateTakesNearestWholeValuesWithinTheGrid) {
  screen.locate(2.5f, 3.5f);  // halves to even
  EXPECT_EQ(screen.state.textRow, 2);
  EXPECT_EQ(screen.state.textColumn, 4);
  screen.locate(99, -5);
  EXPECT_EQ(screen.state.textRow, 30);
  EXPECT_EQ(screen.state.textColumn, 1);
}

// --- Macros ---

struct MoveCase {
  std::string macro;
  int endX, endY;  // pen position after the move from (100, 100)
  int pixelsDrawn;
};

class MacroMoveTest : public ScreenDeviceTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MacroMoveTest, MovesFromTheLastPointByTheirCount) {
  const MoveCase c = GetParam();
  screen.drawMacro("BM100,100C9");
  screen.drawMacro(c.macro);
  EXPECT_DOUBLE_EQ(screen.state.lastPoint.x, c.endX) << c.macro;
  EXPECT_DOUBLE_EQ(screen.state.lastPoint.y, c.endY) << c.macro;
  EXPECT_EQ(countColour(9), c.pixelsDrawn) << c.macro;
}

INSTANTIATE_TEST_SUITE_P(
    Directions, MacroMoveTest,
    ::testing::Values(MoveCase{"U5", 100, 95, 6}, MoveCase{"D5", 100, 105, 6},
                      MoveCase{"L5", 95, 100, 6}, MoveCase{"R5", 105, 100, 6},
                      MoveCase{"E3", 103, 97, 4}, MoveCase{"F3", 103, 103, 4},
                      MoveCase{"G3", 97, 103, 4}, MoveCase{"H3", 97, 97, 4},
                      MoveCase{"U", 100, 99, 2}, MoveCase{"R", 101, 100, 2},  // no count means 1
                      MoveCase{"BR7", 107, 100, 0}, MoveCase{"BBR1", 101, 100, 0},
                      MoveCase{"BU", 100, 99, 0}, MoveCase{"R 203", 303, 100, 204},
                      MoveCase{"S8R3", 106, 100, 7},         // a unit of two pixels
                      MoveCase{"S 4 D 2 R 2", 102, 102, 5},  // blanks ignored
                      MoveCase{"BM 230, 37", 230, 37, 0}, MoveCase{"M110,100", 110, 100, 11},
                      MoveCase{"TA90R4", 100, 96, 5},  // turned a quarter: right goes up
                      MoveCase{"BR2BD2BL2", 100, 102, 0}));

TEST_F(ScreenDeviceTest, MacroStateSurvivesBetweenCalls) {
  screen.drawMacro("S8C4BM10,10");
  screen.drawMacro("R2");  // scale and colour kept: 4 pixels of colour 4
  EXPECT_EQ(screen.state.lastPoint.x, 14);
  EXPECT_EQ(countColour(4), 5);
  EXPECT_EQ(screen.state.pen.colour, 4);
  EXPECT_EQ(screen.state.pen.scale, 8);
}

TEST_F(ScreenDeviceTest, MacroNumbersMayCarryASign) {
  screen.drawMacro("C 3BM 50, 60R-2");  // a negative count runs the other way
  EXPECT_EQ(screen.state.lastPoint.x, 48);
  EXPECT_EQ(screen.state.pen.colour, 3);
}

TEST_F(ScreenDeviceTest, PaintFillsUpToTheBorderColour) {
  screen.fillBox({0, 0}, {639, 479}, 7);
  screen.drawBox({50, 50}, {60, 58}, 1);
  screen.drawMacro("BM55,54P4,1");
  EXPECT_EQ(countColour(4), 9 * 7);
  EXPECT_EQ(screen.pixel(49, 54), 7) << "the fill stays inside the border";
  EXPECT_EQ(screen.pixel(50, 54), 1) << "the border keeps its colour";
}

TEST_F(ScreenDeviceTest, PaintDoesNotLeakThroughADiagonalGap) {
  // A closed diamond drawn with diagonal moves: its pixels touch only at corners.
  screen.fillBox({0, 0}, {639, 479}, 7);
  screen.drawMacro("C2BM100,90F10G10H10E10");
  screen.drawMacro("BM100,100P5,2");
  const int inside = countColour(5);
  EXPECT_GT(inside, 100);
  EXPECT_LT(inside, 21 * 21);
  EXPECT_EQ(screen.pixel(0, 0), 7);
  EXPECT_EQ(screen.pixel(100, 80), 7);
}

TEST_F(ScreenDeviceTest, PaintOverAnAreaAlreadyOfTheFillColourStops) {
  // A fill stopped by its own colour cannot spread over an inside of that colour.
  screen.fillBox({0, 0}, {639, 479}, 7);
  screen.drawMacro("BM10,10P7,7");
  EXPECT_EQ(countColour(7), 640 * 480);
  screen.drawMacro("BM10,10P3,1");
  EXPECT_EQ(countColour(3), 640 * 480) << "with no border the fill takes the whole screen";
}

// Each fill starts with nothing reached, whatever the fills before it reached and in whatever
// viewport: the same inside is filled whole again, from a viewport of another width and back.
TEST_F(ScreenDeviceTest, PaintAfterPaintReachesTheSameRegionAgain) {
  screen.fillBox({0, 0}, {639, 479}, 7);
  screen.drawBox({50, 50}, {60, 58}, 1);
  const struct {
    PixelRect view;
    int fill;
  } fills[] = {{{0, 0, 639, 479}, 4},
               {{40, 40, 200, 200}, 5},
               {{0, 0, 639, 479}, 6},
               {{52, 52, 57, 56}, 9},
               {{0, 0, 639, 479}, 10}};
  for (const auto& f : fills) {
    screen.setView(f.view.left, f.view.top, f.view.right, f.view.bottom);
    screen.drawMacro("BM55,54P" + std::to_string(f.fill) + ",1");
    const int expected = f.view.right - f.view.left < 100 ? 6 * 5 : 9 * 7;
    EXPECT_EQ(countColour(f.fill), expected) << "fill " << f.fill;
  }
  screen.resetView();
  screen.drawMacro("BM0,0P3,1");
  EXPECT_EQ(countColour(3), 640 * 480 - 11 * 9) << "the outside, the box's 11 x 9 left alone";
}

// The fill against the plainest one: a breadth-first walk from the start over the 4-neighbours
// inside the viewport that are not of the border's colour, as the pixels were before it. Random
// screens of scattered border pixels, in random viewports (widths on and off a multiple of 64,
// single rows and columns), many fills in turn on one screen, the fill colour the border's too.
TEST_F(ScreenDeviceTest, PaintFillsTheRegionAPlainWalkFinds) {
  std::mt19937 random(2026);
  const auto below = [&random](int n) { return static_cast<int>(random() % n); };
  for (int screenNumber = 0; screenNumber < 60; ++screenNumber) {
    if (screenNumber % 2 == 0) {
      const int borderShare = 20 + below(50);  // percent of border-coloured pixels
      for (std::uint8_t& p : screen.pixels)
        p = static_cast<std::uint8_t>(below(100) < borderShare ? 1 : 2 + below(3));
    } else {
      // A maze: every other row a wall with a few one-pixel gaps, so that the region beyond a
      // gap is reached only through that one pixel.
      for (int py = 0; py < 480; ++py) {
        for (int px = 0; px < 640; ++px)
          screen.pixels[py * 640 + px] = static_cast<std::uint8_t>(py % 2 == 0 ? 1 : 2 + below(3));
        for (int gap = 0; py % 2 == 0 && gap < 3; ++gap)
          screen.pixels[py * 640 + below(640)] = static_cast<std::uint8_t>(2 + below(3));
      }
    }
    for (int fillNumber = 0; fillNumber < 6; ++fillNumber) {
      const int left = below(640), top = below(480);
      const int right = std::min(639, left + (below(4) == 0 ? 0 : below(400)));
      const int bottom = std::min(479, top + (below(4) == 0 ? 0 : below(300)));
      const int x = left + below(right - left + 1), y = top + below(bottom - top + 1);
      const int border = below(3) == 0 ? 2 + below(3) : 1;
      const int fill = below(4) == 0 ? border : below(16);

      std::vector<std::uint8_t> expected = screen.pixels;
      std::vector<char> seen(expected.size(), 0);
      std::vector<std::pair<int, int>> queue;
      const auto visit = [&](int px, int py) {
        if (px < left || px > right || py < top || py > bottom) return;
        const std::size_t at = static_cast<std::size_t>(py) * 640 + px;
        if (seen[at] || screen.pixels[at] == border) return;
        seen[at] = 1;
        queue.push_back({px, py});
      };
      visit(x, y);
      for (std::size_t k = 0; k < queue.size(); ++k) {
        const auto [px, py] = queue[k];
        expected[static_cast<std::size_t>(py) * 640 + px] = static_cast<std::uint8_t>(fill);
        visit(px - 1, py);
        visit(px + 1, py);
        visit(px, py - 1);
        visit(px, py + 1);
      }

      screen.setView(left, top, right, bottom);
      screen.drawMacro("BM" + std::to_string(x) + "," + std::to_string(y) + "P" +
                       std::to_string(fill) + "," + std::to_string(border));
      ASSERT_EQ(screen.pixels, expected)
          << "screen " << screenNumber << ", fill " << fillNumber << " from " << x << "," << y
          << " in " << left << "," << top << " - " << right << "," << bottom;
    }
  }
}

// Macro numbers are read as the nearest double to their text, as strtod reads them, however many
// digits and places they have.
TEST_F(ScreenDeviceTest, MacroNumbersAreTheNearestDoubleToTheirText) {
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "+7",
                                    "4",
                                    "0.1",
                                    "0.3",
                                    "2.675",
                                    ".5",
                                    "5.",
                                    "-12.75",
                                    "123456789012345",
                                    "1234567890123456",
                                    "0.000000000000001",
                                    "9007199254740993",
                                    "99999999999999999999.5",
                                    "1.0000000000000002"};
  std::mt19937_64 random(13);
  for (int k = 0; k < 20000; ++k) {
    std::string text = (random() % 4 == 0) ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 19);
    const int point = static_cast<int>(random() % (digits + 2));  // past the end: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    screen.drawMacro("S" + text);
    const double expected = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(screen.state.pen.scale, expected) << text;
    ASSERT_EQ(std::signbit(screen.state.pen.scale), std::signbit(expected)) << text;
  }
}

TEST_F(ScreenDeviceTest, PaintIsClippedToTheViewport) {
  screen.setView(0, 0, 9, 9);
  screen.drawMacro("BM5,5P6,15");
  EXPECT_EQ(countColour(6), 100);
}

// --- Keyboard ---

TEST_F(ScreenDeviceTest, KeysComeInTheOrderTypedAndReadKeyNeverWaits) {
  EXPECT_EQ(screen.readKey(), "");
  screen.typeKey("1");
  screen.typeKey(std::string("\0M", 2));
  screen.typeKey("\r");
  EXPECT_EQ(screen.readKey(), "1");
  EXPECT_EQ(screen.readKey(), std::string("\0M", 2));
  EXPECT_EQ(screen.readKey(), "\r");
  EXPECT_EQ(screen.readKey(), "");
}

TEST_F(ScreenDeviceTest, WaitKeyWithNothingLeftToReadGivesEsc) {
  screen.typeKey("x");
  EXPECT_EQ(screen.waitKey(), "x");
  EXPECT_EQ(screen.waitKey(), "\x1b");
}

TEST_F(ScreenDeviceTest, PaletteComponentsScaleFromSixBits) {
  std::array<std::int32_t, 16> values{};
  values[9] = 4068883;  // red 19, green 22, blue 62
  values[15] = 4144959;
  screen.setPalette(values);
  EXPECT_EQ(screen.rgbOf(9), (std::array<std::uint8_t, 3>{77, 89, 251}));
  EXPECT_EQ(screen.rgbOf(15), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(screen.rgbOf(0), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace placas

namespace placas {
namespace {

// The region a fill should take: the start's 4-connected neighbours, as the pixels were, that are
// in the viewport and not of the border's colour, found one pixel at a time.
std::vector<std::uint8_t> filledByReference(std::vector<std::uint8_t> pixels, const PixelRect& view,
                                            int x, int y, int fill, int border) {
  std::vector<bool> reached(pixels.size(), false);
  std::vector<std::pair<int, int>> todo{{x, y}};
  while (!todo.empty()) {
    const auto [px, py] = todo.back();
    todo.pop_back();
    if (!view.contains(px, py)) continue;
    const std::size_t at = static_cast<std::size_t>(py) * ScreenDevice::kWidth + px;
    if (reached[at] || pixels[at] == border) continue;
    reached[at] = true;
    pixels[at] = static_cast<std::uint8_t>(fill);
    todo.insert(todo.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
  }
  return pixels;
}

TEST(ScreenDeviceFill, FillsTheSameRegionAsAPixelByPixelSearchOnRandomPictures) {
  std::mt19937 random(11);
  ScreenDevice screen;
  for (int picture = 0; picture < 300; ++picture) {
    screen.openScreen();
    // Scattered pixels of four colours, denser or sparser, so that regions are mazes, islands,
    // holes and diagonal gaps; the fill's colour is also among them, and sometimes the border's.
    std::uniform_int_distribution<int> density(1, 9), colour(0, 3);
    const int borderShare = density(random);
    for (std::uint8_t& p : screen.pixels)
      p = static_cast<std::uint8_t>(density(random) <= borderShare ? 1 : colour(random));
    std::uniform_int_distribution<int> across(0, ScreenDevice::kWidth - 1),
        down(0, ScreenDevice::kHeight - 1);
    if (picture % 3 != 0) {
      screen.setView(static_cast<float>(across(random)), static_cast<float>(down(random)),
                     static_cast<float>(across(random)), static_cast<float>(down(random)));
    }
    const int fill = picture % 7 == 0 ? 1 : colour(random);
    const int x = across(random), y = down(random);
    const std::vector<std::uint8_t> expected =
        filledByReference(screen.pixels, screen.state.view, x, y, fill, 1);
    screen.drawMacro("BM" + std::to_string(x) + "," + std::to_string(y) + "P" +
                     std::to_string(fill) + ",1");
    ASSERT_EQ(screen.pixels, expected) << "picture " << picture;
  }
}

}  // namespace
}  // namespace placas

namespace placas {
namespace {

// The pixels of a line from (ax, ay) to (bx, by), whole pixels: at each step k along the longer
// axis, the pixel (2 k minor + major) / (2 major) steps along the other, rounded down.
std::set<std::pair<int, int>> linePixels(int ax, int ay, int bx, int by) {
  const int dx = bx - ax, dy = by - ay;
  const bool alongX = std::abs(dx) >= std::abs(dy);
  const long major = alongX ? std::abs(dx) : std::abs(dy),
             minor = alongX ? std::abs(dy) : std::abs(dx);
  const int majorSign = (alongX ? dx : dy) < 0 ? -1 : 1,
            minorSign = (alongX ? dy : dx) < 0 ? -1 : 1;
  std::set<std::pair<int, int>> line;
  for (long k = 0; k <= major; ++k) {
    const long offset = major == 0 ? 0 : (2 * k * minor + major) / (2 * major);
    const int a = static_cast<int>((alongX ? ax : ay) + majorSign * k);
    const int b = static_cast<int>((alongX ? ay : ax) + minorSign * offset);
    line.insert(alongX ? std::pair{a, b} : std::pair{b, a});
  }
  return line;
}

TEST(ScreenDeviceLines, EveryLineIsItsStepsInsideTheViewportOnRandomLinesAndViewports) {
  std::mt19937 random(23);
  ScreenDevice screen;
  // Ends in eighths of a pixel (so that the ends round the same in any order of operations),
  // on the screen and past its edges; viewports of every size, the whole screen among them.
  std::uniform_int_distribution<int> eighthsX(-80 * 8, 720 * 8), eighthsY(-80 * 8, 560 * 8),
      shortLine(-5 * 8, 5 * 8), across(0, ScreenDevice::kWidth - 1),
      down(0, ScreenDevice::kHeight - 1);
  screen.openScreen();
  for (int n = 0; n < 20000; ++n) {
    screen.resetView();
    if (n % 4 != 0) {
      screen.setView(static_cast<float>(across(random)), static_cast<float>(down(random)),
                     static_cast<float>(across(random)), static_cast<float>(down(random)));
    }
    const double x1 = eighthsX(random) / 8.0, y1 = eighthsY(random) / 8.0;
    const bool isShort = n % 2 == 0;
    const double x2 = isShort ? x1 + shortLine(random) / 8.0 : eighthsX(random) / 8.0;
    const double y2 = isShort ? y1 + shortLine(random) / 8.0 : eighthsY(random) / 8.0;
    screen.drawLine({static_cast<float>(x1), static_cast<float>(y1)},
                    {static_cast<float>(x2), static_cast<float>(y2)}, 9);
    std::set<std::pair<int, int>> expected;
    const auto whole = [](double v) { return static_cast<int>(std::nearbyint(v)); };
    for (const auto& [x, y] : linePixels(whole(x1), whole(y1), whole(x2), whole(y2)))
      if (screen.state.view.contains(x, y)) expected.insert({x, y});
    // Nothing is drawn outside the box of the line's ends; that box is read and cleared.
    std::set<std::pair<int, int>> drawn;
    const int left = std::max(0, std::min(whole(x1), whole(x2)));
    const int right = std::min(ScreenDevice::kWidth - 1, std::max(whole(x1), whole(x2)));
    const int top = std::max(0, std::min(whole(y1), whole(y2)));
    const int bottom = std::min(ScreenDevice::kHeight - 1, std::max(whole(y1), whole(y2)));
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        std::uint8_t& p = screen.pixels[static_cast<std::size_t>(y) * ScreenDevice::kWidth + x];
        if (p == 9) drawn.insert({x, y});
        p = 0;
      }
    }
    ASSERT_EQ(drawn, expected) << "line " << n << ": " << x1 << "," << y1 << " to " << x2 << ","
                               << y2;
  }
  // Nor anywhere outside those boxes.
  EXPECT_EQ(std::count(screen.pixels.begin(), screen.pixels.end(), 9), 0);
}

}  // namespace
}  // namespace placas

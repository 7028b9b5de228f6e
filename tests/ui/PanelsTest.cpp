#include "ui/Panels.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ScreenDevice.h"

namespace placas {
namespace {

class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.openScreen();
    drawBackground(screen);
  }

  ScreenDevice screen;
};

struct Rect {
  int left, top, right, bottom;
};

// What a panel leaves at a pixel of its rectangle: rings 0..4 counted from the outside, each light
// on its top and left and dark on its bottom and right, with the top-right corner light and the
// bottom-left dark; inside them the face.
int expectedPanelPixel(const Rect& r, int x, int y, int light, int dark) {
  const int ring = std::min({x - r.left, r.right - x, y - r.top, r.bottom - y});
  if (ring >= 5) return 0;
  if (y == r.top + ring) return light;
  if (x == r.right - ring) return dark;
  if (y == r.bottom - ring) return dark;
  return light;
}

// Every pixel of the screen: the panel model inside the rectangle, `outside` elsewhere.
void expectPanel(const ScreenDevice& screen, const Rect& r, int light, int dark,
                 const ScreenDevice& outside) {
  for (int y = 0; y < ScreenDevice::kHeight; ++y) {
    for (int x = 0; x < ScreenDevice::kWidth; ++x) {
      const bool inside = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
      const int expected = inside ? expectedPanelPixel(r, x, y, light, dark) : outside.pixel(x, y);
      ASSERT_EQ(screen.pixel(x, y), expected) << "at (" << x << ", " << y << ")";
    }
  }
}

TEST_F(PanelsTest, DerivesTheBevelColoursFromThePanelColour) {
  struct Case {
    float panelColor;
    int light, dark;
  };
  const Case cases[] = {
      {7, 15, 8},  // black panel: white and dark grey, not black and grey
      {1, 9, 1},  {0, 8, 0},   {6, 14, 6},  {8, 9, 1},  // 8..13 minus seven, like 1..6
      {9, 10, 2}, {13, 14, 6}, {14, 15, 8},             // minus seven is 7 again
  };
  const Rect r{6, 54, 169, 201};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panelColor);
    SetUp();
    drawPanel(screen, 4, 13, 1, 22, c.panelColor);
    for (int t = 0; t <= 4; ++t) {
      SCOPED_TRACE(t);
      EXPECT_EQ(screen.pixel(r.left + t, r.bottom - t), c.dark) << "bottom-left";
      EXPECT_EQ(screen.pixel(r.right - t, r.top + t), c.light) << "top-right";
      EXPECT_EQ(screen.pixel(r.left + t, r.top + t), c.light) << "top-left";
      EXPECT_EQ(screen.pixel(r.right - t, r.bottom - t), c.dark) << "bottom-right";
      EXPECT_EQ(screen.pixel(r.left + t, 120), c.light) << "left edge";
      EXPECT_EQ(screen.pixel(r.right - t, 120), c.dark) << "right edge";
      EXPECT_EQ(screen.pixel(80, r.top + t), c.light) << "top edge";
      EXPECT_EQ(screen.pixel(80, r.bottom - t), c.dark) << "bottom edge";
    }
    EXPECT_EQ(screen.pixel(r.left + 5, r.top + 5), 0);
    EXPECT_EQ(screen.pixel(r.right - 5, r.bottom - 5), 0);
    EXPECT_EQ(screen.pixel(r.left - 1, r.top - 1), 7);
    EXPECT_EQ(screen.pixel(r.right + 1, r.bottom + 1), 7);
  }
}

TEST_F(PanelsTest, StandsSixPixelsInsideItsBlockOfCells) {
  struct Case {
    float topRow, bottomRow, leftColumn, rightColumn, panelColor;
    Rect rect;
    int light, dark;
  };
  const Case cases[] = {
      {4, 13, 1, 22, 7, {6, 54, 169, 201}, 15, 8},    // load-case menu
      {22, 28, 1, 22, 7, {6, 342, 169, 441}, 15, 8},  // plate data
      {15, 19, 1, 22, 1, {6, 230, 169, 297}, 9, 1},   // load case entry
      {1, 2, 1, 3, 2, {6, 6, 17, 25}, 10, 2},         // the smallest block whose rings don't cross
      {29, 30, 78, 80, 12, {622, 454, 633, 473}, 13, 5},  // bottom-right corner of the screen
  };
  const ScreenDevice background = screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rows " << c.topRow << ".." << c.bottomRow << " columns "
                                    << c.leftColumn << ".." << c.rightColumn);
    SetUp();
    drawPanel(screen, c.topRow, c.bottomRow, c.leftColumn, c.rightColumn, c.panelColor);
    expectPanel(screen, c.rect, c.light, c.dark, background);
  }
}

TEST_F(PanelsTest, TheFaceOfTheMenuPanelIsGrey) {
  drawPanel(screen, 4, 13, 1, 22, 7);
  for (int y = 59; y <= 196; ++y) {
    for (int x = 11; x <= 164; ++x) ASSERT_EQ(screen.pixel(x, y), 0) << x << ", " << y;
  }
  EXPECT_NE(screen.pixel(10, 59), 0);
  EXPECT_NE(screen.pixel(165, 196), 0);
  EXPECT_NE(screen.pixel(11, 58), 0);
  EXPECT_NE(screen.pixel(164, 197), 0);
}

// The face is filled before the bevel is drawn, so nothing of what lay under the panel shows.
TEST_F(PanelsTest, ReplacesEverythingInsideItsRectangle) {
  screen.fillBox({0, 40}, {200, 220}, 12);
  screen.drawLine({0, 0}, {300, 300}, 15);
  screen.drawBox({8, 56}, {167, 199}, 0);  // face colour on ring 2
  screen.drawBox({30, 100}, {60, 130}, 8);
  screen.printText("Guardar:", TextEnd::Stay);
  screen.locate(5, 4);
  screen.printText("Guardar:", TextEnd::Stay);
  const ScreenDevice before = screen;

  drawPanel(screen, 4, 13, 1, 22, 7);
  expectPanel(screen, {6, 54, 169, 201}, 15, 8, before);
}

TEST_F(PanelsTest, BackgroundFillsTheWholeScreenBlack) {
  screen.openScreen();
  screen.fillBox({10, 10}, {100, 100}, 12);
  screen.locate(30, 80);
  screen.printText("X", TextEnd::Stay);
  drawPanel(screen, 1, 30, 1, 80, 1);
  drawBackground(screen);
  EXPECT_TRUE(std::all_of(screen.pixels.begin(), screen.pixels.end(),
                          [](std::uint8_t p) { return p == 7; }));
}

}  // namespace
}  // namespace placas

#include "ui/StrokeLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/ScreenDevice.h"
#include "ui/Panels.h"

namespace placas {
namespace {

// A screen opened and painted with the background, as the main screen starts.
class StrokeLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.openScreen();
    drawBackground(screen);
  }

  // The pixels of `text` drawn as a caption (colour 9 on the background) on a screen of its own.
  static ScreenDevice freshLabel(float x, float y, std::string_view text, float textColor = 9) {
    ScreenDevice fresh;
    fresh.openScreen();
    drawBackground(fresh);
    drawLabel(fresh, x, y, text, textColor, 7, 1, 0);
    return fresh;
  }

  ScreenDevice screen;
};

TEST(LabelBoxMacroTest, BuildsTheBoxMacroCharacterForCharacter) {
  struct Case {
    float x, y;
    std::size_t characters;
    float textColor, boxColor, scale, angle;
    std::string expected;
  };
  const Case cases[] = {
      // The units line of the main screen.
      {230, 37, 29, 1, 7, 1, 0,
       "S 4TA 0BM 230, 37BH1C15R 203D 8L 203U 8BF1P15,15BH1C1R 203D 8L 203U 8BF1P1,1BH1C 7R 203D"
       " 8L 203U 8BF1P 7, 7C 1"},
      // A frame caption; fractions of the position and colours are floored away.
      {194.9f, 55.2f, 2, 9.8f, 7.6f, 1, 0,
       "S 4TA 0BM 194, 55BH1C15R 14D 8L 14U 8BF1P15,15BH1C1R 14D 8L 14U 8BF1P1,1BH1C 7R 14D 8L"
       " 14U 8BF1P 7, 7C 9"},
      // Scale and angle go through as numbers of their own; a negative one carries its sign.
      {10, 20, 1, 15, 0, 2, -90,
       "S 8TA-90BM 10, 20BH1C15R 7D 8L 7U 8BF1P15,15BH1C1R 7D 8L 7U 8BF1P1,1BH1C 0R 7D 8L 7U"
       " 8BF1P 0, 0C 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(labelBoxMacro(c.x, c.y, c.characters, c.textColor, c.boxColor, c.scale, c.angle),
              c.expected);
  }
}

TEST(GlyphMacroTest, LooksCharactersUpAsTheTableHasThem) {
  EXPECT_EQ(glyphMacro(0xA4), glyphMacro(0xA5));  // ñ and Ñ
  EXPECT_NE(glyphMacro(0xA5), "BR7");
  EXPECT_EQ(glyphMacro('A'), glyphTable.front().macro);
  EXPECT_EQ(glyphMacro(','), glyphTable.back().macro);
  // Lower case is upper-cased by the label, not by the lookup; the rest have no glyph.
  for (unsigned char c : {'a', 'u', '=', '(', ')', '\0', '\xE6', '\xFF'}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_EQ(glyphMacro(c), "BR7");
  }
}

// Every glyph, run alone from a known pen point, keeps to its 5 x 7 cell (6 wide for U) and leaves
// the pen on the top row where the next glyph starts.
TEST(GlyphMacroTest, EveryGlyphStaysInItsCellAndEndsWhereTheNextBegins) {
  constexpr int kLeft = 100, kTop = 100;
  for (const GlyphEntry& entry : glyphTable) {
    for (char key : entry.characters) {
      const auto c = static_cast<unsigned char>(key);
      SCOPED_TRACE(std::string("glyph code ") + std::to_string(c));
      ScreenDevice screen;
      screen.openScreen();
      screen.drawMacro("S 4TA 0BM 100, 100C 9");
      screen.drawMacro(glyphMacro(c));

      const bool isU = c == 'U';
      const int advance = isU ? 8 : 7;
      EXPECT_DOUBLE_EQ(screen.state.lastPoint.x, kLeft + advance);
      EXPECT_DOUBLE_EQ(screen.state.lastPoint.y, kTop);

      int inked = 0, rightmost = -1;
      for (int y = 0; y < ScreenDevice::kHeight; ++y) {
        for (int x = 0; x < ScreenDevice::kWidth; ++x) {
          if (screen.pixel(x, y) == 0) continue;
          ++inked;
          rightmost = std::max(rightmost, x - kLeft);
          EXPECT_EQ(screen.pixel(x, y), 9);
          EXPECT_TRUE(x >= kLeft && x <= kLeft + (isU ? 5 : 4) && y >= kTop && y <= kTop + 6)
              << "stroke outside the cell at (" << x - kLeft << ", " << y - kTop << ")";
        }
      }
      if (c == ' ') {
        EXPECT_EQ(inked, 0);
      } else {
        EXPECT_GT(inked, 0);
      }
      EXPECT_EQ(rightmost == 5, isU) << "rightmost column " << rightmost;
    }
  }
}

TEST(GlyphMacroTest, DrawsTheExpectedStrokes) {
  struct Case {
    unsigned char c;
    std::vector<std::string> rows;  // 'X' marks a stroke pixel, top row first
  };
  const Case cases[] = {
      {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
      {'T', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."}},
      {'H', {"X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
      {'-', {".....", ".....", ".....", "XXXXX", ".....", ".....", "....."}},
      {'U', {"X....X", "X....X", "X....X", "X....X", "X....X", "X....X", ".XXXX."}},
      {0xA5, {".XXX.", "X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("glyph code ") + std::to_string(k.c));
    ScreenDevice screen;
    screen.openScreen();
    screen.drawMacro("S 4TA 0BM 50, 60C 14");
    screen.drawMacro(glyphMacro(k.c));
    for (int row = 0; row < 7; ++row) {
      std::string drawn;
      for (int col = 0; col < static_cast<int>(k.rows[row].size()); ++col) {
        drawn += screen.pixel(50 + col, 60 + row) == 14 ? 'X' : '.';
      }
      EXPECT_EQ(drawn, k.rows[row]) << "row " << row;
    }
  }
}

TEST_F(StrokeLabelTest, LeavesThePenAfterTheLastGlyphInTheTextColour) {
  drawLabel(screen, 194, 55, "Mx", 9, 7, 1, 0);
  EXPECT_DOUBLE_EQ(screen.state.lastPoint.x, 194 + 14);
  EXPECT_DOUBLE_EQ(screen.state.lastPoint.y, 55);
  EXPECT_EQ(screen.state.pen.colour, 9);
  EXPECT_DOUBLE_EQ(screen.state.pen.scale, 4);
}

// A U is one unit wider than the other glyphs, so everything after it moves one pixel right.
TEST_F(StrokeLabelTest, AUShiftsTheRestOfTheTextOnePixelRight) {
  drawLabel(screen, 100, 100, "AUB", 9, 7, 1, 0);
  EXPECT_DOUBLE_EQ(screen.state.lastPoint.x, 100 + 7 + 8 + 7);

  ScreenDevice pieces = freshLabel(100, 100, "A");
  drawLabel(pieces, 107, 100, "U", 9, 7, 1, 0);
  drawLabel(pieces, 115, 100, "B", 9, 7, 1, 0);
  EXPECT_EQ(screen.pixels, pieces.pixels);

  ScreenDevice unshifted = freshLabel(100, 100, "AU");
  drawLabel(unshifted, 114, 100, "B", 9, 7, 1, 0);
  EXPECT_NE(screen.pixels, unshifted.pixels);
}

// The box wipes any line under it, whatever its colour, down to the box colour; only the glyphs
// show on it, and the line outside the box stays.
TEST_F(StrokeLabelTest, WipesALineUnderTheBox) {
  constexpr int kX = 194, kY = 55, kCount = 3;
  constexpr int kBoxLeft = kX - 1, kBoxRight = kX - 1 + 7 * kCount, kBoxTop = kY - 1,
                kBoxBottom = kY + 7;
  struct Case {
    const char* what;
    Point from, to;  // drawBox corners
    int colour;
  };
  const Case cases[] = {
      {"frame top edge through the glyphs", {185, 58}, {405, 185}, 8},
      {"frame top edge on the flood start row", {185, kY}, {405, 185}, 15},
      {"line on the box's top row", {150, kBoxTop}, {300, 300}, 8},
      {"line on the box's bottom row", {150, kBoxBottom}, {300, 300}, 1},
      {"white line across the box", {150, 59}, {300, 300}, 15},
      {"blue line across the box", {150, 59}, {300, 300}, 1},
      {"vertical line down the box", {kX + 3, 20}, {450, 300}, 15},
      {"line in the text colour", {150, 57}, {300, 300}, 9},
  };
  const ScreenDevice alone = freshLabel(kX, kY, "W/Q");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    screen.drawBox(c.from, c.to, static_cast<float>(c.colour));
    const ScreenDevice before = screen;
    drawLabel(screen, kX, kY, "w/q", 9, 7, 1, 0);

    int glyphPixels = 0;
    for (int y = 0; y < ScreenDevice::kHeight; ++y) {
      for (int x = 0; x < ScreenDevice::kWidth; ++x) {
        const bool inBox = x >= kBoxLeft && x <= kBoxRight && y >= kBoxTop && y <= kBoxBottom;
        if (inBox) {
          // The same pixel as the label drawn on a clean background: glyph or box colour only.
          ASSERT_EQ(screen.pixel(x, y), alone.pixel(x, y)) << "at (" << x << ", " << y << ")";
          if (alone.pixel(x, y) == 9) ++glyphPixels;
        } else {
          ASSERT_EQ(screen.pixel(x, y), before.pixel(x, y)) << "at (" << x << ", " << y << ")";
        }
      }
    }
    EXPECT_GT(glyphPixels, 0);
  }
  // The clean label itself holds nothing but glyph and box colours inside its box.
  for (int y = kBoxTop; y <= kBoxBottom; ++y) {
    for (int x = kBoxLeft; x <= kBoxRight; ++x) {
      const int p = alone.pixel(x, y);
      EXPECT_TRUE(p == 7 || p == 9) << "colour " << p << " at (" << x << ", " << y << ")";
    }
  }
}

// A label drawn again with another text of the same length wipes the old glyphs, including old
// glyphs in white or blue, the colours the box's first two floods stop at.
TEST_F(StrokeLabelTest, RedrawingLeavesNoTraceOfTheOldText) {
  const ScreenDevice expected = freshLabel(194, 190, "Qy 2");
  for (float oldColour : {9.0f, 15.0f, 1.0f, 8.0f}) {
    SCOPED_TRACE(oldColour);
    SetUp();
    drawLabel(screen, 194, 190, "BODE", oldColour, 7, 1, 0);
    ASSERT_NE(screen.pixels, expected.pixels);
    drawLabel(screen, 194, 190, "Qy 2", 9, 7, 1, 0);
    EXPECT_EQ(screen.pixels, expected.pixels);
  }
}

TEST_F(StrokeLabelTest, DrawsNothingUnlessBothFloorsArePositive) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y;
  };
  const Case cases[] = {{0.5f, 10}, {10, 0.5f}, {0, 10},        {10, 0},   {0.999f, 300},
                        {-3, 10},   {10, -3},   {-0.5f, -0.5f}, {nan, 10}, {10, nan},
                        {-inf, 10}, {inf, 10},  {10, inf}};
  const ScreenDevice before = screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    drawLabel(screen, c.x, c.y, "Mx", 9, 12, 1, 0);
    EXPECT_EQ(screen.pixels, before.pixels);
    EXPECT_DOUBLE_EQ(screen.state.lastPoint.x, before.state.lastPoint.x);
    EXPECT_DOUBLE_EQ(screen.state.lastPoint.y, before.state.lastPoint.y);
    EXPECT_EQ(screen.state.pen.colour, before.state.pen.colour);
  }
  // The smallest position that draws: box from column and row 0.
  drawLabel(screen, 1.9f, 1.2f, "Mx", 9, 12, 1, 0);
  EXPECT_EQ(screen.pixel(0, 0), 12);
  EXPECT_EQ(screen.pixel(14, 8), 12);
  EXPECT_EQ(screen.pixel(15, 9), 7);
}

// With no characters the box would have no width and its flood would start outside it.
TEST_F(StrokeLabelTest, AnEmptyTextDrawsNothing) {
  const ScreenDevice before = screen;
  drawLabel(screen, 100, 100, "", 9, 12, 1, 0);
  EXPECT_EQ(screen.pixels, before.pixels);
  EXPECT_EQ(screen.state.pen.colour, before.state.pen.colour);
}

TEST_F(StrokeLabelTest, DrawsCapitalsAndBlanksForCharactersWithoutGlyph) {
  struct Case {
    std::string text, sameAs;
  };
  const Case same[] = {
      {"placas Txy w/q", "PLACAS TXY W/Q"},
      {"\xA4", "\xA5"},      // ñ as Ñ
      {"a=b(c)", "A B C "},  // no glyph: an empty cell, like a blank
      {"\xE6{}", "   "},     // code-page-437 letters other than ñ are not upper-cased
      {"uu", "UU"},          // lower-case u is a U, one unit wider
  };
  for (const Case& c : same) {
    SCOPED_TRACE(c.text);
    const ScreenDevice a = freshLabel(100, 100, c.text);
    const ScreenDevice b = freshLabel(100, 100, c.sameAs);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_DOUBLE_EQ(a.state.lastPoint.x, b.state.lastPoint.x);
  }
  const Case different[] = {{"\xA4", " "}, {"\xA5", "N"}, {"a", " "}};
  for (const Case& c : different) {
    SCOPED_TRACE(c.text);
    EXPECT_NE(freshLabel(100, 100, c.text).pixels, freshLabel(100, 100, c.sameAs).pixels);
  }
}

}  // namespace
}  // namespace placas

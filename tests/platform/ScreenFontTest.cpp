// The screen font: code-page-437 bytes must show as the right glyphs, and the block and line
// characters must tile, since screens are built from them cell by cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <set>
#include <utility>
#include <vector>

#include "platform/ScreenDevice.h"

namespace placas {
namespace {

// The parameter is unsigned so that codes 128 to 255 index forward into the table; held in a
// signed char they would turn negative.
const Glyph& glyphOf(unsigned char code) {
  return kScreenFont[code];
}

// Bit 0x80 is the leftmost column, so x = 0 tests 0x80 and x = 7 tests 0x01. Callers keep x within
// 0 to 7 and y within 0 to 15: an x of 8 would shift the bit out and read as blank, and a negative
// shift is undefined.
bool inked(const Glyph& glyph, int x, int y) {
  return (glyph[y] & (0x80 >> x)) != 0;
}

int ink(const Glyph& glyph) {
  int count = 0;
  for (std::uint8_t row : glyph) count += std::popcount(row);
  return count;
}

// Both rows are inclusive: 0 and 7 cover the upper half of the cell.
int inkInRows(const Glyph& glyph, int firstRow, int lastRow) {
  int count = 0;
  for (int y = firstRow; y <= lastRow; ++y) count += std::popcount(glyph[y]);
  return count;
}

int inkInColumn(const Glyph& glyph, int x) {
  int count = 0;
  for (int y = 0; y < 16; ++y) count += inked(glyph, x, y) ? 1 : 0;
  return count;
}

int firstInkedRow(const Glyph& glyph) {
  for (int y = 0; y < 16; ++y) {
    if (glyph[y] != 0) return y;
  }
  // A blank glyph gives 16, one past the last row, so it fails a check that its ink begins above
  // another glyph's.
  return 16;
}

int lastInkedRow(const Glyph& glyph) {
  for (int y = 15; y >= 0; --y) {
    if (glyph[y] != 0) return y;
  }
  // A blank glyph gives -1, so it fails a check that its ink reaches below another glyph's.
  return -1;
}

// Pixels run from top to bottom, so two cell edges can be compared whole with one equality.
std::vector<bool> column(const Glyph& glyph, int x) {
  std::vector<bool> pixels;
  for (int y = 0; y < 16; ++y) pixels.push_back(inked(glyph, x, y));
  return pixels;
}

TEST(ScreenFont, BlankCodesHaveNoInk) {
  // The unary plus promotes the code to int, so the message shows a number and not a raw
  // character.
  for (unsigned char code : {0, 32, 255}) EXPECT_EQ(ink(glyphOf(code)), 0) << "code " << +code;
}

TEST(ScreenFont, EveryGraphicCodeHasInk) {
  // Control codes and 127 are pictures in this code page, not blanks.
  for (int code = 1; code <= 254; ++code) {
    if (code == 32) continue;
    EXPECT_GT(ink(glyphOf(static_cast<unsigned char>(code))), 0) << "code " << code;
  }
}

TEST(ScreenFont, LettersAndDigitsAreAllDistinct) {
  std::vector<int> codes;
  for (int code = '0'; code <= '9'; ++code) codes.push_back(code);
  for (int code = 'A'; code <= 'Z'; ++code) codes.push_back(code);
  for (int code = 'a'; code <= 'z'; ++code) codes.push_back(code);
  for (int code = 128; code <= 154; ++code) codes.push_back(code);  // accented Latin letters
  for (int code = 160; code <= 165; ++code) codes.push_back(code);
  for (int code = 224; code <= 235; ++code) codes.push_back(code);  // Greek letters
  std::set<Glyph> seen;
  for (int code : codes) {
    // The insertion fails when an equal glyph is already in the set, so the code reported is the
    // later one of the pair.
    EXPECT_TRUE(seen.insert(glyphOf(static_cast<unsigned char>(code))).second)
        << "code " << code << " repeats an earlier glyph";
  }
}

TEST(ScreenFont, CapitalAStandsUprightAndSymmetric) {
  const Glyph& a = glyphOf('A');
  EXPECT_GT(inkInRows(a, 0, 7), 0);
  // The glyph may be centred on the cell or on the seven columns before the spacing column.
  int bestMismatch = 16 * 8;
  // Twice the axis keeps the mirror in whole numbers. With 6, column x pairs with 6 - x around
  // column 3, and column 7 maps to -1, which counts as blank. With 7, column 0 pairs with 7 and 3
  // with 4, around the middle of the cell.
  for (int axisTimesTwo : {6, 7}) {
    int mismatch = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int mirrorX = axisTimesTwo - x;
        const bool mirrored = mirrorX >= 0 && mirrorX < 8 && inked(a, mirrorX, y);
        mismatch += inked(a, x, y) != mirrored ? 1 : 0;
      }
    }
    bestMismatch = std::min(bestMismatch, mismatch);
  }
  // A stray pixel is counted from its own side and again from its mirror's, so a limit of 2
  // forgives one unmatched pair.
  EXPECT_LE(bestMismatch, 2);
}

TEST(ScreenFont, AccentedAndGreekLettersCarryTheirMarks) {
  struct Case {
    unsigned char code;
    unsigned char base;
    bool markAbove;  // otherwise a stroke below the base letter
  };
  const Case cases[] = {
      {164, 'n', true},   // ñ
      {165, 'N', true},   // Ñ
      {130, 'e', true},   // é
      {230, 'u', false},  // µ, the sign of Poisson's ratio
  };
  for (const Case& c : cases) {
    const Glyph& letter = glyphOf(c.code);
    const Glyph& base = glyphOf(c.base);
    EXPECT_NE(letter, base) << "code " << +c.code;
    if (c.markAbove) {
      // Row 0 is the top, so a mark above the letter means a smaller first row than the base
      // letter has.
      EXPECT_LT(firstInkedRow(letter), firstInkedRow(base)) << "code " << +c.code;
    } else {
      EXPECT_GT(lastInkedRow(letter), lastInkedRow(base)) << "code " << +c.code;
    }
  }
}

TEST(ScreenFont, ShadesDarkenInQuartersAndAreDithered) {
  const unsigned char shades[] = {176, 177, 178};  // ░ ▒ ▓
  for (int i = 0; i < 3; ++i) {
    const Glyph& shade = glyphOf(shades[i]);
    // The cell has 8 x 16 = 128 pixels, so a quarter is 32. The accepted ranges are 24 to 40, 56
    // to 72 and 88 to 104, which do not overlap.
    EXPECT_NEAR(ink(shade), 32 * (i + 1), 8) << "code " << +shades[i];
    for (int y = 0; y < 16; ++y) {
      // Ink totals alone would also accept solid stripes, such as 4 full rows for code 176.
      // Requiring every row to be neither empty nor full rules those out.
      EXPECT_NE(shade[y], 0x00) << "code " << +shades[i] << " row " << y;
      EXPECT_NE(shade[y], 0xFF) << "code " << +shades[i] << " row " << y;
    }
  }
  EXPECT_LT(ink(glyphOf(176)), ink(glyphOf(177)));
  EXPECT_LT(ink(glyphOf(177)), ink(glyphOf(178)));
}

TEST(ScreenFont, BlocksFillExactlyTheirPartOfTheCell) {
  struct Case {
    unsigned char code;
    int left, right, top, bottom;  // the inked rectangle, inclusive
  };
  const Case cases[] = {
      {219, 0, 7, 0, 15},  // █
      {220, 0, 7, 8, 15},  // ▄
      {223, 0, 7, 0, 7},   // ▀
      {221, 0, 3, 0, 15},  // ▌
      {222, 4, 7, 0, 15},  // ▐
  };
  for (const Case& c : cases) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        // The comparison works both ways: a missing pixel inside the rectangle fails, and so does
        // a stray one outside it. ASSERT stops at the first wrong pixel, which keeps a bad block
        // from producing up to 128 messages.
        ASSERT_EQ(inked(glyphOf(c.code), x, y), inside)
            << "code " << +c.code << " pixel " << x << "," << y;
      }
    }
  }
}

TEST(ScreenFont, SingleLinesCrossTheMiddleOfTheCell) {
  const Glyph& horizontal = glyphOf(196);  // ─
  const Glyph& vertical = glyphOf(179);    // │
  int fullRows = 0, lineRow = -1;
  for (int y = 0; y < 16; ++y) {
    if (horizontal[y] == 0xFF) {
      ++fullRows;
      lineRow = y;
    }
  }
  EXPECT_EQ(fullRows, 1);
  // One full row already accounts for 8 pixels, so this total leaves no room for ink elsewhere.
  EXPECT_EQ(ink(horizontal), 8);
  // The cell has 16 rows, so its middle falls between rows 7 and 8 and either will do.
  EXPECT_TRUE(lineRow == 7 || lineRow == 8) << lineRow;

  const std::uint8_t columnBit = vertical[0];
  // 0x10 is column 3 and 0x08 column 4, the two beside the middle. A single bit also fixes the
  // line's width at one pixel.
  EXPECT_TRUE(columnBit == 0x10 || columnBit == 0x08) << +columnBit;
  for (int y = 0; y < 16; ++y) EXPECT_EQ(vertical[y], columnBit) << "row " << y;

  // The crossing must be the exact union of both lines, so that it continues either of them
  // without a shift.
  Glyph cross{};
  for (int y = 0; y < 16; ++y) cross[y] = horizontal[y] | vertical[y];
  EXPECT_EQ(glyphOf(197), cross);  // ┼
}

TEST(ScreenFont, DoubleLinesAreTwoLinesAroundTheSingleOne) {
  const Glyph& single = glyphOf(196);  // ─
  const Glyph& twin = glyphOf(205);    // ═
  std::vector<int> rows;
  for (int y = 0; y < 16; ++y) {
    if (twin[y] == 0xFF) rows.push_back(y);
  }
  // This must be an ASSERT, because rows[0] and rows[1] are read below.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(ink(twin), 16);
  // The single line has ink in one row, so its first inked row is the row of the line.
  const int singleRow = firstInkedRow(single);
  EXPECT_LT(rows[0], singleRow);
  EXPECT_GT(rows[1], singleRow);

  const Glyph& doubleVertical = glyphOf(186);  // ║
  int columns = 0;
  for (int x = 0; x < 8; ++x) {
    const int count = inkInColumn(doubleVertical, x);
    // A count between 0 and 16 would mean a broken line, which would show as gaps between stacked
    // cells.
    EXPECT_TRUE(count == 0 || count == 16) << "column " << x;
    columns += count == 16 ? 1 : 0;
  }
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(ink(doubleVertical), 32);
}

// Each box-drawing character must meet the cell edges exactly where ─ ═ │ ║ do, so that any
// neighbour that continues its line joins it without a step or a gap.
TEST(ScreenFont, BoxDrawingJoinsItsNeighbours) {
  struct Case {
    unsigned char code;
    int up, down, left, right;  // 0 no line, 1 single, 2 double
  };
  // The table covers the 40 codes from 179 to 218. Code 181, for example, has a single line up and
  // down, a double line to the left and nothing to the right.
  const Case cases[] = {
      {179, 1, 1, 0, 0}, {180, 1, 1, 1, 0}, {181, 1, 1, 2, 0}, {182, 2, 2, 1, 0}, {183, 0, 2, 1, 0},
      {184, 0, 1, 2, 0}, {185, 2, 2, 2, 0}, {186, 2, 2, 0, 0}, {187, 0, 2, 2, 0}, {188, 2, 0, 2, 0},
      {189, 2, 0, 1, 0}, {190, 1, 0, 2, 0}, {191, 0, 1, 1, 0}, {192, 1, 0, 0, 1}, {193, 1, 0, 1, 1},
      {194, 0, 1, 1, 1}, {195, 1, 1, 0, 1}, {196, 0, 0, 1, 1}, {197, 1, 1, 1, 1}, {198, 1, 1, 0, 2},
      {199, 2, 2, 0, 1}, {200, 2, 0, 0, 2}, {201, 0, 2, 0, 2}, {202, 2, 0, 2, 2}, {203, 0, 2, 2, 2},
      {204, 2, 2, 0, 2}, {205, 0, 0, 2, 2}, {206, 2, 2, 2, 2}, {207, 1, 0, 2, 2}, {208, 2, 0, 1, 1},
      {209, 0, 1, 2, 2}, {210, 0, 2, 1, 1}, {211, 2, 0, 0, 1}, {212, 1, 0, 0, 2}, {213, 0, 1, 0, 2},
      {214, 0, 2, 0, 1}, {215, 2, 2, 1, 1}, {216, 1, 1, 2, 2}, {217, 1, 0, 1, 0}, {218, 0, 1, 0, 1},
  };
  const Glyph& single = glyphOf(196);
  const Glyph& twin = glyphOf(205);
  const Glyph& singleV = glyphOf(179);
  const Glyph& twinV = glyphOf(186);
  // The line counts in the table index these arrays directly, so the order must stay none, single,
  // double. Row 0 can stand for the bottom edge too, because the vertical lines repeat the same
  // byte in every row.
  const std::uint8_t verticalEdge[] = {0, singleV[0], twinV[0]};
  const std::vector<bool> noLine(16, false);
  const std::vector<bool> horizontalEdge[] = {noLine, column(single, 0), column(twin, 0)};
  for (const Case& c : cases) {
    const Glyph& box = glyphOf(c.code);
    // Whole edges are compared, so unexpected ink fails as well as missing ink. For code 218 the
    // top row must be 0, and the right column may have ink only in the row of the single line.
    EXPECT_EQ(box[0], verticalEdge[c.up]) << "top edge of code " << +c.code;
    EXPECT_EQ(box[15], verticalEdge[c.down]) << "bottom edge of code " << +c.code;
    EXPECT_EQ(column(box, 0), horizontalEdge[c.left]) << "left edge of code " << +c.code;
    EXPECT_EQ(column(box, 7), horizontalEdge[c.right]) << "right edge of code " << +c.code;
  }
}

// A line piece that stops inside the cell shows as a gap: every connected run of ink of a
// box-drawing character must run from one cell edge to another.
TEST(ScreenFont, BoxDrawingLinesNeverEndInsideTheCell) {
  for (int code = 179; code <= 218; ++code) {
    const Glyph& box = glyphOf(static_cast<unsigned char>(code));
    std::array<std::array<bool, 8>, 16> seen{};
    for (int startY = 0; startY < 16; ++startY) {
      for (int startX = 0; startX < 8; ++startX) {
        // Each unseen inked pixel starts a flood fill, so separate strokes, such as the two lines
        // of code 186, are judged one by one.
        if (!inked(box, startX, startY) || seen[startY][startX]) continue;
        std::set<int> edges;  // 0 top, 1 bottom, 2 left, 3 right
        std::vector<std::pair<int, int>> pending{{startX, startY}};
        // Pixels are marked when they are queued, not when they are taken out, so none is queued
        // twice.
        seen[startY][startX] = true;
        while (!pending.empty()) {
          const auto [x, y] = pending.back();
          pending.pop_back();
          if (y == 0) edges.insert(0);
          if (y == 15) edges.insert(1);
          if (x == 0) edges.insert(2);
          if (x == 7) edges.insert(3);
          // Only side neighbours connect. Strokes that touch at a corner count as separate runs,
          // and each must reach two edges by itself.
          const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
          for (const auto& step : steps) {
            const int nx = x + step[0], ny = y + step[1];
            if (nx < 0 || nx > 7 || ny < 0 || ny > 15) continue;
            if (!inked(box, nx, ny) || seen[ny][nx]) continue;
            seen[ny][nx] = true;
            pending.push_back({nx, ny});
          }
        }
        // A vertical line collects {0, 1}, and a corner piece at the upper left {0, 2}. A stub
        // that stops inside the cell collects one edge and fails.
        EXPECT_GE(edges.size(), 2u) << "code " << code << ", ink at " << startX << "," << startY;
      }
    }
  }
}

// A single line meeting a double line that runs on stops at the near line and leaves the gap
// between the two lines clear.
TEST(ScreenFont, SingleLinesStopAtTheNearLineOfADoubleLine) {
  const Glyph& single = glyphOf(196);
  const Glyph& singleV = glyphOf(179);
  const Glyph& twin = glyphOf(205);
  const Glyph& twinV = glyphOf(186);
  // The starting values lie outside the cell, so the first inked column replaces both. The scan
  // runs left to right, which leaves the last inked column in rightLine.
  int leftLine = 8, rightLine = -1;
  for (int x = 0; x < 8; ++x) {
    if (inkInColumn(twinV, x) == 0) continue;
    leftLine = std::min(leftLine, x);
    rightLine = x;
  }
  const int topLine = firstInkedRow(twin), bottomLine = lastInkedRow(twin);
  struct Case {
    unsigned char code;
    const Glyph& doubleLine;
    const Glyph& singleLine;
    // Both ends are inclusive, and the stub's range takes in the near line itself. That pixel is
    // already inked, so the OR leaves it unchanged.
    int first, last;  // rows (for a vertical stub) or columns (horizontal) the stub covers
    bool vertical;
  };
  const Case cases[] = {
      {209, twin, singleV, bottomLine, 15, true},  // ╤
      {207, twin, singleV, 0, topLine, true},      // ╧
      {182, twinV, single, 0, leftLine, false},    // ╢
      {199, twinV, single, rightLine, 7, false},   // ╟
  };
  for (const Case& c : cases) {
    // The expected glyph starts as the full double line and gains only the stub. If the lines lay
    // in rows 6 and 9, code 209 would add the single vertical in rows 9 to 15, and the equality
    // below would require rows 7 and 8 to stay clear between the lines.
    Glyph expected = c.doubleLine;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int along = c.vertical ? y : x;
        if (along >= c.first && along <= c.last && inked(c.singleLine, x, y)) {
          expected[y] = static_cast<std::uint8_t>(expected[y] | (0x80 >> x));
        }
      }
    }
    EXPECT_EQ(glyphOf(c.code), expected) << "code " << +c.code;
  }
}

TEST(ScreenFont, InverseSymbolsAreTheirPositivesReversed) {
  struct Case {
    unsigned char inverse, positive;
  };
  const Case cases[] = {{8, 7}, {10, 9}};  // ◘ of •, ◙ of ○
  for (const Case& c : cases) {
    for (int y = 0; y < 16; ++y) {
      // The complement is computed as an int, so ~0x3C is negative; the cast cuts it back to 0xC3,
      // which can equal a row byte.
      EXPECT_EQ(glyphOf(c.inverse)[y], static_cast<std::uint8_t>(~glyphOf(c.positive)[y]))
          << "code " << +c.inverse << " row " << y;
    }
  }
  EXPECT_GT(ink(glyphOf(2)), ink(glyphOf(1)));  // ☻ is the filled ☺
}

TEST(ScreenFont, TrianglesPointTheirWay) {
  auto rowInk = [](const Glyph& g, int y) { return std::popcount(g[y]); };
  const Glyph& up = glyphOf(30);    // ▲
  const Glyph& down = glyphOf(31);  // ▼
  // The tip is the narrow end, so comparing the first and last inked rows gives the direction
  // wherever the triangle sits in the cell.
  EXPECT_LT(rowInk(up, firstInkedRow(up)), rowInk(up, lastInkedRow(up)));
  EXPECT_GT(rowInk(down, firstInkedRow(down)), rowInk(down, lastInkedRow(down)));
  // Starting at column 0 this counts the left half, columns 0 to 3, and starting at 4 the right
  // half.
  auto halfInk = [](const Glyph& g, int firstColumn) {
    int count = 0;
    for (int x = firstColumn; x < firstColumn + 4; ++x) count += inkInColumn(g, x);
    return count;
  };
  const Glyph& right = glyphOf(16);  // ►, broad on the left
  const Glyph& left = glyphOf(17);   // ◄, broad on the right
  EXPECT_GT(halfInk(right, 0), halfInk(right, 4));
  EXPECT_GT(halfInk(left, 4), halfInk(left, 0));
}

}  // namespace
}  // namespace placas

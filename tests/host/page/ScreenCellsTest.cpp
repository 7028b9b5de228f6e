#include "host/page/ScreenCells.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace placas {
namespace {

std::vector<std::string> rowsOf(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

// The row's text from column `column` (from 1), as many bytes as `expected` holds.
std::string at(const std::vector<std::string>& rows, int row, int column, std::size_t bytes) {
  return rows.at(static_cast<std::size_t>(row - 1))
      .substr(static_cast<std::size_t>(column - 1), bytes);
}

TEST(ScreenCellsTest, AnEmptyScreenIsThirtyRowsOfEightyBlanks) {
  ScreenDevice screen;
  screen.openScreen();
  const std::string text = screenCellsText(screen);
  EXPECT_EQ(text.size(), 30u * 81u);
  const auto rows = rowsOf(text);
  ASSERT_EQ(rows.size(), 30u);
  for (const auto& row : rows) EXPECT_EQ(row, std::string(80, ' '));
}

TEST(ScreenCellsTest, PrintedTextIsReadBackWhereAndInWhateverColourItWasPrinted) {
  const struct {
    int row, column, colour;
    std::string printed;  // code page 437
    std::string read;     // UTF-8
  } cases[] = {
      {1, 1, 15, "Carga repartida", "Carga repartida"},
      {30, 71, 4, "0123456789", "0123456789"},  // the last cell of the screen
      {12, 40, 1, "q = -2.5e+03", "q = -2.5e+03"},
      {5, 3, 14, "\xA4\x82\xA0\xA1\xA2\xA3", "ñéáíóú"},
      // The full block is read as a filled area, blank.
      {7, 10, 9, "\xC9\xCD\xBB\xB0\xDB\xB2", "╔═╗░ ▓"},
      {8, 1, 2, "{}[]|~_^`\\", "{}[]|~_^`\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    ScreenDevice screen;
    screen.openScreen();
    screen.setColor(static_cast<float>(c.colour));
    screen.locate(static_cast<float>(c.row), static_cast<float>(c.column));
    screen.printText(c.printed, TextEnd::Stay);
    const auto rows = rowsOf(screenCellsText(screen));
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(at(rows, c.row, c.column, c.read.size()), c.read);
    // Everything else stays blank.
    std::string others = screenCellsText(screen);
    others.replace(others.find(c.read), c.read.size(), std::string(c.printed.size(), ' '));
    EXPECT_EQ(others.find_first_not_of(" \n"), std::string::npos);
  }
}

TEST(ScreenCellsTest, CellsADrawingCrossesAreBlankAndTheRestKeepTheirText) {
  ScreenDevice screen;
  screen.openScreen();
  screen.setColor(15);
  screen.locate(3, 1);
  screen.printText("ABCDEFGH", TextEnd::Stay);
  // A diagonal in another colour through the cells of C and D (x 16..31, rows 32..47).
  screen.drawLine({16, 32}, {31, 47}, 12);
  // A box over the glyph of G in its own colour adds ink no glyph of the font has there.
  screen.drawBox({48, 32}, {55, 47}, 15);
  // The upper half of the cell of row 4, column 1 filled in two colours: the shape of the glyph
  // of an upper half block, but no text; in one colour, the one beside it is that glyph.
  screen.fillBox({0, 48}, {7, 51}, 2);
  screen.fillBox({0, 52}, {7, 55}, 3);
  screen.fillBox({8, 48}, {15, 55}, 3);
  const auto rows = rowsOf(screenCellsText(screen));
  EXPECT_EQ(at(rows, 3, 1, 8), "AB  EF H");
  EXPECT_EQ(at(rows, 4, 1, 4), " ▀");
}

}  // namespace
}  // namespace placas

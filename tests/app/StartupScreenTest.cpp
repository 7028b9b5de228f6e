/*
 * Runs the program once without typing any command and checks the state it starts in: the records,
 * the palette, and the main screen down to single pixels and text cells. The tests share that one
 * run and only read it, so their order does not matter. Sampled pixels and cells say which part of
 * the screen is wrong, while the golden image at the end compares the picture as a whole.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/Program.h"
#include "support/ProgramRunner.h"
#include "support/ScreenText.h"
#include "ui/MainScreenLayout.h"

namespace placas {
namespace {

using testing::cellsShow;
using testing::runProgramWithKeys;

// GoogleTest makes a new fixture object for each test, so the run is held in a static member, made
// before the first test of the suite and deleted after the last.
class StartupScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run = new testing::ProgramRun(runProgramWithKeys("")); }
  static void TearDownTestSuite() { delete run; }
  const ScreenDevice& screen() const { return *run->screen; }
  static testing::ProgramRun* run;
};
testing::ProgramRun* StartupScreenTest::run = nullptr;

TEST_F(StartupScreenTest, RecordsHaveTheirStartValues) {
  const SharedRecords& r = run->records;
  EXPECT_EQ(r.plate.sideA, 9);
  EXPECT_EQ(r.plate.sideB, 5);
  // The f matters: 0.15 as a float and 0.15 as a double are different numbers, and the comparison
  // is exact.
  EXPECT_EQ(r.plate.thickness, 0.15f);
  EXPECT_EQ(r.plate.young, 2000000);
  EXPECT_EQ(r.plate.poisson, 0.2f);
  // E h^3 / (12 (1 - v^2)) with the start values: 2000000 * 0.003375 = 6750, divided by 12 * 0.96
  // = 11.52, gives 585.94. The tolerance leaves room for single-precision rounding.
  EXPECT_NEAR(r.plate.rigidity, 2000000 * 0.15 * 0.15 * 0.15 / (12 * (1 - 0.04)), 0.01);
  EXPECT_NEAR(r.plate.rigidity, 586, 0.5);
  EXPECT_EQ(r.plate.divisions, 8);
  EXPECT_EQ(r.plate.terms, 10);
  EXPECT_EQ(r.plate.fileName, "prueba");
  EXPECT_EQ(r.loads.stepM, 1);
  EXPECT_EQ(r.loads.stepN, 1);
  for (int k = 0; k < kCaseCount; ++k) EXPECT_EQ(r.loads.intensity[k], 0);
  // Case names are filled with blanks to a common width of 13 characters, which the comparison
  // includes.
  EXPECT_EQ(r.loads.caseName[0], "Total        ");
  EXPECT_EQ(r.loads.caseName[5], "Triangular X ");
  for (const ResultGrid* grid : r.grids.inOrder()) {
    EXPECT_EQ(grid->points, 9);
    // 8 divisions give 9 points a side, and there are 7 layers: the total and the six load cases.
    // The size is asserted first, since a loop over an empty grid would pass unnoticed.
    ASSERT_EQ(grid->values.size(), 9u * 9u * 7u);
    for (float v : grid->values) EXPECT_EQ(v, 0);
  }
  EXPECT_TRUE(run->files.empty()) << "Esc writes nothing";
}

TEST_F(StartupScreenTest, PaletteMakesColourZeroGreyAndSevenBlack) {
  EXPECT_EQ(screen().palette, kScreenPalette);
  EXPECT_EQ(screen().rgbOf(0), (std::array<std::uint8_t, 3>{170, 170, 170}));
  EXPECT_EQ(screen().rgbOf(7), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST_F(StartupScreenTest, BlueBandAndBlackBackground) {
  // The band covers columns 18 to 53 and rows 15 to 467, both ends included. Its corners are
  // sampled, and so are the pixels just outside each edge, so a shift by one pixel fails.
  const struct {
    int x, y, colour;
  } pixels[] = {
      {0, 0, 7},    {639, 479, 7}, {18, 15, 1},   {53, 15, 1},   {18, 467, 1}, {53, 467, 1},
      {17, 230, 7}, {18, 230, 1},  {53, 230, 1},  {54, 230, 7},  {30, 14, 7},  {30, 468, 7},
      {30, 300, 1}, {30, 30, 1},   {300, 470, 7}, {176, 300, 7},
  };
  for (const auto& p : pixels)
    EXPECT_EQ(screen().pixel(p.x, p.y), p.colour) << "(" << p.x << "," << p.y << ")";
}

TEST_F(StartupScreenTest, PanelsStandAtTheirRectangles) {
  // Load panel (6,54)-(169,201) and plate panel (6,342)-(169,441): white top-left, dark grey
  // bottom-right, black outside, grey face five pixels in.
  const struct { int left, top, right, bottom; } panels[] = {{6, 54, 169, 201}, {6, 342, 169, 441}};
  for (const auto& p : panels) {
    EXPECT_EQ(screen().pixel(p.left, p.top), 15);
    // At the two corners where the colours meet, the horizontal edge decides: the white top runs
    // to the right end and the dark bottom to the left end.
    EXPECT_EQ(screen().pixel(p.right, p.top), 15);
    EXPECT_EQ(screen().pixel(p.left, p.bottom), 8);
    EXPECT_EQ(screen().pixel(p.right, p.bottom), 8);
    // The bevel is five pixels thick: left + 4 is still white, and left + 5, checked below, is
    // already the face.
    EXPECT_EQ(screen().pixel(p.left + 4, p.top + 10), 15);
    EXPECT_EQ(screen().pixel(p.right - 4, p.top + 10), 8);
    EXPECT_EQ(screen().pixel(p.left - 1, p.top + 10), 7);
    EXPECT_EQ(screen().pixel(p.right + 1, p.top + 10), 7);
    // Column left + 10 is 16, short of the blue band that starts at 18, so black is expected above
    // and below the panel.
    EXPECT_EQ(screen().pixel(p.left + 10, p.top - 1), 7);
    EXPECT_EQ(screen().pixel(p.left + 10, p.bottom + 1), 7);
    EXPECT_EQ(screen().pixel(p.left + 5, p.top + 5), 0);
    EXPECT_EQ(screen().pixel(p.right - 5, p.bottom - 5), 0);
  }
}

TEST_F(StartupScreenTest, LoadPanelTexts) {
  EXPECT_TRUE(cellsShow(screen(), 5, 4, "Guardar:", 1));
  EXPECT_TRUE(cellsShow(screen(), 5, 12, "prueba", 3));
  EXPECT_TRUE(cellsShow(screen(), 6, 4, "  DATOS CARGA", 14));
  for (int k = 1; k <= 6; ++k) {
    const std::string number = std::to_string(k) + ". ";
    // Case k stands on row 6 + k, so the cases fill rows 7 to 12. The number takes three cells
    // from column 4, which puts the name at column 7.
    EXPECT_TRUE(cellsShow(screen(), 6 + k, 4, number, 15)) << k;
    EXPECT_TRUE(cellsShow(screen(), 6 + k, 7, kCaseShortName[k], 8)) << k;
  }
}

TEST_F(StartupScreenTest, PlatePanelShowsTheValuesInTheirCellsAndColours) {
  // Each value starts in the cell right after its label, as with Div: at column 3 and its value at
  // 7, and its leading blanks are part of the field. In the label with \xE6 the escape ends at the
  // equals sign, which is not a hexadecimal digit.
  const struct {
    int row, labelColumn;
    std::string label;
    int valueColumn;
    std::string value;
    int colour;
  } cells[] = {
      {24, 3, "E=", 5, " 2000000", 8}, {24, 14, "\xE6=", 16, " 0.20", 8},
      {25, 3, "a=", 5, " 9.00", 6},    {25, 14, "b=", 16, " 5.00", 6},
      {26, 3, "h=", 5, " 0.15", 6},    {27, 3, "Div:", 7, "  8", 8},
      {27, 14, "Ite:", 18, " 10", 8},
  };
  EXPECT_TRUE(cellsShow(screen(), 23, 3, "   DATOS PLACA", 14));
  for (const auto& c : cells) {
    EXPECT_TRUE(cellsShow(screen(), c.row, c.labelColumn, c.label, 15)) << c.label;
    EXPECT_TRUE(cellsShow(screen(), c.row, c.valueColumn, c.value, c.colour)) << c.label;
  }
}

TEST_F(StartupScreenTest, ResultFramesAndTheirCaptions) {
  for (const ResultFrame& f : resultFrames) {
    const int right = f.left + kFrameWidth, bottom = f.top + kFrameHeight;
    EXPECT_EQ(screen().pixel(f.left, f.top + 60), 8) << f.frameLabel;
    EXPECT_EQ(screen().pixel(right, f.top + 60), 8) << f.frameLabel;
    EXPECT_EQ(screen().pixel(f.left + 100, bottom), 8) << f.frameLabel;
    EXPECT_EQ(screen().pixel(f.left, bottom), 8) << f.frameLabel;
    EXPECT_EQ(screen().pixel(right, bottom), 8) << f.frameLabel;
    EXPECT_EQ(screen().pixel(f.left + 1, f.top + 1), 7) << f.frameLabel;
    // The caption box wipes the frame line under it: the glyphs in colour 9 on black.
    const int x = f.left + 9, y = f.top - 5;
    // Characters are 7 pixels wide. A label of 6 would give a box from left + 8 to left + 50, with
    // the frame line back at left + 51.
    const int boxRight = x - 1 + 7 * static_cast<int>(f.frameLabel.size());
    int ink = 0;
    for (int px = x - 1; px <= boxRight; ++px) {
      EXPECT_NE(screen().pixel(px, f.top), 8) << f.frameLabel << " at " << px;
      for (int py = y - 1; py <= y + 7; ++py) {
        const int c = screen().pixel(px, py);
        EXPECT_TRUE(c == 7 || c == 9) << f.frameLabel << " (" << px << "," << py << ")";
        ink += c == 9;
      }
    }
    EXPECT_GT(ink, 8) << f.frameLabel;
    EXPECT_EQ(screen().pixel(boxRight + 1, f.top), 8) << "the frame line goes on after the box";
  }
}

TEST_F(StartupScreenTest, TitleLinesAreDrawnInTheirColours) {
  const struct {
    int x, y, colour, characters;
  } labels[] = {{110, 23, 14, 68}, {230, 37, 1, 29}, {140, 9, 8, 10}};
  for (const auto& l : labels) {
    int ink = 0;
    for (int px = l.x; px < l.x + 7 * l.characters; ++px)
      for (int py = l.y; py <= l.y + 6; ++py) ink += screen().pixel(px, py) == l.colour;
    // Asks for more than 4 coloured pixels a character on average, within cells 7 wide and 7 high:
    // the 68 characters of the first line need over 272. This shows that text is there in its
    // colour, not what it says.
    EXPECT_GT(ink, 4 * l.characters) << l.x << "," << l.y;
  }
}

TEST_F(StartupScreenTest, MatchesTheGoldenImage) {
  EXPECT_EQ(testing::compareWithGolden(screen(), "startup.png"), "");
}

}  // namespace
}  // namespace placas

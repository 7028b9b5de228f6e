/*
 * Holds the main screen's layout against numbers written out by hand, without drawing anything.
 * The tests go from single places to the value cells, looked up by the plate member they show, and
 * then to the table of result frames. The expected numbers are literals, not sums of layout
 * constants, since a sum would move along with the constant it should check.
 */
#include <gtest/gtest.h>

#include "ui/MainScreenLayout.h"

namespace placas {
namespace {

// The derived places against the cells and pixels the screen is known to show them at: a base
// fact changed in the layout must not move what is derived from it unnoticed.
TEST(MainScreenLayoutTest, DerivedPlacesStandWhereTheScreenShowsThem) {
  EXPECT_EQ(kReportNameField.row, 5);
  EXPECT_EQ(kReportNameField.column, 12);
  for (int k = 1; k <= 6; ++k) {
    // Case 1 stands in row 7 and case 6 in row 12.
    EXPECT_EQ(loadListNumber(k).row, 6 + k);
    EXPECT_EQ(loadListNumber(k).column, 4);
    EXPECT_EQ(loadListName(k).row, 6 + k);
    EXPECT_EQ(loadListName(k).column, 7);
  }
  EXPECT_EQ(kEntryPanelArea.left, 0);
  EXPECT_EQ(kEntryPanelArea.top, 224);
  EXPECT_EQ(kEntryPanelArea.right, 176);
  EXPECT_EQ(kEntryPanelArea.bottom, 304);
  EXPECT_EQ(kBandUnderEntryPanel.left, 18);
  EXPECT_EQ(kBandUnderEntryPanel.right, 53);
  EXPECT_EQ(kProgressBar.lastColumn(), 20);
  EXPECT_EQ(kProgressBar.cellSteps(), 17);
}

TEST(MainScreenLayoutTest, PlateFieldsAreTheValueCellsAfterEachLabel) {
  const struct {
    float PlateData::*value;
    float row, column, width;
  } fields[] = {
      {&PlateData::young, 24, 5, 8},     {&PlateData::poisson, 24, 16, 5},
      {&PlateData::sideA, 25, 5, 5},     {&PlateData::sideB, 25, 16, 5},
      {&PlateData::thickness, 26, 5, 5}, {&PlateData::divisions, 27, 7, 3},
      {&PlateData::terms, 27, 18, 3},
  };
  for (const auto& f : fields) {
    const PlateValueCell& cell = plateValueCell(f.value);
    // Shows that the lookup found the cell of this very member and not a neighbour's.
    EXPECT_EQ(cell.value, f.value);
    EXPECT_EQ(cell.field().row, f.row) << cell.labelText;
    EXPECT_EQ(cell.field().column, f.column) << cell.labelText;
    EXPECT_EQ(cell.width(), f.width) << cell.labelText;
  }
}

TEST(MainScreenLayoutTest, FramesInDrawingOrderWithTheGridEachPlots) {
  const struct {
    int left, top;
    std::string_view label, grid;
  } frames[] = {
      {185, 60, "Mx", "Mx"}, {185, 195, "Qx", "Qx"}, {185, 330, "Txy", "Mxy"},
      {415, 60, "My", "My"}, {415, 195, "Qy", "Qy"}, {415, 330, "w/q", "w"},
  };
  // The loop runs to the size of resultFrames, so a longer table there would read past the end of
  // `frames`; the assertion stops the test first.
  ASSERT_EQ(std::size(frames), resultFrames.size());
  for (std::size_t k = 0; k < resultFrames.size(); ++k) {
    EXPECT_EQ(resultFrames[k].left, frames[k].left) << k;
    EXPECT_EQ(resultFrames[k].top, frames[k].top) << k;
    EXPECT_EQ(resultFrames[k].frameLabel, frames[k].label) << k;
    EXPECT_EQ(resultFrames[k].gridKey, frames[k].grid) << k;
  }
  // Addresses are compared: the name must refer to the sixth entry itself, not to an equal copy.
  EXPECT_EQ(&kDeflectionFrame, &resultFrames[5]);
}

}  // namespace
}  // namespace placas

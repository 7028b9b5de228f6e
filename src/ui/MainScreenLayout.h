#pragma once
// Every place of the main screen, written once: the titles, the blue band down the left side, the
// three panels and the text cells in them (the report name, the load list, the plate values and
// their fields), the progress bar, and the six outlined boxes of the result plots. Whatever draws,
// edits or clears one of them derives it from here; the text cells are 8 x 16 pixels
// (ScreenDevice::kCellWidth, kCellHeight), which turns a block of cells into pixels.

#include <array>
#include <string_view>

#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"
#include "ui/ScreenPalette.h"

namespace placas {

// An inclusive rectangle of screen pixels, as fillBox and setView take it.
struct LayoutBox {
  float left, top, right, bottom;
};

// A text cell, as locate takes it: row 1..30, column 1..80.
struct TextCell {
  float row, column;
};

// A block of text cells, as drawPanel takes it.
struct TextBlock {
  float topRow, bottomRow, leftColumn, rightColumn;
};

inline void locate(ScreenDevice& screen, TextCell cell) {
  screen.locate(cell.row, cell.column);
}

// A cell `columns` to the right of `cell`, where text printed at `cell` and `columns` long ends.
constexpr TextCell after(TextCell cell, std::size_t columns) {
  return {cell.row, cell.column + static_cast<float>(columns)};
}

// The pixels from the top-left corner of a block's first cell to the corner just past its last
// one, one pixel beyond the block across and down: the area an evaluation clears.
constexpr LayoutBox cellsArea(const TextBlock& block) {
  return {(block.leftColumn - 1) * ScreenDevice::kCellWidth,
          (block.topRow - 1) * ScreenDevice::kCellHeight,
          block.rightColumn * ScreenDevice::kCellWidth,
          block.bottomRow * ScreenDevice::kCellHeight};
}

// Every field of the screen shows in light blue while it is edited, with the cursor's cell in
// light cyan.
inline constexpr Colour kEditedFieldColour = Colour::LightBlue;
inline constexpr Colour kFieldCursorColour = Colour::LightCyan;

// --- The titles: stroke labels at these pixels, with the box colour of the background ---
struct TitlePlace {
  float x, y;
};
inline constexpr TitlePlace kCreditLinePlace{140, 9};
inline constexpr TitlePlace kTitleLinePlace{110, 23};
inline constexpr TitlePlace kUnitsLinePlace{230, 37};

// --- The blue band, from below the titles to the bottom edge ---
inline constexpr LayoutBox kBlueBand{18, 15, 53, 467};

// --- The load panel: the report's name, then the load list ---
inline constexpr TextBlock kLoadPanel{4, 13, 1, 22};
inline constexpr TextCell kReportNameLabel{5, 4};
inline constexpr std::string_view kReportNameLabelText = "Guardar:";
// The report's name is shown, and edited, just after its label.
inline constexpr TextCell kReportNameField = after(kReportNameLabel, kReportNameLabelText.size());
inline constexpr float kReportNameWidth = 8;
inline constexpr Colour kReportNameColour = Colour::Cyan;
inline constexpr TextCell kLoadListHeading{6, 4};

// Case k's line of the load list, k = 1..6: its number, then its short name.
constexpr TextCell loadListNumber(int k) {
  return {kLoadListHeading.row + static_cast<float>(k), kLoadListHeading.column};
}
inline constexpr std::size_t kLoadListNumberWidth = 3;  // "1. "
// A case's name shows in this colour until the case has a load.
inline constexpr Colour kCaseNotEnteredColour = Colour::DarkGrey;
constexpr TextCell loadListName(int k) {
  return after(loadListNumber(k), kLoadListNumberWidth);
}

// --- The load entry panel, drawn over the blue band by each load entry ---
inline constexpr TextBlock kEntryPanel{15, 19, 1, 22};
// Clearing the entry panel to black cuts through the blue band, whose piece over the same rows is
// then painted back.
inline constexpr LayoutBox kEntryPanelArea = cellsArea(kEntryPanel);
inline constexpr LayoutBox kBandUnderEntryPanel{kBlueBand.left, kEntryPanelArea.top,
                                                kBlueBand.right, kEntryPanelArea.bottom};

// The evaluation's progress bar, a row of cells inside the entry panel. The cells due at grid
// column i are the first 1 + cellSteps * i / divisions.
struct ProgressBarPlace {
  float row, firstColumn, cells;
  constexpr float lastColumn() const { return firstColumn + cells - 1; }
  constexpr float cellSteps() const { return cells - 1; }
};
inline constexpr ProgressBarPlace kProgressBar{18, 3, 18};

// --- The plate panel: each label, then its value in the very cells that plate entry edits ---
inline constexpr TextBlock kPlatePanel{22, 28, 1, 22};
inline constexpr TextCell kPlateHeading{23, 3};

struct PlateValueCell {
  TextCell label;
  std::string_view labelText;
  Colour valueColour;        // also the colour a field is left in once edited
  std::string_view picture;  // one character per value cell
  float PlateData::*value;

  // The value's cells, just after the label: the field plate entry edits.
  constexpr TextCell field() const { return after(label, labelText.size()); }
  constexpr float width() const { return static_cast<float>(picture.size()); }
};

inline constexpr std::array<PlateValueCell, 7> kPlateValueCells = {{
    {{24, 3}, "E=", Colour::DarkGrey, "########", &PlateData::young},
    {{24, 14}, "\xE6=", Colour::DarkGrey, "##.##", &PlateData::poisson},
    {{25, 3}, "a=", Colour::Brown, "##.##", &PlateData::sideA},
    {{25, 14}, "b=", Colour::Brown, "##.##", &PlateData::sideB},
    {{26, 3}, "h=", Colour::Brown, "##.##", &PlateData::thickness},
    {{27, 3}, "Div:", Colour::DarkGrey, "###", &PlateData::divisions},
    {{27, 14}, "Ite:", Colour::DarkGrey, "###", &PlateData::terms},
}};

// The plate panel's cell of `value`.
constexpr const PlateValueCell& plateValueCell(float PlateData::*value) {
  for (const PlateValueCell& cell : kPlateValueCells)
    if (cell.value == value) return cell;
  return kPlateValueCells[0];  // not reached: every plate value has its cell
}

// --- The result frames: six outlined boxes, two columns of three ---
inline constexpr int kFrameWidth = 220;
inline constexpr int kFrameHeight = 125;
inline constexpr int kFrameGap = 10;
inline constexpr int kFramesLeft = 185;
inline constexpr int kFramesTop = 60;
// A frame's caption stands this far right of and above its top-left corner.
inline constexpr int kFrameLabelRight = 9;
inline constexpr int kFrameLabelUp = 5;
// A plot stays this far inside its frame, so that clearing its box never touches the outline.
inline constexpr int kPlotInset = 3;

struct ResultFrame {
  int left, top;  // top-left corner; the bottom-right one is kFrameWidth right, kFrameHeight down
  std::string_view frameLabel;
  std::string_view gridKey;  // the grid its plot shows (ResultGrids::kKeys)
};

// Frame k = 3 * column + row.
constexpr ResultFrame frameAt(int column, int row, std::string_view label,
                              std::string_view gridKey) {
  return {kFramesLeft + column * (kFrameWidth + kFrameGap),
          kFramesTop + row * (kFrameHeight + kFrameGap), label, gridKey};
}

// The frames in the order they are drawn, cleared and plotted: the left column top to bottom,
// then the right one. Two captions name their plot's grid differently: "Txy" shows Mxy and "w/q"
// the deflection w, over which the load qf is drawn.
inline constexpr std::array<ResultFrame, 6> resultFrames = {{
    frameAt(0, 0, "Mx", "Mx"),
    frameAt(0, 1, "Qx", "Qx"),
    frameAt(0, 2, "Txy", "Mxy"),
    frameAt(1, 0, "My", "My"),
    frameAt(1, 1, "Qy", "Qy"),
    frameAt(1, 2, "w/q", "w"),
}};
inline constexpr const ResultFrame& kDeflectionFrame = resultFrames[5];

// The viewport in which a frame's plot is drawn and cleared.
constexpr LayoutBox plotViewport(const ResultFrame& frame) {
  return {static_cast<float>(frame.left + kPlotInset), static_cast<float>(frame.top + kPlotInset),
          static_cast<float>(frame.left + kFrameWidth - kPlotInset),
          static_cast<float>(frame.top + kFrameHeight - kPlotInset)};
}

}  // namespace placas

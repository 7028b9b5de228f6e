#include "ui/PlateEntry.h"

#include <array>
#include <string_view>

#include "core/MainScreenLayout.h"
#include "platform/KeyCodes.h"
#include "platform/NumberText.h"
#include "ui/FieldEditor.h"

namespace placas {

namespace {

struct PlateField {
  std::string_view letter;
  float PlateData::*value;
  float row, column, width;
  float lowestCode, highestCode;  // 46 leaves out the minus sign
  float finalColor;               // the value colour of the plate panel
};

// The fields stand on the value cells of the plate panel. A three-cell field with codes 45..57
// reads at most 999 and at least -99, which bounds the grids that the reset creates.
constexpr std::array<PlateField, 7> kPlateFields = {{
    {"E", &PlateData::young, 24, 5, 8, 45, 57, 8},
    {"M", &PlateData::poisson, 24, 16, 5, 45, 57, 8},
    {"A", &PlateData::sideA, 25, 5, 5, 46, 57, 6},
    {"B", &PlateData::sideB, 25, 16, 5, 46, 57, 6},
    {"H", &PlateData::thickness, 26, 5, 5, 46, 57, 6},
    {"D", &PlateData::divisions, 27, 7, 3, 45, 57, 8},
    {"I", &PlateData::terms, 27, 18, 3, 45, 57, 8},
}};

constexpr float kFieldColour = 9;
constexpr float kCursorColour = 11;
constexpr float kNotEnteredColour = 8;

// A changed plate makes every load and result of the former one meaningless. The Total goes too,
// so that a report written now lists no load that no longer exists.
void resetLoadsAndResults(ScreenDevice& screen, SharedRecords& records) {
  screen.setColor(kNotEnteredColour);
  for (int k = 1; k <= 6; ++k) {
    screen.locate(static_cast<float>(6 + k), 7);
    screen.printText(kCaseShortName[k], TextEnd::Newline);
  }
  computeRigidity(records.plate);
  createResultGrids(records);
  for (int k = 1; k <= 6; ++k) records.loads.intensity[k] = 0;
  records.loads.intensity[0] = 0;
}

}  // namespace

void enterPlateData(ScreenDevice& screen, SharedRecords& records, std::string commandKey) {
  std::string entryKey = " ";
  for (const PlateField& field : kPlateFields) {
    if (commandKey != field.letter) continue;
    float& value = records.plate.*field.value;
    std::string fieldText = numberToText(value);
    editField(screen, fieldText, entryKey, field.lowestCode, field.highestCode, field.row,
              field.column, field.width, kFieldColour, kCursorColour, field.finalColor);
    // Stored after Esc as well: the former text reads back as the former value.
    value = textToNumber(fieldText);
    break;
  }
  if (entryKey != keys::kEscape) resetLoadsAndResults(screen, records);
  clearResultFrames(screen);
}

void clearResultFrames(ScreenDevice& screen) {
  for (const ResultFrame& frame : resultFrames) {
    const LayoutBox view = plotViewport(frame);
    screen.setView(view.left, view.top, view.right, view.bottom);
    screen.setWindow(1, 1, 3, 3);
    screen.fillBox({1, 1}, {3, 3}, 7);
  }
}

}  // namespace placas

#include "ui/PlateEntry.h"

#include <array>
#include <string_view>

#include "platform/KeyCodes.h"
#include "platform/NumberText.h"
#include "ui/FieldEditor.h"
#include "ui/MainScreenLayout.h"

namespace placas {

namespace {

struct PlateField {
  std::string_view letter;
  float PlateData::*value;  // edited in its cells of the plate panel
  float lowestCode;         // 46 leaves out the minus sign
  float highestCode;
};

// A three-cell field with codes 45..57 reads at most 999 and at least -99, which bounds the grids
// that the reset creates.
constexpr std::array<PlateField, 7> kPlateFields = {{
    {"E", &PlateData::young, 45, 57},
    {"M", &PlateData::poisson, 45, 57},
    {"A", &PlateData::sideA, 46, 57},
    {"B", &PlateData::sideB, 46, 57},
    {"H", &PlateData::thickness, 46, 57},
    {"D", &PlateData::divisions, 45, 57},
    {"I", &PlateData::terms, 45, 57},
}};

// A changed plate makes every load and result of the former one meaningless. The Total goes too,
// so that a report written now lists no load that no longer exists.
void resetLoadsAndResults(ScreenDevice& screen, SharedRecords& records) {
  screen.setColor(kCaseNotEnteredColour);
  for (int k = 1; k < kCaseCount; ++k) {
    locate(screen, loadListName(k));
    screen.printText(kCaseShortName[k], TextEnd::Newline);
  }
  computeRigidity(records.plate);
  createResultGrids(records);
  for (int k = 1; k < kCaseCount; ++k) records.loads.intensity[k] = 0;
  records.loads.intensity[0] = 0;
}

}  // namespace

void enterPlateData(ScreenDevice& screen, SharedRecords& records, std::string commandKey) {
  std::string entryKey = " ";
  for (const PlateField& field : kPlateFields) {
    if (commandKey != field.letter) continue;
    float& value = records.plate.*field.value;
    const PlateValueCell& cell = plateValueCell(field.value);
    std::string fieldText = numberToText(value);
    // The field is left in the panel's value colour, as the main screen shows it.
    editField(screen, fieldText, entryKey,
              {.lowestCode = field.lowestCode,
               .highestCode = field.highestCode,
               .row = cell.field().row,
               .column = cell.field().column,
               .width = cell.width(),
               .fieldColor = kEditedFieldColour,
               .cursorColor = kFieldCursorColour,
               .finalColor = static_cast<float>(cell.valueColour)});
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
    screen.fillBox({1, 1}, {3, 3}, Colour::Black);
  }
}

}  // namespace placas

#include "ui/LoadCaseEntry.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/LoadCoefficients.h"
#include "model/LoadKind.h"
#include "platform/NumberText.h"
#include "platform/Single.h"
#include "ui/FieldEditor.h"
#include "ui/MainScreenLayout.h"
#include "ui/Panels.h"

namespace placas {

namespace {

struct LoadField {
  std::string_view prompt;
  int promptRow, promptColumn;
  std::string_view preset;
  int fieldColumn;  // the field stands on the prompt's row
  int width;
  float LoadTable::*target;  // nullptr: the case's intensity
};

// The form of each case inside the entry panel, in the order its fields are edited.
const std::array<std::vector<LoadField>, kCaseCount>& loadForms() {
  static const std::array<std::vector<LoadField>, kCaseCount> forms = {{
      {},
      {{"Qr=", 16, 3, "3", 6, 4, nullptr}},
      {{"Qr=", 16, 3, "3", 6, 4, nullptr},
       {"u=", 17, 3, "3", 6, 4, &LoadTable::rectU},
       {"v=", 18, 3, "3", 6, 4, &LoadTable::rectV},
       {"c=", 17, 12, "1", 15, 4, &LoadTable::rectC},
       {"d=", 18, 12, "1", 15, 4, &LoadTable::rectD}},
      {{"Ql=", 16, 3, "3", 6, 4, nullptr},
       {"u=", 17, 3, "2", 6, 4, &LoadTable::lineU},
       {"v=", 18, 3, "2", 6, 4, &LoadTable::lineV},
       {"c=", 18, 12, "2", 15, 4, &LoadTable::lineC}},
      {{"Qp=", 16, 3, "3", 6, 4, nullptr},
       {"u=", 17, 3, "2", 6, 4, &LoadTable::pointU},
       {"v=", 18, 3, "2", 6, 4, &LoadTable::pointV}},
      {{"Qo=", 16, 3, "3", 6, 4, nullptr}},
      {{"Qo=", 16, 3, "3", 6, 5, nullptr}},
  }};
  return forms;
}

void enterCase(ScreenDevice& screen, LoadTable& loads, LoadKind kind) {
  const int k = caseOf(kind);
  locate(screen, loadListName(k));
  screen.printText(kCaseShortName[k], TextEnd::Newline);

  const auto& form = loadForms()[k];
  // The whole form is shown before the first field is edited, its prompts light blue for the
  // uniform and the rectangular load, blue for the others.
  const bool lightPrompts = kind == LoadKind::Repartida || kind == LoadKind::Rectangular;
  screen.setColor(lightPrompts ? Colour::LightBlue : Colour::Blue);
  for (const LoadField& field : form) {
    screen.locate(field.promptRow, field.promptColumn);
    screen.printText(field.prompt, TextEnd::Newline);
  }
  for (const LoadField& field : form) {
    std::string text(field.preset);
    std::string key;
    // Digits, the minus sign, the dot and "/".
    editField(screen, text, key,
              {.lowestCode = 45,
               .highestCode = 57,
               .row = static_cast<float>(field.promptRow),
               .column = static_cast<float>(field.fieldColumn),
               .width = static_cast<float>(field.width),
               .fieldColor = kEditedFieldColour,
               .cursorColor = kFieldCursorColour,
               .finalColor = Colour::Blue});
    // The ending key is not looked at: after Esc the editor has put the preset back.
    float& target = field.target ? loads.*field.target : loads.intensity[k];
    target = textToNumber(text);
  }

  const SeriesSteps steps = seriesSteps(kind);
  loads.stepM = steps.stepM;
  loads.stepN = steps.stepN;

  // A case without load shows grey, like one never entered; otherwise the final colour of the
  // last field, blue.
  if (loads.intensity[k] == 0) screen.setColor(kCaseNotEnteredColour);
  locate(screen, loadListName(k));
  screen.printText(kCaseShortName[k], TextEnd::Newline);
}

}  // namespace

void enterLoadCase(ScreenDevice& screen, SharedRecords& records) {
  screen.resetView();
  screen.resetWindow();
  drawPanel(screen, kEntryPanel, Colour::Blue);
  screen.setColor(Colour::LightCyan);
  if (const std::optional<LoadKind> kind = loadKindOf(records.activeCase))
    enterCase(screen, records.loads, *kind);
  LoadTable& loads = records.loads;
  loads.intensity[0] = 0;
  for (int k = 1; k < kCaseCount; ++k)
    loads.intensity[0] = toSingle(static_cast<double>(loads.intensity[k]) + loads.intensity[0]);
}

}  // namespace placas

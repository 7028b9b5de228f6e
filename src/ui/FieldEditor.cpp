#include "ui/FieldEditor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/KeyCodes.h"
#include "platform/Single.h"

namespace placas {

namespace {

constexpr unsigned char kBlank = 32;
constexpr auto kBackspace = static_cast<unsigned char>(keys::kBackspace[0]);
constexpr auto kEnter = static_cast<unsigned char>(keys::kEnter[0]);
constexpr auto kEscape = static_cast<unsigned char>(keys::kEscape[0]);
// The scan-code letters that follow the NUL of a special key.
constexpr char kRightArrow = keys::kRight[1];
constexpr char kLeftArrow = keys::kLeft[1];
constexpr char kDelete = keys::kDelete[1];

std::int64_t clamped(std::int64_t value, std::int64_t lowest, std::int64_t highest) {
  return std::min(std::max(value, lowest), highest);
}

// A colour argument as a whole number; NaN is passed on so that the screen keeps its colour.
float wholeColour(float colour) {
  return std::isnan(colour) ? colour : static_cast<float>(wholeNumber(colour));
}

// The text cut or filled with blanks to exactly `cells` characters.
std::string fittedTo(std::string_view text, std::size_t cells) {
  std::string fitted(text.substr(0, cells));
  fitted.resize(cells, static_cast<char>(kBlank));
  return fitted;
}

// Prints `cells` from (`row`, `column`), ending with a newline, leaving out what would fall
// beyond the last column: the screen would carry it over onto the next row.
void printInField(ScreenDevice& screen, std::int64_t row, std::int64_t column,
                  std::string_view cells) {
  if (column > ScreenDevice::kColumns) return;
  const auto room = static_cast<std::size_t>(ScreenDevice::kColumns - column + 1);
  screen.locate(static_cast<float>(row), static_cast<float>(column));
  screen.printText(cells.substr(0, room), TextEnd::Newline);
}

}  // namespace

void editField(ScreenDevice& screen, std::string& text, std::string& key,
               const FieldDescription& field) {
  // A NaN bound makes the range empty rather than accepting everything.
  const std::int64_t lowest = wholeNumber(field.lowestCode, 256);
  const std::int64_t highest = wholeNumber(field.highestCode, -1);
  const std::int64_t fieldRow = clamped(wholeNumber(field.row, 1), 1, ScreenDevice::kRows);
  const std::int64_t fieldColumn = clamped(wholeNumber(field.column, 1), 1, ScreenDevice::kColumns);
  const auto cells = static_cast<std::size_t>(
      clamped(wholeNumber(field.width, 1), 1, static_cast<std::int64_t>(ScreenDevice::kColumns)));
  const float editColour = wholeColour(field.fieldColor);
  const float cursorColour = wholeColour(field.cursorColor);
  const float endColour = wholeColour(field.finalColor);

  const std::string savedText = text;
  std::string working = fittedTo(text, cells);
  float cursorPos = 1;
  // Against the cell count, not the width as given: a width such as 3.4 makes 3 cells, and
  // 3.4 > 3 would take the cursor past the working text. For whole widths the two agree.
  const auto canAdvance = [&] { return cursorPos < static_cast<float>(cells); };

  do {
    const auto at = static_cast<std::size_t>(cursorPos) - 1;
    const char cursorCharacter =
        static_cast<unsigned char>(working[at]) == kBlank ? '_' : working[at];
    screen.setColor(editColour);
    printInField(screen, fieldRow, fieldColumn, working);
    screen.setColor(cursorColour);
    printInField(screen, fieldRow, fieldColumn + static_cast<std::int64_t>(at),
                 std::string_view(&cursorCharacter, 1));

    key.clear();
    while (key.empty()) key = screen.waitKey();

    if (key.size() >= 2) {
      switch (key[1]) {
        case kRightArrow:
          if (canAdvance()) cursorPos += 1;
          break;
        case kLeftArrow:
          if (cursorPos > 1) cursorPos -= 1;
          break;
        case kDelete:
          std::copy(working.begin() + static_cast<std::ptrdiff_t>(at) + 1, working.end(),
                    working.begin() + static_cast<std::ptrdiff_t>(at));
          working.back() = static_cast<char>(kBlank);
          break;
        default:
          break;
      }
    } else {
      const unsigned char typed = static_cast<unsigned char>(key[0]);
      if (typed == kBackspace) {
        if (cursorPos > 1) {
          cursorPos -= 1;
          working[at - 1] = static_cast<char>(kBlank);
        }
      } else if ((lowest <= typed && typed <= highest) || typed == kBlank) {
        working[at] = key[0];
        if (canAdvance()) cursorPos += 1;
      }
    }
    // Tested after the key has had its effect: a range that takes 13 or 27 stores it first.
  } while (static_cast<unsigned char>(key[0]) != kEnter &&
           static_cast<unsigned char>(key[0]) != kEscape);

  text = static_cast<unsigned char>(key[0]) == kEscape ? savedText : working;

  // A restored text longer than the field is shown cut to it, never past its last cell.
  screen.setColor(endColour);
  printInField(screen, fieldRow, fieldColumn, fittedTo(text, cells));

  const std::size_t kept = text.find_last_not_of(static_cast<char>(kBlank));
  text.erase(kept == std::string::npos ? 0 : kept + 1);
}

}  // namespace placas

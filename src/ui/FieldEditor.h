#pragma once
// The one-line field editor through which every number and the report file name are typed.

#include <string>

#include "platform/ScreenDevice.h"

namespace placas {

// Where a field stands, what typing in it accepts and its colours: the editor's numeric arguments,
// which it takes as numbers like every other.
struct FieldDescription {
  float lowestCode, highestCode;  // the character codes typing accepts, besides the blank
  float row, column;              // the text cell of the field's first character
  float width;                    // in text cells
  float fieldColor;               // the text while it is edited
  float cursorColor;              // the cell under the cursor
  float finalColor;               // the field once the edit has ended
};

// Edits `text` in place in a field of `width` text cells at (`row`, `column`), in overwrite mode,
// until Enter or Esc; `key` is left holding "\r" or "\x1b". Typing accepts the codes
// `lowestCode`..`highestCode` and always the blank; the arrows move the cursor cell, Delete pulls
// the rest of the field one cell left, Backspace blanks the cell before the cursor. Esc puts the
// text back exactly as passed. The field is left shown in `finalColor`, which stays the current
// colour, with the text position at column 1 of the row below; the text comes back without its
// trailing blanks.
//
// The numeric arguments are taken as the nearest whole numbers. Out of the callers' limits the
// editor stays on the screen instead of failing: a width below 1 (or NaN) is one cell and a width
// above 80 is 80 cells, the row is kept within 1..30 and the column within 1..80, and cells beyond
// column 80 are edited but not shown.
void editField(ScreenDevice& screen, std::string& text, std::string& key,
               const FieldDescription& field);

}  // namespace placas

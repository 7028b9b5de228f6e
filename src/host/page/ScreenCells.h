#pragma once
// The screen's 80 x 30 text cells read back from its pixels, for the page's text mirror (a screen
// reader cannot read a canvas). A cell holding a glyph of the font in one colour on colour 0 gives
// that glyph's character; an empty cell, one filled with a single colour (a panel) or one crossed
// by a drawing gives a blank.

#include <string>

#include "platform/ScreenDevice.h"

namespace placas {

// The 30 rows of 80 characters each, in UTF-8, every row ended by a line break; trailing blanks
// are kept, so that every row has its 80 characters.
std::string screenCellsText(const ScreenDevice& screen);

}  // namespace placas

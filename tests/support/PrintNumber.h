#pragma once
// A number printed on the screen the plain way, kept for the tests of the text ends; the program
// itself prints its numbers through printUsing's fields and the field editor's text.

#include "platform/NumberText.h"
#include "platform/ScreenDevice.h"

namespace placas::testing {

// numberToText(x) followed by one blank, printed at the text position with the given end.
inline void printNumber(ScreenDevice& screen, float x, TextEnd end) {
  screen.printText(numberToText(x) + " ", end);
}

}  // namespace placas::testing

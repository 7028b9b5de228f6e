#pragma once
// A message over whatever the screen shows, for failures the user must hear about.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/Host.h"
#include "platform/ScreenDevice.h"

namespace placas {

// A message line is kMessageWidth characters (model/Host.h): columns 5 to 76, inside the
// panel's bevel.

// Shows `message` (code-page-437 text, wrapped at blanks to fit the screen) with the line
// "Pulse una tecla para continuar." in a panel across the middle of the screen, waits for one
// key and puts the screen back as it was: pixels, text position, colour, last point, viewport,
// window and macro pen.
void showFailure(ScreenDevice& screen, std::string_view message);

// The lines showFailure cuts `message` into, so that a host can keep a message to
// kFailureLines of them.
std::vector<std::string> messageLines(std::string_view message);

}  // namespace placas

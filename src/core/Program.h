#pragma once
// The program itself: start-up, main screen and command loop.

#include <string>

#include "core/SharedRecords.h"
#include "platform/Options.h"
#include "platform/ScreenDevice.h"

namespace placas {

// Gives the records their start values, opens the screen, draws the main screen and runs the
// command loop until Esc. Keys come from the screen's queue (and its presenter, if any).
// `options` says what the run writes besides the report (its data files).
void runProgram(ScreenDevice& screen, SharedRecords& records, const Options& options = {});

// The palette set at start-up: colour 0 grey, 7 black, and so on.
extern const std::array<std::int32_t, 16> kScreenPalette;

}  // namespace placas

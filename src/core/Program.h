#pragma once
// The program itself: start-up, main screen and command loop.

#include "core/Host.h"
#include "core/SharedRecords.h"
#include "core/WorkerPool.h"
#include "platform/ScreenDevice.h"

namespace placas {

// Gives the records their start values, opens the screen, draws the main screen and runs the
// command loop until Esc. Keys come from the screen's queue (and its presenter, if any); files
// go through the host, which also says whether the data files are wanted.
void runProgram(ScreenDevice& screen, SharedRecords& records, Host& host);
// The same on the caller's worker pool (which then outlives the run).
void runProgram(ScreenDevice& screen, SharedRecords& records, WorkerPool& pool, Host& host);

// The palette set at start-up: colour 0 grey, 7 black, and so on.
extern const std::array<std::int32_t, 16> kScreenPalette;

}  // namespace placas

#pragma once
// The program itself: start-up, main screen and command loop.

#include "core/Host.h"
#include "core/ScreenPalette.h"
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

}  // namespace placas

#pragma once
// The program itself: start-up, main screen and command loop.

#include "model/Host.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "platform/ScreenDevice.h"
#include "ui/ScreenPalette.h"

namespace placas {

// Gives the records their start values, opens the screen, draws the main screen and runs the
// command loop until Esc. Keys come from the screen's queue (and its presenter, if any); files
// go through the host, which also says whether the data files are wanted.
void runProgram(ScreenDevice& screen, SharedRecords& records, Host& host);
// The same on the caller's worker pool (which then outlives the run).
void runProgram(ScreenDevice& screen, SharedRecords& records, WorkerPool& pool, Host& host);

}  // namespace placas

#pragma once
// The program itself: start-up, main screen and command loop.

#include <functional>
#include <string>

#include "core/SharedRecords.h"
#include "core/WorkerPool.h"
#include "platform/Options.h"
#include "platform/ScreenDevice.h"

namespace placas {

// Told of every failure the screen shows (a report that could not be written), as the screen
// shows it, so that whoever runs the program can say so where a script sees it.
using FailureListener = std::function<void(const std::string& message)>;

// Gives the records their start values, opens the screen, draws the main screen and runs the
// command loop until Esc. Keys come from the screen's queue (and its presenter, if any).
// `options` says what the run writes besides the report (its data files).
void runProgram(ScreenDevice& screen, SharedRecords& records, const Options& options = {},
                const FailureListener& onFailure = {});
// The same on the caller's worker pool (which then outlives the run).
void runProgram(ScreenDevice& screen, SharedRecords& records, WorkerPool& pool,
                const Options& options, const FailureListener& onFailure);

// The palette set at start-up: colour 0 grey, 7 black, and so on.
extern const std::array<std::int32_t, 16> kScreenPalette;

}  // namespace placas

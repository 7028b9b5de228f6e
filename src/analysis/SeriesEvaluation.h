#pragma once
// The double sine series solution of the active load case over the result grid, its progress bar,
// and the superposition of the six cases into the Total.

#include "analysis/FastSeries.h"
#include "core/SharedRecords.h"
#include "core/WorkerPool.h"
#include "platform/ScreenDevice.h"

namespace placas {

// Text row and columns of the progress bar, inside the load entry panel. The bar never goes past
// its last column, whatever i and divisions are.
inline constexpr float kProgressRow = 18;
inline constexpr float kProgressFirstColumn = 3;
inline constexpr float kProgressLastColumn = 20;

// The bar's empty frame on its row. Leaves colour 7 current and the text position at column 1 of
// the next row.
void drawProgressFrame(ScreenDevice& screen);

// Repaints in colour 11 the bar cells due at grid column i: columns 3 to 3 + 17*i/divisions.
// Leaves colour 11 current and the text position at column 1 of the next row.
void drawProgress(ScreenDevice& screen, float i, float divisions);

// Clears the load entry panel with its bar when an evaluation is done.
void clearLoadPanel(ScreenDevice& screen);

// Evaluates the active case (activeCase 0..6) at every grid point into its layer of the seven
// grids, rebuilds the Total layer as the sum of layers 1 to 6 and clears the load entry panel.
// Leaves gridX, gridY at the last point computed. Expects the screen in full-screen pixel view.
// Runs the fast evaluation on as many of the pool's workers as the size of the work is worth.
void solveActiveCase(ScreenDevice& screen, SharedRecords& records, WorkerPool& pool);

// The evaluation exactly as defined, term by term with nothing cached: slow, and the reference
// that any faster evaluation must match bit for bit.
void solveActiveCaseLiteral(ScreenDevice& screen, SharedRecords& records);

// The evaluation with the parts of each term tabled once (on the pool's workers), summed with
// `kernel`, and the grid columns spread over `threads` of the pool's workers (1 or 0: all on the
// calling thread). Stores the same bits, leaves the same gridX, gridY and screen as the literal
// evaluation. The bar advances in column order as the columns finish, and the calling thread
// keeps the screen's presenter alive meanwhile; if that throws (the window was closed), the
// workers are stopped and waited for and the exception goes on. A series too long for its tables
// (terms far past the fields' 999) is left to the literal one.
void solveActiveCaseFast(ScreenDevice& screen, SharedRecords& records, WorkerPool& pool,
                         unsigned threads, SeriesKernel kernel = chosenSeriesKernel());

}  // namespace placas

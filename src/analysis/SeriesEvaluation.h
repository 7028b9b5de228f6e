#pragma once
// The double sine series solution of the active load case over the result grid, and the
// superposition of the six cases into the Total. The evaluation draws nothing: it says how far
// it has come through an EvaluationProgress, which the screen's progress bar (ui/ProgressBar.h)
// turns into cells.

#include <optional>
#include "analysis/FastSeries.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"

namespace placas {

// What an evaluation says as it goes, always on the calling thread, in this order: started once;
// reached(i, divisions) as each grid column i is begun, in column order; keepAlive often, so
// that whoever shows the progress can answer meanwhile (and may throw to stop the evaluation);
// finished once the grids and the Total are stored.
class EvaluationProgress {
 public:
  virtual ~EvaluationProgress() = default;
  virtual void started() {}
  virtual void reached(float i, float divisions) {
    (void)i;
    (void)divisions;
  }
  virtual void keepAlive() {}
  virtual void finished() {}
};

// Evaluates the active case (activeCase 0..6) at every grid point into its layer of the seven
// grids and rebuilds the Total layer as the sum of layers 1 to 6. Leaves gridX, gridY at the last
// point computed. Runs the fast evaluation on as many of the pool's workers as the size of the
// work is worth.
void solveActiveCase(SharedRecords& records, WorkerPool& pool, EvaluationProgress& progress);

// The evaluation exactly as defined, term by term with nothing cached: slow, and the reference
// that any faster evaluation must match bit for bit. The two are held together by
// Kernels/FastSeriesKernelTest.StoresTheLiteralBitsOnAnyNumberOfThreads (every load case and odd
// plate, on 1 to 16 threads, every inner loop): a change made to one side only fails it.
void solveActiveCaseLiteral(SharedRecords& records, EvaluationProgress& progress);

// The working point the literal loops leave: the last column and row visited (`lastI`, the loop's
// last value; none when it made no pass leaves gridX and gridY as they were).
void leaveWorkingPoint(SharedRecords& records, std::optional<float> lastI);

// The fast form of solveActiveCaseLiteral, held to it by the test named there.
// The evaluation with the parts of each term tabled once, summed with `kernel`, on `threads` of
// the pool's workers (1 or 0: all on the calling thread), which make the tables and then take the
// grid in units of a column (or a band of columns) and a run of its blocks of rows. Each point is
// summed whole by one worker, so the bits are the literal evaluation's on any number of threads;
// it leaves the same gridX, gridY and says the same progress. The columns are reached in column
// order as they finish, and the calling thread keeps the progress alive meanwhile; if that throws
// (the window was closed), the workers are stopped and waited for and the exception goes on. A
// series too long for its tables (terms far past the fields' 999) is left to the literal one.
void solveActiveCaseFast(SharedRecords& records, WorkerPool& pool, EvaluationProgress& progress,
                         unsigned threads, SeriesKernel kernel = chosenSeriesKernel());

}  // namespace placas

#pragma once
// The evaluation's progress bar inside the load entry panel (kProgressBar), and the panel's
// clearing once the evaluation is done; with the evaluations as the command loop runs them,
// drawing the bar as they go.

#include "analysis/DoubleEvaluation.h"
#include "analysis/SeriesEvaluation.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "platform/ScreenDevice.h"

namespace placas {

// The bar's empty frame on its row. Leaves colour 7 current and the text position at column 1 of
// the next row.
void drawProgressFrame(ScreenDevice& screen);

// Repaints in colour 11 the bar cells due at grid column i: columns 3 to 3 + 17*i/divisions, and
// never past the bar's last column whatever i and divisions are. Leaves colour 11 current and the
// text position at column 1 of the next row.
void drawProgress(ScreenDevice& screen, float i, float divisions);

// Clears the load entry panel with its bar when an evaluation is done.
void clearLoadPanel(ScreenDevice& screen);

// An evaluation's progress shown on the screen: the frame when it starts, the cells as it
// reaches each column, the presenter kept alive meanwhile, the panel cleared at the end.
class ProgressBar final : public EvaluationProgress {
 public:
  explicit ProgressBar(ScreenDevice& screen) : screen(screen) {}
  void started() override { drawProgressFrame(screen); }
  void reached(float i, float divisions) override { drawProgress(screen, i, divisions); }
  void keepAlive() override { screen.keepAlive(); }
  void finished() override { clearLoadPanel(screen); }

 private:
  ScreenDevice& screen;
};

// The evaluations with their bar on `screen`, which is expected in full-screen pixel view; the
// first in the records' precision.
inline void evaluateWithProgress(ScreenDevice& screen, SharedRecords& records, WorkerPool& pool) {
  ProgressBar bar(screen);
  solveActiveCaseInPrecision(records, pool, bar);
}
inline void evaluateLiteralWithProgress(ScreenDevice& screen, SharedRecords& records) {
  ProgressBar bar(screen);
  solveActiveCaseLiteral(records, bar);
}
inline void evaluateFastWithProgress(ScreenDevice& screen, SharedRecords& records, WorkerPool& pool,
                                     unsigned threads, SeriesKernel kernel = chosenSeriesKernel()) {
  ProgressBar bar(screen);
  solveActiveCaseFast(records, pool, bar, threads, kernel);
}

}  // namespace placas

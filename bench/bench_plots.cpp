// Time of the six result plots of the main screen (showResults) on a plate of `divisions`, with
// the Total of a uniform load in the grids.
//
//   build/bench_plots

#include <benchmark/benchmark.h>

#include "analysis/LoadCoefficients.h"
#include "analysis/SeriesEvaluation.h"
#include "plot/ResultsPanel.h"
#include "ui/ProgressBar.h"

namespace placas {
namespace {

void sixPlots(benchmark::State& state) {
  SharedRecords records;
  records.plate.divisions = static_cast<float>(state.range(0));
  records.plate.terms = 10;
  computeRigidity(records.plate);
  createResultGrids(records);
  records.activeCase = 1;
  records.loads.intensity[1] = 3;
  records.loads.stepM = seriesSteps(1).stepM;
  records.loads.stepN = seriesSteps(1).stepN;
  ScreenDevice screen;
  screen.openScreen();
  WorkerPool pool(0);
  solveActiveCase(screen, records, pool);
  IsoProjection projection;
  for (auto _ : state) {
    showResults(screen, records, projection);
    benchmark::DoNotOptimize(screen.pixels.data());
  }
}
BENCHMARK(sixPlots)->Arg(8)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace placas

BENCHMARK_MAIN();

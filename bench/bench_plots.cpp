// Time of the six result plots of the main screen (showResults) on a plate of `divisions`, with
// the Total of a uniform load in the grids.
//
//   build/bench_plots

#include <benchmark/benchmark.h>

#include "LoadedPlate.h"
#include "analysis/SeriesEvaluation.h"
#include "plot/ResultsPanel.h"
#include "ui/ProgressBar.h"

namespace placas {
namespace {

void sixPlots(benchmark::State& state) {
  SharedRecords records = plateWithLoad(static_cast<int>(state.range(0)), 10, 1);
  ScreenDevice screen;
  screen.openScreen();
  WorkerPool pool(0);
  evaluateWithProgress(screen, records, pool);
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

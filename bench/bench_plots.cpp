// Time of the six result plots of the main screen (showResults) on a plate of `divisions`, with
// the Total of a uniform load in the grids.
//
//   build/bench_plots --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include "LoadedPlate.h"
#include "analysis/SeriesEvaluation.h"
#include "plot/ResultsPanel.h"
#include "ui/ProgressBar.h"

namespace placas {
namespace {

// `threads` 0: the plots in turn on the calling thread; else on a pool of that many workers.
void sixPlots(benchmark::State& state) {
  SharedRecords records = plateWithLoad(static_cast<int>(state.range(0)), 10, 1);
  ScreenDevice screen;
  screen.openScreen();
  WorkerPool pool(static_cast<unsigned>(state.range(1)));
  evaluateWithProgress(screen, records, pool);
  IsoProjection projection;
  for (auto _ : state) {
    showResults(screen, records, projection, state.range(1) == 0 ? nullptr : &pool);
    benchmark::DoNotOptimize(screen.pixels.data());
  }
}
BENCHMARK(sixPlots)
    ->ArgsProduct({{8, 100, 200}, {0, 6}})
    ->ArgNames({"divisions", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace placas

BENCHMARK_MAIN();

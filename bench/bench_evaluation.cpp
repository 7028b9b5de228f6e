// Time of the literal series evaluation, the reference any faster evaluation is measured against.
// Arguments: divisions, terms.

#include <benchmark/benchmark.h>

#include <cmath>

#include "analysis/LoadCoefficients.h"
#include "analysis/SeriesEvaluation.h"

namespace placas {
namespace {

// How many values a counted loop from 1 to `bound` with `step` visits.
double visits(double bound, double step) {
  return bound < 1 ? 0 : std::floor((bound - 1) / step) + 1;
}

void runLiteral(benchmark::State& state, int loadCase) {
  SharedRecords records;
  records.plate.divisions = static_cast<float>(state.range(0));
  records.plate.terms = static_cast<float>(state.range(1));
  computeRigidity(records.plate);
  createResultGrids(records);
  records.loads.intensity[static_cast<std::size_t>(loadCase)] = 3;
  records.loads.rectU = 3;
  records.loads.rectV = 3;
  records.loads.rectC = 1;
  records.loads.rectD = 1;
  records.loads.stepM = seriesSteps(loadCase).stepM;
  records.loads.stepN = seriesSteps(loadCase).stepN;
  records.activeCase = static_cast<float>(loadCase);
  ScreenDevice screen;
  screen.openScreen();

  for (auto _ : state) {
    solveActiveCaseLiteral(screen, records);
    benchmark::DoNotOptimize(records.grids.w.values.data());
    benchmark::ClobberMemory();
  }

  const double points = (state.range(0) + 1.0) * (state.range(0) + 1.0);
  const double terms = visits(records.plate.terms, records.loads.stepM) *
                       visits(records.plate.terms, records.loads.stepN);
  state.counters["terms"] =
      benchmark::Counter(points * terms, benchmark::Counter::kIsIterationInvariantRate);
}

void literalRectangular(benchmark::State& state) {
  runLiteral(state, 2);
}
void literalRepartida(benchmark::State& state) {
  runLiteral(state, 1);
}

BENCHMARK(literalRectangular)->Args({8, 10})->Args({50, 50})->Unit(benchmark::kMillisecond);
BENCHMARK(literalRepartida)->Args({8, 10})->Args({50, 50})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace placas

BENCHMARK_MAIN();

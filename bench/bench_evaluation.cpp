// Time of one series evaluation of a load case, on a plate of `divisions` and `terms`: the
// literal term-by-term evaluation, the fast one on 1, 2, 4, 8 threads and on every core, and
// solveActiveCase as the program calls it (threads sized to the work). Each benchmark keeps one
// pool of workers, started before it is timed, as the program does.
//
//   build/bench_evaluation [--benchmark_filter=...]
//   PLACAS_SERIES_KERNEL=avx2 build/bench_evaluation     # force an inner loop
//
// Names read <evaluation>/<case>/<divisions>/<terms>; "terms" is the rate of series terms summed
// at grid points, "perThread" that rate over the threads; the label names the inner loop. The
// literal evaluation of the rectangle at 200 divisions and 200 terms is left out (one run takes
// about five minutes); 999 divisions and 999 terms is run once, fast on every core only, and so
// is 200 divisions and 999 terms, whose tables are as large but whose run takes seconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

#include "LoadedPlate.h"
#include "analysis/SeriesEvaluation.h"
#include "ui/ProgressBar.h"

namespace placas {
namespace {

// How many values a counted loop from 1 to `bound` with `step` visits.
double visits(double bound, double step) {
  return bound < 1 ? 0 : std::floor((bound - 1) / step) + 1;
}

enum class Evaluation { Literal, Fast, Program };

unsigned allCores() {
  return std::max(1u, std::thread::hardware_concurrency());
}

// `threads` 0 stands for every core.
void evaluation(benchmark::State& state, Evaluation how, unsigned threads, int loadCase,
                int divisions, int terms) {
  SharedRecords records = plateWithLoad(divisions, terms, loadCase);
  ScreenDevice screen;
  screen.openScreen();
  if (threads == 0) threads = allCores();
  WorkerPool pool(how == Evaluation::Program ? allCores() : threads);
  pool.forEach(2 * pool.capacity(), pool.capacity(),
               [](std::size_t) {});  // starts the workers, untimed

  for (auto _ : state) {
    switch (how) {
      case Evaluation::Literal:
        evaluateLiteralWithProgress(screen, records);
        break;
      case Evaluation::Fast:
        evaluateFastWithProgress(screen, records, pool, threads);
        break;
      case Evaluation::Program:
        evaluateWithProgress(screen, records, pool);
        break;
    }
    benchmark::DoNotOptimize(records.grids.w.values.data());
    benchmark::ClobberMemory();
  }

  const double points = (divisions + 1.0) * (divisions + 1.0);
  const double series = visits(records.plate.terms, records.loads.stepM) *
                        visits(records.plate.terms, records.loads.stepN);
  state.counters["terms"] =
      benchmark::Counter(points * series, benchmark::Counter::kIsIterationInvariantRate);
  if (how == Evaluation::Fast) {
    state.counters["threads"] = threads;
    state.counters["perThread"] = benchmark::Counter(points * series / threads,
                                                     benchmark::Counter::kIsIterationInvariantRate);
  }
  state.SetLabel(kernelName(chosenSeriesKernel()));
}

void registerAll() {
  struct Size {
    int divisions, terms;
  };
  const Size sizes[] = {{8, 10},    {50, 50},   {100, 60}, {100, 100},
                        {200, 200}, {200, 999}, {999, 999}};
  const struct {
    const char* name;
    int loadCase;
  } cases[] = {{"Rectangular", 2}, {"Repartida", 1}};
  const struct {
    const char* name;
    Evaluation how;
    unsigned threads;
  } evaluations[] = {{"literal", Evaluation::Literal, 1},
                     {"fast1", Evaluation::Fast, 1},
                     {"fast2", Evaluation::Fast, 2},
                     {"fast4", Evaluation::Fast, 4},
                     {"fast8", Evaluation::Fast, 8},
                     {"fastAll", Evaluation::Fast, 0},
                     {"solveActiveCase", Evaluation::Program, 0}};

  for (const auto& e : evaluations) {
    for (const auto& c : cases) {
      for (const Size& size : sizes) {
        if (e.how == Evaluation::Literal && c.loadCase == 2 && size.divisions >= 200) continue;
        const bool huge = size.divisions >= 999;
        // Few points and many terms: tables far larger than the caches, in seconds rather than
        // minutes; on every core only.
        const bool longSeries = size.terms > size.divisions;
        if (longSeries && (e.how != Evaluation::Fast || e.threads != 0 || c.loadCase != 2))
          continue;
        if (huge && (e.how == Evaluation::Literal || c.loadCase != 2)) continue;
        if (huge && e.how == Evaluation::Fast && e.threads != 0) continue;
        const std::string name = std::string(e.name) + "/" + c.name + "/" +
                                 std::to_string(size.divisions) + "/" + std::to_string(size.terms);
        auto* bench = benchmark::RegisterBenchmark(
            name.c_str(), [e, loadCase = c.loadCase, size](benchmark::State& state) {
              evaluation(state, e.how, e.threads, loadCase, size.divisions, size.terms);
            });
        bench->Unit(benchmark::kMillisecond)->UseRealTime();
        // A literal run of a large grid, or any run of the largest, lasts seconds: once will do.
        if ((e.how == Evaluation::Literal && size.divisions >= 100) || huge) bench->Iterations(1);
      }
    }
  }
}

}  // namespace
}  // namespace placas

int main(int argc, char** argv) {
  placas::registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

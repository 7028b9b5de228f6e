// Time of one series evaluation of a load case, on a plate of `divisions` and `terms`: the
// literal term-by-term evaluation, the fast one on one thread and on every core, and
// solveActiveCase as the program calls it (threads sized to the work).
//
//   build/bench_evaluation [--benchmark_filter=...]
//
// Names read <evaluation>/<case>/<divisions>/<terms>; "terms" is the rate of series terms summed
// at grid points. The literal evaluation of the rectangle at 200 divisions and 200 terms is left
// out: one run takes about five minutes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <thread>

#include "analysis/LoadCoefficients.h"
#include "analysis/SeriesEvaluation.h"

namespace placas {
namespace {

// How many values a counted loop from 1 to `bound` with `step` visits.
double visits(double bound, double step) {
  return bound < 1 ? 0 : std::floor((bound - 1) / step) + 1;
}

enum class Evaluation { Literal, FastOneThread, FastAllThreads, Program };

// The start-up plate with the given grid and series, and load case `loadCase` as load case entry
// leaves it with the presets (intensity 3, rectangle 1 by 1 at (3, 3)).
SharedRecords plateWithLoad(int divisions, int terms, int loadCase) {
  SharedRecords records;
  records.plate.divisions = static_cast<float>(divisions);
  records.plate.terms = static_cast<float>(terms);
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
  return records;
}

void evaluation(benchmark::State& state, Evaluation how, int loadCase, int divisions, int terms) {
  SharedRecords records = plateWithLoad(divisions, terms, loadCase);
  ScreenDevice screen;
  screen.openScreen();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

  for (auto _ : state) {
    switch (how) {
      case Evaluation::Literal:
        solveActiveCaseLiteral(screen, records);
        break;
      case Evaluation::FastOneThread:
        solveActiveCaseFast(screen, records, 1);
        break;
      case Evaluation::FastAllThreads:
        solveActiveCaseFast(screen, records, cores);
        break;
      case Evaluation::Program:
        solveActiveCase(screen, records);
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
  if (how != Evaluation::Program) {
    state.counters["threads"] = how == Evaluation::FastAllThreads ? cores : 1;
  }
}

void registerAll() {
  struct Size {
    int divisions, terms;
  };
  const Size sizes[] = {{8, 10}, {50, 50}, {100, 100}, {200, 200}};
  const struct {
    const char* name;
    int loadCase;
  } cases[] = {{"Rectangular", 2}, {"Repartida", 1}};
  const struct {
    const char* name;
    Evaluation how;
  } evaluations[] = {{"literal", Evaluation::Literal},
                     {"fast1", Evaluation::FastOneThread},
                     {"fastAll", Evaluation::FastAllThreads},
                     {"solveActiveCase", Evaluation::Program}};

  for (const auto& e : evaluations) {
    for (const auto& c : cases) {
      for (const Size& size : sizes) {
        if (e.how == Evaluation::Literal && c.loadCase == 2 && size.divisions >= 200) continue;
        const std::string name = std::string(e.name) + "/" + c.name + "/" +
                                 std::to_string(size.divisions) + "/" + std::to_string(size.terms);
        auto* bench = benchmark::RegisterBenchmark(
            name.c_str(), [how = e.how, loadCase = c.loadCase, size](benchmark::State& state) {
              evaluation(state, how, loadCase, size.divisions, size.terms);
            });
        bench->Unit(benchmark::kMillisecond)->UseRealTime();
        // A literal run of a large grid lasts seconds: once is enough.
        if (e.how == Evaluation::Literal && size.divisions >= 100) bench->Iterations(1);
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

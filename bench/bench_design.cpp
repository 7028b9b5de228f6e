// What the data files' design values and the calculation note cost beside the evaluation they
// follow: the evaluation of a rectangle as the program runs it, then, on the grids it leaves,
// the support forces of every case from the series, the reactions and design files, the summary
// with its new rows, the note (its size in bytes as a counter), and the search of the extremes
// over the whole plate with the extremes file, up to the longest series.
//
//   build/bench_design [--benchmark_filter=...]
//
// Names read <what>/<divisions>/<terms>. The extras are worth their cost when they take a small
// part of the evaluation: at 100 divisions and 100 terms, at most a quarter of it.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "LoadedPlate.h"
#include "analysis/DesignValues.h"
#include "analysis/SeriesEvaluation.h"
#include "platform/NumberText.h"
#include "report/CalculationNote.h"
#include "report/DataFiles.h"
#include "report/ExtremesFile.h"
#include "ui/ProgressBar.h"

namespace placas {
namespace {

// The start-up plate with a rectangle of 3 t/m2, 1 by 1 at (3, 3), evaluated.
SharedRecords evaluatedRectangle(int divisions, int terms, WorkerPool& pool) {
  SharedRecords records = plateWithLoad(divisions, terms, 2);
  records.loads.intensity[0] = 3;  // the sum of the cases, as load case entry leaves it
  ScreenDevice screen;
  screen.openScreen();
  evaluateWithProgress(screen, records, pool);
  return records;
}

void evaluation(benchmark::State& state, int divisions, int terms) {
  WorkerPool pool(WorkerPool::machineThreads());
  SharedRecords records = evaluatedRectangle(divisions, terms, pool);
  ScreenDevice screen;
  screen.openScreen();
  for (auto _ : state) {
    evaluateWithProgress(screen, records, pool);
    benchmark::DoNotOptimize(records.grids.w.values.data());
  }
}

void evaluationOneThread(benchmark::State& state, int divisions, int terms) {
  WorkerPool pool(1);
  SharedRecords records = evaluatedRectangle(divisions, terms, pool);
  ScreenDevice screen;
  screen.openScreen();
  for (auto _ : state) {
    evaluateFastWithProgress(screen, records, pool, 1);
    benchmark::DoNotOptimize(records.grids.w.values.data());
  }
}

// The support forces and the three files that hold the new values, as --csv writes them.
void designFiles(benchmark::State& state, int divisions, int terms) {
  WorkerPool pool(WorkerPool::machineThreads());
  SharedRecords records = evaluatedRectangle(divisions, terms, pool);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = reactionsCsv(records).size() + designCsv(records).size() + summaryCsv(records).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The existing points file, for the scale of a file's text.
void pointsFile(benchmark::State& state, int divisions, int terms) {
  WorkerPool pool(WorkerPool::machineThreads());
  SharedRecords records = evaluatedRectangle(divisions, terms, pool);
  for (auto _ : state) benchmark::DoNotOptimize(pointsCsv(records).size());
}

void oneFile(benchmark::State& state, int divisions, int terms,
             std::string (*file)(SharedRecords&)) {
  WorkerPool pool(WorkerPool::machineThreads());
  SharedRecords records = evaluatedRectangle(divisions, terms, pool);
  for (auto _ : state) benchmark::DoNotOptimize(file(records).size());
}
void reactionsFile(benchmark::State& s, int d, int t) {
  oneFile(s, d, t, reactionsCsv);
}
void designFile(benchmark::State& s, int d, int t) {
  oneFile(s, d, t, designCsv);
}
void summaryFile(benchmark::State& s, int d, int t) {
  oneFile(s, d, t, summaryCsv);
}

// One shortest round-trip number, the data files' unit of work, over the nonzero values the
// evaluation leaves in Mx, w and Qx (every magnitude the files hold); the time is per number.
void shortestNumber(benchmark::State& state, int divisions, int terms) {
  WorkerPool pool(WorkerPool::machineThreads());
  SharedRecords records = evaluatedRectangle(divisions, terms, pool);
  std::vector<float> values;
  for (const ResultGrid* grid : {&records.grids.Mx, &records.grids.w, &records.grids.Qx})
    for (const float value : grid->values)
      if (value != 0) values.push_back(value);
  std::size_t characters = 0;
  for (auto _ : state) {
    for (const float value : values) characters += shortestText(value).size();
    benchmark::DoNotOptimize(characters);
  }
  state.counters["per_number"] = benchmark::Counter(
      static_cast<double>(values.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void supportForcesAlone(benchmark::State& state, int divisions, int terms) {
  WorkerPool pool(WorkerPool::machineThreads());
  SharedRecords records = evaluatedRectangle(divisions, terms, pool);
  for (auto _ : state) {
    auto forces = supportForcesOfAllCases(records.plate, records.loads);
    benchmark::DoNotOptimize(forces[0].corners.data());
  }
}

void note(benchmark::State& state, int divisions, int terms) {
  WorkerPool pool(WorkerPool::machineThreads());
  SharedRecords records = evaluatedRectangle(divisions, terms, pool);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = calculationNoteHtml(records, "2026-12-26").size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The extremes over the whole plate of every written case (the Total and the rectangle), searched
// afresh as a save searches them, and the file written from them.
void extremes(benchmark::State& state, int divisions, int terms) {
  WorkerPool pool(WorkerPool::machineThreads());
  SharedRecords records = evaluatedRectangle(divisions, terms, pool);
  std::size_t bytes = 0;
  for (auto _ : state) {
    WrittenCaseExtremes found(records, &pool);
    bytes = extremesCsv(records, found).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The same on one thread, as the page runs it.
void extremesOneThread(benchmark::State& state, int divisions, int terms) {
  WorkerPool pool(1);
  SharedRecords records = evaluatedRectangle(divisions, terms, pool);
  for (auto _ : state) {
    WrittenCaseExtremes found(records, nullptr);
    benchmark::DoNotOptimize(found.cases().size());
  }
}

void registerAll() {
  const struct {
    const char* name;
    void (*run)(benchmark::State&, int, int);
  } measures[] = {{"evaluation", evaluation},
                  {"evaluation1", evaluationOneThread},
                  {"supportForces", supportForcesAlone},
                  {"designFiles", designFiles},
                  {"pointsFile", pointsFile},
                  {"reactionsFile", reactionsFile},
                  {"designFile", designFile},
                  {"summaryFile", summaryFile},
                  {"note", note},
                  {"extremes", extremes},
                  {"shortestText", shortestNumber}};
  const struct { int divisions, terms; } sizes[] = {{100, 100}, {200, 200}};
  for (const auto& m : measures) {
    for (const auto& size : sizes) {
      const std::string name = std::string(m.name) + "/" + std::to_string(size.divisions) + "/" +
                               std::to_string(size.terms);
      benchmark::RegisterBenchmark(
          name.c_str(),
          [m, size](benchmark::State& state) { m.run(state, size.divisions, size.terms); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  // The longest series the fields take, on the start-up grid and a fine one: the search must not
  // make --csv feel slow beside the evaluation.
  const struct {
    const char* name;
    void (*run)(benchmark::State&, int, int);
    int divisions, terms;
  } longest[] = {{"extremes", extremes, 8, 999},
                 {"extremes", extremes, 100, 999},
                 {"extremes1", extremesOneThread, 8, 999},
                 {"evaluation", evaluation, 100, 999}};
  for (const auto& m : longest) {
    const std::string name =
        std::string(m.name) + "/" + std::to_string(m.divisions) + "/" + std::to_string(m.terms);
    benchmark::RegisterBenchmark(
        name.c_str(), [m](benchmark::State& state) { m.run(state, m.divisions, m.terms); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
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

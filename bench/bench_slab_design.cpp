// What a design adds to a run with --csv --nota: six load cases evaluated at 100 divisions and
// 100 terms, all of them variable (64 ULS patterns), then the data files and the note; and the
// same with a project: the design at every node, its two files and the design's note.
//
//   build/bench_slab_design [--benchmark_filter=...]
//
// The goal: run/design at most 1.5 times run/analysis.

#include <benchmark/benchmark.h>

#include <string>

#include "LoadedPlate.h"
#include "analysis/SlabDesign.h"
#include "report/CalculationNote.h"
#include "report/DataFiles.h"
#include "report/DesignFiles.h"
#include "ui/ProgressBar.h"

namespace placas {
namespace {

// Every case loaded as load case entry's presets leave it, with the line and the point inside.
SharedRecords sixCases(int divisions, int terms) {
  SharedRecords records = plateWithLoad(divisions, terms, 1);
  for (int k = 1; k <= 6; ++k) records.loads.intensity[k] = 3;
  records.loads.intensity[0] = 18;
  records.loads.lineU = 2;
  records.loads.lineV = 1;
  records.loads.lineC = 3;
  records.loads.pointU = 4;
  records.loads.pointV = 2;
  return records;
}

void evaluateAll(SharedRecords& records, WorkerPool& pool) {
  ScreenDevice screen;
  screen.openScreen();
  for (int k = 1; k <= 6; ++k) {
    records.activeCase = static_cast<float>(k);
    evaluateWithProgress(screen, records, pool);
  }
}

// The files of one report as the program's save makes them: the data files, the note and, with a
// project, the design's files, from one design shared by the note and them. Their size in bytes.
std::size_t reportFiles(SharedRecords& records, const DesignProject* project, WorkerPool& pool) {
  std::vector<FileToSave> files = dataFilesToSave(records, ".");
  const SlabDesignSource design = project != nullptr
                                      ? designOnce(records.plate, records.loads, *project, &pool)
                                      : SlabDesignSource{};
  if (project != nullptr)
    for (FileToSave& file : designFilesToSave(records, design, ".")) files.push_back(file);
  files.push_back(noteToSave(records, ".", {}, project, design));
  std::size_t bytes = 0;
  for (const FileToSave& file : files)
    file.produce([&bytes](std::string_view piece) { bytes += piece.size(); });
  return bytes;
}

void run(benchmark::State& state, bool withDesign) {
  WorkerPool pool(WorkerPool::machineThreads());
  DesignProject project;
  for (int k = 1; k <= 6; ++k) project.roles[k] = CaseRole::Variable;
  std::size_t bytes = 0;
  for (auto _ : state) {
    SharedRecords records = sixCases(100, 100);
    evaluateAll(records, pool);
    bytes = reportFiles(records, withDesign ? &project : nullptr, pool);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The design alone, on the program's pool and on the calling thread, as the save makes it.
void designAlone(benchmark::State& state, bool onPool) {
  WorkerPool pool(WorkerPool::machineThreads());
  DesignProject project;
  for (int k = 1; k <= 6; ++k) project.roles[k] = CaseRole::Variable;
  SharedRecords records = sixCases(100, 100);
  for (auto _ : state) {
    const SlabDesign design =
        designSlab(records.plate, records.loads, project, {}, onPool ? &pool : nullptr);
    benchmark::DoNotOptimize(design.places.data());
  }
}

void noteAlone(benchmark::State& state, bool withDesign) {
  WorkerPool pool(WorkerPool::machineThreads());
  DesignProject project;
  for (int k = 1; k <= 6; ++k) project.roles[k] = CaseRole::Variable;
  SharedRecords records = sixCases(100, 100);
  evaluateAll(records, pool);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        calculationNoteHtml(records, "2027-01-03", withDesign ? &project : nullptr).size());
}

BENCHMARK_CAPTURE(noteAlone, analysis, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(noteAlone, design, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(run, analysis, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(run, design, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(designAlone, pool, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(designAlone, oneThread, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace placas

BENCHMARK_MAIN();

// The evaluation against its yardstick, side by side in one run: the plain evaluation at 100
// divisions and 60 terms as a program of its own (bench/yardstick/literal_series.cpp, built with
// -O2 -fno-tree-slp-vectorize, whose stored bits are checked against the program's), the whole
// headless run of the program at 200 divisions and 200 terms as a process, and the evaluation in
// this process on one thread and on every core at 100 and 100 and at 200 and 200. At the end a
// summary gives the ratios, each from the medians, with the load average of the machine.
//
//   build/bench_pool --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// Names read <what>/Rectangular/<divisions>/<terms>.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LoadedPlate.h"
#include "analysis/SeriesEvaluation.h"
#include "ui/ProgressBar.h"

// Times child processes and in-process evaluations under one benchmark run, then prints ratios of
// their medians. A child's digest of results is compared with one computed here, so a time counts
// only when both produced the same bits. The names built while registering are also the keys under
// which the reporter collects times and the summary looks them up, so the two must agree. The
// reporter has to see every run before the summary is printed.
extern char** environ;

namespace placas {
namespace {

// Serves as the load case index, as the layer read back from the result grids and as the case
// argument given to the yardstick, so the three stay the same case.
constexpr int kRectangle = 2;

// The one-minute average, or -1 when the system gives no sample.
double loadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Runs `command` to its end, its standard output into `output` (or nowhere), and says whether it
// ended with status 0.
bool runProcess(const std::vector<std::string>& command, std::string* output) {
  // The command's first word must be a path, since posix_spawn does not search PATH. The argument
  // array borrows the strings of `command`, which therefore has to outlive the call.
  int pipeEnds[2] = {-1, -1};
  if (output != nullptr && pipe(pipeEnds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) {
    // The parent's copy of the write end must go before reading: while it is open, read would
    // never report the end of the output and the loop would hang.
    close(pipeEnds[1]);
    char buffer[256];
    // The pipe is drained before waitpid, because a child that fills the pipe would block on its
    // write and never end.
    for (ssize_t got = 0; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
      output->append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
  }
  if (spawned != 0) return false;
  int status = 0;
  // A child killed by a signal gives false too, as it has no exit status.
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The digest the yardstick prints, of the bits the program stores in the case's layer.
std::uint64_t storedDigest(const SharedRecords& records, int layer) {
  // The order of grids, points and bytes is part of the result: the yardstick has to walk its
  // values in the same order for the digests to agree.
  std::uint64_t digest = 14695981039346656037ull;
  for (const ResultGrid* grid : records.grids.inOrder()) {
    for (int i = 0; i < grid->points; ++i) {
      for (int j = 0; j < grid->points; ++j) {
        std::uint32_t bits;
        const float value = grid->at(i, j, layer);
        // Compares representations rather than values, so 0 and -0, or two results one last place
        // apart, give different digests.
        std::memcpy(&bits, &value, sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
          // Takes the low byte first through shifts, which makes the result independent of the
          // machine's byte order. The 64-bit product wraps around, as unsigned arithmetic defines.
          digest = (digest ^ ((bits >> (8 * byte)) & 0xff)) * 1099511628211ull;
        }
      }
    }
  }
  return digest;
}

// `once`: the yardstick computes each pair's coefficient once rather than at every term.
void literalProcess(benchmark::State& state, int divisions, int terms, bool once) {
  // The program's own evaluation runs once here, outside the timed loop, only to obtain the
  // expected digest.
  SharedRecords records = plateWithLoad(divisions, terms, kRectangle);
  WorkerPool pool(WorkerPool::machineThreads());
  ScreenDevice screen;
  screen.openScreen();
  evaluateWithProgress(screen, records, pool);
  const std::uint64_t expected = storedDigest(records, kRectangle);
  for (auto _ : state) {
    std::string output;
    std::vector<std::string> command = {PLACAS_LITERAL_SERIES, std::to_string(divisions),
                                        std::to_string(terms), std::to_string(kRectangle)};
    if (once) command.push_back("once");
    if (!runProcess(command, &output)) {
      state.SkipWithError("the yardstick did not run");
      return;
    }
    double seconds = 0;
    unsigned long long digest = 0;
    // The output must begin with the seconds and then the digest in hexadecimal; unreadable output
    // is rejected like a wrong digest.
    if (std::sscanf(output.c_str(), "%lf %llx", &seconds, &digest) != 2 || digest != expected) {
      state.SkipWithError("the yardstick's bits are not the program's");
      return;
    }
    // The yardstick's own timing is only shown as a counter. The summary uses the benchmark's
    // time, which spans the whole process with its start.
    state.counters["evaluation_s"] = seconds;
  }
  state.counters["load"] = loadAverage();
}

void wholeRun(benchmark::State& state, int divisions, int terms) {
  // The process id keeps the folders of simultaneous runs apart.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("placas-bench-pool-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path keys = folder / "keys.txt";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the program reads it. For 200 and 200 the text begins D200{Enter}I200{Enter}2{Enter}.
  std::ofstream(keys) << "D" << divisions << "{Enter}I" << terms
                      << "{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}";
  const std::vector<std::string> command = {PLACAS_BINARY, "--headless", "--keys", keys.string()};
  runProcess(command, nullptr);  // the program and its libraries in the page cache
  for (auto _ : state) {
    if (!runProcess(command, nullptr)) {
      state.SkipWithError("the program did not run");
      // Leaves the loop rather than the function, so that the folder is still removed.
      break;
    }
  }
  std::filesystem::remove_all(folder);
  state.counters["load"] = loadAverage();
}

// `threads` 0: solveActiveCase as the program calls it.
void evaluation(benchmark::State& state, unsigned threads, int divisions, int terms) {
  SharedRecords records = plateWithLoad(divisions, terms, kRectangle);
  ScreenDevice screen;
  screen.openScreen();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // With `threads` 0 the pool offers every core and the called evaluation decides how to use it;
  // otherwise the pool size and the requested thread count are equal.
  WorkerPool pool(threads == 0 ? cores : threads);
  pool.forEach(2 * pool.capacity(), pool.capacity(), [](std::size_t) {});  // untimed start
  for (auto _ : state) {
    if (threads == 0) {
      evaluateWithProgress(screen, records, pool);
    } else {
      evaluateFastWithProgress(screen, records, pool, threads);
    }
    benchmark::DoNotOptimize(records.grids.w.values.data());
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads == 0 ? cores : threads;
  state.counters["load"] = loadAverage();
}

std::string named(const char* what, int divisions, int terms) {
  return std::string(what) + "/Rectangular/" + std::to_string(divisions) + "/" +
         std::to_string(terms);
}

// `cores` is at least 1 even where the hardware count is unknown (0), so the fastAll runs never
// pass the 0 that selects the other evaluation.
void registerAll() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto add = [](const std::string& name, auto run) {
    return benchmark::RegisterBenchmark(name.c_str(), run)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  add(named("literal", 100, 60), [](benchmark::State& s) {
    literalProcess(s, 100, 60, false);
  })->Iterations(1);
  add(named("literalCoefficientsOnce", 100, 60), [](benchmark::State& s) {
    literalProcess(s, 100, 60, true);
  })->Iterations(1);
  add(named("wholeRun", 200, 200), [](benchmark::State& s) {
    wholeRun(s, 200, 200);
  })->Iterations(10);
  for (const int size : {100, 200}) {
    add(named("fast1", size, size), [size](benchmark::State& s) { evaluation(s, 1, size, size); });
    add(named("fastAll", size, size),
        [size, cores](benchmark::State& s) { evaluation(s, cores, size, size); });
    add(named("solveActiveCase", size, size),
        [size](benchmark::State& s) { evaluation(s, 0, size, size); });
  }
}

// Collects each benchmark's times per iteration, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Skips the mean, median and deviation rows that repetitions add, which would otherwise be
      // counted as measurements, and runs that ended in an error.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        // The function name is the registered name without the suffixes the library appends for
        // iterations or real time, so it equals what `named` builds.
        times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Gives 0 for a benchmark without times, for instance one filtered out, which the summary takes
  // as a reason to omit its line. Of 1, 2, 3 and 10 it gives (2 + 3) / 2 = 2.5.
  double median(const std::string& name) const {
    const auto found = times.find(name);
    if (found == times.end() || found->second.empty()) return 0;
    std::vector<double> sorted = found->second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  std::map<std::string, std::vector<double>> times;  // in milliseconds
};

void printSummary(const SummaryReporter& report, double loadBefore, double loadAfter) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const double whole = report.median(named("wholeRun", 200, 200));
  std::printf("\nload average %.2f before, %.2f after; medians in ms\n", loadBefore, loadAfter);
  for (const char* yardstick : {"literal", "literalCoefficientsOnce"}) {
    const double literal = report.median(named(yardstick, 100, 60));
    if (literal > 0 && whole > 0) {
      std::printf("%s (100, 60) %.1f / whole run (200, 200) %.2f = %.1f (goal: at least 25)\n",
                  yardstick, literal, whole, literal / whole);
    }
  }
  for (const int size : {100, 200}) {
    const double one = report.median(named("fast1", size, size));
    const double all = report.median(named("fastAll", size, size));
    const double program = report.median(named("solveActiveCase", size, size));
    if (one <= 0) continue;
    if (all > 0) {
      // Linear means the one-thread time divided by the cores: 80 ms on one thread and 12.5 ms on
      // 8 cores give 100 * 80 / (8 * 12.5) = 80 %.
      std::printf("%d/%d: 1 thread %.2f, %u threads %.3f: %.0f %% of linear\n", size, size, one,
                  cores, all, 100 * one / (cores * all));
    }
    if (program > 0) {
      std::printf("%d/%d: solveActiveCase %.3f: %.0f %% of linear\n", size, size, program,
                  100 * one / (cores * program));
    }
  }
}

}  // namespace
}  // namespace placas

int main(int argc, char** argv) {
  placas::registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Sampled before the first benchmark, so it shows what else the machine was doing; the later
  // sample includes the load of the benchmarks themselves.
  const double loadBefore = placas::loadAverage();
  placas::SummaryReporter report;
  benchmark::RunSpecifiedBenchmarks(&report);
  placas::printSummary(report, loadBefore, placas::loadAverage());
  benchmark::Shutdown();
  return 0;
}

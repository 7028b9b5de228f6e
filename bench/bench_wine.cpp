// placas.exe under Wine against the native program, whole headless runs timed from outside,
// process start included: the empty key script (start-up to the first frame, and the end), a
// Rectangular load at 200 divisions and 200 terms, and the same keys without the load (the
// difference is the load's evaluation and plots). Both run on the same machine, one after the
// other in each round, so that its load falls on both alike.
//
// Needs the Windows build (scripts/windows) and the Wine tests' prefix (build/wine/prefix, made by
// the first Wine test); without them the Wine runs are skipped, with the reason.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kRectangular = "D200{Enter}I200{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}";
// The same run but for the load: the difference is the Rectangular load's evaluation and plots.
const char* const kGridOnly = "D200{Enter}I200{Enter}";

// The environment of a Wine run: the tests' prefix, no debugging output, no display.
std::vector<std::string> wineEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.starts_with("WINE") || text.starts_with("DISPLAY=")) continue;
    entries.push_back(text);
  }
  entries.push_back(std::string("WINEPREFIX=") + PLACAS_WINE_PREFIX);
  entries.push_back("WINEDEBUG=-all");
  entries.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
  return entries;
}

// Runs `command` in `folder` to its end; its exit status, or -1.
int run(const std::vector<std::string>& command, const fs::path& folder, bool underWine) {
  std::vector<char*> words;
  for (const std::string& word : command) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  std::vector<std::string> entries;
  std::vector<char*> environment;
  if (underWine) entries = wineEnvironment();
  for (std::string& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int failed = posix_spawnp(&child, words[0], &actions, nullptr, words.data(),
                                  underWine ? environment.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_HeadlessRun(benchmark::State& state, const char* keys, bool underWine) {
  if (underWine && (!fs::exists(PLACAS_WINDOWS_PROGRAM) ||
                    !fs::exists(fs::path(PLACAS_WINE_PREFIX) / "system.reg"))) {
    state.SkipWithError("no placas.exe or Wine prefix (scripts/windows, then the Wine tests)");
    return;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("placas-bench-wine-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "keys.txt", std::ios::binary) << keys;
  const std::vector<std::string> command =
      underWine ? std::vector<std::string>{"wine", PLACAS_WINDOWS_PROGRAM, "--headless", "--keys",
                                           "keys.txt"}
                : std::vector<std::string>{PLACAS_BINARY, "--headless", "--keys", "keys.txt"};
  // A server that stays between the runs (one started for each run would be timed with it), and
  // a first run that is not timed.
  if (underWine) run({"wineserver", "-p60"}, folder, true);
  run(command, folder, underWine);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = run(command, folder, underWine);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (status != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  fs::remove_all(folder);
}

BENCHMARK_CAPTURE(BM_HeadlessRun, empty_native, "", false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_HeadlessRun, empty_wine, "", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_HeadlessRun, grid_200_200_native, kGridOnly, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_HeadlessRun, grid_200_200_wine, kGridOnly, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_HeadlessRun, rectangular_200_200_native, kRectangular, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_HeadlessRun, rectangular_200_200_wine, kRectangular, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

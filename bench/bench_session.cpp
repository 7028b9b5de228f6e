// Time of a whole headless session on a fine plate: start-up, "D" to 100 divisions, "I" to 100
// terms, the load "Rectangular" with its presets, its evaluation and plots, the report ("G"),
// then Esc. Every key goes through the screen's key queue as if typed.
//
//   build/bench_session
//
// The report is written into a scratch folder under the system's temporary folder.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "app/Program.h"
#include "host/files/FileWriting.h"
#include "platform/KeyCodes.h"

namespace placas {
namespace {

namespace fs = std::filesystem;

// The keys of the session, one key per character of the fields' text.
void typeSession(ScreenDevice& screen, int divisions, int terms) {
  const auto type = [&screen](std::string_view text) {
    for (const char c : text) screen.typeKey(std::string(1, c));
  };
  const auto enter = [&screen] { screen.typeKey(std::string(keys::kEnter)); };
  // Three characters over the three cells of the field (" 8" and " 10" at start-up), then Enter.
  const auto threeCells = [](int value) {
    const std::string digits = std::to_string(value);
    return std::string(digits.size() < 3 ? 3 - digits.size() : 0, ' ') + digits;
  };
  type("D");
  type(threeCells(divisions));
  enter();
  type("I");
  type(threeCells(terms));
  enter();
  type("2");
  for (int field = 0; field < 5; ++field) enter();  // intensity, u, v, c, d: the presets
  type("G");
  enter();
  screen.typeKey(std::string(keys::kEscape));
}

void session(benchmark::State& state) {
  const int divisions = static_cast<int>(state.range(0));
  const int terms = static_cast<int>(state.range(1));
  const fs::path home = fs::current_path();
  const fs::path folder =
      fs::temp_directory_path() / ("placas-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::current_path(folder);

  for (auto _ : state) {
    ScreenDevice screen;
    SharedRecords records;
    typeSession(screen, divisions, terms);
    SystemHost host;
    runProgram(screen, records, host);
    if (records.plate.divisions != static_cast<float>(divisions) ||
        records.plate.terms != static_cast<float>(terms) || !fs::exists("prueba.txt")) {
      state.SkipWithError("the keys did not set up the plate or write the report");
      break;
    }
    benchmark::DoNotOptimize(records.grids.w.values.data());
  }

  std::error_code missing;
  const auto reportBytes = fs::file_size(folder / "prueba.txt", missing);
  if (!missing) state.counters["reportBytes"] = static_cast<double>(reportBytes);
  fs::current_path(home);
  fs::remove_all(folder);
}

BENCHMARK(session)->Args({8, 10})->Args({100, 100})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace placas

BENCHMARK_MAIN();

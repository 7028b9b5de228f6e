// Start-up cost of a headless run, and the two screen operations that dominate drawing the main
// screen: a full row of text and a full-screen fill.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/Program.h"
#include "host/files/FileWriting.h"
#include "host/files/IndexedPng.h"
#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"

namespace {

using namespace placas;

// Screen, records and host are built inside the timed loop, so each pass pays for a whole start-up
// plus the PNG.
void BM_HeadlessStartupToScreenshot(benchmark::State& state) {
  std::random_device random;
  // Two random numbers keep simultaneous runs from writing the same file.
  const std::filesystem::path shot =
      std::filesystem::temp_directory_path() /
      ("placas-bench-" + std::to_string(random()) + "-" + std::to_string(random()) + ".png");
  for (auto _ : state) {
    ScreenDevice screen;
    SharedRecords records;
    // Esc has to be queued before runProgram, as nobody types while it runs.
    screen.typeKey("\x1b");
    SystemHost host;
    runProgram(screen, records, host);
    const std::string fault = writeIndexedPng(shot.string(), screen);
    if (!fault.empty()) {
      // SkipWithError does not leave the loop by itself, hence the break; the file is still
      // removed below.
      state.SkipWithError(fault.c_str());
      break;
    }
  }
  std::filesystem::remove(shot);
}
BENCHMARK(BM_HeadlessStartupToScreenshot)->Unit(benchmark::kMillisecond);

void BM_PrintFullRow(benchmark::State& state) {
  ScreenDevice screen;
  screen.openScreen();
  const std::string row(ScreenDevice::kColumns, 'M');
  for (auto _ : state) {
    // Set on every pass, so that each print starts from the same place.
    screen.locate(15, 1);
    screen.printText(row, TextEnd::Stay);
    benchmark::DoNotOptimize(screen.pixels.data());
  }
  // Items are characters, so the rate reads as characters a second.
  state.SetItemsProcessed(state.iterations() * ScreenDevice::kColumns);
}
BENCHMARK(BM_PrintFullRow);

void BM_FillFullScreen(benchmark::State& state) {
  ScreenDevice screen;
  screen.openScreen();
  int colour = 0;
  for (auto _ : state) {
    // The corners are inclusive, hence the - 1.
    screen.fillBox({0, 0}, {ScreenDevice::kWidth - 1, ScreenDevice::kHeight - 1},
                   static_cast<float>(colour));
    // Cycles through 0 to 15: after 15, 16 & 15 gives 0.
    colour = (colour + 1) & 15;
    benchmark::DoNotOptimize(screen.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * ScreenDevice::kWidth * ScreenDevice::kHeight);
}
BENCHMARK(BM_FillFullScreen);

}  // namespace

BENCHMARK_MAIN();

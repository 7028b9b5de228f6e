// How long one evaluation takes in the browser build, timed the way bench_evaluation times the
// native one: Rectangular at `divisions` divisions and as many terms, the fast evaluation on
// `threads` workers (1: the calling thread alone), one pool started before the timing, the
// median of `runs` runs. Built by scripts/web --build in two forms, run by node, whose engine
// is Chromium's: placas_evaluation_speed.js on one thread, as the page without isolation, and
// placas_evaluation_speed_threads.js, as the isolated page.
//
//   node build-web/web/placas_evaluation_speed.js [divisions [threads [runs [doble]]]]
//
// With "doble" the run is in double precision (--doble), as the command loop makes it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "../LoadedPlate.h"
#include "ui/ProgressBar.h"

int main(int argc, char** argv) {
  using namespace placas;
  const int divisions = argc > 1 ? std::atoi(argv[1]) : 100;
  const auto threads = static_cast<unsigned>(argc > 2 ? std::atoi(argv[2]) : 1);
  const int runs = argc > 3 ? std::atoi(argv[3]) : 9;
  const bool inDouble = argc > 4 && std::string_view(argv[4]) == "doble";
  if (divisions < 1 || threads < 1 || runs < 1 || (argc > 4 && !inDouble)) {
    std::fputs("usage: placas_evaluation_speed.js [divisions [threads [runs [doble]]]]\n", stderr);
    return 2;
  }
  SharedRecords records = plateWithLoad(divisions, divisions, 2);
  if (inDouble) records.precision = Precision::Double;
  ScreenDevice screen;
  screen.openScreen();
  WorkerPool pool(threads > 1 ? threads : 0);
  pool.forEach(2 * pool.capacity(), pool.capacity(), [](std::size_t) {});  // starts the workers
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (inDouble)
      evaluateWithProgress(screen, records, pool);
    else
      evaluateFastWithProgress(screen, records, pool, threads);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "Rectangular %d/%d, %u thread(s) asked, %u in the pool, %s: %.1f ms (median of %d;"
      " fastest %.1f, slowest %.1f)\n",
      divisions, divisions, threads, std::max(pool.capacity(), 1u),
      inDouble ? "double" : kernelName(chosenSeriesKernel()), times[times.size() / 2], runs,
      times.front(), times.back());
  return 0;
}

// The run in double precision (--doble) beside the single-precision one, in one process: one
// evaluation of a load case as the command loop makes it (solveActiveCase, or its double form,
// with the progress bar), on every core, and the double series alone on one thread; the goals
// are 0.6 s for 999 divisions and 999 terms and 10 ms for 200 and 200 on every core. The
// "accuracy" runs measure, at points spread over the plate, how far each double value is from
// the series summed again in quadruple precision (GCC's __float128), the true pi: "ulps" in units
// of the last place of the value itself (the largest over the points), "ulpsOfLargest" in units of
// the last place of the quantity's largest value on the plate, and "singleUlpsOfLargest" the same
// for the single evaluation; "storedNotRounded" counts the values whose single rounding is not the
// exact sum's, and "storedUlps" is how far the farthest of them is, in units of the single's last
// place.
//
//   build/bench_double [--benchmark_filter=...]
//
// Names read <evaluation>/<case>/<divisions>/<terms>.

#include <benchmark/benchmark.h>
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "LoadedPlate.h"
#include "analysis/DoubleEvaluation.h"
#include "analysis/DoubleSeries.h"
#include "ui/ProgressBar.h"

namespace placas {
namespace {

unsigned allCores() {
  return std::max(1u, std::thread::hardware_concurrency());
}

void startWorkers(WorkerPool& pool) {
  pool.forEach(2 * pool.capacity(), pool.capacity(), [](std::size_t) {});
}

// One evaluation of `loadCase` as the program runs it, in `precision`, on a pool of `threads`
// workers (0: every core).
void programRun(benchmark::State& state, Precision precision, unsigned threads, int loadCase,
                int divisions, int terms) {
  SharedRecords records = plateWithLoad(divisions, terms, loadCase);
  records.precision = precision;
  ScreenDevice screen;
  screen.openScreen();
  WorkerPool pool(threads == 0 ? allCores() : threads - 1);
  startWorkers(pool);
  for (auto _ : state) {
    evaluateWithProgress(screen, records, pool);
    benchmark::DoNotOptimize(records.grids.w.values.data());
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = std::max(pool.capacity(), 1u);
}

// The series in quadruple precision at one point, term by term: the rectangle of LoadedPlate.h.
using Quad = __float128;
std::array<Quad, kGridCount> quadSum(const SharedRecords& r, Quad x, Quad y) {
  const Quad pi = acosq(Quad(-1));
  const Quad a = r.plate.sideA, b = r.plate.sideB, nu = r.plate.poisson;
  const Quad D = r.plate.rigidity, q0 = r.loads.intensity[2];
  const int terms = static_cast<int>(r.plate.terms);
  std::array<Quad, kGridCount> s{};
  std::vector<Quad> sn(terms + 1), sy(terms + 1), cy(terms + 1);
  for (int n = 1; n <= terms; ++n) {
    sn[n] = sinq(n * pi * r.loads.rectV / b) * sinq(n * pi * r.loads.rectD / (2 * b));
    sy[n] = sinq(n * pi * y / b);
    cy[n] = cosq(n * pi * y / b);
  }
  for (int m = 1; m <= terms; ++m) {
    const Quad sm = sinq(m * pi * r.loads.rectU / a) * sinq(m * pi * r.loads.rectC / (2 * a));
    const Quad sx = sinq(m * pi * x / a), cx = cosq(m * pi * x / a);
    for (int n = 1; n <= terms; ++n) {
      const Quad q = 16 * q0 * sm * sn[n] / (m * n * pi * pi);
      const Quad mm = Quad(m) * m / (a * a), nn = Quad(n) * n / (b * b), X = mm + nn;
      const Quad Y = q / (X * X);
      s[0] -= (mm + nu * nn) * Y * sx * sy[n] / (pi * pi);
      s[1] -= (nu * mm + nn) * Y * sx * sy[n] / (pi * pi);
      s[2] += (1 - nu) * m * n * Y * cx * cy[n] / (a * b * pi * pi);
      s[3] -= m / (X * a) * q * cx * sy[n] / pi;
      s[4] -= n / (X * b) * q * sx * cy[n] / pi;
      s[5] -= Y * sx * sy[n] / (D * pi * pi * pi * pi);
      s[6] += q * sx * sy[n];
    }
  }
  return s;
}

double ulpOf(double value) {
  const double v = std::fabs(value);
  return std::nextafter(v, std::numeric_limits<double>::infinity()) - v;
}

// How far the double series (and the single evaluation) is from the long-double sum, at every
// `stride`-th grid point along each side.
void accuracy(benchmark::State& state, int divisions, int terms, int stride) {
  SharedRecords records = plateWithLoad(divisions, terms, 2);
  WorkerPool pool(allCores());
  EvaluationProgress quiet;
  solveActiveCase(records, pool, quiet);
  const DoubleSeries series(records.plate, records.loads, singleCase(2), terms);
  std::vector<double> xs, ys;
  for (int i = 0; i <= divisions; ++i) {
    xs.push_back(exactGridCoordinate(i, records.plate.sideA, divisions));
    ys.push_back(exactGridCoordinate(i, records.plate.sideB, divisions));
  }
  std::vector<SeriesValues> got;
  for (auto _ : state) {
    got = series.onGrid(xs, ys, &pool);
    benchmark::DoNotOptimize(got.data());
  }
  std::array<Quad, kGridCount> largest{}, doubleError{}, singleError{};
  double ownUlps = 0, floatUlps = 0;
  const std::array<ResultGrid*, kGridCount> grids = records.grids.inOrder();
  // The exact sums first, for each quantity's largest value: a value far below it (the edges,
  // where the sums are 0 or nearly) says nothing of its own ulps.
  struct Sampled {
    int i, j;
    std::array<Quad, kGridCount> exact;
  };
  std::vector<Sampled> samples;
  for (int i = 0; i <= divisions; i += stride) {
    for (int j = 0; j <= divisions; j += stride) {
      samples.push_back({i, j, quadSum(records, xs[i], ys[j])});
      for (std::size_t g = 0; g < kGridCount; ++g)
        largest[g] = std::max(largest[g], fabsq(samples.back().exact[g]));
    }
  }
  double notRounded = 0;
  for (const Sampled& sample : samples) {
    const SeriesValues& v = got[static_cast<std::size_t>(sample.i * (divisions + 1) + sample.j)];
    const std::array<double, kGridCount> all = {v.Mx, v.My, v.Mxy, v.Qx, v.Qy, v.w, v.qf};
    for (std::size_t g = 0; g < kGridCount; ++g) {
      const Quad exact = sample.exact[g];
      const Quad error = fabsq(all[g] - exact);
      doubleError[g] = std::max(doubleError[g], error);
      singleError[g] = std::max(singleError[g], fabsq(grids[g]->at(sample.i, sample.j, 2) - exact));
      if (fabsq(exact) < Quad(1e-9) * largest[g]) continue;
      ownUlps = std::max(ownUlps, static_cast<double>(error) / ulpOf(static_cast<double>(exact)));
      // The stored value against the exact sum rounded to single, in units of its last place.
      const float stored = toSingle(all[g]), rounded = toSingle(static_cast<double>(exact));
      if (stored != rounded) {
        const float ulp = std::nextafter(std::fabs(rounded), 1e30f) - std::fabs(rounded);
        floatUlps = std::max(floatUlps, std::fabs(static_cast<double>(stored) - rounded) / ulp);
        ++notRounded;
      }
    }
  }
  state.counters["storedNotRounded"] = notRounded;
  state.counters["values"] = static_cast<double>(samples.size() * kGridCount);
  double ofLargest = 0, singleOfLargest = 0;
  for (std::size_t g = 0; g < kGridCount; ++g) {
    const double ulp = ulpOf(static_cast<double>(largest[g]));
    ofLargest = std::max(ofLargest, static_cast<double>(doubleError[g]) / ulp);
    state.counters[std::string(ResultGrids::kKeys[g]) + "UlpsOfLargest"] =
        static_cast<double>(doubleError[g]) / ulp;
    singleOfLargest = std::max(singleOfLargest, static_cast<double>(singleError[g]) / ulp);
  }
  state.counters["ulps"] = ownUlps;
  state.counters["storedUlps"] = floatUlps;
  state.counters["ulpsOfLargest"] = ofLargest;
  state.counters["singleUlpsOfLargest"] = singleOfLargest;
}

void registerAll() {
  struct Size {
    int divisions, terms;
  };
  const Size sizes[] = {{8, 10}, {100, 60}, {100, 100}, {200, 200}, {999, 999}};
  const struct {
    const char* name;
    Precision precision;
    unsigned threads;
  } runs[] = {{"single", Precision::Single, 0},
              {"double", Precision::Double, 0},
              {"double1", Precision::Double, 1}};
  for (const Size& size : sizes) {
    for (const auto& run : runs) {
      for (const auto& c :
           {std::pair{"Rectangular", 2}, std::pair{"Repartida", 1}, std::pair{"Puntual", 4}}) {
        const bool huge = size.divisions >= 999;
        if (huge && (run.threads == 1 || c.second == 1)) continue;
        // A point load's terms do not fall off: the double series sums more of them in
        // double-double.
        if (c.second == 4 && run.precision == Precision::Single) continue;
        const std::string name = std::string(run.name) + "/" + c.first + "/" +
                                 std::to_string(size.divisions) + "/" + std::to_string(size.terms);
        auto* bench = benchmark::RegisterBenchmark(
            name.c_str(), [run, loadCase = c.second, size](benchmark::State& state) {
              programRun(state, run.precision, run.threads, loadCase, size.divisions, size.terms);
            });
        bench->Unit(benchmark::kMillisecond)->UseRealTime();
        // The single-precision run of the largest grid lasts tens of seconds: once will do.
        if (huge) bench->Iterations(run.precision == Precision::Single ? 1 : 3);
      }
    }
  }
  benchmark::RegisterBenchmark("accuracy/Rectangular/200/200",
                               [](benchmark::State& state) { accuracy(state, 200, 200, 20); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
  benchmark::RegisterBenchmark("accuracy/Rectangular/40/999",
                               [](benchmark::State& state) { accuracy(state, 40, 999, 10); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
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

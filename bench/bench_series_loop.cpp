// The series' inner loop on one thread against its floor: the time the same instructions take
// when none of them waits for another. The loop sums the terms of the rectangular load at 200
// divisions and 200 terms (every m and n the series visits) into one block of rows of one column,
// a few m at a time as the evaluation takes them. Its floor runs the very instructions the loop
// issues in a step (one term at the rows of a step: 16 rows for AVX-512, 8 for AVX2), with the
// same loads from the same tables, but each operation takes values that no other operation of the
// step produced: fresh registers that an empty asm statement claims to change every step. The
// floor is what the processor's units allow; loop / floor is how close the loop comes.
//
//   build/bench_series_loop      # "rowTerms": row-terms a second; "perStep": seconds a step
//
// On a shared machine, take medians of interleaved repetitions:
//   build/bench_series_loop --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
//
// The floors count the split form of each loop (the sine products rounded by splitting), which is
// the one taken at these sizes. Names read <kernel>/<loop|floor>.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "analysis/FastSeries.h"
#include "analysis/LoadCoefficients.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "platform/Single.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PLACAS_BENCH_X86 1
#endif

namespace placas {
namespace {

constexpr int kDivisions = 200;
constexpr int kTerms = 200;
constexpr int kRectangle = 2;

// The rectangle's tables at one block of rows and the sines of one column.
struct LoopInput {
  SeriesTerms terms;
  std::vector<double> sinAlpha, cosAlpha;
};

LoopInput loopInput(SeriesKernel kernel) {
  SharedRecords records;
  records.plate.divisions = kDivisions;
  records.plate.terms = kTerms;
  computeRigidity(records.plate);
  records.loads.intensity[kRectangle] = 3;
  records.loads.rectU = records.loads.rectV = 3;
  records.loads.rectC = records.loads.rectD = 1;
  records.activeCase = kRectangle;
  const SeriesSteps steps = seriesSteps(kRectangle);
  std::vector<float> gridY;
  for (std::size_t r = 0; r < kRowBlock; ++r) {
    gridY.push_back(toSingle(records.plate.sideB * static_cast<double>(r + 40) / kDivisions));
  }
  WorkerPool pool(0);
  LoopInput input{prepareSeriesTerms(records, countedValues(1, kTerms, steps.stepM, kTerms),
                                     countedValues(1, kTerms, steps.stepN, kTerms), gridY, true,
                                     pool, 0, kernel),
                  {},
                  {}};
  columnSines(input.terms, toSingle(records.plate.sideA * 57.0 / kDivisions), input.sinAlpha,
              input.cosAlpha);
  return input;
}

void countSteps(benchmark::State& state, const SeriesTerms& terms, std::size_t rowsAStep) {
  const double steps = static_cast<double>(terms.m.size() * terms.n.size()) * kRowBlock / rowsAStep;
  state.counters["rowTerms"] =
      benchmark::Counter(steps * rowsAStep, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["perStep"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void loop(benchmark::State& state, SeriesKernel kernel, std::size_t rowsAStep) {
  if (!kernelRuns(kernel)) {
    state.SkipWithError("this machine does not run the loop");
    return;
  }
  const LoopInput input = loopInput(kernel);
  const std::size_t mCount = input.terms.m.size();
  const std::size_t chunk = mChunk(input.terms);
  BlockSums sums{};
  for (auto _ : state) {
    for (std::size_t mFirst = 0; mFirst < mCount; mFirst += chunk) {
      addTerms(input.terms, input.sinAlpha, input.cosAlpha, 0, mFirst,
               std::min(mFirst + chunk, mCount), sums);
    }
    benchmark::DoNotOptimize(sums);
  }
  countSteps(state, input.terms, rowsAStep);
}

#ifdef PLACAS_BENCH_X86
// GCC 12's AVX-512 conversions start from a deliberately undefined register, which its
// uninitialised-use warning takes for a fault once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// A value the compiler must take as new at each step, at no cost.
template <class V>
[[gnu::always_inline]] inline void renew(V& v) {
  asm volatile("" : "+v"(v));
}
// A result the compiler must compute, at no further cost.
template <class V>
[[gnu::always_inline]] inline void use(const V& v) {
  asm volatile("" : : "v"(v));
}

// The AVX-512 loop's step in its split form: 8 products of sines read from the table, 8
// multiplies and 16 subtractions that split them, 12 conversions to single (2 for SS, 10 for
// the terms), 6 joins of halves, 10 multiplies by factors broadcast from the table, 2 single
// multiplies by w and qf and 7 additions to the sums.
[[gnu::target("avx512f")]] void avx512Floor(const SeriesTerms& terms, std::size_t mFirst,
                                            std::size_t mEnd, __m512d (&values)[12]) {
  __m512d x[12];  // in registers throughout
  std::copy(values, values + 12, x);
  const std::size_t nCount = terms.n.size();
  const __m512d splitter = _mm512_set1_pd(kSplitter);
  for (std::size_t mi = mFirst; mi < mEnd; ++mi) {
    const TermFactors* pair = terms.factors.data() + mi * nCount;
    const double* sb = blockSines(terms, 0, 0);
    for (std::size_t ni = 0; ni < nCount; ++ni, sb += 2 * kRowBlock) {
      for (__m512d& v : x) renew(v);
      const __m512d sbLo = _mm512_loadu_pd(sb), sbHi = _mm512_loadu_pd(sb + 8);
      const __m512d cbLo = _mm512_loadu_pd(sb + 16), cbHi = _mm512_loadu_pd(sb + 24);
      use(_mm512_mul_pd(x[0], sbLo)), use(_mm512_mul_pd(x[1], sbHi));
      use(_mm512_mul_pd(x[2], cbLo)), use(_mm512_mul_pd(x[3], cbHi));
      use(_mm512_mul_pd(x[4], sbLo)), use(_mm512_mul_pd(x[5], sbHi));
      use(_mm512_mul_pd(x[6], cbLo)), use(_mm512_mul_pd(x[7], cbHi));
      for (int i = 0; i < 8; ++i) use(_mm512_mul_pd(x[i], splitter));
      for (int i = 0; i < 8; ++i) {
        use(_mm512_sub_pd(x[i], x[i + 1])), use(_mm512_sub_pd(x[i], x[i + 2]));
      }
      for (int i = 0; i < 12; ++i) use(_mm512_cvtpd_ps(x[i]));
      for (int i = 0; i < 6; ++i) {
        use(_mm512_insertf64x4(x[i], _mm512_castpd512_pd256(x[i + 6]), 1));
      }
      const double* factor[] = {&pair[ni].Mx, &pair[ni].My, &pair[ni].Mxy, &pair[ni].Qx,
                                &pair[ni].Qy};
      for (int k = 0; k < 5; ++k) {
        const __m512d f = _mm512_set1_pd(*factor[k]);
        use(_mm512_mul_pd(f, x[2 * k])), use(_mm512_mul_pd(f, x[2 * k + 1]));
      }
      use(_mm512_mul_ps(_mm512_set1_ps(pair[ni].w), _mm512_castpd_ps(x[10])));
      use(_mm512_mul_ps(_mm512_set1_ps(pair[ni].qf), _mm512_castpd_ps(x[11])));
      for (int i = 0; i < 7; ++i) {
        use(_mm512_add_ps(_mm512_castpd_ps(x[i]), _mm512_castpd_ps(x[i + 4])));
      }
    }
  }
  std::copy(x, x + 12, values);
}

// The AVX2 loop's step in its split form: the same operations on vectors of half the width, the
// eight rows of a step as two halves of four doubles.
[[gnu::target("avx2")]] void avx2Floor(const SeriesTerms& terms, std::size_t mFirst,
                                       std::size_t mEnd, __m256d (&values)[12]) {
  __m256d x[12];  // in registers throughout
  std::copy(values, values + 12, x);
  const std::size_t nCount = terms.n.size();
  const __m256d splitter = _mm256_set1_pd(kSplitter);
  for (std::size_t mi = mFirst; mi < mEnd; ++mi) {
    const TermFactors* pair = terms.factors.data() + mi * nCount;
    for (std::size_t half = 0; half < kRowBlock; half += 8) {
      const double* sb = blockSines(terms, 0, 0) + half;
      for (std::size_t ni = 0; ni < nCount; ++ni, sb += 2 * kRowBlock) {
        for (__m256d& v : x) renew(v);
        const __m256d sbLo = _mm256_loadu_pd(sb), sbHi = _mm256_loadu_pd(sb + 4);
        const __m256d cbLo = _mm256_loadu_pd(sb + 16), cbHi = _mm256_loadu_pd(sb + 20);
        use(_mm256_mul_pd(x[0], sbLo)), use(_mm256_mul_pd(x[1], sbHi));
        use(_mm256_mul_pd(x[2], cbLo)), use(_mm256_mul_pd(x[3], cbHi));
        use(_mm256_mul_pd(x[4], sbLo)), use(_mm256_mul_pd(x[5], sbHi));
        use(_mm256_mul_pd(x[6], cbLo)), use(_mm256_mul_pd(x[7], cbHi));
        for (int i = 0; i < 8; ++i) use(_mm256_mul_pd(x[i], splitter));
        for (int i = 0; i < 8; ++i) {
          use(_mm256_sub_pd(x[i], x[i + 1])), use(_mm256_sub_pd(x[i], x[i + 2]));
        }
        for (int i = 0; i < 12; ++i) use(_mm256_cvtpd_ps(x[i]));
        for (int i = 0; i < 6; ++i) {
          use(_mm256_insertf128_pd(x[i], _mm256_castpd256_pd128(x[i + 6]), 1));
        }
        const double* factor[] = {&pair[ni].Mx, &pair[ni].My, &pair[ni].Mxy, &pair[ni].Qx,
                                  &pair[ni].Qy};
        for (int k = 0; k < 5; ++k) {
          const __m256d f = _mm256_broadcast_sd(factor[k]);
          use(_mm256_mul_pd(f, x[2 * k])), use(_mm256_mul_pd(f, x[2 * k + 1]));
        }
        use(_mm256_mul_ps(_mm256_broadcast_ss(&pair[ni].w), _mm256_castpd_ps(x[10])));
        use(_mm256_mul_ps(_mm256_broadcast_ss(&pair[ni].qf), _mm256_castpd_ps(x[11])));
        for (int i = 0; i < 7; ++i) {
          use(_mm256_add_ps(_mm256_castpd_ps(x[i]), _mm256_castpd_ps(x[i + 4])));
        }
      }
    }
  }
  std::copy(x, x + 12, values);
}

template <class V, void (*Floor)(const SeriesTerms&, std::size_t, std::size_t, V (&)[12])>
void floor(benchmark::State& state, SeriesKernel kernel, std::size_t rowsAStep) {
  if (!kernelRuns(kernel)) {
    state.SkipWithError("this machine does not run the loop");
    return;
  }
  const LoopInput input = loopInput(kernel);
  const std::size_t mCount = input.terms.m.size();
  const std::size_t chunk = mChunk(input.terms);
  V x[12] = {};
  for (auto _ : state) {
    for (std::size_t mFirst = 0; mFirst < mCount; mFirst += chunk) {
      Floor(input.terms, mFirst, std::min(mFirst + chunk, mCount), x);
    }
  }
  countSteps(state, input.terms, rowsAStep);
}
#pragma GCC diagnostic pop
#endif

void registerAll() {
  // Loop and floor alternate, so that the machine's load falls on both alike.
  benchmark::RegisterBenchmark("avx512/loop", loop, SeriesKernel::Avx512, 16);
#ifdef PLACAS_BENCH_X86
  benchmark::RegisterBenchmark("avx512/floor", floor<__m512d, avx512Floor>, SeriesKernel::Avx512,
                               16);
#endif
  benchmark::RegisterBenchmark("avx2/loop", loop, SeriesKernel::Avx2, 8);
#ifdef PLACAS_BENCH_X86
  benchmark::RegisterBenchmark("avx2/floor", floor<__m256d, avx2Floor>, SeriesKernel::Avx2, 8);
#endif
  benchmark::RegisterBenchmark("sse2/loop", loop, SeriesKernel::Sse2, 16);
  benchmark::RegisterBenchmark("scalar/loop", loop, SeriesKernel::Scalar, 16);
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

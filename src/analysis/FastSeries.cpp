#include "analysis/FastSeries.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "analysis/LoadCoefficients.h"
#include "platform/Single.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace placas {

namespace {

std::size_t padded(std::size_t rows) {
  return (rows + kRowBlock - 1) / kRowBlock * kRowBlock;
}

// The factors of one pair, each expression as the term-by-term evaluation writes it, so that the
// factor times the sine-cosine product is the very product it forms.
// Fast form of the literal addTerm (analysis/SeriesEvaluation.cpp), with the addTerm loops below:
// a change to either side alone fails
// Kernels/FastSeriesKernelTest.StoresTheLiteralBitsOnAnyNumberOfThreads.
TermFactors pairFactors(const PlateData& plate, float m, float n, float q) {
  const double a = plate.sideA;
  const double b = plate.sideB;
  const double nu = plate.poisson;
  const double dm = m;
  const double dn = n;
  const float X = toSingle(dm / (a * a) * dm + dn / (b * b) * dn);
  const float Y = toSingle(q / (static_cast<double>(X) * X));
  return {
      (dm / (a * a) * dm + nu / (b * b) * dn * dn) * Y,
      (nu / (a * a) * dm * dm + dn / (b * b) * dn) * Y,
      dm * dn * Y,
      (dm / (X * a)) * q,
      (dn / (X * b)) * q,
      Y,
      q,
  };
}

// toSingle's rounding without its range branches, which stop the vectoriser (it will not make a
// conversion that may overflow unconditional). On IEEE hardware the bare conversion gives the same
// value for every input: past the float range it rounds to an infinity, NaN stays NaN.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);
inline float single(double value) {
  return static_cast<float>(value);
}

}  // namespace

bool splitRoundingHolds(std::span<const double> sines) {
  bool holds = true;
  for (const double s : sines) {
    holds &= s == 0 || (std::fabs(s) >= kSmallestSplitSine && std::fabs(s) <= 1);
  }
  return holds;
}

namespace {

// The running sums of one block of rows, one array per quantity, so that each term's update is
// a straight loop over the rows that the compiler turns into vector code.
struct RowSums {
  alignas(64) float Mx[kRowBlock] = {};
  alignas(64) float My[kRowBlock] = {};
  alignas(64) float Mxy[kRowBlock] = {};
  alignas(64) float Qx[kRowBlock] = {};
  alignas(64) float Qy[kRowBlock] = {};
  alignas(64) float w[kRowBlock] = {};
  alignas(64) float qf[kRowBlock] = {};
};

// One term at every row of the block (the fast form of the literal addTerm: see pairFactors for
// the test that holds them together; the vector kernels are held to this loop by
// FastSeriesTest.EveryLoopSumsCraftedSinesAsTheScalarLoop): the four products rounded to single,
// then each quantity's term rounded to single and added in single. A single addition is the double
// addition rounded to single (double has more than twice the digits, so the two roundings never
// disagree), and w and qf multiply two singles, whose product double holds exactly: the same bits
// as the term-by-term evaluation's double expressions, with half the conversions.
[[gnu::always_inline]] inline void addTerm(const TermFactors& f, double sinA, double cosA,
                                           const double* sinB, const double* cosB, RowSums& s) {
  for (std::size_t r = 0; r < kRowBlock; ++r) {
    const float SS = single(sinA * sinB[r]);
    const float CC = single(cosA * cosB[r]);
    const float SC = single(sinA * cosB[r]);
    const float CS = single(cosA * sinB[r]);
    s.Mx[r] += single(f.Mx * SS);
    s.My[r] += single(f.My * SS);
    s.Mxy[r] += single(f.Mxy * CC);
    s.Qx[r] += single(f.Qx * CS);
    s.Qy[r] += single(f.Qy * SC);
    s.w[r] += f.w * SS;
    s.qf[r] += f.qf * SS;
  }
}

}  // namespace

std::size_t seriesTermsBytes(std::size_t mCount, std::size_t nCount, std::size_t rows) {
  return mCount * nCount * sizeof(TermFactors) + 2 * nCount * padded(rows) * sizeof(double) +
         (mCount + nCount) * sizeof(float);
}

SeriesTerms sizedSeriesTerms(const SharedRecords& records, std::vector<float> m,
                             std::vector<float> n, std::size_t rows, SeriesKernel kernel) {
  SeriesTerms terms;
  terms.kernel = kernel;
  terms.sideA = records.plate.sideA;
  terms.m = std::move(m);
  terms.n = std::move(n);
  terms.rows = rows;
  terms.paddedRows = padded(rows);
  terms.rowSines.resize(terms.n.size() * terms.paddedRows * 2);
  terms.factors.resize(terms.m.size() * terms.n.size());
  terms.kind = loadKindOf(records.activeCase);
  if (terms.kind) {
    for (const float m : terms.m) {
      terms.sinesOfM.push_back(sinesOfM(records.plate, records.loads, *terms.kind, m));
    }
    for (const float n : terms.n) {
      terms.sinesOfN.push_back(sinesOfN(records.plate, records.loads, *terms.kind, n));
    }
  }
  return terms;
}

bool tableBlockSines(SeriesTerms& terms, std::span<const float> gridY, float sideB,
                     std::size_t block) {
  const double b = sideB;
  bool split = true;
  for (std::size_t ni = 0; ni < terms.n.size(); ++ni) {
    const double dn = terms.n[ni];
    double* const sines = terms.rowSines.data() + blockSinesAt(terms, block * kRowBlock, ni);
    for (std::size_t r = 0; r < kRowBlock; ++r) {
      // Padding rows take sines of 0: their sums stay finite and are never stored.
      const std::size_t row = block * kRowBlock + r;
      double sine = 0, cosine = 0;
      if (row < gridY.size()) {
        const double beta = ((dn * gridY[row]) / b) * kPi;
        sine = std::sin(beta);
        cosine = std::cos(beta);
      }
      sines[r] = sine;
      sines[kRowBlock + r] = cosine;
      const double pair[] = {sine, cosine};
      split = splitRoundingHolds(pair) && split;
    }
  }
  return split;
}

void tableFactors(SeriesTerms& terms, const SharedRecords& records, bool coefficientsApply,
                  std::size_t mi) {
  const std::size_t nCount = terms.n.size();
  // loadCoefficient's value (0 for no case), from the sines tabled once for each index.
  const bool apply = coefficientsApply && terms.kind.has_value();
  for (std::size_t ni = 0; ni < nCount; ++ni) {
    const float q =
        apply ? coefficientFromSines(records.plate, records.loads, *terms.kind, terms.m[mi],
                                     terms.n[ni], terms.sinesOfM[mi], terms.sinesOfN[ni])
              : 0;
    terms.factors[mi * nCount + ni] = pairFactors(records.plate, terms.m[mi], terms.n[ni], q);
  }
}

SeriesTerms prepareSeriesTerms(const SharedRecords& records, std::vector<float> m,
                               std::vector<float> n, std::span<const float> gridY,
                               bool coefficientsApply, WorkerPool& pool, unsigned helpers,
                               SeriesKernel kernel) {
  SeriesTerms terms = sizedSeriesTerms(records, std::move(m), std::move(n), gridY.size(), kernel);
  std::atomic<bool> split{true};
  pool.forEach(terms.paddedRows / kRowBlock, helpers, [&](std::size_t block) {
    if (!tableBlockSines(terms, gridY, records.plate.sideB, block)) split = false;
  });
  terms.rowSinesSplit = split;
  pool.forEach(terms.m.size(), helpers,
               [&](std::size_t mi) { tableFactors(terms, records, coefficientsApply, mi); });
  return terms;
}

void columnSines(const SeriesTerms& terms, float gridX, std::vector<double>& sinAlpha,
                 std::vector<double>& cosAlpha) {
  sinAlpha.resize(terms.m.size());
  cosAlpha.resize(terms.m.size());
  for (std::size_t mi = 0; mi < terms.m.size(); ++mi) {
    const double alpha = ((static_cast<double>(terms.m[mi]) * gridX) / terms.sideA) * kPi;
    sinAlpha[mi] = std::sin(alpha);
    cosAlpha[mi] = std::cos(alpha);
  }
}

namespace {

// Adds the terms of the m indices [mFirst, mEnd), with every n, to the sums of one block; inlined
// into each build of the portable loop below. The sums are worked on in a local copy, which the
// compiler knows nothing else can touch.
[[gnu::always_inline]] inline void addTermsTo(const SeriesTerms& terms,
                                              std::span<const double> sinAlpha,
                                              std::span<const double> cosAlpha,
                                              std::size_t firstRow, std::size_t mFirst,
                                              std::size_t mEnd, BlockSums& out) {
  RowSums sums;
  float* quantities[] = {sums.Mx, sums.My, sums.Mxy, sums.Qx, sums.Qy, sums.w, sums.qf};
  for (std::size_t k = 0; k < out.size(); ++k) {
    for (std::size_t r = 0; r < kRowBlock; ++r) quantities[k][r] = out[k][r];
  }

  const std::size_t nCount = terms.n.size();
  for (std::size_t mi = mFirst; mi < mEnd; ++mi) {
    const TermFactors* pair = terms.factors.data() + mi * nCount;
    const double* sines = blockSines(terms, firstRow, 0);
    for (std::size_t ni = 0; ni < nCount; ++ni, sines += 2 * kRowBlock) {
      addTerm(pair[ni], sinAlpha[mi], cosAlpha[mi], sines, sines + kRowBlock, sums);
    }
  }

  for (std::size_t k = 0; k < out.size(); ++k) {
    for (std::size_t r = 0; r < kRowBlock; ++r) out[k][r] = quantities[k][r];
  }
}

// The same loop a row at a time, as a machine without vectors runs it.
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-tree-vectorize", "no-tree-slp-vectorize")]]
#endif
void scalarAddTerms(const SeriesTerms& terms, std::span<const double> sinAlpha,
                    std::span<const double> cosAlpha, std::size_t firstRow, std::size_t mFirst,
                    std::size_t mEnd, BlockSums& sums) {
  addTermsTo(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, sums);
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define PLACAS_X86_KERNELS 1

// The portable loop as the compiler vectorises it for the baseline machine (SSE2).
void portableAddTerms(const SeriesTerms& terms, std::span<const double> sinAlpha,
                      std::span<const double> cosAlpha, std::size_t firstRow, std::size_t mFirst,
                      std::size_t mEnd, BlockSums& sums) {
  addTermsTo(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, sums);
}

// The x86 loops below make the same operations in the same order with explicit vectors: each
// product of doubles converted to single (round to nearest, as the conversion above), no fused
// multiply-add. They are chosen by a run-time check rather than an ifunc, whose resolver runs
// before the sanitizers are ready.

// A product of sines rounded to single and back, the conversions' way: any double.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d convertedToSingle(__m256d product) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(product));
}

// The same rounding by splitting the double in two (Veltkamp): c = x (2^29 + 1), then c - (c - x)
// keeps the 24 leading bits of x, rounded to nearest, halves to even. It stays in the multiply and
// add units, which on some processors are much less busy than the one that converts. It gives the
// conversion's bits for ±0 and for every x whose magnitude lies between the smallest normal single
// and 1, and those are the only products it is given (see splitRoundingHolds).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d splitToSingle(__m256d product) {
  const __m256d scaled = _mm256_mul_pd(product, _mm256_set1_pd(kSplitter));
  return _mm256_sub_pd(scaled, _mm256_sub_pd(scaled, product));
}

// Four singles below four more.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 joined(__m128 low, __m128 high) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// One quantity's terms at eight rows: the factor times each product, rounded to single.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 terms8(const double& factor, __m256d low,
                                                                 __m256d high) {
  const __m256d k = _mm256_broadcast_sd(&factor);
  return joined(_mm256_cvtpd_ps(_mm256_mul_pd(k, low)), _mm256_cvtpd_ps(_mm256_mul_pd(k, high)));
}

// The four sine products of one term at eight rows, each rounded to single and kept in double.
struct Avx2Products {
  __m256d SS[2], CC[2], CS[2], SC[2];
};

template <__m256d (*Round)(__m256d)>
[[gnu::target("avx2"), gnu::always_inline]] inline Avx2Products avx2Products(__m256d sa, __m256d ca,
                                                                             const double* sb) {
  const double* cb = sb + kRowBlock;
  Avx2Products p;
  for (std::size_t h = 0; h < 2; ++h) {
    p.SS[h] = Round(_mm256_mul_pd(sa, _mm256_loadu_pd(sb + 4 * h)));
    p.CC[h] = Round(_mm256_mul_pd(ca, _mm256_loadu_pd(cb + 4 * h)));
    p.CS[h] = Round(_mm256_mul_pd(ca, _mm256_loadu_pd(sb + 4 * h)));
    p.SC[h] = Round(_mm256_mul_pd(sa, _mm256_loadu_pd(cb + 4 * h)));
  }
  return p;
}

// One term added to the sums of eight rows.
[[gnu::target("avx2"), gnu::always_inline]] inline void avx2Add(const TermFactors& f,
                                                                const Avx2Products& p,
                                                                __m256 (&s)[kGridCount]) {
  const __m256 ss = joined(_mm256_cvtpd_ps(p.SS[0]), _mm256_cvtpd_ps(p.SS[1]));  // exact
  s[0] = _mm256_add_ps(s[0], terms8(f.Mx, p.SS[0], p.SS[1]));
  s[1] = _mm256_add_ps(s[1], terms8(f.My, p.SS[0], p.SS[1]));
  s[2] = _mm256_add_ps(s[2], terms8(f.Mxy, p.CC[0], p.CC[1]));
  s[3] = _mm256_add_ps(s[3], terms8(f.Qx, p.CS[0], p.CS[1]));
  s[4] = _mm256_add_ps(s[4], terms8(f.Qy, p.SC[0], p.SC[1]));
  s[5] = _mm256_add_ps(s[5], _mm256_mul_ps(_mm256_broadcast_ss(&f.w), ss));
  s[6] = _mm256_add_ps(s[6], _mm256_mul_ps(_mm256_broadcast_ss(&f.qf), ss));
}

// AVX2: eight rows a step, the doubles in two vectors of four, the sums in vectors of eight
// singles. The seven sums, the column's sines and the splitter stay in registers; the row sines
// are read from memory by the multiplies. Only the steps that hold rows of the grid are taken.
// `Round` rounds the sine products to single, keeping them in double. As in the AVX-512 loop, each
// term's products are formed while the one before is added.
template <__m256d (*Round)(__m256d)>
[[gnu::target("avx2"), gnu::always_inline]] inline void avx2AddTermsRounding(
    const SeriesTerms& terms, std::span<const double> sinAlpha, std::span<const double> cosAlpha,
    std::size_t firstRow, std::size_t mFirst, std::size_t mEnd, BlockSums& out) {
  const std::size_t nCount = terms.n.size();
  if (nCount == 0) return;
  for (std::size_t half = 0; half < kRowBlock && firstRow + half < terms.rows; half += 8) {
    __m256 s[kGridCount];
    for (std::size_t k = 0; k < kGridCount; ++k) s[k] = _mm256_loadu_ps(&out[k][half]);
    for (std::size_t mi = mFirst; mi < mEnd; ++mi) {
      const __m256d sa = _mm256_set1_pd(sinAlpha[mi]);
      const __m256d ca = _mm256_set1_pd(cosAlpha[mi]);
      const TermFactors* pair = terms.factors.data() + mi * nCount;
      const double* sb = blockSines(terms, firstRow, 0) + half;
      Avx2Products p = avx2Products<Round>(sa, ca, sb);
      for (std::size_t ni = 0; ni + 1 < nCount; ++ni) {
        sb += 2 * kRowBlock;
        const Avx2Products next = avx2Products<Round>(sa, ca, sb);
        avx2Add(pair[ni], p, s);
        p = next;
      }
      avx2Add(pair[nCount - 1], p, s);
    }
    for (std::size_t k = 0; k < kGridCount; ++k) _mm256_storeu_ps(&out[k][half], s[k]);
  }
}

// The AVX2 loop splits the sine products when every one of them allows it, and converts them
// otherwise (sines of NaN, or nonzero sines so small that a product is not a normal single).
[[gnu::target("avx2")]] void avx2AddTerms(const SeriesTerms& terms,
                                          std::span<const double> sinAlpha,
                                          std::span<const double> cosAlpha, std::size_t firstRow,
                                          std::size_t mFirst, std::size_t mEnd, BlockSums& out) {
  const std::size_t mCount = mEnd - mFirst;
  if (terms.rowSinesSplit && splitRoundingHolds(sinAlpha.subspan(mFirst, mCount)) &&
      splitRoundingHolds(cosAlpha.subspan(mFirst, mCount))) {
    avx2AddTermsRounding<splitToSingle>(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, out);
  } else {
    avx2AddTermsRounding<convertedToSingle>(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, out);
  }
}

// GCC 12's AVX-512 conversions start from a deliberately undefined register, which its
// uninitialised-use warning takes for a fault once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Eight singles below eight more.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 joined(__m256 low, __m256 high) {
  return _mm512_castpd_ps(
      _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(low)), _mm256_castps_pd(high), 1));
}

// The AVX-512 loop works on the sixteen rows of a block as two halves of eight doubles, or on the
// low half alone where the rest of the block is padding; the sums of its rows are singles, in one
// vector of as many lanes.
// (A template argument would drop the vector types' attributes: they are named through members.)
template <std::size_t Halves>
struct Avx512Lanes;
template <>
struct Avx512Lanes<2> {
  using Sums = __m512;
};
template <>
struct Avx512Lanes<1> {
  using Sums = __m256;
};
template <std::size_t Halves>
using Avx512Sums = typename Avx512Lanes<Halves>::Sums;

template <std::size_t Halves>
[[gnu::target("avx512f"), gnu::always_inline]] inline Avx512Sums<Halves> avx512Singles(
    const __m256 (&halves)[Halves]) {
  if constexpr (Halves == 2) {
    return joined(halves[0], halves[1]);
  } else {
    return halves[0];
  }
}

// The four sine products of one term at the rows of the block, each rounded to single and kept
// in double, and SS converted to singles too (exactly, as it is one already) for w and qf.
template <std::size_t Halves>
struct Avx512Products {
  __m512d SS[Halves], CC[Halves], SC[Halves], CS[Halves];
  Avx512Sums<Halves> ss;
};

// A product rounded to single by splitting (see splitToSingle), in eight lanes.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d splitToSingle(__m512d product) {
  const __m512d scaled = _mm512_mul_pd(product, _mm512_set1_pd(kSplitter));
  return _mm512_sub_pd(scaled, _mm512_sub_pd(scaled, product));
}

template <std::size_t Halves, bool Split>
[[gnu::target("avx512f"), gnu::always_inline]] inline Avx512Products<Halves> avx512Products(
    __m512d sa, __m512d ca, const double* sb) {
  Avx512Products<Halves> p;
  __m256 ss[Halves];
  for (std::size_t h = 0; h < Halves; ++h) {
    const __m512d sbH = _mm512_loadu_pd(sb + 8 * h);
    const __m512d cbH = _mm512_loadu_pd(sb + kRowBlock + 8 * h);
    if constexpr (Split) {
      p.SS[h] = splitToSingle(_mm512_mul_pd(sa, sbH));
      ss[h] = _mm512_cvtpd_ps(p.SS[h]);  // exact
      p.CC[h] = splitToSingle(_mm512_mul_pd(ca, cbH));
      p.SC[h] = splitToSingle(_mm512_mul_pd(sa, cbH));
      p.CS[h] = splitToSingle(_mm512_mul_pd(ca, sbH));
    } else {
      ss[h] = _mm512_cvtpd_ps(_mm512_mul_pd(sa, sbH));
      p.SS[h] = _mm512_cvtps_pd(ss[h]);
      p.CC[h] = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_mul_pd(ca, cbH)));
      p.SC[h] = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_mul_pd(sa, cbH)));
      p.CS[h] = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_mul_pd(ca, sbH)));
    }
  }
  p.ss = avx512Singles<Halves>(ss);
  return p;
}

// One quantity's terms: the factor times each product, rounded to single.
template <std::size_t Halves>
[[gnu::target("avx512f"), gnu::always_inline]] inline Avx512Sums<Halves> avx512Terms(
    double factor, const __m512d (&products)[Halves]) {
  const __m512d k = _mm512_set1_pd(factor);
  __m256 terms[Halves];
  for (std::size_t h = 0; h < Halves; ++h)
    terms[h] = _mm512_cvtpd_ps(_mm512_mul_pd(k, products[h]));
  return avx512Singles<Halves>(terms);
}

// The seven sums, in grid order.
template <std::size_t Halves>
struct Avx512BlockSums {
  Avx512Sums<Halves> s[kGridCount];
};

template <std::size_t Halves>
[[gnu::target("avx512f"), gnu::always_inline]] inline void avx512Add(
    const TermFactors& f, const Avx512Products<Halves>& p, Avx512BlockSums<Halves>& sums) {
  Avx512Sums<Halves>* s = sums.s;
  s[0] += avx512Terms<Halves>(f.Mx, p.SS);
  s[1] += avx512Terms<Halves>(f.My, p.SS);
  s[2] += avx512Terms<Halves>(f.Mxy, p.CC);
  s[3] += avx512Terms<Halves>(f.Qx, p.CS);
  s[4] += avx512Terms<Halves>(f.Qy, p.SC);
  s[5] += p.ss * f.w;
  s[6] += p.ss * f.qf;
}

// AVX-512: the rows of a block in one step, the factors broadcast straight from memory and the
// seven sums in registers throughout. Each term's products are formed while the one before is
// being added: inside a term every result waits for the one before it, and the next term's
// products give the processor work that waits for nothing.
template <std::size_t Halves, bool Split>
[[gnu::target("avx512f"), gnu::always_inline]] inline void avx512AddTermsTo(
    const SeriesTerms& terms, std::span<const double> sinAlpha, std::span<const double> cosAlpha,
    std::size_t firstRow, std::size_t mFirst, std::size_t mEnd, BlockSums& out) {
  static_assert(kRowBlock == 16);
  const std::size_t nCount = terms.n.size();
  if (nCount == 0) return;
  Avx512BlockSums<Halves> s;
  for (std::size_t k = 0; k < out.size(); ++k) std::memcpy(&s.s[k], out[k].data(), sizeof s.s[k]);
  for (std::size_t mi = mFirst; mi < mEnd; ++mi) {
    const __m512d sa = _mm512_set1_pd(sinAlpha[mi]);
    const __m512d ca = _mm512_set1_pd(cosAlpha[mi]);
    const TermFactors* pair = terms.factors.data() + mi * nCount;
    const double* sb = blockSines(terms, firstRow, 0);
    Avx512Products<Halves> p = avx512Products<Halves, Split>(sa, ca, sb);
    for (std::size_t ni = 0; ni + 1 < nCount; ++ni) {
      sb += 2 * kRowBlock;
      const Avx512Products<Halves> next = avx512Products<Halves, Split>(sa, ca, sb);
      avx512Add<Halves>(pair[ni], p, s);
      p = next;
    }
    avx512Add<Halves>(pair[nCount - 1], p, s);
  }
  for (std::size_t k = 0; k < out.size(); ++k) std::memcpy(out[k].data(), &s.s[k], sizeof s.s[k]);
}

// The AVX-512 loop splits the sine products under the same condition as the AVX2 one, and takes
// only the low half of a block whose other half is padding.
[[gnu::target("avx512f")]] void avx512AddTerms(const SeriesTerms& terms,
                                               std::span<const double> sinAlpha,
                                               std::span<const double> cosAlpha,
                                               std::size_t firstRow, std::size_t mFirst,
                                               std::size_t mEnd, BlockSums& out) {
  const std::size_t mCount = mEnd - mFirst;
  const bool split = terms.rowSinesSplit && splitRoundingHolds(sinAlpha.subspan(mFirst, mCount)) &&
                     splitRoundingHolds(cosAlpha.subspan(mFirst, mCount));
  const bool lowHalf = firstRow + kRowBlock / 2 >= terms.rows;
  if (split && lowHalf) {
    avx512AddTermsTo<1, true>(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, out);
  } else if (split) {
    avx512AddTermsTo<2, true>(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, out);
  } else if (lowHalf) {
    avx512AddTermsTo<1, false>(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, out);
  } else {
    avx512AddTermsTo<2, false>(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, out);
  }
}
#pragma GCC diagnostic pop
#endif

#if defined(__wasm_simd128__)
#define PLACAS_WASM_KERNEL 1

// WebAssembly's 128-bit vectors, with the arithmetic of the x86 loops: two doubles or four singles
// a vector, each conversion rounding to nearest as the bare conversion does. Clang 14 rewrites a
// vector conversion that meets another one (double to single, then back or on into a shuffle) as
// conversions lane by lane; an empty asm statement between them keeps each a vector instruction.
inline v128_t kept(v128_t v) {
  asm("" : "+r"(v));
  return v;
}

// A product of sines rounded to single and back, the conversions' way: any double.
inline v128_t wasmConverted(v128_t product) {
  return wasm_f64x2_promote_low_f32x4(kept(wasm_f32x4_demote_f64x2_zero(product)));
}

// The same by splitting, under splitRoundingHolds (see splitToSingle).
inline v128_t wasmSplit(v128_t product) {
  const v128_t scaled = wasm_f64x2_mul(product, wasm_f64x2_splat(kSplitter));
  return wasm_f64x2_sub(scaled, wasm_f64x2_sub(scaled, product));
}

// Two pairs of doubles rounded to four singles.
inline v128_t wasmSingles(v128_t low, v128_t high) {
  return wasm_i32x4_shuffle(kept(wasm_f32x4_demote_f64x2_zero(low)),
                            kept(wasm_f32x4_demote_f64x2_zero(high)), 0, 1, 4, 5);
}

// One quantity's terms at four rows: the factor times each product, rounded to single.
inline v128_t wasmTerms(double factor, v128_t low, v128_t high) {
  const v128_t k = wasm_f64x2_splat(factor);
  return wasmSingles(wasm_f64x2_mul(k, low), wasm_f64x2_mul(k, high));
}

// Four rows a step, the doubles in two vectors of two, the sums in vectors of four singles; only
// the steps that hold rows of the grid are taken. `Round` rounds the sine products to single,
// keeping them in double.
template <v128_t (*Round)(v128_t)>
void wasmAddTermsRounding(const SeriesTerms& terms, std::span<const double> sinAlpha,
                          std::span<const double> cosAlpha, std::size_t firstRow,
                          std::size_t mFirst, std::size_t mEnd, BlockSums& out) {
  const std::size_t nCount = terms.n.size();
  for (std::size_t quarter = 0; quarter < kRowBlock && firstRow + quarter < terms.rows;
       quarter += 4) {
    v128_t s[kGridCount];
    for (std::size_t k = 0; k < kGridCount; ++k) s[k] = wasm_v128_load(&out[k][quarter]);
    for (std::size_t mi = mFirst; mi < mEnd; ++mi) {
      const v128_t sa = wasm_f64x2_splat(sinAlpha[mi]);
      const v128_t ca = wasm_f64x2_splat(cosAlpha[mi]);
      const TermFactors* pair = terms.factors.data() + mi * nCount;
      const double* sb = blockSines(terms, firstRow, 0) + quarter;
      for (std::size_t ni = 0; ni < nCount; ++ni, sb += 2 * kRowBlock) {
        const TermFactors& f = pair[ni];
        const v128_t sbLo = wasm_v128_load(sb), sbHi = wasm_v128_load(sb + 2);
        const v128_t cbLo = wasm_v128_load(sb + kRowBlock),
                     cbHi = wasm_v128_load(sb + kRowBlock + 2);
        const v128_t SSlo = Round(wasm_f64x2_mul(sa, sbLo)), SShi = Round(wasm_f64x2_mul(sa, sbHi));
        const v128_t ss = wasmSingles(SSlo, SShi);  // exact
        s[0] = wasm_f32x4_add(s[0], wasmTerms(f.Mx, SSlo, SShi));
        s[1] = wasm_f32x4_add(s[1], wasmTerms(f.My, SSlo, SShi));
        s[5] = wasm_f32x4_add(s[5], wasm_f32x4_mul(wasm_f32x4_splat(f.w), ss));
        s[6] = wasm_f32x4_add(s[6], wasm_f32x4_mul(wasm_f32x4_splat(f.qf), ss));
        const v128_t CClo = Round(wasm_f64x2_mul(ca, cbLo)), CChi = Round(wasm_f64x2_mul(ca, cbHi));
        s[2] = wasm_f32x4_add(s[2], wasmTerms(f.Mxy, CClo, CChi));
        const v128_t CSlo = Round(wasm_f64x2_mul(ca, sbLo)), CShi = Round(wasm_f64x2_mul(ca, sbHi));
        s[3] = wasm_f32x4_add(s[3], wasmTerms(f.Qx, CSlo, CShi));
        const v128_t SClo = Round(wasm_f64x2_mul(sa, cbLo)), SChi = Round(wasm_f64x2_mul(sa, cbHi));
        s[4] = wasm_f32x4_add(s[4], wasmTerms(f.Qy, SClo, SChi));
      }
    }
    for (std::size_t k = 0; k < kGridCount; ++k) wasm_v128_store(&out[k][quarter], s[k]);
  }
}

// Split when every sine allows it, as the x86 loops do.
void wasmAddTerms(const SeriesTerms& terms, std::span<const double> sinAlpha,
                  std::span<const double> cosAlpha, std::size_t firstRow, std::size_t mFirst,
                  std::size_t mEnd, BlockSums& out) {
  const std::size_t mCount = mEnd - mFirst;
  if (terms.rowSinesSplit && splitRoundingHolds(sinAlpha.subspan(mFirst, mCount)) &&
      splitRoundingHolds(cosAlpha.subspan(mFirst, mCount))) {
    wasmAddTermsRounding<wasmSplit>(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, out);
  } else {
    wasmAddTermsRounding<wasmConverted>(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, out);
  }
}
#endif

}  // namespace

bool kernelRuns(SeriesKernel kernel) {
  switch (kernel) {
    case SeriesKernel::Scalar:
      return true;
#ifdef PLACAS_X86_KERNELS
    case SeriesKernel::Sse2:
      return true;  // the baseline of every x86-64 processor, and of this build
    case SeriesKernel::Avx2:
      return __builtin_cpu_supports("avx2");
    case SeriesKernel::Avx512:
      return __builtin_cpu_supports("avx512f");
#endif
#ifdef PLACAS_WASM_KERNEL
    case SeriesKernel::Simd128:
      return true;  // built only for engines that run it
#endif
    default:
      return false;
  }
}

const char* kernelName(SeriesKernel kernel) {
  switch (kernel) {
    case SeriesKernel::Scalar:
      return "scalar";
    case SeriesKernel::Sse2:
      return "sse2";
    case SeriesKernel::Avx2:
      return "avx2";
    case SeriesKernel::Avx512:
      return "avx512";
    case SeriesKernel::Simd128:
      return "simd128";
  }
  return "?";
}

namespace {

SeriesKernel kernelForThisMachine() {
  constexpr SeriesKernel kWidestFirst[] = {SeriesKernel::Avx512, SeriesKernel::Avx2,
                                           SeriesKernel::Simd128, SeriesKernel::Sse2,
                                           SeriesKernel::Scalar};
  if (const char* asked = std::getenv("PLACAS_SERIES_KERNEL")) {
    for (const SeriesKernel kernel : kWidestFirst) {
      if (std::strcmp(asked, kernelName(kernel)) == 0 && kernelRuns(kernel)) return kernel;
    }
  }
  for (const SeriesKernel kernel : kWidestFirst) {
    if (kernelRuns(kernel)) return kernel;
  }
  return SeriesKernel::Scalar;
}

}  // namespace

SeriesKernel chosenSeriesKernel() {
  // Neither the processor nor the environment changes during a run: looked up once.
  static const SeriesKernel chosen = kernelForThisMachine();
  return chosen;
}

void addTerms(const SeriesTerms& terms, std::span<const double> sinAlpha,
              std::span<const double> cosAlpha, std::size_t firstRow, std::size_t mFirst,
              std::size_t mEnd, BlockSums& sums) {
  switch (terms.kernel) {
#ifdef PLACAS_X86_KERNELS
    case SeriesKernel::Avx512:
      return avx512AddTerms(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, sums);
    case SeriesKernel::Avx2:
      return avx2AddTerms(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, sums);
    case SeriesKernel::Sse2:
      return portableAddTerms(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, sums);
#endif
#ifdef PLACAS_WASM_KERNEL
    case SeriesKernel::Simd128:
      return wasmAddTerms(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, sums);
#endif
    default:
      return scalarAddTerms(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, sums);
  }
}

std::size_t mChunk(const SeriesTerms& terms) {
  const std::size_t rowBytes = std::max<std::size_t>(terms.n.size(), 1) * sizeof(TermFactors);
  return std::max<std::size_t>(kChunkBytes / rowBytes, 1);
}

}  // namespace placas

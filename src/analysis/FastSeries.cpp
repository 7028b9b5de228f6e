#include "analysis/FastSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/LoadCoefficients.h"
#include "platform/Single.h"

namespace placas {

std::vector<float> countedValues(float start, float bound, float step, std::size_t limit) {
  std::vector<float> values;
  for (CountedLoop loop{start, bound, step}; loop.running() && values.size() < limit;
       loop.advance()) {
    values.push_back(loop.counter);
  }
  return values;
}

namespace {

std::size_t padded(std::size_t rows) {
  return (rows + kRowBlock - 1) / kRowBlock * kRowBlock;
}

// The factors of one pair, each expression as the term-by-term evaluation writes it, so that the
// factor times the sine-cosine product is the very product it forms.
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
      static_cast<double>(Y),
      static_cast<double>(q),
  };
}

// toSingle's rounding without its range branches, which stop the vectoriser (it will not make a
// conversion that may overflow unconditional). On IEEE hardware the bare conversion gives the same
// value for every input: past the float range it rounds to an infinity, NaN stays NaN.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);
inline float single(double value) {
  return static_cast<float>(value);
}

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

// One term at every row of the block: the four products rounded to single, then each quantity's
// term rounded to single and added with a rounding to single, as for a single point.
void addTerm(const TermFactors& f, double sinA, double cosA, const double* sinB, const double* cosB,
             RowSums& s) {
  for (std::size_t r = 0; r < kRowBlock; ++r) {
    const double SS = single(sinA * sinB[r]);
    const double CC = single(cosA * cosB[r]);
    const double SC = single(sinA * cosB[r]);
    const double CS = single(cosA * sinB[r]);
    s.Mx[r] = single(static_cast<double>(s.Mx[r]) + single(f.Mx * SS));
    s.My[r] = single(static_cast<double>(s.My[r]) + single(f.My * SS));
    s.Mxy[r] = single(static_cast<double>(s.Mxy[r]) + single(f.Mxy * CC));
    s.Qx[r] = single(static_cast<double>(s.Qx[r]) + single(f.Qx * CS));
    s.Qy[r] = single(static_cast<double>(s.Qy[r]) + single(f.Qy * SC));
    s.w[r] = single(static_cast<double>(s.w[r]) + single(f.w * SS));
    s.qf[r] = single(static_cast<double>(s.qf[r]) + single(f.qf * SS));
  }
}

}  // namespace

std::size_t seriesTermsBytes(std::size_t mCount, std::size_t nCount, std::size_t rows) {
  return mCount * nCount * sizeof(TermFactors) + 2 * nCount * padded(rows) * sizeof(double) +
         (mCount + nCount) * sizeof(float);
}

SeriesTerms prepareSeriesTerms(const SharedRecords& records, std::vector<float> m,
                               std::vector<float> n, std::span<const float> gridY,
                               bool coefficientsApply) {
  SeriesTerms terms;
  terms.sideA = records.plate.sideA;
  terms.m = std::move(m);
  terms.n = std::move(n);
  terms.rows = gridY.size();
  terms.paddedRows = padded(gridY.size());

  // Padding rows keep sines of 0: their sums stay finite and are never stored.
  const double b = records.plate.sideB;
  terms.sinBeta.assign(terms.n.size() * terms.paddedRows, 0.0);
  terms.cosBeta.assign(terms.n.size() * terms.paddedRows, 0.0);
  for (std::size_t ni = 0; ni < terms.n.size(); ++ni) {
    const double dn = terms.n[ni];
    for (std::size_t row = 0; row < gridY.size(); ++row) {
      const double beta = ((dn * gridY[row]) / b) * kPi;
      terms.sinBeta[ni * terms.paddedRows + row] = std::sin(beta);
      terms.cosBeta[ni * terms.paddedRows + row] = std::cos(beta);
    }
  }

  terms.factors.resize(terms.m.size() * terms.n.size());
  for (std::size_t mi = 0; mi < terms.m.size(); ++mi) {
    for (std::size_t ni = 0; ni < terms.n.size(); ++ni) {
      const float q = coefficientsApply ? loadCoefficient(records, terms.m[mi], terms.n[ni]) : 0;
      terms.factors[mi * terms.n.size() + ni] =
          pairFactors(records.plate, terms.m[mi], terms.n[ni], q);
    }
  }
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
// into each build of addTerms below. The sums are worked on in a local copy, which the compiler
// knows nothing else can touch.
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
    for (std::size_t ni = 0; ni < nCount; ++ni) {
      const std::size_t at = ni * terms.paddedRows + firstRow;
      addTerm(pair[ni], sinAlpha[mi], cosAlpha[mi], terms.sinBeta.data() + at,
              terms.cosBeta.data() + at, sums);
    }
  }

  for (std::size_t k = 0; k < out.size(); ++k) {
    for (std::size_t r = 0; r < kRowBlock; ++r) out[k][r] = quantities[k][r];
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PLACAS_WIDE_VECTORS 1
// The same sums in AVX2 vectors, twice as wide as the baseline's: every operation and rounding is
// the same (no fused multiply-add is formed), so are the results. Chosen by a run-time check
// rather than an ifunc, whose resolver runs before the sanitizers are ready.
[[gnu::target("avx2")]] void wideAddTerms(const SeriesTerms& terms,
                                          std::span<const double> sinAlpha,
                                          std::span<const double> cosAlpha, std::size_t firstRow,
                                          std::size_t mFirst, std::size_t mEnd, BlockSums& sums) {
  addTermsTo(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, sums);
}
#endif

}  // namespace

void addTerms(const SeriesTerms& terms, std::span<const double> sinAlpha,
              std::span<const double> cosAlpha, std::size_t firstRow, std::size_t mFirst,
              std::size_t mEnd, BlockSums& sums) {
#ifdef PLACAS_WIDE_VECTORS
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return wideAddTerms(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, sums);
#endif
  addTermsTo(terms, sinAlpha, cosAlpha, firstRow, mFirst, mEnd, sums);
}

std::size_t mChunk(const SeriesTerms& terms) {
  const std::size_t rowBytes = std::max<std::size_t>(terms.n.size(), 1) * sizeof(TermFactors);
  return std::max<std::size_t>(kChunkBytes / rowBytes, 1);
}

}  // namespace placas

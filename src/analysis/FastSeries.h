#pragma once
// The series evaluation with every part of a term computed once: the sines and cosines of one
// series index at one coordinate, and the coefficient and factors of each pair (m, n), are tabled
// before the grid is swept. Each term is still rounded and added exactly as the term-by-term
// evaluation does, in the same order, so the sums agree with it to the bit.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "analysis/LoadCoefficients.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "platform/FreshMemory.h"
#include "platform/Single.h"

namespace placas {

// Grid rows summed together in one pass over the terms; the row tables are padded to a whole
// number of blocks so that every pass has the same, vector-friendly length.
inline constexpr std::size_t kRowBlock = 16;

// The inner loops that sum a block of rows, each giving the same bits: the portable one a row at
// a time, the same compiled to the baseline vectors (SSE2), vector code for AVX2 and AVX-512, and
// for WebAssembly's 128-bit vectors in the browser build.
enum class SeriesKernel { Scalar, Sse2, Avx2, Avx512, Simd128 };

// Whether this machine can run `kernel`.
bool kernelRuns(SeriesKernel kernel);

// The kernel an evaluation uses: the widest this machine runs, unless the environment variable
// PLACAS_SERIES_KERNEL (scalar, sse2, avx2, avx512 or simd128) names another one it runs, as it is
// when first asked.
SeriesKernel chosenSeriesKernel();

// Its name, as the environment variable spells it.
const char* kernelName(SeriesKernel kernel);

// What each quantity's sine-cosine product is multiplied by in the term of one pair (m, n), in
// grid order. w and qf multiply by Y and q themselves, which are singles: their product with a
// single is exact in double, so rounding it once is a single multiply.
struct TermFactors {
  double Mx, My, Mxy, Qx, Qy;
  float w, qf;
};

// The tables of one evaluation. Everything here depends on one index, or on the pair (m, n), only.
struct SeriesTerms {
  SeriesKernel kernel = SeriesKernel::Scalar;
  double sideA = 0;
  std::vector<float> m;  // the values the series counters visit, m the outer loop
  std::vector<float> n;
  std::size_t rows = 0;  // grid rows summed: those of the gridY list given
  std::size_t paddedRows = 0;
  // The sines and cosines of beta at each row's gridY, a block of rows after another: for each
  // block, for each n index, the sines of its kRowBlock rows, then their cosines. The inner loops
  // take every n at one block, so they read this straight through.
  std::vector<double, UnwrittenAllocator<double>> rowSines;
  std::vector<TermFactors, UnwrittenAllocator<TermFactors>> factors;  // [m index][n index]
  // The coefficients' sines of each index, for the active case's kind (none when it is no case).
  std::optional<LoadKind> kind;
  std::vector<IndexSines> sinesOfM, sinesOfN;
  bool rowSinesSplit = false;  // splitRoundingHolds for every row sine and cosine
};

// A product of two sines can be rounded to single by splitting it in double (Veltkamp, with this
// splitter) when it is 0 or a normal single: so when each sine is 0, or finite with a magnitude of
// at least 2^-63 (and at most 1, as every sine is). True when each of `sines` is such.
inline constexpr double kSplitter = 0x1p29 + 1;
inline constexpr double kSmallestSplitSine = 0x1p-63;
bool splitRoundingHolds(std::span<const double> sines);

// Where in rowSines the sines of the block holding `row` start, for n index `ni`; their cosines
// follow, kRowBlock further.
inline std::size_t blockSinesAt(const SeriesTerms& terms, std::size_t row, std::size_t ni) {
  return ((row / kRowBlock) * terms.n.size() + ni) * 2 * kRowBlock;
}

// The sines of the rows of one block for n index `ni`, then their cosines.
inline const double* blockSines(const SeriesTerms& terms, std::size_t firstRow, std::size_t ni) {
  return terms.rowSines.data() + blockSinesAt(terms, firstRow, ni);
}

// Bytes the tables of an evaluation of that size take, worker scratch aside.
std::size_t seriesTermsBytes(std::size_t mCount, std::size_t nCount, std::size_t rows);

// The tables made in pieces, so that the pieces can be spread over threads among other work:
// sizedSeriesTerms sizes the tables of the series counters `m`, `n` over `rows` grid rows and
// writes none of them; then tableBlockSines for every block of rows and tableFactors for every m
// index fill them, each once, in any order and on any threads; rowSinesSplit is left for the
// caller, as the conjunction of what tableBlockSines returned.
SeriesTerms sizedSeriesTerms(const SharedRecords& records, std::vector<float> m,
                             std::vector<float> n, std::size_t rows, SeriesKernel kernel);
// The sines and cosines of beta for every n at the rows of block `block` (paddedRows / kRowBlock
// blocks), at the coordinates `gridY` (0 in the padding rows): one stretch of the table, so that
// threads filling blocks at once write pages of their own. True when splitRoundingHolds for all
// of them.
bool tableBlockSines(SeriesTerms& terms, std::span<const float> gridY, float sideB,
                     std::size_t block);
// The factors of every pair (m index `mi`, n), the coefficients loadCoefficient's when
// `coefficientsApply` and 0 otherwise.
void tableFactors(SeriesTerms& terms, const SharedRecords& records, bool coefficientsApply,
                  std::size_t mi);

// The tables for the series counters `m`, `n` and the rows at the coordinates `gridY`, built on
// the calling thread and at most `helpers` of the pool's workers, to be summed with `kernel`. The
// coefficients are loadCoefficient's when `coefficientsApply` (activeCase is a load case) and 0
// otherwise.
SeriesTerms prepareSeriesTerms(const SharedRecords& records, std::vector<float> m,
                               std::vector<float> n, std::span<const float> gridY,
                               bool coefficientsApply, WorkerPool& pool, unsigned helpers,
                               SeriesKernel kernel);

// The sines and cosines of alpha for every m at one column's gridX.
void columnSines(const SeriesTerms& terms, float gridX, std::vector<double>& sinAlpha,
                 std::vector<double>& cosAlpha);

// The running sums S1..S7 (one a grid, in grid order) of kRowBlock rows, from 0. Rows past the last
// are padding: their sums mean nothing.
using BlockSums = std::array<std::array<float, kRowBlock>, kGridCount>;

// Adds to the sums of the rows from `firstRow`, in the column whose sines are given, the terms of
// the m indices [mFirst, mEnd) with every n, in loop order. Called for consecutive ranges of m,
// it gives the sums of the whole series.
void addTerms(const SeriesTerms& terms, std::span<const double> sinAlpha,
              std::span<const double> cosAlpha, std::size_t firstRow, std::size_t mFirst,
              std::size_t mEnd, BlockSums& sums);

// The factors are read again for every block of rows of a column, and the sines of a block for
// every m. Taken a few m at a time, the factors of those m (at most this many bytes) and the sines
// of one block (at most 256 KB for the fields' 999 terms) stay together in a core's own cache
// (512 KB to 1 MB on the machines measured), where every block and column of a unit of work reads
// them again.
inline constexpr std::size_t kChunkBytes = std::size_t{192} << 10;
// How many m indices addTerms should take at a time.
std::size_t mChunk(const SeriesTerms& terms);

}  // namespace placas

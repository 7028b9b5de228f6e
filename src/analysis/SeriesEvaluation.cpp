#include "analysis/SeriesEvaluation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/FastSeries.h"
#include "analysis/LoadCoefficients.h"
#include "model/LoadKind.h"
#include "platform/Single.h"

namespace placas {

namespace {

bool isLoadCase(float activeCase) {
  return loadKindOf(activeCase).has_value();
}

// The element [i][j][layer] of a grid, or nullptr when the loop counters lie outside the grid's
// extent (the grids were made for another divisions) or the layer is not a case. Counters are
// compared as numbers before they are converted, so NaN never becomes an index.
float* element(ResultGrid& grid, float i, float j, std::int64_t layer) {
  const auto inside = [&](float index) {
    return index >= 0 && static_cast<double>(index) < static_cast<double>(grid.points);
  };
  if (!inside(i) || !inside(j) || layer < 0 || layer >= kCaseCount) return nullptr;
  if (grid.values.size() < static_cast<std::size_t>(grid.points) * grid.points * kCaseCount) {
    return nullptr;
  }
  return &grid.at(static_cast<int>(i), static_cast<int>(j), static_cast<int>(layer));
}

// The running sums S1..S7 of one grid point, one a grid, in grid order Mx, My, Mxy, Qx, Qy, w, qf.
using PointSums = std::array<float, kGridCount>;

// Adds term (m, n) of the series at the current grid point to the sums. Every working value is
// rounded to single where it is named, each term and each new sum where it is formed, so the
// result does not depend on how the compiler keeps intermediates.
// Reference form of pairFactors and the kernels' addTerm (analysis/FastSeries.cpp): a change to
// either side alone fails Kernels/FastSeriesKernelTest.StoresTheLiteralBitsOnAnyNumberOfThreads,
// which compares every stored bit.
void addTerm(const SharedRecords& records, float m, float n, float q, PointSums& sum) {
  const double a = records.plate.sideA;
  const double b = records.plate.sideB;
  const double nu = records.plate.poisson;
  const double dm = m;
  const double dn = n;

  // The sine arguments use the stored single coordinates of the point.
  const double alpha = ((dm * records.gridX) / a) * kPi;
  const double beta = ((dn * records.gridY) / b) * kPi;
  const float SS = toSingle(std::sin(alpha) * std::sin(beta));
  const float CC = toSingle(std::cos(alpha) * std::cos(beta));
  const float SC = toSingle(std::sin(alpha) * std::cos(beta));
  const float CS = toSingle(std::cos(alpha) * std::sin(beta));
  const float X = toSingle(dm / (a * a) * dm + dn / (b * b) * dn);
  const float Y = toSingle(q / (static_cast<double>(X) * X));

  const std::array<double, kGridCount> term = {
      (dm / (a * a) * dm + nu / (b * b) * dn * dn) * Y * SS,  // Mx
      (nu / (a * a) * dm * dm + dn / (b * b) * dn) * Y * SS,  // My
      dm * dn * Y * CC,                                       // Mxy
      (dm / (X * a)) * q * CS,                                // Qx
      (dn / (X * b)) * q * SC,                                // Qy
      static_cast<double>(Y) * SS,                            // w
      static_cast<double>(q) * SS,                            // qf
  };
  for (std::size_t k = 0; k < sum.size(); ++k) {
    sum[k] = toSingle(static_cast<double>(sum[k]) + toSingle(term[k]));
  }
}

// The values stored for a point from its sums. Mx, My, Qx, Qy and w are negated before the
// division (a sum of +0 is stored as -0); Mxy and qf keep the sign of their sums.
PointSums storedValues(const PlateData& plate, const PointSums& sum) {
  const double a = plate.sideA;
  const double b = plate.sideB;
  const double nu = plate.poisson;
  return {
      toSingle(-static_cast<double>(sum[0]) / kPi2),
      toSingle(-static_cast<double>(sum[1]) / kPi2),
      toSingle((1 - nu) * sum[2] / (b * a * kPi2)),
      toSingle(-static_cast<double>(sum[3]) / kPi),
      toSingle(-static_cast<double>(sum[4]) / kPi),
      toSingle(-static_cast<double>(sum[5]) / (plate.rigidity * kPi4)),
      sum[6],
  };
}

// Layer 0 becomes the sum of layers 1 to 6, in case order with single rounding after each
// addition. Zeroing in a pass of its own first keeps the sum independent of what layer 0 held,
// including the values just stored there by the key "0".
// Reference form of rebuildTotal below: a change to either side alone fails
// Kernels/FastSeriesKernelTest.StoresTheLiteralBitsOnAnyNumberOfThreads (every layer of its grids
// holds values of its own, so the Total is compared bit for bit).
void rebuildTotalLiteral(SharedRecords& records) {
  const std::array<ResultGrid*, kGridCount> grids = records.grids.inOrder();

  const float iBound = records.plate.divisions;
  for (CountedLoop iLoop{0, iBound}; iLoop.running(); iLoop.advance()) {
    const float i = iLoop.counter;
    const float jBound = records.plate.divisions;
    for (CountedLoop jLoop{0, jBound}; jLoop.running(); jLoop.advance()) {
      const float j = jLoop.counter;
      for (ResultGrid* grid : grids) {
        if (float* total = element(*grid, i, j, 0)) *total = 0;
      }
    }
  }

  for (CountedLoop iLoop{0, iBound}; iLoop.running(); iLoop.advance()) {
    const float i = iLoop.counter;
    const float jBound = records.plate.divisions;
    for (CountedLoop jLoop{0, jBound}; jLoop.running(); jLoop.advance()) {
      const float j = jLoop.counter;
      for (CountedLoop kLoop{1, 6}; kLoop.running(); kLoop.advance()) {
        const float k = kLoop.counter;
        for (ResultGrid* grid : grids) {
          float* total = element(*grid, i, j, 0);
          const float* layer = element(*grid, i, j, wholeNumber(k));
          if (total != nullptr && layer != nullptr) {
            *total = toSingle(static_cast<double>(*total) + *layer);
          }
        }
      }
    }
  }
}

}  // namespace

// Every term recomputes its coefficient and its sines, in the order of the loops, with every
// rounding where it is written.
void solveActiveCaseLiteral(SharedRecords& records, EvaluationProgress& progress) {
  const PlateData& plate = records.plate;
  const LoadTable& loads = records.loads;
  const std::int64_t layer = wholeNumber(records.activeCase, -1);
  const std::array<ResultGrid*, kGridCount> grids = records.grids.inOrder();

  progress.started();

  float q = 0;  // stays 0 for a key that is not a load case
  const float iBound = plate.divisions;
  for (CountedLoop iLoop{0, iBound}; iLoop.running(); iLoop.advance()) {
    const float i = iLoop.counter;
    progress.reached(i, plate.divisions);
    records.gridX = gridCoordinate(i, plate.sideA, plate.divisions);

    const float jBound = plate.divisions;
    for (CountedLoop jLoop{0, jBound}; jLoop.running(); jLoop.advance()) {
      const float j = jLoop.counter;
      records.gridY = gridCoordinate(j, plate.sideB, plate.divisions);
      PointSums sum{};

      const float mBound = plate.terms;
      const float mStep = loads.stepM;
      for (CountedLoop mLoop{1, mBound, mStep}; mLoop.running(); mLoop.advance()) {
        const float m = mLoop.counter;
        const float nBound = plate.terms;
        const float nStep = loads.stepN;
        for (CountedLoop nLoop{1, nBound, nStep}; nLoop.running(); nLoop.advance()) {
          const float n = nLoop.counter;
          if (isLoadCase(records.activeCase)) q = loadCoefficient(records, m, n);
          addTerm(records, m, n, q, sum);
        }
      }

      const PointSums value = storedValues(plate, sum);
      for (std::size_t g = 0; g < grids.size(); ++g) {
        if (float* target = element(*grids[g], i, j, layer)) *target = value[g];
      }
      progress.keepAlive();
    }
  }

  rebuildTotalLiteral(records);

  progress.finished();
}

namespace {

// Past this the fast evaluation makes no tables and leaves the work to the literal one, which
// needs no memory: such a series (terms far beyond the fields' 999) takes hours in any form.
constexpr std::size_t kTableBudget = std::size_t{256} << 20;
constexpr std::size_t kLongestSeries = std::size_t{1} << 22;

// Tables up to this size stay in a core's own cache; the columns of larger ones are grouped.
constexpr std::size_t kCachedTableBytes = std::size_t{512} << 10;
constexpr std::size_t kLargestGroup = 16;

// Terms at grid points a worker must have before waking it pays for itself.
constexpr double kTermsPerThread = 100000;

// How long the calling thread waits for a column before it pumps the window's events again.
constexpr std::chrono::milliseconds kPumpInterval{10};

// The grid points that one fast evaluation stores, and the tables their sums come from.
struct ColumnWork {
  const PlateData& plate;
  std::array<ResultGrid*, kGridCount> grids;
  std::int64_t layer;
  std::vector<float> columns{};  // values of i and j visited that lie inside a grid
  std::vector<float> rows{};
  std::vector<float> gridX{};  // per column and per row, as the literal loops compute them
  std::vector<float> gridY{};
  unsigned workers = 1;  // that sum the columns; 1: the calling thread alone
  SeriesTerms terms{};
};

// Per worker: the sines of alpha and the sums of each column of a group.
struct ColumnScratch {
  std::vector<std::vector<double>> sinAlpha;
  std::vector<std::vector<double>> cosAlpha;
  std::vector<BlockSums> sums;  // [column of the group][block of rows]
};

// Sums and stores the columns [first, end): a few m indices at a time, over every block of rows,
// for each column of the group in turn, so that the factors of those m and the sines of that
// block are read from the core's own cache by every column of the group; then the points.
// `proceed` is asked after each block and ends the group early by returning false.
template <class Proceed>
bool storeColumns(const ColumnWork& work, std::size_t first, std::size_t end,
                  ColumnScratch& scratch, Proceed proceed) {
  const std::size_t group = end - first;
  const std::size_t blocks = work.terms.paddedRows / kRowBlock;
  if (scratch.sinAlpha.size() < group) {
    scratch.sinAlpha.resize(group);
    scratch.cosAlpha.resize(group);
  }
  for (std::size_t g = 0; g < group; ++g) {
    columnSines(work.terms, work.gridX[first + g], scratch.sinAlpha[g], scratch.cosAlpha[g]);
  }
  scratch.sums.assign(group * blocks, BlockSums{});
  const std::size_t mCount = work.terms.m.size();
  const std::size_t chunk = mChunk(work.terms);
  for (std::size_t mFirst = 0; mFirst < mCount; mFirst += chunk) {
    const std::size_t mEnd = std::min(mFirst + chunk, mCount);
    for (std::size_t b = 0; b < blocks; ++b) {
      for (std::size_t g = 0; g < group; ++g) {
        addTerms(work.terms, scratch.sinAlpha[g], scratch.cosAlpha[g], b * kRowBlock, mFirst, mEnd,
                 scratch.sums[g * blocks + b]);
      }
      if (!proceed()) return false;
    }
  }

  for (std::size_t g = 0; g < group; ++g) {
    const std::size_t c = first + g;
    for (std::size_t r = 0; r < work.rows.size(); ++r) {
      const BlockSums& sums = scratch.sums[g * blocks + r / kRowBlock];
      PointSums sum;
      for (std::size_t k = 0; k < sum.size(); ++k) sum[k] = sums[k][r % kRowBlock];
      const PointSums value = storedValues(work.plate, sum);
      for (std::size_t q = 0; q < work.grids.size(); ++q) {
        float* target = element(*work.grids[q], work.columns[c], work.rows[r], work.layer);
        if (target != nullptr) *target = value[q];
      }
    }
  }
  return true;
}

// The largest extent of the grids that can take values in `layer`; 0 when none can.
std::size_t storedExtent(const std::array<ResultGrid*, kGridCount>& grids, std::int64_t layer) {
  std::size_t extent = 0;
  if (layer < 0 || layer >= kCaseCount) return 0;
  for (const ResultGrid* grid : grids) {
    const auto points = static_cast<std::size_t>(std::max(grid->points, 0));
    if (grid->values.size() >= points * points * kCaseCount) extent = std::max(extent, points);
  }
  return extent;
}

// At most `threads` workers, and no more than there are columns; with `sizeToWork`, fewer for
// small work, where starting threads would cost more than it saves.
unsigned chooseWorkers(std::size_t columnCount, std::size_t rowCount, std::size_t mCount,
                       std::size_t nCount, unsigned threads, bool sizeToWork) {
  unsigned workers = std::max(1u, threads);
  if (sizeToWork) {
    const double termsAtPoints = static_cast<double>(columnCount) * static_cast<double>(rowCount) *
                                 static_cast<double>(mCount) * static_cast<double>(nCount);
    workers = static_cast<unsigned>(
        std::clamp(termsAtPoints / kTermsPerThread, 1.0, static_cast<double>(workers)));
  }
  return static_cast<unsigned>(
      std::min<std::size_t>(workers, std::max<std::size_t>(columnCount, 1)));
}

// Lists the grid points the evaluation stores, chooses the workers that sum them, and tables the
// parts of their terms on those workers. False when the series is too long for tables: the
// literal evaluation is then the one to run.
bool planTables(const SharedRecords& records, ColumnWork& work, WorkerPool& pool, unsigned threads,
                bool sizeToWork, SeriesKernel kernel) {
  const PlateData& plate = records.plate;
  const LoadTable& loads = records.loads;

  // Only points inside a grid are summed. The loops of i and j are the same loop (start 0, step
  // 1, bound divisions), whose values are the whole numbers from 0: the first `extent` of them
  // are the ones inside. The rest are visited for the bar and the working point alone.
  const std::size_t extent = storedExtent(work.grids, work.layer);
  work.columns = countedValues(0, plate.divisions, 1, extent);
  work.rows = work.columns;
  if (work.columns.empty()) return true;

  std::vector<float> m = countedValues(1, plate.terms, loads.stepM, kLongestSeries + 1);
  std::vector<float> n = countedValues(1, plate.terms, loads.stepN, kLongestSeries + 1);
  if (m.size() > kLongestSeries || n.size() > kLongestSeries ||
      seriesTermsBytes(m.size(), n.size(), work.rows.size()) > kTableBudget) {
    return false;
  }

  for (const float i : work.columns) {
    work.gridX.push_back(gridCoordinate(i, plate.sideA, plate.divisions));
  }
  for (const float j : work.rows) {
    work.gridY.push_back(gridCoordinate(j, plate.sideB, plate.divisions));
  }
  work.workers =
      chooseWorkers(work.columns.size(), work.rows.size(), m.size(), n.size(), threads, sizeToWork);
  const unsigned helpers = work.workers > 1 ? work.workers : 0;
  work.terms = prepareSeriesTerms(records, std::move(m), std::move(n), work.gridY,
                                  isLoadCase(records.activeCase), pool, helpers, kernel);
  return true;
}

// Columns summed together by one worker. Their terms read the same factors and row sines, which
// stay in the core's cache from one column to the next only when they are taken together; but the
// larger a group, the longer the last ones keep the other workers waiting. So small tables, which
// stay in the cache anyway, are taken a column at a time, and the columns of large ones in groups
// of up to kLargestGroup that shrink as the columns left do: a group takes at most half of each
// worker's share of them.
std::size_t largestGroup(const ColumnWork& work) {
  const std::size_t tableBytes =
      seriesTermsBytes(work.terms.m.size(), work.terms.n.size(), work.rows.size());
  return tableBytes <= kCachedTableBytes ? 1 : kLargestGroup;
}

std::size_t groupSize(std::size_t columnsLeft, unsigned workers, std::size_t largest) {
  return std::clamp<std::size_t>(columnsLeft / (2 * std::size_t{std::max(workers, 1u)}), 1,
                                 largest);
}

// Stores every column on the work's workers of the pool (1: on the calling thread) while the
// calling thread runs the column loop as the literal does, for the bar: the bar of column k is
// drawn once the columns before it are done, and the window is kept alive meanwhile. Returns the
// last value of the loop, which is the working point's since the row loop is the same loop; none
// when the loop makes no pass.
std::optional<float> sweepColumns(EvaluationProgress& progress, const ColumnWork& work,
                                  WorkerPool& pool) {
  const unsigned workers = work.workers;
  const std::size_t columnCount = work.columns.size();
  const std::size_t largest = largestGroup(work);
  std::vector<ColumnScratch> scratch(workers);

  std::mutex mutex;
  std::condition_variable columnDone;
  std::vector<char> done(columnCount, 0);
  std::atomic<std::size_t> nextColumn{0};
  const auto storeGroups = [&](unsigned t) {
    const auto proceed = [&pool] { return !pool.stopRequested(); };
    std::size_t first = nextColumn.load();
    for (;;) {
      std::size_t end = 0;
      do {
        if (first >= columnCount) return;
        end = first + groupSize(columnCount - first, workers, largest);
      } while (!nextColumn.compare_exchange_weak(first, end));
      if (!storeColumns(work, first, end, scratch[t], proceed)) return;
      {
        const std::lock_guard lock(mutex);
        std::fill(done.begin() + static_cast<std::ptrdiff_t>(first),
                  done.begin() + static_cast<std::ptrdiff_t>(end), 1);
      }
      columnDone.notify_one();
    }
  };
  // Last, so that the workers are stopped and done before the rest goes.
  const WorkerPool::Job job = pool.start(workers > 1 ? workers : 0, storeGroups);
  const bool parallel = job.workers() > 0;

  std::size_t finished = 0;  // columns 0 .. finished - 1 are stored
  const auto waitForColumns = [&](std::size_t count) {
    while (finished < count) {
      {
        std::unique_lock lock(mutex);
        columnDone.wait_for(lock, kPumpInterval, [&] { return done[finished] != 0; });
        while (finished < columnCount && done[finished] != 0) ++finished;
      }
      progress.keepAlive();
    }
  };

  const float divisions = work.plate.divisions;
  std::optional<float> lastI;
  std::size_t k = 0;
  std::size_t stored = 0;  // on the calling thread: columns 0 .. stored - 1
  for (CountedLoop i{0, divisions, 1}; i.running(); i.advance(), ++k) {
    if (parallel) waitForColumns(std::min(k, columnCount));
    progress.reached(i.counter, divisions);
    progress.keepAlive();
    if (!parallel && k == stored && k < columnCount) {
      stored = k + groupSize(columnCount - k, 1, largest);
      storeColumns(work, k, stored, scratch[0], [&progress] {
        progress.keepAlive();
        return true;
      });
    }
    lastI = i.counter;
  }
  if (parallel) waitForColumns(columnCount);
  return lastI;
}

// The working point the literal loops leave: the last column and row visited.
void leaveWorkingPoint(SharedRecords& records, std::optional<float> lastI) {
  if (!lastI) return;
  const PlateData& plate = records.plate;
  records.gridX = toSingle((static_cast<double>(*lastI) * plate.sideA) / plate.divisions);
  records.gridY = toSingle((static_cast<double>(*lastI) * plate.sideB) / plate.divisions);
}

// Fast form of rebuildTotalLiteral above, held to it by
// Kernels/FastSeriesKernelTest.StoresTheLiteralBitsOnAnyNumberOfThreads.
// Layer 0 becomes the sum of layers 1 to 6 at every point the literal's loops reach, in case
// order with single rounding after each addition (a single addition is the double one rounded),
// as one straight pass over each grid: the sums of different points do not depend on each other.
void rebuildTotal(SharedRecords& records) {
  constexpr auto kLayers = static_cast<std::size_t>(kCaseCount);
  const float divisions = records.plate.divisions;  // the loops visit 0, 1, .. up to it
  for (ResultGrid* grid : records.grids.inOrder()) {
    const auto points = static_cast<std::size_t>(std::max(grid->points, 0));
    if (grid->values.size() < points * points * kLayers) continue;
    const std::size_t extent = countedValues(0, divisions, 1, points).size();
    for (std::size_t i = 0; i < extent; ++i) {
      float* point = grid->values.data() + i * points * kLayers;
      for (std::size_t j = 0; j < extent; ++j, point += kLayers) {
        float total = 0;
        for (std::size_t k = 1; k < kLayers; ++k) total += point[k];
        point[0] = total;
      }
    }
  }
}

// The fast evaluation: plan the tables, choose the workers, sweep the columns, then what every
// evaluation ends with.
void evaluateFast(SharedRecords& records, WorkerPool& pool, EvaluationProgress& progress,
                  unsigned threads, bool sizeToWork, SeriesKernel kernel) {
  ColumnWork work{.plate = records.plate,
                  .grids = records.grids.inOrder(),
                  .layer = wholeNumber(records.activeCase, -1)};
  if (!planTables(records, work, pool, threads, sizeToWork, kernel)) {
    solveActiveCaseLiteral(records, progress);
    return;
  }
  progress.started();
  leaveWorkingPoint(records, sweepColumns(progress, work, pool));
  rebuildTotal(records);
  progress.finished();
}

}  // namespace

void solveActiveCaseFast(SharedRecords& records, WorkerPool& pool, EvaluationProgress& progress,
                         unsigned threads, SeriesKernel kernel) {
  evaluateFast(records, pool, progress, threads, false, kernel);
}

void solveActiveCase(SharedRecords& records, WorkerPool& pool, EvaluationProgress& progress) {
  evaluateFast(records, pool, progress, pool.capacity(), true, chosenSeriesKernel());
}

}  // namespace placas

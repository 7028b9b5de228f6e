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
#include "platform/FreshMemory.h"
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

// Terms at grid points a worker must have before waking it pays for itself.
constexpr double kTermsPerThread = 100000;

// How long the calling thread waits for a column before it pumps the window's events again.
constexpr std::chrono::milliseconds kPumpInterval{10};

// The least bytes of factors a piece of the tables writes.
constexpr std::size_t kFactorBytesAPiece = std::size_t{16} << 10;

// How long a thread done with its pieces of the tables looks for the others' before it sleeps.
constexpr std::chrono::microseconds kTablesLookingTime{200};

// The grid points that one fast evaluation stores, and the tables their sums come from.
struct ColumnWork {
  const PlateData& plate;
  std::array<ResultGrid*, kGridCount> grids;
  std::int64_t layer;
  bool coefficientsApply = false;
  std::vector<float> columns{};  // values of i and j visited that lie inside a grid
  std::vector<float> rows{};
  std::vector<float> gridX{};  // per column and per row, as the literal loops compute them
  std::vector<float> gridY{};
  unsigned workers = 1;  // that sum the columns; 1: the calling thread alone
  SeriesTerms terms{};
  std::size_t blocks = 0;  // blocks of rows in a column
};

// A piece of work: the blocks [firstBlock, endBlock) of rows of the columns of one band,
// [firstColumn, endColumn).
struct Unit {
  std::size_t firstColumn, endColumn, firstBlock, endBlock;
};

// Per worker: the sines of alpha of the band it worked on last, and the sums of a unit.
struct UnitScratch {
  std::size_t sinesColumn = static_cast<std::size_t>(-1);  // the band's first column
  std::vector<std::vector<double>> sinAlpha;               // [column of the band]
  std::vector<std::vector<double>> cosAlpha;
  std::vector<BlockSums> sums;  // [column of the band][block of the unit]
};

// Layer 0 of `grid` at point (i, j) becomes the sum of layers 1 to 6 there, in case order with
// single rounding after each addition (a single addition is the double one rounded), when the
// point is one that the Total's rebuild reaches: inside a grid of its full size.
void storeTotal(ResultGrid& grid, std::size_t i, std::size_t j) {
  const auto points = static_cast<std::size_t>(std::max(grid.points, 0));
  const std::size_t layerSize = points * points;
  if (i >= points || j >= points || grid.values.size() < layerSize * kCaseCount) return;
  float* point = grid.values.data() + i * points + j;
  float total = 0;
  for (std::size_t k = 1; k < kCaseCount; ++k) total += point[k * layerSize];
  point[0] = total;
}

// Sums and stores the blocks of rows of one unit: a few m indices at a time, over each block of
// the unit and each column of its band, so that the factors of those m, and the sines of the
// block, are read from the core's own cache again and again. Each point's Total is rebuilt as
// soon as its value is stored: it depends on that point's layers alone, so this gives the bits of
// a rebuild after the whole grid. `proceed` is asked after each block and ends the unit early by
// returning false.
template <class Proceed>
bool storeUnit(const ColumnWork& work, const Unit& unit, UnitScratch& scratch, Proceed proceed) {
  const std::size_t columns = unit.endColumn - unit.firstColumn;
  if (scratch.sinesColumn != unit.firstColumn || scratch.sinAlpha.size() < columns) {
    scratch.sinAlpha.resize(std::max(scratch.sinAlpha.size(), columns));
    scratch.cosAlpha.resize(scratch.sinAlpha.size());
    for (std::size_t c = 0; c < columns; ++c) {
      columnSines(work.terms, work.gridX[unit.firstColumn + c], scratch.sinAlpha[c],
                  scratch.cosAlpha[c]);
    }
    scratch.sinesColumn = unit.firstColumn;
  }
  const std::size_t blocks = unit.endBlock - unit.firstBlock;
  scratch.sums.assign(columns * blocks, BlockSums{});
  const std::size_t mCount = work.terms.m.size();
  const std::size_t chunk = mChunk(work.terms);
  for (std::size_t mFirst = 0; mFirst < mCount; mFirst += chunk) {
    const std::size_t mEnd = std::min(mFirst + chunk, mCount);
    for (std::size_t b = 0; b < blocks; ++b) {
      for (std::size_t c = 0; c < columns; ++c) {
        addTerms(work.terms, scratch.sinAlpha[c], scratch.cosAlpha[c],
                 (unit.firstBlock + b) * kRowBlock, mFirst, mEnd, scratch.sums[c * blocks + b]);
      }
      if (!proceed()) return false;
    }
  }

  const std::size_t rowEnd = std::min(unit.endBlock * kRowBlock, work.rows.size());
  for (std::size_t c = 0; c < columns; ++c) {
    const std::size_t column = unit.firstColumn + c;
    for (std::size_t r = unit.firstBlock * kRowBlock; r < rowEnd; ++r) {
      const BlockSums& sums = scratch.sums[c * blocks + r / kRowBlock - unit.firstBlock];
      PointSums sum;
      for (std::size_t k = 0; k < sum.size(); ++k) sum[k] = sums[k][r % kRowBlock];
      const PointSums value = storedValues(work.plate, sum);
      for (std::size_t q = 0; q < work.grids.size(); ++q) {
        if (float* target =
                element(*work.grids[q], work.columns[column], work.rows[r], work.layer)) {
          *target = value[q];
          storeTotal(*work.grids[q], column, r);
        }
      }
    }
  }
  return true;
}

// Columns taken together when the row sines of a column would not stay in a core's own cache
// (1 MB on the machines measured) from one block to the next: the columns of a band then read the
// sines of each block while they are there. A unit of a band takes at most kBandBlocks blocks.
constexpr std::size_t kColumnSinesInCache = std::size_t{1} << 20;
constexpr std::size_t kLargestBand = 16;
constexpr std::size_t kBandBlocks = 8;

// The columns of a band: one unless the row sines are large, and then no more than leave 16
// units a worker.
std::size_t bandColumns(const ColumnWork& work) {
  if (work.terms.rowSines.size() * sizeof(double) <= kColumnSinesInCache) return 1;
  const std::size_t columnBlocks = work.columns.size() * work.blocks;
  const std::size_t wanted = 16 * std::size_t{std::max(work.workers, 1u)};
  return std::clamp<std::size_t>(columnBlocks / std::max<std::size_t>(wanted, 1), 1, kLargestBand);
}

// The units of a sweep, handed out in column order, band after band. While much is left a unit
// is a whole column (or as many blocks of a band as it takes); as the work runs out, the units
// shrink to a few blocks and then one, so that no worker is left with a long last one while the
// others wait. A unit never spans two bands.
class UnitQueue {
 public:
  UnitQueue(std::size_t columns, std::size_t band, std::size_t blocks, unsigned workers)
      : columns_(columns),
        band_(std::max<std::size_t>(band, 1)),
        blocks_(blocks),
        largest_(band_ > 1 ? std::min(blocks, kBandBlocks) : blocks),
        total_((columns + band_ - 1) / band_ * blocks),
        share_(2 * std::size_t{std::max(workers, 1u)}) {}

  bool take(Unit& unit) {
    std::size_t at = next_.load(std::memory_order_relaxed);
    for (;;) {
      if (at >= total_) return false;
      const std::size_t block = at % blocks_;
      const std::size_t size =
          std::clamp<std::size_t>((total_ - at) / share_, 1, std::min(largest_, blocks_ - block));
      if (next_.compare_exchange_weak(at, at + size, std::memory_order_relaxed)) {
        const std::size_t first = at / blocks_ * band_;
        unit = {first, std::min(first + band_, columns_), block, block + size};
        return true;
      }
    }
  }

 private:
  std::size_t columns_, band_, blocks_, largest_, total_, share_;
  std::atomic<std::size_t> next_{0};
};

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

// At most `threads` workers, and no more than there are blocks of rows to sum; with
// `sizeToWork`, fewer for small work, where starting threads would cost more than it saves.
unsigned chooseWorkers(std::size_t units, std::size_t points, std::size_t mCount,
                       std::size_t nCount, unsigned threads, bool sizeToWork) {
  unsigned workers = std::max(1u, threads);
  if (sizeToWork) {
    const double termsAtPoints =
        static_cast<double>(points) * static_cast<double>(mCount) * static_cast<double>(nCount);
    workers = static_cast<unsigned>(
        std::clamp(termsAtPoints / kTermsPerThread, 1.0, static_cast<double>(workers)));
  }
  return static_cast<unsigned>(std::min<std::size_t>(workers, std::max<std::size_t>(units, 1)));
}

// Lists the grid points the evaluation stores and chooses the workers that sum them, and sizes
// the tables of their terms, unwritten. False when the series is too long for tables: the
// literal evaluation is then the one to run.
bool planTables(const SharedRecords& records, ColumnWork& work, unsigned threads, bool sizeToWork,
                SeriesKernel kernel) {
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
  work.blocks = (work.rows.size() + kRowBlock - 1) / kRowBlock;
  work.workers =
      chooseWorkers(work.columns.size() * work.blocks, work.columns.size() * work.rows.size(),
                    m.size(), n.size(), threads, sizeToWork);
  work.coefficientsApply = isLoadCase(records.activeCase);
  work.terms = sizedSeriesTerms(records, std::move(m), std::move(n), work.rows.size(), kernel);
  return true;
}

// The pages of the layers the sweep writes, and the pieces of the tables, as items that any
// thread takes in turn: each grid's layers, then the row sines of each block of rows and the
// factors of each m. The tables are ready when their pieces are made: the layers' pages are asked
// for first, by the threads there first, and while they come the others make the tables, and sum (a
// point stored on a page not yet given takes its own fault).
class TableItems {
 public:
  TableItems(const SharedRecords& records, ColumnWork& work) : records_(records), work_(work) {
    gridItems_ = work.grids.size();
    rowItems_ = work.terms.paddedRows / kRowBlock;
    // A few m a piece, so that two threads seldom write one page of factors at once.
    const std::size_t rowBytes =
        std::max<std::size_t>(work.terms.n.size(), 1) * sizeof(TermFactors);
    mPerItem_ = (kFactorBytesAPiece + rowBytes - 1) / rowBytes;
    tableItems_ = rowItems_ + (work.terms.m.size() + mPerItem_ - 1) / mPerItem_;
    count_ = gridItems_ + tableItems_;
  }

  // Takes and makes items until none is left. Whoever makes the last piece completes the tables.
  void work() {
    for (std::size_t item = next_.fetch_add(1, std::memory_order_relaxed); item < count_;
         item = next_.fetch_add(1, std::memory_order_relaxed)) {
      if (item < gridItems_) {
        givePages(*work_.grids[item]);
        continue;
      }
      make(item - gridItems_);
      if (made_.fetch_add(1, std::memory_order_acq_rel) + 1 == tableItems_) {
        work_.terms.rowSinesSplit = split_.load(std::memory_order_relaxed);
        {
          const std::lock_guard lock(mutex_);
          ready_.store(true, std::memory_order_release);
        }
        madeAll_.notify_all();
      }
    }
  }

  // Waits until every piece of the tables is made, by whichever thread took it.
  void awaitAll() {
    if (tableItems_ == 0) return;
    // The pieces are short and the threads all at them: looks for a while, and sleeps only if
    // some thread is held up. A thread asleep would take longer to wake than the tables take.
    const auto until = std::chrono::steady_clock::now() + kTablesLookingTime;
    for (unsigned look = 1; !ready_.load(std::memory_order_acquire); ++look) {
      WorkerPool::relax();
      if (look % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    std::unique_lock lock(mutex_);
    madeAll_.wait(lock, [&] { return ready_.load(std::memory_order_acquire); });
  }

 private:
  void make(std::size_t piece) {
    if (piece < rowItems_) {
      if (!tableBlockSines(work_.terms, work_.gridY, records_.plate.sideB, piece)) {
        split_.store(false, std::memory_order_relaxed);
      }
    } else {
      const std::size_t first = (piece - rowItems_) * mPerItem_;
      for (std::size_t mi = first; mi < std::min(first + mPerItem_, work_.terms.m.size()); ++mi) {
        tableFactors(work_.terms, records_, work_.coefficientsApply, mi);
      }
    }
  }

  // The pages of the two layers written, at once rather than a fault each.
  void givePages(ResultGrid& grid) const {
    const auto points = static_cast<std::size_t>(std::max(grid.points, 0));
    const std::size_t layerSize = points * points;
    if (grid.values.size() < layerSize * kCaseCount) return;
    provideWritablePages(grid.values.data(), layerSize * sizeof(float));
    if (work_.layer > 0) {
      provideWritablePages(grid.values.data() + static_cast<std::size_t>(work_.layer) * layerSize,
                           layerSize * sizeof(float));
    }
  }

  const SharedRecords& records_;
  ColumnWork& work_;
  std::size_t gridItems_ = 0, rowItems_ = 0, mPerItem_ = 1, tableItems_ = 0, count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> made_{0};
  std::atomic<bool> split_{true};
  std::atomic<bool> ready_{false};
  std::mutex mutex_;
  std::condition_variable madeAll_;
};

// Stores every column while the calling thread runs the column loop as the literal does, for the
// bar: the bar of column k is drawn once the columns before it are done, and the window is kept
// alive meanwhile. On the work's workers of the pool (1: on the calling thread, the tables made
// first), which make the tables with the calling thread and then sum the units. Returns the last
// value of the loop, which is the working point's since the row loop is the same loop; none when
// the loop makes no pass.
std::optional<float> sweepColumns(const SharedRecords& records, EvaluationProgress& progress,
                                  ColumnWork& work, WorkerPool& pool) {
  const unsigned workers = work.workers;
  const std::size_t columnCount = work.columns.size();
  TableItems tables(records, work);
  const std::size_t band = bandColumns(work);
  // Every worker's scratch at its largest, made here: a worker that allocates nothing keeps the
  // whole run on the one memory arena (a thread's first allocation maps one of its own).
  std::vector<UnitScratch> scratch(std::max(workers, 1u));
  for (UnitScratch& own : scratch) {
    own.sinAlpha.assign(band, std::vector<double>(work.terms.m.size()));
    own.cosAlpha = own.sinAlpha;
    own.sums.reserve(band * work.blocks);
  }
  UnitQueue units(columnCount, band, work.blocks, workers);

  std::mutex mutex;
  std::condition_variable columnDone;
  std::vector<char> done(columnCount, 0);  // under `mutex`
  // Per band: the blocks of rows still to be summed in all its columns.
  std::vector<std::atomic<std::size_t>> blocksLeft((columnCount + band - 1) / band);
  for (std::atomic<std::size_t>& left : blocksLeft) left.store(work.blocks);
  // The calling thread is woken once, when the last band is done, not at each column: it would
  // take a core from the workers a hundred times in a few milliseconds. Meanwhile it looks at the
  // columns done as often as it keeps the window alive.
  std::atomic<std::size_t> bandsLeft{blocksLeft.size()};
  const auto storeUnits = [&](unsigned t) {
    tables.work();
    tables.awaitAll();
    const auto proceed = [&pool] { return !pool.stopRequested(); };
    Unit unit{};
    while (units.take(unit)) {
      if (!storeUnit(work, unit, scratch[t], proceed)) return;
      const std::size_t size = unit.endBlock - unit.firstBlock;
      if (blocksLeft[unit.firstColumn / band].fetch_sub(size, std::memory_order_acq_rel) != size) {
        continue;
      }
      {
        const std::lock_guard lock(mutex);
        for (std::size_t c = unit.firstColumn; c < unit.endColumn; ++c) done[c] = 1;
      }
      if (bandsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) columnDone.notify_one();
    }
  };
  const bool parallel = workers > 1 && columnCount > 0 && pool.capacity() > 0;
  // Last, so that the workers are stopped and done before the rest goes.
  const WorkerPool::Job job = pool.start(parallel ? workers : 0, storeUnits);
  // With workers, the calling thread leaves the tables to them: a thread a core, the pool's
  // threads wait for each other's pieces looking rather than sleeping, and a calling thread at
  // them too would leave one of them without a core.
  if (job.workers() == 0 && columnCount > 0) tables.work();  // every piece, on this thread
  progress.started();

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
  for (CountedLoop i{0, divisions, 1}; i.running(); i.advance(), ++k) {
    if (job.workers() > 0) waitForColumns(std::min(k, columnCount));
    progress.reached(i.counter, divisions);
    progress.keepAlive();
    if (job.workers() == 0 && k < columnCount) {
      storeUnit(work, Unit{k, k + 1, 0, work.blocks}, scratch[0], [&progress] {
        progress.keepAlive();
        return true;
      });
    }
    lastI = i.counter;
  }
  if (job.workers() > 0) waitForColumns(columnCount);
  return lastI;
}

// Fast form of rebuildTotalLiteral above, held to it by
// Kernels/FastSeriesKernelTest.StoresTheLiteralBitsOnAnyNumberOfThreads: layer 0 becomes the sum
// of layers 1 to 6 at every point the literal's loops reach. The sweep rebuilds the Total of each
// point it stores; this serves an evaluation that stores none (a key that is not a case).
void rebuildTotal(SharedRecords& records) {
  const float divisions = records.plate.divisions;  // the loops visit 0, 1, .. up to it
  for (ResultGrid* grid : records.grids.inOrder()) {
    const auto points = static_cast<std::size_t>(std::max(grid->points, 0));
    const std::size_t extent = countedValues(0, divisions, 1, points).size();
    for (std::size_t i = 0; i < extent; ++i) {
      for (std::size_t j = 0; j < extent; ++j) storeTotal(*grid, i, j);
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
  if (!planTables(records, work, threads, sizeToWork, kernel)) {
    solveActiveCaseLiteral(records, progress);
    return;
  }
  leaveWorkingPoint(records, sweepColumns(records, progress, work, pool));
  if (work.layer < 0 || work.layer >= kCaseCount) rebuildTotal(records);
  progress.finished();
}

}  // namespace

void leaveWorkingPoint(SharedRecords& records, std::optional<float> lastI) {
  if (!lastI) return;
  const PlateData& plate = records.plate;
  records.gridX = toSingle((static_cast<double>(*lastI) * plate.sideA) / plate.divisions);
  records.gridY = toSingle((static_cast<double>(*lastI) * plate.sideB) / plate.divisions);
}

void solveActiveCaseFast(SharedRecords& records, WorkerPool& pool, EvaluationProgress& progress,
                         unsigned threads, SeriesKernel kernel) {
  evaluateFast(records, pool, progress, threads, false, kernel);
}

void solveActiveCase(SharedRecords& records, WorkerPool& pool, EvaluationProgress& progress) {
  evaluateFast(records, pool, progress, pool.capacity(), true, chosenSeriesKernel());
}

}  // namespace placas

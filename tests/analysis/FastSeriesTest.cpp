// The fast evaluation against the literal one, which stays the definition: every stored bit, the
// working point and the screen must come out the same, for every load case and the odd plates the
// literal handles, on any number of threads; and the bar and the window must live while it runs.

#include "analysis/FastSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/LoadCoefficients.h"
#include "analysis/SeriesEvaluation.h"
#include "platform/Presenter.h"
#include "support/LoadPresets.h"
#include "ui/ProgressBar.h"

namespace placas {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The same bits, or both NaN (a NaN's payload depends on operand order, which no result shows).
bool sameValue(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

std::string described(float value) {
  std::ostringstream text;
  text << value << " (0x" << std::hex << std::bit_cast<std::uint32_t>(value) << ")";
  return text.str();
}

::testing::AssertionResult sameResults(const SharedRecords& fast, const SharedRecords& literal) {
  const auto fastGrids = fast.grids.inOrder();
  const auto literalGrids = literal.grids.inOrder();
  for (std::size_t g = 0; g < fastGrids.size(); ++g) {
    const ResultGrid& f = *fastGrids[g];
    const ResultGrid& l = *literalGrids[g];
    if (f.points != l.points || f.values.size() != l.values.size()) {
      return ::testing::AssertionFailure() << ResultGrids::kKeys[g] << " changed its extent";
    }
    if (f.values.size() != static_cast<std::size_t>(f.points) * f.points * kCaseCount) {
      for (std::size_t at = 0; at < f.values.size(); ++at) {
        if (!sameValue(f.values[at], l.values[at])) {
          return ::testing::AssertionFailure()
                 << ResultGrids::kKeys[g] << " value " << at << " of a stale grid is "
                 << described(f.values[at]) << ", the literal gives " << described(l.values[at]);
        }
      }
      continue;
    }
    for (int i = 0; i < f.points; ++i) {
      for (int j = 0; j < f.points; ++j) {
        for (int k = 0; k < kCaseCount; ++k) {
          if (!sameValue(f.at(i, j, k), l.at(i, j, k))) {
            return ::testing::AssertionFailure()
                   << ResultGrids::kKeys[g] << "[" << i << "][" << j << "][" << k << "] is "
                   << described(f.at(i, j, k)) << ", the literal gives "
                   << described(l.at(i, j, k));
          }
        }
      }
    }
  }
  if (!sameValue(fast.gridX, literal.gridX) || !sameValue(fast.gridY, literal.gridY)) {
    return ::testing::AssertionFailure()
           << "working point (" << fast.gridX << ", " << fast.gridY << "), the literal leaves ("
           << literal.gridX << ", " << literal.gridY << ")";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameScreen(const ScreenDevice& fast, const ScreenDevice& literal) {
  if (std::memcmp(fast.pixels.data(), literal.pixels.data(), fast.pixels.size()) != 0) {
    for (int y = 0; y < ScreenDevice::kHeight; ++y) {
      for (int x = 0; x < ScreenDevice::kWidth; ++x) {
        if (fast.pixel(x, y) != literal.pixel(x, y)) {
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
        }
      }
    }
  }
  if (fast.state.currentColour != literal.state.currentColour ||
      fast.state.textRow != literal.state.textRow ||
      fast.state.textColumn != literal.state.textColumn ||
      fast.state.lastPoint.x != literal.state.lastPoint.x ||
      fast.state.lastPoint.y != literal.state.lastPoint.y) {
    return ::testing::AssertionFailure()
           << "colour " << fast.state.currentColour << ", text at " << fast.state.textRow << ","
           << fast.state.textColumn << "; the literal leaves colour " << literal.state.currentColour
           << ", text at " << literal.state.textRow << "," << literal.state.textColumn;
  }
  return ::testing::AssertionSuccess();
}

// One plate and load; NaN in a field means "as the start-up plate has it".
struct Plate {
  std::string what;
  float activeCase;
  float intensity = 3;
  float stepM = kNaN, stepN = kNaN;  // NaN: the steps of the case (1 and 1 for key "0")
  float divisions = 8, terms = 10;
  float gridDivisions = kNaN;  // the divisions the grids were made for; NaN: `divisions`
  float sideA = 9, sideB = 5;
  float rigidity = kNaN;
  float poisson = 0.2f;
  float u = kNaN, v = kNaN, c = kNaN, d = kNaN;  // position and size of the case's load
};

constexpr float kBig = 8e37f;  // with a unit plate, sums of the point load overflow

const Plate kPlates[] = {
    {"uniform", 1},
    {"rectangle", 2},
    {"line", 3},
    {"point", 4},
    {"rising along x", 5},
    {"rising along y", 6},
    {"key 0 after a uniform load", 0, 0, 2, 2},
    {"key 0 with steps 1", 0, 0, 1, 1},
    {"uniform with steps 1", 1, 3, 1, 1},
    {"rectangle with steps 2", 2, 3, 2, 2},
    {"rising along x with steps 2 and 1", 5, 3, 2, 1},
    // A step that no longer moves its counter ends the series after one term, in both forms.
    {"m step 0", 1, 3, 0, 2},
    {"n step 0", 2, 3, 2, 0},
    {"divisions 8.5", 2, 3, kNaN, kNaN, 8.5f},
    {"terms 0.5", 2, 3, kNaN, kNaN, 8, 0.5f},
    {"terms 0", 4, 3, kNaN, kNaN, 8, 0},
    {"terms -3", 1, 3, kNaN, kNaN, 8, -3},
    {"terms NaN", 3, 3, kNaN, kNaN, 8, kNaN},
    {"terms 3.7", 6, 3, kNaN, kNaN, 8, 3.7f},
    {"negative line load", 3, -1.5f},
    {"negative point load", 4, -4},
    {"negative rising load", 6, -2.25f},
    {"intensity 0", 2, 0},
    {"rectangle centred on x = 0", 2, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, kNaN, 0.2f, 0, 3, 1, 1},
    {"rectangle centred on the far corner", 2, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, kNaN, 0.2f, 9, 5,
     2, 2},
    {"rectangle larger than the plate", 2, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, kNaN, 0.2f, 4.5f, 2.5f,
     30, 20},
    {"rectangle outside the plate", 2, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, kNaN, 0.2f, 12, -2, 1, 1},
    {"line on y = b", 3, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, kNaN, 0.2f, 4, 5, 3},
    {"line longer than the plate", 3, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, kNaN, 0.2f, 2, 2, 40},
    {"point on the far corner", 4, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, kNaN, 0.2f, 9, 5},
    {"point outside the plate", 4, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, kNaN, 0.2f, -1, 7},
    {"several blocks of rows", 2, 3, kNaN, kNaN, 20, 12},
    {"a last block one row long", 6, 3, kNaN, kNaN, 24, 7},
    {"m taken a few at a time", 2, 3, kNaN, kNaN, 3, 60},
    // Factors larger than a core's cache: a few m at a time.
    {"factors taken a few m at a time", 2, 3, kNaN, kNaN, 9, 110},
    // Row sines larger than a core's cache: the columns summed in bands, the last one short.
    {"columns taken in bands", 2, 3, 700, 1, 46, 1400},
    {"poisson 1", 2, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, kNaN, 1},
    {"negative poisson", 5, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, kNaN, -0.3f},
    {"sums overflow", 4, kBig, kNaN, kNaN, 8, 10, kNaN, 1, 1, kNaN, 0.2f, 0.5f, 0.5f},
    {"coefficients overflow", 1, 3e38f},
    {"divisions 0", 2, 3, kNaN, kNaN, 0},
    {"divisions NaN, grids of 8", 2, 3, kNaN, kNaN, kNaN, 10, 8},
    {"divisions -3", 1, 3, kNaN, kNaN, -3},
    {"divisions -3, grids of 8", 3, 3, kNaN, kNaN, -3, 10, 8},
    {"divisions 12, grids of 8", 4, 3, kNaN, kNaN, 12, 10, 8},
    {"divisions 5, grids of 8", 5, 3, kNaN, kNaN, 5, 10, 8},
    {"divisions 0, grids of 8", 6, 3, kNaN, kNaN, 0, 10, 8},
    {"sideA 0", 2, 3, kNaN, kNaN, 8, 10, kNaN, 0, 5},
    {"sideB 0", 3, 3, kNaN, kNaN, 8, 10, kNaN, 9, 0},
    {"rigidity 0", 1, 3, kNaN, kNaN, 8, 10, kNaN, 9, 5, 0},
    // Where single products and sums are most at risk: terms near the top of the single range,
    // subnormal terms and products, NaN and infinite loads.
    {"terms near the top of the range", 1, 1e38f, kNaN, kNaN, 8, 10, kNaN, 1, 1},
    {"terms near the bottom of the range", 1, 1e-36f},
    {"subnormal load", 4, 1e-41f},
    {"subnormal products on a tiny plate", 2, 3, kNaN, kNaN, 8, 10, kNaN, 1e-10f, 2e-10f},
    {"smallest subnormal load", 6, std::numeric_limits<float>::denorm_min()},
    {"NaN load", 2, kNaN},
    {"infinite load", 3, std::numeric_limits<float>::infinity()},
    {"negative infinite load", 1, -std::numeric_limits<float>::infinity()},
};

// Thread counts to run the fast evaluation with; 0 stands for solveActiveCase itself.
constexpr unsigned kThreadCounts[] = {0, 1, 2, 3, 7, 16};

constexpr SeriesKernel kKernels[] = {SeriesKernel::Scalar, SeriesKernel::Sse2,
                                     SeriesKernel::Simd128, SeriesKernel::Avx2,
                                     SeriesKernel::Avx512};

// The records of a plate, with every layer of the grids holding values of its own so that the
// Total rebuild and the layers left alone are checked too.
SharedRecords recordsFor(const Plate& plate) {
  SharedRecords records;
  PlateData& p = records.plate;
  p.sideA = plate.sideA;
  p.sideB = plate.sideB;
  p.poisson = plate.poisson;
  computeRigidity(p);
  if (!std::isnan(plate.rigidity)) p.rigidity = plate.rigidity;
  p.divisions = std::isnan(plate.gridDivisions) ? plate.divisions : plate.gridDivisions;
  createResultGrids(records);
  p.divisions = plate.divisions;
  p.terms = plate.terms;

  std::uint32_t seed = 12345;
  for (ResultGrid* grid : records.grids.inOrder()) {
    for (float& value : grid->values) {
      seed = seed * 1664525u + 1013904223u;
      value = static_cast<float>(static_cast<std::int32_t>(seed >> 8) % 20001 - 10000) / 1000;
    }
  }

  LoadTable& loads = records.loads;
  testing::usePresetLoadPositions(loads);
  const auto set = [](float& field, float value) {
    if (!std::isnan(value)) field = value;
  };
  const int loadCase = static_cast<int>(plate.activeCase);
  if (loadCase == 2) {
    set(loads.rectU, plate.u), set(loads.rectV, plate.v), set(loads.rectC, plate.c);
    set(loads.rectD, plate.d);
  }
  if (loadCase == 3)
    set(loads.lineU, plate.u), set(loads.lineV, plate.v), set(loads.lineC, plate.c);
  if (loadCase == 4) set(loads.pointU, plate.u), set(loads.pointV, plate.v);
  for (int k = 1; k <= 6; ++k) loads.intensity[k] = 1.5f * k;
  if (loadCase >= 1) loads.intensity[loadCase] = plate.intensity;
  loads.stepM = std::isnan(plate.stepM) ? seriesSteps(loadCase).stepM : plate.stepM;
  loads.stepN = std::isnan(plate.stepN) ? seriesSteps(loadCase).stepN : plate.stepN;
  records.activeCase = plate.activeCase;
  records.gridX = records.gridY = 0.25f;  // what an earlier use left
  return records;
}

// A screen with something on it everywhere, so that whatever is drawn or cleared shows.
ScreenDevice drawnScreen() {
  ScreenDevice screen;
  screen.openScreen();
  for (std::size_t at = 0; at < screen.pixels.size(); ++at) {
    screen.pixels[at] = static_cast<std::uint8_t>(at / 7 % 16);
  }
  return screen;
}

// Every inner loop in turn, forced, against the literal evaluation.
class FastSeriesKernelTest : public ::testing::TestWithParam<SeriesKernel> {};

TEST_P(FastSeriesKernelTest, StoresTheLiteralBitsOnAnyNumberOfThreads) {
  const SeriesKernel kernel = GetParam();
  if (!kernelRuns(kernel)) GTEST_SKIP() << kernelName(kernel) << " does not run on this machine";
  WorkerPool pool(16);
  for (const Plate& plate : kPlates) {
    SharedRecords literal = recordsFor(plate);
    ScreenDevice literalScreen = drawnScreen();
    evaluateLiteralWithProgress(literalScreen, literal);

    for (const unsigned threads : kThreadCounts) {
      SharedRecords fast = recordsFor(plate);
      ScreenDevice fastScreen = drawnScreen();
      if (threads == 0) {
        evaluateWithProgress(fastScreen, fast, pool);
      } else {
        evaluateFastWithProgress(fastScreen, fast, pool, threads, kernel);
      }
      EXPECT_TRUE(sameResults(fast, literal)) << plate.what << ", " << threads << " threads";
      EXPECT_TRUE(sameScreen(fastScreen, literalScreen))
          << plate.what << ", " << threads << " threads";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FastSeriesKernelTest, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<SeriesKernel>& info) {
                           return std::string(kernelName(info.param));
                         });

// The widest loop the machine runs is the one chosen, unless the environment names another.
TEST(FastSeriesTest, ChoosesTheWidestKernelTheMachineRuns) {
  if (std::getenv("PLACAS_SERIES_KERNEL") != nullptr) GTEST_SKIP() << "a kernel is forced";
  SeriesKernel widest = SeriesKernel::Scalar;
  for (const SeriesKernel kernel : kKernels) {
    if (kernelRuns(kernel)) widest = kernel;
  }
  EXPECT_EQ(chosenSeriesKernel(), widest);
}

// The AVX2 and AVX-512 loops split the products of sines only when each sine is 0 or of a magnitude
// in [2^-63, 1], so that every nonzero product is a normal single.
TEST(FastSeriesTest, SplitsOnlyProductsThatAreNormalSingles) {
  const double kInf = std::numeric_limits<double>::infinity();
  struct Row {
    std::vector<double> sines;
    bool holds;
  };
  const Row table[] = {
      {{}, true},
      {{0.0, -0.0, 1.0, -1.0, 0.5, 0x1p-63, -0x1p-63}, true},
      {{0.5, std::nextafter(0x1p-63, 0.0)}, false},
      {{-0x1p-70, 1.0}, false},
      {{std::numeric_limits<double>::denorm_min()}, false},
      {{0.25, std::nan("")}, false},
      {{kInf}, false},
      {{-kInf, 0.0}, false},
      {{std::nextafter(1.0, 2.0)}, false},
  };
  for (const Row& row : table) EXPECT_EQ(splitRoundingHolds(row.sines), row.holds);
  // The smallest pair allowed still gives a normal single.
  EXPECT_EQ(std::fpclassify(static_cast<float>(kSmallestSplitSine * kSmallestSplitSine)),
            FP_NORMAL);
}

// Every loop gives the same sums for one block of rows whose sines were made for the purpose:
// products that are subnormal with more bits than a subnormal single keeps, that lie on a half
// between two singles, zeros of both signs and NaN, so that the AVX2 and AVX-512 loops must
// convert where splitting would go wrong. The load is large enough for the terms of subnormal
// products to be normal singles, which show every bit of the products.
TEST(FastSeriesTest, EveryLoopSumsCraftedSinesAsTheScalarLoop) {
  SharedRecords records = recordsFor({"rectangle", 2, 1e30f});
  WorkerPool pool(0);
  const std::vector<std::vector<double>> rowSets = {
      {0x1.5555555p-64, -0x1.2345678p-70, 0.5, 0.0, -0.0, 0x1.000001p-1, 1.0},  // subnormal
      {0x1.0000008p-1, 0.75, -0.3, 0x1.fffffffp-1, 0.0, 1.0, -1.0, 0.125},      // halves: split
      {0.5, std::nan(""), 0.25, -0.125, 1.0, 0.0, 0.3, 0.7},                    // NaN
  };
  const std::vector<double> columnSets[] = {{0.5, -0.25, 0x1.0000008p-1},
                                            {0x1.3333333p-66, 0x1.1111111p-64, -0x1.7777777p-65}};
  // A whole block, and a block of five rows whose upper half the vector loops may leave alone.
  for (const std::size_t rows : {kRowBlock, std::size_t{5}}) {
    const std::vector<float> gridY(rows, 1.0f);
    SeriesTerms terms =
        prepareSeriesTerms(records, {1, 2, 3}, {1, 2}, gridY, true, pool, 0, SeriesKernel::Scalar);
    for (const std::vector<double>& rowValues : rowSets) {
      for (std::size_t at = 0; at < terms.rowSines.size(); ++at) {
        terms.rowSines[at] = rowValues[at % rowValues.size()] * (at % 3 == 0 ? -1 : 1);
      }
      terms.rowSinesSplit = splitRoundingHolds(terms.rowSines);
      for (const std::vector<double>& sinAlpha : columnSets) {
        const std::vector<double> cosAlpha = {sinAlpha[2], sinAlpha[0], sinAlpha[1]};
        BlockSums expected{};
        terms.kernel = SeriesKernel::Scalar;
        addTerms(terms, sinAlpha, cosAlpha, 0, 0, 3, expected);
        for (const SeriesKernel kernel : kKernels) {
          if (!kernelRuns(kernel)) continue;
          terms.kernel = kernel;
          BlockSums sums{};
          addTerms(terms, sinAlpha, cosAlpha, 0, 0, 2, sums);  // m taken in two passes
          addTerms(terms, sinAlpha, cosAlpha, 0, 2, 3, sums);
          for (std::size_t q = 0; q < sums.size(); ++q) {
            for (std::size_t r = 0; r < rows; ++r) {
              ASSERT_TRUE(sameValue(sums[q][r], expected[q][r]))
                  << kernelName(kernel) << ", " << rows << " rows, quantity " << q << ", row " << r
                  << ": " << described(sums[q][r]) << ", the scalar loop gives "
                  << described(expected[q][r]);
            }
          }
        }
      }
    }
  }
}

// The plates at risk above must reach what they claim.
TEST(FastSeriesTest, RiskRowsReachSubnormalsInfinitiesAndNaNs) {
  struct Row {
    const char* what;
    bool (*reached)(float);
  };
  const Row table[] = {
      {"subnormal load", [](float v) { return std::fpclassify(v) == FP_SUBNORMAL; }},
      {"subnormal products on a tiny plate",
       [](float v) { return std::fpclassify(v) == FP_SUBNORMAL; }},
      {"terms near the top of the range",
       [](float v) { return std::isfinite(v) && std::fabs(v) > 1e36f; }},
      {"NaN load", [](float v) { return std::isnan(v); }},
      {"infinite load", [](float v) { return !std::isfinite(v); }},
  };
  WorkerPool pool(0);
  for (const Row& row : table) {
    const Plate* plate = nullptr;
    for (const Plate& p : kPlates) {
      if (p.what == row.what) plate = &p;
    }
    ASSERT_NE(plate, nullptr) << row.what;
    SharedRecords records = recordsFor(*plate);
    ScreenDevice screen = drawnScreen();
    evaluateFastWithProgress(screen, records, pool, 1);
    const int k = static_cast<int>(plate->activeCase);
    bool reached = false;
    for (const ResultGrid* grid : records.grids.inOrder()) {
      for (int i = 0; i < grid->points; ++i) {
        for (int j = 0; j < grid->points; ++j) reached = reached || row.reached(grid->at(i, j, k));
      }
    }
    EXPECT_TRUE(reached) << row.what;
  }
}

// The rows above must exercise what they claim: the overflow rows reach infinities and NaNs.
TEST(FastSeriesTest, OverflowRowsReachInfinitiesAndNaNs) {
  for (const char* what : {"sums overflow", "coefficients overflow"}) {
    const Plate* plate = nullptr;
    for (const Plate& p : kPlates) {
      if (p.what == what) plate = &p;
    }
    ASSERT_NE(plate, nullptr);
    SharedRecords records = recordsFor(*plate);
    ScreenDevice screen = drawnScreen();
    WorkerPool pool(3);
    evaluateFastWithProgress(screen, records, pool, 3);
    const int k = static_cast<int>(plate->activeCase);
    bool infinite = false;
    bool notANumber = false;
    for (const ResultGrid* grid : records.grids.inOrder()) {
      for (int i = 0; i < grid->points; ++i) {
        for (int j = 0; j < grid->points; ++j) {
          infinite = infinite || std::isinf(grid->at(i, j, k));
          notANumber = notANumber || std::isnan(grid->at(i, j, k));
        }
      }
    }
    EXPECT_TRUE(infinite) << what;
    EXPECT_TRUE(std::string(what) == "sums overflow" || notANumber) << what;
  }
}

// The cells the bar shows once it has been drawn for grid column i: columns 3 to
// 3 + 17 i / divisions, never past column 20.
std::size_t barCells(float i, float divisions) {
  const float p = static_cast<float>(static_cast<double>(i) * 17 / divisions);
  const float last = std::min(static_cast<float>(static_cast<double>(p) + 3), 20.0f);
  return static_cast<std::size_t>(std::floor(last)) - 2;
}

constexpr float kNotStored = 12345;  // no point of the plates below stores this

// Stands for the window: whenever the screen is shown, checks that the bar is whole from its
// first cell and that every column before the one it stands for is stored; types a key at every
// pump, as a user pressing keys during the evaluation would.
class WatchingPresenter : public Presenter {
 public:
  WatchingPresenter(const SharedRecords& records, int layer) : records(records), layer(layer) {}

  void present(const ScreenDevice& screen) override {
    std::size_t cells = 0;
    bool whole = true;
    for (int column = 3; column <= 20; ++column) {
      bool coloured = false;
      for (int y = 16 * 17; y < 16 * 18; ++y) {
        for (int x = 8 * (column - 1); x < 8 * column; ++x) {
          coloured = coloured || screen.pixel(x, y) == 11;
        }
      }
      if (coloured && !whole) ADD_FAILURE() << "bar cell " << column << " after a gap";
      if (coloured) ++cells;
      whole = whole && coloured;
    }
    bars.push_back(cells);

    // The bar of column i is drawn only once columns 0 .. i - 1 are stored.
    const float divisions = records.plate.divisions;
    float column = 0;
    while (barCells(column, divisions) < cells) ++column;
    const ResultGrid& qf = records.grids.qf;  // the last grid a point is stored in
    for (int i = 0; i < static_cast<int>(column) && i < qf.points; ++i) {
      for (int j = 0; j < qf.points; ++j) {
        if (qf.at(i, j, layer) == kNotStored) {
          ADD_FAILURE() << "the bar shows " << cells << " cells, but column " << i
                        << " is not stored yet";
          return;
        }
      }
    }
  }
  void pumpEvents(ScreenDevice& screen, bool wait) override {
    EXPECT_FALSE(wait) << "the evaluation never waits for a key";
    screen.typeKey(std::to_string(pumps++));
  }

  const SharedRecords& records;
  int layer;
  std::vector<std::size_t> bars;  // coloured cells at each picture
  int pumps = 0;
};

TEST(FastSeriesTest, BarFollowsTheStoredColumnsAndKeysStayQueuedWhileItRuns) {
  for (const unsigned threads : {1u, 3u}) {
    Plate plate{"long rectangle", 2};
    plate.divisions = 40;
    plate.terms = 30;
    SharedRecords records = recordsFor(plate);
    for (float& value : records.grids.qf.values) value = kNotStored;
    ScreenDevice screen;
    screen.openScreen();
    screen.typeKey("x");
    screen.typeKey("y");
    WatchingPresenter window(records, 2);
    screen.attach(&window);

    WorkerPool pool(threads);
    evaluateFastWithProgress(screen, records, pool, threads);
    screen.attach(nullptr);

    // Shown from the start of the evaluation, not only at its end, and never shrinking.
    ASSERT_FALSE(window.bars.empty()) << threads << " threads";
    EXPECT_GE(window.bars.front(), 1u);
    EXPECT_LT(window.bars.front(), 18u) << "the first picture shows an unfinished bar";
    for (std::size_t k = 1; k < window.bars.size(); ++k) {
      EXPECT_GE(window.bars[k], window.bars[k - 1]) << threads << " threads: the bar shrank";
    }

    std::vector<std::string> keys;
    for (std::string key = screen.readKey(); !key.empty(); key = screen.readKey()) {
      keys.push_back(key);
    }
    std::vector<std::string> expected = {"x", "y"};
    for (int pump = 0; pump < window.pumps; ++pump) expected.push_back(std::to_string(pump));
    EXPECT_GE(window.pumps, 1);
    EXPECT_EQ(keys, expected) << threads << " threads";
  }
}

// Closing the window ends the program from inside the evaluation: the workers must be stopped and
// joined on the way out, not left running into destroyed data.
TEST(FastSeriesTest, ClosingTheWindowStopsTheWorkers) {
  class ClosingPresenter : public Presenter {
   public:
    void present(const ScreenDevice&) override {}
    void pumpEvents(ScreenDevice&, bool) override { throw ProgramClosed(); }
  };
  for (const unsigned threads : {1u, 2u, 5u}) {
    Plate plate{"rectangle", 2};
    plate.divisions = 30;
    plate.terms = 20;
    SharedRecords records = recordsFor(plate);
    ScreenDevice screen;
    screen.openScreen();
    ClosingPresenter window;
    screen.attach(&window);
    WorkerPool pool(threads);
    EXPECT_THROW(evaluateFastWithProgress(screen, records, pool, threads), ProgramClosed)
        << threads;

    // The stopped job leaves nothing behind: the same pool evaluates again to the literal bits.
    screen.attach(nullptr);
    SharedRecords again = recordsFor(plate);
    SharedRecords literal = recordsFor(plate);
    ScreenDevice literalScreen;
    literalScreen.openScreen();
    evaluateLiteralWithProgress(literalScreen, literal);
    evaluateFastWithProgress(screen, again, pool, threads);
    EXPECT_TRUE(sameResults(again, literal)) << threads << " threads, after a closed window";
  }
}

// The threads in this process, as the system lists them.
std::size_t threadsRunning() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// A thread that has been joined leaves the system's list a little later, and a pool starts its
// threads in the background: this waits, up to `limit`, for the list to reach `expected` and
// returns what it holds then.
std::size_t threadsOnceThereAre(std::size_t expected,
                                std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::size_t count = threadsRunning();
  while (count != expected && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
    count = threadsRunning();
  }
  return count;
}

// The threads before a test, once those of the tests before it (joined, on their way out) are
// gone: the main thread alone, unless something else keeps one, which a short wait then counts.
std::size_t threadsBefore() {
  return threadsOnceThereAre(1, std::chrono::seconds(2));
}

// One pool for many evaluations, as the program keeps it: plates of other sizes in between and a
// plate reset (new grids) must get no stale work from an earlier evaluation, and the pool's
// threads are started once and all gone with it.
TEST(FastSeriesTest, OnePoolServesManyEvaluationsAndLeavesNoThreads) {
  const std::size_t before = threadsBefore();
  {
    WorkerPool pool(5);
    std::size_t started = 0;
    const Plate plates[] = {
        {"rectangle", 2},
        {"several blocks of rows", 2, 3, kNaN, kNaN, 20, 12},
        {"uniform", 1},
        {"divisions 5, grids of 8", 5, 3, kNaN, kNaN, 5, 10, 8},
        {"a last block one row long", 6, 3, kNaN, kNaN, 24, 7},
        {"point", 4},
        {"key 0 after a uniform load", 0, 0, 2, 2},
        {"m taken a few at a time", 2, 3, kNaN, kNaN, 3, 60},
    };
    for (int round = 0; round < 3; ++round) {
      for (const Plate& plate : plates) {
        SharedRecords literal = recordsFor(plate);
        ScreenDevice literalScreen = drawnScreen();
        evaluateLiteralWithProgress(literalScreen, literal);
        SharedRecords fast = recordsFor(plate);  // new grids each time: a plate reset
        ScreenDevice fastScreen = drawnScreen();
        evaluateFastWithProgress(fastScreen, fast, pool, 5);
        EXPECT_TRUE(sameResults(fast, literal)) << plate.what << ", round " << round;
        if (started == 0) started = threadsOnceThereAre(before + 5) - before;
        EXPECT_EQ(threadsRunning() - before, started) << "threads started again";
      }
    }
    EXPECT_EQ(started, 5u);
  }
  EXPECT_EQ(threadsOnceThereAre(before), before);
}

// An evaluation too small to share starts no thread, neither for its tables nor for its sums: the
// pool stays unstarted until work worth it comes.
TEST(FastSeriesTest, ASmallEvaluationStartsNoThreads) {
  const std::size_t before = threadsBefore();
  WorkerPool pool(6);
  const Plate plate{"rectangle", 2};
  SharedRecords literal = recordsFor(plate);
  ScreenDevice literalScreen = drawnScreen();
  evaluateLiteralWithProgress(literalScreen, literal);
  SharedRecords fast = recordsFor(plate);
  ScreenDevice fastScreen = drawnScreen();
  evaluateWithProgress(fastScreen, fast, pool);
  EXPECT_TRUE(sameResults(fast, literal));
  EXPECT_EQ(threadsRunning(), before);

  SharedRecords large = recordsFor({"several blocks of rows", 2, 3, kNaN, kNaN, 60, 40});
  evaluateWithProgress(fastScreen, large, pool);
  EXPECT_EQ(threadsOnceThereAre(before + 6), before + 6);
}

// With no worker threads at all (a platform without threads), the calling thread does the work.
TEST(FastSeriesTest, APoolWithoutThreadsWorksOnTheCallingThread) {
  const std::size_t before = threadsBefore();
  WorkerPool pool(0);
  const Plate plate{"several blocks of rows", 2, 3, kNaN, kNaN, 20, 12};
  SharedRecords literal = recordsFor(plate);
  ScreenDevice literalScreen = drawnScreen();
  evaluateLiteralWithProgress(literalScreen, literal);
  for (const unsigned threads : {0u, 1u, 8u}) {
    SharedRecords fast = recordsFor(plate);
    ScreenDevice fastScreen = drawnScreen();
    if (threads == 0) {
      evaluateWithProgress(fastScreen, fast, pool);
    } else {
      evaluateFastWithProgress(fastScreen, fast, pool, threads);
    }
    EXPECT_TRUE(sameResults(fast, literal)) << threads;
    EXPECT_TRUE(sameScreen(fastScreen, literalScreen)) << threads;
  }
  EXPECT_EQ(threadsRunning(), before);
}

TEST(CountedLoopTest, VisitsTheValuesOfTheLoop) {
  struct Row {
    float start, bound, step;
    std::vector<float> values;
  };
  const Row table[] = {
      {1, 10, 2, {1, 3, 5, 7, 9}},
      {1, 3, 1, {1, 2, 3}},
      {0, 8.5f, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {1, 0.5f, 1, {}},
      {1, kNaN, 1, {}},
      {0, -3, 1, {}},
      {1, -2, -1, {1, 0, -1, -2}},
      {1, 0, kNaN, {1}},  // a NaN step counts down, and the counter becomes NaN
      {1, 10, kNaN, {}},
      {16777214, 1e30f, 1, {16777214, 16777215, 16777216}},  // stuck at 2^24: ends
      {5, 10, 0, {5}},                                       // step 0: ends after one pass
  };
  for (const Row& row : table) {
    EXPECT_EQ(countedValues(row.start, row.bound, row.step, 100), row.values)
        << row.start << " to " << row.bound << " step " << row.step;
  }
  EXPECT_EQ(countedValues(1, 1000, 1, 3), (std::vector<float>{1, 2, 3}));
}

}  // namespace
}  // namespace placas

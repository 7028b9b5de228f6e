#include "analysis/SeriesEvaluation.h"
#include "ui/ProgressBar.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/LoadCoefficients.h"
#include "support/LoadPresets.h"

namespace placas {
namespace {

std::uint32_t bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Layer 0 of every grid must be, to the bit, the float sum of layers 1 to 6 added in case order.
::testing::AssertionResult totalIsSumOfCases(const SharedRecords& records) {
  const auto grids = records.grids.inOrder();
  for (std::size_t g = 0; g < grids.size(); ++g) {
    const ResultGrid& grid = *grids[g];
    for (int i = 0; i < grid.points; ++i) {
      for (int j = 0; j < grid.points; ++j) {
        float sum = 0;
        for (int k = 1; k <= 6; ++k) sum += grid.at(i, j, k);
        if (bits(grid.at(i, j, 0)) != bits(sum)) {
          return ::testing::AssertionFailure()
                 << ResultGrids::kKeys[g] << "[" << i << "][" << j << "][0] = " << grid.at(i, j, 0)
                 << ", the sum of the cases is " << sum;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The pixels of the load entry panel must be back to the screen's black, with the blue band
// mended, and the pixels just around it untouched (`around` is what the screen held before).
::testing::AssertionResult panelRestored(const ScreenDevice& screen, int around) {
  for (int y = 223; y <= 305; ++y) {
    for (int x = 0; x <= 177; ++x) {
      const bool inside = y >= 224 && y <= 304 && x <= 176;
      const int expected = !inside ? around : (x >= 18 && x <= 53 ? 1 : 7);
      if (screen.pixel(x, y) != expected) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is colour "
                                             << int{screen.pixel(x, y)} << ", not " << expected;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Columns of the progress row that show ink of the given colour.
std::vector<int> inkedColumns(const ScreenDevice& screen, int colour) {
  std::vector<int> columns;
  for (int column = 1; column <= ScreenDevice::kColumns; ++column) {
    bool inked = false;
    for (int y = 16 * 17; y < 16 * 18 && !inked; ++y) {
      for (int x = 8 * (column - 1); x < 8 * column && !inked; ++x) {
        inked = screen.pixel(x, y) == colour;
      }
    }
    if (inked) columns.push_back(column);
  }
  return columns;
}

class SeriesEvaluationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    computeRigidity(records.plate);
    createResultGrids(records);
    screen.openScreen();
    testing::usePresetLoadPositions(records.loads);
  }

  // What load case entry leaves for the evaluation (intensity and steps), then the evaluation.
  void evaluate(int loadCase, float intensity) {
    records.activeCase = static_cast<float>(loadCase);
    if (loadCase >= 1 && loadCase <= 6) {
      records.loads.intensity[static_cast<std::size_t>(loadCase)] = intensity;
      records.loads.stepM = seriesSteps(loadCase).stepM;
      records.loads.stepN = seriesSteps(loadCase).stepN;
    }
    evaluateWithProgress(screen, records, pool);
  }

  ScreenDevice screen;
  SharedRecords records;
  WorkerPool pool{3};
};

// The start-up plate under the uniform load 3, at the centre and at a corner.
TEST_F(SeriesEvaluationTest, UniformLoadWorkedExample) {
  evaluate(1, 3);
  const ResultGrids& g = records.grids;
  EXPECT_NEAR(g.w.at(4, 4, 1), -0.0298, 0.00005);
  EXPECT_NEAR(g.Mx.at(4, 4, 1), -2.94, 0.005);
  EXPECT_NEAR(g.My.at(4, 4, 1), -6.96, 0.005);
  EXPECT_NEAR(g.qf.at(4, 4, 1), 3.39, 0.005);
  EXPECT_LT(std::fabs(g.Mxy.at(4, 4, 1)), 1e-5);
  EXPECT_LT(std::fabs(g.Qx.at(4, 4, 1)), 1e-5);
  EXPECT_LT(std::fabs(g.Qy.at(4, 4, 1)), 1e-5);

  EXPECT_NEAR(g.Mxy.at(0, 0, 1), 3.86, 0.005);
  for (const ResultGrid* grid : {&g.Mx, &g.My, &g.Qx, &g.Qy, &g.w, &g.qf}) {
    EXPECT_EQ(grid->at(0, 0, 1), 0.0f);
  }
  EXPECT_TRUE(totalIsSumOfCases(records));
  // The last point computed is the far corner.
  EXPECT_EQ(records.gridX, 9.0f);
  EXPECT_EQ(records.gridY, 5.0f);
}

// Every sine of the near edges is exactly 0; on the far edges pi = 3.1415926 leaves a trace.
TEST_F(SeriesEvaluationTest, NearEdgesAreExactlyZeroFarEdgesNearlySo) {
  evaluate(1, 3);
  const ResultGrids& g = records.grids;
  const float centre = g.w.at(4, 4, 1);
  for (int k = 0; k <= 8; ++k) {
    for (const ResultGrid* grid : {&g.Mx, &g.My, &g.w, &g.qf}) {
      EXPECT_EQ(grid->at(0, k, 1), 0.0f) << "x = 0, j " << k;
      EXPECT_EQ(grid->at(k, 0, 1), 0.0f) << "y = 0, i " << k;
    }
    EXPECT_EQ(g.Qy.at(0, k, 1), 0.0f) << "x = 0, j " << k;
    EXPECT_EQ(g.Qx.at(k, 0, 1), 0.0f) << "y = 0, i " << k;
  }
  for (int k = 1; k <= 7; ++k) {
    for (const float w : {g.w.at(8, k, 1), g.w.at(k, 8, 1)}) {
      EXPECT_NE(w, 0.0f) << "far edge " << k;
      EXPECT_LT(std::fabs(w), std::fabs(centre) * 1e-5) << "far edge " << k;
    }
  }
}

// Whatever the order of evaluations, re-evaluations included, the Total is rebuilt to the bit.
TEST_F(SeriesEvaluationTest, TotalIsTheSumOfTheCasesAfterEveryEvaluation) {
  struct Step {
    int loadCase;
    float intensity;
  };
  const Step steps[] = {{1, 3}, {2, 2}, {3, -1.5f}, {4, 4}, {5, 3}, {6, 1.25f}, {2, 0.5f}, {1, 0}};
  for (const Step& step : steps) {
    if (step.loadCase == 2) records.loads.rectU = 3 + step.intensity;
    evaluate(step.loadCase, step.intensity);
    EXPECT_TRUE(totalIsSumOfCases(records)) << "after case " << step.loadCase;
  }
  EXPECT_NE(records.grids.w.at(4, 4, 0), 0.0f);
}

// An evaluation replaces its own layer and the Total only.
TEST_F(SeriesEvaluationTest, OtherCasesLayersAreUntouched) {
  const auto grids = records.grids.inOrder();
  for (std::size_t g = 0; g < grids.size(); ++g) {
    for (float& value : grids[g]->values) value = 1000.0f + static_cast<float>(g);
  }
  std::vector<ResultGrid> layersBefore;
  for (const ResultGrid* grid : grids) layersBefore.push_back(*grid);

  evaluate(4, 3);

  for (std::size_t g = 0; g < grids.size(); ++g) {
    const ResultGrid& grid = *grids[g];
    for (int i = 0; i < grid.points; ++i) {
      for (int j = 0; j < grid.points; ++j) {
        for (int k : {1, 2, 3, 5, 6}) {
          ASSERT_EQ(bits(grid.at(i, j, k)), bits(layersBefore[g].at(i, j, k)))
              << ResultGrids::kKeys[g] << "[" << i << "][" << j << "][" << k << "]";
        }
      }
    }
  }
  EXPECT_NE(records.grids.w.at(4, 4, 4), 1005.0f);
  EXPECT_TRUE(totalIsSumOfCases(records));
}

// The key "0" computes no case of its own: it rebuilds the Total from the layers as they are.
TEST_F(SeriesEvaluationTest, KeyZeroRebuildsTheTotalFromTheCasesAlreadyEvaluated) {
  evaluate(1, 3);
  evaluate(3, 2);
  // Spoil the Total and alter one case by hand: the rebuild must use the layers, not the loads.
  for (ResultGrid* grid : records.grids.inOrder()) {
    for (int i = 0; i < grid->points; ++i) {
      for (int j = 0; j < grid->points; ++j) {
        grid->at(i, j, 0) = 1234;
        grid->at(i, j, 3) *= 0.5f;
      }
    }
  }
  std::vector<ResultGrid> before;
  for (const ResultGrid* grid : records.grids.inOrder()) before.push_back(*grid);

  evaluate(0, 0);

  EXPECT_TRUE(totalIsSumOfCases(records));
  const auto grids = records.grids.inOrder();
  for (std::size_t g = 0; g < grids.size(); ++g) {
    const ResultGrid& grid = *grids[g];
    ASSERT_EQ(grid.points, before[g].points);
    for (int i = 0; i < grid.points; ++i)
      for (int j = 0; j < grid.points; ++j)
        for (int k = 1; k < kCaseCount; ++k)
          ASSERT_EQ(bits(grid.at(i, j, k)), bits(before[g].at(i, j, k))) << ResultGrids::kKeys[g];
  }
  EXPECT_NEAR(records.grids.w.at(4, 4, 0),
              records.grids.w.at(4, 4, 1) + records.grids.w.at(4, 4, 3), 1e-7);
}

// With no term summed, or only terms of a zero load, every sum stays +0: the negated quantities
// are stored as -0, Mxy (poisson below 1) and qf as +0.
TEST_F(SeriesEvaluationTest, ZeroSumsStoreSignedZeros) {
  struct Row {
    std::string what;
    int loadCase;
    float intensity;
    float terms;
  };
  const Row table[] = {
      {"terms 0.5", 2, 3, 0.5f},
      {"terms 0", 1, 3, 0},
      {"terms -3", 4, 3, -3},
      {"terms NaN", 5, 3, kNaN},
      {"intensity 0, case 1", 1, 0, 10},
      {"intensity 0, case 2", 2, 0, 10},
      {"intensity 0, case 3", 3, 0, 10},
      {"intensity 0, case 4", 4, 0, 10},
      {"intensity 0, case 5", 5, 0, 10},
      {"intensity 0, case 6", 6, 0, 10},
  };
  for (const Row& row : table) {
    records.plate.terms = row.terms;
    evaluate(row.loadCase, row.intensity);
    const ResultGrids& g = records.grids;
    for (int i = 0; i <= 8; ++i) {
      for (int j = 0; j <= 8; ++j) {
        const int k = row.loadCase;
        for (const ResultGrid* grid : {&g.Mx, &g.My, &g.Qx, &g.Qy, &g.w}) {
          ASSERT_EQ(bits(grid->at(i, j, k)), bits(-0.0f)) << row.what << " [" << i << "][" << j;
        }
        for (const ResultGrid* grid : {&g.Mxy, &g.qf}) {
          ASSERT_EQ(bits(grid->at(i, j, k)), bits(0.0f)) << row.what << " [" << i << "][" << j;
        }
      }
    }
    EXPECT_TRUE(totalIsSumOfCases(records)) << row.what;
  }
}

// A divisions that is not whole: the grid has upper index 8 and the loops stop there, short of the
// far edges.
TEST_F(SeriesEvaluationTest, NonWholeDivisionsStopsAtTheLastWholeIndex) {
  records.plate.divisions = 8.5f;
  createResultGrids(records);
  ASSERT_EQ(records.grids.w.points, 9);
  evaluate(1, 3);
  EXPECT_EQ(bits(records.gridX), bits(static_cast<float>(8 * 9 / 8.5)));
  EXPECT_EQ(bits(records.gridY), bits(static_cast<float>(8 * 5 / 8.5)));
  // The last points lie well inside the plate, so they carry a real deflection.
  EXPECT_LT(records.grids.w.at(8, 8, 1), -1e-4f);
  EXPECT_LT(records.grids.w.at(8, 4, 1), records.grids.w.at(8, 8, 1));
  EXPECT_TRUE(totalIsSumOfCases(records));
}

// Grids made for one divisions and an evaluation run with another: points beyond the grid are
// not stored, and the ones inside get the coordinates of the new divisions.
TEST_F(SeriesEvaluationTest, PointsOutsideStaleGridsAreSkipped) {
  evaluate(1, 3);
  evaluate(2, 3);
  const float centre1 = records.grids.w.at(4, 4, 1);
  const float centre2 = records.grids.w.at(4, 4, 2);
  records.grids.w.at(8, 8, 2) = 42;
  records.grids.w.at(8, 8, 0) = 42;

  records.plate.divisions = 10;  // the grids keep 9 points per side
  evaluate(1, 3);
  // Point 5 of 10 is the centre again, at the same single-precision coordinates.
  EXPECT_EQ(bits(records.grids.w.at(5, 5, 1)), bits(centre1));
  EXPECT_EQ(records.grids.w.points, 9);

  records.grids.w.at(8, 8, 0) = 42;
  records.plate.divisions = 6;  // rows and columns 7 and 8 are not reached
  evaluate(2, 3);
  EXPECT_EQ(bits(records.grids.w.at(3, 3, 2)), bits(centre2));
  EXPECT_EQ(records.grids.w.at(8, 8, 2), 42.0f);
  EXPECT_EQ(records.grids.w.at(8, 8, 0), 42.0f);
}

// Degenerate plates divide by zero; the evaluation still ends, keeps the grids' extents and
// restores the screen.
TEST_F(SeriesEvaluationTest, ZeroOrNaNPlateValuesDoNotCrash) {
  struct Row {
    std::string what;
    float divisions, sideA, sideB, rigidity;
    bool recreateGrids;
  };
  const Row table[] = {
      {"divisions 0", 0, 9, 5, 586, true},      {"divisions 0, stale grids", 0, 9, 5, 586, false},
      {"divisions NaN", kNaN, 9, 5, 586, true}, {"divisions -3", -3, 9, 5, 586, true},
      {"sideA 0", 8, 0, 5, 586, true},          {"sideB 0", 8, 9, 0, 586, true},
      {"rigidity 0", 8, 9, 5, 0, true},
  };
  for (const Row& row : table) {
    SharedRecords fresh;
    records = fresh;
    records.plate.divisions = row.recreateGrids ? row.divisions : 8;
    createResultGrids(records);
    records.plate.divisions = row.divisions;
    records.plate.sideA = row.sideA;
    records.plate.sideB = row.sideB;
    records.plate.rigidity = row.rigidity;
    const int points = records.grids.w.points;
    std::fill(screen.pixels.begin(), screen.pixels.end(), 5);

    for (int loadCase : {1, 2, 3, 4, 5, 6, 0}) evaluate(loadCase, 3);

    EXPECT_TRUE(panelRestored(screen, 5)) << row.what;
    for (const ResultGrid* grid : records.grids.inOrder()) {
      EXPECT_EQ(grid->points, points) << row.what;
      EXPECT_EQ(grid->values.size(), static_cast<std::size_t>(points) * points * kCaseCount);
    }
    if (row.divisions == 0) {
      EXPECT_TRUE(std::isnan(records.gridX)) << row.what;  // 0 * a / 0
    }
  }
}

TEST_F(SeriesEvaluationTest, ScreenIsRestoredAtTheEnd) {
  std::fill(screen.pixels.begin(), screen.pixels.end(), 4);
  evaluate(2, 3);
  EXPECT_TRUE(panelRestored(screen, 4));
}

// The bar at grid column i: columns 3 to 3 + floor(17 i / divisions), never past column 20.
// The bytes of this process that the system holds in memory, as it reports them; none where it
// does not.
std::optional<std::size_t> residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  const long page = sysconf(_SC_PAGESIZE);
  if (!(statm >> size >> resident) || page <= 0) return std::nullopt;
  return resident * static_cast<std::size_t>(page);
}

// A grid of a large plate takes memory only for the cases written: making the grids writes none of
// their pages, and an evaluation of one case writes the pages of its layer and of the Total, two
// layers of the seven, while the values of the others still read as zeros.
TEST(GridMemoryTest, OneCaseTakesTheMemoryOfItsLayerAndTheTotal) {
  SharedRecords records;
  records.plate.divisions = 600;
  records.plate.terms = 3;
  computeRigidity(records.plate);
  testing::usePresetLoadPositions(records.loads);
  const std::size_t layerBytes = std::size_t{601} * 601 * sizeof(float);
  const std::size_t allLayers = layerBytes * kCaseCount * kGridCount;

  const std::optional<std::size_t> before = residentBytes();
  if (!before) GTEST_SKIP() << "this system does not tell the memory it holds";
  createResultGrids(records);
  const std::size_t made = *residentBytes();
  EXPECT_LT(made, *before + layerBytes) << "new grids took " << made - *before << " bytes";

  records.activeCase = 2;
  records.loads.intensity[2] = 3;
  WorkerPool pool(4);
  ScreenDevice screen;
  screen.openScreen();
  evaluateFastWithProgress(screen, records, pool, 4);
  const std::size_t evaluated = *residentBytes();
  const std::size_t written = 2 * kGridCount * layerBytes;
  // Within what two layers take and what three would: the tables of three terms, the pool's
  // stacks and the screen take far less than a layer of every grid.
  EXPECT_GE(evaluated, made + written * 9 / 10)
      << "the evaluation wrote only " << evaluated - made << " bytes";
  EXPECT_LT(evaluated, made + 3 * kGridCount * layerBytes)
      << "the evaluation took " << evaluated - made << " bytes of the " << allLayers
      << " of all layers";

  for (const ResultGrid* grid : records.grids.inOrder()) {
    for (const int k : {1, 3, 4, 5, 6}) {
      ASSERT_EQ(bits(grid->at(300, 200, k)), 0u) << k;
      ASSERT_EQ(bits(grid->at(600, 600, k)), 0u) << k;
    }
  }
  EXPECT_NE(records.grids.w.at(200, 300, 2), 0.0f);
  EXPECT_TRUE(totalIsSumOfCases(records));
}

TEST(ProgressBarTest, CellsColouredAtEachGridColumn) {
  struct Row {
    float i, divisions;
    int cells;
  };
  const Row table[] =
      {
          {0, 8, 1},    {1, 8, 3},        {2, 8, 5},           {3, 8, 7},
          {4, 8, 9},    {5, 8, 11},       {6, 8, 13},          {7, 8, 15},
          {8, 8, 18},   {8.5f, 8.5f, 18}, {0, 0, 0},            // 0 / 0: no cell
          {1, 0, 18},                                           // 1 / 0 = inf: the bar
          {16, 8, 18},  {1e10f, 1, 18},   {1e30f, 1e-30f, 18},  // past its end
          {0, kNaN, 0}, {0, -8, 1},       {4, -8, 0},
      };
  for (const Row& row : table) {
    ScreenDevice screen;
    screen.openScreen();
    drawProgress(screen, row.i, row.divisions);
    std::vector<int> expected;
    for (int column = 3; column < 3 + row.cells; ++column) expected.push_back(column);
    EXPECT_EQ(inkedColumns(screen, 11), expected) << "i " << row.i << " of " << row.divisions;
  }
}

}  // namespace
}  // namespace placas

#include "model/SharedRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace placas {
namespace {

TEST(CreateResultGridsTest, UpperIndexIsDivisionsRoundedHalvesToEven) {
  const struct {
    float divisions;
    int points;
  } cases[] = {{8, 9},
               {8.5f, 9},
               {9.5f, 11},
               {8.4f, 9},
               {8.6f, 10},
               {0, 1},
               {0.5f, 1},
               {-0.4f, 1},
               {-1, 0},
               {-7.5f, 0},
               {999, 1000},
               {std::numeric_limits<float>::quiet_NaN(), 0},
               {std::numeric_limits<float>::infinity(), 0},
               {1e30f, 0}};
  for (const auto& c : cases) {
    SharedRecords records;
    records.grids.w.values.assign(5, 1.0f);  // whatever was there goes
    records.plate.divisions = c.divisions;
    createResultGrids(records);
    for (const ResultGrid* grid : records.grids.inOrder()) {
      EXPECT_EQ(grid->points, c.points) << c.divisions;
      ASSERT_EQ(grid->values.size(), static_cast<std::size_t>(c.points) * c.points * 7)
          << c.divisions;
      for (float v : grid->values) ASSERT_EQ(v, 0) << c.divisions;
    }
  }
}

// A plate change at the same divisions keeps the grids' storage: every value it held must still go,
// whatever it was (results, -0, NaN), and each grid must still be its own.
TEST(CreateResultGridsTest, TheSameSizeAgainClearsEveryValue) {
  SharedRecords records;
  records.plate.divisions = 4;
  createResultGrids(records);
  const float left[] = {7.5f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                        -std::numeric_limits<float>::infinity()};
  std::size_t k = 0;
  for (ResultGrid* grid : records.grids.inOrder()) {
    for (float& v : grid->values) v = left[k++ % 4];
  }
  for (const float divisions : {4.0f, 4.4f}) {  // both round to the upper index 4
    records.plate.divisions = divisions;
    createResultGrids(records);
    for (const ResultGrid* grid : records.grids.inOrder()) {
      EXPECT_EQ(grid->points, 5);
      ASSERT_EQ(grid->values.size(), 5u * 5 * 7);
      for (float v : grid->values) {
        ASSERT_EQ(v, 0);
        ASSERT_FALSE(std::signbit(v)) << "a stored -0 would print as a negative zero";
      }
    }
    records.grids.Mx.at(4, 4, 6) = 1;
  }
  EXPECT_EQ(records.grids.My.at(4, 4, 6), 0);
  records.plate.divisions = 1;  // and a new size after it is a new grid of that size
  createResultGrids(records);
  EXPECT_EQ(records.grids.Mx.values.size(), 2u * 2 * 7);
  for (const float v : records.grids.Mx.values) EXPECT_EQ(v, 0);
}

// Each case's values are one block of the storage, i then j, so that writing one case writes the
// pages of that case only.
TEST(CreateResultGridsTest, ElementsAreIndexedCaseThenIThenJ) {
  SharedRecords records;
  records.plate.divisions = 2;
  createResultGrids(records);
  records.grids.Mx.at(2, 1, 6) = 5;
  records.grids.Mx.at(0, 2, 1) = 7;
  EXPECT_EQ(records.grids.Mx.values[(6 * 3 + 2) * 3 + 1], 5);
  EXPECT_EQ(records.grids.Mx.values[(1 * 3 + 0) * 3 + 2], 7);
  for (int k = 0; k < kCaseCount; ++k) {
    EXPECT_EQ(&records.grids.Mx.at(0, 0, k) + 8, &records.grids.Mx.at(2, 2, k)) << k;
  }
  EXPECT_EQ(records.grids.My.at(2, 1, 6), 0) << "each grid has its own storage";
}

TEST(ComputeRigidityTest, FollowsTheMaterialAndThickness) {
  PlateData plate;
  computeRigidity(plate);
  const double expected = 2000000.0 / ((1 - 0.2f * double(0.2f)) * 12) * 0.15f * 0.15f * 0.15f;
  EXPECT_EQ(plate.rigidity, static_cast<float>(expected));
  EXPECT_NEAR(plate.rigidity, 586, 0.5);
  plate.thickness = 0.3f;
  computeRigidity(plate);
  EXPECT_NEAR(plate.rigidity, 8 * 586, 4);
  plate.poisson = 1;  // a zero divisor gives an infinite rigidity, not a crash
  computeRigidity(plate);
  EXPECT_TRUE(std::isinf(plate.rigidity));
}

}  // namespace
}  // namespace placas

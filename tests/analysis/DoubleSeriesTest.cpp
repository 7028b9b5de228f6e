// The double-precision series against answers found without it: the one-term series of a
// sinusoidal load in closed form, the classical single-series solution of the uniform load, an
// independent long-double sum of the same truncated series (every load kind), the grid
// evaluation in single precision within the error that it makes itself, and the support forces.

#include "analysis/DoubleSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ClassicalPlate.h"
#include "analysis/DesignValues.h"
#include "analysis/DoubleProducts.h"
#include "analysis/LoadCoefficients.h"
#include "analysis/SeriesEvaluation.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"

namespace placas {
namespace {

constexpr std::array<const char*, kGridCount> kNames = {"Mx", "My", "Mxy", "Qx", "Qy", "w", "qf"};

double valueOf(const SeriesValues& v, std::size_t g) {
  const std::array<double, kGridCount> all = {v.Mx, v.My, v.Mxy, v.Qx, v.Qy, v.w, v.qf};
  return all[g];
}

PlateData plateOf(float a, float b, float terms, float divisions = 4) {
  PlateData plate;
  plate.sideA = a;
  plate.sideB = b;
  plate.poisson = 0.3f;
  plate.terms = terms;
  plate.divisions = divisions;
  computeRigidity(plate);
  return plate;
}

// Every kind loaded at once, each off the plate's middle, so that every index of every case has
// a coefficient of its own.
LoadTable everyKindLoaded() {
  LoadTable loads;
  loads.intensity = {0, 1.5f, 2.25f, 3.5f, 4, 0.75f, 1.25f};
  loads.rectU = 2.1f, loads.rectV = 1.7f, loads.rectC = 1.3f, loads.rectD = 0.9f;
  loads.lineU = 3.3f, loads.lineV = 2.6f, loads.lineC = 1.9f;
  loads.pointU = 1.2f, loads.pointV = 3.1f;
  return loads;
}

// One term of a uniform load is the sinusoidal load q11 sin(pi x/a) sin(pi y/b), whose plate
// solution is closed: w = q11 / (D pi^4 (1/a^2 + 1/b^2)^2) sin sin, the moments, shears and
// twisting moment its derivatives. In the program's signs (load down, sagging moments
// negative) w, Mx, My, Qx and Qy change sign; Mxy and the load keep theirs.
TEST(DoubleSeries, OneTermIsTheSinusoidalLoadsClosedForm) {
  const PlateData plate = plateOf(4.5f, 3, 1);
  LoadTable loads;
  loads.intensity[1] = 2;
  const DoubleSeries series(plate, loads, singleCase(1), 1);
  const double pi = std::numbers::pi, a = plate.sideA, b = plate.sideB, D = plate.rigidity;
  const double nu = plate.poisson;
  const double q11 = 16 * 2 / (pi * pi);
  const double k = 1 / (a * a) + 1 / (b * b);
  const double w0 = q11 / (D * pi * pi * pi * pi * k * k);
  const std::vector<PlatePoint> points = {{0.7, 0.4}, {2.25, 1.5}, {4.1, 2.9}, {0, 1}, {3, 0}};
  const std::vector<SeriesValues> got = series.at(points);
  for (std::size_t p = 0; p < points.size(); ++p) {
    SCOPED_TRACE("point " + std::to_string(p));
    const double sx = std::sin(pi * points[p].x / a), cx = std::cos(pi * points[p].x / a);
    const double sy = std::sin(pi * points[p].y / b), cy = std::cos(pi * points[p].y / b);
    const double w = w0 * sx * sy;
    const std::array<double, kGridCount> exact = {
        -D * pi * pi * (1 / (a * a) + nu / (b * b)) * w,
        -D * pi * pi * (nu / (a * a) + 1 / (b * b)) * w,
        D * (1 - nu) * pi * pi / (a * b) * w0 * cx * cy,
        -D * pi * pi * pi * k / a * w0 * cx * sy,
        -D * pi * pi * pi * k / b * w0 * sx * cy,
        -w,
        q11 * sx * sy,
    };
    for (std::size_t g = 0; g < kGridCount; ++g) {
      SCOPED_TRACE(kNames[g]);
      EXPECT_NEAR(valueOf(got[p], g), exact[g], 1e-12 * std::fabs(q11 * a * b));
    }
  }
}

// The centre's deflection and moments of a uniformly loaded plate, and the middle of its edges'
// reactions, converge to the classical single-series solution; w's series converges fast enough
// to reach it to 1e-12 within the terms the fields allow.
TEST(DoubleSeries, ConvergesToTheClassicalSolutionOfTheUniformLoad) {
  for (const float ratio : {1.0f, 1.5f, 2.0f}) {
    SCOPED_TRACE("b/a = " + std::to_string(ratio));
    const PlateData plate = plateOf(4, 4 * ratio, 999);
    LoadTable loads;
    loads.intensity[1] = 1;
    const classical::UniformLoadValues exact =
        classical::uniformLoad(plate.sideA, plate.sideB, plate.poisson, 1, plate.rigidity);
    const DoubleSeries series(plate, loads, singleCase(1), 999);
    const PlatePoint centre{plate.sideA / 2.0, plate.sideB / 2.0};
    const SeriesValues v = series.at(std::span(&centre, 1))[0];
    EXPECT_NEAR(-v.w / exact.w, 1, 1e-12);
    // The moments' series converge as 1/terms^2.
    EXPECT_NEAR(-v.Mx / exact.Mx, 1, 1e-5);
    EXPECT_NEAR(-v.My / exact.My, 1, 1e-5);
    const double y = plate.sideB / 2.0, x = plate.sideA / 2.0;
    EXPECT_NEAR(series.edgeReaction(kEdgeX0, std::span(&y, 1))[0] / exact.Vx, 1, 1e-3);
    EXPECT_NEAR(series.edgeReaction(kEdgeY0, std::span(&x, 1))[0] / exact.Vy, 1, 1e-3);
    EXPECT_NEAR(series.cornerForces()[0] / exact.R, 1, 1e-5);
  }
}

// The same truncated series summed term by term in long double, with coefficients of its own:
// the reference that tells how far each evaluation is from the exact sum of its terms.
struct LongDoubleSums {
  std::vector<std::array<long double, kGridCount>> values;  // [i * points + j]
};

long double coefficientLong(const PlateData& plate, const LoadTable& loads, int kase, int m,
                            int n) {
  const long double pi = std::numbers::pi_v<long double>;
  const long double a = plate.sideA, b = plate.sideB, q = loads.intensity[kase];
  const auto s = [pi](int k, long double p, long double side) { return sinl(k * pi * p / side); };
  switch (kase) {
    case 1:
      return 16 * q / (m * n * pi * pi);
    case 2:
      return 16 * q * s(m, loads.rectU, a) * s(n, loads.rectV, b) * s(m, loads.rectC / 2.0L, a) *
             s(n, loads.rectD / 2.0L, b) / (m * n * pi * pi);
    case 3:
      return 8 * q * s(m, loads.lineU, a) * s(n, loads.lineV, b) * s(m, loads.lineC / 2.0L, a) /
             (m * b * pi);
    case 4:
      return 4 * q * s(m, loads.pointU, a) * s(n, loads.pointV, b) / (a * b);
    case 5:
      return 8 * q * (m % 2 == 1 ? 1 : -1) / (m * n * pi * pi);
    case 6:
      return 8 * q * (n % 2 == 1 ? 1 : -1) / (m * n * pi * pi);
    default:
      return 0;
  }
}

LongDoubleSums longDoubleSums(const PlateData& plate, const LoadTable& loads, int kase,
                              int divisions) {
  const long double pi = std::numbers::pi_v<long double>;
  const long double a = plate.sideA, b = plate.sideB, nu = plate.poisson, D = plate.rigidity;
  const SeriesSteps steps = seriesSteps(kase);
  const int terms = static_cast<int>(plate.terms);
  LongDoubleSums out;
  for (int i = 0; i <= divisions; ++i) {
    for (int j = 0; j <= divisions; ++j) {
      const long double x = i * a / divisions, y = j * b / divisions;
      std::array<long double, kGridCount> sum{};
      for (int m = 1; m <= terms; m += static_cast<int>(steps.stepM)) {
        for (int n = 1; n <= terms; n += static_cast<int>(steps.stepN)) {
          const long double q = coefficientLong(plate, loads, kase, m, n);
          const long double sx = sinl(m * pi * x / a), cx = cosl(m * pi * x / a);
          const long double sy = sinl(n * pi * y / b), cy = cosl(n * pi * y / b);
          const long double mm = m * m / (a * a), nn = n * n / (b * b), X = mm + nn;
          const long double Y = q / (X * X);
          sum[0] -= (mm + nu * nn) * Y * sx * sy / (pi * pi);
          sum[1] -= (nu * mm + nn) * Y * sx * sy / (pi * pi);
          sum[2] += (1 - nu) * m * n * Y * cx * cy / (a * b * pi * pi);
          sum[3] -= m / (X * a) * q * cx * sy / pi;
          sum[4] -= n / (X * b) * q * sx * cy / pi;
          sum[5] -= Y * sx * sy / (D * pi * pi * pi * pi);
          sum[6] += q * sx * sy;
        }
      }
      out.values.push_back(sum);
    }
  }
  return out;
}

std::vector<double> gridPlaces(double side, int divisions) {
  std::vector<double> places;
  for (int i = 0; i <= divisions; ++i) places.push_back(exactGridCoordinate(i, side, divisions));
  return places;
}

// Each kind alone on an odd plate: the double series is the long-double sum to a few units of
// double rounding of each quantity's largest value, while the single-precision evaluation of
// the grid is off by many orders more; their difference is the single evaluation's own error.
TEST(DoubleSeries, IsTheExactSumOfItsTermsWhereTheSingleEvaluationIsNot) {
  constexpr int kDivisions = 6;
  WorkerPool pool(3);
  for (int kase = 1; kase < kCaseCount; ++kase) {
    SCOPED_TRACE("case " + std::to_string(kase));
    SharedRecords records;
    records.plate = plateOf(5.3f, 3.7f, 23, kDivisions);
    records.loads = everyKindLoaded();
    createResultGrids(records);
    records.activeCase = static_cast<float>(kase);
    records.loads.stepM = seriesSteps(kase).stepM;
    records.loads.stepN = seriesSteps(kase).stepN;
    EvaluationProgress quiet;
    solveActiveCaseLiteral(records, quiet);

    const LongDoubleSums exact = longDoubleSums(records.plate, records.loads, kase, kDivisions);
    const DoubleSeries series(records.plate, records.loads, singleCase(kase), 23);
    const std::vector<double> xs = gridPlaces(records.plate.sideA, kDivisions);
    const std::vector<double> ys = gridPlaces(records.plate.sideB, kDivisions);
    const std::vector<SeriesValues> got = series.onGrid(xs, ys, &pool);
    const std::array<ResultGrid*, kGridCount> grids = records.grids.inOrder();
    for (std::size_t g = 0; g < kGridCount; ++g) {
      SCOPED_TRACE(kNames[g]);
      long double largest = 0, doubleError = 0, singleError = 0, apart = 0;
      for (const auto& v : exact.values) largest = std::max(largest, fabsl(v[g]));
      for (int i = 0; i <= kDivisions; ++i) {
        for (int j = 0; j <= kDivisions; ++j) {
          const std::size_t at = static_cast<std::size_t>(i * (kDivisions + 1) + j);
          const long double reference = exact.values[at][g];
          const double single = grids[g]->at(i, j, kase);
          doubleError = std::max(doubleError, fabsl(valueOf(got[at], g) - reference));
          singleError = std::max(singleError, fabsl(single - reference));
          apart = std::max(apart, fabsl(single - valueOf(got[at], g)));
        }
      }
      ASSERT_GT(largest, 0);
      EXPECT_LT(doubleError, 1e-14L * largest);
      EXPECT_GT(singleError, 1e3L * doubleError);
      // Apart by no more than the single evaluation's own error, and by that much within the
      // double's.
      EXPECT_LE(apart, singleError + doubleError);
      EXPECT_GE(apart, singleError - doubleError);
    }
  }
}

// Scattered points give what the grid gives at the same places, and the weighted sum of cases
// is the sum of the cases' series; the pool's blocks change nothing but the time.
TEST(DoubleSeries, PointsGridAndWeightedCasesAgree) {
  const PlateData plate = plateOf(5.3f, 3.7f, 31);
  const LoadTable loads = everyKindLoaded();
  WorkerPool pool(4);
  const std::vector<double> xs = {0, 0.3, 1.9, 2.65, 4.8, 5.3};
  const std::vector<double> ys = {0, 0.2, 1.1, 1.85, 3.0, 3.7, 2.2};
  std::vector<PlatePoint> points;
  for (const double x : xs)
    for (const double y : ys) points.push_back({x, y});

  CaseWeights weights{};
  weights = {0, 1.35, 1.5, 0, 0.5, 1, 0};
  const DoubleSeries combined(plate, loads, weights, 31);
  const std::vector<SeriesValues> grid = combined.onGrid(xs, ys, &pool);
  const std::vector<SeriesValues> alone = combined.onGrid(xs, ys);
  const std::vector<SeriesValues> scattered = combined.at(points, &pool);
  std::vector<std::vector<SeriesValues>> cases;
  for (int k = 1; k < kCaseCount; ++k)
    cases.push_back(DoubleSeries(plate, loads, singleCase(k), 31).at(points));
  ASSERT_EQ(grid.size(), points.size());
  for (std::size_t g = 0; g < kGridCount; ++g) {
    SCOPED_TRACE(kNames[g]);
    double largest = 0;
    for (const SeriesValues& v : grid) largest = std::max(largest, std::fabs(valueOf(v, g)));
    ASSERT_GT(largest, 0);
    for (std::size_t p = 0; p < points.size(); ++p) {
      double weighted = 0;
      for (int k = 1; k < kCaseCount; ++k) weighted += weights[k] * valueOf(cases[k - 1][p], g);
      EXPECT_NEAR(valueOf(scattered[p], g), valueOf(grid[p], g), 1e-14 * largest);
      EXPECT_NEAR(valueOf(alone[p], g), valueOf(grid[p], g), 1e-14 * largest);
      EXPECT_NEAR(weighted, valueOf(grid[p], g), 1e-14 * largest);
    }
  }
  // No weight, or no load, is no series.
  const DoubleSeries none(plate, LoadTable{}, totalOfCases(), 31);
  for (const SeriesValues& v : none.at(points)) EXPECT_EQ(v.Mx, 0);
}

// The products compiled for AVX2 and FMA sum the same terms as the portable ones: the same
// values to the rounding of their sums.
TEST(DoubleSeries, EveryFormOfTheProductsGivesTheSameGrid) {
  if (!productKernelAvailable(ProductKernel::Avx2)) GTEST_SKIP() << "no AVX2 and FMA here";
  const PlateData plate = plateOf(5.3f, 3.7f, 57);
  DoubleSeries series(plate, everyKindLoaded(), totalOfCases(), 57);
  std::vector<double> xs, ys;
  for (int i = 0; i <= 37; ++i) xs.push_back(exactGridCoordinate(i, plate.sideA, 37));
  for (int j = 0; j <= 23; ++j) ys.push_back(exactGridCoordinate(j, plate.sideB, 23));
  WorkerPool pool(3);
  const std::vector<SeriesValues> chosen = series.onGrid(xs, ys, &pool);
  series.usePortableProducts(true);
  const std::vector<SeriesValues> portable = series.onGrid(xs, ys, &pool);
  ASSERT_EQ(chosen.size(), portable.size());
  for (std::size_t g = 0; g < kGridCount; ++g) {
    SCOPED_TRACE(kNames[g]);
    double largest = 0;
    for (const SeriesValues& v : portable) largest = std::max(largest, std::fabs(valueOf(v, g)));
    ASSERT_GT(largest, 0);
    for (std::size_t p = 0; p < chosen.size(); ++p)
      ASSERT_NEAR(valueOf(chosen[p], g), valueOf(portable[p], g), 1e-14 * largest) << p;
  }
}

// The support reactions along every edge and the corner forces equal those of the design
// values, which sum the same series term by term from the single coefficients.
TEST(DoubleSeries, ReactionsAndCornerForcesAreThoseOfTheDesignValues) {
  const PlateData plate = plateOf(5.3f, 3.7f, 41, 10);
  const LoadTable loads = everyKindLoaded();
  WorkerPool pool(2);
  for (int kase = 1; kase < kCaseCount; ++kase) {
    SCOPED_TRACE("case " + std::to_string(kase));
    const SupportForces single = supportForces(plate, loads, kase);
    const DoubleSeries series(plate, loads, singleCase(kase), 41);
    float largest = 0;
    for (const auto& edge : single.edges)
      for (const EdgePoint& p : edge) largest = std::max(largest, std::fabs(p.V));
    ASSERT_GT(largest, 0);
    for (const EdgeIndex edge : {kEdgeX0, kEdgeXa, kEdgeY0, kEdgeYb}) {
      SCOPED_TRACE(std::string(kEdgeNames[edge]));
      const bool alongY = edge == kEdgeX0 || edge == kEdgeXa;
      std::vector<double> s;
      for (const EdgePoint& p : single.edges[edge]) s.push_back(alongY ? p.y : p.x);
      const std::vector<double> V = series.edgeReaction(edge, s, &pool);
      for (std::size_t p = 0; p < s.size(); ++p)
        EXPECT_NEAR(V[p], single.edges[edge][p].V, 2e-6 * largest) << "at " << s[p];
    }
    const std::array<double, 4> R = series.cornerForces();
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_NEAR(R[c], single.corners[c], 2e-6 * std::fabs(single.corners[0]) + 1e-9);
    EXPECT_NEAR(series.seriesLoad(), single.seriesLoad, 1e-6 * std::fabs(single.seriesLoad));
    EXPECT_NEAR(series.edgeLoad(), single.edgeLoad, 1e-6 * std::fabs(single.edgeLoad));
    // The supports carry what the truncated series loads the plate with, term by term.
    EXPECT_NEAR(series.edgeLoad() - (R[0] + R[1] + R[2] + R[3]), series.seriesLoad(),
                1e-12 * std::fabs(series.seriesLoad()));
  }
}

}  // namespace
}  // namespace placas

// The double-precision series against answers found without it: the one-term series of a
// sinusoidal load in closed form, the classical single-series solution of the uniform load, an
// independent long-double sum of the same truncated series (every load kind), the grid
// evaluation in single precision within the error that it makes itself, and the support forces.

#include "analysis/DoubleSeries.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <limits>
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
// Which factor each quantity takes along x and along y: sines (true) or cosines.
constexpr std::array<bool, kGridCount> kSineAlongX = {true, true, false, false, true, true, true};
constexpr std::array<bool, kGridCount> kSineAlongY = {true, true, false, true, false, true, true};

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

// The same truncated series summed term by term in quadruple precision (GCC's __float128, some
// 113 bits), with coefficients of its own: the exact sum of the series to far below a unit in the
// last place of double, against which each evaluation is measured. The series is the one the
// double evaluator means: the stored single inputs as doubles, the places as given, the true pi.
using Quad = __float128;

Quad quadPi() {
  return acosq(Quad(-1));
}

struct QuadSums {
  std::vector<std::array<Quad, kGridCount>> values;  // [i * ys.size() + j]
  std::array<std::vector<Quad>, 4> edges;            // V at xs (y = 0, b) or ys (x = 0, a)
  std::array<Quad, 4> corners{};
};

// A case's coefficient as a factor in m and one in n, 0 where its steps skip the index.
struct QuadFactors {
  std::vector<Quad> alongM, alongN;  // [k], k = 1 .. terms
};
QuadFactors quadFactors(const PlateData& plate, const LoadTable& loads, int kase, int terms) {
  const Quad pi = quadPi(), a = plate.sideA, b = plate.sideB, q = loads.intensity[kase];
  const auto s = [pi](int k, Quad p, Quad side) { return sinq(k * pi * p / side); };
  const SeriesSteps steps = seriesSteps(kase);
  QuadFactors f{std::vector<Quad>(terms + 1), std::vector<Quad>(terms + 1)};
  for (int m = 1; m <= terms; m += static_cast<int>(steps.stepM)) {
    const std::array<Quad, kCaseCount> alongM = {
        0,
        16 * q / (m * pi * pi),
        16 * q * s(m, loads.rectU, a) * s(m, loads.rectC / Quad(2), a) / (m * pi * pi),
        8 * q * s(m, loads.lineU, a) * s(m, loads.lineC / Quad(2), a) / (m * b * pi),
        4 * q * s(m, loads.pointU, a) / (a * b),
        8 * q * (m % 2 == 1 ? 1 : -1) / (m * pi * pi),
        8 * q / (m * pi * pi)};
    f.alongM[m] = alongM[kase];
  }
  for (int n = 1; n <= terms; n += static_cast<int>(steps.stepN)) {
    const std::array<Quad, kCaseCount> alongN = {
        0,
        Quad(1) / n,
        s(n, loads.rectV, b) * s(n, loads.rectD / Quad(2), b) / n,
        s(n, loads.lineV, b),
        s(n, loads.pointV, b),
        Quad(1) / n,
        Quad(n % 2 == 1 ? 1 : -1) / n};
    f.alongN[n] = alongN[kase];
  }
  return f;
}

QuadSums quadSums(const PlateData& plate, const LoadTable& loads, const CaseWeights& weights,
                  int terms, const std::vector<double>& xs, const std::vector<double>& ys) {
  const Quad pi = quadPi(), a = plate.sideA, b = plate.sideB, nu = plate.poisson;
  const Quad D = plate.rigidity;
  const std::size_t P = xs.size(), Q = ys.size(), K = static_cast<std::size_t>(terms) + 1;
  std::vector<QuadFactors> factors;
  for (int kase = 1; kase < kCaseCount; ++kase) {
    if (weights[kase] == 0 || loads.intensity[kase] == 0) continue;
    factors.push_back(quadFactors(plate, loads, kase, terms));
    for (Quad& f : factors.back().alongM) f *= weights[kase];
  }
  // sin and cos of k pi s / side at every place, [place * K + k].
  const auto trig = [&](const std::vector<double>& places, Quad side, bool sine) {
    std::vector<Quad> t(places.size() * K);
    for (std::size_t p = 0; p < places.size(); ++p)
      for (std::size_t k = 1; k < K; ++k) {
        const Quad angle = k * pi * Quad(places[p]) / side;
        t[p * K + k] = sine ? sinq(angle) : cosq(angle);
      }
    return t;
  };
  const std::vector<Quad> sx = trig(xs, a, true), cx = trig(xs, a, false);
  const std::vector<Quad> sy = trig(ys, b, true), cy = trig(ys, b, false);
  // The sums over m first, for each place along x and each n.
  std::vector<std::array<Quad, kGridCount>> overM(P * K);
  std::vector<Quad> nearX(K), farX(K), nearY(K), farY(K);
  QuadSums out;
  for (int m = 1; m <= terms; ++m) {
    for (int n = 1; n <= terms; ++n) {
      Quad q = 0;
      for (const QuadFactors& f : factors) q += f.alongM[m] * f.alongN[n];
      if (q == 0) continue;
      const Quad mm = Quad(m) * m / (a * a), nn = Quad(n) * n / (b * b), X = mm + nn;
      const Quad Y = q / (X * X);
      const std::array<Quad, kGridCount> amplitude = {-(mm + nu * nn) * Y / (pi * pi),
                                                      -(nu * mm + nn) * Y / (pi * pi),
                                                      (1 - nu) * m * n * Y / (a * b * pi * pi),
                                                      -m / (X * a) * q / pi,
                                                      -n / (X * b) * q / pi,
                                                      -Y / (D * pi * pi * pi * pi),
                                                      q};
      for (std::size_t i = 0; i < P; ++i) {
        const Quad s = sx[i * K + m], c = cx[i * K + m];
        std::array<Quad, kGridCount>& t = overM[i * K + n];
        for (std::size_t g = 0; g < kGridCount; ++g)
          t[g] += amplitude[g] * (kSineAlongX[g] ? s : c);
      }
      const Quad alongX = m / (X * a) * q / pi * (1 + (1 - nu) * nn / X);
      const Quad alongY = q * n / (b * X) * (1 + (1 - nu) * mm / X) / pi;
      const Quad farM = m % 2 == 0 ? 1 : -1, farN = n % 2 == 0 ? 1 : -1;
      nearX[n] += alongX, farX[n] -= alongX * farM;
      nearY[m] += alongY, farY[m] -= alongY * farN;
      const Quad corner = 2 * amplitude[2];
      out.corners[0] += corner, out.corners[1] -= corner * farM;
      out.corners[2] -= corner * farN, out.corners[3] += corner * farM * farN;
    }
  }
  for (std::size_t i = 0; i < P; ++i) {
    for (std::size_t j = 0; j < Q; ++j) {
      std::array<Quad, kGridCount> sum{};
      for (std::size_t n = 1; n < K; ++n)
        for (std::size_t g = 0; g < kGridCount; ++g)
          sum[g] += overM[i * K + n][g] * (kSineAlongY[g] ? sy[j * K + n] : cy[j * K + n]);
      out.values.push_back(sum);
    }
  }
  const auto along = [&](const std::vector<Quad>& amplitude, const std::vector<Quad>& sines,
                         std::size_t places) {
    std::vector<Quad> V(places);
    for (std::size_t p = 0; p < places; ++p)
      for (std::size_t k = 1; k < K; ++k) V[p] += amplitude[k] * sines[p * K + k];
    return V;
  };
  out.edges[kEdgeX0] = along(nearX, sy, Q);
  out.edges[kEdgeXa] = along(farX, sy, Q);
  out.edges[kEdgeY0] = along(nearY, sx, P);
  out.edges[kEdgeYb] = along(farY, sx, P);
  return out;
}

// The unit in the last place of double at `value`'s magnitude.
double ulpOf(double value) {
  const double v = std::fabs(value);
  return std::nextafter(v, std::numeric_limits<double>::infinity()) - v;
}

std::vector<double> gridPlaces(double side, int divisions) {
  std::vector<double> places;
  for (int i = 0; i <= divisions; ++i) places.push_back(exactGridCoordinate(i, side, divisions));
  return places;
}

// Each kind alone on an odd plate: the double series is the exact sum to one unit in the last
// place of each quantity's largest value, while the single-precision evaluation of the grid is
// off by many orders more; their difference is the single evaluation's own error.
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

    const std::vector<double> xs = gridPlaces(records.plate.sideA, kDivisions);
    const std::vector<double> ys = gridPlaces(records.plate.sideB, kDivisions);
    const QuadSums exact = quadSums(records.plate, records.loads, singleCase(kase), 23, xs, ys);
    const DoubleSeries series(records.plate, records.loads, singleCase(kase), 23);
    const std::vector<SeriesValues> got = series.onGrid(xs, ys, &pool);
    const std::array<ResultGrid*, kGridCount> grids = records.grids.inOrder();
    for (std::size_t g = 0; g < kGridCount; ++g) {
      SCOPED_TRACE(kNames[g]);
      Quad largest = 0, doubleError = 0, singleError = 0, apart = 0;
      for (const auto& v : exact.values) largest = std::max(largest, fabsq(v[g]));
      for (int i = 0; i <= kDivisions; ++i) {
        for (int j = 0; j <= kDivisions; ++j) {
          const std::size_t at = static_cast<std::size_t>(i * (kDivisions + 1) + j);
          const Quad reference = exact.values[at][g];
          const double single = grids[g]->at(i, j, kase);
          doubleError = std::max(doubleError, fabsq(valueOf(got[at], g) - reference));
          singleError = std::max(singleError, fabsq(single - reference));
          apart = std::max(apart, fabsq(single - valueOf(got[at], g)));
        }
      }
      ASSERT_GT(largest, 0);
      EXPECT_LE(static_cast<double>(doubleError), ulpOf(static_cast<double>(largest)));
      EXPECT_GT(singleError, 1e3 * ulpOf(static_cast<double>(largest)));
      // Apart by no more than the single evaluation's own error, and by that much within the
      // double's.
      EXPECT_LE(apart, singleError + doubleError);
      EXPECT_GE(apart, singleError - doubleError);
    }
  }
}

// Every load kind alone and the Total, short and long series, on small grids: each of the seven
// quantities at every node (on the grid by either form of the products, and as scattered points),
// V along every edge and the corner forces R are within one unit in the last place of the exact
// sum of the truncated series, the unit that of the quantity's largest magnitude over the grid
// (the edges', the corners'): near a zero no sum of terms far larger can be within a unit of the
// value itself.
struct UlpCase {
  int kase;  // 0: the Total
  int terms, divisions;
  // The bound in those units: 1 but for a point load's long series, whose shears' terms do not
  // fall off (their magnitudes sum to far more than the value), so that the terms summed in
  // double beyond the leading ones round by more (docs/double.md).
  double ulps = 1;
};

class DoubleSeriesWithinOneUlp : public testing::TestWithParam<UlpCase> {};

TEST_P(DoubleSeriesWithinOneUlp, OfTheExactSumOfTheTruncatedSeries) {
  const UlpCase c = GetParam();
  const PlateData plate = plateOf(5.3f, 3.7f, static_cast<float>(c.terms), c.divisions);
  const LoadTable loads = everyKindLoaded();
  const std::vector<double> xs = gridPlaces(plate.sideA, c.divisions);
  const std::vector<double> ys = gridPlaces(plate.sideB, c.divisions);
  const QuadSums exact = quadSums(plate, loads, singleCase(c.kase), c.terms, xs, ys);
  WorkerPool pool(3);
  DoubleSeries series(plate, loads, singleCase(c.kase), c.terms, &pool);
  const std::vector<SeriesValues> grid = series.onGrid(xs, ys, &pool);
  std::vector<PlatePoint> points;
  for (const double x : xs)
    for (const double y : ys) points.push_back({x, y});
  const std::vector<SeriesValues> scattered = series.at(points, &pool);
  // The products' portable form (the browser's) as well as the one chosen here.
  series.usePortableProducts(true);
  const std::vector<SeriesValues> portable = series.onGrid(xs, ys, &pool);
  series.usePortableProducts(false);
  for (std::size_t g = 0; g < kGridCount; ++g) {
    SCOPED_TRACE(kNames[g]);
    Quad largest = 0;
    for (const auto& v : exact.values) largest = std::max(largest, fabsq(v[g]));
    ASSERT_GT(largest, 0);
    const double ulp = c.ulps * ulpOf(static_cast<double>(largest));
    for (std::size_t p = 0; p < points.size(); ++p) {
      const Quad reference = exact.values[p][g];
      EXPECT_LE(static_cast<double>(fabsq(valueOf(grid[p], g) - reference)), ulp)
          << "grid at " << points[p].x << ", " << points[p].y << ": "
          << static_cast<double>((valueOf(grid[p], g) - reference) / ulp) << " of " << c.ulps
          << " ulps";
      EXPECT_LE(static_cast<double>(fabsq(valueOf(scattered[p], g) - reference)), ulp)
          << "point at " << points[p].x << ", " << points[p].y << ": "
          << static_cast<double>((valueOf(scattered[p], g) - reference) / ulp) << " of " << c.ulps
          << " ulps";
      EXPECT_LE(static_cast<double>(fabsq(valueOf(portable[p], g) - reference)), ulp)
          << "portable at " << points[p].x << ", " << points[p].y << ": "
          << static_cast<double>((valueOf(portable[p], g) - reference) / ulp) << " of " << c.ulps
          << " ulps";
    }
  }
  Quad largestV = 0;
  for (const auto& edge : exact.edges)
    for (const Quad V : edge) largestV = std::max(largestV, fabsq(V));
  ASSERT_GT(largestV, 0);
  for (const EdgeIndex edge : {kEdgeX0, kEdgeXa, kEdgeY0, kEdgeYb}) {
    SCOPED_TRACE(std::string(kEdgeNames[edge]));
    const bool alongY = edge == kEdgeX0 || edge == kEdgeXa;
    const std::vector<double> V = series.edgeReaction(edge, alongY ? ys : xs, &pool);
    const double ulp = c.ulps * ulpOf(static_cast<double>(largestV));
    for (std::size_t p = 0; p < V.size(); ++p)
      EXPECT_LE(static_cast<double>(fabsq(V[p] - exact.edges[edge][p])), ulp)
          << "at " << (alongY ? ys : xs)[p] << ": "
          << static_cast<double>((V[p] - exact.edges[edge][p]) / ulp) << " of " << c.ulps
          << " ulps";
  }
  Quad largestR = 0;
  for (const Quad R : exact.corners) largestR = std::max(largestR, fabsq(R));
  const std::array<double, 4> R = series.cornerForces();
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_LE(static_cast<double>(fabsq(R[k] - exact.corners[k])),
              ulpOf(static_cast<double>(largestR)))
        << "corner " << k;
}

std::string ulpCaseName(const testing::TestParamInfo<UlpCase>& info) {
  const std::string kase =
      info.param.kase == 0 ? "Total" : "Case" + std::to_string(info.param.kase);
  return kase + "Terms" + std::to_string(info.param.terms);
}

INSTANTIATE_TEST_SUITE_P(ShortAndLongSeries, DoubleSeriesWithinOneUlp,
                         testing::Values(UlpCase{1, 23, 6}, UlpCase{2, 23, 6}, UlpCase{3, 23, 6},
                                         UlpCase{4, 23, 6}, UlpCase{5, 23, 6}, UlpCase{6, 23, 6},
                                         UlpCase{0, 23, 6}, UlpCase{1, 199, 4}, UlpCase{2, 199, 4},
                                         UlpCase{3, 199, 4}, UlpCase{4, 199, 4}, UlpCase{5, 199, 4},
                                         UlpCase{6, 199, 4}, UlpCase{0, 199, 4}, UlpCase{2, 999, 2},
                                         UlpCase{4, 999, 2, 2}, UlpCase{0, 999, 2}),
                         ulpCaseName);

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
      // Each within a unit in the last place of the exact sum (of the largest value's).
      EXPECT_NEAR(valueOf(scattered[p], g), valueOf(grid[p], g), 2 * ulpOf(largest));
      EXPECT_NEAR(valueOf(alone[p], g), valueOf(grid[p], g), 2 * ulpOf(largest));
      EXPECT_NEAR(weighted, valueOf(grid[p], g), 1e-14 * largest);
    }
  }
  // No weight, or no load, is no series.
  const DoubleSeries none(plate, LoadTable{}, totalOfCases(), 31);
  for (const SeriesValues& v : none.at(points)) EXPECT_EQ(v.Mx, 0);
}

// The products compiled for AVX2 and FMA sum the same terms as the portable ones: each value
// within a unit in the last place of the exact sum, so within two of each other.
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
      ASSERT_NEAR(valueOf(chosen[p], g), valueOf(portable[p], g), 2 * ulpOf(largest)) << p;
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

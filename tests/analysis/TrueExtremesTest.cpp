// The extremes over the whole plate against answers found another way: a dense grid of the same
// series searched by brute force, the symmetry of a centred load, the measured traps of the
// grid's nodes (a rectangle's moment between them, a point load's moment that grows with the
// terms, an edge reaction that alternates), and an independent single series in closed form
// (the classical solution along one direction) for the edge in line with a point load.

#include "analysis/TrueExtremes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/DoubleSeries.h"
#include "model/LoadKind.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "support/LoadPresets.h"

namespace placas {
namespace {

const TrueExtreme& find(const CaseExtremes& found, std::string_view quantity, bool highest,
                        int edge = -1) {
  for (const TrueExtreme& e : found.extremes)
    if (e.quantity == quantity && e.highest == highest && e.edge == edge) return e;
  ADD_FAILURE() << "no " << quantity << (highest ? " maximum" : " minimum");
  static const TrueExtreme none;
  return none;
}

// The start-up plate (9 x 5, h 0.15) with the start-up rectangle: 3 t/m2 on 1 x 1 at (3, 3).
SharedRecords rectangleOnStartPlate(float divisions, float terms) {
  SharedRecords records;
  records.plate.divisions = divisions;
  records.plate.terms = terms;
  computeRigidity(records.plate);
  testing::usePresetLoadPositions(records.loads);
  records.loads.intensity[caseOf(LoadKind::Rectangular)] = 3;
  return records;
}

// 4 t at the centre of a 5 x 5 plate, 10 divisions.
SharedRecords centredPointLoad(float terms) {
  SharedRecords records;
  records.plate.sideA = records.plate.sideB = 5;
  records.plate.divisions = 10;
  records.plate.terms = terms;
  computeRigidity(records.plate);
  records.loads.intensity[caseOf(LoadKind::Puntual)] = 4;
  records.loads.pointU = records.loads.pointV = 2.5f;
  return records;
}

// The extreme of one quantity on a grid of `divisions` a side, by looking at every point.
double denseExtreme(const SharedRecords& records, int loadCase, std::size_t quantity, bool highest,
                    int divisions) {
  const DoubleSeries series(records.plate, records.loads, singleCase(loadCase),
                            static_cast<int>(records.plate.terms));
  std::vector<double> xs, ys;
  for (int i = 0; i <= divisions; ++i) {
    xs.push_back(exactGridCoordinate(i, records.plate.sideA, divisions));
    ys.push_back(exactGridCoordinate(i, records.plate.sideB, divisions));
  }
  double best = highest ? -INFINITY : INFINITY;
  for (const SeriesValues& v : series.onGrid(xs, ys)) {
    const DesignMomentsInDouble d = designMomentsInDouble(v.Mx, v.My, v.Mxy);
    const std::array<double, 12> all = {v.Mx, v.My, v.Mxy,   v.Qx,    v.Qy,    v.w,
                                        d.M1, d.M2, d.MxInf, d.MyInf, d.MxSup, d.MySup};
    best = highest ? std::max(best, all[quantity]) : std::min(best, all[quantity]);
  }
  return best;
}

TEST(TrueExtremes, SearchDivisionsAreFourTimesTheGridsAndAtLeast200Holding_ItsNodes) {
  const struct {
    float divisions;
    int expected;
  } cases[] = {{8, 200},   {7, 203},    {10, 200}, {50, 200},  {51, 204},
               {100, 400}, {999, 3996}, {0, 200},  {NAN, 200}, {2.5f, 200}};
  for (const auto& c : cases) {
    const int d = searchDivisions(c.divisions);
    EXPECT_EQ(d, c.expected) << c.divisions;
    if (std::nearbyint(c.divisions) == c.divisions && c.divisions >= 1) {
      EXPECT_EQ(d % static_cast<int>(c.divisions), 0) << c.divisions;
    }
  }
}

// Every quantity's extremes are at least as far out as a grid of 800 a side finds them, and
// no further than the series can go between its points: the search misses nothing a brute force
// finds, and invents nothing.
TEST(TrueExtremes, ReachWhatADenseGridFindsAndNoFurther) {
  const SharedRecords records = rectangleOnStartPlate(8, 10);
  WorkerPool pool(4);
  const CaseExtremes found = trueExtremes(records.plate, records.loads, 2, &pool);
  ASSERT_EQ(found.extremes.size(), 2 * kPlateQuantities.size() + 8);
  for (std::size_t q = 0; q < kPlateQuantities.size(); ++q) {
    for (const bool highest : {false, true}) {
      const TrueExtreme& e = find(found, kPlateQuantities[q], highest);
      const double dense = denseExtreme(records, 2, q, highest, 800);
      SCOPED_TRACE(std::string(kPlateQuantities[q]) + (highest ? " max" : " min"));
      const double slack = 1e-4 * e.largest;
      EXPECT_GE(highest ? e.value : -e.value, (highest ? dense : -dense) - 1e-12);
      EXPECT_NEAR(e.value, dense, slack);
      EXPECT_GE(e.x, 0);
      EXPECT_LE(e.x, records.plate.sideA);
      EXPECT_GE(e.y, 0);
      EXPECT_LE(e.y, records.plate.sideB);
    }
  }
}

// A uniform load's sagging moments are greatest at the centre of a square by symmetry (on a
// long plate the long way's is not); with 7 divisions the centre is no node, and the place is
// still found to a thousandth of each side.
TEST(TrueExtremes, FindTheCentreOfASymmetricFieldToAThousandthOfTheSide) {
  SharedRecords records;
  records.plate.sideA = records.plate.sideB = 5;
  records.plate.divisions = 7;
  records.plate.terms = 15;
  computeRigidity(records.plate);
  records.loads.intensity[caseOf(LoadKind::Repartida)] = 1;
  const CaseExtremes found = trueExtremes(records.plate, records.loads, 1);
  for (const std::string_view key : {"Mx", "My", "w"}) {
    const TrueExtreme& e = find(found, key, false);
    EXPECT_NEAR(e.x, 2.5, 5.0 / 1000) << key;
    EXPECT_NEAR(e.y, 2.5, 5.0 / 1000) << key;
    EXPECT_TRUE(e.converges) << key;
  }
}

// The support reaction along x = 0 of a point load P at (u, v), in closed form along x: the
// classical single series in n along y, each term's beam along x solved by the free-space
// solution (1 + beta |s|) e^(-beta |s|) / (4 beta^3) reflected in both supports.
double pointLoadReactionAtX0(double a, double b, double nu, double P, double u, double v,
                             double y) {
  constexpr double pi = std::numbers::pi;
  double V = 0;
  for (int n = 1; n <= 200; ++n) {
    const double beta = n * pi / b;
    const double p = 2 * P / b * std::sin(beta * v);
    const auto slope = [beta](double s) {
      return -s * std::exp(-beta * std::fabs(s)) / (4 * beta);
    };
    const auto third = [beta](double s) {
      return (s > 0 ? 1.0 : -1.0) * (2 - beta * std::fabs(s)) * std::exp(-beta * std::fabs(s)) / 4;
    };
    double X1 = 0, X3 = 0;  // X'(0) and X'''(0) per unit of p / D
    for (int k = -8; k <= 8; ++k) {
      X1 += slope(-u - 2 * k * a) - slope(u - 2 * k * a);
      X3 += third(-u - 2 * k * a) - third(u - 2 * k * a);
    }
    V += p * (X3 - (2 - nu) * beta * beta * X1) * std::sin(beta * y);
  }
  return std::fabs(V);
}

TEST(TrueExtremes, TheClosedFormReactionCarriesThePointLoad) {
  // Over the four edges of a square with a centred load, by symmetry four times one edge's
  // integral less the corner forces: the reactions alone carry more than the load.
  const double a = 5, nu = 0.3, P = 4;
  double integral = 0;
  constexpr int kSteps = 500;
  for (int i = 0; i < kSteps; ++i)
    integral += pointLoadReactionAtX0(a, a, nu, P, 2.5, 2.5, (i + 0.5) * a / kSteps) * a / kSteps;
  EXPECT_GT(4 * integral, P);
  EXPECT_LT(4 * integral, 1.5 * P);
}

// The three traps the grid's nodes set, each measured on its own plate: the value the nodes
// give, the true one, and what the convergence says.
TEST(TrueExtremes, TheRectanglesMomentLiesBetweenTheNodes) {
  const SharedRecords records = rectangleOnStartPlate(8, 10);
  const CaseExtremes found = trueExtremes(records.plate, records.loads, 2);
  const TrueExtreme& e = find(found, "Mx_inf", true);
  // Measured with an independent float64 series on 400 divisions: 0.5398; the nodes give 0.4675.
  EXPECT_NEAR(e.value, 0.5398, 1e-4);
  EXPECT_GT(e.value, 0.4675 * 1.1);
  EXPECT_NEAR(e.value, denseExtreme(records, 2, 8, true, 400), 2e-4);
  EXPECT_EQ(found.doubledTerms, 20);
  // 15 % more at 60 terms: 10 terms have not converged, and twice as many say so.
  EXPECT_FALSE(e.converges);
  EXPECT_GT(e.doubled, e.value * 1.01);
}

TEST(TrueExtremes, APointLoadsMomentGrowsWithTheTermsAndTheSpreadLoadGivesItsValue) {
  // Measured under the load: 1.69, 1.96, 2.22 and 2.49 t m/m.
  const struct {
    float terms;
    double measured;
  } cases[] = {{49, 1.69}, {99, 1.96}, {199, 2.22}, {399, 2.49}};
  WorkerPool pool(4);
  std::vector<double> spread;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terms);
    const SharedRecords records = centredPointLoad(c.terms);
    const CaseExtremes found = trueExtremes(records.plate, records.loads, 4, &pool);
    const TrueExtreme& e = find(found, "Mx_inf", true);
    EXPECT_NEAR(e.value, c.measured, 0.006);
    EXPECT_NEAR(e.x, 2.5, 0.005);
    EXPECT_NEAR(e.y, 2.5, 0.005);
    EXPECT_FALSE(e.converges);
    EXPECT_GT(e.doubled, e.value * 1.05);
    ASSERT_TRUE(e.spreadValue.has_value());
    EXPECT_GE(e.spreadTerms, static_cast<int>(c.terms));
    EXPECT_LT(*e.spreadValue, e.value);
    spread.push_back(*e.spreadValue);
    // The sagging moment the same way, with its own sign.
    const TrueExtreme& mx = find(found, "Mx", false);
    EXPECT_NEAR(mx.value, -e.value, 1e-9);
    ASSERT_TRUE(mx.spreadValue.has_value());
    EXPECT_NEAR(*mx.spreadValue, -*e.spreadValue, 1e-9);
    // w converges, and is left as it is.
    EXPECT_TRUE(find(found, "w", false).converges);
    EXPECT_FALSE(find(found, "w", false).spreadValue.has_value());
  }
  // The spread load's moment does not grow with the terms of the point load's series.
  for (const double value : spread) EXPECT_NEAR(value, spread.front(), 0.005 * spread.front());

  // The same load typed as a rectangle of h by h: the same moment under it.
  SharedRecords square = centredPointLoad(500);
  const int rectangle = caseOf(LoadKind::Rectangular);
  square.loads.intensity = {};
  square.loads.intensity[rectangle] = 4 / (0.15f * 0.15f);
  square.loads.rectU = square.loads.rectV = 2.5f;
  square.loads.rectC = square.loads.rectD = square.plate.thickness;
  const CaseExtremes typed = trueExtremes(square.plate, square.loads, rectangle, &pool);
  EXPECT_NEAR(find(typed, "Mx_inf", true).value, spread.front(), 0.01 * spread.front());
}

TEST(TrueExtremes, TheEdgeInLineWithAPointLoadAlternatesAndItsMeanIsTheSmoothValue) {
  const double levy = pointLoadReactionAtX0(5, 5, 0.2, 4, 2.5, 2.5, 2.5);
  EXPECT_NEAR(levy, 0.546, 0.003);  // the smooth limit, as measured
  WorkerPool pool(4);
  for (const float terms : {49.0f, 51.0f, 99.0f, 101.0f}) {
    SCOPED_TRACE(terms);
    const SharedRecords records = centredPointLoad(terms);
    const CaseExtremes found = trueExtremes(records.plate, records.loads, 4, &pool);
    for (int edge = 0; edge < 4; ++edge) {
      const TrueExtreme& e = find(found, "V", true, edge);
      EXPECT_FALSE(e.converges) << edge;
      ASSERT_TRUE(e.alternatingMean.has_value()) << edge;
      EXPECT_NEAR(*e.alternatingMean, levy, 0.01 * levy) << edge;
    }
  }
  // At 49 terms the greatest V is in line with the load, 42 % high, and twice the terms come
  // back to nearly the same sum: only the next sums show that it has not converged.
  const SharedRecords records = centredPointLoad(49);
  const CaseExtremes found = trueExtremes(records.plate, records.loads, 4, &pool);
  const TrueExtreme& e = find(found, "V", true, kEdgeX0);
  EXPECT_NEAR(e.value, 0.7758, 1e-4);
  EXPECT_NEAR(e.y, 2.5, 0.005);
  EXPECT_NEAR(e.doubled, e.value, 0.01 * e.largest);
}

TEST(TrueExtremes, TheTotalIsTheSumOfTheCases) {
  SharedRecords records = rectangleOnStartPlate(8, 12);
  records.loads.intensity[caseOf(LoadKind::Repartida)] = 1;
  const CaseExtremes total = trueExtremes(records.plate, records.loads, 0);
  const double dense = denseExtreme(records, 0, 0, false, 400);
  EXPECT_NEAR(find(total, "Mx", false).value, dense, 1e-4 * std::fabs(dense));
  const CaseExtremes uniform = trueExtremes(records.plate, records.loads, 1);
  EXPECT_LT(find(total, "Mx", false).value, find(uniform, "Mx", false).value);
}

TEST(TrueExtremes, GiveNothingWithoutASeries) {
  SharedRecords records = rectangleOnStartPlate(8, 0);
  EXPECT_TRUE(trueExtremes(records.plate, records.loads, 2).extremes.empty());
  records.plate.terms = 10;
  records.plate.sideA = 0;
  EXPECT_TRUE(trueExtremes(records.plate, records.loads, 2).extremes.empty());
  records.plate.sideA = NAN;
  EXPECT_TRUE(trueExtremes(records.plate, records.loads, 2).extremes.empty());
}

}  // namespace
}  // namespace placas

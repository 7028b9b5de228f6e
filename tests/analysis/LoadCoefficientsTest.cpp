/*
 * Checks the coefficient that loadCoefficient gives for a term (m, n) of a load's series, and the
 * index steps that seriesSteps gives for a load case. The coefficient tests start from
 * workedPlate, which builds new records on each call, so a row can alter its copy without
 * affecting the next. The worked numbers depend on that plate and on the preset positions, so
 * changing either means working them out again. A load on a near edge must give exactly 0, while
 * one on a far edge must give a tiny value that is not 0.
 */
#include "analysis/LoadCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/LoadPresets.h"

namespace placas {
namespace {

// Half a unit of the third significant digit of `expected`.
double threeDigits(double expected) {
  // The floor is the decimal exponent of the first digit, and subtracting 2 reaches the third:
  // 4.86 gives 0.5 * 10^-2 = 0.005, and 0.215 gives 0.0005. fabs keeps the logarithm defined for
  // negative rows such as -1.22. `expected` must not be 0, because the tolerance would then be 0
  // too.
  return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 2);
}

// The plate of the worked values: a = 9, b = 5, every intensity 3 and the positions of the load
// entry presets.
SharedRecords workedPlate(float loadCase) {
  SharedRecords records;
  records.plate.sideA = 9;
  records.plate.sideB = 5;
  // Fills the entries of the other cases as well, so a row that clears one intensity shows whether
  // the active case reads its own entry.
  records.loads.intensity.fill(3);
  testing::usePresetLoadPositions(records.loads);
  records.activeCase = loadCase;
  return records;
}

struct WorkedValue {
  float loadCase;
  float m, n;
  double expected;
};

TEST(LoadCoefficientTest, WorkedValuesToThreeDigits) {
  const WorkedValue table[] = {
      {1, 1, 1, 4.86},  {1, 3, 1, 1.62}, {2, 1, 1, 0.215}, {3, 1, 1, 0.319},
      {4, 1, 1, 0.163}, {5, 1, 1, 2.43}, {5, 2, 1, -1.22},
  };
  for (const WorkedValue& row : table) {
    const SharedRecords records = workedPlate(row.loadCase);
    EXPECT_NEAR(loadCoefficient(records, row.m, row.n), row.expected, threeDigits(row.expected))
        << "case " << row.loadCase << " m " << row.m << " n " << row.n;
  }
}

struct ZeroCase {
  std::string what;
  float loadCase;
  // Applied to the records of workedPlate before the coefficient is taken; it can do nothing when
  // the load case alone makes the row.
  std::function<void(SharedRecords&)> change;
};

// Key 1.5 must not be cut down to case 1, whose first term would be 4.86 on this plate.
TEST(LoadCoefficientTest, ExactlyZeroForEveryTerm) {
  const ZeroCase table[] = {
      {"key 0", 0, [](SharedRecords&) {}},
      {"key 7", 7, [](SharedRecords&) {}},
      {"not a whole case", 1.5f, [](SharedRecords&) {}},
      {"intensity 0, case 1", 1, [](SharedRecords& r) { r.loads.intensity[1] = 0; }},
      {"intensity 0, case 2", 2, [](SharedRecords& r) { r.loads.intensity[2] = 0; }},
      {"intensity 0, case 3", 3, [](SharedRecords& r) { r.loads.intensity[3] = 0; }},
      {"intensity 0, case 4", 4, [](SharedRecords& r) { r.loads.intensity[4] = 0; }},
      {"intensity 0, case 5", 5, [](SharedRecords& r) { r.loads.intensity[5] = 0; }},
      {"intensity 0, case 6", 6, [](SharedRecords& r) { r.loads.intensity[6] = 0; }},
      {"rectC 0", 2, [](SharedRecords& r) { r.loads.rectC = 0; }},
      {"rectD 0", 2, [](SharedRecords& r) { r.loads.rectD = 0; }},
      {"lineC 0", 3, [](SharedRecords& r) { r.loads.lineC = 0; }},
      {"rectU on x = 0", 2, [](SharedRecords& r) { r.loads.rectU = 0; }},
      {"rectV on y = 0", 2, [](SharedRecords& r) { r.loads.rectV = 0; }},
      {"lineU on x = 0", 3, [](SharedRecords& r) { r.loads.lineU = 0; }},
      {"lineV on y = 0", 3, [](SharedRecords& r) { r.loads.lineV = 0; }},
      {"pointU on x = 0", 4, [](SharedRecords& r) { r.loads.pointU = 0; }},
      {"pointV on y = 0", 4, [](SharedRecords& r) { r.loads.pointV = 0; }},
  };
  for (const ZeroCase& row : table) {
    SharedRecords records = workedPlate(row.loadCase);
    row.change(records);
    // Small whole numbers are exact in a float, so these counters reach 7 without drift.
    for (float m = 1; m <= 7; ++m) {
      for (float n = 1; n <= 7; ++n) {
        // This compares values, not bits, so a coefficient of -0 passes too.
        EXPECT_EQ(loadCoefficient(records, m, n), 0.0f) << row.what << " m " << m << " n " << n;
      }
    }
  }
}

// pi is 3.1415926, so sin(m*a/a*pi) is not exactly 0: a load on the far edges keeps a tiny
// coefficient, of the size of sin(pi - 3.1415926) = 5.36e-8 times the rest of the formula.
TEST(LoadCoefficientTest, FarEdgesGiveTinyButNonZeroCoefficients) {
  const ZeroCase table[] = {
      {"rectU on x = a", 2, [](SharedRecords& r) { r.loads.rectU = 9; }},
      {"rectV on y = b", 2, [](SharedRecords& r) { r.loads.rectV = 5; }},
      {"lineU on x = a", 3, [](SharedRecords& r) { r.loads.lineU = 9; }},
      {"lineV on y = b", 3, [](SharedRecords& r) { r.loads.lineV = 5; }},
      {"pointU on x = a", 4, [](SharedRecords& r) { r.loads.pointU = 9; }},
      {"pointV on y = b", 4, [](SharedRecords& r) { r.loads.pointV = 5; }},
  };
  for (const ZeroCase& row : table) {
    SharedRecords records = workedPlate(row.loadCase);
    row.change(records);
    const float q = loadCoefficient(records, 1, 1);
    EXPECT_NE(q, 0.0f) << row.what;
    // The bound leaves ample room: the point load worked out below comes to about 1.36e-8.
    EXPECT_LT(std::fabs(q), 1e-6f) << row.what;
  }

  // Point load at (a, 2): (4 / 45) * 3 * sin(3.1415926) * sin(0.4 * 3.1415926).
  SharedRecords records = workedPlate(4);
  records.loads.pointU = 9;
  // The 0.4 is y / b = 2 / 5, and 5.358979e-8 is the sine left over at x = a.
  const double expected = (4.0 / 45) * 3 * 5.358979e-8 * 0.9510565;
  // The tolerance is relative because a fixed one such as 1e-6 would accept 0 as well.
  EXPECT_NEAR(loadCoefficient(records, 1, 1), expected, expected * 1e-4);
}

// The triangular loads alternate in sign with m (along x) or with n (along y); the magnitude is
// that of 8 Q / (n m pi^2) whatever the sign.
TEST(LoadCoefficientTest, TriangularSignsFollowTheParityOfTheirIndex) {
  for (float loadCase : {5.0f, 6.0f}) {
    const SharedRecords records = workedPlate(loadCase);
    for (float m = 1; m <= 6; ++m) {
      for (float n = 1; n <= 6; ++n) {
        const float q = loadCoefficient(records, m, n);
        // The magnitude is the same with m and n exchanged, so the sign alone tells the two cases
        // apart. At m = 2, n = 1 case 5 gives -1.22 and case 6 gives +1.22.
        const float index = loadCase == 5 ? m : n;
        const bool odd = std::fmod(index, 2.0f) == 1;
        EXPECT_EQ(q > 0, odd) << "case " << loadCase << " m " << m << " n " << n;
        // The 24 is 8 * 3, with 3 the intensity. This check also catches a coefficient of 0, which
        // the sign check would let through for an even index.
        EXPECT_NEAR(std::fabs(q), 24 / (n * m * 9.8696044), 1e-6)
            << "case " << loadCase << " m " << m << " n " << n;
      }
    }
  }
}

TEST(SeriesStepsTest, StepsOfEachLoadCase) {
  struct Row {
    int loadCase;
    float stepM, stepN;
  };
  // A step of 2 passes over every other index. Cases 5 and 6 mirror each other, with the step of 1
  // on the index that sets the sign of their coefficient.
  const Row table[] = {{1, 2, 2}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 2}, {6, 2, 1}};
  for (const Row& row : table) {
    EXPECT_EQ(seriesSteps(row.loadCase).stepM, row.stepM) << "case " << row.loadCase;
    EXPECT_EQ(seriesSteps(row.loadCase).stepN, row.stepN) << "case " << row.loadCase;
  }
  // Evaluated while compiling, so seriesSteps has to stay usable in constant expressions.
  static_assert(seriesSteps(1).stepM == 2 && seriesSteps(6).stepN == 1);
}

}  // namespace
}  // namespace placas

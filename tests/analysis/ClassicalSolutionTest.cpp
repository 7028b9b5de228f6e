// The program's double series measured against the classical single-series solution of a
// uniformly loaded, simply supported plate: checks of the physics, not of the code against itself.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "ClassicalPlate.h"
#include "ConvergenceTable.h"

namespace placas {
namespace {

using convergence::Comparison;
using convergence::kQuantities;

// The double series in double precision with the true pi, summed far enough that w, the
// moments and the corner's twisting moment are good to some 1e-7, the shears to some 1e-3.
classical::UniformLoadValues navierSeries(double a, double b, double nu, double q, double D) {
  constexpr double pi = std::numbers::pi;
  constexpr int kLast = 3001;
  classical::UniformLoadValues v;
  for (int m = 1; m <= kLast; m += 2) {
    const double sm = std::sin(m * pi / 2);
    for (int n = 1; n <= kLast; n += 2) {
      const double sn = std::sin(n * pi / 2);
      const double X = (m / a) * (m / a) + (n / b) * (n / b);
      const double amplitude = 16 * q / (pi * pi * pi * pi * pi * pi * D * m * n * X * X);
      const double l = m * pi / a, k = n * pi / b;
      v.w += amplitude * sm * sn;
      v.Mx += D * amplitude * (l * l + nu * k * k) * sm * sn;
      v.My += D * amplitude * (k * k + nu * l * l) * sm * sn;
      v.Qx += D * amplitude * (l * l + k * k) * l * sn;
      v.Qy += D * amplitude * (l * l + k * k) * k * sm;
      v.Mxy += D * (1 - nu) * amplitude * l * k;
    }
  }
  return v;
}

TEST(ClassicalSolution, AgreesWithTheDoubleSeriesSummedFarOut) {
  for (const double ratio : {1.0, 1.5, 2.0, 0.5}) {
    SCOPED_TRACE("b/a = " + std::to_string(ratio));
    const double a = 3, b = 3 * ratio, nu = 0.3, q = 2, D = 500;
    const classical::UniformLoadValues exact = classical::uniformLoad(a, b, nu, q, D);
    const classical::UniformLoadValues far = navierSeries(a, b, nu, q, D);
    EXPECT_NEAR(far.w / exact.w, 1, 1e-9);
    EXPECT_NEAR(far.Mx / exact.Mx, 1, 1e-6);
    EXPECT_NEAR(far.My / exact.My, 1, 1e-6);
    EXPECT_NEAR(far.Mxy / exact.Mxy, 1, 1e-6);
    EXPECT_NEAR(far.Qx / exact.Qx, 1, 1e-3);
    EXPECT_NEAR(far.Qy / exact.Qy, 1, 1e-3);
  }
}

// The coefficients of the plate tables (nu = 0.3; w in q a^4 / D, moments in q a^2, shears in
// q a), to the digits the tables give. Qy at b/a = 1.5 is left out: tables round it either way.
TEST(ClassicalSolution, GivesTheCoefficientsOfThePlateTables) {
  const struct {
    double ratio, w, Mx, My, Qx, Qy;
  } tables[] = {
      {1.0, 0.00406, 0.0479, 0.0479, 0.338, 0.338},
      {1.5, 0.00772, 0.0812, 0.0498, 0.424, NAN},
      {2.0, 0.01013, 0.1017, 0.0464, 0.465, 0.370},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE("b/a = " + std::to_string(t.ratio));
    const classical::UniformLoadValues v = classical::uniformLoad(1, t.ratio, 0.3, 1, 1);
    EXPECT_NEAR(v.w, t.w, 0.000005);
    EXPECT_NEAR(v.Mx, t.Mx, 0.00005);
    EXPECT_NEAR(v.My, t.My, 0.00005);
    EXPECT_NEAR(v.Qx, t.Qx, 0.0005);
    if (!std::isnan(t.Qy)) {
      EXPECT_NEAR(v.Qy, t.Qy, 0.0005);
    }
  }
  // The square's corner: the twisting moment that holds the corners down.
  EXPECT_NEAR(classical::uniformLoad(1, 1, 0.3, 1, 1).Mxy, 0.0325, 0.00005);
}

// The support reactions of the tables (in q a) at the middle of the sides x = 0 and y = 0, and
// the square's corner force (in q a^2): the shear alone falls 20 % short of the reaction there.
TEST(ClassicalSolution, GivesTheReactionsOfThePlateTables) {
  const struct {
    double ratio, Vx, Vy;
  } tables[] = {{1.0, 0.420, 0.420}, {1.5, 0.486, 0.480}, {2.0, 0.503, 0.496}};
  for (const auto& t : tables) {
    SCOPED_TRACE("b/a = " + std::to_string(t.ratio));
    const classical::UniformLoadValues v = classical::uniformLoad(1, t.ratio, 0.3, 1, 1);
    EXPECT_NEAR(v.Vx, t.Vx, 0.0005);
    EXPECT_NEAR(v.Vy, t.Vy, 0.0005);
  }
  const classical::UniformLoadValues square = classical::uniformLoad(1, 1, 0.3, 1, 1);
  EXPECT_NEAR(square.R, 0.065, 0.0005);
  EXPECT_NEAR(square.Qx / square.Vx, 0.805, 0.005);
}

// Where the series has converged past single precision the added terms no longer change the
// program's running sums at all, and what error is left is their rounding: some ulps.
constexpr double kSinglePrecisionFloor = 1e-6;

TEST(ClassicalSolution, TheProgramsSeriesConvergesToIt) {
  const std::vector<Comparison> comparisons = convergence::compareWithClassical();
  ASSERT_EQ(comparisons.size(), convergence::kRatios.size() * convergence::kTerms.size());
  for (std::size_t at = 0; at < comparisons.size(); ++at) {
    const Comparison& c = comparisons[at];
    const bool first = at % convergence::kTerms.size() == 0;
    for (std::size_t q = 0; q < kQuantities.size(); ++q) {
      SCOPED_TRACE("b/a " + std::to_string(c.ratio) + ", " + std::to_string(c.terms) + " terms, " +
                   std::string(kQuantities[q]));
      const double error = std::fabs(c.relativeError()[q]);
      // The same sign as the classical value: w and the moments of a load pressing down are
      // negative, the corner's twisting moment positive.
      EXPECT_GT(c.program[q] * c.classical[q], 0);
      if (!first) {
        const Comparison& previous = comparisons[at - 1];
        const double before = std::fabs(previous.relativeError()[q]);
        const bool settled = c.program[q] == previous.program[q] && error < kSinglePrecisionFloor;
        EXPECT_TRUE(error < before || settled) << error << " after " << before;
      }
      if (c.terms == convergence::kTerms.back()) {
        const bool shear = kQuantities[q] == "Qx" || kQuantities[q] == "Qy";
        // The edge y = 0 of the long plate (b/a = 3) converges slowest: 1.6 % at 99 terms.
        EXPECT_LT(error, shear ? (c.ratio >= 3 ? 0.017 : 0.015) : 0.0005);
      }
    }
  }
}

// Under a point load thin-plate theory has the moment grow without limit: every further term
// adds to it, while the deflection settles.
TEST(ClassicalSolution, UnderAPointLoadTheMomentGrowsAndTheDeflectionSettles) {
  const std::vector<convergence::PointLoadRow> rows = convergence::pointLoadUnderTheLoad();
  ASSERT_EQ(rows.size(), convergence::kTerms.size());
  for (std::size_t at = 1; at < rows.size(); ++at) {
    EXPECT_LT(rows[at].Mx, rows[at - 1].Mx * 1.1) << rows[at].terms << " terms";
    EXPECT_NEAR(rows[at].w / rows[at - 1].w, 1, 0.01) << rows[at].terms << " terms";
  }
  // The classical deflection under a central point load on a square: 0.0116 P a^2 / D.
  const double a = convergence::kSideA, D = convergence::compareWithClassical()[0].rigidity;
  EXPECT_NEAR(rows.back().w, -0.01160 * convergence::kLoad * a * a / D, 0.00001 * a * a / D);
}

}  // namespace
}  // namespace placas

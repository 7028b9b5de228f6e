// The support reactions, corner forces and design moments against plate theory and hand-worked
// points: the reactions from the classical single-series solution, the balance of the load
// against the supports for every load type, and Wood-Armer's rule branch by branch.

#include "analysis/DesignValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ClassicalPlate.h"
#include "analysis/LoadCoefficients.h"
#include "model/SharedRecords.h"

namespace placas {
namespace {

// A plate of side 4 along x and 4 * ratio along y, nu = 0.3, two divisions (the middle of each
// side is a grid point), with one load case of intensity `load`.
struct Plate {
  PlateData plate;
  LoadTable loads;
};

Plate plateOf(double ratio, float terms) {
  Plate p;
  p.plate.sideA = 4;
  p.plate.sideB = static_cast<float>(4 * ratio);
  p.plate.poisson = 0.3f;
  p.plate.divisions = 2;
  p.plate.terms = terms;
  computeRigidity(p.plate);
  return p;
}

double relativeError(double value, double exact) {
  return std::fabs(value / exact - 1);
}

TEST(DesignValues, ReactionsAndCornerForcesMatchTheClassicalSolution) {
  for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE("b/a = " + std::to_string(ratio));
    Plate p = plateOf(ratio, 99);
    p.loads.intensity[1] = 1;
    const classical::UniformLoadValues exact = classical::uniformLoad(
        p.plate.sideA, p.plate.sideB, static_cast<double>(p.plate.poisson), 1, p.plate.rigidity);
    double before[3] = {1, 1, 1};
    for (const float terms : {19.0f, 49.0f, 99.0f}) {
      SCOPED_TRACE(std::to_string(terms) + " terms");
      p.plate.terms = terms;
      const SupportForces f = supportForces(p.plate, p.loads, 1);
      // The middle of each edge; the far edges carry the same by symmetry.
      const double errors[3] = {relativeError(f.edges[kEdgeX0][1].V, exact.Vx),
                                relativeError(f.edges[kEdgeY0][1].V, exact.Vy),
                                relativeError(f.corners[0], exact.R)};
      EXPECT_NEAR(f.edges[kEdgeXa][1].V / f.edges[kEdgeX0][1].V, 1, 1e-5);
      EXPECT_NEAR(f.edges[kEdgeYb][1].V / f.edges[kEdgeY0][1].V, 1, 1e-5);
      for (int c = 1; c < 4; ++c) EXPECT_NEAR(f.corners[c] / f.corners[0], 1, 1e-5);
      for (int e = 0; e < 3; ++e) {
        EXPECT_LT(errors[e], before[e]) << "quantity " << e;
        before[e] = errors[e];
      }
      if (terms == 99) {
        EXPECT_LT(errors[0], 0.015);
        EXPECT_LT(errors[1], 0.015);
        EXPECT_LT(errors[2], 0.001);
      }
    }
  }
}

// Each term of the series is an exact plate solution, so the contour's reactions less the corner
// forces carry exactly the load that the truncated series carries, and that tends to the load as
// given as the terms grow: the rates of the table are those of each load's own series.
TEST(DesignValues, TheSupportsCarryTheLoadForEveryLoadType) {
  const struct {
    int loadCase;
    const char* name;
    double at99, at999;  // how far the series' load may lie from the given one
  } loads[] = {
      {1, "Repartida", 0.01, 0.001},    {2, "Rectangular", 0.01, 0.001},
      {3, "Lineal", 0.01, 0.001},       {4, "Puntual", 0.03, 0.003},
      {5, "Triangular X", 0.02, 0.002}, {6, "Triangular Y", 0.02, 0.002},
  };
  for (const auto& load : loads) {
    SCOPED_TRACE(load.name);
    Plate p = plateOf(0.75, 99);
    p.plate.divisions = 8;
    p.loads.intensity[load.loadCase] = 2.5f;
    p.loads.rectU = 1.5f, p.loads.rectV = 1.25f, p.loads.rectC = 1, p.loads.rectD = 1.5f;
    p.loads.lineU = 2.25f, p.loads.lineV = 1, p.loads.lineC = 2;
    p.loads.pointU = 1.25f, p.loads.pointV = 1.75f;
    const double given = appliedLoad(p.plate, p.loads, load.loadCase);
    for (const float terms : {99.0f, 999.0f}) {
      SCOPED_TRACE(std::to_string(terms) + " terms");
      p.plate.terms = terms;
      const SupportForces f = supportForces(p.plate, p.loads, load.loadCase);
      const double balance = f.edgeLoad - f.cornerLoad;
      EXPECT_NEAR(balance / f.seriesLoad, 1, 1e-6);
      EXPECT_NEAR(balance / given, 1, terms == 99 ? load.at99 : load.at999);
    }
  }
}

// Points worked by hand, in this program's signs (sagging negative): the bottom bars take the
// sagging moments mx = -Mx, my = -My raised by t = |Mxy|, the top bars the hogging ones; a face
// whose moment in one direction changes sign sets it to 0 and moves t^2/|m| onto the other.
TEST(DesignValues, PrincipalAndWoodArmerMomentsOfHandWorkedPoints) {
  const struct {
    const char* branch;
    float Mx, My, Mxy;
    DesignMoments expected;
  } points[] = {
      // mx 2, my 3, t 1: bottom 3 and 4; top 1 > 0 clipped, my' 3 - 1/2 > 0 clipped, mx'
      // 2 - 1/3 still positive: no top bars. M = -2.5 -+ sqrt(0.25 + 1), 2 theta = atan(1/0.5).
      {"sagging both ways", -2, -3, 1, {-1.381966f, -3.618034f, 31.717474f, 3, 4, 0, 0}},
      // mx -1, my 4, t 0.5: bottom mx* -0.5 < 0 clipped, my* 4 + 0.25/1; top my' 3.5 > 0
      // clipped, mx' -1 - 0.25/4. tan 2 theta = 2 (0.5) / (1 + 4).
      {"bottom x clipped",
       1,
       -4,
       0.5f,
       {1.0495098f, -4.0495098f, 5.6549662f, 0, 4.25f, 1.0625f, 0}},
      // mx 3, my -2, t 1: bottom my* -1 < 0 clipped, mx* 3 + 1/2; top mx' 2 > 0 clipped, my'
      // -2 - 1/3. tan 2 theta = 2 / (-3 - 2), in the second quadrant.
      {"bottom y clipped", -3, 2, 1, {2.1925824f, -3.1925824f, 79.099295f, 3.5f, 0, 0, 2.3333333f}},
      // mx -3, my -2, t 1: bottom mx* < 0 clipped, my* -2 + 1/3 < 0 clipped, mx* -3 + 1/2 still
      // negative: no bottom bars; top -4 and -3.
      {"hogging both ways", 3, 2, -1, {3.618034f, 1.381966f, -31.717474f, 0, 0, 4, 3}},
      // mx 0, my 2, t 1: bottom 1 and 3; top my' 1 > 0 clipped, mx' 0 - 1/2.
      {"mx = 0", 0, -2, 1, {0.41421356f, -2.4142136f, 22.5f, 1, 3, 0.5f, 0}},
      // Pure twist: the principal directions at 45 degrees, t each way on both faces.
      {"pure twist", 0, 0, -1, {1, -1, -45, 1, 1, 1, 1}},
      // No twist, My the larger: M1 along y, at 90 degrees, not -90.
      {"no twist", -3, -1, 0, {-1, -3, 90, 3, 1, 0, 0}},
      {"nothing", 0, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.branch);
    const DesignMoments got = designMoments(p.Mx, p.My, p.Mxy);
    const DesignMoments& e = p.expected;
    const auto same = [](float value, float expected) {
      EXPECT_NEAR(value, expected, 2e-6f * std::fmax(1.0f, std::fabs(expected)));
    };
    same(got.M1, e.M1);
    same(got.M2, e.M2);
    same(got.angle, e.angle);
    same(got.MxInf, e.MxInf);
    same(got.MyInf, e.MyInf);
    same(got.MxSup, e.MxSup);
    same(got.MySup, e.MySup);
    // Bars resist moments: never negative, and a face without moment reads +0, not -0.
    for (const float value : {got.MxInf, got.MyInf, got.MxSup, got.MySup}) {
      EXPECT_FALSE(std::signbit(value)) << value;
    }
    // M1 is the moment on the section at `angle`.
    const double theta = got.angle * 3.14159265358979323846 / 180;
    const double onSection = p.Mx * std::cos(theta) * std::cos(theta) +
                             p.My * std::sin(theta) * std::sin(theta) +
                             2 * p.Mxy * std::sin(theta) * std::cos(theta);
    EXPECT_NEAR(onSection, got.M1, 1e-5);
  }
}

}  // namespace
}  // namespace placas

#include "analysis/DesignValues.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>

#include "analysis/LoadCoefficients.h"
#include "platform/Single.h"

namespace placas {

namespace {

// Far beyond the fields' 999 terms or any grid a screen shows; only a bound on the index lists.
constexpr std::size_t kLongestIndexList = std::size_t{1} << 22;

// The grid's coordinates along a side, as the evaluation and the report place them.
std::vector<float> gridCoordinates(float divisions, float side) {
  std::vector<float> places;
  for (CountedLoop i{0, divisions}; i.running(); i.advance())
    places.push_back(gridCoordinate(i.counter, side, divisions));
  return places;
}

// The integral of sin(k pi s / side) over the side, for the analysis' own pi.
double sineIntegral(double k, double side) {
  return side * (1 - std::cos(k * kPi)) / (k * kPi);
}

}  // namespace

SupportForces supportPoints(const PlateData& plate) {
  SupportForces forces;
  const std::vector<float> xs = gridCoordinates(plate.divisions, plate.sideA);
  const std::vector<float> ys = gridCoordinates(plate.divisions, plate.sideB);
  for (const float y : ys) {
    forces.edges[kEdgeX0].push_back({0, y, 0});
    forces.edges[kEdgeXa].push_back({plate.sideA, y, 0});
  }
  for (const float x : xs) {
    forces.edges[kEdgeY0].push_back({x, 0, 0});
    forces.edges[kEdgeYb].push_back({x, plate.sideB, 0});
  }
  return forces;
}

std::array<std::array<float, 2>, 4> cornerPlaces(const PlateData& plate) {
  return {{{0, 0}, {plate.sideA, 0}, {0, plate.sideB}, {plate.sideA, plate.sideB}}};
}

// The Kirchhoff reaction on the edges x = const is Qx - dMxy/dy in the textbook's signs (Mxy
// with the sign of d2w/dxdy, as this program's): each term of the series gives
//   (1/pi) q m/(a X) [1 + (1 - nu) n^2/(b^2 X)] cos(alpha) sin(beta),
// likewise with m and n, a and b exchanged on y = const. The support pushes against the load
// where that shear enters the plate, on x = 0 and y = 0, and the other way on the far edges.
// The corner force is the jump of the twisting moment there, 2 Mxy, held down at every corner of
// a uniformly loaded plate: its sign goes with the product of the corner's two cosines.
SupportForces supportForces(const PlateData& plate, const LoadTable& loads, int loadCase) {
  SupportForces forces = supportPoints(plate);
  const std::optional<LoadKind> kind = loadKindOf(static_cast<float>(loadCase));
  if (!kind) return forces;
  const SeriesSteps steps = seriesSteps(*kind);
  const std::vector<float> ms = countedValues(1, plate.terms, steps.stepM, kLongestIndexList);
  const std::vector<float> ns = countedValues(1, plate.terms, steps.stepN, kLongestIndexList);
  const double a = plate.sideA, b = plate.sideB, nu = plate.poisson;

  // The series' cosines on the two edges of each direction, as the grid's angles give them.
  const auto farCosine = [](double k, double place, double side) {
    return std::cos(((k * place) / side) * kPi);
  };
  std::vector<double> gx0(ns.size()), gxa(ns.size()), gy0(ms.size()), gyb(ms.size());
  std::array<double, 4> twist{};  // the corners' Mxy sums, in corner order
  for (std::size_t mi = 0; mi < ms.size(); ++mi) {
    const double m = ms[mi];
    const double cosA0 = farCosine(m, 0, a), cosAa = farCosine(m, plate.sideA, a);
    const double spanX = sineIntegral(m, a);
    for (std::size_t ni = 0; ni < ns.size(); ++ni) {
      const double n = ns[ni];
      const double q = loadCoefficient(plate, loads, *kind, ms[mi], ns[ni]);
      if (q == 0) continue;
      const double cosB0 = farCosine(n, 0, b), cosBb = farCosine(n, plate.sideB, b);
      const double X = m / (a * a) * m + n / (b * b) * n;
      const double alongX = q * m / (a * X) * (1 + (1 - nu) * n * n / (b * b * X));
      const double alongY = q * n / (b * X) * (1 + (1 - nu) * m * m / (a * a * X));
      gx0[ni] += alongX * cosA0;
      gxa[ni] += alongX * cosAa;
      gy0[mi] += alongY * cosB0;
      gyb[mi] += alongY * cosBb;
      const double corner = m * n * q / (X * X);
      twist[0] += corner * cosA0 * cosB0;
      twist[1] += corner * cosAa * cosB0;
      twist[2] += corner * cosA0 * cosBb;
      twist[3] += corner * cosAa * cosBb;
      forces.seriesLoad += q * spanX * sineIntegral(n, b);
    }
  }

  const auto edgeSum = [](const std::vector<float>& ks, const std::vector<double>& g, double place,
                          double side) {
    double sum = 0;
    for (std::size_t i = 0; i < ks.size(); ++i)
      if (g[i] != 0) sum += g[i] * std::sin(((static_cast<double>(ks[i]) * place) / side) * kPi);
    return sum / kPi;
  };
  for (EdgePoint& point : forces.edges[kEdgeX0]) point.V = toSingle(edgeSum(ns, gx0, point.y, b));
  for (EdgePoint& point : forces.edges[kEdgeXa]) point.V = toSingle(-edgeSum(ns, gxa, point.y, b));
  for (EdgePoint& point : forces.edges[kEdgeY0]) point.V = toSingle(edgeSum(ms, gy0, point.x, a));
  for (EdgePoint& point : forces.edges[kEdgeYb]) point.V = toSingle(-edgeSum(ms, gyb, point.x, a));

  double contour = 0;
  for (std::size_t ni = 0; ni < ns.size(); ++ni)
    contour += (gx0[ni] - gxa[ni]) * sineIntegral(ns[ni], b);
  for (std::size_t mi = 0; mi < ms.size(); ++mi)
    contour += (gy0[mi] - gyb[mi]) * sineIntegral(ms[mi], a);
  forces.edgeLoad = contour / kPi;

  constexpr std::array<double, 4> kHeldDown = {1, -1, -1, 1};
  for (std::size_t c = 0; c < 4; ++c) {
    const double twistingMoment = (1 - nu) * twist[c] / (b * a * kPi2);
    const double R = kHeldDown[c] * 2 * twistingMoment;
    forces.corners[c] = toSingle(R);
    forces.cornerLoad += R;
  }
  return forces;
}

SupportForces totalSupportForces(const PlateData& plate,
                                 const std::array<SupportForces, kCaseCount>& cases) {
  SupportForces total = supportPoints(plate);
  for (int k = 1; k < kCaseCount; ++k) {
    const SupportForces& one = cases[k];
    for (std::size_t e = 0; e < 4; ++e) {
      for (std::size_t p = 0; p < total.edges[e].size() && p < one.edges[e].size(); ++p) {
        float& V = total.edges[e][p].V;
        V = toSingle(static_cast<double>(V) + one.edges[e][p].V);
      }
    }
    for (std::size_t c = 0; c < 4; ++c)
      total.corners[c] = toSingle(static_cast<double>(total.corners[c]) + one.corners[c]);
    total.edgeLoad += one.edgeLoad;
    total.cornerLoad += one.cornerLoad;
    total.seriesLoad += one.seriesLoad;
  }
  return total;
}

std::array<SupportForces, kCaseCount> supportForcesOfAllCases(const PlateData& plate,
                                                              const LoadTable& loads) {
  std::array<SupportForces, kCaseCount> forces;
  for (int k = 1; k < kCaseCount; ++k)
    forces[k] = supportForces(plate, loads, loads.intensity[k] != 0 ? k : 0);
  forces[0] = totalSupportForces(plate, forces);
  return forces;
}

double appliedLoad(const PlateData& plate, const LoadTable& loads, int loadCase) {
  if (loadCase == 0) {
    double sum = 0;
    for (int k = 1; k < kCaseCount; ++k) sum += appliedLoad(plate, loads, k);
    return sum;
  }
  const std::optional<LoadKind> kind = loadKindOf(static_cast<float>(loadCase));
  if (!kind) return 0;
  const double a = plate.sideA, b = plate.sideB;
  const double load = loads.intensity[loadCase];
  switch (*kind) {
    case LoadKind::Repartida:
      return load * a * b;
    case LoadKind::Rectangular:
      return load * loads.rectC * loads.rectD;
    case LoadKind::Lineal:
      return load * loads.lineC;
    case LoadKind::Puntual:
      return load;
    case LoadKind::TriangularX:
    case LoadKind::TriangularY:
      return load * a * b / 2;
  }
  return 0;
}

namespace {

// Wood-Armer's rule for one face, in the sagging-positive moments mx, my with t = |Mxy|: the
// bottom face (sign +1) takes m + t, the top face (sign -1) m - t; a direction whose moment
// changes sign is set to 0 and the other carries t^2/|m| of it instead. Returned with the sign of
// the face, so both faces' results are moments the bars resist, never negative.
std::array<double, 2> woodArmerFace(double mx, double my, double t, double sign) {
  double x = mx + sign * t, y = my + sign * t;
  if (sign * x < 0) {
    x = 0;
    y = my + sign * t * t / std::fabs(mx);
  }
  if (sign * y < 0) {
    y = 0;
    x = mx + sign * t * t / std::fabs(my);
  }
  if (sign * x < 0) x = 0;
  if (sign * y < 0) y = 0;
  // 0 - (-0) is +0: a face without moment reads 0, never -0.
  return {0.0 + sign * x, 0.0 + sign * y};
}

}  // namespace

DesignMoments designMoments(float Mx, float My, float Mxy) {
  const double mx = Mx, my = My, mxy = Mxy;
  DesignMoments out;
  const double centre = (mx + my) / 2;
  const double half = (mx - my) / 2;
  const double radius = std::hypot(half, mxy);
  out.M1 = toSingle(centre + radius);
  out.M2 = toSingle(centre - radius);
  // M(theta) = centre + half cos 2theta + Mxy sin 2theta is greatest where 2theta is the angle
  // of (half, Mxy). +0.0 keeps a zero Mxy from reading as -0, which would give -90 for 90.
  double degrees = 0;
  if (!(mxy == 0 && half == 0))
    degrees = std::atan2(mxy + 0.0, half + 0.0) / 2 * 180 / std::numbers::pi;
  out.angle = toSingle(degrees);
  if (out.angle <= -90) out.angle = 90;  // rounded onto the excluded end: the same direction

  const std::array<double, 4> woodArmer = woodArmerMoments(mx, my, mxy);
  out.MxInf = toSingle(woodArmer[0]);
  out.MyInf = toSingle(woodArmer[1]);
  out.MxSup = toSingle(woodArmer[2]);
  out.MySup = toSingle(woodArmer[3]);
  return out;
}

std::array<double, 4> woodArmerMoments(double Mx, double My, double Mxy) {
  const double t = std::fabs(Mxy);
  const std::array<double, 2> bottom = woodArmerFace(-Mx, -My, t, 1);
  const std::array<double, 2> top = woodArmerFace(-Mx, -My, t, -1);
  return {bottom[0], bottom[1], top[0], top[1]};
}

DesignMomentsInDouble designMomentsInDouble(double Mx, double My, double Mxy) {
  DesignMomentsInDouble out;
  const double centre = (Mx + My) / 2;
  const double half = (Mx - My) / 2;
  const double radius = std::hypot(half, Mxy);
  out.M1 = centre + radius;
  out.M2 = centre - radius;
  // As designMoments, the angle of (half, Mxy) halved, +0.0 keeping a zero Mxy from reading -0.
  if (!(Mxy == 0 && half == 0))
    out.angle = std::atan2(Mxy + 0.0, half + 0.0) / 2 * 180 / std::numbers::pi;
  const std::array<double, 4> woodArmer = woodArmerMoments(Mx, My, Mxy);
  out.MxInf = woodArmer[0];
  out.MyInf = woodArmer[1];
  out.MxSup = woodArmer[2];
  out.MySup = woodArmer[3];
  return out;
}

}  // namespace placas

#include "analysis/LoadCoefficients.h"

#include <cmath>
#include <cstdint>

#include "platform/Single.h"

namespace placas {

namespace {

// sin(k*p/side*pi): the sine of a position p along a side, in the order (k*p)/side, then *pi.
double positionSine(double k, double p, double side) {
  return std::sin(((k * p) / side) * kPi);
}

// sin(k*length/(2*side)*pi): the sine of half a loaded length.
double halfLengthSine(double k, double length, double side) {
  return std::sin(((k * length) / (side * 2)) * kPi);
}

// +1 for an odd index, -1 for an even one: the sign of the triangular loads' coefficients. The
// remainder keeps the sign of the index, as an integer remainder does.
double alternatingSign(float index) {
  const std::int64_t k = wholeNumber(index);
  return static_cast<double>((k % 2) * 2 - 1);
}

}  // namespace

float loadCoefficient(const SharedRecords& records, float m, float n) {
  return loadCoefficient(records.plate, records.loads, records.activeCase, m, n);
}

float loadCoefficient(const PlateData& plate, const LoadTable& loads, float loadCase, float m,
                      float n) {
  const double a = plate.sideA;
  const double b = plate.sideB;
  const double dm = m;
  const double dn = n;

  // Each comparison is independent; at most one matches.
  double q = 0;
  if (loadCase == 1) {
    q = 16 * static_cast<double>(loads.intensity[1]) / (dn * dm * kPi2);
  }
  if (loadCase == 2) {
    q = 16 * static_cast<double>(loads.intensity[2]) * positionSine(dm, loads.rectU, a) *
        positionSine(dn, loads.rectV, b) * halfLengthSine(dm, loads.rectC, a) *
        halfLengthSine(dn, loads.rectD, b) / (dn * dm * kPi2);
  }
  if (loadCase == 3) {
    q = 8 * static_cast<double>(loads.intensity[3]) * positionSine(dm, loads.lineU, a) *
        positionSine(dn, loads.lineV, b) * halfLengthSine(dm, loads.lineC, a) / (dm * b * kPi);
  }
  if (loadCase == 4) {
    q = (4 / (a * b)) * loads.intensity[4] * positionSine(dm, loads.pointU, a) *
        positionSine(dn, loads.pointV, b);
  }
  if (loadCase == 5) {
    q = 8 * static_cast<double>(loads.intensity[5]) * alternatingSign(m) / (dn * dm * kPi2);
  }
  if (loadCase == 6) {
    q = 8 * static_cast<double>(loads.intensity[6]) * alternatingSign(n) / (dn * dm * kPi2);
  }
  return toSingle(q);
}

}  // namespace placas

#include "analysis/LoadCoefficients.h"

#include <cmath>
#include <cstdint>
#include <optional>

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
  const std::optional<LoadKind> kind = loadKindOf(loadCase);
  return kind ? loadCoefficient(plate, loads, *kind, m, n) : 0;
}

float loadCoefficient(const PlateData& plate, const LoadTable& loads, LoadKind kind, float m,
                      float n) {
  const double a = plate.sideA;
  const double b = plate.sideB;
  const double dm = m;
  const double dn = n;
  const double load = loads.intensity[caseOf(kind)];

  double q = 0;
  switch (kind) {
    case LoadKind::Repartida:
      q = 16 * load / (dn * dm * kPi2);
      break;
    case LoadKind::Rectangular:
      q = 16 * load * positionSine(dm, loads.rectU, a) * positionSine(dn, loads.rectV, b) *
          halfLengthSine(dm, loads.rectC, a) * halfLengthSine(dn, loads.rectD, b) /
          (dn * dm * kPi2);
      break;
    case LoadKind::Lineal:
      q = 8 * load * positionSine(dm, loads.lineU, a) * positionSine(dn, loads.lineV, b) *
          halfLengthSine(dm, loads.lineC, a) / (dm * b * kPi);
      break;
    case LoadKind::Puntual:
      q = (4 / (a * b)) * load * positionSine(dm, loads.pointU, a) *
          positionSine(dn, loads.pointV, b);
      break;
    case LoadKind::TriangularX:
      q = 8 * load * alternatingSign(m) / (dn * dm * kPi2);
      break;
    case LoadKind::TriangularY:
      q = 8 * load * alternatingSign(n) / (dn * dm * kPi2);
      break;
  }
  return toSingle(q);
}

}  // namespace placas

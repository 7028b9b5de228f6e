/*
 * Computes the load coefficient of one pair of series indices (m, n) for each kind of plate load.
 * Control runs from the records, through the active case number, to a load kind, and ends in one
 * formula chosen by that kind. The trigonometric part is split by index: one set of sines depends
 * on m and side a, the other on n and side b. A caller that visits many pairs can therefore
 * compute each set once and combine them. Nothing is kept between calls.
 */
#include "analysis/LoadCoefficients.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/Single.h"

namespace placas {

namespace {

// sin(k*p/side*pi): the sine of a position p along a side, in the order (k*p)/side, then *pi.
double positionSine(double k, double p, double side) {
  // With k = 2, p = 1 and side = 4 the ratio is 0.5, so the result is the sine of a quarter turn,
  // 1.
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
  // For indices from 0 up, 3 gives 1 * 2 - 1 = 1 and 4 gives 0 * 2 - 1 = -1.
  return static_cast<double>((k % 2) * 2 - 1);
}

}  // namespace

float loadCoefficient(const SharedRecords& records, float m, float n) {
  return loadCoefficient(records.plate, records.loads, records.activeCase, m, n);
}

float loadCoefficient(const PlateData& plate, const LoadTable& loads, float loadCase, float m,
                      float n) {
  const std::optional<LoadKind> kind = loadKindOf(loadCase);
  // A case number that matches no load kind contributes nothing to the series.
  return kind ? loadCoefficient(plate, loads, *kind, m, n) : 0;
}

float loadCoefficient(const PlateData& plate, const LoadTable& loads, LoadKind kind, float m,
                      float n) {
  return coefficientFromSines(plate, loads, kind, m, n, sinesOfM(plate, loads, kind, m),
                              sinesOfN(plate, loads, kind, n));
}

IndexSines sinesOfM(const PlateData& plate, const LoadTable& loads, LoadKind kind, float m) {
  const double a = plate.sideA;
  const double dm = m;
  switch (kind) {
    case LoadKind::Rectangular:
      return {positionSine(dm, loads.rectU, a), halfLengthSine(dm, loads.rectC, a)};
    case LoadKind::Lineal:
      return {positionSine(dm, loads.lineU, a), halfLengthSine(dm, loads.lineC, a)};
    case LoadKind::Puntual:
      return {positionSine(dm, loads.pointU, a), 0};
    default:
      // The remaining kinds have formulas without sines, so coefficientFromSines never reads these
      // values.
      return {};
  }
}

IndexSines sinesOfN(const PlateData& plate, const LoadTable& loads, LoadKind kind, float n) {
  const double b = plate.sideB;
  const double dn = n;
  switch (kind) {
    case LoadKind::Rectangular:
      return {positionSine(dn, loads.rectV, b), halfLengthSine(dn, loads.rectD, b)};
    case LoadKind::Lineal:
      // The line load has a length along side a only; its formula takes no half-length sine from
      // n.
      return {positionSine(dn, loads.lineV, b), 0};
    case LoadKind::Puntual:
      return {positionSine(dn, loads.pointV, b), 0};
    default:
      return {};
  }
}

// The sines must come from sinesOfM and sinesOfN for the same kind, m and n. Except for the point
// load, the formulas divide by m, and all but the line load's also by n, so those indices must not
// be 0.
float coefficientFromSines(const PlateData& plate, const LoadTable& loads, LoadKind kind, float m,
                           float n, const IndexSines& ofM, const IndexSines& ofN) {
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
      q = 16 * load * ofM.position * ofN.position * ofM.halfLength * ofN.halfLength /
          (dn * dm * kPi2);
      break;
    case LoadKind::Lineal:
      q = 8 * load * ofM.position * ofN.position * ofM.halfLength / (dm * b * kPi);
      break;
    case LoadKind::Puntual:
      // The quotient 4 / (a * b) is rounded before the other factors multiply it; regrouping could
      // change the last bits.
      q = (4 / (a * b)) * load * ofM.position * ofN.position;
      break;
    case LoadKind::TriangularX:
      q = 8 * load * alternatingSign(m) / (dn * dm * kPi2);
      break;
    case LoadKind::TriangularY:
      q = 8 * load * alternatingSign(n) / (dn * dm * kPi2);
      break;
  }
  // The formulas work in double, and the result is narrowed only here.
  return toSingle(q);
}

}  // namespace placas

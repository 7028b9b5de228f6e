#pragma once
// The Fourier coefficients q_mn of the double sine series of each load type, and the series steps
// that restrict each type to the indices its load actually excites.

#include "model/LoadKind.h"
#include "model/SharedRecords.h"

namespace placas {

// pi to eight significant digits is the analysis' own value of pi; its square and fourth power
// are constants of their own, not computed from it, so every result is reproducible to the bit.
inline constexpr double kPi = 3.1415926;
inline constexpr double kPi2 = 9.86960406437476;
inline constexpr double kPi4 = 97.4090843875228;

// The steps of the series indices m and n for one load case.
struct SeriesSteps {
  float stepM = 1;
  float stepN = 1;
};

// The steps of each kind. A step of 2 keeps the index odd: the uniform load excites odd m and odd
// n only, the triangular loads odd n (along x) or odd m (along y) with every other index.
constexpr SeriesSteps seriesSteps(LoadKind kind) {
  switch (kind) {
    case LoadKind::Repartida:
      return {2, 2};
    case LoadKind::Rectangular:
    case LoadKind::Lineal:
    case LoadKind::Puntual:
      return {1, 1};
    case LoadKind::TriangularX:
      return {1, 2};
    case LoadKind::TriangularY:
      return {2, 1};
  }
  return {1, 1};
}

// The steps of load case `loadCase`; a case that is no kind gives the start-up steps 1 and 1 (load
// case entry asks only for 1 to 6).
constexpr SeriesSteps seriesSteps(int loadCase) {
  const std::optional<LoadKind> kind = loadKindOf(static_cast<float>(loadCase));
  return kind ? seriesSteps(*kind) : SeriesSteps{1, 1};
}

// q_mn of the active load case for the series indices m and n (whole numbers of 1 or more). It
// reads activeCase, the plate's sides and the load table; 0 when activeCase is not one of 1..6.
float loadCoefficient(const SharedRecords& records, float m, float n);

// The same coefficient for a given load case, whatever the active one: what the data files'
// reactions sum again, term by term, for each case written. 0 when loadCase is no kind.
float loadCoefficient(const PlateData& plate, const LoadTable& loads, float loadCase, float m,
                      float n);
float loadCoefficient(const PlateData& plate, const LoadTable& loads, LoadKind kind, float m,
                      float n);

// The sines of a coefficient that depend on one index alone: of the load's position along the
// index's side and of half its loaded length there (0 where the kind has none). A series tables
// them once per index rather than once per pair.
struct IndexSines {
  double position = 0;
  double halfLength = 0;
};
IndexSines sinesOfM(const PlateData& plate, const LoadTable& loads, LoadKind kind, float m);
IndexSines sinesOfN(const PlateData& plate, const LoadTable& loads, LoadKind kind, float n);

// loadCoefficient from the sines of its indices, the very same products in the same order: the
// same bits, which loadCoefficient itself is made of.
float coefficientFromSines(const PlateData& plate, const LoadTable& loads, LoadKind kind, float m,
                           float n, const IndexSines& ofM, const IndexSines& ofN);

}  // namespace placas

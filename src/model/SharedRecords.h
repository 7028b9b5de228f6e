#pragma once
// The whole working state of the program: the plate, the load table and the result grids, with
// the active case and the current grid point. One instance lives in main for the whole run and is
// passed by reference; every part reads and writes the fields directly.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FreshMemory.h"
#include "platform/Single.h"

namespace placas {

struct PlateData {
  float sideA = 9;          // m, along x
  float sideB = 5;          // m, along y
  float thickness = 0.15f;  // m
  float young = 2000000;    // t/m2
  float poisson = 0.2f;
  float rigidity = 0;   // t*m, derived by computeRigidity
  float divisions = 8;  // grid intervals per side
  float terms = 10;     // upper limit of the series indices m and n
  std::string fileName = "prueba";
};

constexpr int kCaseCount = 7;  // 0 = Total, 1..6 the load cases

// Short names shown in the load list, for cases 1 to 6 (index 0 unused).
inline constexpr std::array<std::string_view, kCaseCount> kCaseShortName = {
    "", "Repartida", "Rectangular", "Lineal", "Puntual", "Triangular X", "Triangular Y"};

struct LoadTable {
  std::array<std::string, kCaseCount> caseName = {"Total        ", "Repartida    ", "Rectangular  ",
                                                  "Lineal       ", "Puntual      ", "Triangular X ",
                                                  "Triangular Y "};
  std::array<float, kCaseCount> intensity{};  // Q(0) is the sum of Q(1)..Q(6)
  float rectU = 0, rectV = 0, rectC = 0, rectD = 0;
  float lineU = 0, lineV = 0, lineC = 0;
  float pointU = 0, pointV = 0;
  float stepM = 1, stepN = 1;
};

// The values of one grid, the layers of the cases one after another: each layer is the block of
// points x points values of one case, i then j, so that a case's values share no page with
// another's. The storage comes from the system zeroed and untouched, and only the layers that are
// written take memory: an evaluation writes two of the seven.
using GridValues = std::vector<float, ZeroedPagesAllocator<float>>;

// One quantity over the grid: element [i][j][k], i the x index, j the y index, k the load case.
struct ResultGrid {
  int points = 0;  // points per side (upper index + 1); 0 for an empty grid
  GridValues values;

  float& at(int i, int j, int k) { return values[offset(i, j, k)]; }
  float at(int i, int j, int k) const { return values[offset(i, j, k)]; }

  // Where element [i][j][k] lies in `values`.
  std::size_t offset(int i, int j, int k) const {
    const auto side = static_cast<std::size_t>(points);
    return (static_cast<std::size_t>(k) * side + static_cast<std::size_t>(i)) * side +
           static_cast<std::size_t>(j);
  }
};

// The quantities every evaluation sums at each grid point, one grid each: Mx, My, Mxy, Qx, Qy, w
// and qf. Not the cases: every grid holds all kCaseCount of them.
inline constexpr std::size_t kGridCount = 7;

// The grids, in creation order; `key` is the text by which the plots select a grid.
struct ResultGrids {
  ResultGrid Mx, My, Mxy, Qx, Qy, w, qf;

  static constexpr std::array<std::string_view, kGridCount> kKeys = {"Mx", "My", "Mxy", "Qx",
                                                                     "Qy", "w",  "qf"};
  std::array<ResultGrid*, kGridCount> inOrder() { return {&Mx, &My, &Mxy, &Qx, &Qy, &w, &qf}; }
  std::array<const ResultGrid*, kGridCount> inOrder() const {
    return {&Mx, &My, &Mxy, &Qx, &Qy, &w, &qf};
  }
};

// How the grids and the design values are evaluated: the series in single precision, as the
// program defines it, or the same series in double (--doble), rounded to single where stored.
enum class Precision { Single, Double };

struct SharedRecords {
  PlateData plate;
  LoadTable loads;
  ResultGrids grids;
  float activeCase = 0;  // numeric value of the last command key
  float gridX = 0;       // working coordinates of the current point
  float gridY = 0;
  Precision precision = Precision::Single;  // for the whole run, as the command line asks
};

// The coordinate of grid index `index` along a side of length `side` cut into `divisions`, as the
// evaluation, the plots and the report place a point: single(index * side / divisions). With
// divisions 0 this is 0 / 0, a NaN.
inline float gridCoordinate(float index, float side, float divisions) {
  return toSingle(static_cast<double>(index) * side / divisions);
}

// rigidity = young / ((1 - poisson^2) * 12) * thickness^3, in that order, stored in single.
void computeRigidity(PlateData& plate);
// Discards and recreates the grids for the current divisions, all values 0, on storage of their
// own that no page of has been written yet (see GridValues). The upper
// index is divisions rounded to nearest, halves to even; a negative one (or one past 20000, which
// no field can hold) gives empty grids.
void createResultGrids(SharedRecords& records);

}  // namespace placas

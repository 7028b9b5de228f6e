#include "analysis/SeriesEvaluation.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "analysis/LoadCoefficients.h"
#include "platform/Single.h"

namespace placas {

namespace {

// Counted loops run a single-precision counter. Their bound and step are taken once, when the loop
// is entered, and the counter goes up to the bound for a step of 0 or more, down to it for a
// negative step. A NaN bound fails either test, so such a loop makes no pass.
bool continues(float counter, float bound, float step) {
  return step >= 0 ? counter <= bound : counter >= bound;
}

float advance(float counter, float step) {
  return toSingle(static_cast<double>(counter) + step);
}

bool isLoadCase(float activeCase) {
  for (int k = 1; k <= 6; ++k) {
    if (activeCase == static_cast<float>(k)) return true;
  }
  return false;
}

// The element [i][j][layer] of a grid, or nullptr when the loop counters lie outside the grid's
// extent (the grids were made for another divisions) or the layer is not a case. Counters are
// compared as numbers before they are converted, so NaN never becomes an index.
float* element(ResultGrid& grid, float i, float j, std::int64_t layer) {
  const auto inside = [&](float index) {
    return index >= 0 && static_cast<double>(index) < static_cast<double>(grid.points);
  };
  if (!inside(i) || !inside(j) || layer < 0 || layer >= kCaseCount) return nullptr;
  if (grid.values.size() < static_cast<std::size_t>(grid.points) * grid.points * kCaseCount) {
    return nullptr;
  }
  return &grid.at(static_cast<int>(i), static_cast<int>(j), static_cast<int>(layer));
}

// The seven running sums S1..S7 of one grid point, in grid order Mx, My, Mxy, Qx, Qy, w, qf.
using PointSums = std::array<float, 7>;

// Adds term (m, n) of the series at the current grid point to the sums. Every working value is
// rounded to single where it is named, each term and each new sum where it is formed, so the
// result does not depend on how the compiler keeps intermediates.
void addTerm(const SharedRecords& records, float m, float n, float q, PointSums& sum) {
  const double a = records.plate.sideA;
  const double b = records.plate.sideB;
  const double nu = records.plate.poisson;
  const double dm = m;
  const double dn = n;

  // The sine arguments use the stored single coordinates of the point.
  const double alpha = ((dm * records.gridX) / a) * kPi;
  const double beta = ((dn * records.gridY) / b) * kPi;
  const float SS = toSingle(std::sin(alpha) * std::sin(beta));
  const float CC = toSingle(std::cos(alpha) * std::cos(beta));
  const float SC = toSingle(std::sin(alpha) * std::cos(beta));
  const float CS = toSingle(std::cos(alpha) * std::sin(beta));
  const float X = toSingle(dm / (a * a) * dm + dn / (b * b) * dn);
  const float Y = toSingle(q / (static_cast<double>(X) * X));

  const std::array<double, 7> term = {
      (dm / (a * a) * dm + nu / (b * b) * dn * dn) * Y * SS,  // Mx
      (nu / (a * a) * dm * dm + dn / (b * b) * dn) * Y * SS,  // My
      dm * dn * Y * CC,                                       // Mxy
      (dm / (X * a)) * q * CS,                                // Qx
      (dn / (X * b)) * q * SC,                                // Qy
      static_cast<double>(Y) * SS,                            // w
      static_cast<double>(q) * SS,                            // qf
  };
  for (std::size_t k = 0; k < sum.size(); ++k) {
    sum[k] = toSingle(static_cast<double>(sum[k]) + toSingle(term[k]));
  }
}

// The values stored for a point from its sums. Mx, My, Qx, Qy and w are negated before the
// division (a sum of +0 is stored as -0); Mxy and qf keep the sign of their sums.
PointSums storedValues(const PlateData& plate, const PointSums& sum) {
  const double a = plate.sideA;
  const double b = plate.sideB;
  const double nu = plate.poisson;
  return {
      toSingle(-static_cast<double>(sum[0]) / kPi2),
      toSingle(-static_cast<double>(sum[1]) / kPi2),
      toSingle((1 - nu) * sum[2] / (b * a * kPi2)),
      toSingle(-static_cast<double>(sum[3]) / kPi),
      toSingle(-static_cast<double>(sum[4]) / kPi),
      toSingle(-static_cast<double>(sum[5]) / (plate.rigidity * kPi4)),
      sum[6],
  };
}

// Layer 0 becomes the sum of layers 1 to 6, in case order with single rounding after each
// addition. Zeroing in a pass of its own first keeps the sum independent of what layer 0 held,
// including the values just stored there by the key "0".
void rebuildTotal(SharedRecords& records) {
  const std::array<ResultGrid*, 7> grids = records.grids.inOrder();

  const float iBound = records.plate.divisions;
  for (float i = 0; continues(i, iBound, 1); i = advance(i, 1)) {
    const float jBound = records.plate.divisions;
    for (float j = 0; continues(j, jBound, 1); j = advance(j, 1)) {
      for (ResultGrid* grid : grids) {
        if (float* total = element(*grid, i, j, 0)) *total = 0;
      }
    }
  }

  for (float i = 0; continues(i, iBound, 1); i = advance(i, 1)) {
    const float jBound = records.plate.divisions;
    for (float j = 0; continues(j, jBound, 1); j = advance(j, 1)) {
      for (float k = 1; continues(k, 6, 1); k = advance(k, 1)) {
        for (ResultGrid* grid : grids) {
          float* total = element(*grid, i, j, 0);
          const float* layer = element(*grid, i, j, wholeNumber(k));
          if (total != nullptr && layer != nullptr) {
            *total = toSingle(static_cast<double>(*total) + *layer);
          }
        }
      }
    }
  }
}

}  // namespace

// Every term recomputes its coefficient and its sines, in the order of the loops, with every
// rounding where it is written.
void solveActiveCaseLiteral(ScreenDevice& screen, SharedRecords& records) {
  const PlateData& plate = records.plate;
  const LoadTable& loads = records.loads;
  const std::int64_t layer = wholeNumber(records.activeCase, -1);
  const std::array<ResultGrid*, 7> grids = records.grids.inOrder();

  // The bar's frame: eighteen light-shade cells in the background colour.
  screen.locate(kProgressRow, kProgressFirstColumn);
  screen.setColor(7);
  screen.printText(std::string(18, '\xB0'), TextEnd::Newline);

  float q = 0;  // stays 0 for a key that is not a load case
  const float iBound = plate.divisions;
  for (float i = 0; continues(i, iBound, 1); i = advance(i, 1)) {
    drawProgress(screen, i, plate.divisions);
    records.gridX = toSingle((static_cast<double>(i) * plate.sideA) / plate.divisions);

    const float jBound = plate.divisions;
    for (float j = 0; continues(j, jBound, 1); j = advance(j, 1)) {
      records.gridY = toSingle((static_cast<double>(j) * plate.sideB) / plate.divisions);
      PointSums sum{};

      const float mBound = plate.terms;
      const float mStep = loads.stepM;
      for (float m = 1; continues(m, mBound, mStep); m = advance(m, mStep)) {
        const float nBound = plate.terms;
        const float nStep = loads.stepN;
        for (float n = 1; continues(n, nBound, nStep); n = advance(n, nStep)) {
          if (isLoadCase(records.activeCase)) q = loadCoefficient(records, m, n);
          addTerm(records, m, n, q, sum);
        }
      }

      const PointSums value = storedValues(plate, sum);
      for (std::size_t g = 0; g < grids.size(); ++g) {
        if (float* target = element(*grids[g], i, j, layer)) *target = value[g];
      }
      screen.keepAlive();
    }
  }

  rebuildTotal(records);

  // Clear the load entry panel and the bar, then mend the piece of the blue band it covered.
  screen.fillBox(Point{0, 224}, Point{176, 304}, 7);
  screen.fillBox(Point{18, 224}, Point{53, 304}, 1);
}

void drawProgress(ScreenDevice& screen, float i, float divisions) {
  const float p = toSingle((static_cast<double>(i) * 17) / divisions);
  const float last = toSingle(static_cast<double>(p) + 3);
  // In the evaluation i never exceeds divisions, so last is at most 20; the cap only stops a zero
  // or odd divisions from running the loop away or printing past the bar. NaN stays NaN: no pass.
  const float bound = last > kProgressLastColumn ? kProgressLastColumn : last;
  screen.setColor(11);
  for (float col = kProgressFirstColumn; continues(col, bound, 1); col = advance(col, 1)) {
    screen.locate(kProgressRow, col);
    screen.printText("\xB0", TextEnd::Newline);
  }
}

void solveActiveCase(ScreenDevice& screen, SharedRecords& records) {
  solveActiveCaseLiteral(screen, records);
}

}  // namespace placas

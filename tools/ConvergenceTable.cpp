#include "ConvergenceTable.h"

#include <cmath>
#include <cstdio>

#include "ClassicalPlate.h"
#include "analysis/SeriesEvaluation.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "platform/ScreenDevice.h"
#include "ui/ProgressBar.h"

namespace placas::convergence {

namespace {

// Two divisions: the centre, the middle of each side and the corner are grid points.
constexpr float kDivisions = 2;

SharedRecords evaluated(double ratio, int terms, int loadCase = 1) {
  SharedRecords records;
  PlateData& plate = records.plate;
  plate.divisions = kDivisions;
  plate.terms = static_cast<float>(terms);
  plate.sideA = static_cast<float>(kSideA);
  plate.sideB = static_cast<float>(kSideA * ratio);
  plate.poisson = static_cast<float>(kPoisson);
  createResultGrids(records);
  computeRigidity(plate);
  records.activeCase = static_cast<float>(loadCase);
  LoadTable& loads = records.loads;
  loads.intensity[loadCase] = loads.intensity[0] = static_cast<float>(kLoad);
  // The steps as the entry of each load sets them; the point load at the plate's centre.
  loads.stepM = loads.stepN = loadCase == 1 ? 2.0f : 1.0f;
  loads.pointU = plate.sideA / 2;
  loads.pointV = plate.sideB / 2;
  ScreenDevice screen;
  screen.openScreen();
  WorkerPool pool(0);  // a small grid: the calling thread alone
  evaluateWithProgress(screen, records, pool);
  return records;
}

// Two significant digits; below a millionth, the single precision of the stored values, the
// error is only said to be that small.
std::string percent(double error) {
  if (std::fabs(error) < 1e-6) return "< 0.0001 %";
  char text[32];
  std::snprintf(text, sizeof text, "%.2g %%", 100 * error);
  return text;
}

std::string number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::array<double, 6> Comparison::relativeError() const {
  std::array<double, 6> errors{};
  for (std::size_t q = 0; q < errors.size(); ++q)
    errors[q] = (std::fabs(program[q]) - std::fabs(classical[q])) / std::fabs(classical[q]);
  return errors;
}

std::vector<Comparison> compareWithClassical() {
  std::vector<Comparison> comparisons;
  for (const double ratio : kRatios) {
    for (const int terms : kTerms) {
      const SharedRecords records = evaluated(ratio, terms);
      const ResultGrids& g = records.grids;
      const PlateData& plate = records.plate;
      // The classical values for the plate exactly as the program holds it.
      const classical::UniformLoadValues exact = classical::uniformLoad(
          plate.sideA, plate.sideB, plate.poisson, records.loads.intensity[1], plate.rigidity);
      Comparison c;
      c.ratio = ratio;
      c.terms = terms;
      c.program = {g.w.at(1, 1, 1),  g.Mx.at(1, 1, 1), g.My.at(1, 1, 1),
                   g.Qx.at(0, 1, 1), g.Qy.at(1, 0, 1), g.Mxy.at(0, 0, 1)};
      // The program gives w, the moments and the shears with the opposite sign: a load pressing
      // down bends the plate to negative w and negative sagging moments.
      c.classical = {-exact.w, -exact.Mx, -exact.My, -exact.Qx, -exact.Qy, exact.Mxy};
      c.rigidity = plate.rigidity;
      comparisons.push_back(c);
    }
  }
  return comparisons;
}

std::vector<PointLoadRow> pointLoadUnderTheLoad() {
  std::vector<PointLoadRow> rows;
  for (const int terms : kTerms) {
    const SharedRecords records = evaluated(1, terms, 4);
    rows.push_back({terms, records.grids.Mx.at(1, 1, 4), records.grids.w.at(1, 1, 4)});
  }
  return rows;
}

std::string markdownTables(const std::vector<Comparison>& comparisons,
                           const std::vector<PointLoadRow>& pointLoad) {
  std::string out =
      "| b/a | términos | w | Mx | My | Qx (x = 0) | Qy (y = 0) | Mxy (esquina) |\n"
      "|---|---|---|---|---|---|---|---|\n";
  for (const Comparison& c : comparisons) {
    out += "| " + number("%g", c.ratio) + " | " + std::to_string(c.terms) + " |";
    for (const double error : c.relativeError()) out += " " + percent(error) + " |";
    out += "\n";
  }
  out +=
      "\n"
      "| b/a | w · D / (q a⁴) | Mx / (q a²) | My / (q a²) | Qx / (q a) | Qy / (q a) |"
      " Mxy / (q a²) |\n"
      "|---|---|---|---|---|---|---|\n";
  for (const Comparison& c : comparisons) {
    if (c.terms != kTerms.back()) continue;
    // The classical values with the textbook's signs, divided by the load and the side a.
    const double a = kSideA, q = kLoad;
    out += "| " + number("%g", c.ratio) + " | " +
           number("%.6f", -c.classical[0] * c.rigidity / (q * a * a * a * a)) + " | " +
           number("%.5f", -c.classical[1] / (q * a * a)) + " | " +
           number("%.5f", -c.classical[2] / (q * a * a)) + " | " +
           number("%.4f", -c.classical[3] / (q * a)) + " | " +
           number("%.4f", -c.classical[4] / (q * a)) + " | " +
           number("%.5f", c.classical[5] / (q * a * a)) + " |\n";
  }
  out +=
      "\n"
      "| términos | Mx bajo la carga (t·m/m) | w bajo la carga (m) |\n"
      "|---|---|---|\n";
  for (const PointLoadRow& row : pointLoad)
    out += "| " + std::to_string(row.terms) + " | " + number("%.4f", row.Mx) + " | " +
           number("%.6f", row.w) + " |\n";
  return out;
}

}  // namespace placas::convergence

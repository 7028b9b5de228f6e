/*
 * Evaluates load cases and support forces through DoubleSeries in double, rounding to single only
 * where a result is stored. A grid evaluation fills the active case's layer of the shared grids
 * band by band, then rebuilds layer 0 from the other layers, so that step must come last. Support
 * forces instead take their points from supportPoints and fill in the values edge by edge. The
 * last two functions choose between this path and the single-precision one by the precision held
 * in the records.
 */
#include "analysis/DoubleEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/DoubleSeries.h"
#include "analysis/SeriesEvaluation.h"
#include "model/LoadKind.h"
#include "platform/Single.h"

namespace placas {

namespace {

// Far beyond any grid the fields allow; only a bound on the index lists.
constexpr std::size_t kLongestIndexList = std::size_t{1} << 22;

// The points per side that every grid can take a value at in `layer`; 0 when none can.
std::size_t storedExtent(const std::array<ResultGrid*, kGridCount>& grids, std::int64_t layer) {
  if (layer < 0 || layer >= kCaseCount) return 0;
  std::size_t extent = SIZE_MAX;
  for (const ResultGrid* grid : grids) {
    const auto points = static_cast<std::size_t>(std::max(grid->points, 0));
    // One grid too short for all its layers rules out the whole evaluation, so no case is stored
    // in some grids and missing from others.
    if (grid->values.size() < points * points * kCaseCount) return 0;
    extent = std::min(extent, points);
  }
  return extent;
}

// Layer 0 becomes the sum of layers 1 to 6 at every grid point, summed in double and rounded
// once.
void rebuildTotalInDouble(SharedRecords& records) {
  for (ResultGrid* grid : records.grids.inOrder()) {
    const auto points = static_cast<std::size_t>(std::max(grid->points, 0));
    if (grid->values.size() < points * points * kCaseCount) continue;
    for (int i = 0; i < grid->points; ++i) {
      for (int j = 0; j < grid->points; ++j) {
        double sum = 0;
        for (int k = 1; k < kCaseCount; ++k) sum += grid->at(i, j, k);
        grid->at(i, j, 0) = toSingle(sum);
      }
    }
  }
}

std::vector<double> places(const std::vector<float>& indices, std::size_t extent, double side,
                           double divisions) {
  // The indices rise from 0 by 1, so an entry's position here is also its grid index. With side 9
  // and 8 divisions, index 4 lies at 4.5.
  std::vector<double> out;
  for (const float i : indices) {
    if (static_cast<std::size_t>(i) >= extent) break;
    out.push_back(static_cast<double>(i) * side / divisions);
  }
  return out;
}

}  // namespace

// A NaN or anything below 1 gives 0, and 10.7 gives 10. The cap lies one above the longest series,
// so a huge value converts to int without overflow and still compares as too long.
int wholeTerms(float terms) {
  if (!(terms >= 1)) return 0;
  return static_cast<int>(std::min<double>(std::floor(terms), DoubleSeries::kLongestSeries + 1.0));
}

void solveActiveCaseDouble(SharedRecords& records, WorkerPool& pool, EvaluationProgress& progress) {
  const PlateData& plate = records.plate;
  const int terms = wholeTerms(plate.terms);
  // A series too long for DoubleSeries is evaluated in single precision instead, before any
  // progress is reported here.
  if (terms > DoubleSeries::kLongestSeries) {
    solveActiveCase(records, pool, progress);
    return;
  }
  progress.started();
  const std::vector<float> indices = countedValues(0, plate.divisions, 1, kLongestIndexList);
  const std::int64_t layer = wholeNumber(records.activeCase, -1);
  const std::array<ResultGrid*, kGridCount> grids = records.grids.inOrder();
  // An extent of 0 leaves both lists of places empty, which skips the series and stores nothing in
  // the layer.
  const std::size_t extent =
      loadKindOf(records.activeCase).has_value() ? storedExtent(grids, layer) : 0;
  const std::vector<double> xs = places(indices, extent, plate.sideA, plate.divisions);
  const std::vector<double> ys = places(indices, extent, plate.sideB, plate.divisions);

  std::size_t reached = 0;  // the loop's columns said so far
  // The count only grows, so each column is announced at most once, in order, even if a band ends
  // before one already announced.
  const auto reach = [&](std::size_t upTo) {
    for (; reached < upTo && reached < indices.size(); ++reached)
      progress.reached(indices[reached], plate.divisions);
  };
  if (!xs.empty()) {
    const DoubleSeries series(plate, records.loads, singleCase(static_cast<int>(layer)), terms,
                              &pool);
    const auto k = static_cast<std::size_t>(layer);
    series.onGridInBands(
        xs, ys, &pool,
        [&](std::size_t first, std::size_t last, std::span<const SeriesValues> values) {
          for (std::size_t i = first; i < last; ++i) {
            for (std::size_t j = 0; j < ys.size(); ++j) {
              // The span starts at the band's first column: with 9 places in y and first = 4, the
              // point i = 5, j = 2 is values[11].
              const SeriesValues& v = values[(i - first) * ys.size() + j];
              const std::array<double, kGridCount> all = {v.Mx, v.My, v.Mxy, v.Qx, v.Qy, v.w, v.qf};
              for (std::size_t g = 0; g < kGridCount; ++g)
                grids[g]->at(static_cast<int>(i), static_cast<int>(j), static_cast<int>(k)) =
                    toSingle(all[g]);
            }
          }
          reach(last);
          progress.keepAlive();
        });
  }
  // Columns that had no place in the grids are announced too, so progress runs to the end even
  // when nothing was evaluated.
  reach(indices.size());
  leaveWorkingPoint(records, indices.empty() ? std::nullopt : std::optional<float>(indices.back()));
  rebuildTotalInDouble(records);
  progress.finished();
}

SupportForces supportForcesDouble(const PlateData& plate, const LoadTable& loads, int loadCase) {
  // The points as the single-precision forces place them, with their values still to come.
  SupportForces forces = supportPoints(plate);
  const std::optional<LoadKind> kind = loadKindOf(static_cast<float>(loadCase));
  // Case 0 goes on to the series even without a load kind; any other case without one returns its
  // points with zero forces.
  if (!kind && loadCase != 0) return forces;
  const DoubleSeries series(plate, loads, singleCase(loadCase), wholeTerms(plate.terms));
  for (const EdgeIndex edge : {kEdgeX0, kEdgeXa, kEdgeY0, kEdgeYb}) {
    const bool alongY = runsAlongY(edge);
    std::vector<double> s;
    for (const EdgePoint& point : forces.edges[edge]) s.push_back(alongY ? point.y : point.x);
    const std::vector<double> V = series.edgeReaction(edge, s);
    for (std::size_t p = 0; p < V.size(); ++p) forces.edges[edge][p].V = toSingle(V[p]);
  }
  const std::array<double, 4> R = series.cornerForces();
  for (std::size_t c = 0; c < 4; ++c) {
    forces.corners[c] = toSingle(R[c]);
    // Summed before rounding, so it can differ slightly from the sum of the stored corners.
    forces.cornerLoad += R[c];
  }
  forces.edgeLoad = series.edgeLoad();
  forces.seriesLoad = series.seriesLoad();
  return forces;
}

std::array<SupportForces, kCaseCount> supportForcesOfAllCasesDouble(const PlateData& plate,
                                                                    const LoadTable& loads) {
  std::array<SupportForces, kCaseCount> forces;
  // An unloaded case is passed as -1, because 0 would evaluate the Total here. The Total is itself
  // evaluated from the series, not added up from the rounded cases.
  for (int k = 1; k < kCaseCount; ++k)
    forces[k] = supportForcesDouble(plate, loads, loads.intensity[k] != 0 ? k : -1);
  forces[0] = supportForcesDouble(plate, loads, 0);
  return forces;
}

void solveActiveCaseInPrecision(SharedRecords& records, WorkerPool& pool,
                                EvaluationProgress& progress) {
  if (records.precision == Precision::Double)
    solveActiveCaseDouble(records, pool, progress);
  else
    solveActiveCase(records, pool, progress);
}

std::array<SupportForces, kCaseCount> supportForcesOfAllCases(const SharedRecords& records) {
  if (records.precision == Precision::Double)
    return supportForcesOfAllCasesDouble(records.plate, records.loads);
  return supportForcesOfAllCases(records.plate, records.loads);
}

}  // namespace placas

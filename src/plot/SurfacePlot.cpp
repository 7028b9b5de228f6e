#include "plot/SurfacePlot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/LineTrail.h"
#include "platform/Single.h"
#include "ui/ScreenPalette.h"

namespace placas {

namespace {

constexpr float kIsoAngle = 0.5235988f;  // pi / 6 in single precision
constexpr float kWindowAspect = 1.4f;    // the window is 1.4 times as wide as it is high

// Where the heights come from: the grid of the quantity and the factor that brings it to a
// visible size. No grid: an unknown name, whose surface stays flat.
struct HeightSource {
  const ResultGrid* grid = nullptr;
  double factor = 1;
};

HeightSource heightSourceFor(const ResultGrids& grids, std::string_view name) {
  if (name == "Mx") return {&grids.Mx, 1};
  if (name == "My") return {&grids.My, 1};
  if (name == "Mxy") return {&grids.Mxy, 1};
  if (name == "Qx") return {&grids.Qx, 1};
  if (name == "Qy") return {&grids.Qy, 1};
  if (name == "qf") return {&grids.qf, static_cast<double>(0.6f)};
  if (name == "w") return {&grids.w, 130};
  return {};
}

// The Total value at grid point (column, row), scaled and stored in single; 0 without a grid. The
// indices are the plot's loop counters rounded (-1 for NaN); a point beyond the grid (grids
// created for another `divisions`) is taken at the base plane rather than read out of bounds.
float heightAt(const HeightSource& source, std::int64_t column, std::int64_t row) {
  if (source.grid == nullptr) return 0;
  const std::int64_t points = source.grid->points;
  if (column < 0 || column >= points || row < 0 || row >= points) return 0;
  const float value = source.grid->at(static_cast<int>(column), static_cast<int>(row), 0);
  return toSingle(value * source.factor);
}

std::int64_t gridIndex(float counter) {
  return wholeNumber(counter, -1);
}

// The plate's outline on the base plane, sent to pen(command, x, y, z).
template <class Pen>
void traceOutline(const PlateData& plate, Pen&& pen) {
  pen("ma", 0, 0, 0);
  pen("da", plate.sideA, 0, 0);
  pen("da", plate.sideA, plate.sideB, 0);
  pen("da", 0, plate.sideB, 0);
  pen("da", 0, 0, 0);
}

// At most this many counters per side are drawn from a table of the grid's points (a million
// points, 32 MB, beyond every size the fields allow); more, and each point is projected as drawn.
constexpr std::size_t kTabledCounters = 1024;

// Rows of points a lean plot keeps at a time: 16 rows of a 201-point grid are 100 KB.
constexpr std::size_t kLeanRows = 16;

// traceSurface's strokes drawn straight through the trail, every grid point projected and mapped
// once, as the columns draw it, and kept for the rows; or, `lean`, mapped again for the rows, a
// few rows at a time, so that the plot takes a few pages of fresh memory rather than all its
// points' (32 bytes a point, each page a fault, which plots drawn at once on other threads all
// take together). The fast form of traceSurface drawn with the reference pen
// (tests/support/ReferencePen.h): a change to either side alone fails
// SurfacePlotForms.DrawTheSamePixelsAndStateAsPenToOnRandomPlates (pixels, drawing state, gridX
// and gridY, bit for bit).
void traceTabled(ScreenDevice& screen, const PlateData& plate, const HeightSource& source,
                 const std::vector<float>& counters, const ProjectionTrig& trig, LineTrail& trail,
                 bool lean, float& gridX, float& gridY) {
  const std::size_t n = counters.size();
  if (n == 0) return;
  std::vector<float> xs(n), ys(n);
  std::vector<std::int64_t> indices(n);
  for (std::size_t k = 0; k < n; ++k) {
    xs[k] = gridCoordinate(counters[k], plate.sideA, plate.divisions);
    ys[k] = gridCoordinate(counters[k], plate.sideB, plate.divisions);
    indices[k] = gridIndex(counters[k]);
  }
  const auto pointAt = [&](float x, float y, float z) {
    return isometricPoint(trig, plate, x, y, z);
  };
  const auto gridPoint = [&](std::size_t i, std::size_t j, LineTrail::MappedPoint& point) {
    point.logical = pointAt(xs[i], ys[j], heightAt(source, indices[i], indices[j]));
    point.mapped = trail.map(point.logical);
  };
  // Column i's points are table[i * n + j]; row j's are j, j + n, j + 2 n, ... Lean, the table
  // holds one column at a time.
  std::vector<LineTrail::MappedPoint> table(lean ? n : n * n);
  for (std::size_t i = 0; i < n; ++i) {
    LineTrail::MappedPoint* column = &table[lean ? 0 : i * n];
    for (std::size_t j = 0; j < n; ++j) gridPoint(i, j, column[j]);
    trail.moveTo(pointAt(xs[i], 0, 0));
    trail.lineThrough(column, n, 1);
    trail.lineTo(pointAt(xs[i], ys[n - 1], 0));
    screen.keepAlive();
  }
  // Lean, the rows from first on: rows[(j - first) * n + i].
  std::vector<LineTrail::MappedPoint> rows(lean ? n * std::min(n, kLeanRows) : 0);
  for (std::size_t j = 0; j < n; ++j) {
    const LineTrail::MappedPoint* row = &table[j];
    std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(n);
    if (lean) {
      const std::size_t first = j / kLeanRows * kLeanRows;
      if (j == first) {
        for (std::size_t i = 0; i < n; ++i) {
          for (std::size_t r = first; r < std::min(n, first + kLeanRows); ++r) {
            gridPoint(i, r, rows[(r - first) * n + i]);
          }
        }
      }
      row = &rows[(j - first) * n];
      stride = 1;
    }
    trail.moveTo(pointAt(0, ys[j], 0));
    trail.lineThrough(row, n, stride);
    trail.lineTo(pointAt(xs[n - 1], ys[j], 0));
    screen.keepAlive();
  }
  gridX = xs[n - 1];
  gridY = ys[n - 1];
}

// What penTo draws: each point mapped to the screen once, "ma" a move and any other a line, along
// the trail.
auto penAlong(const ProjectionTrig& trig, const PlateData& plate, LineTrail& trail) {
  return [&trig, &plate, &trail](std::string_view command, float x, float y, float z) {
    const Point at = isometricPoint(trig, plate, x, y, z);
    if (command == "ma") {
      trail.moveTo(at);
    } else {
      trail.lineTo(at);
    }
  };
}

}  // namespace

void setUpSurfacePlot(ScreenDevice& screen, const PlateData& plate, IsoProjection& projection,
                      float clear, float x1, float y1, float x2, float y2) {
  projection.isoAngleX = kIsoAngle;
  projection.isoAngleY = kIsoAngle;

  const ProjectionTrig trig(projection);
  const double cosX = trig.cosX, cosY = trig.cosY, sinX = trig.sinX, sinY = trig.sinY;
  // The window is centred on the projected plate centre and depends on the sides only, so every
  // plot of the same plate shares it and overlaid plots line up.
  const float halfSpan = toSingle((cosX * plate.sideA + cosY * plate.sideB) / 2);
  const float centreX = toSingle(halfSpan - cosY * plate.sideB);
  const float centreY = toSingle((sinX * plate.sideA + sinY * plate.sideB) / 2);
  const double aspect = kWindowAspect;
  const float left = toSingle(centreX - aspect * halfSpan);
  const float bottom = toSingle(static_cast<double>(centreY) - halfSpan);
  const float right = toSingle(centreX + aspect * halfSpan);
  const float top = toSingle(static_cast<double>(centreY) + halfSpan);

  screen.setView(static_cast<float>(wholeNumber(x1)), static_cast<float>(wholeNumber(y1)),
                 static_cast<float>(wholeNumber(x2)), static_cast<float>(wholeNumber(y2)));
  screen.setWindow(left, bottom, right, top);
  if (clear != 0) screen.fillBox(Point{left, bottom}, Point{right, top}, Colour::Black);
}

void traceSurface(ScreenDevice& screen, SharedRecords& records, std::string_view name,
                  const PenSink& pen) {
  const PlateData& plate = records.plate;
  traceOutline(plate, pen);

  const HeightSource source = heightSourceFor(records.grids, name);
  const float divisions = plate.divisions;

  // Each line rises from the base at one edge, follows the surface and drops back at the other.
  for (CountedLoop i{0, divisions}; i.running(); i.advance()) {
    records.gridX = gridCoordinate(i.counter, plate.sideA, divisions);
    const std::int64_t column = gridIndex(i.counter);
    pen("ma", records.gridX, 0, 0);
    for (CountedLoop j{0, divisions}; j.running(); j.advance()) {
      records.gridY = gridCoordinate(j.counter, plate.sideB, divisions);
      pen("da", records.gridX, records.gridY, heightAt(source, column, gridIndex(j.counter)));
    }
    pen("da", records.gridX, records.gridY, 0);
    screen.keepAlive();  // a fine grid takes a while to draw: the window stays responsive
  }
  for (CountedLoop j{0, divisions}; j.running(); j.advance()) {
    records.gridY = gridCoordinate(j.counter, plate.sideB, divisions);
    const std::int64_t row = gridIndex(j.counter);
    pen("ma", 0, records.gridY, 0);
    for (CountedLoop i{0, divisions}; i.running(); i.advance()) {
      records.gridX = gridCoordinate(i.counter, plate.sideA, divisions);
      pen("da", records.gridX, records.gridY, heightAt(source, gridIndex(i.counter), row));
    }
    pen("da", records.gridX, records.gridY, 0);
    screen.keepAlive();
  }
}

bool drawTabledSurface(ScreenDevice& screen, const PlateData& plate, const ResultGrids& grids,
                       const IsoProjection& projection, std::string_view name, bool lean,
                       float& gridX, float& gridY) {
  // The counters of the plot's loops from 0 to divisions, the same for its columns and its rows.
  const std::vector<float> counters = countedValues(0, plate.divisions, 1, kTabledCounters + 1);
  if (counters.size() > kTabledCounters) return false;
  // What penTo draws, with the projection's sines and cosines taken once and each point mapped to
  // the screen once.
  const ProjectionTrig trig(projection);
  LineTrail trail(screen);
  traceOutline(plate, penAlong(trig, plate, trail));
  traceTabled(screen, plate, heightSourceFor(grids, name), counters, trig, trail, lean, gridX,
              gridY);
  return true;
}

void plotSurface(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection,
                 std::string_view name, float clear, float x1, float y1, float x2, float y2) {
  setUpSurfacePlot(screen, records.plate, projection, clear, x1, y1, x2, y2);
  if (drawTabledSurface(screen, records.plate, records.grids, projection, name, false,
                        records.gridX, records.gridY)) {
    return;
  }
  const ProjectionTrig trig(projection);
  LineTrail trail(screen);
  traceSurface(screen, records, name, penAlong(trig, records.plate, trail));
}

}  // namespace placas

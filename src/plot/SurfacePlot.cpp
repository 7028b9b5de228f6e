#include "plot/SurfacePlot.h"

#include <cmath>
#include <cstdint>

#include "platform/LineTrail.h"
#include "platform/Single.h"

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

// The Total value at grid point (i, j), scaled and stored in single. The counters come from the
// plot's own loops; a point beyond the grid (grids created for another `divisions`) is taken at
// the base plane rather than read out of bounds.
void updateHeight(const HeightSource& source, float i, float j, float& z) {
  if (source.grid == nullptr) return;
  const std::int64_t column = wholeNumber(i, -1);
  const std::int64_t row = wholeNumber(j, -1);
  const std::int64_t points = source.grid->points;
  if (column < 0 || column >= points || row < 0 || row >= points) {
    z = 0;
    return;
  }
  const float value = source.grid->at(static_cast<int>(column), static_cast<int>(row), 0);
  z = toSingle(value * source.factor);
}

// Grid coordinate of index `index` along a side. With divisions 0 this is 0 / 0, a NaN that the
// screen does not draw, so only the outline shows.
float gridCoordinate(float index, float side, float divisions) {
  return toSingle(static_cast<double>(index) * side / divisions);
}

// Sets the projection angles, the viewport and the window, clears the box when asked.
void setUpPlot(ScreenDevice& screen, const PlateData& plate, IsoProjection& projection, float clear,
               float x1, float y1, float x2, float y2) {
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
  if (clear != 0) screen.fillBox(Point{left, bottom}, Point{right, top}, 7);
}

// The outline and the grid lines, every stroke sent to pen(command, x, y, z).
template <class Pen>
void traceSurface(ScreenDevice& screen, SharedRecords& records, std::string_view name, Pen&& pen) {
  const PlateData& plate = records.plate;
  pen("ma", 0, 0, 0);
  pen("da", plate.sideA, 0, 0);
  pen("da", plate.sideA, plate.sideB, 0);
  pen("da", 0, plate.sideB, 0);
  pen("da", 0, 0, 0);

  const HeightSource source = heightSourceFor(records.grids, name);
  const float divisions = plate.divisions;
  float z = 0;

  // Each line rises from the base at one edge, follows the surface and drops back at the other.
  for (CountedLoop i{0, divisions}; i.running(); i.advance()) {
    records.gridX = gridCoordinate(i.counter, plate.sideA, divisions);
    pen("ma", records.gridX, 0, 0);
    for (CountedLoop j{0, divisions}; j.running(); j.advance()) {
      records.gridY = gridCoordinate(j.counter, plate.sideB, divisions);
      updateHeight(source, i.counter, j.counter, z);
      pen("da", records.gridX, records.gridY, z);
    }
    pen("da", records.gridX, records.gridY, 0);
    screen.keepAlive();  // a fine grid takes a while to draw: the window stays responsive
  }
  for (CountedLoop j{0, divisions}; j.running(); j.advance()) {
    records.gridY = gridCoordinate(j.counter, plate.sideB, divisions);
    pen("ma", 0, records.gridY, 0);
    for (CountedLoop i{0, divisions}; i.running(); i.advance()) {
      records.gridX = gridCoordinate(i.counter, plate.sideA, divisions);
      updateHeight(source, i.counter, j.counter, z);
      pen("da", records.gridX, records.gridY, z);
    }
    pen("da", records.gridX, records.gridY, 0);
    screen.keepAlive();
  }
}

}  // namespace

void plotSurface(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection,
                 std::string_view name, float clear, float x1, float y1, float x2, float y2) {
  setUpPlot(screen, records.plate, projection, clear, x1, y1, x2, y2);
  // What penTo draws, with the projection's sines and cosines taken once and each point mapped to
  // the screen once.
  const ProjectionTrig trig(projection);
  LineTrail trail(screen);
  traceSurface(screen, records, name, [&](std::string_view command, float x, float y, float z) {
    const Point at = isometricPoint(trig, records.plate, x, y, z);
    if (command == "ma") {
      trail.moveTo(at);
    } else {
      trail.lineTo(at);
    }
  });
}

void plotSurface(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection,
                 std::string_view name, float clear, float x1, float y1, float x2, float y2,
                 const PenSink& pen) {
  setUpPlot(screen, records.plate, projection, clear, x1, y1, x2, y2);
  traceSurface(screen, records, name, pen);
}

}  // namespace placas

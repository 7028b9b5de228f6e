#include "plot/IsometricPen.h"

#include <cmath>

#include "platform/Single.h"

namespace placas {

namespace {

float projectX(const ProjectionTrig& trig, float x, float y) {
  return toSingle(trig.cosX * x - trig.cosY * y);
}

float projectY(const ProjectionTrig& trig, const PlateData& plate, float x, float y) {
  return toSingle((static_cast<double>(plate.sideA) - x) * trig.sinX +
                  (static_cast<double>(plate.sideB) - y) * trig.sinY);
}

}  // namespace

ProjectionTrig::ProjectionTrig(const IsoProjection& projection)
    : cosX(std::cos(static_cast<double>(projection.isoAngleX))),
      cosY(std::cos(static_cast<double>(projection.isoAngleY))),
      sinX(std::sin(static_cast<double>(projection.isoAngleX))),
      sinY(std::sin(static_cast<double>(projection.isoAngleY))) {}

float projectX(const IsoProjection& projection, const PlateData& /*plate*/, float x, float y) {
  return projectX(ProjectionTrig(projection), x, y);
}

float projectY(const IsoProjection& projection, const PlateData& plate, float x, float y) {
  return projectY(ProjectionTrig(projection), plate, x, y);
}

void penTo(ScreenDevice& screen, const IsoProjection& projection, const PlateData& plate,
           std::string_view command, float x, float y, float z) {
  penTo(screen, ProjectionTrig(projection), plate, command, x, y, z);
}

void penTo(ScreenDevice& screen, const ProjectionTrig& trig, const PlateData& plate,
           std::string_view command, float x, float y, float z) {
  const float px = projectX(trig, x, y);
  // The base projection is stored before the height is added, so both roundings happen.
  const float baseY = projectY(trig, plate, x, y);
  const float py = toSingle(static_cast<double>(z) + baseY);
  if (command == "ma") {
    screen.plotPoint(Point{px, py});
  } else if (command == "da") {
    screen.lineTo(Point{px, py}, -1);
  }
}

}  // namespace placas

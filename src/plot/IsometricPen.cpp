#include "plot/IsometricPen.h"

#include <cmath>

namespace placas {

ProjectionTrig::ProjectionTrig(const IsoProjection& projection)
    : cosX(std::cos(static_cast<double>(projection.isoAngleX))),
      cosY(std::cos(static_cast<double>(projection.isoAngleY))),
      sinX(std::sin(static_cast<double>(projection.isoAngleX))),
      sinY(std::sin(static_cast<double>(projection.isoAngleY))) {}

float projectX(const IsoProjection& projection, const PlateData& /*plate*/, float x, float y) {
  return isometricX(ProjectionTrig(projection), x, y);
}

float projectY(const IsoProjection& projection, const PlateData& plate, float x, float y) {
  return isometricBaseY(ProjectionTrig(projection), plate, x, y);
}

void penTo(ScreenDevice& screen, const IsoProjection& projection, const PlateData& plate,
           std::string_view command, float x, float y, float z) {
  penTo(screen, ProjectionTrig(projection), plate, command, x, y, z);
}

void penTo(ScreenDevice& screen, const ProjectionTrig& trig, const PlateData& plate,
           std::string_view command, float x, float y, float z) {
  const Point at = isometricPoint(trig, plate, x, y, z);
  if (command == "ma") {
    screen.plotPoint(at);
  } else if (command == "da") {
    screen.lineTo(at, -1);
  }
}

}  // namespace placas

#include "plot/IsometricPen.h"

#include <cmath>

#include "platform/Single.h"

namespace placas {

float projectX(const IsoProjection& projection, const PlateData& /*plate*/, float x, float y) {
  return toSingle(std::cos(static_cast<double>(projection.isoAngleX)) * x -
                  std::cos(static_cast<double>(projection.isoAngleY)) * y);
}

float projectY(const IsoProjection& projection, const PlateData& plate, float x, float y) {
  return toSingle(
      (static_cast<double>(plate.sideA) - x) * std::sin(static_cast<double>(projection.isoAngleX)) +
      (static_cast<double>(plate.sideB) - y) * std::sin(static_cast<double>(projection.isoAngleY)));
}

void penTo(ScreenDevice& screen, const IsoProjection& projection, const PlateData& plate,
           std::string_view command, float x, float y, float z) {
  const float px = projectX(projection, plate, x, y);
  // The base projection is stored before the height is added, so both roundings happen.
  const float baseY = projectY(projection, plate, x, y);
  const float py = toSingle(static_cast<double>(z) + baseY);
  if (command == "ma") {
    screen.plotPoint(Point{px, py});
  } else if (command == "da") {
    screen.lineTo(Point{px, py}, -1);
  }
}

}  // namespace placas

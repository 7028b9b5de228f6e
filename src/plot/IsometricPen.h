#pragma once
// The oblique projection of plate space onto the plot window, and the pen through which every
// line of the result plots is drawn.

#include <string_view>

#include "core/SharedRecords.h"
#include "platform/ScreenDevice.h"
#include "platform/Single.h"

namespace placas {

// The two projection angles, in radians. The surface plot sets them at the start of every plot
// and they keep that value until the next one; the owner passes them to the plot and the pen.
struct IsoProjection {
  float isoAngleX = 0;  // goes with the plate's x
  float isoAngleY = 0;  // goes with the plate's y
};

// The sines and cosines of a projection's angles, worked out once for all the points of a plot.
struct ProjectionTrig {
  explicit ProjectionTrig(const IsoProjection& projection);
  double cosX, cosY, sinX, sinY;
};

// projectX and projectY below, with the projection's sines and cosines given.
inline float isometricX(const ProjectionTrig& trig, float x, float y) {
  return toSingle(trig.cosX * x - trig.cosY * y);
}

inline float isometricBaseY(const ProjectionTrig& trig, const PlateData& plate, float x, float y) {
  return toSingle((static_cast<double>(plate.sideA) - x) * trig.sinX +
                  (static_cast<double>(plate.sideB) - y) * trig.sinY);
}

// The logical point of plate point (x, y) raised by z, as the pen draws it. The base projection is
// stored before the height is added, so both roundings happen.
inline Point isometricPoint(const ProjectionTrig& trig, const PlateData& plate, float x, float y,
                            float z) {
  const float baseY = isometricBaseY(trig, plate, x, y);
  return Point{isometricX(trig, x, y), toSingle(static_cast<double>(z) + baseY)};
}

// Logical x of plate point (x, y).
float projectX(const IsoProjection& projection, const PlateData& plate, float x, float y);
// Logical y of plate point (x, y) at height 0. Measured from the far sides, so that with a
// Cartesian window the origin corner of the plate lies at the top of the picture.
float projectY(const IsoProjection& projection, const PlateData& plate, float x, float y);

// Projects (x, y) raised by z and, for "ma", plots a dot there or, for "da", draws a line to it
// from the last point, in the current colour. Any other command draws nothing and leaves the last
// point where it was. No clipping or scaling of its own: the viewport and window do that.
void penTo(ScreenDevice& screen, const IsoProjection& projection, const PlateData& plate,
           std::string_view command, float x, float y, float z);
// The same with the projection's sines and cosines given.
void penTo(ScreenDevice& screen, const ProjectionTrig& trig, const PlateData& plate,
           std::string_view command, float x, float y, float z);

}  // namespace placas

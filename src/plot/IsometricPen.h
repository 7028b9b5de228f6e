#pragma once
// The oblique projection of plate space onto the plot window, through which every point of the
// result plots is drawn. The pen that takes one point at a time (penTo, with projectX and
// projectY) is the tests' reference form, in tests/support/ReferencePen.h; the plot draws the same
// points through a line trail.

#include "model/SharedRecords.h"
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

// The logical x of plate point (x, y), and its logical y at height 0. y is measured from the far
// sides, so that with a Cartesian window the origin corner of the plate lies at the top of the
// picture.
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

}  // namespace placas

/*
 * Computes a projection's sines and cosines in double, so that isometricPoint rounds to single
 * only where it stores a result.
 */
#include "plot/IsometricPen.h"

#include <cmath>

namespace placas {

ProjectionTrig::ProjectionTrig(const IsoProjection& projection)
    : cosX(std::cos(static_cast<double>(projection.isoAngleX))),
      cosY(std::cos(static_cast<double>(projection.isoAngleY))),
      sinX(std::sin(static_cast<double>(projection.isoAngleX))),
      sinY(std::sin(static_cast<double>(projection.isoAngleY))) {}

}  // namespace placas

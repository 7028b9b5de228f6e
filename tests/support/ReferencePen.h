#pragma once
// The pen and the surface plot as their description draws them, one point at a time: the general
// forms that the plot's line trail and table of points are compared with, pixel for pixel and bit
// for bit (SurfacePlotForms.*). The program itself never draws through them.

#include <string_view>

#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"
#include "plot/IsometricPen.h"
#include "plot/SurfacePlot.h"

namespace placas::testing {

// Logical x of plate point (x, y).
float projectX(const IsoProjection& projection, const PlateData& plate, float x, float y);
// Logical y of plate point (x, y) at height 0, measured from the far sides.
float projectY(const IsoProjection& projection, const PlateData& plate, float x, float y);

// Projects (x, y) raised by z and, for "ma", plots a dot there or, for "da", draws a line to it
// from the last point, in the current colour. Any other command draws nothing and leaves the last
// point where it was. No clipping or scaling of its own: the viewport and window do that.
void penTo(ScreenDevice& screen, const IsoProjection& projection, const PlateData& plate,
           std::string_view command, float x, float y, float z);

// plotSurface's set-up, then every stroke of its outline and grid lines sent to `pen` instead of
// the line trail.
void plotSurfaceThrough(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection,
                        std::string_view name, float clear, const PixelRect& box,
                        const PenSink& pen);

}  // namespace placas::testing

#pragma once
// One result quantity of the Total case as an isometric wire-frame surface inside a box of the
// screen: the plate outline on its base plane, then a line over the surface for every grid column
// and every grid row.

#include <functional>
#include <string_view>

#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"
#include "plot/IsometricPen.h"

namespace placas {

// Where the plot sends its pen strokes, in plate space: command, x, y, height.
using PenSink = std::function<void(std::string_view command, float x, float y, float z)>;

// Plots grid `name` ("Mx", "My", "Mxy", "Qx", "Qy", "w" or "qf"; any other text gives a flat grid)
// in the current colour, in the pixel box (x1, y1)-(x2, y2), clearing the box first when `clear`
// is not 0. Sets the projection angles, the viewport and the window, and leaves them set; leaves
// gridX and gridY at the last grid point drawn. No scaling: values outside the window are clipped.
void plotSurface(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection,
                 std::string_view name, float clear, float x1, float y1, float x2, float y2);

// plotSurface's two stages, for grids too fine for its table of points and for the tests' plot
// stroke by stroke. The first sets the projection angles, the viewport and the window, and clears
// the box when `clear` is not 0.
void setUpSurfacePlot(ScreenDevice& screen, const PlateData& plate, IsoProjection& projection,
                      float clear, float x1, float y1, float x2, float y2);
// The second sends the outline and the grid lines to `pen`, one stroke at a time, and leaves gridX
// and gridY at the last grid point; the screen is only kept alive between lines. It is the
// reference form of the table of points plotSurface draws through: a change to one of them alone
// fails SurfacePlotForms.DrawTheSamePixelsAndStateAsPenToOnRandomPlates, and beyond the table
// SurfacePlotForms.GridsTooFineForTheTableAreDrawnAsPenToDrawsThem.
void traceSurface(ScreenDevice& screen, SharedRecords& records, std::string_view name,
                  const PenSink& pen);

// What plotSurface draws once the box is set up, on `screen` as set up, reading only the plate and
// the grids: the last grid point drawn is left in gridX and gridY. `lean`: with a few rows of the
// grid's points kept at a time rather than all, each point mapped twice, for a plot drawn beside
// others (the same pixels and state). False, with nothing drawn, for a grid too fine for the table
// of points, which only plotSurface itself draws.
bool drawTabledSurface(ScreenDevice& screen, const PlateData& plate, const ResultGrids& grids,
                       const IsoProjection& projection, std::string_view name, bool lean,
                       float& gridX, float& gridY);

}  // namespace placas

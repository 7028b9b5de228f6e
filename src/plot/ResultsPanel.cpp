#include "plot/ResultsPanel.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "plot/SurfacePlot.h"
#include "ui/MainScreenLayout.h"

namespace placas {

namespace {

constexpr Colour kSurfaceColour = Colour::LightCyan;
constexpr Colour kLoadColour = Colour::Green;

}  // namespace

void showResults(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection) {
  // Left column top to bottom, then the right one: the frames' own order.
  for (const ResultFrame& frame : resultFrames) {
    const LayoutBox view = plotViewport(frame);
    screen.setColor(kSurfaceColour);
    plotSurface(screen, records, projection, frame.gridKey, 1, view.left, view.top, view.right,
                view.bottom);
  }
  // Over the deflection, without clearing: both plots share the window of the plate, so their
  // base outlines coincide.
  const LayoutBox deflection = plotViewport(kDeflectionFrame);
  screen.setColor(kLoadColour);
  plotSurface(screen, records, projection, "qf", 0, deflection.left, deflection.top,
              deflection.right, deflection.bottom);
}

}  // namespace placas

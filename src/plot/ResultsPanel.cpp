#include "plot/ResultsPanel.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "core/MainScreenLayout.h"
#include "plot/SurfacePlot.h"

namespace placas {

namespace {

// Box k = column * 3 + row; the main screen captions box 2 "Txy" and box 5 "w/q".
constexpr std::array<std::string_view, 6> kBoxKeys = {"Mx", "Qx", "Mxy", "My", "Qy", "w"};

constexpr float kSurfaceColour = 11;
constexpr float kLoadColour = 2;

}  // namespace

void showResults(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection) {
  // Left column top to bottom, then the right one: the frames' own order.
  for (std::size_t box = 0; box < resultFrames.size(); ++box) {
    const LayoutBox view = plotViewport(resultFrames[box]);
    screen.setColor(kSurfaceColour);
    plotSurface(screen, records, projection, kBoxKeys[box], 1, view.left, view.top, view.right,
                view.bottom);
  }
  // Over the deflection, without clearing: both plots share the window of the plate, so their
  // base outlines coincide.
  const LayoutBox deflection = plotViewport(resultFrames[5]);
  screen.setColor(kLoadColour);
  plotSurface(screen, records, projection, "qf", 0, deflection.left, deflection.top,
              deflection.right, deflection.bottom);
}

}  // namespace placas

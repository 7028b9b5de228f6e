#include "plot/ResultsPanel.h"

#include <array>
#include <string_view>

#include "platform/Single.h"
#include "plot/SurfacePlot.h"

namespace placas {

namespace {

constexpr float kBoxWidth = 220;
constexpr float kBoxHeight = 125;
constexpr float kBoxGap = 10;
constexpr float kPanelLeft = 185;
constexpr float kPanelTop = 60;
// Each plot stays this far inside its frame so that clearing a box never touches the frame.
constexpr float kInset = 3;

// Box k = column * 3 + row; the main screen captions box 2 "Txy" and box 5 "w/q".
constexpr std::array<std::string_view, 6> kBoxKeys = {"Mx", "Qx", "Mxy", "My", "Qy", "w"};

constexpr float kSurfaceColour = 11;
constexpr float kLoadColour = 2;

// The pixel corners of the plot viewport of the box in `column` (0, 1) and `row` (0 to 2).
struct BoxView {
  float x1, y1, x2, y2;
};

BoxView boxView(float column, float row) {
  const float originX = toSingle((static_cast<double>(kBoxWidth) + kBoxGap) * column + kPanelLeft);
  const float originY = toSingle((static_cast<double>(kBoxHeight) + kBoxGap) * row + kPanelTop);
  return {toSingle(static_cast<double>(originX) + kInset),
          toSingle(static_cast<double>(originY) + kInset),
          toSingle(static_cast<double>(kBoxWidth) - kInset + originX),
          toSingle(static_cast<double>(kBoxHeight) - kInset + originY)};
}

}  // namespace

void showResults(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection) {
  // Left column top to bottom, then the right one.
  for (float column = 0; column <= 1; column = toSingle(static_cast<double>(column) + 1)) {
    for (float row = 0; row <= 2; row = toSingle(static_cast<double>(row) + 1)) {
      const BoxView box = boxView(column, row);
      const std::string_view key =
          kBoxKeys[static_cast<std::size_t>(wholeNumber(column * 3 + row))];
      screen.setColor(kSurfaceColour);
      plotSurface(screen, records, projection, key, 1, box.x1, box.y1, box.x2, box.y2);
    }
  }
  // Over the deflection, without clearing: both plots share the window of the plate, so their
  // base outlines coincide.
  const BoxView deflection = boxView(1, 2);
  screen.setColor(kLoadColour);
  plotSurface(screen, records, projection, "qf", 0, deflection.x1, deflection.y1, deflection.x2,
              deflection.y2);
}

}  // namespace placas

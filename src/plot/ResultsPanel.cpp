#include "plot/ResultsPanel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "plot/SurfacePlot.h"
#include "ui/MainScreenLayout.h"

namespace placas {

namespace {

constexpr Colour kSurfaceColour = Colour::LightCyan;
constexpr Colour kLoadColour = Colour::Green;

// One plot of the panel: its grid, whether its box is cleared first, the box and the colour.
struct PanelPlot {
  std::string_view name;
  float clear;
  LayoutBox view;
  Colour colour;
};

// Left column top to bottom, then the right one (the frames' own order); then the load, over the
// deflection without clearing it: both plots share the window of the plate, so their base outlines
// coincide.
std::array<PanelPlot, 7> panelPlots() {
  std::array<PanelPlot, 7> plots{};
  for (std::size_t k = 0; k < resultFrames.size(); ++k) {
    plots[k] = {resultFrames[k].gridKey, 1, plotViewport(resultFrames[k]), kSurfaceColour};
  }
  plots[6] = {"qf", 0, plotViewport(kDeflectionFrame), kLoadColour};
  return plots;
}

// Below this many grid points a plot takes less time than handing it to a thread.
constexpr double kPointsWorthAThread = 2000;

// A pixel no plot writes: the screen's colours are 0 to 15.
constexpr std::uint8_t kUnwritten = 0xff;

// The part of a box that lies on the screen.
PixelRect onScreen(PixelRect box) {
  box.left = std::max(box.left, 0);
  box.top = std::max(box.top, 0);
  box.right = std::min(box.right, ScreenDevice::kWidth - 1);
  box.bottom = std::min(box.bottom, ScreenDevice::kHeight - 1);
  return box;
}

void plotInTurn(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection) {
  for (const PanelPlot& plot : panelPlots()) {
    screen.setColor(plot.colour);
    plotSurface(screen, records, projection, plot.name, plot.clear, plot.view.left, plot.view.top,
                plot.view.right, plot.view.bottom);
  }
}

}  // namespace

void showResults(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection,
                 WorkerPool* pool) {
  const double side = static_cast<double>(records.plate.divisions) + 1;
  const std::array<PanelPlot, 7> plots = panelPlots();
  if (pool == nullptr || pool->capacity() == 0 || !(side * side >= kPointsWorthAThread) ||
      side > 1024) {
    plotInTurn(screen, records, projection);
    return;
  }
  // Every box is set up (and cleared) here, in turn, and each plot drawn on a screen of its own,
  // every plot at once. A plot draws only inside its box, and the boxes do not meet, so each box's
  // pixels are the plots' in turn: its own box's from its screen, and the load's after the
  // deflection's. The panel's screen is left in the state the last plot leaves its own in.
  std::array<ScreenState, 7> states;
  for (std::size_t k = 0; k < plots.size(); ++k) {
    screen.setColor(plots[k].colour);
    setUpSurfacePlot(screen, records.plate, projection, plots[k].clear, plots[k].view.left,
                     plots[k].view.top, plots[k].view.right, plots[k].view.bottom);
    states[k] = screen.state;
  }
  std::array<std::unique_ptr<ScreenDevice>, 7> own;
  std::array<float, 7> gridX{}, gridY{};
  std::atomic<std::size_t> next{0};
  // A box's pixels from the plot's own screen. Each box is taken back by the thread that drew it,
  // as no other box meets it; the load's, drawn over the deflection, once the deflection's is.
  const auto takeBack = [&](std::size_t k) {
    const PixelRect view = onScreen(states[k].view);
    for (int y = view.top; y <= view.bottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * ScreenDevice::kWidth;
      for (int x = view.left; x <= view.right; ++x) {
        const std::uint8_t drawn = own[k]->pixels[row + static_cast<std::size_t>(x)];
        if (drawn != kUnwritten) screen.pixels[row + static_cast<std::size_t>(x)] = drawn;
      }
    }
  };
  const std::size_t last = plots.size() - 1;
  const auto draw = [&] {
    for (std::size_t k = next.fetch_add(1); k < plots.size(); k = next.fetch_add(1)) {
      own[k] = std::make_unique<ScreenDevice>();
      ScreenDevice& mine = *own[k];
      const PixelRect view = onScreen(states[k].view);
      for (int y = view.top; y <= view.bottom; ++y) {
        std::fill_n(mine.pixels.begin() + y * ScreenDevice::kWidth + view.left,
                    view.right - view.left + 1, kUnwritten);
      }
      mine.state = states[k];
      drawTabledSurface(mine, records.plate, records.grids, projection, plots[k].name, true,
                        gridX[k], gridY[k]);
      if (k != last) takeBack(k);
    }
  };
  {
    const WorkerPool::Job job = pool->start(static_cast<unsigned>(last), [&](unsigned) { draw(); });
    draw();
  }
  takeBack(last);
  screen.state = own.back()->state;
  records.gridX = gridX.back();
  records.gridY = gridY.back();
}

}  // namespace placas

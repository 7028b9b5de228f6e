#pragma once
// Where things stand on the main screen, in screen pixels: the blue band down the left side, the
// load entry panel that an evaluation clears, and the six outlined boxes of the result plots, two
// columns of three. Everything that draws or clears one of them derives it from here.

#include <array>
#include <string_view>

namespace placas {

// An inclusive rectangle of screen pixels, as fillBox and setView take it.
struct LayoutBox {
  float left, top, right, bottom;
};

// The blue band, from below the titles to the bottom edge.
inline constexpr LayoutBox kBlueBand{18, 15, 53, 467};

// The load entry panel with the evaluation's progress bar. Clearing it to black cuts through the
// blue band, whose piece over the same rows is then painted back.
inline constexpr LayoutBox kLoadPanelArea{0, 224, 176, 304};
inline constexpr LayoutBox kBandUnderLoadPanel{kBlueBand.left, kLoadPanelArea.top, kBlueBand.right,
                                               kLoadPanelArea.bottom};

inline constexpr int kFrameWidth = 220;
inline constexpr int kFrameHeight = 125;
inline constexpr int kFrameGap = 10;
inline constexpr int kFramesLeft = 185;
inline constexpr int kFramesTop = 60;
// A plot stays this far inside its frame, so that clearing its box never touches the outline.
inline constexpr int kPlotInset = 3;

struct ResultFrame {
  int left, top;  // top-left corner; the bottom-right one is kFrameWidth right, kFrameHeight down
  std::string_view frameLabel;
};

// Frame k = 3 * column + row.
constexpr ResultFrame frameAt(int column, int row, std::string_view label) {
  return {kFramesLeft + column * (kFrameWidth + kFrameGap),
          kFramesTop + row * (kFrameHeight + kFrameGap), label};
}

inline constexpr std::array<ResultFrame, 6> resultFrames = {{
    frameAt(0, 0, "Mx"),
    frameAt(0, 1, "Qx"),
    frameAt(0, 2, "Txy"),
    frameAt(1, 0, "My"),
    frameAt(1, 1, "Qy"),
    frameAt(1, 2, "w/q"),
}};

// The viewport in which a frame's plot is drawn and cleared.
constexpr LayoutBox plotViewport(const ResultFrame& frame) {
  return {static_cast<float>(frame.left + kPlotInset), static_cast<float>(frame.top + kPlotInset),
          static_cast<float>(frame.left + kFrameWidth - kPlotInset),
          static_cast<float>(frame.top + kFrameHeight - kPlotInset)};
}
}  // namespace placas

#pragma once
// The emulated 640 x 480 screen of 16 palette colours with its 80 x 30 text cells, its drawing
// macros and its keyboard queue. All state is visible: pixels, palette, text position, current
// colour, last point, viewport, window and macro pen.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/KeyQueue.h"
#include "platform/Presenter.h"
#include "platform/TextEnd.h"

namespace placas {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// A point in the coordinates of the current window (pixels when no window is set).
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// An inclusive rectangle of screen pixels.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool operator==(const PixelRect&) const = default;
};

// The state of the macro interpreter, kept from one drawMacro call to the next. The pen position
// itself is the screen's last point.
struct MacroPen {
  int colour = 15;
  double scale = 4;  // in quarters of a pixel per unit
  double angle = 0;  // turn angle, degrees
  bool operator==(const MacroPen&) const = default;
};

// Everything the drawing operations read and leave besides the pixels and the palette: where text
// goes next, the current colour, the last point, the viewport, the window and the macro pen. It is
// one value so that whatever puts the screen back as it was (a message over it) restores it
// whole, however it grows.
struct ScreenState {
  int textRow = 1;     // 1..30
  int textColumn = 1;  // 1..80
  int currentColour = 15;
  Point lastPoint;  // in window coordinates
  PixelRect view{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  bool windowSet = false;
  double windowLeft = 0, windowBottom = 0, windowRight = 0, windowTop = 0;
  MacroPen pen;
  bool operator==(const ScreenState&) const = default;
};

// How the current window maps logical coordinates onto the viewport's pixels, with the operands
// taken from the state once; the one place where that mapping is decided.
struct WindowMapping {
  explicit WindowMapping(const ScreenState& state)
      : windowSet(state.windowSet),
        viewLeft(state.view.left),
        viewBottom(state.view.bottom),
        viewWidth(state.view.right - state.view.left),
        viewHeight(state.view.bottom - state.view.top),
        windowLeft(state.windowLeft),
        windowBottom(state.windowBottom),
        windowWidth(state.windowRight - state.windowLeft),
        windowHeight(state.windowTop - state.windowBottom) {}

  // Logical (window) coordinates to pixel coordinates, unrounded. Without a window, logical
  // coordinates are screen pixels.
  void toPhysical(Point logical, double& px, double& py) const {
    if (!windowSet) {
      px = logical.x;
      py = logical.y;
      return;
    }
    px = viewLeft + (logical.x - windowLeft) * viewWidth / windowWidth;
    py = viewBottom - (logical.y - windowBottom) * viewHeight / windowHeight;
  }

  bool windowSet;
  double viewLeft, viewBottom, viewWidth, viewHeight;
  double windowLeft, windowBottom, windowWidth, windowHeight;
};

// The 8 x 16 glyphs of code page 437, one byte per pixel row, the leftmost pixel in the high bit.
using Glyph = std::array<std::uint8_t, 16>;
extern const std::array<Glyph, 256> kScreenFont;

class ScreenDevice {
 public:
  static constexpr int kWidth = kScreenWidth;
  static constexpr int kHeight = kScreenHeight;
  static constexpr int kRows = 30;
  static constexpr int kColumns = 80;
  // A text cell's pixels: row r, column k covers 8(k - 1)..8k - 1 across, 16(r - 1)..16r - 1 down.
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 16;

  ScreenDevice();

  // --- Screen operations ---
  void openScreen();                                            // all pixels colour 0, state reset
  void setPalette(const std::array<std::int32_t, 16>& values);  // blue*65536 + green*256 + red
  void setColor(float colour);
  void locate(float row, float column);
  void printText(std::string_view text, TextEnd end);
  void drawLine(Point from, Point to, float colour = -1);
  void drawBox(Point corner1, Point corner2, float colour = -1);
  void fillBox(Point corner1, Point corner2, float colour = -1);
  void lineTo(Point to, float colour = -1);
  void plotPoint(Point at);
  void setView(float x1, float y1, float x2, float y2);
  void resetView();
  void setWindow(float x1, float y1, float x2, float y2);
  void resetWindow();
  void drawMacro(std::string_view macro);
  // Never waits: "" when no key is waiting, one character, or a NUL and a scan-code letter.
  std::string readKey();

  // --- Keyboard and display plumbing ---
  void typeKey(std::string key);  // appends a key to the queue (key scripts, the window)
  void typeKeys(KeyQueue keys);   // appends every key of `keys`, in order
  std::size_t pendingKeys() const { return keyQueue.size(); }
  // readKey until a key comes, blocking in the presenter meanwhile.
  std::string waitKey();
  // Called during long commands: the presenter shows the progress and takes the events that came.
  void keepAlive();
  // Where the screen is shown from now on; nullptr (and a new screen): nowhere, with no keys
  // but those queued, so that a wait past the last one reads Esc.
  void attach(Presenter* shownBy) { presenter = shownBy; }
  // Told of every key readKey hands to the program (a --record file keeps them).
  void watchKeys(std::function<void(std::string_view)> watcher) { keyWatcher = std::move(watcher); }

  // --- Pixel access ---
  std::uint8_t pixel(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * kWidth + x];
  }
  // The colour (0..255, 6-bit components scaled) of palette entry `colour`.
  std::array<std::uint8_t, 3> rgbOf(int colour) const;

  // --- Visible state ---
  std::vector<std::uint8_t> pixels;  // kWidth * kHeight palette numbers
  std::array<std::int32_t, 16> palette{};
  ScreenState state;

 private:
  friend class LineTrail;
  friend class MacroInterpreter;

  void toPhysical(Point logical, double& px, double& py) const {
    WindowMapping(state).toPhysical(logical, px, py);
  }
  Point toLogical(double px, double py) const;
  int colourArgument(float colour) const;
  void setPixel(int x, int y, int colour);
  void rasterLine(double x1, double y1, double x2, double y2, int colour);
  // The pixels of the line between pixels (ax, ay) and (bx, by) of `pixels`, both in the
  // viewport, and so every pixel between them: rasterLine's steps taken as moves through the
  // pixels, untested.
  static void stepLineInView(std::uint8_t* pixels, int ax, int ay, int bx, int by, int colour);
  void fillPixels(double x1, double y1, double x2, double y2, int colour);
  void floodFill(int x, int y, int fill, int border);
  void drawGlyph(unsigned char code, int row, int column);
  void newline();

  KeyQueue keyQueue;
  // The flood fill's working space, kept between fills so that none allocates or clears more
  // than its viewport's bits.
  std::vector<std::uint64_t> fillReached;
  std::vector<std::pair<int, int>> fillPending;
  Presenter* presenter = nullptr;
  std::function<void(std::string_view)> keyWatcher;
};

inline void ScreenDevice::stepLineInView(std::uint8_t* pixels, int ax, int ay, int bx, int by,
                                         int colour) {
  const int dx = bx - ax, dy = by - ay;
  std::uint8_t* at = pixels + (static_cast<std::ptrdiff_t>(ay) * kWidth + ax);
  if (static_cast<unsigned>(dx + 1) <= 2 && static_cast<unsigned>(dy + 1) <= 2) {
    // At most a pixel each way, as most lines of a fine wire-frame are: the ends are the line.
    at[0] = static_cast<std::uint8_t>(colour);
    at[dy * kWidth + dx] = static_cast<std::uint8_t>(colour);
    return;
  }
  const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool alongX = adx >= ady;
  const int major = alongX ? adx : ady, minor = alongX ? ady : adx;
  const std::ptrdiff_t stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -kWidth : kWidth;
  const std::ptrdiff_t majorStep = alongX ? stepX : stepY, minorStep = alongX ? stepY : stepX;
  // The midpoint rule of rasterLine: 2 minor added per step against 2 major, starting at major.
  const int increment = 2 * minor;
  const int denominator = 2 * std::max(major, 1);
  int remainder = major;
  for (int k = 0; k <= major; ++k) {
    *at = static_cast<std::uint8_t>(colour);
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      at += minorStep;
    }
    at += majorStep;
  }
}

}  // namespace placas

#pragma once
// How the 640 x 480 screen fills an output of any size. A whole number of output pixels per screen
// pixel keeps every pixel a square, but between two whole scales it wastes the room (1 on a
// 1366 x 768 display, a third of its height black). So a whole scale is kept only where it fits the
// room to within 10 %; elsewhere the screen is drawn "sharp": enlarged by nearest neighbour to a
// whole scale above the size wanted, then brought down to that size by linear filtering. Inside a
// screen pixel the two agree exactly, so only a narrow band at each edge is a blend of the two
// colours: strokes keep one width (to a device pixel) and no edge is softened by more than one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace placas {

// Where the screen goes in an output of `width` x `height` pixels, and how it is drawn there.
struct ScreenFit {
  int x = 0, y = 0;  // its top left corner in the output; negative where it is cut off
  int width = 640, height = 480;
  int wholeScale = 1;  // output pixels per screen pixel; 0 where it is drawn sharp
  int prescale = 1;    // the whole scale enlarged to first; that of wholeScale when whole

  bool whole() const { return wholeScale > 0; }
  friend bool operator==(const ScreenFit&, const ScreenFit&) = default;
};

// The largest whole scale that fits where it is within 10 % of the room (or always, with
// `wholeOnly`), else the largest 4:3 size that fits, drawn sharp; centred. An output smaller than
// the screen gets it at 1, cut at the edges, so that no row or column is ever dropped.
ScreenFit fitScreen(int width, int height, bool wholeOnly);

// One output pixel along a row or a column: the screen pixel it shows, and the share of the next
// one (0 to 256, 0 where it shows only the first).
struct ScaleTap {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  std::uint16_t share = 0;
};

// The taps of `outputs` pixels showing `inputs` screen pixels enlarged first to `prescale` each.
std::vector<ScaleTap> scaleTaps(int inputs, int outputs, int prescale);

// Draws frames at one ScreenFit's size, keeping what it worked out between frames of that size.
class SharpScaler {
 public:
  // `indices` are the screen's 640 x 480 palette indices (the low 4 bits); `palette` gives each its
  // pixel value, whose four bytes are blended alike; `out` receives fit.height rows of fit.width
  // pixels, `pitch` pixels apart.
  void draw(const ScreenFit& fit, std::span<const std::uint8_t> indices,
            const std::array<std::uint32_t, 16>& palette, std::uint32_t* out, std::size_t pitch);

 private:
  ScreenFit madeFor{0, 0, 0, 0, 0, 0};
  std::vector<ScaleTap> columns, rows;
  std::vector<std::uint32_t> stretched;  // each screen row at the output's width
};

}  // namespace placas

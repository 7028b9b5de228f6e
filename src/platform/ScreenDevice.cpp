#include "platform/ScreenDevice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>

#include "platform/CodePage437.h"
#include "platform/FarClip.h"
#include "platform/FreshMemory.h"
#include "platform/KeyCodes.h"
#include "platform/PaletteValue.h"
#include "platform/Single.h"

namespace placas {

namespace {

bool finite(double a, double b) {
  return std::isfinite(a) && std::isfinite(b);
}

// The value of a macro number's text: an optional sign, digits and at most one point, with at
// least one digit. Such a text of at most 15 digits is a whole number below 2^53 divided by a
// power of ten of at most 10^15, both held exactly by a double, so the one rounding of the
// division gives the nearest double to the text, as strtod does; longer texts go to strtod.
double macroNumberValue(const std::string& text) {
  static constexpr std::array<double, 16> kPowersOfTen = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
  std::uint64_t whole = 0;
  std::size_t digits = 0, places = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (text[at] == '.') {
      point = true;
      continue;
    }
    if (++digits >= kPowersOfTen.size()) return std::strtod(text.c_str(), nullptr);
    whole = whole * 10 + static_cast<std::uint64_t>(text[at] - '0');
    if (point) ++places;
  }
  const double value = static_cast<double>(whole) / kPowersOfTen[places];
  return text[0] == '-' ? -value : value;
}

// A pixel coordinate from a finite value within the far box (or a rounding beyond its edge).
int toPixel(double v) {
  return pixelWithinFarBox(std::clamp(v, -kFarLimit, kFarLimit));
}

}  // namespace

ScreenDevice::ScreenDevice() {
  growWithPagesGiven(pixels, static_cast<std::size_t>(kWidth) * kHeight);
}

void ScreenDevice::openScreen() {
  std::fill(pixels.begin(), pixels.end(), 0);
  state = ScreenState{};
  state.lastPoint = {kWidth / 2.0, kHeight / 2.0};
}

void ScreenDevice::setPalette(const std::array<std::int32_t, 16>& values) {
  palette = values;
}

std::array<std::uint8_t, 3> ScreenDevice::rgbOf(int colour) const {
  return paletteRgb(palette[static_cast<std::size_t>(colour & 15)]);
}

int ScreenDevice::colourArgument(float colour) const {
  if (std::isnan(colour)) return state.currentColour;
  const std::int64_t c = wholeNumber(colour);
  if (c == -1) return state.currentColour;
  return static_cast<int>(c & 15);  // the device has 16 colours; other values wrap
}

void ScreenDevice::setColor(float colour) {
  if (std::isnan(colour)) return;
  state.currentColour = static_cast<int>(wholeNumber(colour) & 15);
}

void ScreenDevice::locate(float row, float column) {
  state.textRow = static_cast<int>(std::clamp<std::int64_t>(wholeNumber(row, 1), 1, kRows));
  state.textColumn =
      static_cast<int>(std::clamp<std::int64_t>(wholeNumber(column, 1), 1, kColumns));
}

// --- Text ---

void ScreenDevice::drawGlyph(unsigned char code, int row, int column) {
  const Glyph& glyph = kScreenFont[code];
  const int x0 = kCellWidth * (column - 1);
  const int y0 = kCellHeight * (row - 1);
  const auto ink = static_cast<std::uint8_t>(state.currentColour);
  for (int r = 0; r < kCellHeight; ++r) {
    std::uint8_t* line = &pixels[static_cast<std::size_t>(y0 + r) * kWidth + x0];
    const std::uint8_t bits = glyph[static_cast<std::size_t>(r)];
    for (int c = 0; c < kCellWidth; ++c) line[c] = (bits & (0x80 >> c)) ? ink : 0;
  }
}

void ScreenDevice::newline() {
  state.textColumn = 1;
  if (state.textRow < kRows)
    ++state.textRow;  // the last row scrolls nothing: the position stays there
}

void ScreenDevice::printText(std::string_view text, TextEnd end) {
  auto put = [this](unsigned char code) {
    // A text that runs past column 80 goes on at the start of the next row.
    if (state.textColumn > kColumns) newline();
    drawGlyph(code, state.textRow, state.textColumn);
    ++state.textColumn;
  };
  for (char c : text) put(static_cast<unsigned char>(c));
  switch (end) {
    case TextEnd::Newline:
      newline();
      break;
    case TextEnd::Stay:
      break;
    case TextEnd::NextZone: {
      const int onLine = state.textColumn - 1;
      const int blanks = kZoneWidth - onLine % kZoneWidth;
      for (int b = 0; b < blanks; ++b) put(' ');
      break;
    }
  }
}

// --- Coordinates ---

Point ScreenDevice::toLogical(double px, double py) const {
  if (!state.windowSet) return {px, py};
  return {state.windowLeft + (px - state.view.left) * (state.windowRight - state.windowLeft) /
                                 (state.view.right - state.view.left),
          state.windowBottom + (state.view.bottom - py) * (state.windowTop - state.windowBottom) /
                                   (state.view.bottom - state.view.top)};
}

void ScreenDevice::setView(float x1, float y1, float x2, float y2) {
  auto pin = [](float v, int limit) {
    return static_cast<int>(std::clamp<std::int64_t>(wholeNumber(v), 0, limit));
  };
  const int ax = pin(x1, kWidth - 1), bx = pin(x2, kWidth - 1);
  const int ay = pin(y1, kHeight - 1), by = pin(y2, kHeight - 1);
  state.view = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

void ScreenDevice::resetView() {
  state.view = {0, 0, kWidth - 1, kHeight - 1};
}

void ScreenDevice::setWindow(float x1, float y1, float x2, float y2) {
  state.windowSet = true;
  state.windowLeft = x1;
  state.windowBottom = y1;
  state.windowRight = x2;
  state.windowTop = y2;
}

void ScreenDevice::resetWindow() {
  state.windowSet = false;
  state.windowLeft = state.windowBottom = state.windowRight = state.windowTop = 0;
}

// --- Drawing ---

void ScreenDevice::setPixel(int x, int y, int colour) {
  if (!state.view.contains(x, y)) return;
  pixels[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(colour);
}

void ScreenDevice::rasterLine(double x1, double y1, double x2, double y2, int colour) {
  if (!finite(x1, y1) || !finite(x2, y2)) return;
  if (!clipToFarBoxQuickly(x1, y1, x2, y2)) return;
  const std::int64_t ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  if (state.view.contains(static_cast<int>(ax), static_cast<int>(ay)) &&
      state.view.contains(static_cast<int>(bx), static_cast<int>(by))) {
    stepLineInView(pixels.data(), static_cast<int>(ax), static_cast<int>(ay), static_cast<int>(bx),
                   static_cast<int>(by), colour);
    return;
  }
  // Otherwise the same steps, tested against the viewport.
  const std::int64_t dx = bx - ax, dy = by - ay;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool alongX = adx >= ady;
  const std::int64_t major = alongX ? adx : ady, minor = alongX ? ady : adx;
  const std::int64_t majorStart = alongX ? ax : ay, minorStart = alongX ? ay : ax;
  const int majorSign = (alongX ? dx : dy) < 0 ? -1 : 1;
  const int minorSign = (alongX ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t increment = major == 0 ? 0 : 2 * minor;
  const std::int64_t denominator = 2 * std::max<std::int64_t>(major, 1);
  // Only the steps whose major coordinate lies in the viewport can show: at most 640 of them.
  const std::int64_t low = alongX ? state.view.left : state.view.top,
                     high = alongX ? state.view.right : state.view.bottom;
  std::int64_t kFirst = 0, kLast = major;
  if (majorSign > 0) {
    kFirst = std::max<std::int64_t>(kFirst, low - majorStart);
    kLast = std::min<std::int64_t>(kLast, high - majorStart);
  } else {
    kFirst = std::max<std::int64_t>(kFirst, majorStart - high);
    kLast = std::min<std::int64_t>(kLast, majorStart - low);
  }
  if (kFirst > kLast) return;
  // The pixel nearest the ideal line at step k is `offset` minor steps along, offset being
  // (2 k minor + major) / (2 major) rounded down (midpoint rule, halves away from the start). It
  // is divided once, at the first step shown, then carried: each step adds 2 minor, at most
  // 2 major, to the numerator, so the quotient grows by at most one.
  const std::int64_t first = major == 0 ? 0 : 2 * kFirst * minor + major;
  // A line that starts in the viewport starts at offset 0 with `first` (< denominator) left over.
  std::int64_t offset = kFirst == 0 ? 0 : first / denominator;
  std::int64_t remainder = kFirst == 0 ? first : first % denominator;
  for (std::int64_t k = kFirst; k <= kLast; ++k) {
    const std::int64_t a = majorStart + majorSign * k;
    const std::int64_t b = minorStart + minorSign * offset;
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++offset;
    }
    const std::int64_t x = alongX ? a : b, y = alongX ? b : a;
    if (state.view.contains(static_cast<int>(x), static_cast<int>(y))) {
      pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(colour);
    }
  }
}

void ScreenDevice::fillPixels(double x1, double y1, double x2, double y2, int colour) {
  if (!finite(x1, y1) || !finite(x2, y2)) return;
  const int left = std::max(std::min(toPixel(x1), toPixel(x2)), state.view.left);
  const int right = std::min(std::max(toPixel(x1), toPixel(x2)), state.view.right);
  const int top = std::max(std::min(toPixel(y1), toPixel(y2)), state.view.top);
  const int bottom = std::min(std::max(toPixel(y1), toPixel(y2)), state.view.bottom);
  for (int y = top; y <= bottom; ++y) {
    if (left > right) break;
    std::uint8_t* line = &pixels[static_cast<std::size_t>(y) * kWidth];
    std::fill(line + left, line + right + 1, static_cast<std::uint8_t>(colour));
  }
}

void ScreenDevice::drawLine(Point from, Point to, float colour) {
  double x1, y1, x2, y2;
  toPhysical(from, x1, y1);
  toPhysical(to, x2, y2);
  rasterLine(x1, y1, x2, y2, colourArgument(colour));
  state.lastPoint = to;
}

void ScreenDevice::drawBox(Point corner1, Point corner2, float colour) {
  double x1, y1, x2, y2;
  toPhysical(corner1, x1, y1);
  toPhysical(corner2, x2, y2);
  const int c = colourArgument(colour);
  rasterLine(x1, y1, x2, y1, c);
  rasterLine(x2, y1, x2, y2, c);
  rasterLine(x2, y2, x1, y2, c);
  rasterLine(x1, y2, x1, y1, c);
  state.lastPoint = corner2;
}

void ScreenDevice::fillBox(Point corner1, Point corner2, float colour) {
  double x1, y1, x2, y2;
  toPhysical(corner1, x1, y1);
  toPhysical(corner2, x2, y2);
  fillPixels(x1, y1, x2, y2, colourArgument(colour));
  state.lastPoint = corner2;
}

void ScreenDevice::lineTo(Point to, float colour) {
  drawLine(state.lastPoint, to, colour);
}

void ScreenDevice::plotPoint(Point at) {
  double x, y;
  toPhysical(at, x, y);
  if (finite(x, y) && std::abs(x) < kFarLimit && std::abs(y) < kFarLimit) {
    setPixel(toPixel(x), toPixel(y), state.currentColour);
  }
  state.lastPoint = at;
}

// 4-connected, so a fill never leaks through a diagonal gap of a closed outline. What is filled is
// the region of the start's neighbours as they were, so pixels already of the fill's colour are
// crossed too: a bit per viewport pixel says which have been reached. The region is taken a run
// of a row at a time, each run seeding the runs that touch it in the rows above and below.
void ScreenDevice::floodFill(int x, int y, int fill, int border) {
  const PixelRect view = state.view;
  if (!view.contains(x, y)) return;
  const std::size_t width = static_cast<std::size_t>(view.right - view.left + 1);
  const std::size_t height = static_cast<std::size_t>(view.bottom - view.top + 1);
  // The bits are all clear between fills: each fill clears the rows it reached when it ends, so
  // that a small fill on a large viewport clears little.
  growWithPagesGiven(fillReached, (width * height + 63) / 64);
  struct ClearReached {
    std::vector<std::uint64_t>& bits;
    std::size_t first, last;  // words that may hold a reached bit
    ~ClearReached() {
      if (first <= last) std::fill(bits.begin() + first, bits.begin() + last + 1, 0);
    }
  } reached{fillReached, fillReached.size(), 0};
  std::uint64_t* const bits = fillReached.data();
  const auto wall = static_cast<std::uint8_t>(border);
  // A row of the region: its pixels and the bit of its column view.left.
  struct Row {
    std::uint8_t* pixels;
    std::size_t firstBit;
  };
  const auto rowAt = [&](int py) {
    return Row{&pixels[static_cast<std::size_t>(py) * kWidth],
               static_cast<std::size_t>(py - view.top) * width};
  };
  const auto bitAt = [&](const Row& r, int px) {
    return r.firstBit + static_cast<std::size_t>(px - view.left);
  };
  // Not yet reached and not of the border's colour: part of the region.
  const auto open = [&](const Row& r, int px) {
    const std::size_t bit = bitAt(r, px);
    return (bits[bit / 64] >> (bit % 64) & 1) == 0 && r.pixels[px] != wall;
  };
  // The first pixel from px to limit whose bit is `set` (reached, or not), or limit + 1; a word
  // of bits at a time.
  const auto nextWithBit = [&](const Row& r, int px, int limit, bool set) {
    const std::size_t end = bitAt(r, limit);
    for (std::size_t bit = bitAt(r, px); bit <= end;) {
      const std::uint64_t word = set ? bits[bit / 64] : ~bits[bit / 64];
      if (const std::uint64_t ahead = word >> (bit % 64); ahead != 0) {
        bit += static_cast<std::size_t>(std::countr_zero(ahead));
        return bit <= end ? px + static_cast<int>(bit - bitAt(r, px)) : limit + 1;
      }
      bit = (bit / 64 + 1) * 64;
    }
    return limit + 1;
  };
  // The last pixel, up to limit, of the open run that starts at px (which is open).
  const auto runEnd = [&](const Row& r, int px, int limit) {
    const int stop = nextWithBit(r, px, limit, true);
    const void* border = std::memchr(r.pixels + px, wall, static_cast<std::size_t>(stop - px));
    return border == nullptr
               ? stop - 1
               : static_cast<int>(static_cast<const std::uint8_t*>(border) - r.pixels) - 1;
  };
  fillPending.clear();
  fillPending.push_back({x, y});
  while (!fillPending.empty()) {
    const auto [seedX, seedRow] = fillPending.back();
    fillPending.pop_back();
    const Row row = rowAt(seedRow);
    if (!open(row, seedX)) continue;
    int first = seedX, last = seedX;
    while (first > view.left && open(row, first - 1)) --first;
    last = runEnd(row, seedX, view.right);
    // The run is reached: its bits set a word at a time, its pixels filled.
    const std::size_t firstBit = bitAt(row, first), lastBit = bitAt(row, last);
    const std::size_t firstWord = firstBit / 64, lastWord = lastBit / 64;
    const std::uint64_t head = ~std::uint64_t{0} << (firstBit % 64);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - lastBit % 64);
    if (firstWord == lastWord) {
      bits[firstWord] |= head & tail;
    } else {
      bits[firstWord] |= head;
      std::fill(bits + firstWord + 1, bits + lastWord, ~std::uint64_t{0});
      bits[lastWord] |= tail;
    }
    reached.first = std::min(reached.first, firstWord);
    reached.last = std::max(reached.last, lastWord);
    std::fill(row.pixels + first, row.pixels + last + 1, static_cast<std::uint8_t>(fill));
    for (const int next : {seedRow - 1, seedRow + 1}) {
      if (next < view.top || next > view.bottom) continue;
      const Row beside = rowAt(next);
      // One seed for each run of open pixels next to this one.
      for (int px = nextWithBit(beside, first, last, false); px <= last;
           px = nextWithBit(beside, px, last, false)) {
        if (beside.pixels[px] == wall) {
          ++px;
          continue;
        }
        fillPending.push_back({px, next});
        px = runEnd(beside, px, last) + 1;
      }
    }
  }
}

// --- Drawing macros ---

void ScreenDevice::drawMacro(std::string_view macro) {
  std::size_t at = 0;
  auto skipBlanks = [&] {
    while (at < macro.size() && macro[at] == ' ') ++at;
  };
  // A number as numberToText writes it: an optional blank or sign, digits, one point.
  auto readNumber = [&]() -> std::optional<double> {
    skipBlanks();
    const std::size_t start = at;
    std::string text;
    if (at < macro.size() && (macro[at] == '-' || macro[at] == '+')) text += macro[at++];
    skipBlanks();
    bool digits = false, point = false;
    for (; at < macro.size(); ++at) {
      const char c = macro[at];
      if (c >= '0' && c <= '9') {
        digits = true;
      } else if (c != '.' || point) {
        break;
      }
      point = point || c == '.';
      text += c;
    }
    if (!digits) {
      at = start;
      return std::nullopt;
    }
    return macroNumberValue(text);
  };
  auto readPair = [&](double& a, double& b) {
    a = readNumber().value_or(0);
    skipBlanks();
    if (at < macro.size() && macro[at] == ',') ++at;
    b = readNumber().value_or(0);
  };

  bool blind = false;  // B: the next move draws nothing
  while (at < macro.size()) {
    const char raw = macro[at++];
    const char command = upperCased(raw);
    double fromX, fromY;
    toPhysical(state.lastPoint, fromX, fromY);
    int stepX = 0, stepY = 0;
    switch (command) {
      // clang-format off
      case 'B': blind = true; continue;
      case 'U':              stepY = -1; break;
      case 'D':              stepY = 1;  break;
      case 'L': stepX = -1;              break;
      case 'R': stepX = 1;               break;
      case 'E': stepX = 1;   stepY = -1; break;
      case 'F': stepX = 1;   stepY = 1;  break;
      case 'G': stepX = -1;  stepY = 1;  break;
      case 'H': stepX = -1;  stepY = -1; break;
      // clang-format on
      case 'M': {
        double x, y;
        readPair(x, y);
        double toX, toY;
        toPhysical({x, y}, toX, toY);
        if (!blind) rasterLine(fromX, fromY, toX, toY, state.pen.colour);
        state.lastPoint = {x, y};
        blind = false;
        continue;
      }
      case 'S':
        state.pen.scale = readNumber().value_or(state.pen.scale);
        continue;
      case 'T':
        skipBlanks();
        if (at < macro.size() && (macro[at] == 'A' || macro[at] == 'a')) ++at;
        state.pen.angle = readNumber().value_or(state.pen.angle);
        continue;
      case 'C':
        state.pen.colour =
            static_cast<int>(wholeNumber(readNumber().value_or(state.pen.colour)) & 15);
        continue;
      case 'P': {
        double fill, border;
        readPair(fill, border);
        if (finite(fromX, fromY) && std::abs(fromX) < kFarLimit && std::abs(fromY) < kFarLimit) {
          floodFill(toPixel(fromX), toPixel(fromY), static_cast<int>(wholeNumber(fill) & 15),
                    static_cast<int>(wholeNumber(border) & 15));
        }
        continue;
      }
      default:
        continue;  // blanks and anything unknown
    }
    // A move: count units of scale/4 pixels, turned by the turn angle (counter-clockwise).
    const double units = readNumber().value_or(1) * state.pen.scale / 4.0;
    double moveX = stepX * units, moveY = stepY * units;
    if (state.pen.angle != 0) {
      const double turn = state.pen.angle * std::numbers::pi / 180.0;
      const double c = std::cos(turn), s = std::sin(turn);
      const double rx = moveX * c + moveY * s;
      const double ry = -moveX * s + moveY * c;
      moveX = rx;
      moveY = ry;
    }
    const double toX = fromX + moveX, toY = fromY + moveY;
    if (!blind) rasterLine(fromX, fromY, toX, toY, state.pen.colour);
    state.lastPoint = toLogical(toX, toY);
    blind = false;
  }
}

// --- Keyboard ---

void ScreenDevice::typeKey(std::string key) {
  if (!key.empty()) keyQueue.push(key);
}

void ScreenDevice::typeKeys(KeyQueue keys) {
  if (keyQueue.empty()) {
    keyQueue = std::move(keys);
    return;
  }
  while (!keys.empty()) keyQueue.push(keys.pop());
}

std::string ScreenDevice::readKey() {
  if (keyQueue.empty() && presenter != nullptr) presenter->pumpEvents(*this, false);
  if (keyQueue.empty()) return {};
  std::string key = keyQueue.pop();
  if (keyWatcher) keyWatcher(key);
  return key;
}

std::string ScreenDevice::waitKey() {
  for (;;) {
    std::string key = readKey();
    if (!key.empty()) return key;
    // Shown nowhere, the screen has no more keys to give than those queued: Esc ends the run.
    if (presenter == nullptr) return std::string(keys::kEscape);
    presenter->present(*this);
    presenter->pumpEvents(*this, true);
  }
}

void ScreenDevice::keepAlive() {
  if (presenter != nullptr) presenter->keepAlive(*this);
}

}  // namespace placas

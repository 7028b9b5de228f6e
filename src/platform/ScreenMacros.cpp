#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>

#include "platform/CodePage437.h"
#include "platform/FarClip.h"
#include "platform/ScreenDevice.h"
#include "platform/Single.h"

namespace placas {

namespace {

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

}  // namespace

// One run through a macro text: where the reading stands and whether a B prefix waits for the
// next move. The pen (position, colour, scale, turn angle) is the screen's and outlasts the run.
class MacroInterpreter {
 public:
  MacroInterpreter(ScreenDevice& screen, std::string_view macro) : screen(screen), macro(macro) {}

  void run() {
    while (at < macro.size()) {
      switch (upperCased(macro[at++])) {
        // clang-format off
        case 'B': blind = true; break;
        case 'U': move(0, -1);  break;
        case 'D': move(0, 1);   break;
        case 'L': move(-1, 0);  break;
        case 'R': move(1, 0);   break;
        case 'E': move(1, -1);  break;
        case 'F': move(1, 1);   break;
        case 'G': move(-1, 1);  break;
        case 'H': move(-1, -1); break;
        case 'M': moveTo();     break;
        case 'S': setScale();   break;
        case 'T': setTurn();    break;
        case 'C': setColour();  break;
        case 'P': paint();      break;
        // clang-format on
        default:
          break;  // blanks and anything unknown
      }
    }
  }

 private:
  // U, D, L, R, E, F, G, H: a count (1 if none) of units of scale/4 pixels in that direction,
  // turned by the turn angle (counter-clockwise), drawn unless after B.
  void move(int stepX, int stepY) {
    double fromX, fromY;
    screen.toPhysical(screen.state.lastPoint, fromX, fromY);
    const double units = readNumber().value_or(1) * screen.state.pen.scale / 4.0;
    double moveX = stepX * units, moveY = stepY * units;
    if (const double angle = screen.state.pen.angle; angle != 0) {
      const double turn = angle * std::numbers::pi / 180.0;
      const double c = std::cos(turn), s = std::sin(turn);
      const double rx = moveX * c + moveY * s;
      const double ry = -moveX * s + moveY * c;
      moveX = rx;
      moveY = ry;
    }
    const double toX = fromX + moveX, toY = fromY + moveY;
    if (!blind) screen.rasterLine(fromX, fromY, toX, toY, screen.state.pen.colour);
    screen.state.lastPoint = screen.toLogical(toX, toY);
    blind = false;
  }

  // M x,y: to a point of the window, drawn unless after B.
  void moveTo() {
    double fromX, fromY;
    screen.toPhysical(screen.state.lastPoint, fromX, fromY);
    double x, y;
    readPair(x, y);
    double toX, toY;
    screen.toPhysical({x, y}, toX, toY);
    if (!blind) screen.rasterLine(fromX, fromY, toX, toY, screen.state.pen.colour);
    screen.state.lastPoint = {x, y};
    blind = false;
  }

  // S n: units of n quarter pixels.
  void setScale() { screen.state.pen.scale = readNumber().value_or(screen.state.pen.scale); }

  // TA n: later moves turned by n degrees.
  void setTurn() {
    skipBlanks();
    if (at < macro.size() && (macro[at] == 'A' || macro[at] == 'a')) ++at;
    screen.state.pen.angle = readNumber().value_or(screen.state.pen.angle);
  }

  // C n: the macro colour.
  void setColour() {
    screen.state.pen.colour =
        static_cast<int>(wholeNumber(readNumber().value_or(screen.state.pen.colour)) & 15);
  }

  // P f,b: a flood fill in colour f from the pen, stopped by colour b.
  void paint() {
    double fromX, fromY;
    screen.toPhysical(screen.state.lastPoint, fromX, fromY);
    double fill, border;
    readPair(fill, border);
    if (roundsToPixel(fromX, fromY)) {
      screen.floodFill(pinnedPixel(fromX), pinnedPixel(fromY),
                       static_cast<int>(wholeNumber(fill) & 15),
                       static_cast<int>(wholeNumber(border) & 15));
    }
  }

  void skipBlanks() {
    while (at < macro.size() && macro[at] == ' ') ++at;
  }

  // A number as numberToText writes it: an optional blank or sign, digits, one point.
  std::optional<double> readNumber() {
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
  }

  // Two numbers with a comma between them; 0 for either that is missing.
  void readPair(double& a, double& b) {
    a = readNumber().value_or(0);
    skipBlanks();
    if (at < macro.size() && macro[at] == ',') ++at;
    b = readNumber().value_or(0);
  }

  ScreenDevice& screen;
  std::string_view macro;
  std::size_t at = 0;
  bool blind = false;  // B: the next move draws nothing
};

void ScreenDevice::drawMacro(std::string_view macro) {
  MacroInterpreter(*this, macro).run();
}

}  // namespace placas

#include "support/ScaledScreenCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace placas::testing {

namespace {

using Rgb = std::array<int, 3>;

// How much of `own` a pixel between `own` and `other` is: 1 where it is nearer own, 0 where
// nearer the other, a half where it is an even mix of the two (to the rounding of its bytes).
double shareOf(const Rgb& pixel, const Rgb& own, const Rgb& other) {
  double along = 0, length = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    along += double(pixel[c] - other[c]) * (own[c] - other[c]);
    length += double(own[c] - other[c]) * (own[c] - other[c]);
  }
  const double share = along / length;
  return share > 0.52 ? 1.0 : share < 0.48 ? 0.0 : 0.5;
}

// One line of the screen (a row or a column) and the same line of the picture, through the
// centres of the screen pixels across it.
struct Line {
  std::vector<Rgb> screen;  // each screen pixel's colour
  std::vector<Rgb> shown;   // each output pixel's colour
  std::string name;         // "row 12", for the faults
};

class Checker {
 public:
  explicit Checker(std::size_t most) : most(most) {}

  void fault(const std::string& text) {
    if (++found <= most) report << text << "; ";
  }

  // Each maximal run of one colour is a stroke: the output pixels more of its colour than of its
  // neighbour's (half for an even mix) are its width, which must not differ by
  // more than one pixel between strokes of the same length anywhere. Between two strokes at most
  // one output pixel may be of neither colour.
  void checkLine(const Line& line) {
    const std::size_t inputs = line.screen.size(), outputs = line.shown.size();
    std::vector<std::size_t> runStart;
    for (std::size_t i = 0; i < inputs; ++i)
      if (i == 0 || line.screen[i] != line.screen[i - 1]) runStart.push_back(i);
    runStart.push_back(inputs);
    // Output pixel d's centre falls in screen pixel (2d + 1) inputs / (2 outputs); each run is
    // looked at over the output pixels from its neighbours' centres.
    const auto outputAt = [&](std::size_t i) { return (2 * i * outputs + outputs) / (2 * inputs); };
    for (std::size_t r = 0; r + 1 < runStart.size(); ++r) {
      const std::size_t begin = runStart[r], end = runStart[r + 1];
      const Rgb& colour = line.screen[begin];
      const Rgb* before = r > 0 ? &line.screen[begin - 1] : nullptr;
      const Rgb* after = end < inputs ? &line.screen[end] : nullptr;
      const std::size_t from = before ? outputAt(begin - 1) + 1 : 0;
      const std::size_t to = after ? outputAt(end) : outputs;  // exclusive
      double width = 0;
      for (std::size_t d = from; d < to; ++d) {
        const Rgb& pixel = line.shown[d];
        // A pixel is measured against the neighbour on its own side: a mix of this colour and
        // the next may well be nearer the colour before.
        const Rgb* neighbour = 2 * d < from + to ? before : after;
        width += neighbour ? shareOf(pixel, colour, *neighbour) : pixel == colour ? 1.0 : 0.0;
      }
      auto [entry, added] = widths.try_emplace(end - begin, width, width);
      entry->second.first = std::min(entry->second.first, width);
      entry->second.second = std::max(entry->second.second, width);
      if (entry->second.second - entry->second.first > 1.0) {
        std::ostringstream text;
        text << "strokes of " << end - begin << " pixels are from " << entry->second.first << " to "
             << entry->second.second << " wide (" << line.name << ", at " << begin << ")";
        fault(text.str());
      }
      if (after) {
        // Between this run's last centre and the next run's first: pure colours, then at most
        // one pixel of neither.
        std::size_t mixed = 0;
        for (std::size_t d = outputAt(end - 1) + 1; d < outputAt(end); ++d)
          mixed += line.shown[d] != colour && line.shown[d] != *after;
        if (mixed > 1) {
          std::ostringstream text;
          text << line.name << ": the edge after pixel " << end - 1 << " is softened over " << mixed
               << " pixels";
          fault(text.str());
        }
      }
    }
  }

  std::size_t most;
  std::size_t found = 0;
  // The least and most width of the strokes of each length, over every line looked at.
  std::map<std::size_t, std::pair<double, double>> widths;
  std::ostringstream report;
};

}  // namespace

std::string scaledScreenFaults(const RgbImage& shown, const IndexedImage& screen, ScreenBox box) {
  std::ostringstream early;
  if (box.width * screen.height != box.height * screen.width || box.width < screen.width)
    early << "the screen is " << box.width << " x " << box.height << ", not a whole enlargement";
  if (box.x < 0 || box.y < 0 || box.x + box.width > shown.width ||
      box.y + box.height > shown.height)
    early << "the screen at " << box.x << "," << box.y << " (" << box.width << " x " << box.height
          << ") is not wholly in the picture of " << shown.width << " x " << shown.height;
  if (!early.str().empty()) return early.str();

  const auto colourOf = [&](int x, int y) {
    const auto& rgb =
        screen.palette.at(screen.indices[static_cast<std::size_t>(y) * screen.width + x]);
    return Rgb{rgb[0], rgb[1], rgb[2]};
  };
  const auto shownAt = [&](int x, int y) {
    const std::uint8_t* p =
        &shown.rgb[(static_cast<std::size_t>(box.y + y) * shown.width + box.x + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  const auto centre = [](int i, int inputs, int outputs) {
    return static_cast<int>((2LL * i + 1) * outputs / (2LL * inputs));
  };
  Checker checker(8);
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) {
      const Rgb got =
          shownAt(centre(x, screen.width, box.width), centre(y, screen.height, box.height));
      if (got != colourOf(x, y)) {
        std::ostringstream text;
        text << "the centre of pixel (" << x << "," << y << ") is " << got[0] << "," << got[1]
             << "," << got[2] << ", not " << colourOf(x, y)[0] << "," << colourOf(x, y)[1] << ","
             << colourOf(x, y)[2];
        checker.fault(text.str());
      }
    }
  for (int y = 0; y < screen.height; ++y) {
    Line line;
    line.name = "row " + std::to_string(y);
    const int at = centre(y, screen.height, box.height);
    for (int x = 0; x < screen.width; ++x) line.screen.push_back(colourOf(x, y));
    for (int x = 0; x < box.width; ++x) line.shown.push_back(shownAt(x, at));
    checker.checkLine(line);
  }
  for (int x = 0; x < screen.width; ++x) {
    Line line;
    line.name = "column " + std::to_string(x);
    const int at = centre(x, screen.width, box.width);
    for (int y = 0; y < screen.height; ++y) line.screen.push_back(colourOf(x, y));
    for (int y = 0; y < box.height; ++y) line.shown.push_back(shownAt(at, y));
    checker.checkLine(line);
  }
  if (checker.found == 0) return "";
  return checker.report.str() + std::to_string(checker.found) + " faults";
}

}  // namespace placas::testing

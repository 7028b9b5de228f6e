#include "report/ContourMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "report/Html.h"

namespace placas {

namespace {

// A step of 1, 2, 2.5 or 5 times a power of ten near `span` / 10.
double niceStep(double span) {
  if (!(span > 0) || !std::isfinite(span)) return 1;
  const double raw = span / 10;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  return 10 * power;
}

// Negative bands in blues, positive in reds, darker away from zero.
std::string bandColour(long band, long lowest, long highest) {
  if (band >= 0) {
    const double t = highest >= 0 ? (band + 1.0) / (highest + 1.0) : 1;
    const int g = static_cast<int>(235 - 185 * t);
    return "rgb(240," + std::to_string(g) + "," + std::to_string(g - 10 < 0 ? 0 : g - 10) + ")";
  }
  const double t = lowest < 0 ? static_cast<double>(-band) / -lowest : 1;
  const int r = static_cast<int>(225 - 185 * t);
  return "rgb(" + std::to_string(r) + "," + std::to_string(r + 15) + ",245)";
}

}  // namespace

std::string contourMap(const PlateData& plate, const MapGrid& g, const std::vector<float>& values,
                       const MapQuantity& quantity) {
  const PlateFrame f = frameFor(plate, 230, 12);
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const float v : values)
    if (std::isfinite(v)) lo = std::min(lo, static_cast<double>(v)), hi = std::max(hi, double(v));
  std::string html = "<figure class=\"mapa\"><figcaption>" + std::string(quantity.key) + " (" +
                     std::string(quantity.unit) + "): " + escaped(quantity.meaning) +
                     "</figcaption>";
  if (g.side < 2 || !(lo <= hi)) return html + "<p>Sin valores.</p></figure>";
  const double step = niceStep(hi - lo);
  const long lowest = static_cast<long>(std::floor(lo / step));
  long highest = static_cast<long>(std::floor(hi / step));
  if (highest * step == hi && highest > lowest) --highest;  // the top value closes the last band
  const auto bandOf = [&](double v) {
    return std::clamp(static_cast<long>(std::floor(v / step)), lowest, highest);
  };
  // At least 80 cells a side (a coarse grid is interpolated), at most 100 (a fine one sampled).
  const std::size_t cells = std::clamp<std::size_t>(g.side - 1, 80, 100);
  const double last = static_cast<double>(g.side - 1);
  const auto at = [&](double u, double v) {  // bilinear, in grid index units
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(u), g.side - 2);
    const std::size_t j = std::min<std::size_t>(static_cast<std::size_t>(v), g.side - 2);
    const double s = u - i, t = v - j;
    const auto val = [&](std::size_t a, std::size_t b) {
      return static_cast<double>(values[a * g.side + b]);
    };
    return (1 - s) * (1 - t) * val(i, j) + s * (1 - t) * val(i + 1, j) +
           (1 - s) * t * val(i, j + 1) + s * t * val(i + 1, j + 1);
  };
  const double xEnd = g.x.back(), yEnd = g.y.back();
  const double cellW = xEnd / cells * f.scale, cellH = yEnd / cells * f.scale;
  std::string svg = svgOpen(f, "78mm", std::string("Mapa de ") + std::string(quantity.key));
  svg += "<g shape-rendering=\"crispEdges\">";
  for (std::size_t r = 0; r < cells; ++r) {  // rows along y
    const double v = (r + 0.5) * last / cells;
    std::size_t c = 0;
    while (c < cells) {
      const double first = at((c + 0.5) * last / cells, v);
      const bool nan = !std::isfinite(first);
      const long band = nan ? 0 : bandOf(first);
      std::size_t end = c + 1;
      while (end < cells) {
        const double next = at((end + 0.5) * last / cells, v);
        if (std::isfinite(next) == nan || (!nan && bandOf(next) != band)) break;
        ++end;
      }
      const double x0 = f.X(0) + c * cellW, y0 = f.Y(0) - (r + 1) * cellH;
      svg += "<rect x=\"" + coordinate(x0) + "\" y=\"" + coordinate(y0) + "\" width=\"" +
             coordinate((end - c) * cellW + 0.3) + "\" height=\"" + coordinate(cellH + 0.3) +
             "\" fill=\"" + (nan ? std::string("#999") : bandColour(band, lowest, highest)) +
             "\"/>";
      c = end;
    }
  }
  svg += "</g>" + plateOutline(f) + "</svg>";
  html += svg;
  // The legend: one swatch a band, highest first, with its edges; the zero edge marked.
  html += "<table class=\"leyenda\">";
  for (long band = highest; band >= lowest; --band) {
    const double from = band * step, to = (band + 1) * step;
    html += "<tr><td class=\"muestra\" style=\"background:" + bandColour(band, lowest, highest) +
            "\"></td><td>" + formatted("%.4g", from) + " a " + formatted("%.4g", to) +
            (from == 0 ? " <b>(0)</b>" : "") + (to == 0 ? " <b>(0)</b>" : "") + "</td></tr>";
  }
  html += "</table><p class=\"pie\">Mínimo " + formatted("%.6g", lo) + ", máximo " +
          formatted("%.6g", hi) + " " + std::string(quantity.unit) +
          "; el borde de banda marcado (0) es el cero.</p></figure>";
  return html;
}

}  // namespace placas

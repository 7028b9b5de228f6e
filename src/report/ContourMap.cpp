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

// The band around zero white, so that a face needing nothing reads blank; negative bands in
// blues, positive in reds, darker away from zero.
std::string bandColour(long band, long lowest, long highest) {
  if (band == 0) return "#fff";
  if (band > 0) {
    const double t = highest > 0 ? static_cast<double>(band) / highest : 1;
    const int g = static_cast<int>(235 - 185 * t);
    return "rgb(240," + std::to_string(g) + "," + std::to_string(g - 10 < 0 ? 0 : g - 10) + ")";
  }
  const double t = lowest < 0 ? static_cast<double>(-band) / -lowest : 1;
  const int r = static_cast<int>(235 - 195 * t);
  return "rgb(" + std::to_string(r) + "," + std::to_string(r + 15) + ",245)";
}

// A step of 1, 2, 2.5 or 5 times a power of ten between the axis' ticks: at most six along
// `length` metres, each at least `room` units of the drawing apart at `scale` units a metre.
double tickStep(double length, double scale, double room) {
  double step = niceStep(length * 10 / 6);
  while (step * scale < room || length / step > 6) step = niceStep(step * 10 * 1.01);
  return step;
}

// The ticks of the axes, with their values in m: along x below the plate, along y on its left.
std::string axisTicks(const PlateFrame& f, DrawingBox& view) {
  constexpr double kSize = 9;
  std::string svg;
  const double xStep = tickStep(f.a, f.scale, labelWidth("0.00", kSize) + 4);
  const double yStep = tickStep(f.b, f.scale, 1.4 * kSize);
  const auto tick = [&](double x0, double y0, double x1, double y1) {
    svg += "<line x1=\"" + coordinate(x0) + "\" y1=\"" + coordinate(y0) + "\" x2=\"" +
           coordinate(x1) + "\" y2=\"" + coordinate(y1) + "\" stroke=\"#000\"/>";
  };
  const std::string size = "font-size=\"" + formatted("%g", kSize) + "\"";
  for (int i = 0; i * xStep <= f.a * (1 + 1e-9); ++i) {
    const double x = f.X(i * xStep), y = f.Y(0);
    const std::string text = fourDigits(i * xStep);
    tick(x, y, x, y + 3);
    svg += svgText(x, y + 4 + 0.8 * kSize, text, "middle", size);
    view = view.joined(labelBox(x, y + 4 + 0.8 * kSize, text, "middle", kSize));
  }
  for (int j = 0; j * yStep <= f.b * (1 + 1e-9); ++j) {
    const double x = f.X(0), y = f.Y(j * yStep);
    const std::string text = fourDigits(j * yStep);
    tick(x - 3, y, x, y);
    svg += svgText(x - 5, y + 0.3 * kSize, text, "end", size);
    view = view.joined(labelBox(x - 5, y + 0.3 * kSize, text, "end", kSize));
  }
  return svg;
}

}  // namespace

std::string contourMap(const PlateData& plate, const MapGrid& g, const std::vector<float>& values,
                       const MapQuantity& quantity) {
  const PlateFrame f = frameFor(plate, 230, 0);
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const float v : values)
    if (std::isfinite(v)) lo = std::min(lo, static_cast<double>(v)), hi = std::max(hi, double(v));
  std::string html = "<figure class=\"mapa\"><figcaption>" + std::string(quantity.key) + " (" +
                     std::string(quantity.unit) + "): " + escaped(quantity.meaning) +
                     "</figcaption>";
  if (g.side < 2 || !(lo <= hi)) return html + "<p>Sin valores.</p></figure>";
  // Bands of one step centred on its multiples, band 0 holding the values within half a step of
  // zero; a quantity that is nothing at zero has bands (k - 1, k] steps above zero instead.
  const bool fromZero = !quantity.nothingAtZero.empty();
  const double step = niceStep(std::max(hi, 0.0) - std::min(lo, 0.0));
  const long lowest = fromZero ? 0 : static_cast<long>(std::floor(lo / step + 0.5));
  long highest = fromZero ? static_cast<long>(std::ceil(std::max(hi, 0.0) / step))
                          : static_cast<long>(std::floor(hi / step + 0.5));
  if (!fromZero && (highest - 0.5) * step == hi && highest > lowest) --highest;  // closes its band
  const auto bandOf = [&](double v) {
    if (fromZero)
      return v <= 0 ? 0L : std::clamp(static_cast<long>(std::ceil(v / step)), 1L, highest);
    return std::clamp(static_cast<long>(std::floor(v / step + 0.5)), lowest, highest);
  };
  // At least 80 cells a side (a coarse grid is interpolated), at most 100 (a fine one sampled).
  const std::size_t cells = std::clamp<std::size_t>(g.side - 1, 80, 100);
  const double last = static_cast<double>(g.side - 1);
  // Bilinear in grid index units; beside a node without a value, the nearest node's, so that a
  // gap stays the size of its nodes.
  const auto at = [&](double u, double v) {
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(u), g.side - 2);
    const std::size_t j = std::min<std::size_t>(static_cast<std::size_t>(v), g.side - 2);
    const double s = u - i, t = v - j;
    const auto val = [&](std::size_t a, std::size_t b) {
      return static_cast<double>(values[a * g.side + b]);
    };
    const double mixed = (1 - s) * (1 - t) * val(i, j) + s * (1 - t) * val(i + 1, j) +
                         (1 - s) * t * val(i, j + 1) + s * t * val(i + 1, j + 1);
    if (std::isfinite(mixed)) return mixed;
    return val(s < 0.5 ? i : i + 1, t < 0.5 ? j : j + 1);
  };
  const double xEnd = g.x.back(), yEnd = g.y.back();
  const double cellW = xEnd / cells * f.scale, cellH = yEnd / cells * f.scale;
  std::string svg = "<g shape-rendering=\"crispEdges\">";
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
  DrawingBox view{f.X(0), f.Y(f.b), f.X(f.a), f.Y(0)};
  svg += "</g>" + plateOutline(f) + axisTicks(f, view);
  view = {view.left - 4, view.top - 6, view.right + 6, view.bottom + 3};
  // 78 mm wide, or narrower for a long plate: a row of two maps and their legends fits a page.
  html += svgOpenView(view, 78 / (view.right - view.left),
                      std::string("Mapa de ") + std::string(quantity.key), 80) +
          svg + "</svg>";
  // The legend: one swatch a band, highest first, with its edges; the band of zero marked.
  html += "<table class=\"leyenda\">";
  for (long band = highest; band >= lowest; --band) {
    const double from = fromZero ? (band - 1) * step : (band - 0.5) * step;
    const double to = fromZero ? band * step : (band + 0.5) * step;
    html += "<tr><td class=\"muestra\" style=\"background:" + bandColour(band, lowest, highest) +
            "\"></td><td>" +
            (fromZero && band == 0 ? "0: " + escaped(quantity.nothingAtZero)
                                   : fourDigits(from) + " a " + fourDigits(to)) +
            (band == 0 && !fromZero ? " <b>(0)</b>" : "") + "</td></tr>";
  }
  const double largest = std::max(std::fabs(lo), std::fabs(hi));
  html +=
      "</table><p class=\"pie\">Mínimo " + fourDigits(lo, largest) + ", máximo " +
      fourDigits(hi, largest) + " " + std::string(quantity.unit) +
      (fromZero ? "; en gris, sin valor" : "; la banda marcada (0), en blanco, es la del cero") +
      ". Ejes en m.</p></figure>";
  return html;
}

}  // namespace placas

#include "report/Html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace placas {

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string tableStart(std::string_view className,
                       std::initializer_list<std::string_view> headings) {
  std::string html = "<table";
  if (!className.empty()) html += " class=\"" + std::string(className) + "\"";
  html += ">";
  if (headings.size() != 0) {
    html += "<thead><tr>";
    for (const std::string_view heading : headings) html += "<th>" + std::string(heading) + "</th>";
    html += "</tr></thead>";
  }
  return html + "<tbody>";
}

std::string tableEnd() {
  return "</tbody></table>";
}

std::string numberCell(std::string_view text) {
  return "<td class=\"n\">" + std::string(text) + "</td>";
}

PlateFrame frameFor(const PlateData& plate, double box, double margin) {
  const double a = std::isfinite(plate.sideA) && plate.sideA > 0 ? plate.sideA : 1;
  const double b = std::isfinite(plate.sideB) && plate.sideB > 0 ? plate.sideB : 1;
  return {a, b, box / std::max(a, b), margin};
}

std::string coordinate(double value) {
  return formatted("%.2f", value);
}

std::string svgOpen(const PlateFrame& f, std::string_view widthMm, std::string_view label) {
  std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"";
  text += escaped(label);
  text += "\" viewBox=\"0 0 " + formatted("%.1f", f.width()) + " " + formatted("%.1f", f.height()) +
          "\" style=\"width:" + std::string(widthMm) + "\">";
  return text;
}

std::string plateOutline(const PlateFrame& f) {
  return "<rect x=\"" + coordinate(f.X(0)) + "\" y=\"" + coordinate(f.Y(f.b)) + "\" width=\"" +
         coordinate(f.a * f.scale) + "\" height=\"" + coordinate(f.b * f.scale) +
         "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1.5\"/>";
}

std::string svgText(double x, double y, std::string_view text, std::string_view anchor,
                    std::string_view extra) {
  return "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" text-anchor=\"" +
         std::string(anchor) + "\" " + std::string(extra) + ">" + escaped(text) + "</text>";
}

}  // namespace placas

/*
 * Builds the pieces of HTML and SVG text that a report is put together from: escaped text,
 * numbers, tables, and the frame, labels and opening tag of a drawing. The functions keep no state
 * and return strings for the caller to join in order, closing what was opened. The SVG label and
 * text are escaped here, but table headings and cells go in as given, so plain text for them must
 * pass through escaped first.
 */
#include "report/Html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace placas {

// One pass over the input, so the ampersands it adds are not escaped again. The result fits
// element text and attributes in double quotes.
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

// The format must take exactly one double. The result is cut at 63 characters.
std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// NaN fails both comparisons and becomes the dash. A positive scale hides rounding noise: with 50,
// anything under 0.00005 in size shows as 0.
std::string fourDigits(double value, double scale) {
  if (!std::isfinite(value)) return value > 0 ? "∞" : (value < 0 ? "−∞" : "—");
  if (value == 0 || (scale > 0 && std::fabs(value) < 1e-6 * scale)) return "0";
  // "-d.ddde+XX": the four digits once rounded, and the power they stand at.
  const std::string scientific = formatted("%.3e", value);
  const bool negative = scientific[0] == '-';
  const std::size_t e = scientific.find('e');
  // The power is read after rounding, so 9999.6, which becomes 1.000e+04, is treated as 10000 and
  // gets its grouping.
  const int power = std::stoi(scientific.substr(e + 1));
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (scientific[i] != '.') digits += scientific[i];
  const std::string sign = negative ? "-" : "";
  if (power >= 4) {
    // 123456 has the digits 1235 and power 5, so two zeros follow: 123500, grouped as 123 500. The
    // narrow no-break space keeps the number on one line.
    std::string whole = digits + std::string(static_cast<std::size_t>(power - 3), '0');
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (i != 0 && (whole.size() - i) % 3 == 0) grouped += "\u202F";
      grouped += whole[i];
    }
    return sign + grouped;
  }
  // For powers from -4 to 3 this format stays in plain decimals and drops trailing zeros.
  if (power >= -4) return formatted("%.4g", value);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // 0.0000125 leaves the digits 125 and gives 1.25·10⁻⁵. The power is negative here, so its sign
  // is written by hand and the loop meets digits alone.
  std::string mantissa = digits.substr(0, 1);
  if (digits.size() > 1) mantissa += "." + digits.substr(1);
  static constexpr const char* kSuperscript[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string exponent = "⁻";
  for (const char c : std::to_string(-power)) exponent += kSuperscript[c - '0'];
  return sign + mantissa + "·10" + exponent;
}

// Leaves the table body open for the rows; tableEnd closes it. Without headings there is no head
// at all.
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

// A side that is not finite or not positive counts as 1, which keeps the division valid. One scale
// serves both directions: 6 by 4 in a box of 300 gives 50, drawn 300 by 200.
PlateFrame frameFor(const PlateData& plate, double box, double margin) {
  const double a = std::isfinite(plate.sideA) && plate.sideA > 0 ? plate.sideA : 1;
  const double b = std::isfinite(plate.sideB) && plate.sideB > 0 ? plate.sideB : 1;
  return {a, b, box / std::max(a, b), margin};
}

std::string coordinate(double value) {
  return formatted("%.2f", value);
}

// Has no fill, so what was drawn before it stays visible.
std::string plateOutline(const PlateFrame& f) {
  return "<rect x=\"" + coordinate(f.X(0)) + "\" y=\"" + coordinate(f.Y(f.b)) + "\" width=\"" +
         coordinate(f.a * f.scale) + "\" height=\"" + coordinate(f.b * f.scale) +
         "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1.5\"/>";
}

DrawingBox DrawingBox::joined(const DrawingBox& o) const {
  return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
          std::max(bottom, o.bottom)};
}

// The comparisons are strict: boxes that merely touch, one ending at 10 where the other starts, do
// not overlap.
bool DrawingBox::overlaps(const DrawingBox& o) const {
  return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
}

// An estimate by character count, not by bytes: 10⁻⁵ is four characters, 26.4 wide at size 10.
double labelWidth(std::string_view text, double size) {
  std::size_t glyphs = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++glyphs;  // not a UTF-8 continuation
  return 0.66 * size * static_cast<double>(glyphs);
}

// Here y is the text's baseline: at 100 with size 10 the box runs from 92 to 102.5. An anchor
// other than start or end is taken as centred.
DrawingBox labelBox(double x, double y, std::string_view text, std::string_view anchor,
                    double size) {
  const double width = labelWidth(text, size);
  const double left = anchor == "start" ? x : (anchor == "end" ? x - width : x - width / 2);
  return {left, y - 0.8 * size, left + width, y + 0.25 * size};
}

// Sets the printed width and lets the height follow the view's proportions. A view of 400 by 800
// at 0.5 mm per unit is first held to 180 mm, then to 100 mm if the tallest allowed is 200. A
// tallestMm of zero or less sets no height limit.
std::string svgOpenView(const DrawingBox& view, double mmPerUnit, std::string_view label,
                        double tallestMm) {
  const double width = view.right - view.left, height = view.bottom - view.top;
  double mm = std::min(180.0, width * mmPerUnit);
  if (tallestMm > 0 && height > 0) mm = std::min(mm, tallestMm * width / height);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"" + escaped(label) +
         "\" viewBox=\"" + formatted("%.1f", view.left) + " " + formatted("%.1f", view.top) + " " +
         formatted("%.1f", width) + " " + formatted("%.1f", height) +
         "\" style=\"width:" + formatted("%.0f", mm) + "mm\" font-size=\"" +
         formatted("%g", kLabelSize) + "\">";
}

// The extra text goes into the tag unescaped, so it must already be well-formed attributes.
std::string svgText(double x, double y, std::string_view text, std::string_view anchor,
                    std::string_view extra) {
  return "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" text-anchor=\"" +
         std::string(anchor) + "\" " + std::string(extra) + ">" + escaped(text) + "</text>";
}

}  // namespace placas

#pragma once
// The pieces the calculation note is written with: escaped text, numbers in a printf form, the
// head and end of a table, and the SVG elements of a plate drawn to scale (its frame, outline and
// labels). Each returns the markup as text, to be appended in the page's order.

#include <initializer_list>
#include <string>
#include <string_view>

#include "model/SharedRecords.h"

namespace placas {

// `text` with &, <, > and " written as entities, fit for an element or an attribute's value.
std::string escaped(std::string_view text);

// One double in a printf form such as "%.5g".
std::string formatted(const char* format, double value);

// A number as the note shows it: four significant digits; 0 for -0 and for a noise below 1e-6 of
// `scale` (the quantity's largest magnitude, when known); from 10 000 up the integer digits in
// groups of three parted by a thin space that never breaks a line (U+202F: 2 000 000, never
// 2e+06), below 1e-4 as 1.234·10⁻⁵.
std::string fourDigits(double value, double scale = 0);

// "<table class=…><thead><tr><th>…</th>…</tr></thead><tbody>" (no class attribute when
// `className` is empty; no head when there are no headings), and its end.
std::string tableStart(std::string_view className,
                       std::initializer_list<std::string_view> headings);
std::string tableEnd();

// A right-aligned cell of a number's text.
std::string numberCell(std::string_view text);

// The plate in an SVG of `box` units on its longer side, y upwards, with a margin around it.
struct PlateFrame {
  double a, b, scale, margin;
  double width() const { return a * scale + 2 * margin; }
  double height() const { return b * scale + 2 * margin; }
  double X(double x) const { return margin + x * scale; }
  double Y(double y) const { return margin + (b - y) * scale; }
};

// The frame of a plate whose sides are drawn as 1 m when they are not positive numbers.
PlateFrame frameFor(const PlateData& plate, double box, double margin);

// A coordinate of the drawing, to a hundredth.
std::string coordinate(double value);

// The plate's edges.
std::string plateOutline(const PlateFrame& f);

// A rectangle of a drawing, in its units, y downwards.
struct DrawingBox {
  double left, top, right, bottom;
  DrawingBox joined(const DrawingBox& other) const;
  bool overlaps(const DrawingBox& other) const;
};

// The size the note's drawings write their labels in, in the drawing's units.
inline constexpr double kLabelSize = 11;

// How wide a browser lays out `text` (UTF-8) at `size`, a little on the wide side: what the
// drawings leave room for.
double labelWidth(std::string_view text, double size = kLabelSize);

// The box a horizontal label at (x, y) takes, y its baseline, `anchor` as svgText's.
DrawingBox labelBox(double x, double y, std::string_view text, std::string_view anchor,
                    double size = kLabelSize);

// The opening <svg> of a drawing that shows `view`, at `mmPerUnit` on paper (at most 180 mm
// wide and, when `tallestMm` is positive, that tall), its labels kLabelSize, named `label` for a
// screen reader.
std::string svgOpenView(const DrawingBox& view, double mmPerUnit, std::string_view label,
                        double tallestMm = 0);

// A label at (x, y) of the drawing; `extra` holds further attributes as written.
std::string svgText(double x, double y, std::string_view text, std::string_view anchor = "middle",
                    std::string_view extra = "");

}  // namespace placas

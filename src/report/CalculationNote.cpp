#include "report/CalculationNote.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/DesignValues.h"
#include "analysis/DoubleEvaluation.h"
#include "analysis/SlabDesign.h"
#include "model/LoadKind.h"
#include "platform/CodePage437.h"
#include "platform/Single.h"
#include "report/ContourMap.h"
#include "report/DataFiles.h"
#include "report/DesignNote.h"
#include "report/ExtremesFile.h"
#include "report/Html.h"
#include "report/ReportFile.h"

#ifndef PLACAS_VERSION
// Used when the build defines no version. It has to be a string literal, because produceNote joins
// it to the literals on either side of it at compile time.
#define PLACAS_VERSION "0"
#endif

namespace placas {

namespace {

// The same figure is written out in the prose of sections 3 and 9, so a change here has to be made
// there too.
constexpr double kNewtonsPerTonne = 9.80665;  // kN in a tonne-force

// The report's name is code-page-437 text; the note is UTF-8.
std::string nameText(const std::string& name) {
  return escaped(utf8FromCodePage437(name));
}

// A value as the note shows it: the data files' number to four significant digits, a noise below
// 1e-6 of `scale` (the quantity's largest magnitude) as 0.
std::string number(float value, double scale = 0) {
  return fourDigits(value, scale);
}

// A value passed to kN, to the same four digits.
std::string inKilonewtons(float value, double scale = 0) {
  return fourDigits(value * kNewtonsPerTonne, scale * kNewtonsPerTonne);
}

// The views point at string literals, so a row can be copied or referred to at any time. An empty
// `kilonewtons` means the quantity has no force in it and its kN cells stay blank.
struct QuantityUnits {
  std::string_view key, tonnes, kilonewtons, meaning;
};

// The last row, with its empty strings, is what unitsOf gives for a key it does not find, so new
// rows go before it and the array size grows with them. The keys must match those of the summary
// lines exactly, capitals included.
constexpr std::array<QuantityUnits, 16> kUnits = {{
    {"Mx", "t·m/m", "kN·m/m", "momento flector en secciones x = constante"},
    {"My", "t·m/m", "kN·m/m", "momento flector en secciones y = constante"},
    {"Mxy", "t·m/m", "kN·m/m", "momento torsor"},
    {"Qx", "t/m", "kN/m", "cortante en secciones x = constante"},
    {"Qy", "t/m", "kN/m", "cortante en secciones y = constante"},
    {"w", "m", "", "flecha"},
    {"qf", "t/m²", "kN/m²", "carga que recoge la serie"},
    {"V", "t/m", "kN/m", "reacción del apoyo por metro de borde"},
    {"R", "t", "kN", "fuerza en la esquina (positiva si hay que sujetarla hacia abajo)"},
    {"M1", "t·m/m", "kN·m/m", "momento principal mayor"},
    {"M2", "t·m/m", "kN·m/m", "momento principal menor"},
    {"Mx_inf", "t·m/m", "kN·m/m", "armadura inferior en x (Wood–Armer)"},
    {"My_inf", "t·m/m", "kN·m/m", "armadura inferior en y (Wood–Armer)"},
    {"Mx_sup", "t·m/m", "kN·m/m", "armadura superior en x (Wood–Armer)"},
    {"My_sup", "t·m/m", "kN·m/m", "armadura superior en y (Wood–Armer)"},
    {"", "", "", ""},
}};

// A linear search over a few rows. The reference is into the static table and never dangles.
const QuantityUnits& unitsOf(std::string_view key) {
  for (const QuantityUnits& units : kUnits)
    if (units.key == key) return units;
  // An unknown key gives blank units and meaning instead of an error, so the table or map is still
  // written.
  return kUnits.back();
}

// Case 0 has a title of its own here; the other numbers index kCaseShortName directly, with no
// range check, so k must be below kCaseCount.
std::string caseTitle(int k) {
  if (k == 0) return "Total";
  return std::string(kCaseShortName[k]);
}

// The fields of a load case with their units, as the entry asks for them.
std::string loadFields(const LoadTable& loads, LoadKind kind) {
  const auto field = [](std::string_view name, float value, std::string_view unit) {
    std::string text = "<span class=\"campo\">";
    text += name;
    text += " = ";
    text += number(value);
    text += ' ';
    text += unit;
    text += "</span> ";
    return text;
  };
  const bool point = kind == LoadKind::Puntual;
  std::string text = field(point ? "P" : "q", loads.intensity[caseOf(kind)],
                           "t" + std::string(intensityPer(kind)));
  switch (kind) {
    case LoadKind::Repartida:
      break;
    case LoadKind::Rectangular:
      text += field("u", loads.rectU, "m") + field("v", loads.rectV, "m") +
              field("c", loads.rectC, "m") + field("d", loads.rectD, "m");
      break;
    case LoadKind::Lineal:
      text += field("u", loads.lineU, "m") + field("v", loads.lineV, "m") +
              field("c", loads.lineC, "m");
      break;
    case LoadKind::Puntual:
      text += field("u", loads.pointU, "m") + field("v", loads.pointV, "m");
      break;
    case LoadKind::TriangularX:
      text += "(de 0 en x = 0 a q en x = a)";
      break;
    case LoadKind::TriangularY:
      text += "(de 0 en y = 0 a q en y = b)";
      break;
  }
  return text;
}

// The part of case k's load that lies on the plate, in t, as appliedLoad counts the whole.
double loadOnThePlate(const PlateData& plate, const LoadTable& loads, int k) {
  const double a = plate.sideA, b = plate.sideB, q = loads.intensity[k];
  const auto within = [](double from, double to, double side) {
    return std::max(0.0, std::min(to, side) - std::max(from, 0.0));
  };
  const std::optional<LoadKind> kind = loadKindOf(static_cast<float>(k));
  if (!kind) return 0;
  switch (*kind) {
    case LoadKind::Rectangular:
      return q * within(loads.rectU - loads.rectC / 2.0, loads.rectU + loads.rectC / 2.0, a) *
             within(loads.rectV - loads.rectD / 2.0, loads.rectV + loads.rectD / 2.0, b);
    case LoadKind::Lineal:
      if (!(loads.lineV >= 0 && loads.lineV <= b)) return 0;
      return q * within(loads.lineU - loads.lineC / 2.0, loads.lineU + loads.lineC / 2.0, a);
    case LoadKind::Puntual:
      return loads.pointU >= 0 && loads.pointU <= a && loads.pointV >= 0 && loads.pointV <= b ? q
                                                                                              : 0;
    default:
      return appliedLoad(plate, loads, k);
  }
}

// A sentence for each load of which a part falls off the plate, saying how much of it.
std::string loadsOffThePlate(const PlateData& plate, const LoadTable& loads) {
  std::string html;
  for (const LoadKind kind : kLoadKinds) {
    const int k = caseOf(kind);
    if (loads.intensity[k] == 0) continue;
    const double whole = appliedLoad(plate, loads, k), on = loadOnThePlate(plate, loads, k);
    if (!std::isfinite(whole) || !std::isfinite(on) ||
        std::fabs(whole - on) <= 1e-6 * std::fabs(whole))
      continue;
    html +=
        "<p class=\"aviso\" data-fuera=\"" + std::to_string(k) + "\">Caso " + std::to_string(k) +
        " (" + caseTitle(k) +
        "): parte de la carga cae fuera de la placa y no la soporta: " + fourDigits(whole - on) +
        " t de " + fourDigits(whole) + " t (" + fourDigits(100 * (whole - on) / whole) + " %).</p>";
  }
  return html;
}

// Indexed by case number. Cases 5 and 6 share one colour, which is written again in the stops of
// loadPlan's two gradients; the three places have to change together.
constexpr std::array<std::string_view, kCaseCount> kCaseColour = {
    "#444444", "#4f8fc0", "#e6842a", "#c0392b", "#2e8b57", "#8e6bbf", "#8e6bbf"};

// The plan of the plate with every load drawn to scale. The loads over the whole plate are named
// in a key above it; each local load's label, black on a white halo, lies on the plate beside
// its load; dimension lines below and on the left give each local load's place (from the edge
// to its centre) and size, one row or column each, then the sides.
std::string loadPlan(const PlateData& plate, const LoadTable& loads) {
  const PlateFrame f = frameFor(plate, 360, 0);
  constexpr double kRow = 16;
  DrawingBox view{f.X(0), f.Y(f.b), f.X(f.a), f.Y(0)};
  std::string body =
      "<defs><linearGradient id=\"triX\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"><stop offset=\"0\" "
      "stop-color=\"#8e6bbf\" stop-opacity=\"0\"/><stop offset=\"1\" stop-color=\"#8e6bbf\" "
      "stop-opacity=\"0.6\"/></linearGradient><linearGradient id=\"triY\" x1=\"0\" y1=\"1\" "
      "x2=\"0\" y2=\"0\"><stop offset=\"0\" stop-color=\"#8e6bbf\" stop-opacity=\"0\"/><stop "
      "offset=\"1\" stop-color=\"#8e6bbf\" stop-opacity=\"0.6\"/></linearGradient></defs>";
  std::string labels;  // drawn last, over every load
  const auto label = [&](double x, double y, const std::string& text, std::string_view anchor,
                         std::string_view extra = "") {
    view = view.joined(labelBox(x, y, text, anchor));
    labels += svgText(x, y, text, anchor,
                      "fill=\"#000\" stroke=\"#fff\" stroke-width=\"3\" paint-order=\"stroke\" " +
                          std::string(extra));
  };
  // A label on the plate centred near (x, y), moved in so that it does not cross an edge.
  const auto onPlate = [&](double x, double y, const std::string& text) {
    const double half = labelWidth(text) / 2 + 2;
    if (f.a * f.scale > 2 * half) x = std::clamp(x, f.X(0) + half, f.X(f.a) - half);
    y = std::clamp(y, f.Y(f.b) + 0.8 * kLabelSize + 2, f.Y(0) - 0.25 * kLabelSize - 2);
    label(x, y, text, "middle");
  };
  const auto area = [&](double x0, double y0, double x1, double y1, std::string_view fill) {
    return "<rect x=\"" + coordinate(f.X(std::min(x0, x1))) + "\" y=\"" +
           coordinate(f.Y(std::max(y0, y1))) + "\" width=\"" +
           coordinate(std::fabs(x1 - x0) * f.scale) + "\" height=\"" +
           coordinate(std::fabs(y1 - y0) * f.scale) + "\" fill=\"" + std::string(fill) +
           "\" fill-opacity=\"0.45\" stroke=\"" + std::string(fill) + "\"/>";
  };
  const auto line = [](double x0, double y0, double x1, double y1, std::string_view more) {
    return "<line x1=\"" + coordinate(x0) + "\" y1=\"" + coordinate(y0) + "\" x2=\"" +
           coordinate(x1) + "\" y2=\"" + coordinate(y1) + "\" " + std::string(more) + "/>";
  };
  // A dimension from `from` to `to` metres along x (below the plate, in row `row`) or along y
  // (left of it, in column `row`), its text in the middle or, when it does not fit, beyond the
  // end nearer the middle of the plate.
  const auto dimension = [&](bool alongX, int row, double from, double to,
                             const std::string& text) {
    const std::string thin = "stroke=\"#555\" stroke-width=\"0.7\"";
    const double width = labelWidth(text) + 4;
    if (alongX) {
      const double y = f.Y(0) + kRow * (row + 1), x0 = f.X(from), x1 = f.X(to);
      body += line(x0, y, x1, y, thin) + line(x0, y - 4, x0, y + 4, thin) +
              line(x1, y - 4, x1, y + 4, thin);
      if (std::fabs(x1 - x0) >= width)
        label((x0 + x1) / 2, y - 3, text, "middle");
      else if (from <= 0 || (from + to) / 2 <= f.a / 2)
        label(std::max(x0, x1) + 3, y - 3, text, "start");
      else
        label(std::min(x0, x1) - 3, y - 3, text, "end");
      return;
    }
    const double x = f.X(0) - kRow * (row + 1), y0 = f.Y(from), y1 = f.Y(to);
    body += line(x, y0, x, y1, thin) + line(x - 4, y0, x + 4, y0, thin) +
            line(x - 4, y1, x + 4, y1, thin);
    // Turned a quarter to read upwards: its box is the turned box of its text.
    const auto turned = [&](double cy, std::string_view anchor) {
      const DrawingBox flat = labelBox(x - 3, cy, text, anchor);
      view = view.joined({x - 3 - (cy - flat.top), cy - (flat.right - (x - 3)),
                          x - 3 + (flat.bottom - cy), cy + ((x - 3) - flat.left)});
      labels += svgText(x - 3, cy, text, anchor,
                        "fill=\"#000\" transform=\"rotate(-90 " + coordinate(x - 3) + " " +
                            coordinate(cy) + ")\"");
    };
    if (std::fabs(y1 - y0) >= width)
      turned((y0 + y1) / 2, "middle");
    else if (from <= 0 || (from + to) / 2 <= f.b / 2)
      turned(std::min(y0, y1) - 3, "start");
    else
      turned(std::max(y0, y1) + 3, "end");
  };
  const auto finite = [](float v) { return std::isfinite(v); };
  int rows = 0, columns = 0, keys = 0;
  const auto key = [&](std::string_view swatch, const std::string& text) {
    const double y = f.Y(f.b) - 8 - kRow * keys++;
    body += "<rect x=\"" + coordinate(f.X(0)) + "\" y=\"" + coordinate(y - 8) +
            "\" width=\"12\" height=\"8\" fill=\"" + std::string(swatch) +
            "\" fill-opacity=\"0.6\" stroke=\"#666\" stroke-width=\"0.5\"/>";
    label(f.X(0) + 16, y, text, "start");
  };
  for (const LoadKind kind : kLoadKinds) {
    const int k = caseOf(kind);
    if (loads.intensity[k] == 0) continue;
    const std::string colour(kCaseColour[k]);
    const std::string label = std::to_string(k) + ". " + number(loads.intensity[k]);
    switch (kind) {
      case LoadKind::Repartida:
        body += area(0, 0, f.a, f.b, colour);
        key(colour, label + " t/m², repartida en toda la placa");
        break;
      case LoadKind::Rectangular: {
        if (!finite(loads.rectU) || !finite(loads.rectV) || !finite(loads.rectC) ||
            !finite(loads.rectD))
          break;
        const double x0 = loads.rectU - loads.rectC / 2.0, x1 = loads.rectU + loads.rectC / 2.0;
        const double y0 = loads.rectV - loads.rectD / 2.0, y1 = loads.rectV + loads.rectD / 2.0;
        body += area(x0, y0, x1, y1, colour);
        // The middle of the part on the plate.
        const double u = (std::max(x0, 0.0) + std::min(x1, double(f.a))) / 2;
        const double v = (std::max(y0, 0.0) + std::min(y1, double(f.b))) / 2;
        onPlate(f.X(u), f.Y(v) + 4, label + " t/m²");
        dimension(true, rows++, 0, loads.rectU, "u = " + number(loads.rectU));
        dimension(true, rows++, x0, x1, "c = " + number(loads.rectC));
        dimension(false, columns++, 0, loads.rectV, "v = " + number(loads.rectV));
        dimension(false, columns++, y0, y1, "d = " + number(loads.rectD));
        break;
      }
      case LoadKind::Lineal:
        if (!finite(loads.lineU) || !finite(loads.lineV) || !finite(loads.lineC)) break;
        body += line(f.X(loads.lineU - loads.lineC / 2.0), f.Y(loads.lineV),
                     f.X(loads.lineU + loads.lineC / 2.0), f.Y(loads.lineV),
                     "stroke=\"" + colour + "\" stroke-width=\"4\"");
        onPlate(f.X(loads.lineU), f.Y(loads.lineV) - 7, label + " t/m");
        dimension(true, rows++, 0, loads.lineU, "u = " + number(loads.lineU));
        dimension(true, rows++, loads.lineU - loads.lineC / 2.0, loads.lineU + loads.lineC / 2.0,
                  "c = " + number(loads.lineC));
        dimension(false, columns++, 0, loads.lineV, "v = " + number(loads.lineV));
        break;
      case LoadKind::Puntual: {
        if (!finite(loads.pointU) || !finite(loads.pointV)) break;
        body += "<circle cx=\"" + coordinate(f.X(loads.pointU)) + "\" cy=\"" +
                coordinate(f.Y(loads.pointV)) + "\" r=\"5\" fill=\"" + colour + "\"/>";
        const std::string text = label + " t";
        // Beside the point, on the side with room for it.
        const bool left = f.X(loads.pointU) + 8 + labelWidth(text) > f.X(f.a);
        onPlate(f.X(loads.pointU) + (left ? -1 : 1) * (8 + labelWidth(text) / 2),
                f.Y(loads.pointV) - 6, text);
        dimension(true, rows++, 0, loads.pointU, "u = " + number(loads.pointU));
        dimension(false, columns++, 0, loads.pointV, "v = " + number(loads.pointV));
        break;
      }
      case LoadKind::TriangularX:
        body += area(0, 0, f.a, f.b, "url(#triX)");
        key("url(#triX)", label + " t/m² en x = a, de 0 en x = 0");
        break;
      case LoadKind::TriangularY:
        body += area(0, 0, f.a, f.b, "url(#triY)");
        key("url(#triY)", label + " t/m² en y = b, de 0 en y = 0");
        break;
    }
  }
  body += plateOutline(f);
  dimension(true, rows, 0, f.a, "a = " + number(plate.sideA) + " m");
  dimension(false, columns, 0, f.b, "b = " + number(plate.sideB) + " m");
  label(f.X(f.a) + 6, f.Y(0) + kRow * (rows + 1) + 0.3 * kLabelSize, "x →", "start");
  label(f.X(0) - kRow * (columns + 1), f.Y(f.b) - 6, "y ↑", "middle");
  view = {view.left - 4, view.top - 4, view.right + 4, view.bottom + 4};
  // No taller than leaves the plan room on the first page below the plate's table.
  return svgOpenView(view, 0.3, "Planta de la placa con las cargas", 95) + body + labels + "</svg>";
}

// The cells of a summary line's node extremes: the minimum and the maximum with their places, then
// both in kN where the quantity has such a unit. Noise is measured against the larger of the two,
// the places against the plate's longer side.
std::string nodeExtremeCells(const SummaryLine& line, const QuantityUnits& units, double side) {
  double scale = 0;
  for (const std::optional<Extreme>& extreme : {line.lowest, line.highest})
    if (extreme) scale = std::max(scale, std::fabs(static_cast<double>(extreme->value)));
  std::string html;
  for (const std::optional<Extreme>& extreme : {line.lowest, line.highest}) {
    if (!extreme) {
      html += numberCell("—") + "<td></td>";
      continue;
    }
    html += "<td class=\"n\" data-valor>" + number(extreme->value, scale) + "</td><td>(" +
            number(extreme->x, side) + ", " + number(extreme->y, side) + ")</td>";
  }
  for (const std::optional<Extreme>& extreme : {line.lowest, line.highest}) {
    html +=
        numberCell(extreme && !units.kilonewtons.empty()
                       ? inKilonewtons(extreme->value, scale) + " " + std::string(units.kilonewtons)
                       : "");
  }
  return html;
}

// A table of the summary's rows for one case and the quantities `keys`.
std::string extremesTable(const std::vector<SummaryLine>& lines, int k,
                          const std::vector<std::string_view>& keys, double side) {
  std::string html =
      tableStart("extremos", {"Magnitud", "Unidad", "Mínimo", "en (x, y) m", "Máximo",
                              "en (x, y) m", "Mínimo (kN)", "Máximo (kN)"});
  for (const std::string_view key : keys) {
    for (const SummaryLine& line : lines) {
      if (line.loadCase != k || line.key != key) continue;
      const QuantityUnits& units = unitsOf(key);
      html += "<tr data-caso=\"" + std::to_string(k) + "\" data-magnitud=\"" + std::string(key) +
              "\"><th title=\"" + escaped(units.meaning) + "\">" + std::string(key) + "</th><td>" +
              std::string(units.tonnes) + "</td>";
      html += nodeExtremeCells(line, units, side) + "</tr>";
    }
  }
  return html + tableEnd();
}

// The extremes of V along one edge: the first point on ties.
struct EdgeExtremes {
  // Both are empty when the edge has no points or each V is NaN.
  std::optional<EdgePoint> lowest, highest;
};

EdgeExtremes edgeExtremes(const std::vector<EdgePoint>& edge) {
  EdgeExtremes e;
  for (const EdgePoint& p : edge) {
    // NaN has to be left out before the comparisons: a NaN taken as the first value would stay,
    // since no later value compares below or above it. The strict comparisons then keep the first
    // of equal values.
    if (std::isnan(p.V)) continue;
    if (!e.lowest || p.V < e.lowest->V) e.lowest = p;
    if (!e.highest || p.V > e.highest->V) e.highest = p;
  }
  return e;
}

// The reactions drawn outward from each edge, to one scale for the four, with the corner forces.
// Every label lies outside the plate and its diagram, for any ratio of the sides: each edge's
// beyond its edge's diagram, each corner's in the quarter of the drawing beyond that corner,
// which no diagram reaches.
std::string reactionDiagram(const PlateData& plate, const SupportForces& forces) {
  const PlateFrame f = frameFor(plate, 300, 0);
  constexpr double kReach = 55, kGap = 6;
  double largest = 0;
  for (const auto& edge : forces.edges)
    for (const EdgePoint& p : edge)
      if (std::isfinite(p.V)) largest = std::max(largest, std::fabs(static_cast<double>(p.V)));
  const double reach = largest > 0 ? kReach / largest : 0;
  double scale = 0;
  for (const auto& edge : forces.edges) {
    const EdgeExtremes ext = edgeExtremes(edge);
    if (ext.highest) scale = std::max(scale, std::fabs(static_cast<double>(ext.highest->V)));
  }
  for (const float R : forces.corners) scale = std::max(scale, std::fabs(static_cast<double>(R)));
  DrawingBox view{f.X(0) - kReach, f.Y(f.b) - kReach, f.X(f.a) + kReach, f.Y(0) + kReach};
  std::string body;
  const auto label = [&](double x, double y, const std::string& text, std::string_view anchor,
                         std::string_view extra = "") {
    view = view.joined(labelBox(x, y, text, anchor));
    body += svgText(x, y, text, anchor, extra);
  };
  // Each edge's outward direction on the drawing.
  const std::array<std::array<double, 2>, 4> outward = {{{-1, 0}, {1, 0}, {0, 1}, {0, -1}}};
  const std::array<std::string_view, 4> names = kEdgeNames;
  for (std::size_t e = 0; e < 4; ++e) {
    const std::vector<EdgePoint>& edge = forces.edges[e];
    if (edge.empty()) continue;
    std::string points;
    const auto add = [&](double x, double y) {
      points += coordinate(x) + "," + coordinate(y) + " ";
    };
    add(f.X(edge.front().x), f.Y(edge.front().y));
    for (const EdgePoint& p : edge) {
      const double V = std::isfinite(p.V) ? p.V : 0;
      add(f.X(p.x) + outward[e][0] * V * reach, f.Y(p.y) + outward[e][1] * V * reach);
    }
    add(f.X(edge.back().x), f.Y(edge.back().y));
    body += "<polygon points=\"" + points +
            "\" fill=\"#4f8fc0\" fill-opacity=\"0.35\" stroke=\"#1f5f90\" stroke-width=\"1\"/>";
    // The edge's largest value beyond its diagram: two lines beside x = 0 and x = a, one line
    // above y = b and below y = 0.
    const EdgeExtremes ext = edgeExtremes(edge);
    if (!ext.highest) continue;
    const std::string title = std::string(names[e]) + ": máx.";
    const std::string value = number(ext.highest->V, scale) + " t/m";
    const double midX = f.X(f.a / 2), midY = f.Y(f.b / 2);
    const double below = f.Y(0) + kReach + kGap + 0.8 * kLabelSize;
    if (runsAlongY(e)) {
      const double x = e == kEdgeX0 ? f.X(0) - kReach - kGap : f.X(f.a) + kReach + kGap;
      const std::string_view anchor = e == kEdgeX0 ? "end" : "start";
      label(x, midY - 2, title, anchor);
      label(x, midY + kLabelSize, value, anchor);
    }
    if (e == kEdgeY0) label(midX, below, title + " " + value, "middle");
    if (e == kEdgeYb) label(midX, f.Y(f.b) - kReach - kGap, title + " " + value, "middle");
  }
  body += plateOutline(f);
  const auto places = cornerPlaces(plate);
  for (std::size_t c = 0; c < 4; ++c) {
    const double x = f.X(places[c][0]), y = f.Y(places[c][1]);
    body += "<circle cx=\"" + coordinate(x) + "\" cy=\"" + coordinate(y) +
            "\" r=\"4\" fill=\"#c0392b\"/>";
    const bool right = c == 1 || c == 3, top = c >= 2;
    label(x + (right ? 8 : -8), top ? y - 8 : y + 8 + 0.8 * kLabelSize,
          "R = " + number(forces.corners[c], scale) + " t", right ? "start" : "end",
          "fill=\"#c0392b\"");
  }
  view = {view.left - 4, view.top - 4, view.right + 4, view.bottom + 4};
  return svgOpenView(view, 0.26, "Reacciones en los bordes", 120) + body + "</svg>";
}

// The rows of a case's table as a square array, for the maps.
struct GridValues {
  MapGrid grid;
  std::vector<std::array<float, kGridCount>> values;  // [i * side + j]
};

GridValues gridValuesOf(SharedRecords& records, int k) {
  GridValues g;
  forEachTableRow(records, k, [&](const TableRow& row) {
    g.values.push_back(row.values);
    if (row.i == 0) g.grid.y.push_back(row.y);
    if (row.j == 0) g.grid.x.push_back(row.x);
  });
  g.grid.side = g.grid.x.size();
  if (g.grid.side * g.grid.side != g.values.size() || g.grid.y.size() != g.grid.side)
    g.grid.side = 0;
  return g;
}

// The map of one quantity of the Total.
std::string contourMap(const PlateData& plate, const GridValues& g,
                       const std::vector<float>& values, std::string_view key) {
  const QuantityUnits& units = unitsOf(key);
  return contourMap(plate, g.grid, values, {key, units.tonnes, units.meaning});
}

constexpr std::string_view kStyle = R"(
body{font-family:"DejaVu Sans",Arial,sans-serif;font-size:10pt;color:#000;margin:1.5em;}
h1{font-size:16pt;margin:0 0 .2em 0}h2{font-size:12.5pt;border-bottom:1px solid #888;margin-top:1.4em}
h3{font-size:11pt;margin:1em 0 .3em 0}table{border-collapse:collapse;margin:.3em 0}
th,td{border:1px solid #aaa;padding:2px 5px;vertical-align:top}td.n{white-space:nowrap}
table.extremos{font-size:8.5pt}td.n{text-align:right;font-variant-numeric:tabular-nums}
thead th{background:#eee}.campo{white-space:nowrap;margin-right:.6em}
figure{margin:.5em 0;break-inside:avoid;page-break-inside:avoid}
.mapas{display:flex;flex-wrap:wrap;gap:4mm}.mapa{width:85mm}
.mapa figcaption{font-weight:bold;margin-bottom:2px}
table.leyenda td{border:none;padding:0 4px;font-size:8pt}td.muestra{width:10mm;border:1px solid #666 !important}
.pie{font-size:8pt;margin:.2em 0}.aviso{border-left:3px solid #c0392b;padding-left:.6em}
tr.malla th,tr.malla td{color:#555;font-size:7.5pt;font-weight:normal}.noconv{color:#c0392b;font-size:7.5pt}
table,figure,.bloque{break-inside:avoid;page-break-inside:avoid}
h2,h3{break-after:avoid;page-break-after:avoid}
@page{size:A4;margin:14mm 12mm}
.sigue{break-after:avoid;page-break-after:avoid}
@media print{body{margin:0;font-size:9pt}}
)";

using Emit = std::function<void(std::string_view)>;
// Called now and then during a long pass, so that the screen keeps answering.
using Pause = std::function<void()>;

bool anyLoad(const LoadTable& loads) {
  for (int k = 1; k < kCaseCount; ++k)
    if (loads.intensity[k] != 0) return true;
  return false;
}

// What the sections after the loads read: every case's support forces, the summary's rows (the
// data files' numbers) and the cases the data files write, the Total first.
struct NoteResults {
  std::array<SupportForces, kCaseCount> forces;
  std::vector<SummaryLine> lines;
  std::vector<int> written;
  std::vector<CaseExtremes> extremes;  // over the whole plate, the written cases'
  double side = 0;                     // the plate's longer side: the scale of the places' noise
};

NoteResults noteResults(SharedRecords& records, WrittenCaseExtremes& extremes, const Pause& pause) {
  NoteResults results;
  results.extremes = extremes.cases(pause);
  results.forces = supportForcesOfAllCases(records);
  results.side = std::max(std::fabs(static_cast<double>(records.plate.sideA)),
                          std::fabs(static_cast<double>(records.plate.sideB)));
  results.lines = summaryLines(records, results.forces, pause);
  for (int k = 0; k < kCaseCount; ++k)
    if (caseIsWritten(records.loads, k)) results.written.push_back(k);
  return results;
}

// The page's head and style, the title and the line that says what was calculated, when and how
// (and in double precision, when the run was); `moreStyle` is what a design's note adds.
std::string noteHead(const PlateData& plate, const std::string& date, Precision precision,
                     const std::string& moreStyle = "") {
  std::string html = "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">";
  html += "<title>Nota de cálculo: " + nameText(plate.fileName) + "</title><style>";
  html += kStyle;
  html += moreStyle;
  html += "</style></head><body>";
  html += "<h1>Nota de cálculo: placa rectangular apoyada en su contorno</h1>";
  html += "<p>Cálculo <b>" + nameText(plate.fileName) + "</b> · fecha " + escaped(date) +
          " · programa placas, versión " PLACAS_VERSION
          " · serie doble de senos (solución de Navier) sobre una malla de puntos";
  if (precision == Precision::Double)
    html += ", sumada en doble precisión (valores redondeados a simple al guardarlos)";
  html += ".</p>";
  return html;
}

// 1. The plate's fields as entered, and the rigidity derived from them.
std::string plateSection(const PlateData& plate) {
  std::string html = "<h2>1. Placa, material y cálculo</h2>" + tableStart("bloque", {});
  const auto row = [&](std::string_view name, const std::string& value, std::string_view unit) {
    html += "<tr><th>" + std::string(name) + "</th>" + numberCell(value) + "<td>" +
            std::string(unit) + "</td></tr>";
  };
  row("Lado a (según x)", number(plate.sideA), "m");
  row("Lado b (según y)", number(plate.sideB), "m");
  row("Canto h", number(plate.thickness), "m");
  row("Módulo de Young E", number(plate.young), "t/m²");
  row("Coeficiente de Poisson ν", number(plate.poisson), "");
  row("Rigidez D = E h³ / (12 (1 − ν²))", number(plate.rigidity), "t·m");
  row("Divisiones de la malla por lado", number(plate.divisions), "");
  row("Términos de la serie (m y n hasta)", number(plate.terms), "");
  return html + tableEnd();
}

// 2. Every case with a load: its fields and its total, then the plan drawn to scale.
std::string loadsSection(const PlateData& plate, const LoadTable& loads) {
  std::string html = "<div class=\"bloque\"><h2>2. Cargas</h2>" +
                     tableStart("", {"Caso", "Tipo", "Datos", "Carga total"});
  for (const LoadKind kind : kLoadKinds) {
    const int k = caseOf(kind);
    if (loads.intensity[k] == 0) continue;
    const double total = appliedLoad(plate, loads, k);
    html += "<tr><td>" + std::to_string(k) + "</td><td>" + caseTitle(k) + "</td><td>" +
            loadFields(loads, kind) + "</td>" +
            numberCell(fourDigits(total) + " t (" + fourDigits(total * kNewtonsPerTonne) + " kN)") +
            "</tr>";
  }
  if (!anyLoad(loads)) html += "<tr><td colspan=\"4\">Ninguna carga tiene intensidad.</td></tr>";
  html += tableEnd() +
          "<p class=\"pie\">Posiciones u, v del centro de la carga y longitudes c (según x), d "
          "(según y), en metros desde la esquina (0, 0). Una carga en parte fuera de la placa "
          "entra en la serie reflejada: la parte de fuera tira de la placa hacia arriba.</p>" +
          loadsOffThePlate(plate, loads);
  html += "<figure>" + loadPlan(plate, loads) +
          "<figcaption class=\"pie\">Planta a escala: la placa y las cargas.</figcaption></figure>"
          "</div>";
  return html;
}

// The extremes over the plate of case k, if searched.
const CaseExtremes* extremesOfCase(const NoteResults& results, int k) {
  for (const CaseExtremes& c : results.extremes)
    if (c.loadCase == k && !c.extremes.empty()) return &c;
  return nullptr;
}

const TrueExtreme* findExtreme(const CaseExtremes& found, std::string_view key, bool highest,
                               int edge = -1) {
  for (const TrueExtreme& e : found.extremes)
    if (e.quantity == key && e.highest == highest && e.edge == edge) return &e;
  return nullptr;
}

// A value of the double series as the files write it: rounded to single, shortest form.
std::string exact(double value, double scale = 0) {
  return number(toSingle(value), scale);
}

// Why an extreme has not converged and what to calculate with, for the engineer who reads it.
std::string convergenceWords(const TrueExtreme& e, const CaseExtremes& found,
                             const PlateData& plate) {
  if (e.alternatingMean)
    return "con " + std::to_string(found.terms) + " términos da " + exact(e.value) + ", con " +
           std::to_string(found.terms + 2) +
           " otro valor muy distinto: en línea con una carga puntual las sumas suben y bajan "
           "con cada dos términos y no se acercan a nada. Su media, <b>" +
           exact(*e.alternatingMean) + "</b>, es el valor suave hacia el que van.";
  if (e.spreadValue) {
    std::string words =
        isMoment(e.quantity)
            ? "Bajo una carga concentrada no hay momento finito: el valor crece sin fin con los "
              "términos (con " +
                  std::to_string(found.doubledTerms) + ", " + exact(e.doubled) + ")."
            : "Junto a una carga concentrada la serie no converge (con " +
                  std::to_string(found.doubledTerms) + " términos, " + exact(e.doubled) + ").";
    return words + " En la práctica se calcula con la carga repartida en un cuadrado de lado h = " +
           number(plate.thickness) +
           " m (a 45° hasta el plano medio de la placa), como una carga rectangular del mismo "
           "total: <b>" +
           exact(*e.spreadValue) + "</b> (" + std::to_string(e.spreadTerms) + " términos).";
  }
  return "con " + std::to_string(found.doubledTerms) + " términos da " + exact(e.doubled) +
         ": la serie aún no ha convergido aquí; calcule con más términos.";
}

// What follows the number of an extreme that has not converged: a mark, and its note in `notes`.
std::string convergenceMark(const TrueExtreme& e, const CaseExtremes& found, const PlateData& plate,
                            std::vector<std::string>& notes) {
  if (found.doubledTerms == 0) return "<br><span class=\"noconv\">sin comprobar</span>";
  if (e.converges) return "";
  std::string name(e.quantity);
  if (e.edge >= 0) name = "V en " + std::string(kEdgeNames[static_cast<std::size_t>(e.edge)]);
  notes.push_back(name + (e.highest ? " máximo: " : " mínimo: ") +
                  convergenceWords(e, found, plate));
  return "<br><span class=\"noconv\">no converge (" + std::to_string(notes.size()) + ")</span>";
}

std::string notesList(const std::vector<std::string>& notes) {
  std::string html;
  for (std::size_t n = 0; n < notes.size(); ++n)
    html += "<p class=\"pie aviso\">(" + std::to_string(n + 1) + ") " + notes[n] + "</p>";
  return html;
}

// A case's extremes over the plate of the quantities `keys`, each with the grid's extremes in a
// row of their own below (the data files' numbers), and the notes of those that do not converge.
std::string trueExtremesTable(const PlateData& plate, const NoteResults& results, int k,
                              const std::vector<std::string_view>& keys) {
  const CaseExtremes* found = extremesOfCase(results, k);
  std::vector<std::string> notes;
  std::string html =
      tableStart("extremos", {"Magnitud", "Unidad", "Mínimo", "en (x, y) m", "Máximo",
                              "en (x, y) m", "Mínimo (kN)", "Máximo (kN)"});
  for (const std::string_view key : keys) {
    const QuantityUnits& units = unitsOf(key);
    const std::string attributes =
        "data-caso=\"" + std::to_string(k) + "\" data-magnitud=\"" + std::string(key) + "\"";
    html += "<tr " + attributes + " data-placa><th title=\"" + escaped(units.meaning) + "\">" +
            std::string(key) + "</th><td>" + std::string(units.tonnes) + "</td>";
    std::array<std::string, 2> kilonewtons;
    // The quantity's largest magnitude over the plate, for its noise.
    double scale = 0;
    for (const bool high : {false, true})
      if (const TrueExtreme* e = found != nullptr ? findExtreme(*found, key, high) : nullptr;
          e != nullptr && std::isfinite(e->value))
        scale = std::max(scale, std::fabs(e->value));
    for (const bool high : {false, true}) {
      const TrueExtreme* e = found != nullptr ? findExtreme(*found, key, high) : nullptr;
      if (e == nullptr || std::isnan(e->value)) {
        html += numberCell("—") + "<td></td>";
        continue;
      }
      html += "<td class=\"n\" data-verdadero>" + exact(e->value, scale) +
              convergenceMark(*e, *found, plate, notes) + "</td><td>(" + exact(e->x, results.side) +
              ", " + exact(e->y, results.side) + ")</td>";
      if (!units.kilonewtons.empty())
        kilonewtons[high ? 1 : 0] =
            inKilonewtons(toSingle(e->value), scale) + " " + std::string(units.kilonewtons);
    }
    for (const std::string& text : kilonewtons) html += numberCell(text);
    html += "</tr>";
    // The grid's row: the summary's numbers, which the data files hold.
    for (const SummaryLine& line : results.lines) {
      if (line.loadCase != k || line.key != key) continue;
      html += "<tr class=\"malla\" " + attributes + "><th>en la malla</th><td></td>";
      html += nodeExtremeCells(line, units, results.side) + "</tr>";
    }
  }
  return html + tableEnd() + notesList(notes);
}

// 3. The extremes of the moments, shears and deflection of each case written.
std::string extremesSection(const PlateData& plate, const NoteResults& results) {
  std::string html =
      "<h2>3. Esfuerzos y flechas extremos</h2><p class=\"sigue\">Cada extremo buscado sobre toda "
      "la placa: "
      "los mejores puntos de una malla de " +
      std::to_string(searchDivisions(plate.divisions)) +
      " divisiones por lado y, alrededor de ellos, la serie en doble precisión hasta conocer el "
      "punto a una milésima del lado (archivo -extremos.csv). Debajo, en gris, el extremo en los "
      "nudos de la malla del cálculo, el de los demás archivos CSV (el primero si se repite). En "
      "t y m, y pasados a kN (1 t = 9.80665 kN). Donde el valor con el doble de términos cambia "
      "más de un 1 % del mayor valor de la magnitud en la placa, la tabla dice que no converge "
      "y la nota que la sigue dice por qué y con qué valor calcular.</p>";
  for (const int k : results.written) {
    html += "<div class=\"bloque\"><h3>" + caseTitle(k) + "</h3>";
    html += trueExtremesTable(plate, results, k, {"Mx", "My", "Mxy", "Qx", "Qy", "w"}) + "</div>";
  }
  return html;
}

// The least and greatest reaction along each edge of one case, over the whole edge with the
// grid's points' beside it.
std::string edgeTable(const PlateData& plate, const SupportForces& forces,
                      const CaseExtremes* extremes, std::vector<std::string>& notes, double side) {
  std::string html = tableStart("", {"Borde", "V mínima (t/m)", "en", "en la malla",
                                     "V máxima (t/m)", "en", "en la malla", "V máxima (kN/m)"});
  for (std::size_t e = 0; e < 4; ++e) {
    const EdgeExtremes ext = edgeExtremes(forces.edges[e]);
    // The edge's largest reaction, over the edge and at the grid's points, for its noise.
    double scale = 0;
    for (const std::optional<EdgePoint>& p : {ext.lowest, ext.highest})
      if (p) scale = std::max(scale, std::fabs(static_cast<double>(p->V)));
    for (const bool high : {false, true})
      if (const TrueExtreme* found = extremes != nullptr
                                         ? findExtreme(*extremes, "V", high, static_cast<int>(e))
                                         : nullptr;
          found != nullptr && std::isfinite(found->value))
        scale = std::max(scale, std::fabs(found->value));
    html += "<tr><th>" + std::string(kEdgeNames[e]) + "</th>";
    std::optional<double> highest;
    for (const bool high : {false, true}) {
      const std::optional<EdgePoint>& p = high ? ext.highest : ext.lowest;
      const TrueExtreme* found =
          extremes != nullptr ? findExtreme(*extremes, "V", high, static_cast<int>(e)) : nullptr;
      if (found != nullptr && !std::isnan(found->value)) {
        html += "<td class=\"n\" data-verdadero>" + exact(found->value, scale) +
                convergenceMark(*found, *extremes, plate, notes) + "</td><td>(" +
                exact(found->x, side) + ", " + exact(found->y, side) + ")</td>";
        if (high) highest = found->value;
      } else {
        html += "<td>—</td><td></td>";
      }
      if (p)
        html += "<td class=\"n\">" + number(p->V, scale) + " en (" + number(p->x, side) + ", " +
                number(p->y, side) + ")</td>";
      else
        html += "<td>—</td>";
    }
    html += numberCell(highest ? inKilonewtons(toSingle(*highest), scale) : "") + "</tr>";
  }
  return html + tableEnd();
}

// The force at each corner of case k.
std::string cornerTable(const PlateData& plate, const SupportForces& forces, int k) {
  std::string html = tableStart("", {"Esquina", "R (t)", "R (kN)"});
  const auto places = cornerPlaces(plate);
  double scale = 0;
  for (const float R : forces.corners) scale = std::max(scale, std::fabs(static_cast<double>(R)));
  for (std::size_t c = 0; c < 4; ++c)
    html += "<tr data-caso=\"" + std::to_string(k) + "\" data-esquina=\"" + std::to_string(c) +
            "\"><th>(" + number(places[c][0]) + ", " + number(places[c][1]) +
            ")</th><td class=\"n\" data-valor>" + number(forces.corners[c], scale) + "</td>" +
            numberCell(inKilonewtons(forces.corners[c], scale)) + "</tr>";
  return html + tableEnd();
}

// 4. What V and R are, the Total's reactions drawn, and each case's edges and corners.
std::string reactionsSection(const PlateData& plate, const NoteResults& results) {
  std::string html =
      "<div class=\"bloque\"><h2>4. Reacciones en los apoyos</h2><p>V es la reacción de Kirchhoff, "
      "la carga que la placa da a vigas y muros: con los signos del programa, V = −(Qx + "
      "∂Mxy/∂y) en x = 0 y V = Qx + ∂Mxy/∂y en x = a (lo mismo con Qy y ∂Mxy/∂x en y = 0 e "
      "y = b), positiva cuando se opone a una carga positiva. El cortante "
      "Q del borde no es la reacción: se queda corto (un 20 % en la placa cuadrada). R es la "
      "fuerza concentrada en cada esquina, 2 Mxy, positiva cuando hay que sujetar la esquina "
      "hacia abajo.</p>";
  html += "<figure>" + reactionDiagram(plate, results.forces[0]) +
          "<figcaption class=\"pie\">Total: reacciones a lo largo de los cuatro bordes, a una "
          "misma escala, y fuerzas en las esquinas.</figcaption></figure></div>";
  for (const int k : results.written) {
    // The edges' table first: it gathers the notes listed below it, and the operands of one
    // sum of strings are read in no set order.
    std::vector<std::string> notes;
    const std::string edges =
        edgeTable(plate, results.forces[k], extremesOfCase(results, k), notes, results.side);
    html += "<div class=\"bloque\"><h3>" + caseTitle(k) + "</h3>" + edges + notesList(notes) +
            cornerTable(plate, results.forces[k], k) +
            extremesTable(results.lines, k, {"V", "R"}, results.side) + "</div>";
  }
  return html;
}

// 5. The extremes of the principal and the Wood–Armer moments of each case written.
std::string designSection(const PlateData& plate, const NoteResults& results) {
  std::string html =
      "<h2>5. Momentos de cálculo</h2><p class=\"sigue\">M1 ≥ M2 son los momentos principales; "
      "Mx_inf, My_inf (armadura inferior) y Mx_sup, My_sup (armadura superior) los momentos "
      "de Wood–Armer, que suman el torsor al flector: lo que deben resistir las barras, "
      "nunca negativo. Sobre toda la placa, con el valor en la malla debajo, como en el "
      "apartado 3.</p>";
  for (const int k : results.written) {
    html += "<div class=\"bloque\"><h3>" + caseTitle(k) + "</h3>";
    html +=
        trueExtremesTable(plate, results, k, {"M1", "M2", "Mx_inf", "My_inf", "Mx_sup", "My_sup"}) +
        "</div>";
  }
  return html;
}

// 6. The Total's largest deflection against the shorter span, with what it leaves out.
std::string deflectionSection(const PlateData& plate, const NoteResults& results) {
  std::optional<Extreme> largest;
  for (const SummaryLine& line : results.lines) {
    if (line.loadCase != 0 || line.key != "w") continue;
    for (const std::optional<Extreme>& e : {line.lowest, line.highest})
      if (e && (!largest || std::fabs(e->value) > std::fabs(largest->value))) largest = e;
  }
  std::string html = "<div class=\"bloque\"><h2>6. Flecha</h2>";
  if (largest && largest->value != 0) {
    const double span = std::min(plate.sideA, plate.sideB);
    html += "<p>Flecha mayor del Total: |w| = " + number(std::fabs(largest->value)) + " m en (" +
            number(largest->x) + ", " + number(largest->y) +
            "). Luz menor / flecha = " + fourDigits(span) + " / " +
            number(std::fabs(largest->value)) + " = <b>L/" +
            formatted("%.0f", span / std::fabs(largest->value)) + "</b>.</p>";
  } else {
    html += "<p>El Total no tiene flecha.</p>";
  }
  html +=
      "<p class=\"aviso\">Es la flecha elástica instantánea de la placa sin fisurar, con el E "
      "dado: en hormigón armado la fisuración y la fluencia la aumentan varias veces.</p>"
      "</div>";
  return html;
}

// 7. The Total's maps of Mx, My, Mxy, w and the four design moments, each handed on as soon as it
// is drawn.
void mapsSection(SharedRecords& records, const Emit& emit, const Pause& pause) {
  // The heading, its words and the first row of maps in one block, so that they print together.
  emit(
      "<div class=\"bloque\"><h2>7. Mapas del Total</h2><p class=\"sigue\">Bandas de igual valor "
      "sobre la placa a "
      "escala (x hacia la derecha, y hacia arriba, esquina (0, 0) abajo a la izquierda); "
      "azules los valores negativos, rojos los positivos.</p><div class=\"mapas\">");
  const GridValues grid = gridValuesOf(records, 0);
  int shown = 0;
  const auto show = [&](const std::vector<float>& values, std::string_view key) {
    emit(contourMap(records.plate, grid, values, key));
    if (++shown == 2) emit("</div></div><div class=\"mapas\">");
    if (pause) pause();
  };
  const std::array<std::pair<std::string_view, int>, 4> gridMaps = {
      {{"Mx", 0}, {"My", 1}, {"Mxy", 2}, {"w", 5}}};
  for (const auto& [key, q] : gridMaps) {
    std::vector<float> values;
    for (const auto& v : grid.values) values.push_back(v[q]);
    show(values, key);
  }
  std::array<std::vector<float>, 4> design;
  for (const auto& v : grid.values) {
    const DesignMoments m = designMoments(v[0], v[1], v[2]);
    design[0].push_back(m.MxInf);
    design[1].push_back(m.MyInf);
    design[2].push_back(m.MxSup);
    design[3].push_back(m.MySup);
  }
  const std::array<std::string_view, 4> designKeys = {"Mx_inf", "My_inf", "Mx_sup", "My_sup"};
  for (std::size_t d = 0; d < 4; ++d) show(design[d], designKeys[d]);
  emit("</div>");
}

// What the terms give in the case in hand, from the extremes' own estimates: the largest change
// with twice the terms, what does not converge, and why where the cause is known.
std::string convergenceText(const NoteResults& results) {
  std::string html;
  for (const CaseExtremes& found : results.extremes) {
    if (found.extremes.empty()) continue;
    html += "<li><b>" + caseTitle(found.loadCase) + "</b>, " + std::to_string(found.terms) +
            " términos: ";
    if (found.doubledTerms == 0) {
      html += "sin comprobar: el doble de términos pasa del límite de la serie.</li>";
      continue;
    }
    const TrueExtreme* widest = nullptr;
    double widestShare = 0;
    std::vector<std::string> failing;
    bool spread = false, alternating = false;
    for (const TrueExtreme& e : found.extremes) {
      if (!(e.largest > 0) || std::isnan(e.doubled)) continue;
      const double share = std::fabs(e.doubled - e.value) / e.largest;
      if (share > widestShare) {
        widestShare = share;
        widest = &e;
      }
      if (e.converges) continue;
      std::string name(e.quantity);
      if (e.edge >= 0) name = "V en " + std::string(kEdgeNames[static_cast<std::size_t>(e.edge)]);
      if (std::find(failing.begin(), failing.end(), name) == failing.end()) failing.push_back(name);
      spread = spread || e.spreadValue.has_value();
      alternating = alternating || e.alternatingMean.has_value();
    }
    if (widest != nullptr) {
      std::string name(widest->quantity);
      if (widest->edge >= 0)
        name = "V en " + std::string(kEdgeNames[static_cast<std::size_t>(widest->edge)]);
      html += "con " + std::to_string(found.doubledTerms) +
              " términos el extremo que más cambia es " + name + " " +
              (widest->highest ? "máximo" : "mínimo") + ", un " +
              formatted("%.2g", 100 * widestShare) + " % del mayor valor de la magnitud. ";
    }
    if (failing.empty()) {
      html +=
          "Todos los extremos convergen: ninguno cambia más de un 1 % con el doble de "
          "términos ni con dos más.";
    } else {
      html += "No convergen (cambian más de un 1 % con el doble de términos o con dos más): ";
      for (std::size_t f = 0; f < failing.size(); ++f) html += (f == 0 ? "" : ", ") + failing[f];
      html += ".";
      if (spread)
        html +=
            " Bajo la carga puntual los momentos no tienen valor finito y no convergen con "
            "ningún número de términos: las tablas dan el valor con la carga repartida en un "
            "cuadrado de lado h.";
      if (alternating)
        html +=
            " En línea con la carga puntual las reacciones suben y bajan con cada dos "
            "términos: las tablas dan la media de " +
            std::to_string(found.terms) + " y " + std::to_string(found.terms + 2) + " términos.";
    }
    html += "</li>";
  }
  if (html.empty()) return "";
  return "<p>Convergencia en este cálculo, estimada en cada extremo con la misma serie en el "
         "mismo punto con el doble de términos y con dos más:</p><ul>" +
         html + "</ul>";
}

// 8. The load applied against what the supports carry, and what the terms mean for the shears.
std::string balanceSection(const PlateData& plate, const LoadTable& loads,
                           const NoteResults& results) {
  double given = 0;
  for (int k = 1; k < kCaseCount; ++k)
    if (loads.intensity[k] != 0) given += appliedLoad(plate, loads, k);
  const SupportForces& total = results.forces[0];
  const double carried = total.edgeLoad - total.cornerLoad;
  const auto row = [](std::string_view name, const std::string& value) {
    return "<tr><th>" + std::string(name) + "</th>" + numberCell(value) + "</tr>";
  };
  std::string html = "<div class=\"bloque\"><h2>8. Equilibrio y convergencia</h2>" +
                     tableStart("", {}) +
                     "<tr><th>Carga aplicada (suma de los casos)</th><td class=\"n\" "
                     "data-balance=\"carga\">" +
                     fourDigits(given) + " t</td></tr>";
  html += row("Reacciones en los bordes ∫V ds", fourDigits(total.edgeLoad) + " t");
  html += row("Fuerzas en las esquinas ΣR", fourDigits(total.cornerLoad) + " t");
  html += "<tr><th>∫V ds − ΣR</th><td class=\"n\" data-balance=\"apoyos\">" + fourDigits(carried) +
          " t</td></tr>";
  html += row("Diferencia", given != 0 ? fourDigits(100 * (carried - given) / given) + " %" : "—");
  html += row("Carga que lleva la serie truncada", fourDigits(total.seriesLoad) + " t");
  html += tableEnd() + loadsOffThePlate(plate, loads);
  html +=
      "<p>Cada término de la serie está en equilibrio: los apoyos llevan exactamente la carga "
      "que recoge la serie truncada, y la diferencia con la carga aplicada es el error de "
      "truncamiento (o la parte de una carga que cae fuera de la placa).</p>";
  return html + convergenceText(results) + "</div>";
}

// 9. The axes, units and signs of every quantity, and the design moments' rule.
std::string signsSection() {
  return "<div class=\"bloque\"><h2>9. Convenio de signos</h2><ul>"
         "<li>x según el lado a, y según el lado b, origen en la esquina (0, 0); unidades "
         "t y m (t es tonelada-fuerza, 1 t = 9.80665 kN).</li>"
         "<li>Las cargas positivas empujan la placa hacia abajo; la flecha w sale negativa "
         "bajo carga positiva.</li>"
         "<li>Mx y My son negativos cuando la placa flecta con tracción en la cara inferior "
         "(centro del vano bajo carga positiva).</li>"
         "<li>Mxy = (1 − ν) D ∂²w/∂x∂y con w positiva hacia abajo: positivo en la esquina "
         "(0, 0) bajo carga repartida positiva.</li>"
         "<li>Qx y Qy son negativos en los bordes x = 0, y = 0 y positivos en x = a, y = b "
         "bajo carga positiva.</li>"
         "<li>V (t/m) es la fuerza por metro que el apoyo da a la placa, positiva cuando "
         "se opone a una carga positiva; R (t), positiva cuando la esquina se debe sujetar "
         "hacia abajo. ∫V ds − ΣR es la carga.</li>"
         "<li>Mθ = Mx cos²θ + My sin²θ + 2 Mxy sinθ cosθ es el momento en la sección cuya "
         "normal forma el ángulo θ con x; M1 y M2 son su mayor y su menor valor, y el ángulo "
         "de M1 está en el archivo -diseno.csv.</li>"
         "<li>Wood–Armer, con m = −M (flexión positiva) y t = |Mxy|: inferior mx* = mx + t, "
         "my* = my + t; si mx* &lt; 0, mx* = 0 y my* = my + t²/|mx|; si luego my* &lt; 0, "
         "my* = 0 y mx* = mx + t²/|my|; lo que quede negativo es 0. Superior lo mismo con "
         "mx − t y my − t y los signos cambiados; Mx_sup = −mx', My_sup = −my'.</li></ul></div>";
}

// The note as its sections, each handed on when done; without a load, only the plate and the
// empty list of loads.
void produceNote(SharedRecords& records, const std::string& date, const Emit& emit,
                 const Pause& pause, const DesignProject* project, const SlabDesignSource& source,
                 std::shared_ptr<WrittenCaseExtremes> extremes) {
  const PlateData& plate = records.plate;
  const LoadTable& loads = records.loads;
  // With a project the note is the design's: its governing values first, its sections after
  // the analysis, which they rest on.
  // The shared design is read where it is kept; one of the note's own only without a source.
  std::optional<SlabDesign> own;
  const SlabDesign* design = nullptr;
  if (project != nullptr && anyLoad(loads))
    design = source ? &source() : &own.emplace(designSlab(plate, loads, *project));
  emit(noteHead(plate, date, records.precision,
                project != nullptr ? designNoteStyle(*project) : "") +
       (design ? designSummarySection(*design, *project) : "") + plateSection(plate) +
       loadsSection(plate, loads));
  if (!anyLoad(loads)) {
    emit("<p>No hay resultados que mostrar.</p></body></html>\n");
    return;
  }
  if (!extremes) extremes = std::make_shared<WrittenCaseExtremes>(records, nullptr);
  const NoteResults results = noteResults(records, *extremes, pause);
  emit(extremesSection(plate, results));
  emit(reactionsSection(plate, results));
  emit(designSection(plate, results) + deflectionSection(plate, results));
  mapsSection(records, emit, pause);
  emit(balanceSection(plate, loads, results) + signsSection());
  if (design) emit(designSections(*design, *project, plate, loads));
  emit("</body></html>\n");
}

// The date is the UTC one, which near midnight can differ from the local day. gmtime returns a
// pointer to shared storage, so its result is used straight away; if it gives null the text stays
// empty.
std::string today() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const std::tm* parts = std::gmtime(&now);  // read at once, before any other call
  char text[16] = "";
  if (parts != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", parts);
  return text;
}

}  // namespace

// Used for the path on disk as well as for the name given to the host, so the two always agree.
std::string noteFileName(const PlateData& plate) {
  return plate.fileName + ".html";
}

std::string calculationNoteHtml(SharedRecords& records, const std::string& date,
                                const DesignProject* project,
                                std::shared_ptr<WrittenCaseExtremes> extremes) {
  std::string text;
  produceNote(
      records, date, [&text](std::string_view piece) { text += piece; }, {}, project, {},
      std::move(extremes));
  return text;
}

FileToSave noteToSave(SharedRecords& records, const std::filesystem::path& directory,
                      const std::function<void()>& whileWriting, const DesignProject* project,
                      const SlabDesignSource& design,
                      std::shared_ptr<WrittenCaseExtremes> extremes) {
  const std::string name = noteFileName(records.plate);
  return {directory / name, name,
          [&records, date = today(), whileWriting, project, design,
           extremes](const std::function<void(std::string_view)>& emit) {
            produceNote(records, date, emit, whileWriting, project, design, extremes);
          }};
}

std::string writeCalculationNote(SharedRecords& records, Host& host,
                                 const std::filesystem::path& directory,
                                 const std::function<void()>& whileWriting) {
  const FileToSave note = noteToSave(records, directory, whileWriting);
  return host.saveFile(note.path, note.name, note.produce, whileWriting);
}

}  // namespace placas

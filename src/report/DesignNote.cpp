/*
 * Builds the Spanish HTML of the reinforcement design: a short summary, the lettered sections A to
 * F, and the CSS for the page header and the failure colour. The results and verdicts are read
 * from a finished SlabDesign; the code here chooses, converts and words them, finding for itself
 * only such things as where a maximum lies or how much steel exceeds the base mesh. Arrays with an
 * entry per steel layer are indexed by the SteelLayer value, so their order must match that
 * enumeration. The project table and the layers table are shared by the summary and the full
 * sections, which keeps the two in agreement.
 */
#include "report/DesignNote.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "analysis/LoadCombinations.h"
#include "model/LoadKind.h"
#include "report/ContourMap.h"
#include "report/Html.h"

namespace placas {

namespace {

// The "falla" class gets its colour from designNoteStyle, so a page using this text needs that
// style too.
std::string yesNo(bool holds) {
  return holds ? "<b>sí</b>" : "<b class=\"falla\">no</b>";
}

// A CSS string's contents: quotes, backslashes and line ends escaped, and "<" written as its code
// so that no text of the project can close the style element.
std::string cssString(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n' || c == '\r') {
      // A raw line end would break off the CSS string, so each becomes a space; a CR LF pair gives
      // two.
      out += ' ';
    } else if (c == '<') {
      // The space after the code belongs to the escape and ends it. Without it a following
      // hexadecimal digit would be read as part of the code: "<b" would turn into \3Cb.
      out += "\\3C ";
    } else {
      out += c;
    }
  }
  return out;
}

// "Ø12 c/15": a bar in mm at a spacing in cm, with a decimal comma as drawings write it.
std::string meshText(const BarMesh& mesh) {
  // Sizes are held in metres: a bar of 0.012 at 0.125 comes out as "Ø12 c/12,5". The diameter is
  // rounded to whole millimetres.
  std::string spacing = formatted("%.4g", mesh.spacing * 100);
  for (char& c : spacing)
    if (c == '.') c = ',';
  return "Ø" + formatted("%.0f", mesh.diameter * 1000) + " c/" + spacing;
}

std::string place(PlatePoint at) {
  return "(" + fourDigits(at.x) + ", " + fourDigits(at.y) + ")";
}

std::string layerTitle(SteelLayer layer) {
  // With no default branch, a compiler can warn when a layer is added and not named here.
  switch (layer) {
    case SteelLayer::XBottom:
      return "Inferior, barras según x";
    case SteelLayer::YBottom:
      return "Inferior, barras según y";
    case SteelLayer::XTop:
      return "Superior, barras según x";
    case SteelLayer::YTop:
      return "Superior, barras según y";
  }
  return "";
}

// Where a layer needs most steel, among the places listed.
const DesignPlace* mostSteel(const SlabDesign& design, std::size_t layer) {
  // Places without an area, where the slab is too thin, are passed over, so the result is null
  // when no place has one. The first place wins a tie. The pointer is into design.places and lasts
  // only as long as `design`.
  const DesignPlace* most = nullptr;
  for (const DesignPlace& p : design.places)
    if (p.steel[layer].area && (!most || *p.steel[layer].area > *most->steel[layer].area))
      most = &p;
  return most;
}

std::string proposalText(const LayerProposal& proposal) {
  // Areas are in m² per metre and printed in cm²/m: 12 mm bars every 0.15 m are about 7.54 cm²/m.
  std::string text =
      meshText(proposal.base) + " (" + fourDigits(proposal.base.area() * kCm2PerM2) + " cm²/m)";
  for (const AddedBars& added : proposal.added)
    text += "; + " + meshText(added.mesh) + " en x de " + fourDigits(added.x0) + " a " +
            fourDigits(added.x1) + " m, y de " + fourDigits(added.y0) + " a " +
            fourDigits(added.y1) + " m";
  // The warning follows the bars rather than replacing them, so a reader still sees the mesh that
  // falls short.
  if (!proposal.coversAll) text += " — <b class=\"falla\">no basta: aumente el canto</b>";
  return text;
}

// One check with its numbers already formatted. The name goes into the page unescaped, so it must
// hold no bare "<" or "&".
struct CheckLine {
  std::string name, value, limit;
  bool holds;
};

std::vector<CheckLine> checkLines(const SlabDesign& design) {
  std::vector<CheckLine> lines = {
      {"Canto: μ máximo ≤ 0,2952", fourDigits(design.depthCheck.value),
       fourDigits(design.depthCheck.limit), design.depthCheck.holds},
      {"Flecha a largo plazo (mm)", fourDigits(design.deflection.value),
       fourDigits(design.deflection.limit), design.deflection.holds},
      {"Esbeltez L/d", fourDigits(design.slenderness.value), fourDigits(design.slenderness.limit),
       design.slenderness.holds},
  };
  // Numbered from 1 in the order of design.punching, as checksSection does, so that a number means
  // the same load in the summary and in the details.
  int number = 0;
  for (const PunchingResult& p : design.punching)
    lines.push_back({"Punzonamiento " + std::to_string(++number) + ": v_Ed ≤ v_Rd,c (MPa)",
                     fourDigits(p.check.stress), fourDigits(p.check.resistance), p.check.holds()});
  lines.push_back({"Placa delgada: h ≤ L/10 (m)", fourDigits(design.thinPlate.value),
                   fourDigits(design.thinPlate.limit), design.thinPlate.holds});
  return lines;
}

std::string projectLines(const ProjectInfo& info) {
  std::string html = tableStart("bloque", {});
  // The value is the project's own text and has to be escaped; the name is a literal from this
  // function. An empty field still gets its row.
  const auto row = [&](std::string_view name, const std::string& value) {
    html += "<tr><th>" + std::string(name) + "</th><td>" + escaped(value) + "</td></tr>";
  };
  row("Obra", info.work);
  row("Elemento", info.element);
  row("Autor", info.author);
  row("Revisión", info.revision);
  row("Fecha", info.date);
  return html + tableEnd();
}

std::string codeSection(const SlabDesign& design, const DesignProject& project) {
  const DesignCode& code = project.code;
  const Materials& m = project.materials;
  std::string html =
      "<h2>A. Proyecto, norma y materiales</h2>" + projectLines(project.info) +
      "<p>Norma: EN 1992-1-1 con los valores de su anejo nacional dados en el proyecto.</p>" +
      tableStart("bloque", {"", "valor"});
  const auto row = [&](std::string_view name, const std::string& value) {
    html += "<tr><th>" + std::string(name) + "</th>" + numberCell(value) + "</tr>";
  };
  row("γc", fourDigits(code.gammaC));
  row("γs", fourDigits(code.gammaS));
  row("αcc", fourDigits(code.alphaCC));
  row("fck (MPa)", fourDigits(m.fck));
  row("fyk (MPa)", fourDigits(m.fyk));
  // The formula is only a label and the number comes from the design. With αcc = 1, fck = 25 and
  // γc = 1.5 it is 16.67 MPa.
  row("fcd = αcc·fck/γc (MPa)", fourDigits(design.strengths.fcd));
  row("fyd = fyk/γs (MPa)", fourDigits(design.strengths.fyd));
  row("Recubrimiento c (m)", fourDigits(m.cover));
  row("Diámetro supuesto Ø (m)", fourDigits(m.barDiameter));
  html += tableEnd();
  // By these formulas a slab with h = 0.20, c = 0.03 and Ø = 0.012 has d = 0.164 m for the outer
  // bars and 0.152 m for the inner ones.
  html += "<p>Las barras según " + std::string(m.outer == OuterBars::AlongX ? "x" : "y") +
          " van por fuera en las dos caras: d = h − c − Ø/2 para ellas y d − Ø para las "
          "otras.</p>" +
          tableStart("bloque", {"capa", "d (m)", "As,min (cm²/m)", "separación máx. (m)"});
  for (const SteelLayer layer : kSteelLayers) {
    const auto l = static_cast<std::size_t>(layer);
    html += "<tr><td>" + layerTitle(layer) + "</td>" + numberCell(fourDigits(design.depth[l])) +
            numberCell(fourDigits(design.minimum[l] * kCm2PerM2)) +
            numberCell(fourDigits(design.spacingLimit[l])) + "</tr>";
  }
  // For h = 0.20 m the spacing limits of this caption are 0.40 and 0.45 m, the fixed bounds; for h
  // = 0.10 m they are 0.30 and 0.35 m, set by the thickness.
  html += tableEnd() +
          "<p class=\"pie\">As,min = máx(0,26·fctm/fyk; 0,0013)·d; separación máxima mín(3h; "
          "0,40 m) en la dirección principal (la del lado menor) y mín(3,5h; 0,45 m) en la "
          "otra.</p>";
  return html;
}

std::string combinationsSection(const LoadTable& loads, const DesignProject& project) {
  std::string html =
      "<h2>B. Combinaciones</h2>" + tableStart("bloque", {"caso", "tipo", "intensidad", "en kN"});
  for (const LoadKind kind : kLoadKinds) {
    const int k = caseOf(kind);
    if (!takesPart(loads, k)) continue;
    // Roles are indexed by case number. Any role other than Variable is printed as permanent.
    const bool variable = project.roles[k] == CaseRole::Variable;
    const std::string per(intensityPer(kind));
    // The intensity is kept in tonnes and shown in both units: 0.5 t is about 4.903 kN. The same
    // "per" suffix serves both, since only the force unit changes.
    html += "<tr><td>" + std::to_string(k) + "</td><td>" +
            (variable ? "Q, variable" : "G, permanente") + "</td>" +
            numberCell(fourDigits(loads.intensity[k]) + " t" + per) +
            numberCell(fourDigits(loads.intensity[k] * kKilonewtonsPerTonne) + " kN" + per) +
            "</tr>";
  }
  const CombinationFactors& f = project.factors;
  // Asked for only to print how many there are, so the sentence follows the real list instead of a
  // power of two worked out here.
  const std::vector<LoadPattern> patterns = ultimatePatterns(loads, project);
  html += tableEnd() + "<p>ELU: " + fourDigits(f.gammaG) + "·ΣG + " + fourDigits(f.gammaQ) +
          "·Σ(Q presentes), en cada una de las " + std::to_string(patterns.size()) +
          " combinaciones de las variables presentes o ausentes; la envolvente de cada capa en "
          "cada punto es el mayor de sus momentos de Wood–Armer, calculados con el Mx, My y "
          "Mxy de cada combinación. ELS casi permanente: ΣG + " +
          fourDigits(f.psi2) +
          "·ΣQ. Los esfuerzos se suman exactamente por linealidad y se "
          "pasan de t a kN por 9,80665.</p>";
  return html;
}

std::string envelopesSection(const SlabDesign& design) {
  std::string html =
      "<h2>C. Envolventes ELU</h2><p>Los momentos de Wood–Armer de cada capa, el cortante de "
      "apoyo V de cada borde y la fuerza R de cada esquina, los mayores de todas las "
      "combinaciones, en kN.</p>" +
      tableStart("bloque", {"capa", "momento máximo (kN·m/m)", "en"});
  for (const SteelLayer layer : kSteelLayers) {
    const auto l = static_cast<std::size_t>(layer);
    // Starting from null takes the first place whatever its sign, where starting from 0 would hide
    // an envelope that is negative throughout. With no places the cells stay blank.
    const DesignPlace* most = nullptr;
    for (const DesignPlace& p : design.places)
      if (!most || p.moment[l] > most->moment[l]) most = &p;
    html += "<tr><td>" + layerTitle(layer) + "</td>" +
            numberCell(most ? fourDigits(most->moment[l]) : "") + "<td>" +
            (most ? place(most->at) : "") + "</td></tr>";
  }
  html += tableEnd() + tableStart("bloque", {"borde", "V máximo (kN/m)", "en", "V mínimo (kN/m)"});
  // The largest reaction of any edge, and force of any corner: their noise is 0.
  double edgeScale = 0, cornerScale = 0;
  // Sizes are taken without sign and all edges share one scale. Measured against its own largest
  // value, an edge that carries almost nothing would show its rounding noise as if it were a
  // result.
  for (const auto& edge : design.edges)
    for (const EdgeEnvelope& p : edge)
      edgeScale = std::max({edgeScale, std::fabs(p.largest), std::fabs(p.least)});
  for (const double R : design.corners) cornerScale = std::max(cornerScale, std::fabs(R));
  for (std::size_t e = 0; e < design.edges.size(); ++e) {
    const EdgeEnvelope* most = nullptr;
    // Starts at 0 and not at the first point, so the column shows a value only for a negative
    // reaction: 3 and 5 give 0, 3 and -2 give -2.
    double least = 0;
    for (const EdgeEnvelope& p : design.edges[e]) {
      if (!most || p.largest > most->largest) most = &p;
      least = std::min(least, p.least);
    }
    // The first two edges are those of constant x, so the position along them is a y; along the
    // other two it is an x.
    html += "<tr><td>" + std::string(kEdgeNames[e]) + "</td>" +
            numberCell(most ? fourDigits(most->largest, edgeScale) : "") + "<td>" +
            (most ? (e < 2 ? "y = " : "x = ") + fourDigits(most->s) : "") + "</td>" +
            numberCell(fourDigits(least, edgeScale)) + "</tr>";
  }
  html += tableEnd() + tableStart("bloque", {"esquina", "R máxima (kN), a anclar"});
  // These labels are matched to design.corners by index and must keep its order.
  const char* corners[] = {"(0, 0)", "(a, 0)", "(0, b)", "(a, b)"};
  for (std::size_t c = 0; c < 4; ++c)
    html += "<tr><td>" + std::string(corners[c]) + "</td>" +
            numberCell(fourDigits(design.corners[c], cornerScale)) + "</tr>";
  return html + tableEnd();
}

// Each layer's steel beyond its base mesh over the grid's nodes, cm²/m: white where the base mesh
// (the minimum) is enough, grey where the slab is too thin for any.
std::string steelMapsSection(const SlabDesign& design, const PlateData& plate) {
  // The heading, its words and the first row of maps in one block, so that they print together.
  std::string html =
      "<div class=\"bloque\"><h2>D. Mapas de armadura</h2><p>La armadura que cada capa necesita "
      "además de su malla "
      "base, en cm²/m, en los nudos de la malla de cálculo (ELU, la envolvente de todas las "
      "combinaciones); en blanco donde basta la malla base, que cubre el mínimo; en gris donde "
      "la losa es demasiado delgada para armarla solo a tracción.</p>";
  const std::vector<PlatePoint> nodes = gridNodes(plate);
  MapGrid grid;
  // The side is the rounded root, accepted only if its square gives the count back: 81 nodes make
  // 9, while 80 also round to 9 but fail. The design must also have a place for each node; extra
  // places after them are ignored. A side of 0 empties the loops below, and contourMap then writes
  // its "Sin valores." text.
  grid.side = static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(nodes.size()))));
  if (grid.side * grid.side != nodes.size() || design.places.size() < nodes.size()) grid.side = 0;
  for (std::size_t i = 0; i < grid.side; ++i) {
    // Nodes run with y fastest, so x is read once every `side` nodes and y from the first `side`
    // of them. With 9 a side, x[2] is taken from node 18 and y[2] from node 2.
    grid.x.push_back(static_cast<float>(nodes[i * grid.side].x));
    grid.y.push_back(static_cast<float>(nodes[i].y));
  }
  // The same names as the steel columns of reinforcementCsv, in layer order.
  static constexpr std::array<std::string_view, 4> kKeys = {"As_x_inf", "As_y_inf", "As_x_sup",
                                                            "As_y_sup"};
  html += "<div class=\"mapas\">";
  for (const SteelLayer layer : kSteelLayers) {
    const auto l = static_cast<std::size_t>(layer);
    const double base = design.proposal[l].base.area();
    std::vector<float> values;
    for (std::size_t n = 0; n < grid.side * grid.side; ++n) {
      // Assumes place n is node n. With a base of 5 cm²/m, a need of 7.5 maps to 2.5 and a need of
      // 4 is raised from -1 to 0, which the map leaves white. A missing area becomes NaN, so it is
      // not mistaken for no need.
      const std::optional<double>& need = design.places[n].steel[l].area;
      values.push_back(need ? static_cast<float>(std::max(0.0, *need - base) * kCm2PerM2)
                            : std::numeric_limits<float>::quiet_NaN());
    }
    // MapQuantity holds only a view of this text, so it has to live until contourMap returns.
    const std::string meaning =
        layerTitle(layer) + ", además de " + meshText(design.proposal[l].base);
    html += contourMap(plate, grid, values, {kKeys[l], "cm²/m", meaning, "basta la malla base"});
    // After the second map this closes the first row and also the block opened with the heading,
    // then opens a second row on its own. The closing tag at the end matches that second row, so
    // the number of tags here must change with any new grouping.
    if (l == 1) html += "</div></div><div class=\"mapas\">";
  }
  return html + "</div>";
}

// Each layer's largest need, where it is, and the mesh proposed for it.
std::string layersTable(const SlabDesign& design) {
  std::string html = tableStart("bloque", {"capa", "armadura máxima (cm²/m)", "en", "malla"});
  for (const SteelLayer layer : kSteelLayers) {
    const auto l = static_cast<std::size_t>(layer);
    // Gives only the location; the amount in the table is the proposal's own largestNeed. With no
    // area at any place the location is left blank.
    const DesignPlace* most = mostSteel(design, l);
    html += "<tr><td>" + layerTitle(layer) + "</td>" +
            numberCell(fourDigits(design.proposal[l].largestNeed * kCm2PerM2)) + "<td>" +
            (most ? place(most->at) : "") + "</td><td class=\"malla\">" +
            proposalText(design.proposal[l]) + "</td></tr>";
  }
  return html + tableEnd();
}

std::string proposalSection(const SlabDesign& design) {
  std::string html = "<h2>E. Armado propuesto</h2>" + layersTable(design);
  html +=
      "<p class=\"pie\">La malla base es la más ligera de barras de 8 a 20 mm a 10–30 cm que "
      "cubre el mínimo y la separación; donde hace falta más, se añaden barras entre las de "
      "la base en el rectángulo dado, que llega hasta los nudos vecinos de los que necesitan "
      "más, donde ya basta la base: entre los nudos, lo que hace falta solo se conoce en "
      "ellos.</p>";
  // The guard matters beyond the wording: front() may not be called on an empty list.
  if (!design.tooThin.empty())
    html +=
        "<p class=\"aviso\">La losa es demasiado delgada para armarla solo a tracción "
        "(μ > 0,2952) en " +
        std::to_string(design.tooThin.size()) + " puntos, el primero en " +
        place(design.tooThin.front()) + ": no se da armadura allí; aumente el canto.</p>";
  return html;
}

std::string checksSection(const SlabDesign& design, const DesignProject& project,
                          const PlateData& plate) {
  const Materials& m = project.materials;
  // The shorter side is the L of both the deflection and the slenderness text. Naming double
  // converts both sides before they are compared.
  const double span = std::min<double>(plate.sideA, plate.sideB);
  std::string html = "<h2>F. Comprobaciones</h2>";
  // The product is 0.36 · 0.82 = 0.2952. The figure is plain text here, in checkLines and in
  // proposalSection, while the verdict comes from the design, so a different limit has to be
  // changed in all of them.
  html += "<h3>Canto</h3><p>μ = m_Ed / (d²·fcd) es como mucho " +
          fourDigits(design.depthCheck.value) + ", en " + place(design.largestMuAt) + ", capa " +
          layerTitle(design.largestMuLayer) + "; el límite para armar solo a tracción es " +
          "0,8·0,45·(1 − 0,4·0,45) = 0,2952: " + yesNo(design.depthCheck.holds) + ".</p>";
  // Deflections are held in metres and printed in millimetres. With w_qp = 4 mm and a creep factor
  // of 2 the long-term value is 12 mm; a 5 m span with a limit of 250 allows 5000/250 = 20 mm, so
  // the check holds.
  html += "<h3>Flecha</h3><p>Combinación casi permanente: w_qp = " +
          fourDigits(design.quasiPermanentDeflection * 1000) + " mm en " +
          place(design.quasiPermanentAt) +
          " (sección bruta sin fisurar). A largo plazo w_qp·(1 + φ) = " +
          fourDigits(design.quasiPermanentDeflection * 1000) + "·(1 + " +
          fourDigits(project.deflection.creep) + ") = " + fourDigits(design.deflection.value) +
          " mm ≤ L/" + fourDigits(project.deflection.limit) + " = " + fourDigits(span * 1000) +
          "/" + fourDigits(project.deflection.limit) + " = " + fourDigits(design.deflection.limit) +
          " mm: " + yesNo(design.deflection.holds) + ".</p>";
  const double root = std::sqrt(m.fck);
  const double rho0 = 1e-3 * root;
  // Picks the bottom layer whose bars run along the shorter side: 0 for x, 1 for y. A square plate
  // takes x.
  const std::size_t s = plate.sideA <= plate.sideB ? 0 : 1;
  // Which formula is printed depends on comparing ρ with ρ₀. For fck = 25, √fck is 5 and ρ₀ is
  // 0.005. A ρ of 0.0025 gives 11 + 15 + 16 = 42 by the first formula, and a ρ of 0.01 gives 11 +
  // 3.75 = 14.75 by the second.
  html += "<h3>Esbeltez (EN 1992-1-1 7.4.2, K = 1)</h3><p>ρ₀ = 10⁻³·√fck = " + fourDigits(rho0) +
          "; ρ, la cuantía necesaria en el centro en la dirección corta, = " +
          fourDigits(design.centreRatio) + ". " +
          (design.centreRatio <= rho0
               ? "Como ρ ≤ ρ₀: L/d ≤ K·[11 + 1,5·√fck·ρ₀/ρ + 3,2·√fck·(ρ₀/ρ − 1)^1,5] = "
               : "Como ρ > ρ₀: L/d ≤ K·[11 + 1,5·√fck·ρ₀/ρ] = ") +
          fourDigits(design.slenderness.limit) + ". L/d = " + fourDigits(span) + "/" +
          fourDigits(design.depth[s]) + " = " + fourDigits(design.slenderness.value) + ": " +
          yesNo(design.slenderness.holds) + ".</p>";
  int number = 0;
  for (const PunchingResult& p : design.punching) {
    const PunchingCheck& c = p.check;
    html += "<h3>Punzonamiento " + std::to_string(++number) + " (EN 1992-1-1 6.4, β = 1)</h3>";
    // The text mixes units: d is printed in metres, but the 200 in k goes with d in millimetres.
    // For a side of 0.3 m and d = 0.16 m, u₁ = 1.2 + 2.011 = 3.211 m and k = 1 + √1.25 = 2.118,
    // cut to 2. A force of 300 kN then gives about 584 kN/m², or 0.584 MPa.
    html +=
        "<p>Carga puntual del caso " + std::to_string(p.loadCase) + " en " + place(p.at) +
        ": P = " + fourDigits(p.force) + " kN, F = γ·P = " + fourDigits(p.designForce) +
        " kN, por un área de " + fourDigits(project.punching.side) +
        " m de lado. d = " + fourDigits(p.depth) +
        " m (media de las dos capas inferiores); u₁ = 4·lado + 4π·d = " + fourDigits(c.perimeter) +
        " m; k = 1 + √(200/d) ≤ 2 = " + fourDigits(c.k) +
        "; ρ_l = √(ρ_lx·ρ_ly) ≤ 0,02 = " + fourDigits(c.rho) +
        " (con la malla propuesta bajo la carga). v_Rd,c = máx(0,18/γc·k·(100·ρ_l·fck)^(1/3); "
        "0,035·k^1,5·√fck) = " +
        fourDigits(c.resistance) + " MPa; v_Ed = F/(u₁·d) = " + fourDigits(c.stress) +
        " MPa: " + yesNo(c.holds()) + ".</p>";
  }
  // The paragraph is left open so that the warning below can join it; the return closes it in both
  // cases.
  html += "<h3>Placa delgada</h3><p>h = " + fourDigits(design.thinPlate.value) +
          " m ≤ L/10 = " + fourDigits(design.thinPlate.limit) +
          " m: " + yesNo(design.thinPlate.holds) + ".";
  if (!design.thinPlate.holds)
    html +=
        " La placa es gruesa para la teoría de placas delgadas: su cortante la deforma, y "
        "los momentos y las flechas de esta nota dejan de ser fiables. Calcúlela con una "
        "teoría de placas gruesas o con elementos finitos.";
  return html + "</p>";
}

}  // namespace

std::string designNoteStyle(const DesignProject& project) {
  const ProjectInfo& info = project.info;
  std::string head = info.work;
  // Empty parts are skipped together with their separator: work "Nave", no element and revision
  // "2" give "Nave · rev. 2". If the work is empty too, the first part present starts the text
  // without a dot.
  for (const std::string& part :
       {info.element, info.revision.empty() ? std::string() : "rev. " + info.revision})
    if (!part.empty()) head += (head.empty() ? "" : " · ") + part;
  // This text ends up inside a style element, where HTML entities are not decoded, so the heading
  // is escaped as a CSS string and not with `escaped`.
  return "@page{@top-left{content:\"" + cssString(head) +
         "\";font-size:8pt}@top-right{content:\"página \" counter(page) \" de \" "
         "counter(pages);font-size:8pt}}.falla{color:#c0392b}"
         // A proposal of several added zones wraps rather than widen the page, which the
         // browser would then print smaller.
         "td.malla{white-space:normal}";
}

std::string designSummarySection(const SlabDesign& design, const DesignProject& project) {
  std::string html = "<h2>Resumen del armado</h2>" + projectLines(project.info) +
                     layersTable(design) +
                     tableStart("bloque", {"comprobación", "valor", "límite", "cumple"});
  // Only the verdict's wording is decided here; the names and numbers come ready to print from
  // checkLines.
  for (const CheckLine& line : checkLines(design))
    html += "<tr><td>" + line.name + "</td>" + numberCell(line.value) + numberCell(line.limit) +
            "<td>" + yesNo(line.holds) + "</td></tr>";
  html += tableEnd();
  // Repeats the warning of section E in brief, without the place, for a reader who stops at the
  // summary.
  if (!design.tooThin.empty())
    html += "<p class=\"aviso\">La losa es demasiado delgada para armarla solo a tracción en " +
            std::to_string(design.tooThin.size()) + " puntos: aumente el canto.</p>";
  return html;
}

// The letters A to F are written inside each section's own heading, so moving or adding a section
// here means relabelling them. The sections share no state and each returns complete markup, so
// any of them can be built alone.
std::string designSections(const SlabDesign& design, const DesignProject& project,
                           const PlateData& plate, const LoadTable& loads) {
  return codeSection(design, project) + combinationsSection(loads, project) +
         envelopesSection(design) + steelMapsSection(design, plate) + proposalSection(design) +
         checksSection(design, project, plate);
}

}  // namespace placas

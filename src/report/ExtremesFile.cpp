/*
 * Turns the extremes found by the search into comma-separated rows, with the grid's own extreme
 * beside each. One producer, produceExtremes, writes the table piece by piece to a callback; the
 * whole text, the file to save and the workbook sheet are three ways of running it. They read the
 * search through WrittenCaseExtremes, which does it on the first request and keeps the result, so
 * handing the same object to several outputs costs one search. The rows and the notes must be
 * given the case they were found in, since matching goes by its number.
 */
#include "report/ExtremesFile.h"

#include <cmath>
#include <string_view>

#include "analysis/DoubleEvaluation.h"
#include "platform/NumberText.h"
#include "platform/Single.h"
#include "report/ReportFile.h"

namespace placas {

namespace {

// Thirteen columns; produceExtremes writes its fields in this order, so a column added here needs
// its field at the same place there.
constexpr std::string_view kExtremesHeader =
    "caso,magnitud,tipo,valor,x,y,valor_malla,x_malla,y_malla,terminos,valor_doble_terminos,"
    "converge,nota";

// A value of the double series in the files' form: rounded to single, as every stored value is.
std::string number(double value) {
  return shortestText(toSingle(value));
}

// A text field: between double quotes, its own doubled, when it holds a comma or a quote.
std::string csvField(const std::string& text) {
  // A line break also calls for the quotes, since a bare one would end the row. The text a,"b"
  // comes out as "a,""b""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// The edge's own extreme at its grid points, the first on ties, NaN left out.
std::optional<Extreme> edgeNode(const std::vector<EdgePoint>& edge, bool highest) {
  QuantitySummary summary;
  for (const EdgePoint& p : edge) summary.add(p.V, p.x, p.y);
  return highest ? summary.highest : summary.lowest;
}

// V along an edge does not count here, so extremeNote gives it the general wording.
bool isShear(std::string_view quantity) {
  return quantity == "Qx" || quantity == "Qy";
}

std::string percent(double share) {
  return shortestText(toSingle(std::round(share * 1000) / 10)) + " %";
}

}  // namespace

// The match is on the exact key. A moment key missing from this list would get extremeNote's
// general sentence instead of the one on moments.
bool isMoment(std::string_view quantity) {
  return quantity == "Mx" || quantity == "My" || quantity == "M1" || quantity == "M2" ||
         quantity == "Mx_inf" || quantity == "My_inf" || quantity == "Mx_sup" ||
         quantity == "My_sup";
}

const std::vector<CaseExtremes>& WrittenCaseExtremes::cases(const std::function<void()>& pause) {
  // A caller arriving during the search waits for it, and a later one gets the stored result at
  // once, its own pause unused.
  std::call_once(searched_, [&] {
    // With one case loaded the Total is its series term for term: searched once for both.
    int loaded = 0, only = 0;
    // Starts at 1 because case 0 is the Total. The variable only holds the last loaded case, so it
    // means something just when loaded is 1.
    for (int k = 1; k < kCaseCount; ++k) {
      if (records_.loads.intensity[k] == 0) continue;
      ++loaded;
      only = k;
    }
    for (int k = 0; k < kCaseCount; ++k) {
      if (!caseIsWritten(records_.loads, k)) continue;
      if (pause) pause();
      // With case 2 alone loaded, the pass for 0 searches and the pass for 2 copies that result.
      // The test on the front entry makes sure the Total was written and searched first; without
      // it there is nothing to copy.
      if (k == only && loaded == 1 && !cases_.empty() && cases_.front().loadCase == 0) {
        cases_.push_back(cases_.front());
        // The copy needs its own number, because extremesBesideNodes and the rows go by it.
        cases_.back().loadCase = k;
        continue;
      }
      cases_.push_back(trueExtremes(records_.plate, records_.loads, k, pool_));
    }
  });
  return cases_;
}

// Gives one row per extreme, in the order found. The rows point into found, which must outlive
// them, and forces must belong to the same load case. The node stays empty when no summary line
// has both the case and the key.
std::vector<ExtremeBeside> extremesBesideNodes(const CaseExtremes& found,
                                               const std::vector<SummaryLine>& summary,
                                               const SupportForces& forces) {
  std::vector<ExtremeBeside> rows;
  for (const TrueExtreme& extreme : found.extremes) {
    ExtremeBeside row{&extreme, std::nullopt};
    if (extreme.edge >= 0) {
      row.node = edgeNode(forces.edges[static_cast<std::size_t>(extreme.edge)], extreme.highest);
    } else {
      for (const SummaryLine& line : summary)
        if (line.loadCase == found.loadCase && line.key == extreme.quantity)
          row.node = extreme.highest ? line.highest : line.lowest;
    }
    rows.push_back(row);
  }
  return rows;
}

std::string extremeQuantityName(const TrueExtreme& extreme) {
  std::string name(extreme.quantity);
  if (extreme.edge >= 0)
    name += " " + std::string(kEdgeNames[static_cast<std::size_t>(extreme.edge)]);
  return name;
}

// The order of the tests matters: without a doubled run convergence was not checked, so that is
// said before converges is read. After that the alternating mean goes before the spread load, and
// the percentage is left for extremes that have neither.
std::string extremeNote(const TrueExtreme& extreme, const CaseExtremes& found,
                        const PlateData& plate) {
  if (found.doubledTerms == 0)
    return "sin comprobar: el doble de terminos pasa del limite de la serie";
  if (extreme.converges) return "";
  std::string note;
  // The mean is of two sums two terms apart: with 40 terms the note names 40 and 42.
  if (extreme.alternatingMean) {
    note =
        "no converge: las sumas suben y bajan con cada dos terminos (en linea con una carga "
        "puntual); la media de " +
        std::to_string(found.terms) + " y " + std::to_string(found.terms + 2) + " terminos, " +
        number(*extreme.alternatingMean) + ", es el valor suave";
  } else if (extreme.spreadValue) {
    if (isMoment(extreme.quantity))
      note =
          "no converge: una carga concentrada no tiene momento finito bajo ella, crece con "
          "los terminos";
    else if (isShear(extreme.quantity))
      note =
          "no converge: una carga concentrada no tiene cortante finito junto a ella, crece "
          "con los terminos";
    else
      note = "no converge junto a la carga concentrada";
    note += "; con la carga repartida en un cuadrado de lado h = " + shortestText(plate.thickness) +
            " m (a 45 grados hasta el plano medio), como carga rectangular del mismo total con " +
            std::to_string(extreme.spreadTerms) + " terminos: " + number(*extreme.spreadValue);
  } else {
    // The change is measured against the quantity's largest value, not this extreme, which may be
    // near zero. From 100 to 103 with a largest of 120 gives 2.5 %.
    note = "no converge: con " + std::to_string(found.doubledTerms) + " terminos cambia un " +
           percent(std::fabs(extreme.doubled - extreme.value) / extreme.largest) +
           " del mayor valor de la magnitud; use mas terminos";
  }
  return note;
}

std::string extremesFileName(const PlateData& plate) {
  return plate.fileName + "-extremos.csv";
}

namespace {

// Emits the header before the search starts, then one piece per row. The same string is refilled
// for each row, so emit must use or copy its piece before returning.
void produceExtremes(SharedRecords& records, WrittenCaseExtremes& extremes,
                     const std::function<void(std::string_view)>& emit,
                     const std::function<void()>& pause) {
  std::string line(kExtremesHeader);
  line += kLineEnd;
  emit(line);
  const std::vector<CaseExtremes>& cases = extremes.cases(pause);
  // Worked out once for the cases together and indexed by load case below; the summary needs it
  // too, so it comes first.
  const std::array<SupportForces, kCaseCount> forces = supportForcesOfAllCases(records);
  const std::vector<SummaryLine> summary = summaryLines(records, forces, pause);
  for (const CaseExtremes& found : cases) {
    for (const ExtremeBeside& row :
         extremesBesideNodes(found, summary, forces[static_cast<std::size_t>(found.loadCase)])) {
      const TrueExtreme& e = *row.found;
      line = std::to_string(found.loadCase) + "," + extremeQuantityName(e) + "," +
             (e.highest ? "maximo" : "minimo");
      // The series' values are doubles and are rounded to single by number; the grid's below are
      // floats already.
      for (const double value : {e.value, e.x, e.y}) line += "," + number(value);
      if (row.node) {
        for (const float value : {row.node->value, row.node->x, row.node->y})
          line += "," + shortestText(value);
      } else {
        // Three empty fields keep the later columns in place when the grid has no matching
        // extreme.
        line += ",,,";
      }
      line += "," + std::to_string(found.terms) + ",";
      // Without a doubled run this field and the next stay empty, so that an unchecked extreme is
      // not read as "no".
      if (found.doubledTerms > 0) line += number(e.doubled);
      line += ",";
      if (found.doubledTerms > 0) line += e.converges ? "si" : "no";
      line += "," + csvField(extremeNote(e, found, records.plate));
      line += kLineEnd;
      emit(line);
    }
  }
}

}  // namespace

std::string extremesCsv(SharedRecords& records, WrittenCaseExtremes& extremes) {
  std::string text;
  // The empty pause is allowed: cases tests it before calling.
  produceExtremes(records, extremes, [&text](std::string_view piece) { text += piece; }, {});
  return text;
}

FileToSave extremesToSave(SharedRecords& records, const std::filesystem::path& directory,
                          std::shared_ptr<WrittenCaseExtremes> extremes,
                          const std::function<void()>& whileWriting) {
  const std::string name = extremesFileName(records.plate);
  // The search and the writing wait until this function is called. It holds records by reference,
  // so they must live until then, while the shared pointer keeps the search's result alive.
  return {directory / name, name,
          [&records, extremes, whileWriting](const std::function<void(std::string_view)>& emit) {
            produceExtremes(records, *extremes, emit, whileWriting);
          }};
}

std::optional<SheetToSave> extremesSheet(SharedRecords& records,
                                         std::shared_ptr<WrittenCaseExtremes> extremes,
                                         const std::function<void()>& whileWriting) {
  bool anyWritten = false;
  // The same test that cases uses to choose its sections, so the sheet is left out without having
  // to run the search.
  for (int k = 0; k < kCaseCount; ++k) anyWritten = anyWritten || caseIsWritten(records.loads, k);
  if (!anyWritten) return std::nullopt;
  return SheetToSave{"extremos", [&records, extremes,
                                  whileWriting](const std::function<void(std::string_view)>& emit) {
                       produceExtremes(records, *extremes, emit, whileWriting);
                     }};
}

}  // namespace placas

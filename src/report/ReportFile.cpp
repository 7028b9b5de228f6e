/*
 * Turns the plate, its loads and the result grids into the text report, one finished line at a
 * time. A single producer writes the plate's values and then a section for each reported case, and
 * both the in-memory text and the file handed to the host come from it, so the two hold the same
 * lines. Pieces gather in a line buffer that is passed to a callback when a newline end arrives.
 * The table rows come from a visitor that other code can call too; it overwrites the grid
 * coordinates in the shared records as it goes.
 */
#include "report/ReportFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "model/LoadKind.h"
#include "platform/CodePage437.h"
#include "platform/NumberText.h"
#include "platform/Single.h"
#include "platform/TextEnd.h"

namespace placas {

namespace {

constexpr std::string_view kColumnBar = "|";
constexpr std::string_view kDashes =
    "------------------------------------------------------------------";

std::string joined(std::string_view a, std::string_view b, std::string_view c) {
  std::string text(a);
  text += b;
  text += c;
  return text;
}

// The header, the rule and the row picture each have 24 characters before the bar or the plus
// sign; a change to one prefix must be made in all three or the columns no longer line up.
const std::string kHeader =
    joined("              x     y   ", kColumnBar, "   Mx      My       Mxy      Qx      Qy  ");
const std::string kRule = "              ----------+-----------------------------------------";
const std::string kRowPicture =
    joined("            ##.## ##.## ", kColumnBar, " ##.###  ##.###   ##.###   ##.###  ##.###");

// Builds lines the way the screen prints them: items joined, a zone end padding to the next
// multiple of 14, a newline end handing the finished line on.
class ReportLines {
 public:
  explicit ReportLines(std::function<void(std::string_view)> emit) : emit(std::move(emit)) {}

  // The padding counts from the start of the whole line, not of the item: "Lado a (m.)" has 11
  // characters and gets 3 blanks to reach 14. The callback sees a view of the buffer, which is
  // cleared right after, so it must use or copy the text before returning.
  void text(std::string_view item, TextEnd end = TextEnd::Stay) {
    line += item;
    if (end == TextEnd::NextZone) {
      line += nextZoneBlanks(line.size());
    } else if (end == TextEnd::Newline) {
      line += kLineEnd;
      emit(line);
      line.clear();
    }
  }
  // The print form of a number: its text and one blank.
  void number(float value, TextEnd end = TextEnd::Stay) {
    std::string item = numberToText(value);
    item += ' ';
    text(item, end);
  }

 private:
  std::function<void(std::string_view)> emit;
  std::string line;
};

void writeLoadLine(ReportLines& out, const LoadTable& loads, LoadKind kind) {
  out.text("Valor carga: ");
  out.number(loads.intensity[caseOf(kind)]);
  // Each unit text starts with a blank and the number before it already ends in one, so two blanks
  // part them.
  switch (kind) {
    case LoadKind::Repartida:
      out.text(" t/m2");
      break;
    case LoadKind::Rectangular:
      out.text(" t/m2");
      out.text("  u=");
      out.number(loads.rectU);
      out.text("  v=");
      out.number(loads.rectV);
      out.text("  c=");
      out.number(loads.rectC);
      out.text("  d=");
      out.number(loads.rectD);
      out.text("  m.");
      break;
    case LoadKind::Lineal:
      out.text(" t/ml");
      out.text("  u=");
      out.number(loads.lineU);
      out.text("  v=");
      out.number(loads.lineV);
      out.text("  c=");
      out.number(loads.lineC);
      out.text("  m.");
      break;
    case LoadKind::Puntual:
      out.text(" t.");
      out.text("  u=");
      out.number(loads.pointU);
      out.text("  v=");
      out.number(loads.pointV);
      out.text("  m.");
      break;
    case LoadKind::TriangularX:
    case LoadKind::TriangularY:
      out.text(" t/ml");
      break;
  }
  // Adds no text; it only ends the line that the pieces above have built up.
  out.text("", TextEnd::Newline);
}

// The grid value at a table row; a row beyond the grid's extent (grids made for another number
// of divisions) reads as 0 rather than past the storage.
float gridValue(const ResultGrid& grid, float i, float j, int k) {
  // An index with no whole value becomes -1 and so fails the range test. That test runs on 64-bit
  // values before the narrowing to int, so a huge index cannot wrap into the grid. With 5 points,
  // index 4 is read and 5 gives 0.
  const std::int64_t a = wholeNumber(i, -1), b = wholeNumber(j, -1);
  if (a < 0 || b < 0 || a >= grid.points || b >= grid.points) return 0;
  return grid.at(static_cast<int>(a), static_cast<int>(b), k);
}

void writeTable(ReportLines& out, SharedRecords& records, int k) {
  forEachTableRow(records, k, [&out](const TableRow& row) {
    // The picture has seven number fields: two coordinates and the first five grid values. The
    // last two, w and qf, are visited but not printed.
    const std::array<float, 7> values = {row.x,         row.y,         row.values[0], row.values[1],
                                         row.values[2], row.values[3], row.values[4]};
    out.text(formatUsing(kRowPicture, values), TextEnd::Newline);
  });
}

void produceReport(SharedRecords& records, std::function<void(std::string_view)> emit) {
  ReportLines out(std::move(emit));
  const PlateData& plate = records.plate;
  const LoadTable& loads = records.loads;

  out.text("Caracteristicas placa:", TextEnd::Newline);
  out.text("Lado a (m.)", TextEnd::NextZone);
  out.text("lado b(m.)", TextEnd::NextZone);
  out.text("canto(m.)", TextEnd::NextZone);
  out.text("C.Poisson", TextEnd::NextZone);
  out.text("Mod.Young(t/m2)", TextEnd::Newline);
  out.number(plate.sideA, TextEnd::NextZone);
  out.number(plate.sideB, TextEnd::NextZone);
  out.number(plate.thickness, TextEnd::NextZone);
  out.number(plate.poisson, TextEnd::NextZone);
  out.number(plate.young, TextEnd::Newline);
  out.text("", TextEnd::Newline);

  for (int k = 0; k < kCaseCount; ++k) {
    if (!caseIsReported(loads, k)) continue;
    out.text(kDashes, TextEnd::Newline);
    out.text("Carga ");
    out.text(loads.caseName[k], TextEnd::Newline);
    // A case without a load kind goes straight from its name to the table.
    if (const std::optional<LoadKind> kind = loadKindOf(static_cast<float>(k)))
      writeLoadLine(out, loads, *kind);
    out.text(kHeader, TextEnd::Newline);
    out.text(kRule, TextEnd::Newline);
    writeTable(out, records, k);
  }
}

}  // namespace

std::string reportText(SharedRecords& records) {
  std::string text;
  produceReport(records, [&text](std::string_view line) { text += line; });
  return text;
}

bool caseIsReported(const LoadTable& loads, int k) {
  // The comparison is exact, so even a tiny intensity gets a section. The index is not checked: k
  // must be below kCaseCount and not negative.
  return loads.intensity[k] != 0;  // negative loads are listed too
}

void forEachTableRow(SharedRecords& records, int k,
                     const std::function<void(const TableRow&)>& visit) {
  const PlateData& plate = records.plate;
  const ResultGrids& grids = records.grids;
  const float divisions = plate.divisions;
  // Rows run through y fastest; divisions 0 makes the coordinates 0/0, written as formatUsing
  // writes NaN.
  TableRow row;
  // One row object serves the whole walk, so a visitor that wants to keep a row must copy it.
  const auto inOrder = grids.inOrder();
  for (CountedLoop i{0, divisions}; i.running(); i.advance()) {
    for (CountedLoop j{0, divisions}; j.running(); j.advance()) {
      records.gridX = gridCoordinate(i.counter, plate.sideA, divisions);
      records.gridY = gridCoordinate(j.counter, plate.sideB, divisions);
      row.i = i.counter;
      row.j = j.counter;
      row.x = records.gridX;
      row.y = records.gridY;
      for (std::size_t q = 0; q < inOrder.size(); ++q)
        row.values[q] = gridValue(*inOrder[q], i.counter, j.counter, k);
      visit(row);
    }
  }
}

std::string reportFileName(const PlateData& plate) {
  return plate.fileName + ".txt";
}

FileToSave reportToSave(SharedRecords& records, const std::filesystem::path& directory) {
  const std::string name = reportFileName(records.plate);
  // The records are captured by reference: they must outlive the returned object, and changes made
  // before it is run show up in the file.
  return {directory / name, name, [&records](const std::function<void(std::string_view)>& emit) {
            produceReport(records, emit);
          }};
}

std::string writeReport(SharedRecords& records, Host& host, const std::filesystem::path& directory,
                        const std::function<void()>& whileWriting) {
  const FileToSave report = reportToSave(records, directory);
  return host.saveFile(report.path, report.name, report.produce, whileWriting);
}

}  // namespace placas

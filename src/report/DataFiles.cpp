/*
 * Turns the calculation's grids and support forces into four comma-separated tables: the grid
 * rows, a summary of extremes, the support forces and the design moments. Each table has a
 * producer that hands its text to an emit callback in pieces, the header first and then a line at
 * a time, so the same code fills a string, a saved file or a workbook sheet. The kDataFiles table
 * ties each producer to its file suffix and sheet, and the lists of names, files and sheets all
 * follow its order. Support forces are worked out when the producers are made and then shared,
 * while the grids are read through `records` only as the text is written, so `records` must
 * outlive the producers.
 */
#include "report/DataFiles.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/DesignValues.h"
#include "analysis/DoubleEvaluation.h"
#include "platform/NumberText.h"
#include "report/ReportFile.h"

namespace placas {

namespace {

// Each producer writes its fields in the order and number given by its header; a column added here
// needs its value there too, or the later values shift under the wrong names.
constexpr std::string_view kPointsHeader = "caso,x,y,Mx,My,Mxy,Qx,Qy,w,qf";
constexpr std::string_view kSummaryHeader =
    "caso,magnitud,minimo,x_minimo,y_minimo,maximo,x_maximo,y_maximo,centro";
constexpr std::string_view kReactionsHeader = "caso,borde,x,y,V,R";
constexpr std::string_view kDesignHeader = "caso,x,y,M1,M2,angulo,Mx_inf,My_inf,Mx_sup,My_sup";
// The design moments' names in the summary, in the order of DesignMoments after the angle.
constexpr std::array<std::string_view, 6> kDesignKeys = {"M1",     "M2",     "Mx_inf",
                                                         "My_inf", "Mx_sup", "My_sup"};

using Emit = std::function<void(std::string_view)>;
// Called now and then during a long pass that writes nothing, so that the screen keeps answering.
using Pause = std::function<void()>;

void appendNumber(std::string& line, float value) {
  line += shortestText(value);
}

// The support forces of every case written, worked out once for all the files of a report.
struct DesignData {
  // Indexed by case number, 0 being the Total, and not by position among the cases written.
  std::array<SupportForces, kCaseCount> forces;
};

DesignData designData(const SharedRecords& records) {
  return {supportForcesOfAllCases(records)};
}

// Its lines come often: the writer's own pauses between pieces are enough.
void producePoints(SharedRecords& records, const DesignData&, const Emit& emit, const Pause&) {
  // One buffer serves the whole table: the row callback captures it by reference and starts it
  // afresh for each row. What emit receives is a view of it, good only until the next row, so a
  // receiver that keeps the text has to copy it.
  std::string line(kPointsHeader);
  line += kLineEnd;
  emit(line);
  for (int k = 0; k < kCaseCount; ++k) {
    if (!caseIsWritten(records.loads, k)) continue;
    forEachTableRow(records, k, [&](const TableRow& row) {
      line = std::to_string(k);
      for (const float value : {row.x, row.y}) {
        line += ',';
        appendNumber(line, value);
      }
      for (const float value : row.values) {
        line += ',';
        appendNumber(line, value);
      }
      line += kLineEnd;
      emit(line);
    });
  }
}

// Writes three fields, each with its comma in front. Without an extreme the three commas alone
// keep the columns after it in their places.
void appendExtreme(std::string& line, const std::optional<Extreme>& extreme) {
  if (!extreme) {
    line += ",,,";
    return;
  }
  for (const float value : {extreme->value, extreme->x, extreme->y}) {
    line += ',';
    appendNumber(line, value);
  }
}

// The grid index of the plate's centre: the centre is a grid point only for an even, whole,
// positive division count.
std::optional<float> centreIndex(float divisions) {
  // Written as a negated comparison so that NaN is refused along with zero and negatives. 8
  // divisions give index 4; 7 would give 3.5, which is no grid point, so there is no centre.
  if (!(divisions > 0) || std::nearbyint(divisions) != divisions) return std::nullopt;
  const float half = divisions / 2;
  if (std::nearbyint(half) != half) return std::nullopt;
  return half;
}

void emitSummaryLine(std::string& line, const Emit& emit, int k, std::string_view key,
                     const QuantitySummary& summary) {
  line = std::to_string(k);
  line += ',';
  line += key;
  appendExtreme(line, summary.lowest);
  appendExtreme(line, summary.highest);
  line += ',';
  // Without a centre value the line ends in its comma, which leaves the ninth field empty but
  // present.
  if (summary.centre) appendNumber(line, *summary.centre);
  line += kLineEnd;
  emit(line);
}

void produceSummary(SharedRecords& records, const DesignData& design, const Emit& emit,
                    const Pause& pause) {
  std::string line(kSummaryHeader);
  line += kLineEnd;
  emit(line);
  // summaryLines finishes its pass over the grids before any row is emitted, hence the pause
  // handed to it. A SummaryLine is itself a QuantitySummary, so it is also passed as the extremes
  // to write.
  for (const SummaryLine& summary : summaryLines(records, design.forces, pause))
    emitSummaryLine(line, emit, summary.loadCase, summary.key, summary);
}

void produceReactions(SharedRecords& records, const DesignData& design, const Emit& emit,
                      const Pause&) {
  std::string line(kReactionsHeader);
  line += kLineEnd;
  emit(line);
  const auto places = cornerPlaces(records.plate);
  for (int k = 0; k < kCaseCount; ++k) {
    if (!caseIsWritten(records.loads, k)) continue;
    const SupportForces& forces = design.forces[k];
    // The edge's name is looked up by the same index, so kEdgeNames must keep the order of
    // forces.edges.
    for (std::size_t e = 0; e < forces.edges.size(); ++e) {
      for (const EdgePoint& point : forces.edges[e]) {
        line = std::to_string(k);
        line += ',';
        line += kEdgeNames[e];
        for (const float value : {point.x, point.y, point.V}) {
          line += ',';
          appendNumber(line, value);
        }
        // This comma opens the sixth field, R, which stays empty on an edge's row.
        line += ',';
        line += kLineEnd;
        emit(line);
      }
    }
    for (std::size_t c = 0; c < places.size(); ++c) {
      line = std::to_string(k);
      line += ",esquina";
      for (const float value : places[c]) {
        line += ',';
        appendNumber(line, value);
      }
      // The first comma opens an empty V and the second opens R, so both kinds of row have six
      // fields.
      line += ",,";
      appendNumber(line, forces.corners[c]);
      line += kLineEnd;
      emit(line);
    }
  }
}

void produceDesign(SharedRecords& records, const DesignData&, const Emit& emit, const Pause&) {
  std::string line(kDesignHeader);
  line += kLineEnd;
  emit(line);
  for (int k = 0; k < kCaseCount; ++k) {
    if (!caseIsWritten(records.loads, k)) continue;
    forEachTableRow(records, k, [&](const TableRow& row) {
      // Worked out again from Mx, My and Mxy of the row, exactly as summaryLines does, so the
      // summary's extremes are values found in this table.
      const DesignMoments m = designMoments(row.values[0], row.values[1], row.values[2]);
      line = std::to_string(k);
      for (const float value :
           {row.x, row.y, m.M1, m.M2, m.angle, m.MxInf, m.MyInf, m.MxSup, m.MySup}) {
        line += ',';
        appendNumber(line, value);
      }
      line += kLineEnd;
      emit(line);
    });
  }
}

using Producer = void (*)(SharedRecords&, const DesignData&, const Emit&, const Pause&);

// Runs one producer into memory. The pause passed is an empty std::function, and calling one
// throws, so code that receives a pause must test it first, as summaryLines does.
std::string collected(SharedRecords& records, Producer produce) {
  const DesignData design = designData(records);
  std::string text;
  produce(records, design, [&text](std::string_view piece) { text += piece; }, {});
  return text;
}

// The data files, in the order they are written: each its name after the report's, its sheet in
// the workbook and what writes it. A new data file is one more line here.
struct DataFileKind {
  std::string_view suffix;
  std::string_view sheet;
  // A plain function pointer, which lets the table below be constexpr.
  Producer produce;
};
// Names, producers and sheets are paired by their index in this table, so its order may change but
// no list may be built in another order.
constexpr DataFileKind kDataFiles[] = {
    {".csv", "puntos", producePoints},
    {"-resumen.csv", "resumen", produceSummary},
    {"-reacciones.csv", "reacciones", produceReactions},
    {"-diseno.csv", "diseno", produceDesign},
};

// What writes each of them, in kDataFiles' order; the support forces are worked out once for all
// the files, which are written later, together. `records` is read when they are written.
std::vector<ContentsProducer> dataProducers(SharedRecords& records, const Pause& whileWriting) {
  // Held by shared_ptr so that the forces last as long as the last producer using them. They are
  // taken from `records` now and the grids later; a change to `records` in between would make the
  // tables disagree.
  const auto design = std::make_shared<const DesignData>(designData(records));
  std::vector<ContentsProducer> producers;
  for (const DataFileKind& kind : kDataFiles)
    producers.push_back([&records, design, produce = kind.produce, whileWriting](const Emit& emit) {
      produce(records, *design, emit, whileWriting);
    });
  return producers;
}

}  // namespace

// A NaN stored first would stay for good, since every comparison with it is false. The strict
// comparisons keep the earliest point on ties: of 3, 5, 5 the first 5 is the highest. A single
// value is both lowest and highest.
void QuantitySummary::add(float value, float x, float y) {
  if (std::isnan(value)) return;
  if (!lowest || value < lowest->value) lowest = Extreme{value, x, y};
  if (!highest || value > highest->value) highest = Extreme{value, x, y};
}

// Makes one pass over each written case's rows, gathering the grid quantities and the design
// moments together, then goes through the edge points and corners. The lines follow in a fixed
// order: grid quantities, V, R, design moments.
std::vector<SummaryLine> summaryLines(SharedRecords& records,
                                      const std::array<SupportForces, kCaseCount>& forcesOf,
                                      const std::function<void()>& pause) {
  std::vector<SummaryLine> lines;
  const std::optional<float> centre = centreIndex(records.plate.divisions);
  for (int k = 0; k < kCaseCount; ++k) {
    if (!caseIsWritten(records.loads, k)) continue;
    std::array<QuantitySummary, kGridCount> summaries;
    std::array<QuantitySummary, kDesignKeys.size()> designSummaries;
    std::size_t rowsSeen = 0;
    forEachTableRow(records, k, [&](const TableRow& row) {
      // The pause is tested first, so an empty one is never called. The count starts again with
      // each case, and a pause comes at rows 256, 512 and so on.
      if (pause && ++rowsSeen % 256 == 0) pause();
      const bool atCentre = centre && row.i == *centre && row.j == *centre;
      for (std::size_t q = 0; q < summaries.size(); ++q) {
        // The centre value is stored as it is, NaN included, unlike the extremes, which leave NaN
        // out.
        if (atCentre) summaries[q].centre = row.values[q];
        summaries[q].add(row.values[q], row.x, row.y);
      }
      const DesignMoments moments = designMoments(row.values[0], row.values[1], row.values[2]);
      // Same order as kDesignKeys, since the key is found by index; the angle is not summarised.
      const std::array<float, kDesignKeys.size()> values = {
          moments.M1, moments.M2, moments.MxInf, moments.MyInf, moments.MxSup, moments.MySup};
      for (std::size_t q = 0; q < values.size(); ++q) {
        if (atCentre) designSummaries[q].centre = values[q];
        designSummaries[q].add(values[q], row.x, row.y);
      }
    });
    for (std::size_t q = 0; q < summaries.size(); ++q)
      lines.push_back({summaries[q], k, ResultGrids::kKeys[q]});

    const SupportForces& forces = forcesOf[k];
    // All the edges feed one pair of extremes and all the corners another, so a case has a single
    // V line and a single R line. Neither sets a centre.
    QuantitySummary reactions, corners;
    for (const std::vector<EdgePoint>& edge : forces.edges)
      for (const EdgePoint& point : edge) reactions.add(point.V, point.x, point.y);
    const auto places = cornerPlaces(records.plate);
    for (std::size_t c = 0; c < places.size(); ++c)
      corners.add(forces.corners[c], places[c][0], places[c][1]);
    lines.push_back({reactions, k, "V"});
    lines.push_back({corners, k, "R"});
    for (std::size_t q = 0; q < designSummaries.size(); ++q)
      lines.push_back({designSummaries[q], k, kDesignKeys[q]});
  }
  return lines;
}

// Any case but 0 depends on itself alone. Case 0, when not reported itself, is still written if
// one of the others is, as when two loads cancel out.
bool caseIsWritten(const LoadTable& loads, int k) {
  if (caseIsReported(loads, k)) return true;
  if (k != 0) return false;
  for (int c = 1; c < kCaseCount; ++c)
    if (caseIsReported(loads, c)) return true;
  return false;
}

// This and the three functions below use the same producers as the saved files, so the text is the
// same in memory and on disk.
std::string pointsCsv(SharedRecords& records) {
  return collected(records, producePoints);
}

std::string summaryCsv(SharedRecords& records) {
  return collected(records, produceSummary);
}

std::string reactionsCsv(SharedRecords& records) {
  return collected(records, produceReactions);
}

std::string designCsv(SharedRecords& records) {
  return collected(records, produceDesign);
}

std::vector<std::string> dataFileNames(const PlateData& plate) {
  std::vector<std::string> names;
  for (const DataFileKind& kind : kDataFiles)
    names.push_back(plate.fileName + std::string(kind.suffix));
  return names;
}

std::vector<FileToSave> dataFilesToSave(SharedRecords& records,
                                        const std::filesystem::path& directory,
                                        const std::function<void()>& whileWriting) {
  const std::vector<std::string> names = dataFileNames(records.plate);
  std::vector<ContentsProducer> producers = dataProducers(records, whileWriting);
  std::vector<FileToSave> files;
  // Names and producers both come from kDataFiles, so index f joins the two halves of one file.
  // Each producer is moved out once; its table is not built until it is called.
  for (std::size_t f = 0; f < names.size(); ++f)
    files.push_back({directory / names[f], names[f], std::move(producers[f])});
  return files;
}

std::vector<SheetToSave> dataSheets(SharedRecords& records,
                                    const std::function<void()>& whileWriting) {
  std::vector<ContentsProducer> producers = dataProducers(records, whileWriting);
  std::vector<SheetToSave> sheets;
  for (std::size_t f = 0; f < producers.size(); ++f)
    sheets.push_back({std::string(kDataFiles[f].sheet), std::move(producers[f])});
  return sheets;
}

std::string workbookFileName(const PlateData& plate) {
  return plate.fileName + ".xlsx";
}

// The callback goes two ways: into the producers, for the summary's long pass that emits nothing,
// and to the host for its own saving.
std::string writeDataFiles(SharedRecords& records, Host& host,
                           const std::filesystem::path& directory,
                           const std::function<void()>& whileWriting) {
  return host.saveFiles(dataFilesToSave(records, directory, whileWriting), whileWriting);
}

}  // namespace placas

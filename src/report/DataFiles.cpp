#include "report/DataFiles.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/NumberText.h"
#include "report/ReportFile.h"

namespace placas {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kPointsHeader = "caso,x,y,Mx,My,Mxy,Qx,Qy,w,qf";
constexpr std::string_view kSummaryHeader =
    "caso,magnitud,minimo,x_minimo,y_minimo,maximo,x_maximo,y_maximo,centro";

using Emit = std::function<void(std::string_view)>;
// Called now and then during a long pass that writes nothing, so that the screen keeps answering.
using Pause = std::function<void()>;

void appendNumber(std::string& line, float value) {
  line += roundTripText(value);
}

// Its lines come often: the writer's own pauses between pieces are enough.
void producePoints(SharedRecords& records, const Emit& emit, const Pause&) {
  std::string line(kPointsHeader);
  line += kLineEnd;
  emit(line);
  for (int k = 0; k < kCaseCount; ++k) {
    if (!caseIsReported(records.loads, k)) continue;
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

// Where a quantity is least or greatest: the first row that holds that value.
struct Extreme {
  float value = 0, x = 0, y = 0;
};

struct QuantitySummary {
  std::optional<Extreme> lowest, highest;
  std::optional<float> centre;
};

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
  if (!(divisions > 0) || std::nearbyint(divisions) != divisions) return std::nullopt;
  const float half = divisions / 2;
  if (std::nearbyint(half) != half) return std::nullopt;
  return half;
}

void produceSummary(SharedRecords& records, const Emit& emit, const Pause& pause) {
  std::string line(kSummaryHeader);
  line += kLineEnd;
  emit(line);
  const std::optional<float> centre = centreIndex(records.plate.divisions);
  for (int k = 0; k < kCaseCount; ++k) {
    if (!caseIsReported(records.loads, k)) continue;
    std::array<QuantitySummary, 7> summaries;
    std::size_t rowsSeen = 0;
    forEachTableRow(records, k, [&](const TableRow& row) {
      if (pause && ++rowsSeen % 256 == 0) pause();
      const bool atCentre = centre && row.i == *centre && row.j == *centre;
      for (std::size_t q = 0; q < summaries.size(); ++q) {
        const float value = row.values[q];
        QuantitySummary& summary = summaries[q];
        if (atCentre) summary.centre = value;
        if (std::isnan(value)) continue;
        if (!summary.lowest || value < summary.lowest->value)
          summary.lowest = Extreme{value, row.x, row.y};
        if (!summary.highest || value > summary.highest->value)
          summary.highest = Extreme{value, row.x, row.y};
      }
    });
    for (std::size_t q = 0; q < summaries.size(); ++q) {
      line = std::to_string(k);
      line += ',';
      line += ResultGrids::kKeys[q];
      appendExtreme(line, summaries[q].lowest);
      appendExtreme(line, summaries[q].highest);
      line += ',';
      if (summaries[q].centre) appendNumber(line, *summaries[q].centre);
      line += kLineEnd;
      emit(line);
    }
  }
}

using Producer = void (*)(SharedRecords&, const Emit&, const Pause&);

std::string collected(SharedRecords& records, Producer produce) {
  std::string text;
  produce(records, [&text](std::string_view piece) { text += piece; }, {});
  return text;
}

}  // namespace

std::string roundTripText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  return shortestText(value);
}

std::string pointsCsv(SharedRecords& records) {
  return collected(records, producePoints);
}

std::string summaryCsv(SharedRecords& records) {
  return collected(records, produceSummary);
}

std::vector<std::string> dataFileNames(const PlateData& plate) {
  return {plate.fileName + ".csv", plate.fileName + "-resumen.csv"};
}

std::string writeDataFiles(SharedRecords& records, Host& host,
                           const std::filesystem::path& directory,
                           const std::function<void()>& whileWriting) {
  const std::vector<std::string> names = dataFileNames(records.plate);
  const struct {
    std::string name;
    Producer produce;
  } files[] = {{names[0], producePoints}, {names[1], produceSummary}};
  for (const auto& file : files) {
    const std::string failure = host.saveFile(
        directory / file.name, file.name,
        [&](const Emit& emit) { file.produce(records, emit, whileWriting); }, whileWriting);
    if (!failure.empty()) return failure;
  }
  return "";
}

}  // namespace placas

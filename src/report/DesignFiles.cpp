#include "report/DesignFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/NumberText.h"
#include "report/ReportFile.h"

namespace placas {

namespace {

constexpr double kCm2PerM2 = 1e4;

std::string checkRow(std::string_view name, const CheckResult& check, std::string_view unit,
                     const std::string& value) {
  return std::string(name) + "," + value + "," + shortestDouble(check.limit) + "," +
         std::string(unit) + "," + (check.holds ? "si" : "no") + std::string(kLineEnd);
}
std::string checkRow(std::string_view name, const CheckResult& check, std::string_view unit) {
  return checkRow(name, check, unit, shortestDouble(check.value));
}

}  // namespace

std::string shortestDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  // 0 and -0 alike are 0: a design value of no size has no sign.
  if (value == 0) return "0";
  char text[48];
  int digits = 1;
  for (; digits < 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  // %g writes 20 as 2e+01 at one digit: ordinary sizes are written out in full.
  const double size = std::fabs(value);
  if (size >= 1e-4 && size < 1e15 && std::string_view(text).find('e') != std::string_view::npos) {
    const int whole = static_cast<int>(std::floor(std::log10(size))) + 1;
    std::snprintf(text, sizeof text, "%.*f", std::max(0, digits - whole), value);
  }
  return text;
}

std::string reinforcementCsv(const SlabDesign& design) {
  std::string text = "x,y,m_x_inf,m_y_inf,m_x_sup,m_y_sup,As_x_inf,As_y_inf,As_x_sup,As_y_sup" +
                     std::string(kLineEnd);
  for (const DesignPlace& place : design.places) {
    text += shortestDouble(place.at.x) + "," + shortestDouble(place.at.y);
    for (const double moment : place.moment) text += "," + shortestDouble(moment);
    for (const SteelArea& steel : place.steel) {
      text += ",";
      if (steel.area) text += shortestDouble(*steel.area * kCm2PerM2);
    }
    text += kLineEnd;
  }
  return text;
}

std::string checksCsv(const SlabDesign& design) {
  std::string text = "comprobacion,valor,limite,unidad,cumple" + std::string(kLineEnd);
  text += checkRow("canto", design.depthCheck, "");
  text += checkRow("flecha", design.deflection, "mm");
  text += checkRow("esbeltez", design.slenderness, "");
  int number = 0;
  for (const PunchingResult& punching : design.punching) {
    const CheckResult check{punching.check.stress, punching.check.resistance,
                            punching.check.holds()};
    text += checkRow("punzonamiento " + std::to_string(++number), check, "MPa");
  }
  // The thickness as it was typed, not as its single reads in double.
  text += checkRow("esbeltez_placa", design.thinPlate, "m",
                   shortestText(static_cast<float>(design.thinPlate.value)));
  return text;
}

std::vector<std::string> designFileNames(const PlateData& plate) {
  return {plate.fileName + "-armado.csv", plate.fileName + "-comprobaciones.csv"};
}

std::vector<FileToSave> designFilesToSave(const SharedRecords& records,
                                          const DesignProject& project,
                                          const std::filesystem::path& directory) {
  // Worked out by the first file written and kept for the second: the save writes both together.
  auto design = std::make_shared<std::unique_ptr<SlabDesign>>();
  const auto worked = [&records, &project, design]() -> const SlabDesign& {
    if (!*design)
      *design = std::make_unique<SlabDesign>(designSlab(records.plate, records.loads, project));
    return **design;
  };
  const std::vector<std::string> names = designFileNames(records.plate);
  return {
      {directory / names[0], names[0],
       [worked](const auto& emit) { emit(reinforcementCsv(worked())); }},
      {directory / names[1], names[1], [worked](const auto& emit) { emit(checksCsv(worked())); }},
  };
}

}  // namespace placas

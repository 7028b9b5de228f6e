#include "report/DesignFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/NumberText.h"
#include "report/ReportFile.h"

namespace placas {

namespace {

std::string checkRow(std::string_view name, const CheckResult& check, std::string_view unit,
                     const std::string& value) {
  return std::string(name) + "," + value + "," + shortestDouble(check.limit) + "," +
         std::string(unit) + "," + (check.holds ? "si" : "no") + std::string(kLineEnd);
}
std::string checkRow(std::string_view name, const CheckResult& check, std::string_view unit) {
  return checkRow(name, check, unit, shortestDouble(check.value));
}

}  // namespace

// printf's %g at the fewest digits that read back to `value`. Reading back holds for every count
// past the fewest, so the count is searched by halves.
std::string shortestGeneralBySearch(double value) {
  char text[320];  // room for any double at any precision asked (%g of 1e308 in full is 309)
  int low = 1, high = 17;
  while (low < high) {
    const int digits = (low + high) / 2;
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value)
      high = digits;
    else
      low = digits + 1;
  }
  std::snprintf(text, sizeof text, "%.*g", low, value);
  return text;
}

// The library's shortest conversion, where there is one, counts the digits at once; printf then
// writes them as the search does.
std::string shortestGeneral(double value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  // "-d.ddde+XX", the shortest digits: printf's %g at as many digits writes them so where the
  // exponent X is below -4 or not below the count of digits, and in fixed notation otherwise.
  char text[48];
  const char* end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const std::string_view written(text, static_cast<std::size_t>(end - text));
  const std::size_t e = written.find('e');
  int exponent = 0;
  std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1), end, exponent);
  std::string digits;
  for (std::size_t at = 0; at < e; ++at)
    if (written[at] >= '0' && written[at] <= '9') digits += written[at];
  const int count = static_cast<int>(digits.size());
  if (exponent < -4 || exponent >= count) return std::string(written);
  std::string fixed = value < 0 ? "-" : "";
  if (exponent < 0) {
    fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    fixed += digits.substr(0, static_cast<std::size_t>(exponent) + 1);
    if (count > exponent + 1) fixed += "." + digits.substr(static_cast<std::size_t>(exponent) + 1);
  }
  return fixed;
#else
  return shortestGeneralBySearch(value);
#endif
}

std::string shortestDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  // 0 and -0 alike are 0: a design value of no size has no sign.
  if (value == 0) return "0";
  std::string text = shortestGeneral(value);
  // %g writes 20 as 2e+01 at one digit: ordinary sizes are written out in full, to as many
  // digits.
  const double size = std::fabs(value);
  const std::size_t exponent = text.find('e');
  if (size >= 1e-4 && size < 1e15 && exponent != std::string::npos) {
    int digits = 0;
    for (std::size_t at = 0; at < exponent; ++at) digits += text[at] >= '0' && text[at] <= '9';
    const int whole = static_cast<int>(std::floor(std::log10(size))) + 1;
    char fixed[400];  // the compiler cannot bound the precision: room for the widest double
    std::snprintf(fixed, sizeof fixed, "%.*f", std::max(0, digits - whole), value);
    text = fixed;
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
                                          const SlabDesignSource& worked,
                                          const std::filesystem::path& directory) {
  const std::vector<std::string> names = designFileNames(records.plate);
  return {
      {directory / names[0], names[0],
       [worked](const auto& emit) { emit(reinforcementCsv(worked())); }},
      {directory / names[1], names[1], [worked](const auto& emit) { emit(checksCsv(worked())); }},
  };
}

std::vector<SheetToSave> designSheets(const SlabDesignSource& worked) {
  return {
      {"armado", [worked](const auto& emit) { emit(reinforcementCsv(worked())); }},
      {"comprobaciones", [worked](const auto& emit) { emit(checksCsv(worked())); }},
  };
}

}  // namespace placas

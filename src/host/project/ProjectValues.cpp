/*
 * Writes a project's values as a single JSON object for a form to be filled from.
 * projectValuesJson puts the fields one after another through two small lambdas, which quote the
 * key, write a text or a number and end with a comma; quoted and number do the writing beneath
 * them.
 */
#include "host/project/ProjectValues.h"

#include <cstdio>
#include <string_view>

namespace placas {
namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Taken unsigned, or the bytes of a letter such as ñ could count as negative and be escaped as
    // controls.
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 0x20 || code == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      out += escaped;
    } else {
      out += c;  // UTF-8 as it is: JSON takes it
    }
  }
  return out + "\"";
}

std::string number(double value) {
  char text[32];
  // Seventeen significant digits tell any two doubles apart: 0.1 is written 0.10000000000000001
  // and reads back as the same double.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::string projectValuesJson(const DesignProject& project, bool dateGiven) {
  const auto text = [](std::string_view key, std::string_view value) {
    return quoted(key) + ":" + quoted(value) + ",";
  };
  const auto value = [](std::string_view key, double value) {
    return quoted(key) + ":" + number(value) + ",";
  };
  std::string cases;
  // Cases count from 1, so roles[0] is not read; the comma goes before every case but the first.
  for (int n = 1; n <= 6; ++n)
    cases += std::string(n > 1 ? "," : "") +
             (project.roles[static_cast<std::size_t>(n)] == CaseRole::Variable ? "\"Q\"" : "\"G\"");
  const ProjectInfo& info = project.info;
  return "{" + text("obra", info.work) + text("elemento", info.element) +
         text("autor", info.author) + text("revision", info.revision) +
         text("fecha", dateGiven ? info.date : "") + value("gamma_c", project.code.gammaC) +
         value("gamma_s", project.code.gammaS) + value("alpha_cc", project.code.alphaCC) +
         value("fck", project.materials.fck) + value("fyk", project.materials.fyk) +
         value("recubrimiento", project.materials.cover) +
         value("diametro", project.materials.barDiameter) +
         text("capa_exterior", project.materials.outer == OuterBars::AlongY ? "y" : "x") +
         "\"casos\":[" + cases + "]," + value("gamma_g", project.factors.gammaG) +
         value("gamma_q", project.factors.gammaQ) + value("psi_2", project.factors.psi2) +
         value("fluencia", project.deflection.creep) + value("limite", project.deflection.limit) +
         quoted("lado") + ":" + number(project.punching.side) + "}";
}

}  // namespace placas

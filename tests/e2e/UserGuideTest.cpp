// The user's guide (docs/guia.md) held to the program: its convergence tables are the tool's
// output, its worked example runs as written, and every trap it lists does what it says, through
// the same keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "ClassicalPlate.h"
#include "model/SharedRecords.h"
#include "report/DataFiles.h"
#include "report/ReportFile.h"
#include "support/ChildProcess.h"
#include "support/DataFileCheck.h"
#include "support/ProgramRunner.h"
#include "support/ScreenText.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;
using testing::runProgramWithKeys;
using testing::ScriptEnd;

std::string guide() {
  const std::string text = contentsOf(PLACAS_GUIDE);
  EXPECT_FALSE(text.empty()) << PLACAS_GUIDE;
  return text;
}

// The text of the guide between the line `opening` and the next line `closing`.
std::string between(const std::string& text, const std::string& opening,
                    const std::string& closing) {
  const std::size_t start = text.find(opening + "\n");
  if (start == std::string::npos) {
    ADD_FAILURE() << "no line " << opening;
    return "";
  }
  const std::size_t first = start + opening.size() + 1;
  const std::size_t end = text.find("\n" + closing + "\n", first - 1);
  if (end == std::string::npos) {
    ADD_FAILURE() << "no line " << closing << " after " << opening;
    return "";
  }
  return text.substr(first, end + 1 - first);
}

// Runs a built program with `arguments` in `folder`; returns its standard output, failing the
// test unless it ends by itself with status 0.
std::string runIn(const fs::path& folder, const std::vector<std::string>& command) {
  testing::ChildStart start;
  start.command = command;
  start.folder = folder;
  start.output = folder / "stdout.txt";
  start.errors = folder / "stderr.txt";
  testing::ChildProcess child(start);
  EXPECT_EQ(child.startFailure(), "");
  EXPECT_TRUE(child.waitFor(std::chrono::minutes(2)));
  EXPECT_EQ(child.exitStatus(), 0) << child.howItEnded() << contentsOf(folder / "stderr.txt");
  return contentsOf(folder / "stdout.txt");
}

TEST(UserGuide, ConvergenceTablesAreTheToolsOutput) {
  testing::ScratchFolder folder;
  const std::string printed = runIn(folder.path(), {PLACAS_CONVERGENCE_TOOL});
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(between(guide(), "<!-- tabla generada por build/convergence: no editar a mano -->",
                    "<!-- fin de la tabla generada -->"),
            printed)
      << "regenerate the guide's tables with build/convergence";
}

TEST(UserGuide, TheWorkedExampleRunsAsWritten) {
  const std::string text = guide();
  std::string keys = between(text, "<!-- guion del ejemplo -->\n```", "```");
  ASSERT_FALSE(keys.empty());
  testing::ScratchFolder folder;
  std::ofstream(folder.path() / "ejemplo.txt", std::ios::binary) << keys;
  runIn(folder.path(), {PLACAS_BINARY, "--headless", "--keys", "ejemplo.txt", "--csv"});

  const std::string summary = contentsOf(folder.path() / "losa-resumen.csv");
  ASSERT_FALSE(summary.empty());
  const std::string quoted = between(text, "y la magnitud w es\n\n```", "```");
  ASSERT_FALSE(quoted.empty());
  EXPECT_NE(summary.find(quoted.substr(0, quoted.size() - 1) + "\r\n"), std::string::npos)
      << quoted << " is not in\n"
      << summary;

  // The files read back to what the same keys leave in the records, and the centre's w is the
  // classical one.
  const auto run = runProgramWithKeys(keys);
  const PlateData& plate = run.records.plate;
  ASSERT_EQ(plate.sideA, 4);
  ASSERT_EQ(plate.sideB, 6);
  ASSERT_EQ(plate.poisson, 0.3f);
  EXPECT_EQ(run.records.plate.fileName, "losa");
  EXPECT_EQ(testing::readBackDataFiles(run.records, folder.path(), "losa"), "");
  const double classical =
      classical::uniformLoad(plate.sideA, plate.sideB, plate.poisson, 1, plate.rigidity).w;
  EXPECT_NEAR(-run.records.grids.w.at(4, 4, 1) / classical, 1, 0.0001);
  EXPECT_NE(text.find("w = 0.007724 · q a⁴ / D"), std::string::npos);
  EXPECT_NEAR(classical * plate.rigidity / 256, 0.007724, 0.0000005);
}

// Section 11: the design's example runs as written, its checks file is the one quoted, and the
// hand check of the centre's steel is the program's to its four digits.
TEST(UserGuide, TheDesignExampleRunsAsWritten) {
  const std::string text = guide();
  const std::string project =
      between(text, "<!-- proyecto del ejemplo de armado -->\n```toml", "```");
  const std::string keys = between(text, "<!-- guion del ejemplo de armado -->\n```", "```");
  const std::string checks =
      between(text, "<!-- comprobaciones del ejemplo de armado -->\n```", "```");
  ASSERT_FALSE(project.empty());
  ASSERT_FALSE(keys.empty());
  ASSERT_FALSE(checks.empty());
  testing::ScratchFolder folder;
  std::ofstream(folder.path() / "losa.toml", std::ios::binary) << project;
  std::ofstream(folder.path() / "armado.txt", std::ios::binary) << keys;
  runIn(folder.path(), {PLACAS_BINARY, "--headless", "--keys", "armado.txt", "--csv", "--nota",
                        "--proyecto", "losa.toml"});
  std::string quoted;
  for (const char c : checks) quoted += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(contentsOf(folder.path() / "losa-comprobaciones.csv"), quoted);
  const std::string steel = contentsOf(folder.path() / "losa-armado.csv");
  const std::size_t row = steel.find("\r\n2.5,3,");
  ASSERT_NE(row, std::string::npos);
  std::vector<double> values;
  std::size_t at = row + 2;
  for (int column = 0; column < 10; ++column) {
    std::size_t used = 0;
    values.push_back(std::stod(steel.substr(at), &used));
    at += used + 1;
  }
  EXPECT_NEAR(values[2], 19.31, 0.005);   // m = 19.31 kN·m/m
  EXPECT_NEAR(values[6], 2.769, 0.0005);  // A_s = 2.769 cm²/m
  for (const char* said : {"m = 19.31 kN·m/m", "= 0.04307", "A_s = ω · d · fcd / fyd = 2.769",
                           "Ø8 c/20 (2.513 cm²/m)"})
    EXPECT_NE(text.find(said), std::string::npos) << said;
  const std::string note = contentsOf(folder.path() / "losa.html");
  EXPECT_NE(note.find("Ø8 c/20 (2.513 cm²/m); + Ø8 c/20 en x de 1.25 a 3.75 m"), std::string::npos);
}

// Section 6: the report and the data files of a uniform load on the start-up plate, written by the
// binary, read back bit for bit; the report beside them is the one written without --csv.
TEST(UserGuide, TheDataFilesOfAUniformLoadReadBack) {
  const std::string keys = "11{Enter}G{Enter}";
  testing::ScratchFolder folder;
  std::ofstream(folder.path() / "uniforme.txt", std::ios::binary) << keys;
  runIn(folder.path(), {PLACAS_BINARY, "--headless", "--keys", "uniforme.txt", "--csv"});
  for (const char* name : {"prueba.txt", "prueba.csv", "prueba-resumen.csv",
                           "prueba-reacciones.csv", "prueba-diseno.csv"})
    EXPECT_TRUE(fs::is_regular_file(folder.path() / name)) << name;
  EXPECT_EQ(contentsOf(folder.path() / "prueba.txt"),
            contentsOf(fs::path(PLACAS_FIXTURE_DIR) / "report_uniform_load.txt"));
  const auto run = runProgramWithKeys(keys);
  EXPECT_EQ(run.records.loads.intensity[1], 1);
  EXPECT_EQ(testing::readBackDataFiles(run.records, folder.path(), "prueba"), "");
}

// --- The traps of the guide, each with the keys the guide gives ---------------------------------

TEST(UserGuide, TrapDecimalComma) {
  EXPECT_EQ(runProgramWithKeys("12,5{Enter}").records.loads.intensity[1], 25);
  EXPECT_EQ(runProgramWithKeys("12.5{Enter}").records.loads.intensity[1], 2.5f);
}

TEST(UserGuide, TrapTypingOverTheLeadingBlank) {
  const auto run = runProgramWithKeys("");
  EXPECT_TRUE(testing::cellsShow(*run.screen, 25, 5, " 9.00", 6)) << "the field as it starts";
  const struct {
    const char* keys;
    float PlateData::*value;
    float expected;
  } cases[] = {
      {"A4{Enter}", &PlateData::sideA, 49},      // over the blank
      {"A 4{Enter}", &PlateData::sideA, 4},      // the blank first
      {"A{Del}4{Enter}", &PlateData::sideA, 4},  // or Delete first
      {"I20{Enter}", &PlateData::terms, 200},    // " 10" becomes "200"
      {"I 20{Enter}", &PlateData::terms, 20},    //
  };
  for (const auto& c : cases)
    EXPECT_EQ(runProgramWithKeys(c.keys).records.plate.*c.value, c.expected) << c.keys;
}

TEST(UserGuide, TrapEscInALoadFieldKeepsThePreset) {
  const auto escaped = runProgramWithKeys("1{Esc}");
  EXPECT_EQ(escaped.records.loads.intensity[1], 3);
  EXPECT_LT(escaped.records.grids.w.at(4, 4, 0), 0) << "the case is evaluated all the same";
  EXPECT_EQ(runProgramWithKeys("15{Esc}").records.loads.intensity[1], 3);

  // A case is removed by entering it with intensity 0: it leaves the Total and the report.
  const auto removed =
      runProgramWithKeys("1{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}10{Enter}G{Enter}");
  const SharedRecords& r = removed.records;
  EXPECT_EQ(r.loads.intensity[1], 0);
  EXPECT_EQ(r.loads.intensity[0], 3);
  EXPECT_EQ(r.grids.w.at(4, 4, 0), r.grids.w.at(4, 4, 2));
  const std::string report = removed.files.at("prueba.txt");
  EXPECT_EQ(report.find("Carga Repartida"), std::string::npos);
  EXPECT_NE(report.find("Carga Rectangular"), std::string::npos);
  EXPECT_TRUE(testing::cellsShow(*removed.screen, 7, 7, "Repartida", 8)) << "shown as not entered";
}

TEST(UserGuide, TrapAnyOtherLetterClearsTheLoads) {
  for (const char* keys : {"1{Enter}X", "1{Enter}P", "1{Enter}A 4{Enter}"}) {
    SCOPED_TRACE(keys);
    const auto run = runProgramWithKeys(std::string(keys) + "G{Enter}");
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(run.records.loads.intensity[k], 0);
    for (const ResultGrid* grid : run.records.grids.inOrder())
      for (const float value : grid->values) ASSERT_EQ(value, 0);
    EXPECT_EQ(run.files.at("prueba.txt").find("Carga"), std::string::npos);
  }
  // What to do: write the report before touching the plate.
  const auto kept = runProgramWithKeys("1{Enter}G{Enter}X");
  EXPECT_NE(kept.files.at("prueba.txt").find("Carga Repartida"), std::string::npos);
}

TEST(UserGuide, TrapEscEndsTheProgramAtOnce) {
  const auto ended = runProgramWithKeys("1{Enter}{Esc}G{Enter}");
  EXPECT_TRUE(ended.files.empty()) << "nothing is written";
  EXPECT_EQ(ended.keysLeft, 2u);
  // What to do: G before Esc.
  EXPECT_EQ(runProgramWithKeys("1{Enter}G{Enter}{Esc}").files.count("prueba.txt"), 1u);
}

TEST(UserGuide, TrapTheReportGoesWhereTheNameSays) {
  const std::string keys = "1{Enter}G{Del}{Del}{Del}{Del}{Del}{Del}sub/losa{Enter}";
  Options csv;
  csv.csv = true;
  // The run's folder goes with it; its "sub" leads to a folder that stays.
  testing::ScratchFolder sub;
  auto intoFolder = runProgramWithKeys(keys, ScriptEnd::Esc, csv, [&](const fs::path& folder) {
    fs::create_directory_symlink(sub.path(), folder / "sub");
  });
  EXPECT_EQ(intoFolder.files.size(), 1u) << "nothing in the current folder itself";
  EXPECT_EQ(contentsOf(sub.path() / "losa.txt"), reportText(intoFolder.records));
  EXPECT_FALSE(contentsOf(sub.path() / "losa.csv").empty());
  EXPECT_FALSE(contentsOf(sub.path() / "losa-resumen.csv").empty());

  // Without the folder: the message, and nothing written.
  const auto refused = runProgramWithKeys(keys, ScriptEnd::CloseWindow, csv);
  EXPECT_TRUE(refused.files.empty());
  // (The folder the message names after "en" may go on the next line of the box.) The data
  // files are put in place before the report, so the first file refused is the first of them.
  EXPECT_TRUE(
      testing::failureBoxBegins(*refused.screen, "No se pudo crear el archivo sub/losa.csv en"));
}

TEST(UserGuide, TrapOvertypingALongerValue) {
  // " .15" overtyped with " .2" leaves " .25"; Delete first clears it.
  EXPECT_EQ(runProgramWithKeys("H .2{Enter}").records.plate.thickness, 0.25f);
  EXPECT_EQ(runProgramWithKeys("H{Del}{Del}{Del}{Del} .2{Enter}").records.plate.thickness, 0.2f);
  // The three-cell fields: 100 or more is shown cut, and Enter alone keeps what is shown.
  const auto hundred = runProgramWithKeys("D{Del}{Del}{Del}100{Enter}");
  EXPECT_EQ(hundred.records.plate.divisions, 100);
  EXPECT_EQ(runProgramWithKeys("D{Del}{Del}{Del}100{Enter}D{Enter}").records.plate.divisions, 10);
  // No exponent: "2.1e7" loses its e; a slash ends the number.
  EXPECT_EQ(runProgramWithKeys("E{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}21000000{Enter}")
                .records.plate.young,
            21000000);
  EXPECT_EQ(runProgramWithKeys("A{Del}{Del}9/2{Enter}").records.plate.sideA, 9);
}

TEST(UserGuide, TrapEnterOnAnUnchangedPlateValueClearsTheLoads) {
  const auto run = runProgramWithKeys("1{Enter}A{Enter}");
  EXPECT_EQ(run.records.plate.sideA, 9);
  EXPECT_EQ(run.records.loads.intensity[1], 0);
}

TEST(UserGuide, TheTotalLeavesTheReportWhenTheLoadsAddUpToNothing) {
  const auto run = runProgramWithKeys("12{Enter}5-2{Enter}G{Enter}");
  EXPECT_EQ(run.records.loads.intensity[0], 0);
  const std::string report = run.files.at("prueba.txt");
  EXPECT_EQ(report.find("Carga Total"), std::string::npos);
  EXPECT_NE(report.find("Carga Repartida"), std::string::npos);
}

TEST(UserGuide, TheReportsOverflowMarkComesFromMinusTen) {
  // A uniform 20 t/m2 on the start-up plate: My at the centre about -46.
  const std::string report = runProgramWithKeys("1{Del}20{Enter}G{Enter}").files.at("prueba.txt");
  EXPECT_NE(report.find("%-"), std::string::npos);
}

// Section 8: under a point load the shear on the row through the load does not settle.
TEST(UserGuide, UnderAPointLoadTheShearOnItsRowNeverSettles) {
  const struct {
    const char* terms;
    float Qx;
  } rows[] = {{"99", -0.250f}, {"101", -0.163f}, {"999", -0.073f}};
  for (const auto& row : rows) {
    const auto run =
        runProgramWithKeys(std::string("M .3{Enter}A 4{Enter}B 4{Enter}I{Del}{Del}{Del}") +
                           row.terms + "{Enter}4{Del}1{Enter}{Del}2{Enter}{Del}2{Enter}");
    // (x, y) = (1, 2): grid point (2, 4) of the 8 divisions.
    EXPECT_NEAR(run.records.grids.Qx.at(2, 4, 0), row.Qx, 0.0005) << row.terms << " terms";
  }
}

// The fields of a CSV row, a field between double quotes read whole.
std::vector<std::string> fieldsOf(const std::string& row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : row) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// The numbers of a text, in order, and the text with each of them taken out.
std::pair<std::vector<double>, std::string> numbersIn(const std::string& text) {
  static const std::regex number("-?[0-9]+(\\.[0-9]+)?(e[-+]?[0-9]+)?");
  std::vector<double> numbers;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
       it != std::sregex_iterator(); ++it)
    numbers.push_back(std::stod(it->str()));
  return {numbers, std::regex_replace(text, number, "#")};
}

// The row the guide quotes after `after` that begins with `start` is the row of `file` that begins
// so: its words as they are and its numbers to the last digits the sums of a different machine
// could move.
void expectQuotedRowIsTheFiles(const std::string& text, const std::string& file,
                               const std::string& start, const std::string& after = "") {
  SCOPED_TRACE(start);
  const std::size_t from = text.find(after);
  ASSERT_NE(from, std::string::npos) << "the guide has no " << after;
  const std::size_t inGuide = text.find("\n" + start, from);
  ASSERT_NE(inGuide, std::string::npos) << "the guide quotes no row " << start;
  const std::string quoted = text.substr(inGuide + 1, text.find('\n', inGuide + 1) - inGuide - 1);
  const std::size_t inFile = file.find("\r\n" + start);
  ASSERT_NE(inFile, std::string::npos) << "no row " << start << " in\n" << file;
  const std::string written = file.substr(inFile + 2, file.find("\r\n", inFile + 2) - inFile - 2);
  const std::vector<std::string> a = fieldsOf(quoted), b = fieldsOf(written);
  ASSERT_EQ(a.size(), b.size()) << quoted << "\n" << written;
  for (std::size_t f = 0; f < a.size(); ++f) {
    const auto [numbersA, wordsA] = numbersIn(a[f]);
    const auto [numbersB, wordsB] = numbersIn(b[f]);
    EXPECT_EQ(wordsA, wordsB) << "field " << f;
    ASSERT_EQ(numbersA.size(), numbersB.size()) << "field " << f;
    for (std::size_t n = 0; n < numbersA.size(); ++n)
      EXPECT_NEAR(numbersA[n], numbersB[n], 1e-5 * (std::fabs(numbersB[n]) + 1e-3))
          << "field " << f << ": " << a[f] << " against " << b[f];
  }
}

// Sections 3 and 9: the worked traps of the extremes file run as written, and each row the guide
// quotes is the file's own.
TEST(UserGuide, TheWorkedTrapsOfTheExtremesRunAsWritten) {
  const std::string text = guide();
  const struct {
    const char* script;
    std::vector<std::string> quotedStarts;  // how the rows the guide quotes begin
  } traps[] = {
      {"<!-- guion de la rectangular -->", {"2,Mx_inf,maximo,"}},
      {"<!-- guion de la carga puntual -->", {"4,V x=0,maximo,", "4,Mx_inf,maximo,"}},
  };
  for (const auto& trap : traps) {
    SCOPED_TRACE(trap.script);
    const std::string keys = between(text, std::string(trap.script) + "\n```", "```");
    ASSERT_FALSE(keys.empty());
    testing::ScratchFolder folder;
    std::ofstream(folder.path() / "guion.txt", std::ios::binary) << keys;
    runIn(folder.path(), {PLACAS_BINARY, "--headless", "--keys", "guion.txt", "--csv"});
    const std::string file = contentsOf(folder.path() / "prueba-extremos.csv");
    ASSERT_FALSE(file.empty());
    for (const std::string& start : trap.quotedStarts) expectQuotedRowIsTheFiles(text, file, start);
  }
}

// --- The worked examples from the loads to the steel (sections 12 and 13) -----------------------

// The guide's project and key script of an example, run as it says (--csv --nota --proyecto) in
// `folder`.
void runDesignExample(const fs::path& folder, const std::string& project, const std::string& keys) {
  ASSERT_FALSE(project.empty());
  ASSERT_FALSE(keys.empty());
  std::ofstream(folder / "proyecto.toml", std::ios::binary) << project;
  std::ofstream(folder / "guion.txt", std::ios::binary) << keys;
  runIn(folder, {PLACAS_BINARY, "--headless", "--keys", "guion.txt", "--csv", "--nota",
                 "--proyecto", "proyecto.toml"});
}

// A file the guide quotes whole, with the line ends the files write.
std::string asWritten(const std::string& quoted) {
  std::string text;
  for (const char c : quoted) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return text;
}

// The numbers of the first row of a CSV file that begins with `start`, the start's among them;
// NaN for an empty field and for a word.
std::vector<double> rowNumbers(const std::string& file, const std::string& start) {
  const std::size_t at = file.find("\r\n" + start);
  EXPECT_NE(at, std::string::npos) << "no row " << start << " in\n" << file;
  if (at == std::string::npos) return {};
  std::vector<double> numbers;
  for (const std::string& field :
       fieldsOf(file.substr(at + 2, file.find("\r\n", at + 2) - at - 2))) {
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    numbers.push_back(!field.empty() && *end == '\0' ? value : std::nan(""));
  }
  return numbers;
}

// A value as the guide writes it: four significant digits, the zeros at the end kept.
std::string fourDigits(double value) {
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", std::max(0, 3 - exponent), value);
  return text;
}

// The same with the zeros at the end left out, as the guide writes a bound it names.
std::string withoutTrailingZeros(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// The guide's text with its lines joined, so that a sentence is found wherever it breaks.
std::string joinedLines(std::string text) {
  for (std::size_t at = text.find("\n"); at != std::string::npos; at = text.find("\n", at)) {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] == ' ') ++end;
    text.replace(at, end - at, " ");
  }
  return text;
}

void expectSays(const std::string& joined, const std::string& said) {
  EXPECT_NE(joined.find(said), std::string::npos) << "the guide does not say: " << said;
}

// Section 12: each depth tried runs as written; the checks files are the ones quoted, the depth
// that fails fails by the numbers given, and the hand check of the slenderness limit is the
// program's own.
TEST(UserGuide, TheDepthExampleRunsAsWritten) {
  const std::string text = guide();
  const std::string joined = joinedLines(text);
  const std::string project =
      between(text, "<!-- proyecto del ejemplo del canto -->\n```toml", "```");
  std::map<std::string, std::string> checks, steel, note;
  for (const char* depth : {"0.15", "0.16", "0.17"}) {
    SCOPED_TRACE(depth);
    const std::string name = std::string("canto") + (depth + 2);
    testing::ScratchFolder folder;
    runDesignExample(
        folder.path(), project,
        between(text, std::string("<!-- guion del canto de ") + depth + " -->\n```", "```"));
    checks[name] = contentsOf(folder.path() / (name + "-comprobaciones.csv"));
    steel[name] = contentsOf(folder.path() / (name + "-armado.csv"));
    note[name] = contentsOf(folder.path() / (name + ".html"));
  }
  for (const char* name : {"canto15", "canto17"})
    EXPECT_EQ(checks[name], asWritten(between(text,
                                              std::string("<!-- comprobaciones del canto de 0.") +
                                                  (name + 5) + " -->\n```",
                                              "```")))
        << name;
  const std::vector<double> thin = rowNumbers(checks["canto15"], "esbeltez,");
  const std::vector<double> almost = rowNumbers(checks["canto16"], "esbeltez,");
  const std::vector<double> chosen = rowNumbers(checks["canto17"], "esbeltez,");
  ASSERT_EQ(thin.size(), 5u);
  ASSERT_EQ(almost.size(), 5u);
  ASSERT_EQ(chosen.size(), 5u);
  EXPECT_GT(almost[1], almost[2]) << "0.16 m does not fail";
  EXPECT_GT(thin[1], thin[2]) << "0.15 m does not fail";
  EXPECT_LT(chosen[1], chosen[2]) << "0.17 m fails";
  const std::vector<double> deflection = rowNumbers(checks["canto15"], "flecha,");
  ASSERT_EQ(deflection.size(), 5u);
  expectSays(joined, "La flecha a largo plazo, " + fourDigits(deflection[1]) +
                         " mm, queda bajo L/250 = 16 mm");
  EXPECT_EQ(deflection[2], 4000.0 / 250);
  expectSays(joined,
             "L/d = 4/0.12 = " + fourDigits(thin[1]) + " pasa del límite, " + fourDigits(thin[2]));
  expectSays(joined,
             "`esbeltez` da " + fourDigits(almost[1]) + " frente a " + fourDigits(almost[2]));
  expectSays(joined, "(de " + fourDigits(thin[1]) + " a " + fourDigits(chosen[1]) + ")");
  expectSays(joined, "(de " + fourDigits(thin[2]) + " a " + fourDigits(chosen[2]) + ")");

  // The centre's row: x, y, the four moments, the four areas.
  const std::vector<double> centre = rowNumbers(steel["canto17"], "2,4,");
  ASSERT_EQ(centre.size(), 10u);
  const double depth = 0.17 - 0.025 - 0.010 / 2;
  const double rho = centre[6] / 1e4 / depth, rho0 = 1e-3 * std::sqrt(25.0);
  ASSERT_LT(rho, rho0);
  const double ratio = rho0 / rho;
  const double first = 1.5 * std::sqrt(25.0) * ratio;
  const double second = 3.2 * std::sqrt(25.0) * std::pow(ratio - 1, 1.5);
  EXPECT_NEAR(11 + first + second, chosen[2], 1e-6 * chosen[2])
      << "the hand check is not the program's";
  expectSays(joined, "m = " + fourDigits(centre[2]) +
                         " kN·m/m y pide A_s = " + fourDigits(centre[6]) + " cm²/m");
  expectSays(joined, "solo " + fourDigits(centre[3]) + " kN·m/m");
  expectSays(joined,
             "ρ = A_s / d = " + fourDigits(centre[6]) + " / (100 · 14) = " + fourDigits(rho));
  expectSays(joined, "ρ₀/ρ = " + fourDigits(ratio));
  expectSays(joined, "11 + " + fourDigits(first) + " + " + fourDigits(second) + " = " +
                         fourDigits(chosen[2]));
  EXPECT_NE(note["canto17"].find("Ø8 c/25 (2.011 cm²/m)"), std::string::npos);
  EXPECT_NE(note["canto17"].find("en cada una de las 2 combinaciones"), std::string::npos);
  expectSays(joined, "(«en cada una de las 2 combinaciones»)");
  expectSays(joined, "Ø8 c/25 (2.011 cm²/m)");
}

// Section 13: the machine as a point load and then spread over its own area, each run as written;
// the punching check, the rows of the extremes, the steel under the machine and the meshes are
// the files' and the notes', and the hand checks of the punching are the program's.
TEST(UserGuide, TheMachineExampleRunsAsWritten) {
  const std::string text = guide();
  const std::string joined = joinedLines(text);
  const std::string project =
      between(text, "<!-- proyecto del ejemplo de la máquina -->\n```toml", "```");
  std::map<std::string, std::string> checks, steel, extremes, note;
  for (const auto& [script, name] :
       {std::pair<std::string, std::string>{"como carga puntual", "maquina"},
        std::pair<std::string, std::string>{"repartida", "reparto"}}) {
    SCOPED_TRACE(name);
    testing::ScratchFolder folder;
    runDesignExample(folder.path(), project,
                     between(text, "<!-- guion de la máquina " + script + " -->\n```", "```"));
    checks[name] = contentsOf(folder.path() / (name + "-comprobaciones.csv"));
    steel[name] = contentsOf(folder.path() / (name + "-armado.csv"));
    extremes[name] = contentsOf(folder.path() / (name + "-extremos.csv"));
    note[name] = contentsOf(folder.path() / (name + ".html"));
  }
  EXPECT_EQ(checks["maquina"],
            asWritten(between(text, "<!-- comprobaciones de la máquina -->\n```", "```")));
  EXPECT_EQ(checks["reparto"].find("punzonamiento"), std::string::npos)
      << "a spread load has no punching check";

  // The punching by hand: the design force, the perimeter, k, the ratio of the steel proposed
  // under the machine (Ø8 c/20 with Ø10 c/20 added, both ways), and the two bounds of v_Rd,c.
  const std::vector<double> punching = rowNumbers(checks["maquina"], "punzonamiento 1,");
  ASSERT_EQ(punching.size(), 5u);
  const double force = 1.5 * 4 * 9.80665 / 1000;  // MN
  const double depth = ((0.20 - 0.03 - 0.006) + (0.20 - 0.03 - 0.006 - 0.012)) / 2;
  const double perimeter = 4 * 0.30 + 4 * std::numbers::pi * depth;
  const double k = std::min(2.0, 1 + std::sqrt(200 / (depth * 1000)));
  const auto bar = [](double diameter, double spacing) {
    return std::numbers::pi * diameter * diameter / 4 / spacing;  // m²/m
  };
  const auto ratioOf = [&](double area) {
    return std::sqrt(area / (0.20 - 0.03 - 0.006) * area / (0.20 - 0.03 - 0.006 - 0.012));
  };
  const auto resistance = [&](double rho) { return 0.18 / 1.5 * k * std::cbrt(100 * rho * 25); };
  const double least = 0.035 * std::pow(k, 1.5) * std::sqrt(25.0);
  const double rho = ratioOf(bar(0.008, 0.20) + bar(0.010, 0.20));
  // (To the single-precision thickness the program reads.)
  EXPECT_NEAR(force / (perimeter * depth), punching[1], 1e-6 * punching[1]);
  EXPECT_NEAR(std::max(resistance(rho), least), punching[2], 1e-6 * punching[2]);
  expectSays(joined, "F = 1.5 · 4 t = 1.5 · " + fourDigits(4 * 9.80665) +
                         " kN = " + fourDigits(force * 1000) + " kN");
  expectSays(joined, "u₁ = 4 · 0.30 + 4π · 0.158 = " + fourDigits(perimeter) + " m");
  expectSays(joined, "k = 1 + √(200/158) = " + fourDigits(1 + std::sqrt(200 / 158.0)));
  expectSays(joined, "ρ_l = √(ρ_lx · ρ_ly) = " + fourDigits(rho));
  expectSays(joined, "máx(" + fourDigits(resistance(rho)) + "; " + withoutTrailingZeros(least) +
                         ") = " + fourDigits(punching[2]) + " MPa");
  expectSays(joined, "= 0.05884 / (" + fourDigits(perimeter) +
                         " · 0.158) = " + fourDigits(punching[1]) + " MPa");
  for (const char* said :
       {"u₁ = 4·lado + 4π·d = 3.185 m", "= 0.004079 (con la malla propuesta",
        "Ø8 c/20 (2.513 cm²/m); + Ø10 c/20 en x de 0.5 a 3.5 m, y de 1.2 a 4.8 m"})
    EXPECT_NE(note["maquina"].find(said), std::string::npos) << said;
  expectSays(joined, "«Ø8 c/20 (2.513 cm²/m); + Ø10 c/20 en x de 0.5 a 3.5 m, y de 1.2 a 4.8 m»");

  // The moments under the machine: the point load's grow with the terms, the spread load's
  // converge and are less than the note's square of side h.
  expectQuotedRowIsTheFiles(text, extremes["maquina"], "0,Mx_inf,maximo,",
                            "`maquina-extremos.csv`");
  expectQuotedRowIsTheFiles(text, extremes["reparto"], "0,Mx_inf,maximo,",
                            "`reparto-extremos.csv`");
  const std::vector<double> point = rowNumbers(extremes["maquina"], "0,Mx_inf,maximo,");
  const std::vector<double> spread = rowNumbers(extremes["reparto"], "0,Mx_inf,maximo,");
  ASSERT_EQ(point.size(), 13u);
  ASSERT_EQ(spread.size(), 13u);
  const std::string pointRow =
      extremes["maquina"].substr(extremes["maquina"].find("\r\n0,Mx_inf,maximo,"));
  const auto [noteNumbers, noteWords] =
      numbersIn(fieldsOf(pointRow.substr(2, pointRow.find("\r\n", 2) - 2)).back());
  ASSERT_FALSE(noteNumbers.empty());
  const double square = noteNumbers.back();
  expectSays(joined, "Con 99 términos vale " + fourDigits(point[3]) + " t·m/m, con el doble " +
                         fourDigits(point[10]));
  expectSays(joined, fourDigits(spread[3]) + " t·m/m, menos que el " + fourDigits(square) +
                         " que daba la columna `nota`");
  EXPECT_LT(spread[3], square);
  EXPECT_LT(square, point[3]);
  EXPECT_LT(point[3], point[10]);

  // The steel under the machine, each way.
  const std::vector<double> pointSteel = rowNumbers(steel["maquina"], "2,3,");
  const std::vector<double> spreadSteel = rowNumbers(steel["reparto"], "2,3,");
  ASSERT_EQ(pointSteel.size(), 10u);
  ASSERT_EQ(spreadSteel.size(), 10u);
  expectSays(joined, fourDigits(pointSteel[6]) + " cm²/m en la capa inferior según x en (2, 3)");
  expectSays(joined, "según x pide ahora " + fourDigits(spreadSteel[6]) + " cm²/m");
  for (const char* said : {"Ø8 c/20 (2.513 cm²/m); + Ø8 c/20 en x de 0.5 a 3.5 m, y de 1.2 a 4.8 m",
                           "Ø8 c/20 (2.513 cm²/m); + Ø8 c/20 en x de 1 a 3.5 m, y de 1.8 a 4.2 m"})
    EXPECT_NE(note["reparto"].find(said), std::string::npos) << said;
  expectSays(joined, "«Ø8 c/20 (2.513 cm²/m); + Ø8 c/20 en x de 0.5 a 3.5 m, y de 1.2 a 4.8 m»");
  expectSays(joined, "«Ø8 c/20 (2.513 cm²/m); + Ø8 c/20 en x de 1 a 3.5 m, y de 1.8 a 4.2 m»");

  // The punching again with that steel, Ø8 c/20 twice both ways: the least resistance holds.
  const double twice = 2 * bar(0.008, 0.20);
  const double spreadRho = ratioOf(twice);
  ASSERT_LT(resistance(spreadRho), least);
  EXPECT_GT(least, 4 * punching[1]);
  expectSays(joined, fourDigits(twice * 1e4) + " cm²/m: ρ_lx = " + fourDigits(twice * 1e4) +
                         " / (100 · 16.4) = " + fourDigits(twice / 0.164));
  expectSays(joined, "ρ_ly = " + fourDigits(twice * 1e4) + " / (100 · 15.2) = " +
                         fourDigits(twice / 0.152) + " y ρ_l = " + fourDigits(spreadRho));
  expectSays(joined, "(100 · " + fourDigits(spreadRho) + " · 25)^(1/3) = " +
                         fourDigits(resistance(spreadRho)) + " queda bajo el mínimo");
  expectSays(joined, "v_Rd,c = 0.035 · 2^1.5 · √25 = " + withoutTrailingZeros(least) +
                         " MPa, más de cuatro veces v_Ed = " + fourDigits(punching[1]) + " MPa");
}

TEST(UserGuide, TrapTheNameIsTypedOverToo) {
  EXPECT_EQ(runProgramWithKeys("Glosa{Enter}").files.count("losaba.txt"), 1u);
  EXPECT_EQ(runProgramWithKeys("Glosa{Del}{Del}{Enter}").files.count("losa.txt"), 1u);
}

}  // namespace
}  // namespace placas

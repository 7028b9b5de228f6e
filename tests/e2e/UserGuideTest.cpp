// The user's guide (docs/guia.md) held to the program: its convergence tables are the tool's
// output, its worked example runs as written, and every trap it lists does what it says, through
// the same keys.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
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
  EXPECT_NE(note.find("Ø8 c/20 (2.513 cm²/m); + Ø8 c/20 en x de 1.875 a 3.125 m"),
            std::string::npos);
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

// Sections 3 and 9: the worked traps of the extremes file run as written, and each row the guide
// quotes is the file's own, its words as they are and its numbers to the last digits the sums
// of a different machine could move.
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
    for (const std::string& start : trap.quotedStarts) {
      SCOPED_TRACE(start);
      const std::size_t inGuide = text.find("\n" + start);
      ASSERT_NE(inGuide, std::string::npos) << "the guide quotes no row " << start;
      const std::string quoted =
          text.substr(inGuide + 1, text.find('\n', inGuide + 1) - inGuide - 1);
      const std::size_t inFile = file.find("\r\n" + start);
      ASSERT_NE(inFile, std::string::npos) << "no row " << start << " in\n" << file;
      const std::string written =
          file.substr(inFile + 2, file.find("\r\n", inFile + 2) - inFile - 2);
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
  }
}

TEST(UserGuide, TrapTheNameIsTypedOverToo) {
  EXPECT_EQ(runProgramWithKeys("Glosa{Enter}").files.count("losaba.txt"), 1u);
  EXPECT_EQ(runProgramWithKeys("Glosa{Del}{Del}{Enter}").files.count("losa.txt"), 1u);
}

}  // namespace
}  // namespace placas

// The built program's workbook (--excel), as a user gets it: beside the report, the same cells as
// the data files, opened by readers that are not our own, and saved with the report or not at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"
#include "support/WorkbookCheck.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedSheet;
using testing::WorkbookReader;

// Side a 12, a uniform load, a rectangle and a point load of -2, written as "losa".
const std::string kSession =
    "A12{Enter}1{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}4{Del}-2{Enter}4{Enter}{Esc}"
    "G{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}losa{Enter}";

class WorkbookRun : public ::testing::Test {
 protected:
  // The session run headless in a folder of its own with `options`; returns the folder.
  fs::path run(const std::string& name, const std::vector<std::string>& options,
               int expectedStatus = 0) {
    const fs::path folder = scratch.path() / name;
    fs::create_directories(folder);
    testing::writeFile(folder / "keys.txt", kSession);
    testing::ChildStart start;
    start.command = {PLACAS_BINARY, "--headless", "--keys", "keys.txt"};
    start.command.insert(start.command.end(), options.begin(), options.end());
    start.folder = folder;
    start.output = scratch.path() / (name + "-out.txt");
    start.errors = scratch.path() / (name + "-err.txt");
    const testing::FinishedRun finished = testing::runToEnd(start);
    EXPECT_EQ(finished.failure, "");
    EXPECT_EQ(finished.status, expectedStatus) << finished.err;
    fs::remove(folder / "keys.txt");
    lastErrors = finished.err;
    return folder;
  }

  // The data files' sheets, then the extremes' (the session writes sections, so they have some).
  static std::vector<ExpectedSheet> dataSheetsIn(const fs::path& folder) {
    return {{"puntos", folder / "losa.csv"},
            {"resumen", folder / "losa-resumen.csv"},
            {"reacciones", folder / "losa-reacciones.csv"},
            {"diseno", folder / "losa-diseno.csv"},
            {"extremos", folder / "losa-extremos.csv"}};
  }

  // Those and the design's sheets, with a project.
  static std::vector<ExpectedSheet> designSheetsIn(const fs::path& folder) {
    std::vector<ExpectedSheet> sheets = dataSheetsIn(folder);
    sheets.push_back({"armado", folder / "losa-armado.csv"});
    sheets.push_back({"comprobaciones", folder / "losa-comprobaciones.csv"});
    return sheets;
  }

  // The session with --proyecto and `options`, the project beside it: on the 12 x 5 plate the
  // 0.15 m slab is too thin near the middle, so that the steel's sheet has empty cells too.
  fs::path runWithProject(const std::string& name, std::vector<std::string> options) {
    const fs::path project = scratch.path() / (name + ".toml");
    testing::writeFile(project,
                       "[proyecto]\nobra = \"Nave, planta 1\"\nfecha = 2027-01-03\n"
                       "[casos]\n1 = \"G\"\n2 = \"Q\"\n4 = \"Q\"\n");
    options.insert(options.end(), {"--proyecto", project.string()});
    return run(name, options);
  }

  testing::ScratchFolder scratch;
  std::string lastErrors;
};

TEST_F(WorkbookRun, OpenpyxlFindsEveryDataFileCellInItsSheet) {
  const fs::path folder = run("both", {"--csv", "--excel"});
  EXPECT_EQ(testing::namesIn(folder),
            (std::vector<std::string>{"losa-diseno.csv", "losa-extremos.csv", "losa-reacciones.csv",
                                      "losa-resumen.csv", "losa.csv", "losa.txt", "losa.xlsx"}));
  EXPECT_EQ(readBackWorkbook(WorkbookReader::Openpyxl, folder / "losa.xlsx", dataSheetsIn(folder),
                             scratch.path()),
            "");
}

TEST_F(WorkbookRun, LibreOfficeConvertsTheProgramsWorkbookWithEveryCell) {
  const fs::path folder = run("both", {"--csv", "--excel"});
  EXPECT_EQ(readBackWorkbook(WorkbookReader::LibreOffice, folder / "losa.xlsx",
                             dataSheetsIn(folder), scratch.path()),
            "");
}

// Alone it adds the workbook, the same bytes as beside the data files; without it nothing
// changes.
TEST_F(WorkbookRun, AloneItAddsTheWorkbookAndNothingElseChanges) {
  const fs::path both = run("both", {"--csv", "--excel"});
  const fs::path alone = run("alone", {"--excel"});
  const fs::path plain = run("plain", {});
  const fs::path csv = run("csv", {"--csv"});
  EXPECT_EQ(testing::namesIn(alone), (std::vector<std::string>{"losa.txt", "losa.xlsx"}));
  EXPECT_EQ(testing::namesIn(plain), (std::vector<std::string>{"losa.txt"}));
  EXPECT_TRUE(testing::contentsOf(alone / "losa.xlsx") == testing::contentsOf(both / "losa.xlsx"));
  for (const char* name : {"losa.txt"}) {
    EXPECT_EQ(testing::contentsOf(alone / name), testing::contentsOf(plain / name)) << name;
    EXPECT_EQ(testing::contentsOf(both / name), testing::contentsOf(plain / name)) << name;
  }
  for (const char* name :
       {"losa.csv", "losa-resumen.csv", "losa-reacciones.csv", "losa-diseno.csv"})
    EXPECT_EQ(testing::contentsOf(both / name), testing::contentsOf(csv / name)) << name;
}

// With a project the steel and the checks are sheets too, with or without their files: every cell
// the files' own, text as text (si/no, the checks' names) and no cell where a file's field is
// empty (the steel where the slab is too thin, a check without a unit).
TEST_F(WorkbookRun, WithAProjectTheDesignsFilesAreSheetsToo) {
  const fs::path both = runWithProject("design", {"--csv", "--excel"});
  EXPECT_EQ(testing::namesIn(both),
            (std::vector<std::string>{"losa-armado.csv", "losa-comprobaciones.csv",
                                      "losa-diseno.csv", "losa-extremos.csv", "losa-reacciones.csv",
                                      "losa-resumen.csv", "losa.csv", "losa.txt", "losa.xlsx"}));
  const std::string steel = testing::contentsOf(both / "losa-armado.csv");
  EXPECT_NE(steel.find(",,"), std::string::npos) << "no place too thin for steel";
  EXPECT_NE(testing::contentsOf(both / "losa-comprobaciones.csv").find(",no\r\n"),
            std::string::npos);
  EXPECT_EQ(readBackWorkbook(WorkbookReader::Openpyxl, both / "losa.xlsx", designSheetsIn(both),
                             scratch.path()),
            "");
  const fs::path alone = runWithProject("design-alone", {"--excel"});
  EXPECT_EQ(testing::namesIn(alone), (std::vector<std::string>{"losa.txt", "losa.xlsx"}));
  EXPECT_TRUE(testing::contentsOf(alone / "losa.xlsx") == testing::contentsOf(both / "losa.xlsx"));
  // The project changes no file the run wrote without it.
  const fs::path plain = run("plain", {"--csv", "--excel"});
  for (const char* name : {"losa.txt", "losa.csv", "losa-resumen.csv", "losa-reacciones.csv",
                           "losa-diseno.csv", "losa-extremos.csv"})
    EXPECT_EQ(testing::contentsOf(both / name), testing::contentsOf(plain / name)) << name;
  EXPECT_EQ(readBackWorkbook(WorkbookReader::Openpyxl, plain / "losa.xlsx", dataSheetsIn(plain),
                             scratch.path()),
            "");
}

TEST_F(WorkbookRun, LibreOfficeConvertsTheDesignsSheetsWithEveryCell) {
  const fs::path folder = runWithProject("design", {"--csv", "--excel"});
  EXPECT_EQ(readBackWorkbook(WorkbookReader::LibreOffice, folder / "losa.xlsx",
                             designSheetsIn(folder), scratch.path()),
            "");
}

// A run that writes no section has no extremes: its workbook holds the four data files' sheets
// alone, as before the extremes had one.
TEST_F(WorkbookRun, WithoutASectionThereIsNoSheetOfExtremes) {
  const fs::path folder = scratch.path() / "empty";
  fs::create_directories(folder);
  testing::writeFile(folder / "keys.txt", "Gvacia{Del}{Del}{Enter}");
  testing::ChildStart start;
  start.command = {PLACAS_BINARY, "--headless", "--keys", "keys.txt", "--csv", "--excel"};
  start.folder = folder;
  start.output = scratch.path() / "empty-out.txt";
  start.errors = scratch.path() / "empty-err.txt";
  const testing::FinishedRun finished = testing::runToEnd(start);
  ASSERT_EQ(finished.failure, "");
  ASSERT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(testing::contentsOf(folder / "vacia-extremos.csv").find("\r\n") + 2,
            testing::contentsOf(folder / "vacia-extremos.csv").size())
      << "the extremes' file is its header alone";
  EXPECT_EQ(readBackWorkbook(WorkbookReader::Openpyxl, folder / "vacia.xlsx",
                             {{"puntos", folder / "vacia.csv"},
                              {"resumen", folder / "vacia-resumen.csv"},
                              {"reacciones", folder / "vacia-reacciones.csv"},
                              {"diseno", folder / "vacia-diseno.csv"}},
                             scratch.path()),
            "");
}

// The workbook is one of the report's files: where it cannot be written, none is, and the
// message names it.
TEST_F(WorkbookRun, AWorkbookThatCannotBeWrittenKeepsTheWholeSave) {
  const fs::path folder = scratch.path() / "held";
  fs::create_directories(folder / "losa.xlsx");
  testing::writeFile(folder / "losa.txt", "el informe de antes");
  run("held", {"--excel"}, 1);
  EXPECT_NE(lastErrors.find("losa.xlsx"), std::string::npos) << lastErrors;
  EXPECT_NE(lastErrors.find("ya existe una carpeta con ese nombre"), std::string::npos)
      << lastErrors;
  EXPECT_EQ(testing::contentsOf(folder / "losa.txt"), "el informe de antes");
  EXPECT_EQ(testing::namesIn(folder), (std::vector<std::string>{"losa.txt", "losa.xlsx"}));
  EXPECT_TRUE(fs::is_directory(folder / "losa.xlsx"));
}

}  // namespace
}  // namespace placas

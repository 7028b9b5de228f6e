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

  static std::vector<ExpectedSheet> dataSheetsIn(const fs::path& folder) {
    return {{"puntos", folder / "losa.csv"},
            {"resumen", folder / "losa-resumen.csv"},
            {"reacciones", folder / "losa-reacciones.csv"},
            {"diseno", folder / "losa-diseno.csv"}};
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

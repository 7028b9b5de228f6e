#include "host/files/Workbook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ProgramRunner.h"
#include "support/TestFiles.h"
#include "support/WorkbookCheck.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedSheet;
using testing::WorkbookReader;

TEST(Workbook, NumbersAreTheDataFilesNumbersAndNothingElse) {
  struct Case {
    const char* field;
    bool number;
  };
  const Case cases[] = {
      {"0", true},         {"-0", true},       {"12", true},
      {"3.8564432", true}, {"-2.5e-05", true}, {"1.6562099e-15", true},
      {"1e+20", true},     {"7E3", true},      {"NaN", false},
      {"Inf", false},      {"-Inf", false},    {"", false},
      {"-", false},        {"1.", false},      {".5", false},
      {"1e", false},       {"1e+", false},     {"+1", false},
      {"1,5", false},      {" 1", false},      {"1 ", false},
      {"0x10", false},     {"esquina", false}, {"x=0", false},
      {"1.2.3", false},    {"--1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isCsvNumber(c.field), c.number) << '"' << c.field << '"';
}

class WorkbookTest : public ::testing::Test {
 protected:
  // Each table as the file the reader compares with and as a sheet of the workbook.
  std::vector<SheetToSave> sheetsOf(
      const std::vector<std::pair<std::string, std::string>>& tables) {
    std::vector<SheetToSave> sheets;
    for (const auto& [name, text] : tables) {
      testing::writeFile(folder / (name + ".csv"), text);
      sheets.push_back({name, [text](const std::function<void(std::string_view)>& emit) {
                          // In uneven pieces, as the data files come.
                          for (std::size_t at = 0; at < text.size(); at += 7)
                            emit(std::string_view(text).substr(at, 7));
                        }});
    }
    return sheets;
  }

  fs::path write(const std::vector<SheetToSave>& sheets, std::size_t sheetRows = kSheetRows) {
    std::string bytes;
    produceWorkbook(
        sheets, [&bytes](std::string_view piece) { bytes += piece; }, {}, sheetRows);
    const fs::path path = folder / "libro.xlsx";
    testing::writeFile(path, bytes);
    return path;
  }

  testing::ScratchFolder scratch;
  const fs::path folder = scratch.path();
};

// Every kind of field the data files hold, and the ones any table may: quoted commas and quotes,
// text XML must escape, letters beyond ASCII, empty fields inside a row and at its end, a row
// shorter than the header.
const std::vector<std::pair<std::string, std::string>> kTables = {
    {"puntos",
     "caso,x,y,Mx,w\r\n"
     "0,0,0.625,3.8564432,-0\r\n"
     "1,4.5,2.5,-2.5e-05,1.6562099e-15\r\n"
     "2,NaN,Inf,-Inf,1e+20\r\n"},
    {"reacciones",
     "caso,borde,x,y,V,R\r\n"
     "0,x=0,0,0.625,-1.25,\r\n"
     "0,esquina,9,5,,-0.75\r\n"
     "3,esquina,,,,\r\n"},
    {"texto",
     "nombre,nota\n"
     "\"losa, planta 1\",\"dice \"\"hola\"\"\"\n"
     "diseño <a&b>,  con blancos  \n"
     "solo\n"},
    {"vacia", "caso,x\r\n"},
};

TEST_F(WorkbookTest, OpenpyxlReadsEveryCellBackAsTheTableHasIt) {
  const fs::path workbook = write(sheetsOf(kTables));
  std::vector<ExpectedSheet> expected;
  for (const auto& [name, text] : kTables) expected.push_back({name, folder / (name + ".csv")});
  EXPECT_EQ(readBackWorkbook(WorkbookReader::Openpyxl, workbook, expected, folder), "");
}

// LibreOffice takes a second or so to start: its suite runs with the built program's (e2e).
using WorkbookInLibreOffice = WorkbookTest;

TEST_F(WorkbookInLibreOffice, ConvertsItAndKeepsEveryCell) {
  const fs::path workbook = write(sheetsOf(kTables));
  std::vector<ExpectedSheet> expected;
  for (const auto& [name, text] : kTables) expected.push_back({name, folder / (name + ".csv")});
  EXPECT_EQ(readBackWorkbook(WorkbookReader::LibreOffice, workbook, expected, folder), "");
}

// A table of more rows than a sheet takes goes on in further sheets, each with the header.
TEST_F(WorkbookTest, ALongTableGoesOnInSheetsOfItsOwn) {
  std::string text = "n,cuadrado\r\n";
  for (int n = 1; n <= 10; ++n) text += std::to_string(n) + "," + std::to_string(n * n) + "\r\n";
  const fs::path workbook = write(sheetsOf({{"larga", text}, {"corta", "a\r\n1\r\n"}}), 4);
  const fs::path table = folder / "larga.csv";
  EXPECT_EQ(readBackWorkbook(WorkbookReader::Openpyxl, workbook,
                             {{"larga", table, 1, 3},
                              {"larga 2", table, 4, 6},
                              {"larga 3", table, 7, 9},
                              {"larga 4", table, 10, 10},
                              {"corta", folder / "corta.csv"}},
                             folder),
            "");
}

// A large table is made whole before it is written: the window is let answer meanwhile, as often
// as a save lets it between its pieces (every 64 KiB).
TEST_F(WorkbookTest, ALargeTableLetsTheWindowAnswerWhileItIsMade) {
  std::vector<std::string> lines = {"caso,x,y,Mx\r\n"};
  std::size_t size = lines.front().size();
  for (int n = 0; n < 40000; ++n) {
    lines.push_back("1,0.625," + std::to_string(n) + ",-2.5e-05\r\n");
    size += lines.back().size();
  }
  // A line at a time, as the data files come.
  const std::vector<SheetToSave> sheets = {
      {"puntos", [&lines](const std::function<void(std::string_view)>& emit) {
         for (const std::string& line : lines) emit(line);
       }}};
  std::size_t pauses = 0;
  std::string bytes;
  produceWorkbook(
      sheets, [&bytes](std::string_view piece) { bytes += piece; }, [&pauses] { ++pauses; });
  EXPECT_GE(pauses, size / 65536) << "for " << size << " bytes";
  EXPECT_GT(bytes.size(), size);
}

TEST_F(WorkbookTest, SameTablesMakeTheSameBytes) {
  const std::vector<SheetToSave> sheets = sheetsOf(kTables);
  const std::string first = testing::contentsOf(write(sheets));
  const std::string second = testing::contentsOf(write(sheets));
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == second);
}

TEST_F(WorkbookTest, RefusesNamesNoSpreadsheetTakes) {
  for (const char* name :
       {"", "a/b", "[x]", "dos:puntos", "¿qué?", "una hoja de nombre demasiado largo"}) {
    const std::vector<SheetToSave> sheets = {{name, [](const auto& emit) { emit("a\r\n1\r\n"); }}};
    EXPECT_THROW(produceWorkbook(sheets, [](std::string_view) {}), std::invalid_argument) << name;
  }
}

}  // namespace
}  // namespace placas

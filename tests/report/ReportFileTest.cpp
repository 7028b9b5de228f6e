/*
 * Checks the text of a calculation report and how it reaches the disk. Most layout tests fill a
 * SharedRecords by hand, create its grids and compare what reportText returns with lines built
 * from shared constants and row(); one runs a real evaluation and compares with a stored fixture.
 * The disk tests go through the local writeReport, which gives an empty string on success and a
 * Spanish message on refusal, and then list a TempFolder to see what was left there. Non-zero
 * intensities decide which sections a report has, and entry 0 stands for the Total.
 */
#include "report/ReportFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/SeriesEvaluation.h"
#include "host/files/FileWriting.h"
#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"
#include "ui/ProgressBar.h"

namespace placas {
namespace {

// Written to the disk as the desktop program writes it.
std::string writeReport(SharedRecords& records, const std::filesystem::path& folder,
                        const std::function<void()>& whileWriting = {}) {
  // The qualified call below finds the function declared directly in placas before the unnamed
  // namespace is searched, so this helper of the same name cannot end up calling itself.
  SystemHost disk;
  return placas::writeReport(records, disk, folder, whileWriting);
}

namespace fs = std::filesystem;

// A scratch folder that can list what is in it.
class TempFolder {
 private:
  testing::ScratchFolder scratch;

 public:
  // Has to stay below scratch: members are built in the order they are declared, and this one is
  // read from it.
  const fs::path path = scratch.path();

  std::vector<std::string> entries() const { return testing::namesIn(path); }
};

// The report's lines without their CR LF ends; fails the test on a line not ended so.
std::vector<std::string> linesOf(const std::string& text) {
  // Splits at each CR LF pair, so "a\r\n\r\n" gives "a" and an empty line. Both failures raised
  // here are non-fatal and the test goes on with the lines found so far, which is why callers
  // assert the number of lines before they index into them.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: " << text.substr(start);
      break;
    }
    const std::string line = text.substr(start, end - start);
    // The search above stops only at a full pair, so a lone LF stays inside a line: "a\nb\r\n"
    // comes out as the single line "a\nb" and is caught here.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare CR or LF in " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// Pads an item with blanks to the next multiple of 14 columns, always adding at least one blank:
// 11 characters become 14, while exactly 14 become 28. The last item of a line is not passed
// through here, as nothing follows it.
std::string zoned(std::string_view item) {
  std::string text(item);
  text.resize((text.size() / 14 + 1) * 14, ' ');
  return text;
}

// The four plate lines of the start-up plate.
const std::string kPlateLines = "Caracteristicas placa:\r\n" + zoned("Lado a (m.)") +
                                zoned("lado b(m.)") + zoned("canto(m.)") + zoned("C.Poisson") +
                                "Mod.Young(t/m2)\r\n" + zoned(" 9 ") + zoned(" 5 ") +
                                zoned(" .15 ") + zoned(" .2 ") + " 2000000 \r\n\r\n";

// Dashes, header and rule are all 66 columns wide, the width of a row without its CR LF. The
// blanks at the end of the header count towards it.
const std::string kDashes(66, '-');
const std::string kHeader = "              x     y   |   Mx      My       Mxy      Qx      Qy  ";
const std::string kRule = "              ----------+-----------------------------------------";

// A row as the table's columns place it: coordinates in 13-17 and 19-23, "|" in 25, results
// ending in columns 32, 40, 49, 58 and 66.
std::string row(std::string_view x, std::string_view y, std::string_view mx, std::string_view my,
                std::string_view mxy, std::string_view qx, std::string_view qy) {
  // Nothing is padded here: the caller passes coordinates 5 characters wide and results 6 wide,
  // sign column included. The widths then add up as 12+5+1+5+3 = 26 columns before Mx, 32 after
  // it, and 40, 49, 58 and 66 after the other results. A wider result pushes the rest of its row
  // to the right.
  return std::string(12, ' ') + std::string(x) + " " + std::string(y) + " | " + std::string(mx) +
         "  " + std::string(my) + "   " + std::string(mxy) + "   " + std::string(qx) + "  " +
         std::string(qy) + "\r\n";
}

// Six characters wide, the leading blank standing where a second digit or a minus sign would go.
const std::string kZero = " 0.000";

// Pins the constants themselves before other tests rely on them, then compares them with a real
// report. Positions from find count from 0, so the "|" found at 24 stands in column 25.
TEST(ReportFile, TableColumnsStandWhereTheReaderLooksForThem) {
  ASSERT_EQ(kHeader.size(), 66u);
  EXPECT_EQ(kHeader.find('x'), 14u);
  EXPECT_EQ(kHeader.find('y'), 20u);
  EXPECT_EQ(kHeader.find('|'), 24u);
  EXPECT_EQ(kHeader.find("Mx "), 28u);
  EXPECT_EQ(kHeader.find("My"), 36u);
  EXPECT_EQ(kHeader.find("Mxy"), 45u);
  EXPECT_EQ(kHeader.find("Qx"), 54u);
  EXPECT_EQ(kHeader.find("Qy"), 62u);
  ASSERT_EQ(kRule.size(), 66u);
  EXPECT_EQ(kRule.find_first_not_of(' '), 14u);
  EXPECT_EQ(kRule.find('+'), 24u);
  EXPECT_EQ(row("#####", "#####", "######", "######", "######", "######", "######").size(),
            66u + 2);

  SharedRecords records;
  records.loads.intensity[1] = records.loads.intensity[0] = 1;
  createResultGrids(records);
  const std::vector<std::string> lines = linesOf(reportText(records));
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[4], kDashes);
  EXPECT_EQ(lines[5], "Carga Total        ");
  EXPECT_EQ(lines[6], kHeader);
  EXPECT_EQ(lines[7], kRule);
  // linesOf has already dropped the line ends, so the two extra characters that row() adds are cut
  // off by taking only 66.
  EXPECT_EQ(lines[8], std::string(row(" 0.00", " 0.00", kZero, kZero, kZero, kZero, kZero), 0, 66));
}

TEST(ReportFile, WithNoLoadOnlyThePlateIsWritten) {
  SharedRecords records;
  createResultGrids(records);
  const std::string text = reportText(records);
  EXPECT_EQ(text, kPlateLines);
  const std::vector<std::string> lines = linesOf(text);
  ASSERT_EQ(lines.size(), 4u);
  // Each title starts at a multiple of 14, and the values on the next line start under them: the
  // fifth one at 4 * 14 = 56.
  EXPECT_EQ(lines[1].find("lado b(m.)"), 14u);
  EXPECT_EQ(lines[1].find("canto(m.)"), 28u);
  EXPECT_EQ(lines[1].find("C.Poisson"), 42u);
  EXPECT_EQ(lines[1].find("Mod.Young(t/m2)"), 56u);
  EXPECT_EQ(lines[2].find(" 2000000 "), 56u);
}

// The example of the system's documentation: the start-up plate under a uniform load of 1,
// evaluated as case 1. To regenerate the fixture after a deliberate change of layout, run
//   PLACAS_WRITE_FIXTURES=1 ./placas_tests --gtest_filter='ReportFile.UniformLoadExample*'
// and read the new file line by line before committing it.
TEST(ReportFile, UniformLoadExampleMatchesFixture) {
  ScreenDevice screen;
  screen.openScreen();
  SharedRecords records;
  // The grids are created before the evaluation, which leaves its results in them for reportText
  // to read.
  createResultGrids(records);
  computeRigidity(records.plate);
  records.activeCase = 1;
  records.loads.intensity[1] = 1;
  records.loads.intensity[0] = 1;
  records.loads.stepM = 2;
  records.loads.stepN = 2;
  WorkerPool pool(2);
  evaluateWithProgress(screen, records, pool);

  const std::string text = reportText(records);
  const fs::path fixture = fs::path(PLACAS_FIXTURE_DIR) / "report_uniform_load.txt";
  // With the variable set, the fixture is overwritten just before it is read back, so the
  // comparison below passes whatever the text says. Only the assertions after it still check the
  // result in such a run.
  if (std::getenv("PLACAS_WRITE_FIXTURES") != nullptr) testing::writeFile(fixture, text);
  EXPECT_EQ(text, testing::contentsOf(fixture)) << "fixture " << fixture;

  const std::vector<std::string> lines = linesOf(text);
  // Plate (4), Total (dashes, name, header, rule, 81 rows), Repartida (one more: the load line).
  ASSERT_EQ(lines.size(), 4u + 85 + 86);
  EXPECT_EQ(lines[4], kDashes);
  EXPECT_EQ(lines[5], "Carga Total        ");
  EXPECT_EQ(lines[89], kDashes);
  EXPECT_EQ(lines[90], "Carga Repartida    ");
  EXPECT_EQ(lines[91], "Valor carga:  1  t/m2");
  EXPECT_EQ(lines[92], kHeader);
  EXPECT_EQ(lines[93], kRule);
  for (int n = 0; n < 81; ++n) {
    // With one case only, the Total's rows are the case's rows.
    EXPECT_EQ(lines[8 + n], lines[94 + n]) << "row " << n;
    EXPECT_EQ(lines[94 + n].size(), 66u);
  }

  // Rows run through y first: the second row is (0, 5/8), the tenth (9/8, 0), halves rounded up.
  const auto field = [&](int n, std::size_t first, std::size_t last) {
    // Takes columns counted from 1, both ends included, as in the comment on row(): 13 to 23
    // becomes substr(12, 11), the two coordinates with the blank between them.
    return lines[94 + n].substr(first - 1, last - first + 1);
  };
  EXPECT_EQ(field(1, 13, 23), " 0.00  0.63");
  EXPECT_EQ(field(9, 13, 23), " 1.13  0.00");
  // The centre: a third of the worked values for the load 3 (Mx -2.94, My -6.96).
  EXPECT_EQ(field(40, 13, 23), " 4.50  2.50");
  // Row 40 is i = 4, j = 4 of nine by nine, since 4 * 9 + 4 = 40. The worked values have two
  // decimals, so a third of them may be off by about 0.0017, which the tolerance allows for.
  EXPECT_NEAR(std::stod(field(40, 27, 32)), -0.98, 0.002);
  EXPECT_NEAR(std::stod(field(40, 35, 40)), -2.32, 0.002);
  // Results are printed with three decimals, so this tolerance accepts zero and nothing else.
  EXPECT_NEAR(std::stod(field(40, 44, 49)), 0, 0.0005);
  EXPECT_NEAR(std::stod(field(0, 44, 49)), 3.86 / 3, 0.002);  // twisting moment at the corner
  EXPECT_EQ(field(80, 13, 23), " 9.00  5.00");
  // After the report, gridX and gridY hold the coordinates of its last row, here the far corner of
  // the plate.
  EXPECT_EQ(records.gridX, 9.0f);
  EXPECT_EQ(records.gridY, 5.0f);
}

TEST(ReportFile, NegativesOverflowAndNegativeZero) {
  SharedRecords records;
  // One division gives two points a side and so four rows, few enough to write out in full below.
  records.plate.divisions = 1;
  createResultGrids(records);
  LoadTable& loads = records.loads;
  loads.intensity[3] = -2.5f;
  loads.intensity[0] = -2.5f;
  loads.lineU = 4.5f;
  loads.lineV = -1;
  loads.lineC = 2;
  ResultGrids& g = records.grids;
  g.Mx.at(0, 0, 3) = -1.25f;
  g.My.at(0, 1, 3) = 123.5f;  // too wide for "##.###"
  // Must print as plain zero: a sign kept from the float would give "-0.000".
  g.Qy.at(1, 0, 3) = -0.0f;
  g.Mxy.at(1, 1, 3) = -0.0126f;
  g.Qx.at(1, 1, 0) = 7;  // the Total's layer is its own

  // The value too wide for its field is printed whole with a "%" in front, so "%123.500" takes 8
  // characters instead of 6 and that row is two columns longer. The 7 stored in layer 0 shows up
  // in the Total only, and the values of layer 3 only in Carga Lineal.
  const std::string expected =
      kPlateLines + kDashes + "\r\nCarga Total        \r\n" + kHeader + "\r\n" + kRule + "\r\n" +
      row(" 0.00", " 0.00", kZero, kZero, kZero, kZero, kZero) +
      row(" 0.00", " 5.00", kZero, kZero, kZero, kZero, kZero) +
      row(" 9.00", " 0.00", kZero, kZero, kZero, kZero, kZero) +
      row(" 9.00", " 5.00", kZero, kZero, kZero, " 7.000", kZero) + kDashes +
      "\r\nCarga Lineal       \r\nValor carga: -2.5  t/ml  u= 4.5   v=-1   c= 2   m.\r\n" +
      kHeader + "\r\n" + kRule + "\r\n" +
      row(" 0.00", " 0.00", "-1.250", kZero, kZero, kZero, kZero) +
      row(" 0.00", " 5.00", kZero, "%123.500", kZero, kZero, kZero) +
      row(" 9.00", " 0.00", kZero, kZero, kZero, kZero, kZero) +
      row(" 9.00", " 5.00", kZero, kZero, "-0.013", kZero, kZero);
  EXPECT_EQ(reportText(records), expected);
}

TEST(ReportFile, LoadLineOfEachCase) {
  const struct {
    int k;
    float intensity;
    const char* name;
    const char* line;
  } cases[] = {
      {1, 1, "Repartida    ", "Valor carga:  1  t/m2"},
      {2, 2, "Rectangular  ", "Valor carga:  2  t/m2  u= 4.5   v= 2.5   c= 1   d= 1   m."},
      {3, 3, "Lineal       ", "Valor carga:  3  t/ml  u= 2   v= 2   c= 2   m."},
      {4, -0.5f, "Puntual      ", "Valor carga: -.5  t.  u= 2   v= 2   m."},
      {5, 3, "Triangular X ", "Valor carga:  3  t/ml"},
      {6, 1.5f, "Triangular Y ", "Valor carga:  1.5  t/ml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedRecords records;
    records.plate.divisions = -1;  // no rows: header and rule only
    createResultGrids(records);
    LoadTable& loads = records.loads;
    loads.rectU = 4.5f, loads.rectV = 2.5f, loads.rectC = 1, loads.rectD = 1;
    // Entry 0 is left at zero, so no Total comes before the section being checked.
    loads.lineU = loads.lineV = loads.lineC = 2;
    loads.pointU = loads.pointV = 2;
    loads.intensity[static_cast<std::size_t>(c.k)] = c.intensity;
    EXPECT_EQ(reportText(records), kPlateLines + kDashes + "\r\nCarga " + c.name + "\r\n" + c.line +
                                       "\r\n" + kHeader + "\r\n" + kRule + "\r\n");
  }
}

TEST(ReportFile, CasesThatCancelOutLeaveTheTotalOut) {
  SharedRecords records;
  records.plate.divisions = -3;
  createResultGrids(records);
  // Entry 0 holds the sum of the others, 1 + -1 = 0. Each case is still written because its own
  // intensity is not zero, a negative one included.
  records.loads.intensity = {0, 1, -1, 0, 0, 0, 0};
  const std::vector<std::string> lines = linesOf(reportText(records));
  // Four plate lines and two sections of five: dashes, name, load line, header and rule, with no
  // rows because the divisions are negative.
  ASSERT_EQ(lines.size(), 4u + 5 + 5);
  EXPECT_EQ(lines[5], "Carga Repartida    ");
  EXPECT_EQ(lines[10], "Carga Rectangular  ");
  EXPECT_EQ(lines[11], "Valor carga: -1  t/m2  u= 0   v= 0   c= 0   d= 0   m.");
  EXPECT_EQ(lines[13], kRule);
}

TEST(ReportFile, ZeroDivisionsWritesOneRowOfUndefinedCoordinates) {
  SharedRecords records;
  records.plate.divisions = 0;
  createResultGrids(records);
  records.loads.intensity[1] = records.loads.intensity[0] = 1;
  // Stored in the layer of case 1, whose section comes last, so the value has to appear in the
  // final line of the report.
  records.grids.My.at(0, 0, 1) = 2;
  const std::vector<std::string> lines = linesOf(reportText(records));
  // Index 0 is still within zero divisions, so each section has one row: 4 + 1 lines for the Total
  // and 5 + 1 for the case, which has a load line as well. Dividing a side by zero divisions
  // leaves both coordinates undefined.
  ASSERT_EQ(lines.size(), 4u + 5 + 6);
  EXPECT_TRUE(std::isnan(records.gridX));
  EXPECT_TRUE(std::isnan(records.gridY));
  const std::string& only = lines.back();
  EXPECT_NE(only.find("NaN"), std::string::npos) << only;
  EXPECT_NE(only.find(" 2.000"), std::string::npos) << only;
}

// Fractional divisions: the rows stop at the last whole index within divisions, while the grid
// rounds to nearest; grids made for fewer divisions than the plate now has read 0 beyond them.
TEST(ReportFile, RowsStayWithinTheGrid) {
  SharedRecords records;
  records.plate.divisions = 2.5f;
  createResultGrids(records);
  ASSERT_EQ(records.grids.Mx.points, 3);
  // Every point gets a value that tells its indices, so 22 can only come from i = 2, j = 2.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) records.grids.Mx.at(i, j, 1) = static_cast<float>(10 * i + j);
  records.loads.intensity[1] = 1;

  std::vector<std::string> lines = linesOf(reportText(records));
  ASSERT_EQ(lines.size(), 4u + 5 + 9);
  EXPECT_EQ(lines[9].substr(12, 11), " 0.00  0.00");
  EXPECT_EQ(lines[9 + 3].substr(12, 11), " 3.60  0.00");
  EXPECT_EQ(lines[9 + 8].substr(12, 11), " 7.20  4.00");
  EXPECT_EQ(lines[9 + 8].substr(26, 6), "22.000");

  records.plate.divisions = 4;  // the grids keep their 3 x 3 points
  lines = linesOf(reportText(records));
  ASSERT_EQ(lines.size(), 4u + 5 + 25);
  // Rows now come five to each x. Point (2, 2) is row 2 * 5 + 2 = 12 and still has its stored
  // value; point (4, 4) is row 24, outside the grid, and reads as zero.
  EXPECT_EQ(lines[9 + 2 * 5 + 2].substr(26, 6), "22.000");
  EXPECT_EQ(lines[9 + 4 * 5 + 4].substr(26, 6), kZero);
}

TEST(ReportFile, WritesTheFileUnderItsNameAndNothingElse) {
  TempFolder folder;
  SharedRecords records;
  createResultGrids(records);
  records.loads.intensity[1] = records.loads.intensity[0] = 1;
  EXPECT_EQ(writeReport(records, folder.path), "");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"prueba.txt"});
  EXPECT_EQ(testing::contentsOf(folder.path / "prueba.txt"), reportText(records));

  // Writing again under the same name leaves only the second report.
  records.loads.intensity = {};
  records.plate.sideA = 7;
  EXPECT_EQ(writeReport(records, folder.path), "");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"prueba.txt"});
  const std::string second = testing::contentsOf(folder.path / "prueba.txt");
  EXPECT_EQ(second, reportText(records));
  EXPECT_EQ(linesOf(second).size(), 4u);

  // The name is used as typed, a folder below included; one that climbs out of the folder the
  // report is written in is refused, and nothing is written above it.
  fs::create_directory(folder.path / "sub");
  records.plate.fileName = "sub/abajo";
  EXPECT_EQ(writeReport(records, folder.path), "");
  EXPECT_TRUE(fs::is_regular_file(folder.path / "sub" / "abajo.txt"));
  // From inside sub this name would lead to arriba.txt in the scratch folder itself, which is
  // where the check below looks for it.
  records.plate.fileName = "../arriba";
  EXPECT_EQ(writeReport(records, folder.path / "sub"),
            "No se pudo crear el archivo ../arriba.txt en " + (folder.path / "sub").string() +
                ": permiso denegado");
  EXPECT_FALSE(fs::exists(folder.path / "arriba.txt"));
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"prueba.txt", "sub"}));
}

TEST(ReportFile, ALargeReportLetsTheWindowKeepUpAndCanBeStoppedCleanly) {
  TempFolder folder;
  SharedRecords records;
  // Each row takes 68 bytes with its line end, so the two sections come to 2 * 3721 * 68 = 506056
  // bytes. That is a little over seven pieces of 64 KiB, which allows at most 7 calls.
  records.plate.divisions = 60;  // 3721 rows in each of two sections: several pieces
  createResultGrids(records);
  records.loads.intensity[1] = records.loads.intensity[0] = 1;
  int calls = 0;
  EXPECT_EQ(writeReport(records, folder.path, [&calls] { ++calls; }), "");
  const std::size_t bytes = testing::contentsOf(folder.path / "prueba.txt").size();
  EXPECT_GE(calls, 2) << "called while the report is written, not only once";
  EXPECT_LE(calls, static_cast<int>(bytes / 65536)) << "at most once a 64 KiB piece";

  // Something that stops the writing half way (the window closed) leaves the earlier report
  // and nothing else.
  records.plate.sideA = 7;
  // A type of its own, unrelated to std::exception, shows that whatever the callback throws passes
  // through writeReport unchanged instead of being turned into a message.
  struct Stop {};
  EXPECT_THROW(writeReport(records, folder.path, [] { throw Stop{}; }), Stop);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"prueba.txt"});
  EXPECT_EQ(testing::contentsOf(folder.path / "prueba.txt").size(), bytes);
}

TEST(ReportFile, NamesTheFileSystemRefusesGiveAMessage) {
  TempFolder folder;
  fs::create_directory(folder.path / "carpeta.txt");
  testing::writeFile(folder.path / "archivo", "no es una carpeta\r\n");
  const std::string in = " en " + folder.path.string();
  // The verb of a message tells which step was refused: "crear" when no file can be made at that
  // place, "guardar" when the target name is already taken by something that cannot be replaced.
  const struct {
    const char* fileName;
    fs::path directory;
    std::string message;
  } cases[] = {
      {"prueba", folder.path / "falta",
       "No se pudo crear el archivo prueba.txt" + in + "/falta: la carpeta no existe"},
      {"nada/x", folder.path,
       "No se pudo crear el archivo nada/x.txt" + in + ": la carpeta no existe"},
      {"archivo/x", folder.path,
       "No se pudo crear el archivo archivo/x.txt" + in +
           ": una parte del nombre no es una carpeta"},
      {"carpeta", folder.path,
       "No se pudo guardar el archivo carpeta.txt" + in + ": ya existe una carpeta con ese nombre"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    SharedRecords records;
    createResultGrids(records);
    records.plate.fileName = c.fileName;
    const std::string message = writeReport(records, c.directory);
    EXPECT_EQ(message, c.message);
    // The message has to stay on one line; breaking it up is left to whoever shows it.
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"archivo", "carpeta.txt"}));
    // Looks inside the folder as well, since a file moved into it would not appear in the list
    // above.
    EXPECT_TRUE(fs::is_empty(folder.path / "carpeta.txt"));
  }
}

TEST(ReportFile, ADeepFolderIsShownByItsLastPart) {
  TempFolder folder;
  // Each level adds 29 characters with its slash, so eight of them add 232, already more than the
  // 216 allowed for the whole message below.
  fs::path deep = folder.path;
  for (int level = 0; level < 8; ++level)
    deep /= "carpeta-de-calculos-numero-" + std::to_string(level);
  fs::create_directories(deep);
  SharedRecords records;
  createResultGrids(records);
  records.plate.fileName = "falta/x";
  const std::string message = writeReport(records, deep);
  const std::string head = "No se pudo crear el archivo falta/x.txt en .../";
  const std::string tail = ": la carpeta no existe";
  ASSERT_EQ(message.rfind(head, 0), 0u) << message;
  ASSERT_TRUE(message.ends_with(tail)) << message;
  EXPECT_LE(message.size(), 3u * 72) << "three lines of the message box at most";
  // What is shown is the end of the folder, from a folder boundary.
  const std::string shown =
      message.substr(head.size() - 1, message.size() - head.size() + 1 - tail.size());
  // The text compared starts with the last "/" of the head, so matching the end of the real path
  // also proves that the cut falls between two folder names.
  EXPECT_TRUE(deep.string().ends_with(shown)) << shown;
  EXPECT_TRUE(shown.ends_with("/carpeta-de-calculos-numero-7")) << shown;

  // A folder that fits is named whole.
  records.plate.fileName = "falta/x";
  EXPECT_EQ(writeReport(records, folder.path),
            "No se pudo crear el archivo falta/x.txt en " + folder.path.string() + tail);
}

TEST(ReportFile, WhatIsNotAFileIsNotReplaced) {
  TempFolder folder;
  // A named pipe is neither a file nor a folder. Opening one for writing waits for a reader, so
  // the refusal has to come without opening it.
  ASSERT_EQ(::mkfifo((folder.path / "tubo.txt").c_str(), 0644), 0);
  SharedRecords records;
  createResultGrids(records);
  records.plate.fileName = "tubo";
  EXPECT_EQ(writeReport(records, folder.path),
            "No se pudo guardar el archivo tubo.txt en " + folder.path.string() +
                ": ya existe con ese nombre algo que no es un archivo");
  EXPECT_TRUE(fs::is_fifo(folder.path / "tubo.txt"));
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"tubo.txt"});
}

TEST(ReportFile, AFailedWriteKeepsTheEarlierReport) {
  TempFolder folder;
  const std::string earlier = "informe anterior\r\n";
  testing::writeFile(folder.path / "prueba.txt", earlier);
  SharedRecords records;
  records.plate.divisions = 20;  // some 30 kB, well beyond the limit below
  createResultGrids(records);
  records.loads.intensity[1] = records.loads.intensity[0] = 1;

  std::string message;
  {
    // The limit lasts only for this block. It has to be gone before the later write, which must
    // succeed.
    testing::FileSizeLimit limit(4096);
    if (!limit.ok) GTEST_SKIP() << "cannot limit the file size here";
    message = writeReport(records, folder.path);
  }
  // The ñ is the single byte A4, as in code page 437, and the escape ends there because "o" is not
  // a hexadecimal digit.
  EXPECT_EQ(message, "No se pudo escribir el archivo prueba.txt en " + folder.path.string() +
                         ": el archivo supera el tama\xA4o permitido");
  EXPECT_EQ(testing::contentsOf(folder.path / "prueba.txt"), earlier);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"prueba.txt"});

  // Once there is room again the report replaces the earlier one.
  EXPECT_EQ(writeReport(records, folder.path), "");
  EXPECT_EQ(testing::contentsOf(folder.path / "prueba.txt"), reportText(records));
}

}  // namespace
}  // namespace placas

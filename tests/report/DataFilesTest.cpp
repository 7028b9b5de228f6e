/*
 * Checks the comma-separated data files written beside the report, from the text of a single
 * number up to whole runs of the command loop. Most tests set up plate records, either by
 * evaluating a load or by filling the result grids by hand, then compare the text made from them
 * with literal rows, or write the files to a scratch folder and have an independent reader check
 * them against the records. That reader is itself tested with files spoiled on purpose. The rest
 * covers failures: a refused write must give a message naming the file and leave the earlier files
 * as they were. An empty string means success, both from the writer and from the reader.
 */
#include "report/DataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/SeriesEvaluation.h"
#include "host/files/FileWriting.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "platform/NumberText.h"
#include "platform/ScreenDevice.h"
#include "report/ExtremesFile.h"
#include "report/ReportFile.h"
#include "support/ChildProcess.h"
#include "support/DataFileCheck.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramRunner.h"
#include "support/ScreenText.h"
#include "support/TestFiles.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBar.h"

namespace placas {
namespace {

// Written to the disk as the desktop program writes it.
std::string writeDataFiles(SharedRecords& records, const std::filesystem::path& folder,
                           const std::function<void()>& whileWriting = {}) {
  // The qualified call below reaches the function under test; this wrapper has the same name and
  // only supplies a host that writes to the disk.
  SystemHost disk;
  return placas::writeDataFiles(records, disk, folder, whileWriting);
}

namespace fs = std::filesystem;
using testing::contentsOf;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// NaN comes out without a sign whichever bit it carries, while zero and infinity keep theirs.
TEST(DataFiles, NumbersAreWrittenInTheirShortestExactForm) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.625f, "0.625"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {0.1f, "0.1"},
      {-2.9443598f, "-2.9443598"},
      {1e-5f, "1e-05"},
      {2000000, "2e+06"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {kNaN, "NaN"},
      {-kNaN, "NaN"},
      {kInf, "Inf"},
      {-kInf, "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortestText(c.value), c.text) << c.text;

  // Any pattern of bits that is a number reads back to itself.
  std::mt19937 random(12);
  // The generator has a fixed seed, so a failure comes back on the next run with the same value.
  for (int n = 0; n < 100000; ++n) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // A pattern with all exponent bits set is a NaN or an infinity, which the table above covers;
    // NaN could not be compared by its bits after losing its sign.
    if (!std::isfinite(value)) continue;
    const std::string text = shortestText(value);
    float back = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), back);
    // Parsing must use up the whole text: stopping early would accept a number followed by stray
    // characters.
    ASSERT_TRUE(fault == std::errc() && end == text.data() + text.size()) << text;
    // Bits are compared and not values, since -0 and 0 are equal as floats and a lost sign would
    // go unseen.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(value)) << text;
  }
}

// The start-up plate with a uniform load of `load` evaluated as case 1.
SharedRecords uniformLoad(float load, float divisions = 8) {
  // Order matters here: the divisions are set before the grids are made for them, and the
  // rigidity, load and steps before the evaluation that needs them.
  ScreenDevice screen;
  screen.openScreen();
  SharedRecords records;
  records.plate.divisions = divisions;
  createResultGrids(records);
  computeRigidity(records.plate);
  records.activeCase = 1;
  // Index 0 is the Total, which has to be set by hand here because no load form has been run to
  // add up the cases.
  records.loads.intensity[1] = records.loads.intensity[0] = load;
  // A uniform load has only odd terms in its double sine series, in both directions, so the sum
  // goes in steps of 2.
  records.loads.stepM = records.loads.stepN = 2;
  WorkerPool pool(0);  // a small grid: the calling thread alone
  evaluateWithProgress(screen, records, pool);
  return records;
}

// One division leaves only the four corners of the 9 x 5 plate, so every row can be written out by
// hand.
TEST(DataFiles, SmallGridWrittenAsExpected) {
  SharedRecords records;
  records.plate.divisions = 1;
  createResultGrids(records);
  // A case gets a section when its intensity is not zero: only the Total and case 4 appear below,
  // with no rows for the others.
  records.loads.intensity[4] = records.loads.intensity[0] = -2.5f;
  ResultGrids& g = records.grids;
  // The indices run along x, then along y, then over the cases. With My and Mxy zero at this
  // corner, Mx = -1.25 gives M1 = 0 and M2 = -1.25, and a moment of 1.25 for Mx_inf.
  g.Mx.at(0, 0, 4) = -1.25f;
  g.My.at(0, 1, 4) = 123.5f;
  // The sign must survive in the points file, yet in the summary -0 ties with 0, so the minimum of
  // w stays at the first row, (0, 0).
  g.w.at(1, 0, 4) = -0.0f;
  // NaN is written in its row but left out of the extremes: the summary gives 0 and 0 for qf, at
  // the first row.
  g.qf.at(1, 1, 4) = kNaN;
  // Only the Total gets this value, so a mix-up of the Total with case 4 would show in both files.
  g.w.at(1, 1, 0) = 7;
  EXPECT_EQ(pointsCsv(records),
            "caso,x,y,Mx,My,Mxy,Qx,Qy,w,qf\r\n"
            "0,0,0,0,0,0,0,0,0,0\r\n"
            "0,0,5,0,0,0,0,0,0,0\r\n"
            "0,9,0,0,0,0,0,0,0,0\r\n"
            "0,9,5,0,0,0,0,0,7,0\r\n"
            "4,0,0,-1.25,0,0,0,0,0,0\r\n"
            "4,0,5,0,123.5,0,0,0,0,0\r\n"
            "4,9,0,0,0,0,0,0,-0,0\r\n"
            "4,9,5,0,0,0,0,0,0,NaN\r\n");
  // One division: the centre is no grid point. Ties go to the first row, -0 equal to 0.
  EXPECT_EQ(summaryCsv(records),
            "caso,magnitud,minimo,x_minimo,y_minimo,maximo,x_maximo,y_maximo,centro\r\n"
            "0,Mx,0,0,0,0,0,0,\r\n"
            "0,My,0,0,0,0,0,0,\r\n"
            "0,Mxy,0,0,0,0,0,0,\r\n"
            "0,Qx,0,0,0,0,0,0,\r\n"
            "0,Qy,0,0,0,0,0,0,\r\n"
            "0,w,0,0,0,7,9,5,\r\n"
            "0,qf,0,0,0,0,0,0,\r\n"
            "0,V,0,0,0,0,0,0,\r\n"
            "0,R,0,0,0,0,0,0,\r\n"
            "0,M1,0,0,0,0,0,0,\r\n"
            "0,M2,0,0,0,0,0,0,\r\n"
            "0,Mx_inf,0,0,0,0,0,0,\r\n"
            "0,My_inf,0,0,0,0,0,0,\r\n"
            "0,Mx_sup,0,0,0,0,0,0,\r\n"
            "0,My_sup,0,0,0,0,0,0,\r\n"
            "4,Mx,-1.25,0,0,0,0,5,\r\n"
            "4,My,0,0,0,123.5,0,5,\r\n"
            "4,Mxy,0,0,0,0,0,0,\r\n"
            "4,Qx,0,0,0,0,0,0,\r\n"
            "4,Qy,0,0,0,0,0,0,\r\n"
            "4,w,0,0,0,0,0,0,\r\n"
            "4,qf,0,0,0,0,0,0,\r\n"
            "4,V,0,0,0,0,0,0,\r\n"
            "4,R,0,0,0,0,0,0,\r\n"
            "4,M1,0,0,0,123.5,0,5,\r\n"
            "4,M2,-1.25,0,0,0,0,5,\r\n"
            "4,Mx_inf,0,0,5,1.25,0,0,\r\n"
            "4,My_inf,0,0,0,0,0,0,\r\n"
            "4,Mx_sup,0,0,0,0,0,0,\r\n"
            "4,My_sup,0,0,0,123.5,0,5,\r\n");
}

// A small grid with a point load: every row of the reactions and the design moments in place,
// each of the summary's new rows over its own points, and the Total written though the two
// loads add up to nothing.
TEST(DataFiles, ReactionsAndDesignMomentsWrittenAsExpected) {
  SharedRecords records;
  records.plate.divisions = 1;
  createResultGrids(records);
  // A uniform 2.5 and a point -2.5 add up to nothing: the Total is written all the same. With
  // no term of the series every V and R is 0.
  records.loads.intensity[4] = -2.5f;
  records.loads.intensity[1] = 2.5f;
  // The Total's own intensity is zero, so its section must depend on whether some case has a load,
  // not on this sum.
  records.loads.intensity[0] = 0;
  records.plate.terms = 0;
  ResultGrids& g = records.grids;
  // Mean -2.5, half difference 0.5 and Mxy = 1 give a radius of √(0.25 + 1) = 1.118034, hence M1 =
  // -1.381966 and M2 = -3.618034, at half of atan2(2, 1) = 31.717474 degrees. The _inf moments are
  // 2 + 1 = 3 and 3 + 1 = 4; the _sup ones are 0.
  g.Mx.at(0, 0, 4) = -2, g.My.at(0, 0, 4) = -3, g.Mxy.at(0, 0, 4) = 1;
  // The opposite signs at the opposite corner: M1 = 3.618034, M2 = 1.381966, the angle negative
  // because Mxy is, and now the _sup moments are 3 + 1 = 4 and 2 + 1 = 3.
  g.Mx.at(1, 1, 4) = 3, g.My.at(1, 1, 4) = 2, g.Mxy.at(1, 1, 4) = -1;
  // The Total is filled at the first corner only, so its rows differ from those of case 4 at the
  // far corner.
  g.Mx.at(0, 0, 0) = -2, g.My.at(0, 0, 0) = -3, g.Mxy.at(0, 0, 0) = 1;
  const std::string reactions = reactionsCsv(records);
  const std::string reactionsStart =
      "caso,borde,x,y,V,R\r\n"
      "0,x=0,0,0,0,\r\n"
      "0,x=0,0,5,0,\r\n"
      "0,x=a,9,0,0,\r\n"
      "0,x=a,9,5,0,\r\n"
      "0,y=0,0,0,0,\r\n"
      "0,y=0,9,0,0,\r\n";
  // A plate corner is a point of two edges, so (0, 0) comes under x=0 and again under y=0. Edge
  // rows fill V and leave R empty.
  EXPECT_EQ(reactions.substr(0, reactionsStart.size()), reactionsStart);
  // The corner rows do the reverse, R filled and V empty, hence the two commas in a row.
  EXPECT_NE(reactions.find("0,y=b,9,5,0,\r\n"
                           "0,esquina,0,0,,0\r\n"
                           "0,esquina,9,0,,0\r\n"
                           "0,esquina,0,5,,0\r\n"
                           "0,esquina,9,5,,0\r\n"
                           "1,x=0,0,0,0,\r\n"),
            std::string::npos)
      << reactions;
  // The header, then for the Total, case 1 and case 4 four edges of two points and four corners: 1
  // + 3 · 12 = 37 lines.
  EXPECT_EQ(std::count(reactions.begin(), reactions.end(), '\n'), 1 + 3 * (8 + 4));
  // The hand-worked points of the design moments' test.
  const std::string design = designCsv(records);
  const std::string designStart =
      "caso,x,y,M1,M2,angulo,Mx_inf,My_inf,Mx_sup,My_sup\r\n"
      "0,0,0,-1.381966,-3.618034,31.717474,3,4,0,0\r\n"
      "0,0,5,0,0,0,0,0,0,0\r\n";
  EXPECT_EQ(design.substr(0, designStart.size()), designStart);
  EXPECT_NE(design.find("4,9,5,3.618034,1.381966,-31.717474,0,0,4,3\r\n"), std::string::npos)
      << design;
  const std::string summary = summaryCsv(records);
  // The first corner holds the maximum of Mx_inf, 3, so the minimum 0 is first met in the second
  // row, at (0, 5).
  EXPECT_NE(summary.find("0,qf,0,0,0,0,0,0,\r\n"
                         "0,V,0,0,0,0,0,0,\r\n"
                         "0,R,0,0,0,0,0,0,\r\n"
                         "0,M1,-1.381966,0,0,0,0,5,\r\n"
                         "0,M2,-3.618034,0,0,0,0,5,\r\n"
                         "0,Mx_inf,0,0,5,3,0,0,\r\n"
                         "0,My_inf,0,0,5,4,0,0,\r\n"
                         "0,Mx_sup,0,0,0,0,0,0,\r\n"
                         "0,My_sup,0,0,0,0,0,0,\r\n"
                         "1,Mx,"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("4,Mx_sup,0,0,0,4,9,5,\r\n"), std::string::npos) << summary;
  // Fifteen quantities a section: the seven grids, V and R, the two principal moments and the four
  // design moments. With three sections and the header that is 46 lines.
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1 + 3 * 15);

  // No case with a load: no section at all, the Total's neither.
  records.loads.intensity = {};
  // The grids still hold the values set above; it is the intensities alone that decide what is
  // written.
  EXPECT_EQ(reactionsCsv(records), "caso,borde,x,y,V,R\r\n");
  EXPECT_EQ(designCsv(records), "caso,x,y,M1,M2,angulo,Mx_inf,My_inf,Mx_sup,My_sup\r\n");
}

// Set-ups whose files the csv reader checks against the grids and a scan of every row.
struct ReadBackCase {
  const char* name;
  // A function and not the records themselves, so that a set-up is built within its own trace and
  // a failure inside it is reported under its name.
  std::function<SharedRecords()> records;
};

// Records no evaluation would give, filled by hand to reach the awkward corners of the format and
// of the search for extremes.
SharedRecords oddValues() {
  SharedRecords records;
  records.plate.divisions = 4;
  createResultGrids(records);
  // The Total, case 1 and case 2 are written; 3 and -2 add up to the 1 at index 0.
  records.loads.intensity = {1, 3, -2, 0, 0, 0, 0};
  ResultGrids& g = records.grids;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-5, 5);
  for (ResultGrid* grid : g.inOrder())
    for (float& value : grid->values) value = spread(random);
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      g.qf.at(i, j, 2) = kNaN;                         // nothing but NaN: empty extremes
      // The two signs of zero alternate like a chessboard, so an order that put -0 below 0 would
      // move the minimum off the first row.
      g.Mxy.at(i, j, 1) = (i + j) % 2 ? 0.0f : -0.0f;  // all tied
      g.Qy.at(i, j, 0) = 2.5f;                         // all tied
    }
  g.Mx.at(2, 2, 1) = kNaN;  // at the centre, and left out of the extremes
  g.Mx.at(0, 0, 1) = kNaN;  // the first row is no extreme
  g.My.at(3, 1, 1) = -kInf;
  g.My.at(1, 3, 1) = kInf;
  // The largest and the smallest positive float in one column, the two ends of what the number
  // format must carry.
  g.Qx.at(4, 4, 2) = std::numeric_limits<float>::max();
  g.Qx.at(0, 1, 2) = std::numeric_limits<float>::denorm_min();
  g.w.at(1, 1, 0) = g.w.at(3, 3, 0) = -40;  // a tie for the minimum: the first one counts
  return records;
}

// Lets the plate's divisions differ from those its grids were made for, as in the case of 6 on a
// grid made for 4.
SharedRecords withDivisions(float divisions, float gridDivisions) {
  SharedRecords records;
  records.plate.divisions = gridDivisions;
  createResultGrids(records);
  // Set only after the grids exist: before createResultGrids it would change their size and the
  // mismatch would be lost.
  records.plate.divisions = divisions;
  records.loads.intensity[0] = records.loads.intensity[6] = 1;
  // Rising quarters from -3, exact in a float and different from point to point, so a value read
  // from the wrong place does not match.
  for (ResultGrid* grid : records.grids.inOrder())
    for (std::size_t n = 0; n < grid->values.size(); ++n) grid->values[n] = 0.25f * n - 3;
  return records;
}

TEST(DataFiles, ReadBackByACsvParserBitForBit) {
  const ReadBackCase cases[] = {
      {"uniform load", [] { return uniformLoad(1); }},
      {"uniform load, 9 divisions", [] { return uniformLoad(3, 9); }},
      {"NaN, infinities, ties, signed zeros", oddValues},
      {"a uniform 2 and a triangular -2: the Total though they add up to 0",
       [] {
         // Case 1 is evaluated first and stays in the grids; case 5 is then added to the same
         // records, giving two loaded cases whose intensities cancel.
         SharedRecords records = uniformLoad(2);
         ScreenDevice screen;
         screen.openScreen();
         records.activeCase = 5;
         records.loads.intensity[5] = -2;
         records.loads.intensity[0] = 0;
         // A load that grows along x has even terms too in that direction, so the step is 1 there
         // and still 2 along y.
         records.loads.stepM = 1, records.loads.stepN = 2;
         WorkerPool pool(0);
         evaluateWithProgress(screen, records, pool);
         return records;
       }},
      {"divisions 0", [] { return withDivisions(0, 0); }},
      {"divisions -1", [] { return withDivisions(-1, -1); }},
      {"divisions 2.5", [] { return withDivisions(2.5f, 2.5f); }},
      {"divisions 6 on a grid made for 4", [] { return withDivisions(6, 4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each set-up: a file left by the one before could otherwise pass for one
    // that was not written.
    testing::ScratchFolder folder;
    SharedRecords records = c.records();
    ASSERT_EQ(writeDataFiles(records, folder.path()), "");
    EXPECT_EQ(testing::readBackDataFiles(records, folder.path(), "prueba"), "");
  }
}

// The reader itself finds what is wrong: each change of a right file must be reported.
TEST(DataFiles, TheReaderFindsWhatIsWrong) {
  // Eight divisions put the rows 0.625 apart in y and 1.125 in x; the literal rows below depend on
  // that and on the unit load.
  SharedRecords records = uniformLoad(1);
  const std::string points = pointsCsv(records), summary = summaryCsv(records);
  const std::string reactions = reactionsCsv(records), design = designCsv(records);
  // Changes the first match only. A text that is not found fails the test, since the file would
  // stay right and the case would prove nothing. It is EXPECT and not ASSERT because the lambda
  // returns a value.
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::string row = "0,0,0.625,0,0,1.1443341,-0.86839837,0,0,0\r\n";  // of the Total
  const struct {
    // What was spoiled, then the four files, of which one differs from the right set. Some changes
    // keep the number and spoil only its text, such as 0.6250 for 0.625, so the reader must
    // compare the writing as well as the value.
    const char* what;
    std::string points, summary, reactions, design;
  } cases[] = {
      {"a value one unit off", replaced(points, ",1.1443341,", ",1.1443342,"), summary, reactions,
       design},
      {"a value with a digit too many", replaced(points, ",1.1443341,", ",1.14433408,"), summary,
       reactions, design},
      {"a value with a trailing zero", replaced(points, ",0.625,", ",0.6250,"), summary, reactions,
       design},
      {"a zero without its sign", replaced(points, "1,0,0,-0,", "1,0,0,0,"), summary, reactions,
       design},
      {"a bare line feed", replaced(points, "\r\n0,0,0.625,", "\n0,0,0.625,"), summary, reactions,
       design},
      {"a row left out", replaced(points, row, ""), summary, reactions, design},
      {"a row twice", replaced(points, row, row + row), summary, reactions, design},
      {"the minimum placed elsewhere", points,
       replaced(summary, "0,w,-0.009937679,4.5,2.5,", "0,w,-0.009937679,4.5,1.875,"), reactions,
       design},
      {"a centre where there is none", points,
       replaced(summary, "0,Mxy,", "0,Mx,1,0,0,1,0,0,1\r\n0,Mxy,"), reactions, design},
      {"a reaction one unit off", points, summary,
       replaced(reactions, "0,x=0,0,0.625,1.2704076,", "0,x=0,0,0.625,1.2704077,"), design},
      {"a corner force in the V column", points, summary,
       replaced(reactions, "0,esquina,0,0,,2.5709615", "0,esquina,0,0,2.5709615,"), design},
      {"a corner left out", points, summary,
       replaced(reactions, "0,esquina,9,5,,2.5709615\r\n", ""), design},
      {"the largest reaction placed elsewhere", points,
       replaced(summary, "0,V,0,0,0,2.4472756,4.5,0,", "0,V,0,0,0,2.4472756,4.5,5,"), reactions,
       design},
      {"a principal moment off", points, summary, reactions,
       replaced(design, "0,0,0.625,1.1443341,", "0,0,0.625,1.1443344,")},
      {"a design moment of the wrong face", points, summary, reactions,
       replaced(design, ",45,1.2854806,1.2854806,1.2854806,1.2854806",
                ",45,1.2854806,1.2854806,0,0")},
      {"the design file left out", points, summary, reactions, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchFolder folder;
    testing::writeFile(folder.path() / "prueba.csv", c.points);
    testing::writeFile(folder.path() / "prueba-resumen.csv", c.summary);
    testing::writeFile(folder.path() / "prueba-reacciones.csv", c.reactions);
    // An empty text stands for a file that is missing altogether, not for one with nothing in it.
    if (!c.design.empty()) testing::writeFile(folder.path() / "prueba-diseno.csv", c.design);
    EXPECT_NE(testing::readBackDataFiles(records, folder.path(), "prueba"), "");
  }
  {
    // And the right files pass.
    testing::ScratchFolder folder;
    // Without this check a reader that refused everything would pass all the cases above.
    testing::writeFile(folder.path() / "prueba.csv", points);
    testing::writeFile(folder.path() / "prueba-resumen.csv", summary);
    testing::writeFile(folder.path() / "prueba-reacciones.csv", reactions);
    testing::writeFile(folder.path() / "prueba-diseno.csv", design);
    EXPECT_EQ(testing::readBackDataFiles(records, folder.path(), "prueba"), "");
  }

  // Every Qy of the Total is 2.5: the first row is where both extremes are.
  SharedRecords ties = oddValues();
  // The second row, at y = 5 / 4 = 1.25, holds the same 2.5 as the first. The changed summary
  // therefore gives a true value at a true point, and is wrong only because ties go to the first
  // row.
  testing::ScratchFolder folder;
  testing::writeFile(folder.path() / "prueba.csv", pointsCsv(ties));
  testing::writeFile(folder.path() / "prueba-reacciones.csv", reactionsCsv(ties));
  testing::writeFile(folder.path() / "prueba-diseno.csv", designCsv(ties));
  testing::writeFile(
      folder.path() / "prueba-resumen.csv",
      replaced(summaryCsv(ties), "0,Qy,2.5,0,0,2.5,0,0,", "0,Qy,2.5,0,1.25,2.5,0,0,"));
  EXPECT_NE(testing::readBackDataFiles(ties, folder.path(), "prueba"), "");
}

TEST(DataFiles, WrittenBesideTheReportUnderItsName) {
  testing::ScratchFolder folder;
  SharedRecords records = uniformLoad(1);
  // The name may hold a folder: the part before the slash chooses where the files go, and the last
  // part begins their names.
  records.plate.fileName = "sub/losa";
  // The folder has to exist beforehand; a missing one is a failure, as the next test shows.
  fs::create_directory(folder.path() / "sub");
  ASSERT_EQ(writeDataFiles(records, folder.path()), "");
  // The full list of names is compared, so a temporary file left behind would be noticed too.
  EXPECT_EQ(testing::namesIn(folder.path() / "sub"),
            (std::vector<std::string>{"losa-diseno.csv", "losa-reacciones.csv", "losa-resumen.csv",
                                      "losa.csv"}));
  EXPECT_EQ(contentsOf(folder.path() / "sub/losa.csv"), pointsCsv(records));
  EXPECT_EQ(contentsOf(folder.path() / "sub/losa-resumen.csv"), summaryCsv(records));
  EXPECT_EQ(contentsOf(folder.path() / "sub/losa-reacciones.csv"), reactionsCsv(records));
  EXPECT_EQ(contentsOf(folder.path() / "sub/losa-diseno.csv"), designCsv(records));

  // Written again, the files are replaced whole.
  records.loads.intensity = {};
  // The new files are much shorter than the old ones: writing over them without cutting them would
  // leave old rows after the header.
  ASSERT_EQ(writeDataFiles(records, folder.path()), "");
  EXPECT_EQ(contentsOf(folder.path() / "sub/losa.csv"), "caso,x,y,Mx,My,Mxy,Qx,Qy,w,qf\r\n");
  EXPECT_EQ(contentsOf(folder.path() / "sub/losa-reacciones.csv"), "caso,borde,x,y,V,R\r\n");
  EXPECT_EQ(testing::namesIn(folder.path() / "sub"),
            (std::vector<std::string>{"losa-diseno.csv", "losa-reacciones.csv", "losa-resumen.csv",
                                      "losa.csv"}));
}

TEST(DataFiles, FailuresNameTheFileAndLeaveNothingPartial) {
  testing::ScratchFolder folder;
  // A folder with the summary's name blocks the second file and not the first, so the failure
  // comes when prueba.csv's counterpart could already have been written.
  fs::create_directory(folder.path() / "carpeta-resumen.csv");
  SharedRecords records = uniformLoad(1);
  // Each message names the folder the file was to go to (its last part where the whole would
  // not fit in the box), and every file, none of which is written.
  const std::string in = folder.path().string();
  const struct {
    const char* fileName;
    std::string before, after;  // the message around the folder
  } cases[] = {
      {"falta/x", "No se pudo crear el archivo falta/x.csv en ",
       ": la carpeta no existe. Quedan como estaban: falta/x.csv, falta/x-resumen.csv, "
       "falta/x-reacciones.csv y falta/x-diseno.csv"},
      {"carpeta", "No se pudo guardar el archivo carpeta-resumen.csv en ",
       ": ya existe una carpeta con ese nombre. Quedan como estaban: carpeta.csv, "
       "carpeta-resumen.csv, carpeta-reacciones.csv y carpeta-diseno.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    records.plate.fileName = c.fileName;
    const std::string message = writeDataFiles(records, folder.path());
    // Only the ends of the message are fixed. What lies between them is the scratch folder, whose
    // path changes from run to run.
    ASSERT_TRUE(message.starts_with(c.before) && message.ends_with(c.after)) << message;
    const std::string shown =
        message.substr(c.before.size(), message.size() - c.before.size() - c.after.size());
    // A shortened path starts with three dots, and what follows them must be the true end of the
    // path.
    if (shown != in) {
      EXPECT_TRUE(shown.starts_with("...")) << shown;
      EXPECT_TRUE(in.ends_with(shown.substr(3))) << shown;
    }
    // The message must fit in the box that shows it, which is why a long folder is shortened.
    EXPECT_LE(messageLines(message).size(), kFailureLines) << message;
    // Only the folder put there by the test is left: no data file, not even those that could have
    // been written.
    EXPECT_EQ(testing::namesIn(folder.path()), std::vector<std::string>{"carpeta-resumen.csv"});
    EXPECT_TRUE(fs::is_empty(folder.path() / "carpeta-resumen.csv"));
  }

  // A full disk keeps the earlier file; a stop half way (the window closed) leaves it too.
  testing::ScratchFolder other;
  // 41 x 41 points for the Total and for case 1 make the 3362 rows, far beyond the limit of 4096
  // bytes set below.
  records = uniformLoad(1, 40);  // 3362 rows, some 300 kB
  records.plate.fileName = "prueba";
  testing::writeFile(other.path() / "prueba.csv", "anterior\r\n");
  {
    // The limit lasts for this block only, so the writes after it are not held back.
    testing::FileSizeLimit limit(4096);
    if (!limit.ok) GTEST_SKIP() << "cannot limit the file size here";
    // The byte A4 is ñ in the DOS code pages 437 and 850, the form in which the message goes to
    // the screen.
    EXPECT_EQ(writeDataFiles(records, other.path()),
              "No se pudo escribir el archivo prueba.csv en " + other.path().string() +
                  ": el archivo supera el tama\xA4o permitido. Quedan como estaban: prueba.csv, "
                  "prueba-resumen.csv, prueba-reacciones.csv y prueba-diseno.csv");
  }
  EXPECT_EQ(testing::namesIn(other.path()), std::vector<std::string>{"prueba.csv"});
  EXPECT_EQ(contentsOf(other.path() / "prueba.csv"), "anterior\r\n");
  // A type of its own, so that the exception caught can only be the one thrown by the callback and
  // not a failure of the writing.
  struct Stop {};
  EXPECT_THROW(writeDataFiles(records, other.path(), [] { throw Stop{}; }), Stop);
  EXPECT_EQ(testing::namesIn(other.path()), std::vector<std::string>{"prueba.csv"});
  EXPECT_EQ(contentsOf(other.path() / "prueba.csv"), "anterior\r\n");
}

Options withCsv() {
  Options options;
  options.csv = true;
  return options;
}

TEST(DataFiles, TheCommandLoopWritesThemWithEveryReportWhenAsked) {
  auto run = testing::runProgramWithKeys("1{Enter}G{Enter}", testing::ScriptEnd::Esc, withCsv());
  // The report, its four data files and the extremes, which writeDataFiles does not write by
  // itself: the tests above find only four files after it.
  ASSERT_EQ(run.files.size(), 6u);
  // The expected texts are made again from the records the run left behind, so this checks that
  // the loop writes the same state it ends with.
  EXPECT_EQ(run.files["prueba.txt"], reportText(run.records));
  EXPECT_EQ(run.files["prueba.csv"], pointsCsv(run.records));
  EXPECT_EQ(run.files["prueba-resumen.csv"], summaryCsv(run.records));
  EXPECT_EQ(run.files["prueba-reacciones.csv"], reactionsCsv(run.records));
  EXPECT_EQ(run.files["prueba-diseno.csv"], designCsv(run.records));
  WrittenCaseExtremes extremes(run.records, nullptr);
  EXPECT_EQ(run.files["prueba-extremos.csv"], extremesCsv(run.records, extremes));

  // Without the option only the report is written, byte for byte the same.
  const auto plain = testing::runProgramWithKeys("1{Enter}G{Enter}");
  // One file and no more: the data files must not appear unless the option is set.
  ASSERT_EQ(plain.files.size(), 1u);
  EXPECT_EQ(plain.files.at("prueba.txt"), run.files["prueba.txt"]);
}

// The message box of a failed report is on the screen, its first line beginning with `message`
// (the folder named after it may go on the next line).
bool showsFailure(const ScreenDevice& screen, const std::string& message) {
  return testing::failureBoxBegins(screen, message);
}

TEST(DataFiles, AFailureIsShownAsTheReportsIs) {
  // The first data file refused: one message, and nothing written.
  auto refused = testing::runProgramWithKeys("1{Enter}G{Del}{Del}{Del}{Del}{Del}{Del}nada/x{Enter}",
                                             testing::ScriptEnd::CloseWindow, withCsv());
  // The six {Del} clear the six letters of prueba before nada/x is typed. Not even the report is
  // written, though its own turn might seem to come first.
  EXPECT_TRUE(refused.files.empty());
  // The text stops at "en" because the folder after it varies and may wrap to the next line.
  EXPECT_TRUE(showsFailure(*refused.screen, "No se pudo crear el archivo nada/x.csv en"));

  // The summary refused: the same message box, which takes one key; neither the report nor any
  // other data file is written, so that no file stands beside others older than itself.
  const auto folderInTheWay = [](const fs::path& folder) {
    // Runs on the scratch folder ahead of the program, so the obstacle is there when the summary's
    // turn comes.
    fs::create_directory(folder / "prueba-resumen.csv");
  };
  auto shown = testing::runProgramWithKeys("1{Enter}G{Enter}", testing::ScriptEnd::CloseWindow,
                                           withCsv(), folderInTheWay);
  // The summary is not the first file, yet the report and the points are missing too: the set is
  // written whole or not at all.
  EXPECT_EQ(shown.files.count("prueba.txt"), 0u);
  EXPECT_EQ(shown.files.count("prueba.csv"), 0u);
  // The run ends by closing the window and not with a key, so the box is still on the screen to be
  // read.
  EXPECT_TRUE(showsFailure(*shown.screen, "No se pudo guardar el archivo prueba-resumen.csv en"));
  const auto goesOn = testing::runProgramWithKeys("1{Enter}G{Enter}x", testing::ScriptEnd::Esc,
                                                  withCsv(), folderInTheWay);
  // The x was taken, by the message box, and the loop went on to its normal end with Esc.
  EXPECT_EQ(goesOn.keysLeft, 0u);
  // 3 is the intensity accepted with {Enter} at the start of the run; it must be unchanged after
  // the failure and the key that dismissed it.
  EXPECT_EQ(goesOn.records.loads.intensity[1], 3) << "the key after the message is not a command";
}

}  // namespace
}  // namespace placas

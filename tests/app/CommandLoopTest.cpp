/*
 * Types scripted keys into the command loop and checks the records, the screen and the files
 * handed over when the run ends. The tests of keys, name editing and loads start each run afresh
 * through runProgramWithKeys. The two report tests build the screen, the records and their own
 * SystemHost instead, queue the keys and call runProgram from inside a scratch folder, so that the
 * host can note which files and failures the program tells it of.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Program.h"
#include "host/files/FileWriting.h"
#include "host/keys/KeyScript.h"
#include "model/SharedRecords.h"
#include "platform/KeyCodes.h"
#include "platform/Presenter.h"
#include "platform/ScreenDevice.h"

#include "support/ProgramRunner.h"
#include "support/ScreenText.h"

namespace placas {
namespace {

using testing::cellsShow;
using testing::runProgramWithKeys;

TEST(CommandLoopTest, EscEndsTheProgramAtOnce) {
  const auto run = runProgramWithKeys("{Esc}1{Enter}");
  EXPECT_EQ(run.keysLeft, 2u) << "nothing after Esc is read";
  EXPECT_EQ(run.records.loads.intensity[1], 0);
}

TEST(CommandLoopTest, EscItselfSetsTheActiveCaseToZero) {
  // The key 7 on its own would leave 7 in the record, as the next test shows; the 0 comes from the
  // Esc that ends a scripted run by default.
  EXPECT_EQ(runProgramWithKeys("7").records.activeCase, 0);
}

TEST(CommandLoopTest, EveryKeySetsTheActiveCase) {
  const struct {
    const char* keys;
    float activeCase;
  } cases[] = {{"7", 7}, {"9", 9}, {"8", 8}, {"{F1}", 0}, {"{Left}", 0}, {"=", 0}, {"{Tab}", 0}};
  for (const auto& c : cases) {
    // Closing the window ends the run without a further key. A final Esc would set the active case
    // to 0 and hide the value under test.
    const auto run = runProgramWithKeys(std::string(c.keys), testing::ScriptEnd::CloseWindow);
    EXPECT_EQ(run.records.activeCase, c.activeCase) << c.keys;
    EXPECT_EQ(run.records.loads.intensity[0], 0) << c.keys;
  }
}

TEST(CommandLoopTest, DigitsSevenToNineAndOtherKeysLeaveTheScreenAsItWas) {
  const auto before = runProgramWithKeys("");
  const auto after = runProgramWithKeys("789{F1}{Up}=+");
  EXPECT_EQ(before.screen->pixels, after.screen->pixels);
}

// Typing replaces characters from the start of the old name and does not insert: after {Right},
// the X takes the place of the r in prueba. The name drawn at row 5, column 12 has to agree with
// the record in each case, also after Esc.
TEST(CommandLoopTest, FileNameEditInPlace) {
  const struct {
    const char* keys;
    const char* fileName;
  } cases[] = {
      {"Ginforme{Enter}", "informe"},
      {"ginforme{Enter}", "informe"},                           // lower case acts as upper case
      {"Gab{Esc}", "prueba"},                                   // Esc leaves the name as it was
      {"G{Right}{Right}{Right}{Del}{Del}{Del}{Enter}", "pru"},  // trailing blanks removed
      {"G{Right}X{Enter}", "pXueba"},
  };
  for (const auto& c : cases) {
    const auto run = runProgramWithKeys(c.keys);
    EXPECT_EQ(run.records.plate.fileName, c.fileName) << c.keys;
    EXPECT_TRUE(cellsShow(*run.screen, 5, 12, run.records.plate.fileName, 3)) << c.keys;
  }
}

// Enter alone accepts the offered intensity of 3. With 8 divisions the indices run from 0 to 8, so
// (4, 4) is the middle of the plate. The third index is the load case, 0 being the total; one
// entry has to fill both, so w is read from the total and Mx from case 1.
TEST(CommandLoopTest, DigitEntersEvaluatesAndShowsTheTotal) {
  const auto run = runProgramWithKeys("1{Enter}");
  const SharedRecords& r = run.records;
  EXPECT_EQ(r.loads.intensity[1], 3);
  EXPECT_EQ(r.loads.intensity[0], 3);
  EXPECT_NEAR(r.grids.w.at(4, 4, 0), -0.0298, 0.00005);
  EXPECT_NEAR(r.grids.Mx.at(4, 4, 1), -2.94, 0.005);
  EXPECT_TRUE(cellsShow(*run.screen, 7, 7, "Repartida", 1));
  EXPECT_EQ(run.screen->state.currentColour, 2) << "the load is drawn last";
}

TEST(CommandLoopTest, TotalIsTheSumOfTheCasesEntered) {
  // Case 3 takes four answers, all accepted as offered; its intensity of 3 and that of case 1 make
  // the total of 6.
  const auto run = runProgramWithKeys("1{Enter}3{Enter}{Enter}{Enter}{Enter}");
  const SharedRecords& r = run.records;
  EXPECT_EQ(r.loads.intensity[0], 6);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      // The sum is rounded to float before the exact comparison, so the total has to be added up
      // in single precision too.
      const float sum = r.grids.My.at(i, j, 1) + r.grids.My.at(i, j, 3);
      EXPECT_EQ(r.grids.My.at(i, j, 0), sum);
    }
}

TEST(CommandLoopTest, GoldenScreenAfterUniformLoad) {
  const auto run = runProgramWithKeys("1{Enter}");
  EXPECT_EQ(testing::compareWithGolden(*run.screen, "uniform_load.png"), "");
}

TEST(CommandLoopTest, GoldenScreenAfterOffCentreRectangle) {
  // After the key that picks case 2, the first Enter accepts an offered value; then come rectU,
  // rectV and rectC as typed, and the last Enter accepts the offered 1 for rectD.
  const auto run = runProgramWithKeys("2{Enter}2{Enter}1.5{Enter}2{Enter}{Enter}");
  EXPECT_EQ(run.records.loads.rectU, 2);
  EXPECT_EQ(run.records.loads.rectV, 1.5f);
  EXPECT_EQ(run.records.loads.rectC, 2);
  EXPECT_EQ(run.records.loads.rectD, 1);
  EXPECT_EQ(testing::compareWithGolden(*run.screen, "rectangle_off_centre.png"), "");
}

}  // namespace
}  // namespace placas

namespace placas {
namespace {

// Keeps the names of the files handed over, and answers the data files' question as told.
class HandOverHost final : public SystemHost {
 public:
  explicit HandOverHost(bool dataFiles) : SystemHost(dataFiles) {}
  void fileWritten(const std::string& path) override { handedOver.push_back(path); }
  std::vector<std::string> handedOver;
};

TEST(CommandLoopTest, EachFileWrittenIsHandedToTheHostAndARefusedReportIsNot) {
  for (const bool dataFiles : {false, true}) {
    SCOPED_TRACE(dataFiles ? "with the data files" : "the report alone");
    testing::ScratchFolder folder;
    const std::filesystem::path home = std::filesystem::current_path();
    // Reports are written under relative names, so the working folder decides where they land. It
    // belongs to the whole process and is put back right after the run.
    std::filesystem::current_path(folder.path());
    ScreenDevice screen;
    SharedRecords records;
    HandOverHost host(dataFiles);
    // The loop keeps the whole parsed result alive through its keys member, so each string can be
    // moved out of it.
    for (std::string& key :
         parseKeyScript("1{Enter}G{Enter}Gno/existe{Enter}{Enter}Guno{Enter}G{Esc}").keys)
      screen.typeKey(std::move(key));
    runProgram(screen, records, host);
    std::filesystem::current_path(home);
    // The refused name is dismissed with Enter; the next edit types over what is left of it.
    std::vector<std::string> expected;
    // The order counts: all the files of the first report, then those of the second, which makes 2
    // paths without the data files and 12 with them. The refused name adds none, and neither does
    // the last edit, given up with Esc.
    for (const std::string& base : {std::string("prueba"), records.plate.fileName}) {
      expected.push_back(base + ".txt");
      if (dataFiles) {
        expected.push_back(base + ".csv");
        expected.push_back(base + "-resumen.csv");
        expected.push_back(base + "-reacciones.csv");
        expected.push_back(base + "-diseno.csv");
        expected.push_back(base + "-extremos.csv");
      }
    }
    EXPECT_EQ(host.handedOver, expected);
    EXPECT_EQ(records.plate.fileName.substr(0, 3), "uno");
  }
}

// A project asked for that cannot be used at the first report, and can at the second.
class RefusedProjectHost final : public SystemHost {
 public:
  // The count has to rise before designProjectFault is asked: the first report then sees asked at
  // 1 and gets the fault, the second sees 2 and gets an empty text, which lets it through.
  const DesignProject* designProject() override {
    ++asked;
    return nullptr;
  }
  std::string designProjectFault() override { return asked == 1 ? "proyecto.toml:2:7: mal" : ""; }
  void fileWritten(const std::string& path) override { handedOver.push_back(path); }
  void failureShown(const std::string& message) override { failures.push_back(message); }
  int asked = 0;
  std::vector<std::string> handedOver, failures;
};

TEST(CommandLoopTest, AReportWhoseProjectIsRefusedIsNotWrittenAndSaysWhy) {
  testing::ScratchFolder folder;
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  ScreenDevice screen;
  SharedRecords records;
  RefusedProjectHost host;
  // The refusal's message is put away with Enter; the second report is written.
  for (std::string& key : parseKeyScript("1{Enter}G{Enter}{Enter}G{Enter}{Esc}").keys)
    screen.typeKey(std::move(key));
  runProgram(screen, records, host);
  std::filesystem::current_path(home);
  EXPECT_EQ(host.failures, std::vector<std::string>{"proyecto.toml:2:7: mal"});
  EXPECT_EQ(host.handedOver, std::vector<std::string>{"prueba.txt"});
  std::vector<std::string> written;
  // Listing the folder also shows that the refused report left nothing behind under another name.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    written.push_back(entry.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{"prueba.txt"});
}

}  // namespace
}  // namespace placas

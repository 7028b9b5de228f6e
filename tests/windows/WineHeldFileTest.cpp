// A file held open by another program without sharing (as a spreadsheet holds the .csv it shows):
// placas.exe says so, and what to do ("ciérrelo y vuelva a guardar"), keeps the old file whole
// and leaves none of its own behind; once the other program has let go, saving again works. The
// other program is the helper placas_wine_helper.exe, which holds a file until told to let go.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"
#include "windows/WineRun.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kKeys[] = "A7.5{Enter}H0.25{Enter}1{Enter}G{Enter}";
constexpr char kOldReport[] = "an older report\r\n";
constexpr char kOldPicture[] = "an older picture";

class WineHeldFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testing::prepareWine(); !why.empty()) GTEST_SKIP() << why;
    if (!fs::exists(PLACAS_WINDOWS_HELPER))
      GTEST_SKIP() << "no " << PLACAS_WINDOWS_HELPER << " (scripts/windows makes it)";
    fs::create_directories(folder());
    testing::writeFile(folder() / "keys.txt", kKeys);
    testing::writeFile(folder() / "prueba.txt", kOldReport);
    testing::writeFile(folder() / "shot.png", kOldPicture);
  }

  fs::path folder() const { return scratch.path() / "run"; }

  // The helper holding `name` of the run's folder, until `release` exists; waits until it does.
  std::unique_ptr<testing::ChildProcess> hold(const std::string& name, const fs::path& release) {
    const fs::path said = scratch.path() / (name + ".held");
    testing::ChildStart start;
    start.command = {"wine", PLACAS_WINDOWS_HELPER, "hold", name,
                     testing::windowsFolderOf(release)};
    start.folder = folder();
    start.output = said;
    start.errors = scratch.path() / (name + ".err");
    start.environment = testing::wineEnvironment();
    auto holder = std::make_unique<testing::ChildProcess>(start);
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!testing::contentsOf(said).starts_with("holding") && holder->running() &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(testing::contentsOf(said).starts_with("holding"))
        << name << " was never held: " << testing::contentsOf(start.errors);
    return holder;
  }

  testing::FinishedRun save(const std::string& language) {
    testing::ChildStart start;
    start.command = {"wine",     PLACAS_WINDOWS_PROGRAM, "--headless", "--keys",
                     "keys.txt", "--screenshot",         "shot.png"};
    start.folder = folder();
    start.output = scratch.path() / "out.txt";
    start.errors = scratch.path() / "err.txt";
    start.environment = testing::withLanguage(testing::wineEnvironment(), {language});
    testing::FinishedRun run = testing::runToEnd(start, 2min);
    std::erase(run.err, '\r');
    return run;
  }

  // The run's folder but the files Wine's ReplaceFileW leaves when it cannot replace one: an
  // empty rfN.tmp, a name for Wine's own backup (Windows leaves none). N is a number from the
  // clock in hexadecimal, of one to four digits: no zeros are put before it.
  std::set<std::string> namesLeft() const {
    static const std::regex kBackup("rf[0-9a-f]{1,4}\\.tmp");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) {
      const std::string name = entry.path().filename().string();
      if (std::regex_match(name, kBackup) && fs::file_size(entry.path()) == 0) continue;
      names.insert(name);
    }
    return names;
  }

  testing::ScratchFolder scratch;
};

TEST_F(WineHeldFileTest, HeldFilesAreSaidToBeOpenElsewhereAndKeptWhole) {
  const fs::path release = scratch.path() / "release";
  auto report = hold("prueba.txt", release);
  auto picture = hold("shot.png", release);
  const struct {
    const char* language;
    const char* pictureLine;  // the command line's message is in the user's language
  } kCases[] = {
      {"LANG=es_ES.UTF-8",
       "no se puede escribir shot.png: el archivo está abierto en otro programa; ciérrelo y vuelva "
       "a guardar"},
      {"LANG=C.UTF-8",
       "cannot write shot.png: the file is open in another program; close it and save again"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.language);
    const testing::FinishedRun run = save(c.language);
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.status, 1);
    // The report's message is the screen's, which is Spanish whatever the user's language.
    EXPECT_EQ(run.err, "placas: No se pudo guardar el archivo prueba.txt en " +
                           testing::windowsFolderOf(folder()) +
                           ": el archivo está abierto en otro programa; ciérrelo y vuelva a "
                           "guardar\nplacas: " +
                           c.pictureLine + "\n");
    EXPECT_EQ(testing::contentsOf(folder() / "prueba.txt"), kOldReport);
    EXPECT_EQ(testing::contentsOf(folder() / "shot.png"), kOldPicture);
    EXPECT_EQ(namesLeft(), (std::set<std::string>{"keys.txt", "prueba.txt", "shot.png"}));
  }

  // Let go of, both are saved.
  testing::writeFile(release, "");
  EXPECT_TRUE(report->waitFor(60s));
  EXPECT_TRUE(picture->waitFor(60s));
  const testing::FinishedRun saved = save("LANG=es_ES.UTF-8");
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.err, "");
  EXPECT_NE(testing::contentsOf(folder() / "prueba.txt"), kOldReport);
  EXPECT_TRUE(testing::contentsOf(folder() / "shot.png").starts_with("\x89PNG"));
}

}  // namespace
}  // namespace placas

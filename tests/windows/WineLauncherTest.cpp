// The portable zip's launchers under Wine, from the zip scripts/windows built, unpacked: from a
// prompt (cmd /c, as a user types them) each passes its option and the user's arguments on to
// placas.exe and ends with its status; opened with no argument, as a double click opens them,
// the window opens with the option and the launcher's console goes at once; the guide's opens
// the guide in the program Windows has for it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"
#include "windows/WineRun.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kCsvKeys[] = "1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}Guniforme{Enter}{Esc}";
constexpr char kNoteKeys[] = "1{Enter}Gnota{Enter}{Esc}";
// A key script whose name has a blank and an accent, as a user's may.
constexpr char kKeyFile[] = "mis teclas ñ.txt";

// The files a run left in `folder`, but its key script, by name.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename() != kKeyFile)
      files[entry.path().filename().string()] = testing::contentsOf(entry.path());
  return files;
}

class WineLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(PLACAS_WINDOWS_ZIP))
      GTEST_SKIP() << "no portable zip at " << PLACAS_WINDOWS_ZIP << " (scripts/windows makes it)";
    const testing::FinishedRun unpacked = testing::runInScratchFolder(
        {PLACAS_PYTHON, "-m", "zipfile", "-e", PLACAS_WINDOWS_ZIP, scratch.path().string()},
        testing::environmentWithout({}), 1min);
    ASSERT_EQ(unpacked.status, 0) << unpacked.failure << unpacked.err;
    portable = scratch.path() / fs::path(PLACAS_WINDOWS_ZIP).stem();
    ASSERT_TRUE(fs::exists(portable / "placas.exe")) << portable;
  }

  // cmd /c LAUNCHER ARGUMENTS... under Wine in `folder`, to its end.
  testing::FinishedRun runLauncher(const std::string& launcher,
                                   const std::vector<std::string>& arguments,
                                   const fs::path& folder, const fs::path& prefix,
                                   const std::string& display = "") {
    testing::ChildStart start;
    start.command = {"wine", "cmd", "/c", testing::windowsFolderOf(portable / launcher)};
    start.command.insert(start.command.end(), arguments.begin(), arguments.end());
    start.folder = folder;
    start.output = folder.parent_path() / (folder.filename().string() + ".out");
    start.errors = folder.parent_path() / (folder.filename().string() + ".err");
    start.environment =
        testing::withLanguage(testing::wineEnvironment(prefix, display), {"LANG=es_ES.UTF-8"});
    testing::FinishedRun run = testing::runToEnd(start, 2min);
    fs::remove(start.output);
    fs::remove(start.errors);
    return run;
  }

  testing::ScratchFolder scratch;
  fs::path portable;
};

TEST_F(WineLauncherTest, EachPassesItsOptionAndTheUsersArgumentsAndEndsWithTheStatus) {
  if (const std::string why = testing::prepareWine(); !why.empty()) GTEST_SKIP() << why;
  const struct {
    const char* launcher;
    const char* option;
    const char* keys;
    const char* added;  // a file the option adds to the report
  } kCases[] = {{"placas-csv.cmd", "--csv", kCsvKeys, "uniforme-reacciones.csv"},
                {"placas-nota.cmd", "--nota", kNoteKeys, "notaba.html"},
                {"placas-excel.cmd", "--excel", kNoteKeys, "notaba.xlsx"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.launcher);
    const fs::path native = scratch.path() / (std::string(c.launcher) + "-native");
    const fs::path windows = scratch.path() / (std::string(c.launcher) + "-wine");
    for (const fs::path& folder : {native, windows}) {
      fs::create_directories(folder);
      testing::writeFile(folder / kKeyFile, c.keys);
    }
    testing::ChildStart start;
    start.command = {PLACAS_BINARY, "--headless", c.option, "--keys", kKeyFile};
    start.folder = native;
    start.output = scratch.path() / "native.out";
    start.errors = scratch.path() / "native.err";
    ASSERT_EQ(testing::runToEnd(start).status, 0);
    const std::map<std::string, std::string> expected = filesIn(native);
    ASSERT_TRUE(expected.contains(c.added)) << c.added;

    const testing::FinishedRun run =
        runLauncher(c.launcher, {"--headless", "--keys", kKeyFile}, windows, testing::winePrefix());
    EXPECT_EQ(run.status, 0) << run.failure << run.err;
    const std::map<std::string, std::string> written = filesIn(windows);
    EXPECT_EQ(written.size(), expected.size());
    for (const auto& [name, contents] : expected) {
      ASSERT_TRUE(written.contains(name)) << name;
      EXPECT_TRUE(written.at(name) == contents) << name << " differs from the native one";
    }

    // A refusal: its message, and its status through the launcher.
    const fs::path refused = scratch.path() / (std::string(c.launcher) + "-refused");
    fs::create_directories(refused);
    const testing::FinishedRun refusal =
        runLauncher(c.launcher, {"--scale", "9"}, refused, testing::winePrefix());
    EXPECT_EQ(refusal.status, 2) << refusal.failure;
    EXPECT_NE(refusal.err.find("--scale pide un número entero de 1 a 8, no 9"), std::string::npos)
        << refusal.err;
  }
}

// Whether a window whose title matches `name` shows on `display`, polled for up to a minute.
bool windowShows(const testing::VirtualDisplay& display, const std::string& name) {
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < giveUp) {
    if (display.xdotool({"search", "--onlyvisible", "--name", name}).status == 0) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The command line of the running Windows program `program` of this machine, as Wine shows it
// in /proc; "" when none runs.
std::string commandLineOf(const std::string& program) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string line = testing::contentsOf(entry.path() / "cmdline");
    if (line.find(program) == std::string::npos) continue;
    for (char& c : line)
      if (c == '\0') c = ' ';
    return line;
  }
  return "";
}

TEST_F(WineLauncherTest, OpenedWithNoArgumentTheWindowOpensAndTheGuideItsViewer) {
  const fs::path prefix = testing::displayWinePrefix();
  if (const std::string why = testing::prepareWine(prefix); !why.empty()) GTEST_SKIP() << why;
  const testing::VirtualDisplay display(scratch.path());
  if (!display.startFailure().empty())
    GTEST_SKIP() << "no X server for the windows: " << display.startFailure();
  // Wine's desktop process shows every program's windows on the display it started on.
  const testing::WineProgramsOfTheTest programs(prefix);

  // The launcher's console ends at once, the program in its window goes on with its option.
  const fs::path folder = scratch.path() / "doble-clic";
  fs::create_directories(folder);
  const testing::FinishedRun started =
      runLauncher("placas-nota.cmd", {}, folder, prefix, display.name());
  EXPECT_EQ(started.status, 0) << started.failure << started.err;
  EXPECT_TRUE(windowShows(display, "^C.lculo de placas$"));
  const std::string running = commandLineOf(testing::windowsFolderOf(portable / "placas.exe"));
  EXPECT_NE(running.find("placas.exe --nota"), std::string::npos) << running;
  testing::endWinePrograms(prefix);

  // Windows opens a text with Notepad; a new Wine prefix has no such choice, so the test makes
  // it, for both forms the guide may take. Notepad's title is the file's name and its own. (On
  // the display too: a Wine program started without one would leave the prefix's desktop
  // process with none.)
  const auto addKey = [&](const std::string& key, const std::string& value) {
    return testing::runInScratchFolder({"wine", "reg", "add", key, "/ve", "/d", value, "/f"},
                                       testing::wineEnvironment(prefix, display.name()), 60s)
        .status;
  };
  ASSERT_EQ(addKey("HKCR\\.txt", "placas.guide"), 0);
  ASSERT_EQ(addKey("HKCR\\.html", "placas.guide"), 0);
  ASSERT_EQ(addKey("HKCR\\placas.guide\\shell\\open\\command", "notepad.exe \"%1\""), 0);
  const testing::FinishedRun guide = runLauncher("guia.cmd", {}, folder, prefix, display.name());
  EXPECT_EQ(guide.status, 0) << guide.failure << guide.err;
  EXPECT_TRUE(windowShows(display, "^guia\\.(txt|html) - "));
}

}  // namespace
}  // namespace placas

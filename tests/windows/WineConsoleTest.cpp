// placas.exe is a window program: started from the desktop it gets no console, and started from
// a command prompt it says its messages, --help and its status there, as a console program
// would. The prompt is the helper placas_wine_helper.exe, which starts the program as a prompt
// starts a window program (no standard stream given it, or its output sent to a pipe) and then
// reads what its console shows; the desktop's start is the helper's too, with no console and no
// standard stream at all.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/IndexedPngReading.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"
#include "windows/WineRun.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The subsystem a PE program's optional header asks Windows for: 2 a window program, 3 a console
// program; -1 when the file is no PE program.
int subsystemOf(const fs::path& program) {
  const std::string image = testing::contentsOf(program);
  const auto little = [&image](std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int byte = bytes - 1; byte >= 0; --byte)
      value = value << 8 | static_cast<unsigned char>(image[at + static_cast<std::size_t>(byte)]);
    return value;
  };
  if (image.size() < 0x40 || !image.starts_with("MZ")) return -1;
  const std::size_t header = little(0x3c, 4);
  // The signature, the file header (20 bytes), then the optional header: Subsystem at 68.
  constexpr std::size_t kSubsystem = 4 + 20 + 68;
  if (header + kSubsystem + 2 > image.size() ||
      image.compare(header, 4, std::string("PE\0\0", 4)) != 0)
    return -1;
  return static_cast<int>(little(header + kSubsystem, 2));
}

std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Text as a console shows it: each line without the blanks at its end, no empty line at the end.
std::string asShown(std::string text) {
  std::string shown, line;
  text = withoutCarriageReturns(text);
  for (const char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    shown += line + '\n';
    line.clear();
  }
  if (!line.empty()) shown += line + '\n';
  while (shown.ends_with("\n\n")) shown.pop_back();
  if (shown == "\n") shown.clear();
  return shown;
}

// The names of the files of `folder` but the key script.
std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename() != "keys.txt")
      names.insert(entry.path().filename().string());
  return names;
}

// The same files in both folders: the reports byte for byte, the screenshot pixel for pixel (its
// compression is the zlib's of each build).
void expectSameFiles(const fs::path& native, const fs::path& windows) {
  const std::set<std::string> names = filesIn(native);
  for (const char* written : {"fin.png", "notaba.html", "notaba.txt"})
    EXPECT_TRUE(names.contains(written)) << written;
  ASSERT_EQ(filesIn(windows), names);
  for (const std::string& name : names) {
    if (name.ends_with(".png")) {
      const testing::IndexedPngRead one = testing::readIndexedPng((native / name).string());
      const testing::IndexedPngRead other = testing::readIndexedPng((windows / name).string());
      ASSERT_EQ(one.error, "");
      ASSERT_EQ(other.error, "");
      EXPECT_TRUE(one.image.indices == other.image.indices) << name;
    } else {
      EXPECT_TRUE(testing::contentsOf(native / name) == testing::contentsOf(windows / name))
          << name;
    }
  }
}

// The native program's run of `arguments` in `folder`, in English or Spanish.
testing::FinishedRun runNatively(const std::vector<std::string>& arguments, const fs::path& folder,
                                 bool spanish) {
  testing::ChildStart start;
  start.command = {PLACAS_BINARY};
  start.command.insert(start.command.end(), arguments.begin(), arguments.end());
  start.folder = folder;
  start.output = folder.parent_path() / (folder.filename().string() + ".out");
  start.errors = folder.parent_path() / (folder.filename().string() + ".err");
  start.environment = testing::withLanguage(
      testing::environmentWithout({}), {spanish ? "LANGUAGE=es" : "LANGUAGE=C", "LANG=C.UTF-8"});
  testing::FinishedRun run = testing::runToEnd(start, 2min);
  fs::remove(start.output);
  fs::remove(start.errors);
  return run;
}

constexpr char kSpanish[] = "LANG=es_ES.UTF-8";
constexpr char kEnglish[] = "LANG=C.UTF-8";
constexpr char kNoteKeys[] = "1{Enter}Gnota{Enter}{Esc}";

TEST(WineConsoleTest, TheProgramIsAWindowProgram) {
  if (!fs::exists(PLACAS_WINDOWS_PROGRAM) || !fs::exists(PLACAS_WINDOWS_HELPER))
    GTEST_SKIP() << "no Windows build at " << PLACAS_WINDOWS_PROGRAM << " (scripts/windows)";
  EXPECT_EQ(subsystemOf(PLACAS_WINDOWS_PROGRAM), 2);
  // The reading itself: the helper is a console program, and the guide's page is no program.
  EXPECT_EQ(subsystemOf(PLACAS_WINDOWS_HELPER), 3);
  EXPECT_EQ(subsystemOf(PLACAS_GUIDE_HTML), -1);
}

// From a console: what the program says, on standard error or output, shows in the console, and
// its status is the prompt's; a stream sent to a pipe gets its text there instead, whole.
TEST(WineConsoleTest, FromAConsoleItsMessagesHelpAndStatusArrive) {
  const fs::path prefix = testing::displayWinePrefix();
  if (const std::string why = testing::prepareWine(prefix); !why.empty()) GTEST_SKIP() << why;
  if (!fs::exists(PLACAS_WINDOWS_HELPER))
    GTEST_SKIP() << "no " << PLACAS_WINDOWS_HELPER << " (scripts/windows makes it)";
  testing::ScratchFolder scratch;
  // Wine's consoles are windows: the helper's needs a display.
  const testing::VirtualDisplay display(scratch.path());
  if (!display.startFailure().empty())
    GTEST_SKIP() << "no X server for the console: " << display.startFailure();
  // Wine's desktop process shows every program's windows on the display it started on.
  const testing::WineProgramsOfTheTest programs(prefix);

  const fs::path nativeFolder = scratch.path() / "native";
  fs::create_directories(nativeFolder);
  const testing::FinishedRun englishHelp = runNatively({"--help"}, nativeFolder, false);
  const testing::FinishedRun spanishHelp = runNatively({"--help"}, nativeFolder, true);
  const testing::FinishedRun version = runNatively({"--version"}, nativeFolder, false);
  ASSERT_EQ(englishHelp.status, 0);
  ASSERT_NE(englishHelp.out, spanishHelp.out);
  const std::string spanishRefusal =
      "placas: --scale pide un número entero de 1 a 8, no 9 (placas --help da la lista de "
      "opciones)\n";
  const std::string englishRefusal =
      "placas: --scale wants a whole number from 1 to 8, not 9 (placas --help lists the "
      "options)\n";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* language;
    bool piped;  // standard output to a pipe, standard error to the console
    int status;
    std::string console;  // as shown
    std::string pipe;
  } kCases[] = {
      {"a refusal", {"--scale", "9"}, kSpanish, false, 2, spanishRefusal, ""},
      {"a refusal in English", {"--scale", "9"}, kEnglish, false, 2, englishRefusal, ""},
      {"--help", {"--help"}, kEnglish, false, 0, asShown(englishHelp.out), ""},
      {"--help in Spanish", {"--help"}, kSpanish, false, 0, asShown(spanishHelp.out), ""},
      {"--version", {"--version"}, kEnglish, false, 0, asShown(version.out), ""},
      {"--help to a pipe", {"--help"}, kSpanish, true, 0, "", spanishHelp.out},
      {"a refusal, its output to a pipe", {"--scale", "9"}, kSpanish, true, 2, spanishRefusal, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> command = {"wine", PLACAS_WINDOWS_HELPER, "console"};
    if (c.piped) command.push_back("--pipe");
    command.push_back(PLACAS_WINDOWS_PROGRAM);
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const testing::FinishedRun run = testing::runInScratchFolder(
        command,
        testing::withLanguage(testing::wineEnvironment(prefix, display.name()), {c.language}),
        2min);
    EXPECT_EQ(run.status, c.status) << run.failure << run.err;
    const std::size_t consoleAt = run.out.find("[console]\n");
    ASSERT_TRUE(run.out.starts_with("[pipe]\n") && consoleAt != std::string::npos) << run.out;
    EXPECT_EQ(withoutCarriageReturns(run.out.substr(7, consoleAt - 7)), c.pipe);
    EXPECT_EQ(asShown(run.out.substr(consoleAt + 10)), c.console);
  }

  // A whole run from the console: nothing said, status 0, the files the native program writes.
  const fs::path folder = scratch.path() / "run";
  fs::create_directories(folder);
  testing::writeFile(folder / "keys.txt", kNoteKeys);
  testing::writeFile(nativeFolder / "keys.txt", kNoteKeys);
  const std::vector<std::string> arguments = {"--headless", "--nota",       "--keys",
                                              "keys.txt",   "--screenshot", "fin.png"};
  ASSERT_EQ(runNatively(arguments, nativeFolder, true).status, 0);
  testing::ChildStart start;
  start.command = {"wine", PLACAS_WINDOWS_HELPER, "console", PLACAS_WINDOWS_PROGRAM};
  start.command.insert(start.command.end(), arguments.begin(), arguments.end());
  start.folder = folder;
  start.output = scratch.path() / "run.out";
  start.errors = scratch.path() / "run.err";
  start.environment =
      testing::withLanguage(testing::wineEnvironment(prefix, display.name()), {kSpanish});
  const testing::FinishedRun run = testing::runToEnd(start, 2min);
  EXPECT_EQ(run.status, 0) << run.failure << run.err;
  EXPECT_EQ(run.out, "[pipe]\n[console]\n\n");
  expectSameFiles(nativeFolder, folder);
}

// From the desktop: no console and no standard stream. The run goes on to its end all the same,
// its files written as the native program's, and its status is there for the program that
// started it.
TEST(WineConsoleTest, FromTheDesktopItRunsToItsEndWithoutAConsole) {
  if (const std::string why = testing::prepareWine(); !why.empty()) GTEST_SKIP() << why;
  if (!fs::exists(PLACAS_WINDOWS_HELPER))
    GTEST_SKIP() << "no " << PLACAS_WINDOWS_HELPER << " (scripts/windows makes it)";
  testing::ScratchFolder scratch;
  const fs::path nativeFolder = scratch.path() / "native", folder = scratch.path() / "run";
  for (const fs::path& where : {nativeFolder, folder}) {
    fs::create_directories(where);
    testing::writeFile(where / "keys.txt", kNoteKeys);
  }
  const std::vector<std::string> arguments = {"--headless", "--nota",       "--keys",
                                              "keys.txt",   "--screenshot", "fin.png"};
  ASSERT_EQ(runNatively(arguments, nativeFolder, true).status, 0);
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  } kCases[] = {
      {"a whole run", arguments, 0},
      // Without a window to wait for, no message box: a refusal said to no one.
      {"a refusal, said to no one", {"--headless", "--scale", "9"}, 2},
      // As where the output is closed: what cannot be printed fails the run.
      {"--help, with nowhere to print it", {"--help"}, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::ChildStart start;
    start.command = {"wine", PLACAS_WINDOWS_HELPER, "desktop", PLACAS_WINDOWS_PROGRAM};
    start.command.insert(start.command.end(), c.arguments.begin(), c.arguments.end());
    start.folder = folder;
    start.output = scratch.path() / "run.out";
    start.errors = scratch.path() / "run.err";
    start.environment = testing::withLanguage(testing::wineEnvironment(), {kSpanish});
    const testing::FinishedRun run = testing::runToEnd(start, 2min);
    EXPECT_EQ(run.status, c.status) << run.failure << run.err;
    EXPECT_EQ(run.out, "");
  }
  expectSameFiles(nativeFolder, folder);
}

// From the desktop, started for its window (a double click on a key script whose options are
// wrong), a refusal has no console to be said in: a message box of the program's says it, and the
// program ends with 2 once it is closed.
TEST(WineConsoleTest, FromTheDesktopARefusalIsShownInAMessageBox) {
  const fs::path prefix = testing::displayWinePrefix();
  if (const std::string why = testing::prepareWine(prefix); !why.empty()) GTEST_SKIP() << why;
  if (!fs::exists(PLACAS_WINDOWS_HELPER))
    GTEST_SKIP() << "no " << PLACAS_WINDOWS_HELPER << " (scripts/windows makes it)";
  testing::ScratchFolder scratch;
  const testing::VirtualDisplay display(scratch.path());
  if (!display.startFailure().empty())
    GTEST_SKIP() << "no X server for the message box: " << display.startFailure();
  const testing::WineProgramsOfTheTest programs(prefix);

  testing::ChildStart start;
  start.command = {"wine", PLACAS_WINDOWS_HELPER, "desktop", PLACAS_WINDOWS_PROGRAM, "--scale",
                   "9"};
  start.folder = scratch.path();
  start.output = scratch.path() / "run.out";
  start.errors = scratch.path() / "run.err";
  start.environment =
      testing::withLanguage(testing::wineEnvironment(prefix, display.name()), {kSpanish});
  testing::ChildProcess program(start);
  ASSERT_EQ(program.startFailure(), "");
  std::string box;
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  while (box.empty() && program.running() && std::chrono::steady_clock::now() < giveUp) {
    const testing::XdotoolRun found =
        display.xdotool({"search", "--onlyvisible", "--name", "^C.{1,2}lculo de placas$"});
    if (found.status == 0) box = found.out.substr(0, found.out.find('\n'));
    if (box.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(box.empty()) << "no message box; the program " << program.howItEnded();
  // It waits for the box to be closed.
  EXPECT_TRUE(program.running());
  EXPECT_EQ(display.xdotool({"windowfocus", "--sync", box}).status, 0);
  EXPECT_EQ(display.xdotool({"key", "--window", box, "Return"}).status, 0);
  ASSERT_TRUE(program.waitFor(30s)) << "the program did not end once its box was closed";
  EXPECT_EQ(program.exitStatus(), 2);
}

}  // namespace
}  // namespace placas

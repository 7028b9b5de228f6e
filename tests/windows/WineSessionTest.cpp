// placas.exe under Wine beside the native program: the random key sessions leave the same files,
// byte for byte, and the same last screen, pixel for pixel; the names Windows treats otherwise
// (its refused characters, its device names, '\' as a separator, names equal but for case) are
// left out of that comparison and tried one by one. Without Wine or the Windows build they are
// skipped, with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "robustness/RandomSession.h"
#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"
#include "windows/WineRun.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::WineSessionRun;

using testing::runInSessionFolder;

constexpr std::uint64_t kFirstSeed = 1;
constexpr int kShards = 15;
constexpr int kSessionsPerShard = 20;  // 300 sessions in all

const std::vector<std::string> kWine = {"wine", PLACAS_WINDOWS_PROGRAM};
const std::vector<std::string> kNative = {PLACAS_BINARY};

std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::vector<std::string> partsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1)
    parts.push_back(path.substr(from, slash - from));
  parts.push_back(path.substr(from));
  return parts;
}

// Whether Windows takes one of the session's report names otherwise than this system does: a
// character it refuses or reads as a separator, a device name, a part ending in a dot or a blank,
// a name equal to another (or to one of the session's folders) but for case, or a ".." after a
// folder, which Windows takes away with the folder whether or not that folder exists.
bool namedOtherwiseOnWindows(const std::vector<std::string>& names) {
  static const std::set<std::string> kDevices = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  std::set<std::string> exact = {"a", "b", "sub", "carpeta.txt"};
  std::set<std::string> folded = exact;
  for (const std::string& name : names) {
    const std::string file = name + ".txt";
    if (file.find_first_of("\\:<>?\"|*") != std::string::npos) return true;
    const std::vector<std::string> parts = partsOf(file);
    for (std::size_t at = 1; at < parts.size(); ++at)
      if (parts[at] == ".." && parts[at - 1] != ".." && parts[at - 1] != ".") return true;
    for (const std::string& part : parts) {
      std::string stem = lowered(part.substr(0, part.find('.')));
      while (!stem.empty() && stem.back() == ' ') stem.pop_back();
      if (kDevices.count(stem) != 0) return true;
      if (part != "." && part != ".." && !part.empty() &&
          (part.back() == '.' || part.back() == ' '))
        return true;
      if (exact.insert(part).second && !folded.insert(lowered(part)).second) return true;
    }
  }
  return false;
}

class WineSessionTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (const std::string why = testing::prepareWine(); !why.empty()) GTEST_SKIP() << why;
  }
};

TEST_P(WineSessionTest, WindowsProgramLeavesTheSameFilesAndScreenAsTheNativeOne) {
  int failures = 0, compared = 0;
  const std::uint64_t first =
      kFirstSeed + static_cast<std::uint64_t>(GetParam()) * kSessionsPerShard;
  for (std::uint64_t seed = first; seed < first + kSessionsPerShard && failures < 3; ++seed) {
    const testing::SessionOutcome outcome = testing::runRandomSession(seed);
    ASSERT_EQ(outcome.failure, "") << testing::describeFailure(outcome);
    if (namedOtherwiseOnWindows(outcome.reportNames)) continue;
    ++compared;
    const std::string script = testing::keyScriptOf(outcome.keys);
    testing::ScratchFolder scratch;
    const fs::path keyFile = scratch.path() / "keys.txt";
    testing::writeFile(keyFile, script);
    const std::vector<std::string> arguments = {"--headless", "--keys", keyFile.string()};
    const WineSessionRun native =
        runInSessionFolder(kNative, arguments, scratch.path() / "n", false);
    const WineSessionRun windows = runInSessionFolder(kWine, arguments, scratch.path() / "w", true);
    const std::string replay = "seed " + std::to_string(seed) + ", keys: " + script;
    ASSERT_EQ(native.failure, "") << "native, " << replay;
    EXPECT_EQ(windows.failure, "") << "Windows, " << replay;
    EXPECT_EQ(windows.status, native.status) << replay;
    EXPECT_EQ(windows.errors, native.errors) << replay;
    EXPECT_EQ(windows.screen.error, "") << replay;
    bool same = windows.failure.empty() && windows.screen.error.empty() &&
                windows.status == native.status && windows.errors == native.errors;
    if (windows.failure.empty() && windows.screen.error.empty()) {
      EXPECT_EQ(windows.screen.image.indices, native.screen.image.indices) << "screen, " << replay;
      EXPECT_EQ(windows.screen.image.palette, native.screen.image.palette) << replay;
      same = same && windows.screen.image.indices == native.screen.image.indices &&
             windows.screen.image.palette == native.screen.image.palette;
      for (const auto& [name, text] : native.files) {
        const auto other = windows.files.find(name);
        const bool matches = other != windows.files.end() && other->second == text;
        EXPECT_TRUE(matches) << name << (other == windows.files.end() ? " missing" : " differs")
                             << " under Windows, " << replay;
        same = same && matches;
      }
      for (const auto& entry : windows.files)
        if (native.files.count(entry.first) == 0) {
          ADD_FAILURE() << entry.first << " written only under Windows, " << replay;
          same = false;
        }
    }
    if (!same) ++failures;
  }
  // Names Windows takes otherwise are a few sessions in ten, never most of them.
  EXPECT_GE(compared, kSessionsPerShard / 2);
}

INSTANTIATE_TEST_SUITE_P(Shards, WineSessionTest, ::testing::Range(0, kShards));

// ----------------------------------------------------------------- names Windows takes otherwise

// Clears the eight cells of the file name field, then types a name.
std::string reportNamed(const std::string& name) {
  std::string keys = "G";
  for (int i = 0; i < 8; ++i) keys += "{Del}";
  return keys + name + "{Enter}";
}

class WineNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testing::prepareWine(); !why.empty()) GTEST_SKIP() << why;
  }
  // The run of `keys` under Wine in a session folder of its own.
  WineSessionRun runKeys(const std::string& keys) {
    const fs::path keyFile = scratch.path() / "keys.txt";
    testing::writeFile(keyFile, keys);
    return runInSessionFolder(kWine, {"--headless", "--keys", keyFile.string()},
                              scratch.path() / "w", true);
  }
  testing::ScratchFolder scratch;
};

TEST_F(WineNameTest, NamesWindowsRefusesAreSaidInSpanishAndNothingIsWritten) {
  struct Case {
    std::string name, cause;
  };
  const std::vector<Case> cases = {
      {"a:b", "Windows no admite el caracter \":\" en un nombre"},
      {"x<y", "Windows no admite el caracter \"<\" en un nombre"},
      {"x>y", "Windows no admite el caracter \">\" en un nombre"},
      {"que?", "Windows no admite el caracter \"?\" en un nombre"},
      {"con", "con es el nombre de un dispositivo de Windows"},
      {"NUL", "NUL es el nombre de un dispositivo de Windows"},
      {"com1", "com1 es el nombre de un dispositivo de Windows"},
      {"lpt9", "lpt9 es el nombre de un dispositivo de Windows"},
      {"aux.x", "aux es el nombre de un dispositivo de Windows"},
      {"sub./x", "Windows no admite un nombre que termine en punto o en blanco (sub.)"},
      {"sub /x", "Windows no admite un nombre que termine en punto o en blanco (sub )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WineSessionRun run = runKeys(reportNamed(c.name) + "{Enter}");
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "placas: No se pudo crear el archivo " + c.name +
                              ".txt en ROOT/a/b: " + c.cause + "\n");
    EXPECT_TRUE(run.files.empty()) << run.files.begin()->first;
  }
}

TEST_F(WineNameTest, BackslashIsAFolderCaseIsNotToldAndDotDotTakesAwayItsFolder) {
  // Natively "sub\\x.txt" is one file in a/b; Windows writes x.txt in sub. SUB is sub. And
  // "no/../z" is z in a/b, where natively the missing folder "no" refuses it.
  const WineSessionRun run =
      runKeys(reportNamed("sub\\x") + reportNamed("SUB/y") + reportNamed("Prueba") +
              reportNamed("prueba") + reportNamed("no/../z"));
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.status, 0) << run.errors;
  std::vector<std::string> written;
  for (const auto& entry : run.files) written.push_back(lowered(entry.first));
  // The second report replaced the first, under either name.
  EXPECT_EQ(written, (std::vector<std::string>{"a/b/prueba.txt", "a/b/sub/x.txt", "a/b/sub/y.txt",
                                               "a/b/z.txt"}));
}

TEST_F(WineNameTest, ReportSavedOverTwiceAndReadOnlyTargetKept) {
  // The first report is replaced twice; each replacement leaves one whole file and no other.
  const WineSessionRun twice = runKeys(reportNamed("dos") + "1{Enter}" + reportNamed("dos") +
                                       "A8{Enter}" + reportNamed("dos"));
  ASSERT_EQ(twice.failure, "");
  EXPECT_EQ(twice.status, 0) << twice.errors;
  ASSERT_EQ(twice.files.size(), 1u);
  const WineSessionRun native =
      runInSessionFolder(kNative, {"--headless", "--keys", (scratch.path() / "keys.txt").string()},
                         scratch.path() / "n", false);
  EXPECT_EQ(twice.files.at("a/b/dos.txt"), native.files.at("a/b/dos.txt"));

  // A file marked read-only (the DOS attribute Wine keeps as user.DOSATTRIB, or the lack of any
  // write permission) is not replaced.
  const fs::path kept = scratch.path() / "w" / "a" / "b" / "dos.txt";
  fs::permissions(kept, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const WineSessionRun refused = runKeys(reportNamed("dos") + "{Enter}");
  fs::permissions(kept, fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(refused.failure, "");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors,
            "placas: No se pudo guardar el archivo dos.txt en ROOT/a/b: el archivo es de solo "
            "lectura\n");
  EXPECT_EQ(refused.files.at("a/b/dos.txt"), native.files.at("a/b/dos.txt"));
  EXPECT_EQ(refused.files.size(), 1u);
}

// A report with its data files and note is one save on Windows too: with one of its files in the
// way, none is written, the earlier ones stay and the message names them all; with none in the
// way, all seven are replaced and nothing else is left.
TEST_F(WineNameTest, AReportWithItsDataFilesAndNoteIsWrittenWholeOrNotAtAll) {
  const auto runAll = [this](const std::string& keys) {
    const fs::path keyFile = scratch.path() / "keys.txt";
    testing::writeFile(keyFile, keys);
    return runInSessionFolder(kWine, {"--headless", "--csv", "--nota", "--keys", keyFile.string()},
                              scratch.path() / "w", true);
  };
  const WineSessionRun first = runAll("1{Enter}" + reportNamed("dos"));
  ASSERT_EQ(first.failure, "");
  EXPECT_EQ(first.status, 0) << first.errors;
  ASSERT_EQ(first.files.size(), 7u);

  const fs::path inTheWay = scratch.path() / "w" / "a" / "b" / "dos-reacciones.csv";
  fs::remove(inTheWay);
  fs::create_directory(inTheWay);
  const WineSessionRun refused = runAll("1{Enter}A8{Enter}" + reportNamed("dos"));
  ASSERT_EQ(refused.failure, "");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors,
            "placas: No se pudo guardar el archivo dos-reacciones.csv en ROOT/a/b: ya existe una "
            "carpeta con ese nombre. Quedan como estaban: dos.csv, dos-resumen.csv, "
            "dos-reacciones.csv, dos-diseno.csv, dos-extremos.csv, dos.html y dos.txt\n");
  std::map<std::string, std::string> kept = first.files;
  kept.erase("a/b/dos-reacciones.csv");
  EXPECT_EQ(refused.files, kept);

  fs::remove(inTheWay);
  const WineSessionRun replaced = runAll("1{Enter}A8{Enter}" + reportNamed("dos"));
  ASSERT_EQ(replaced.failure, "");
  EXPECT_EQ(replaced.status, 0) << replaced.errors;
  ASSERT_EQ(replaced.files.size(), 7u);
  for (const auto& [name, contents] : kept) EXPECT_NE(replaced.files.at(name), contents) << name;
}

// The workbook is made by the same code in every build: the Windows program's is the native
// one's, byte for byte, beside the same data files and report.
TEST_F(WineNameTest, TheWorkbookIsTheNativeOneByteForByte) {
  const fs::path keyFile = scratch.path() / "keys.txt";
  testing::writeFile(keyFile, "1{Enter}4{Del}-2{Enter}4{Enter}{Esc}" + reportNamed("libro"));
  const std::vector<std::string> arguments = {"--headless", "--csv", "--excel", "--keys",
                                              keyFile.string()};
  const WineSessionRun native = runInSessionFolder(kNative, arguments, scratch.path() / "n", false);
  const WineSessionRun windows = runInSessionFolder(kWine, arguments, scratch.path() / "w", true);
  ASSERT_EQ(native.failure, "");
  ASSERT_EQ(windows.failure, "");
  EXPECT_EQ(windows.status, 0) << windows.errors;
  ASSERT_EQ(native.files.size(), 7u);  // the report, five data files and the workbook
  ASSERT_EQ(native.files.count("a/b/libro.xlsx"), 1u);
  for (const auto& [name, contents] : native.files) {
    const auto other = windows.files.find(name);
    EXPECT_TRUE(other != windows.files.end() && other->second == contents) << name;
  }
  EXPECT_EQ(windows.files.size(), native.files.size());
}

// Paths on the command line with letters beyond ASCII, as a Spanish user's folders have them:
// the program reads its words in UTF-8 (its manifest asks Windows for it) and names its files
// with them, as the native program does.
TEST_F(WineNameTest, AccentedPathsOnTheCommandLineAreTheFilesNamed) {
  const fs::path folder = scratch.path() / "año";
  fs::create_directories(folder);
  testing::writeFile(folder / "teclas-ñ.txt", reportNamed("informe"));
  testing::ChildStart start;
  start.command = {"wine",
                   PLACAS_WINDOWS_PROGRAM,
                   "--headless",
                   "--keys",
                   "teclas-ñ.txt",
                   "--screenshot",
                   (folder / "pantalla-ñandú.png").string(),
                   "--record",
                   "grabación.txt"};
  start.folder = folder;
  start.errors = scratch.path() / "errors.log";
  start.environment = testing::wineEnvironment();
  testing::ChildProcess child(start);
  ASSERT_EQ(child.startFailure(), "");
  ASSERT_TRUE(child.waitFor(std::chrono::seconds(60)));
  EXPECT_EQ(child.exitStatus(), 0) << testing::contentsOf(scratch.path() / "errors.log");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"grabación.txt", "informe.txt", "pantalla-ñandú.png",
                                          "teclas-ñ.txt"}));
  EXPECT_EQ(testing::contentsOf(folder / "grabación.txt"), reportNamed("informe") + "\n");
}

// Ctrl+C typed in the console the program was started from, in the middle of a large report
// (a window program hears Ctrl+C only from a console it is attached to): the program ends with
// Windows' status for it, the temporary file is gone and the report it was to replace is as it
// was. The console is the helper's, a window on a display of the test's own.
TEST_F(WineNameTest, CtrlCDuringALargeReportLeavesTheOlderReportAndNoTemporaryFile) {
  using namespace std::chrono_literals;
  if (!fs::exists(PLACAS_WINDOWS_HELPER))
    GTEST_SKIP() << "no " << PLACAS_WINDOWS_HELPER << " (scripts/windows makes it)";
  const fs::path prefix = testing::displayWinePrefix();
  if (const std::string why = testing::prepareWine(prefix); !why.empty()) GTEST_SKIP() << why;
  const testing::VirtualDisplay display(scratch.path());
  if (!display.startFailure().empty())
    GTEST_SKIP() << "no X server for the console: " << display.startFailure();
  // Wine's desktop process shows every program's windows on the display it started on.
  const testing::WineProgramsOfTheTest programs(prefix);
  const fs::path folder = scratch.path() / "w";
  fs::create_directories(folder);
  testing::writeFile(folder / "prueba.txt", "el informe anterior\r\n");
  // A grid of 999 divisions makes a report of some 140 MB; one series term keeps the evaluation
  // before it short.
  testing::writeFile(folder / "keys.txt", "D999{Enter}I1  {Enter}1{Enter}G{Enter}");
  const fs::path interrupt = scratch.path() / "ctrl-c";
  testing::ChildStart start;
  start.command = {"wine",
                   PLACAS_WINDOWS_HELPER,
                   "console",
                   "--interrupt",
                   testing::windowsFolderOf(interrupt),
                   PLACAS_WINDOWS_PROGRAM,
                   "--headless",
                   "--keys",
                   "keys.txt"};
  start.folder = folder;
  start.output = scratch.path() / "console.txt";
  start.errors = scratch.path() / "errors.log";
  start.environment = testing::wineEnvironment(prefix, display.name());
  testing::ChildProcess child(start);
  ASSERT_EQ(child.startFailure(), "");
  const auto temporaryFiles = [&folder] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().find(".tmp-") != std::string::npos)
        found.push_back(entry.path());
    return found;
  };
  // Once the temporary file has grown a little, the report is being written.
  bool writing = false;
  const auto giveUp = std::chrono::steady_clock::now() + 2min;
  while (!writing && child.running() && std::chrono::steady_clock::now() < giveUp) {
    std::error_code gone;
    for (const fs::path& temporary : temporaryFiles())
      writing = writing || fs::file_size(temporary, gone) > (1u << 20);
    if (!writing) std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(writing) << "the report was never seen being written: " << child.howItEnded();
  testing::writeFile(interrupt, "");
  ASSERT_TRUE(child.waitFor(30s));
  // STATUS_CONTROL_C_EXIT (0xC000013A), of which a POSIX status keeps the low byte.
  EXPECT_EQ(child.exitStatus(), 0x3A) << child.howItEnded();
  EXPECT_EQ(temporaryFiles(), std::vector<fs::path>{});
  EXPECT_EQ(testing::contentsOf(folder / "prueba.txt"), "el informe anterior\r\n");
}

}  // namespace
}  // namespace placas

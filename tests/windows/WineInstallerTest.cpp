// The installer under Wine, in a prefix of its own: run silently (/S) it puts the program, the
// guide and the licences in the user's programs folder, four Start-menu entries and an
// uninstall entry; the program runs from there; the uninstaller, run silently too, leaves
// nothing of it behind. While the program runs from there, neither the installer (an update)
// nor the uninstaller changes anything.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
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

constexpr char kUninstallKey[] =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\placas";

// The file names in `folder`.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// The user's folder in the prefix (drive_c/users/<name>), where the installer writes.
fs::path userFolder(const fs::path& prefix) {
  for (const auto& entry : fs::directory_iterator(prefix / "drive_c" / "users"))
    if (entry.path().filename() != "Public" && fs::exists(entry.path() / "AppData"))
      return entry.path();
  return {};
}

TEST(WineInstallerTest, InstallsForTheUserRunsAndUninstallsLeavingNothing) {
  const fs::path setup = PLACAS_WINDOWS_SETUP;
  if (!fs::exists(setup))
    GTEST_SKIP() << "no installer at " << setup << " (scripts/windows makes it)";
  const fs::path prefix = testing::installWinePrefix();
  if (const std::string why = testing::prepareWine(prefix); !why.empty()) GTEST_SKIP() << why;

  ASSERT_EQ(testing::runUnderWine({"wine", setup.string(), "/S"}, prefix, 120s), "");
  const fs::path user = userFolder(prefix);
  ASSERT_FALSE(user.empty()) << "no user folder in " << prefix;
  const fs::path installed = user / "AppData" / "Local" / "Programs" / "placas";
  const fs::path menu = user / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" /
                        "Programs" / "Calculo de placas";
  ASSERT_TRUE(fs::is_directory(installed));
  EXPECT_EQ(namesIn(installed),
            (std::set<std::string>{"FONT-LICENSE.txt", "LICENSE.txt", "desinstalar.exe", "guia.txt",
                                   "placas.exe"}));
  ASSERT_TRUE(fs::is_directory(menu));
  EXPECT_EQ(namesIn(menu), (std::set<std::string>{"Calculo de placas.lnk", "Con archivos CSV.lnk",
                                                  "Desinstalar.lnk", "Guia del usuario.lnk"}));
  // The guide as Windows' editors show it: the same text, with CR LF line ends.
  std::string guide = testing::contentsOf(PLACAS_GUIDE);
  for (std::size_t at = guide.find('\n'); at != std::string::npos; at = guide.find('\n', at + 2))
    guide.insert(at, 1, '\r');
  EXPECT_EQ(testing::contentsOf(installed / "guia.txt"), guide);
  EXPECT_EQ(testing::runUnderWine({"wine", "reg", "query", kUninstallKey}, prefix, 60s), "");

  std::string version;
  EXPECT_EQ(testing::runUnderWine({"wine", (installed / "placas.exe").string(), "--version"},
                                  prefix, 60s, &version),
            "");
  EXPECT_EQ(version, std::string("placas ") + PLACAS_VERSION + "\r\n");

  // The uninstaller copies itself away and goes on from there: its end is seen in the files.
  ASSERT_EQ(
      testing::runUnderWine({"wine", (installed / "desinstalar.exe").string(), "/S"}, prefix, 120s),
      "");
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  while ((fs::exists(installed) || fs::exists(menu)) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_NE(testing::runUnderWine({"wine", "reg", "query", kUninstallKey}, prefix, 60s), "");
  EXPECT_NE(testing::runUnderWine({"wine", "reg", "query", "HKCU\\Software\\placas"}, prefix, 60s),
            "");
}

// The exit status of `command` run under Wine in `prefix`; -1 when it did not end by itself.
int statusUnderWine(const std::vector<std::string>& command, const fs::path& prefix) {
  testing::ScratchFolder folder;
  testing::ChildStart start;
  start.command = command;
  start.folder = folder.path();
  start.output = folder.path() / "out.txt";
  start.errors = folder.path() / "err.txt";
  start.environment = testing::wineEnvironment(prefix);
  return testing::runToEnd(start, 120s).status;
}

// Whether a process of `prefix` has `part` in its command line.
bool runningIn(const fs::path& prefix, const std::string& part) {
  const std::string ownPrefix = "WINEPREFIX=" + prefix.string();
  std::error_code gone;
  for (const auto& entry : fs::directory_iterator("/proc", gone)) {
    std::string line = testing::contentsOf(entry.path() / "cmdline");
    if (line.find(part) == std::string::npos) continue;
    std::string environment = testing::contentsOf(entry.path() / "environ");
    for (std::size_t at = 0; at < environment.size();) {
      const std::size_t end = environment.find('\0', at);
      if (environment.compare(at, end - at, ownPrefix) == 0) return true;
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return false;
}

// Every file of the installation, the menu and whether the uninstall entry is there.
struct Installed {
  std::map<std::string, std::string> files;
  std::set<std::string> menu;
  bool registered = false;
  bool operator==(const Installed&) const = default;
  friend void PrintTo(const Installed& installed, std::ostream* out) {
    for (const auto& [name, contents] : installed.files)
      *out << name << " (" << contents.size() << " bytes) ";
    *out << "| menu:";
    for (const std::string& entry : installed.menu) *out << " " << entry;
    *out << (installed.registered ? " | registered" : " | not registered");
  }
};

Installed whatIsInstalled(const fs::path& prefix, const fs::path& folder, const fs::path& menu) {
  Installed installed;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      installed.files[entry.path().filename().string()] = testing::contentsOf(entry.path());
  if (fs::is_directory(menu)) installed.menu = namesIn(menu);
  installed.registered =
      testing::runUnderWine({"wine", "reg", "query", kUninstallKey}, prefix, 60s).empty();
  return installed;
}

TEST(WineInstallerTest, NeitherUpdatesNorUninstallsWhileTheProgramRuns) {
  const fs::path setup = PLACAS_WINDOWS_SETUP;
  if (!fs::exists(setup))
    GTEST_SKIP() << "no installer at " << setup << " (scripts/windows makes it)";
  const fs::path prefix = testing::runningInstallWinePrefix();
  if (const std::string why = testing::prepareWine(prefix); !why.empty()) GTEST_SKIP() << why;

  ASSERT_EQ(statusUnderWine({"wine", setup.string(), "/S"}, prefix), 0);
  const fs::path user = userFolder(prefix);
  ASSERT_FALSE(user.empty()) << "no user folder in " << prefix;
  const fs::path installed = user / "AppData" / "Local" / "Programs" / "placas";
  const fs::path menu = user / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" /
                        "Programs" / "Calculo de placas";
  const Installed before = whatIsInstalled(prefix, installed, menu);
  ASSERT_EQ(before.files.size(), 5u);
  ASSERT_TRUE(before.registered);

  // The program runs from where it is installed, waiting for the keys of its standard input,
  // a pipe this test holds open until it lets the program end.
  testing::ScratchFolder scratch;
  const fs::path pipe = scratch.path() / "keys";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  int keys = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(keys, 0);
  testing::ChildStart start;
  start.command = {"wine", (installed / "placas.exe").string(), "--headless", "--keys", "-"};
  start.folder = scratch.path();
  start.input = pipe;
  start.environment = testing::wineEnvironment(prefix);
  testing::ChildProcess program(start);
  ASSERT_EQ(program.startFailure(), "");
  const std::string maps = "/proc/" + std::to_string(program.pid()) + "/maps";
  const auto loaded = std::chrono::steady_clock::now() + 60s;
  while (testing::contentsOf(maps).find("placas.exe") == std::string::npos &&
         std::chrono::steady_clock::now() < loaded)
    std::this_thread::sleep_for(20ms);
  ASSERT_NE(testing::contentsOf(maps).find("placas.exe"), std::string::npos)
      << "placas.exe was never seen running";

  // Silently, the update fails with status 2 and changes nothing; so does the uninstaller run
  // where it is (_?=, NSIS's way to wait for it and have its status).
  EXPECT_EQ(statusUnderWine({"wine", setup.string(), "/S"}, prefix), 2);
  EXPECT_EQ(whatIsInstalled(prefix, installed, menu), before);
  const std::string windowsFolder =
      "C:\\users\\" + user.filename().string() + "\\AppData\\Local\\Programs\\placas";
  EXPECT_EQ(
      statusUnderWine(
          {"wine", (installed / "desinstalar.exe").string(), "/S", "_?=" + windowsFolder}, prefix),
      2);
  EXPECT_EQ(whatIsInstalled(prefix, installed, menu), before);
  // Run as Settings runs it, it copies itself away and goes on from there: once the copy has
  // ended, everything is still there.
  EXPECT_EQ(statusUnderWine({"wine", (installed / "desinstalar.exe").string(), "/S"}, prefix), 0);
  const auto copyEnded = std::chrono::steady_clock::now() + 60s;
  while (runningIn(prefix, "~nsu") && std::chrono::steady_clock::now() < copyEnded)
    std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(runningIn(prefix, "~nsu")) << "the uninstaller's copy never ended";
  EXPECT_EQ(whatIsInstalled(prefix, installed, menu), before);

  // Once the program has ended, the update goes through, and the uninstaller takes it all.
  ::close(keys);
  ASSERT_TRUE(program.waitFor(60s));
  EXPECT_EQ(program.exitStatus(), 0);
  EXPECT_EQ(statusUnderWine({"wine", setup.string(), "/S"}, prefix), 0);
  EXPECT_EQ(whatIsInstalled(prefix, installed, menu), before);
  EXPECT_EQ(statusUnderWine({"wine", (installed / "desinstalar.exe").string(), "/S"}, prefix), 0);
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  while ((fs::exists(installed) || fs::exists(menu)) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_FALSE(whatIsInstalled(prefix, installed, menu).registered);
}

}  // namespace
}  // namespace placas

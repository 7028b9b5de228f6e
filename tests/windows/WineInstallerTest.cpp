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
#include <memory>
#include <ostream>
#include <set>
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

// Where the installer puts the program, and its Start-menu entries, for the user whose folder is
// `user`.
fs::path programFolderOf(const fs::path& user) {
  return user / "AppData" / "Local" / "Programs" / "placas";
}
fs::path menuFolderOf(const fs::path& user) {
  return user / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" /
         "Calculo de placas";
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
  const fs::path installed = programFolderOf(user);
  const fs::path menu = menuFolderOf(user);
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

// The exit status of `command` run under Wine in `prefix` (on `display`, if given); -1 when it
// did not end by itself.
int statusUnderWine(const std::vector<std::string>& command, const fs::path& prefix,
                    const std::string& display = "") {
  return testing::runInScratchFolder(command, testing::wineEnvironment(prefix, display), 120s)
      .status;
}

// The installed program running, waiting for the keys of its standard input: a pipe held open
// until end() lets the program end.
class RunningProgram {
 public:
  RunningProgram(const fs::path& program, const fs::path& prefix, const std::string& display) {
    const fs::path pipe = scratch.path() / "keys";
    if (::mkfifo(pipe.c_str(), 0600) != 0) return;
    keys = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
    testing::ChildStart start;
    start.command = {"wine", program.string(), "--headless", "--keys", "-"};
    start.folder = scratch.path();
    start.input = pipe;
    start.environment = testing::wineEnvironment(prefix, display);
    child = std::make_unique<testing::ChildProcess>(start);
  }
  ~RunningProgram() {
    if (keys >= 0) ::close(keys);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Whether the program was seen running (its file mapped as its image) within a minute.
  bool running() {
    if (keys < 0 || child == nullptr || !child->startFailure().empty()) return false;
    const std::string maps = "/proc/" + std::to_string(child->pid()) + "/maps";
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (testing::contentsOf(maps).find("placas.exe") == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(20ms);
    return testing::contentsOf(maps).find("placas.exe") != std::string::npos;
  }
  // Ends the keys; the exit status of the program, or -1.
  int end() {
    ::close(keys);
    keys = -1;
    return child->waitFor(60s) ? child->exitStatus() : -1;
  }

 private:
  testing::ScratchFolder scratch;
  int keys = -1;
  std::unique_ptr<testing::ChildProcess> child;
};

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
  const fs::path installed = programFolderOf(user);
  const fs::path menu = menuFolderOf(user);
  const Installed before = whatIsInstalled(prefix, installed, menu);
  ASSERT_EQ(before.files.size(), 5u);
  ASSERT_TRUE(before.registered);

  RunningProgram program(installed / "placas.exe", prefix, "");
  ASSERT_TRUE(program.running()) << "placas.exe was never seen running";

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
  ASSERT_EQ(program.end(), 0);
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

// The uninstaller's dialog, on a display: while the program runs it asks to close it; Cancel
// keeps everything, Retry once the program has ended goes on. It runs where it is (_?=), so that
// its status is its own.
TEST(WineInstallerTest, UninstallerAsksToCloseTheProgramThenCancelsOrRetries) {
  const fs::path setup = PLACAS_WINDOWS_SETUP;
  if (!fs::exists(setup))
    GTEST_SKIP() << "no installer at " << setup << " (scripts/windows makes it)";
  const fs::path prefix = testing::dialogInstallWinePrefix();
  if (const std::string why = testing::prepareWine(prefix); !why.empty()) GTEST_SKIP() << why;
  testing::ScratchFolder scratch;
  const testing::VirtualDisplay display(scratch.path());
  if (!display.startFailure().empty())
    GTEST_SKIP() << "no X server for the dialog: " << display.startFailure();
  // Wine's desktop process, started by the first program with windows, shows every program's
  // windows on its display: none may be left from a run on another one.
  testing::endWinePrograms(prefix);
  struct EndPrograms {
    fs::path prefix;
    ~EndPrograms() { testing::endWinePrograms(prefix); }
  } endPrograms{prefix};

  ASSERT_EQ(statusUnderWine({"wine", setup.string(), "/S"}, prefix, display.name()), 0);
  const fs::path user = userFolder(prefix);
  ASSERT_FALSE(user.empty()) << "no user folder in " << prefix;
  const fs::path installed = programFolderOf(user);
  const fs::path menu = menuFolderOf(user);
  const Installed before = whatIsInstalled(prefix, installed, menu);
  ASSERT_EQ(before.files.size(), 5u);
  RunningProgram program(installed / "placas.exe", prefix, display.name());
  ASSERT_TRUE(program.running()) << "placas.exe was never seen running";

  const std::string windowsFolder =
      "C:\\users\\" + user.filename().string() + "\\AppData\\Local\\Programs\\placas";
  const auto startUninstaller = [&] {
    testing::ChildStart start;
    start.command = {"wine", (installed / "desinstalar.exe").string(), "_?=" + windowsFolder};
    start.folder = scratch.path();
    start.environment = testing::wineEnvironment(prefix, display.name());
    return std::make_unique<testing::ChildProcess>(start);
  };
  // The uninstaller's windows shown, its pages and its message box, the newest last.
  const auto windowsShown = [&] {
    std::vector<std::string> found;
    const testing::XdotoolRun search = display.xdotool(
        {"search", "--onlyvisible", "--name", "^Desinstalaci.+n de Calculo de placas "});
    for (std::size_t at = 0; at < search.out.size();) {
      const std::size_t end = search.out.find('\n', at);
      found.push_back(search.out.substr(at, end - at));
      at = end == std::string::npos ? search.out.size() : end + 1;
    }
    return found;
  };
  const auto waitForWindows = [&](std::size_t count) {
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    std::vector<std::string> shown = windowsShown();
    while (shown.size() != count && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(50ms);
      shown = windowsShown();
    }
    return shown;
  };
  const auto press = [&](const std::string& window, const std::string& key) {
    EXPECT_EQ(display.xdotool({"windowfocus", "--sync", window}).status, 0);
    EXPECT_EQ(display.xdotool({"key", key}).status, 0);
  };
  // The confirmation page, then the message box over it.
  const auto confirmUntilAsked = [&] {
    const std::vector<std::string> page = waitForWindows(1);
    if (page.size() != 1) return std::string();
    press(page.front(), "Return");
    const std::vector<std::string> asked = waitForWindows(2);
    return asked.size() == 2 ? asked.back() : std::string();
  };

  {
    SCOPED_TRACE("Cancel");
    const auto uninstaller = startUninstaller();
    const std::string box = confirmUntilAsked();
    ASSERT_NE(box, "") << "no message box asking to close the program";
    press(box, "Escape");
    ASSERT_TRUE(uninstaller->waitFor(60s));
    EXPECT_EQ(uninstaller->exitStatus(), 2);
    EXPECT_EQ(whatIsInstalled(prefix, installed, menu), before);
  }
  {
    SCOPED_TRACE("Retry");
    const auto uninstaller = startUninstaller();
    const std::string box = confirmUntilAsked();
    ASSERT_NE(box, "") << "no message box asking to close the program";
    ASSERT_EQ(program.end(), 0);
    press(box, "Return");
    // Uninstalled: the last page's button ends it.
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!uninstaller->waitFor(200ms) && std::chrono::steady_clock::now() < giveUp)
      if (const std::vector<std::string> shown = windowsShown(); shown.size() == 1)
        press(shown.front(), "Return");
    ASSERT_TRUE(uninstaller->waitFor(1s)) << "the uninstaller never ended";
    EXPECT_EQ(uninstaller->exitStatus(), 0);
    // Run where it is, the uninstaller cannot remove itself; all else is gone.
    const Installed after = whatIsInstalled(prefix, installed, menu);
    EXPECT_EQ(after.files.size(), 1u);
    EXPECT_TRUE(after.files.contains("desinstalar.exe"));
    EXPECT_TRUE(after.menu.empty());
    EXPECT_FALSE(after.registered);
  }
}

}  // namespace
}  // namespace placas

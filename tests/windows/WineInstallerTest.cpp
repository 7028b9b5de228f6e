// The installer under Wine, in a prefix of its own: run silently (/S) it puts the program, the
// guide and the licences in the user's programs folder, five Start-menu entries that start in
// Documents\placas, the .placas file type and an uninstall entry; the program runs from there;
// the uninstaller, run silently too, leaves nothing of it behind. While the program runs from
// there, neither the installer (an update) nor the uninstaller changes anything. An update over
// an earlier version replaces it in place; with /ALLUSERS it installs for the machine.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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
#include "support/WindowCapture.h"
#include "windows/WineRun.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kUninstallKey[] =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\placas";
constexpr char kMachineUninstallKey[] =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\placas";
const std::set<std::string> kInstalledFiles{"FONT-LICENSE.txt", "LICENSE.txt", "desinstalar.exe",
                                            "guia.html", "placas.exe"};
const std::set<std::string> kMenuEntries{"Cálculo de placas.lnk",   "Con archivos CSV.lnk",
                                         "Con nota de cálculo.lnk", "Con hoja de cálculo.lnk",
                                         "En doble precisión.lnk",  "Desinstalar.lnk",
                                         "Guía del usuario.lnk"};
// The entries that start the program, and so start in the reports' folder.
const std::vector<std::string> kProgramEntries{"Cálculo de placas.lnk", "Con archivos CSV.lnk",
                                               "Con nota de cálculo.lnk", "Con hoja de cálculo.lnk",
                                               "En doble precisión.lnk"};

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
         "Cálculo de placas";
}

// The Wine prefix `prefix` made ready for an installer: "" or why not. Wine links the user's
// Documents to the home folder of this machine; the reports' folder the installer makes there
// must be the prefix's own, not shared with every other prefix and the machine's user.
std::string prepareInstallPrefix(const fs::path& prefix) {
  if (std::string why = testing::prepareWine(prefix); !why.empty()) return why;
  for (const auto& entry : fs::directory_iterator(prefix / "drive_c" / "users")) {
    const fs::path documents = entry.path() / "Documents";
    if (!fs::is_symlink(documents)) continue;
    fs::remove(documents);
    fs::create_directory(documents);
  }
  return "";
}

// Whether `text` holds `word` as UTF-16 (little-endian), as a shortcut keeps its folders.
bool holdsWide(const std::string& text, const std::string& word) {
  std::string wide;
  for (const char c : word) wide += {c, '\0'};
  return text.find(wide) != std::string::npos;
}

// The version information of `file` (a Windows path), as the helper reads it: NAME=VALUE lines.
std::map<std::string, std::string> versionOf(const fs::path& prefix, const std::string& file) {
  std::map<std::string, std::string> values;
  std::string out;
  if (!testing::runUnderWine({"wine", PLACAS_WINDOWS_HELPER, "version", file}, prefix, 60s, &out)
           .empty())
    return values;
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const std::size_t equals = line.find('='); equals != std::string::npos)
      values[line.substr(0, equals)] = line.substr(equals + 1);
    at = end + 1;
  }
  return values;
}

// The size of the files in `folder`, in KiB, as Programs and Features is told it.
std::uintmax_t kibibytesIn(const fs::path& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
  return bytes / 1024;
}

// What the installer registers, checked for an installation in `folder` (its Windows form
// `windowsFolder`) whose uninstall entry is `uninstallKey` and file type lives under `classes`;
// `uninstallWords` what follows the uninstaller in its command.
void expectRegistered(const fs::path& prefix, const fs::path& folder,
                      const std::string& windowsFolder, const std::string& uninstallKey,
                      const std::string& classes, const std::string& uninstallWords) {
  const auto entry = testing::registryValues(prefix, uninstallKey);
  EXPECT_EQ(entry.count("DisplayName") ? entry.at("DisplayName") : "", "Cálculo de placas");
  EXPECT_EQ(entry.count("DisplayVersion") ? entry.at("DisplayVersion") : "", PLACAS_VERSION);
  EXPECT_EQ(entry.count("Publisher") ? entry.at("Publisher") : "", "placas");
  EXPECT_EQ(entry.count("HelpLink") ? entry.at("HelpLink") : "", windowsFolder + "\\guia.html");
  EXPECT_EQ(entry.count("InstallLocation") ? entry.at("InstallLocation") : "", windowsFolder);
  EXPECT_EQ(entry.count("UninstallString") ? entry.at("UninstallString") : "",
            "\"" + windowsFolder + "\\desinstalar.exe\"" + uninstallWords);
  // The size as counted once every file was written, to the KiB (each file rounds on its own).
  ASSERT_TRUE(entry.count("EstimatedSize")) << "no EstimatedSize";
  const unsigned long size = std::stoul(entry.at("EstimatedSize").substr(6), nullptr, 16);
  const std::uintmax_t counted = kibibytesIn(folder);
  EXPECT_LE(size, counted + 1);
  EXPECT_GE(size + 5, counted);

  const auto type = testing::registryValues(prefix, classes + "\\.placas");
  EXPECT_EQ(type.count("") ? type.at("") : "", "placas.sesion");
  const auto icon = testing::registryValues(prefix, classes + "\\placas.sesion\\DefaultIcon");
  EXPECT_EQ(icon.count("") ? icon.at("") : "", "\"" + windowsFolder + "\\placas.exe\",0");
  const auto open =
      testing::registryValues(prefix, classes + "\\placas.sesion\\shell\\open\\command");
  EXPECT_EQ(open.count("") ? open.at("") : "",
            "\"" + windowsFolder + "\\placas.exe\" --keys \"%1\"");
}

// The version information both programs carry, in Spanish, with this build's version.
void expectVersionInformation(const fs::path& prefix, const std::string& file,
                              const std::string& description) {
  SCOPED_TRACE(file);
  const auto version = versionOf(prefix, file);
  EXPECT_EQ(version.count("ProductName") ? version.at("ProductName") : "", "Cálculo de placas");
  EXPECT_EQ(version.count("CompanyName") ? version.at("CompanyName") : "", "placas");
  EXPECT_EQ(version.count("FileDescription") ? version.at("FileDescription") : "", description);
  EXPECT_EQ(version.count("ProductVersion") ? version.at("ProductVersion") : "", PLACAS_VERSION);
  EXPECT_EQ(version.count("FileVersionNumber") ? version.at("FileVersionNumber") : "",
            std::string(PLACAS_VERSION) + ".0");
  // Spanish, of Spain's modern or traditional sort.
  const std::string language = version.count("Language") ? version.at("Language") : "";
  EXPECT_TRUE(language == "0c0a" || language == "040a") << language;
}

TEST(WineInstallerTest, InstallsForTheUserRunsAndUninstallsLeavingNothing) {
  const fs::path setup = PLACAS_WINDOWS_SETUP;
  if (!fs::exists(setup))
    GTEST_SKIP() << "no installer at " << setup << " (scripts/windows makes it)";
  const fs::path prefix = testing::installWinePrefix();
  if (const std::string why = prepareInstallPrefix(prefix); !why.empty()) GTEST_SKIP() << why;

  ASSERT_EQ(testing::runUnderWine({"wine", setup.string(), "/S"}, prefix, 120s), "");
  const fs::path user = userFolder(prefix);
  ASSERT_FALSE(user.empty()) << "no user folder in " << prefix;
  const fs::path installed = programFolderOf(user);
  const fs::path menu = menuFolderOf(user);
  ASSERT_TRUE(fs::is_directory(installed));
  EXPECT_EQ(namesIn(installed), kInstalledFiles);
  ASSERT_TRUE(fs::is_directory(menu));
  EXPECT_EQ(namesIn(menu), kMenuEntries);
  // The guide as the build made it, which a browser shows with its accents.
  EXPECT_EQ(testing::contentsOf(installed / "guia.html"), testing::contentsOf(PLACAS_GUIDE_HTML));
  EXPECT_TRUE(holdsWide(testing::contentsOf(menu / "Guía del usuario.lnk"), "guia.html"));
  // The program's entries start in the reports' own folder, made by the installer.
  const std::string windowsUser = "C:\\users\\" + user.filename().string();
  EXPECT_TRUE(fs::is_directory(user / "Documents" / "placas"));
  for (const std::string& entry : kProgramEntries)
    EXPECT_TRUE(holdsWide(testing::contentsOf(menu / entry), windowsUser + "\\Documents\\placas"))
        << entry << " does not start in Documents\\placas";
  EXPECT_TRUE(holdsWide(testing::contentsOf(menu / "Con nota de cálculo.lnk"), "--nota"));
  EXPECT_TRUE(holdsWide(testing::contentsOf(menu / "En doble precisión.lnk"), "--doble"));
  EXPECT_TRUE(holdsWide(testing::contentsOf(menu / "Con hoja de cálculo.lnk"), "--excel"));
  const std::string windowsFolder = windowsUser + "\\AppData\\Local\\Programs\\placas";
  expectRegistered(prefix, installed, windowsFolder, kUninstallKey, "HKCU\\Software\\Classes", "");
  expectVersionInformation(prefix, windowsFolder + "\\placas.exe",
                           "Cálculo elástico de una placa rectangular apoyada");
  expectVersionInformation(prefix, testing::windowsFolderOf(setup),
                           "Instalación de Cálculo de placas");

  std::string version;
  EXPECT_EQ(testing::runUnderWine({"wine", (installed / "placas.exe").string(), "--version"},
                                  prefix, 60s, &version),
            "");
  EXPECT_EQ(version, std::string("placas ") + PLACAS_VERSION + "\r\n");

  // The uninstaller copies itself away and goes on from there: its end is seen in the files.
  ASSERT_EQ(
      testing::runUnderWine({"wine", (installed / "desinstalar.exe").string(), "/S"}, prefix, 120s),
      "");
  const fs::path reports = user / "Documents" / "placas";
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  while ((fs::exists(installed) || fs::exists(menu) || fs::exists(reports)) &&
         std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_FALSE(fs::exists(menu));
  // The reports' folder goes with it while it is empty.
  EXPECT_FALSE(fs::exists(user / "Documents" / "placas"));
  EXPECT_NE(testing::runUnderWine({"wine", "reg", "query", kUninstallKey}, prefix, 60s), "");
  EXPECT_NE(testing::runUnderWine({"wine", "reg", "query", "HKCU\\Software\\placas"}, prefix, 60s),
            "");
  EXPECT_TRUE(testing::registryValues(prefix, "HKCU\\Software\\Classes\\.placas").empty());
  EXPECT_TRUE(testing::registryValues(prefix, "HKCU\\Software\\Classes\\placas.sesion").empty());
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
  if (const std::string why = prepareInstallPrefix(prefix); !why.empty()) GTEST_SKIP() << why;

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
  if (const std::string why = prepareInstallPrefix(prefix); !why.empty()) GTEST_SKIP() << why;
  testing::ScratchFolder scratch;
  const testing::VirtualDisplay display(scratch.path());
  if (!display.startFailure().empty())
    GTEST_SKIP() << "no X server for the dialog: " << display.startFailure();
  // Wine's desktop process, started by the first program with windows, shows every program's
  // windows on its display: none may be left from a run on another one.
  const testing::WineProgramsOfTheTest programs(prefix);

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
        {"search", "--onlyvisible", "--name", "^Desinstalación de Cálculo de placas "});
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

// The same setup with an earlier version, made by makensis from the build's script (as the
// previous release's would be); "" or why it could not be made.
std::string makeEarlierSetup(const fs::path& output, const std::string& version) {
  testing::ChildStart start;
  start.command = {"makensis",
                   "-V2",
                   "-NOCD",
                   "-INPUTCHARSET",
                   "UTF8",
                   "-DVERSION=" + version,
                   "-DOUTFILE=" + output.string(),
                   PLACAS_WINDOWS_NSI};
  start.folder = output.parent_path();
  start.output = output.parent_path() / "makensis.txt";
  start.errors = output.parent_path() / "makensis.txt";
  const testing::FinishedRun run = testing::runToEnd(start, 300s);
  if (run.status != 0 || !fs::exists(output))
    return "makensis ended with " + std::to_string(run.status) + ": " +
           testing::contentsOf(output.parent_path() / "makensis.txt");
  return "";
}

// The number of colours in `image`, counted up to `enough`.
std::size_t coloursIn(const testing::RgbImage& image, std::size_t enough) {
  std::set<std::uint32_t> colours;
  for (std::size_t at = 0; at + 2 < image.rgb.size() && colours.size() < enough; at += 3)
    colours.insert(std::uint32_t{image.rgb[at]} << 16 | std::uint32_t{image.rgb[at + 1]} << 8 |
                   image.rgb[at + 2]);
  return colours.size();
}

// Starts the Start-menu entry `entry` (its Windows path) as the menu does, in a Wine desktop on
// `display`; once the program's screen shows there, types `keys` (xdotool's `type` for words
// that start with "type:", its `key` for the others) and waits for the program's end. "" or
// what went wrong.
std::string runMenuEntry(const testing::VirtualDisplay& display, const fs::path& prefix,
                         const std::string& entry, const std::vector<std::string>& keys) {
  testing::ScratchFolder scratch;
  testing::ChildStart start;
  start.command = {"wine", "explorer", "/desktop=menu,800x600", "start", "/wait", entry};
  start.folder = scratch.path();
  start.environment = testing::wineEnvironment(prefix, display.name());
  testing::ChildProcess program(start);
  if (!program.startFailure().empty()) return program.startFailure();
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  std::string desktop;
  while (desktop.empty() && std::chrono::steady_clock::now() < giveUp) {
    const testing::XdotoolRun found =
        display.xdotool({"search", "--onlyvisible", "--name", "^menu - Wine desktop$"});
    if (found.status == 0)
      desktop = found.out.substr(0, found.out.find('\n'));
    else
      std::this_thread::sleep_for(100ms);
  }
  if (desktop.empty()) return "no Wine desktop shown for " + entry;
  // The desktop alone has a colour or two; the program's screen many more.
  while (coloursIn(display.capture(std::stoul(desktop)).image, 8) < 8)
    if (std::chrono::steady_clock::now() > giveUp)
      return "the program's screen never showed for " + entry;
    else
      std::this_thread::sleep_for(100ms);
  if (display.xdotool({"windowfocus", "--sync", desktop}).status != 0)
    return "the desktop could not be focused";
  for (const std::string& key : keys) {
    const testing::XdotoolRun typed =
        key.starts_with("type:") ? display.xdotool({"type", "--delay", "30", "--", key.substr(5)})
                                 : display.xdotool({"key", key});
    if (typed.status != 0) return "xdotool could not type " + key + ": " + typed.err;
  }
  if (!program.waitFor(60s)) {
    program.stop(1s);
    return entry + " did not end after its keys";
  }
  return program.exitStatus() == 0 ? "" : entry + " ended with " + program.howItEnded();
}

TEST(WineInstallerTest, UpdatesAnEarlierVersionInPlace) {
  const fs::path setup = PLACAS_WINDOWS_SETUP;
  if (!fs::exists(setup))
    GTEST_SKIP() << "no installer at " << setup << " (scripts/windows makes it)";
  const fs::path prefix = testing::updateInstallWinePrefix();
  if (const std::string why = prepareInstallPrefix(prefix); !why.empty()) GTEST_SKIP() << why;
  testing::ScratchFolder scratch;
  const fs::path earlier = scratch.path() / "placas-0.0.9-win64-setup.exe";
  if (const std::string why = makeEarlierSetup(earlier, "0.0.9"); !why.empty())
    GTEST_SKIP() << "no earlier setup: " << why;
  const testing::VirtualDisplay display(scratch.path());
  if (!display.startFailure().empty())
    GTEST_SKIP() << "no X server for the Wine desktop: " << display.startFailure();
  const testing::WineProgramsOfTheTest programs(prefix);

  ASSERT_EQ(statusUnderWine({"wine", earlier.string(), "/S"}, prefix), 0);
  const fs::path user = userFolder(prefix);
  ASSERT_FALSE(user.empty()) << "no user folder in " << prefix;
  const fs::path installed = programFolderOf(user);
  const fs::path menu = menuFolderOf(user);
  const auto before = testing::registryValues(prefix, kUninstallKey);
  ASSERT_EQ(before.count("DisplayVersion") ? before.at("DisplayVersion") : "", "0.0.9");
  // What the releases before the accented names left: the guide as text and a menu folder
  // without the accent.
  const fs::path earlierMenu = menu.parent_path() / "Calculo de placas";
  fs::create_directories(earlierMenu);
  for (const char* entry :
       {"Calculo de placas.lnk", "Con archivos CSV.lnk", "Guia del usuario.lnk", "Desinstalar.lnk"})
    fs::copy_file(menu / "Desinstalar.lnk", earlierMenu / entry);
  testing::writeFile(installed / "guia.txt", "la guía de antes\r\n");
  // A report of the user's, which no update touches.
  testing::writeFile(user / "Documents" / "placas" / "losa.txt", "informe\r\n");

  ASSERT_EQ(statusUnderWine({"wine", setup.string(), "/S"}, prefix), 0);
  EXPECT_EQ(namesIn(installed), kInstalledFiles);
  EXPECT_EQ(namesIn(menu), kMenuEntries);
  EXPECT_FALSE(fs::exists(earlierMenu));
  EXPECT_EQ(testing::contentsOf(user / "Documents" / "placas" / "losa.txt"), "informe\r\n");
  const std::string windowsFolder =
      "C:\\users\\" + user.filename().string() + "\\AppData\\Local\\Programs\\placas";
  expectRegistered(prefix, installed, windowsFolder, kUninstallKey, "HKCU\\Software\\Classes", "");
  // The updated menu's "Con nota de cálculo" starts the program with --nota in the user's
  // reports' folder: a report typed there comes with its note.
  EXPECT_EQ(runMenuEntry(display, prefix,
                         "C:\\users\\" + user.filename().string() +
                             "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\"
                             "Cálculo de placas\\Con nota de cálculo.lnk",
                         {"type:1", "Return", "type:Gtecleado", "Return", "Escape"}),
            "");
  EXPECT_EQ(namesIn(user / "Documents" / "placas"),
            (std::set<std::string>{"losa.txt", "tecleado-extremos.csv", "tecleado.html",
                                   "tecleado.txt"}));
  expectVersionInformation(prefix, testing::windowsFolderOf(setup),
                           "Instalación de Cálculo de placas");
  const auto earlierVersion = versionOf(prefix, testing::windowsFolderOf(earlier));
  EXPECT_EQ(earlierVersion.count("ProductVersion") ? earlierVersion.at("ProductVersion") : "",
            "0.0.9");

  // Uninstalled, the user's report stays, and with it its folder.
  EXPECT_EQ(statusUnderWine({"wine", (installed / "desinstalar.exe").string(), "/S"}, prefix), 0);
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  while ((fs::exists(installed) || fs::exists(menu)) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_TRUE(testing::registryValues(prefix, kUninstallKey).empty());
  EXPECT_EQ(testing::contentsOf(user / "Documents" / "placas" / "losa.txt"), "informe\r\n");
}

// /ALLUSERS: Program Files, the menu of every user, the machine's registry; a key script opened
// as Explorer opens it (ShellExecute, in a Wine desktop) replays in placas.exe; neither the
// uninstaller nor an update changes anything while the program runs; then all of it goes.
TEST(WineInstallerTest, InstallsForAllUsersWithAllUsers) {
  const fs::path setup = PLACAS_WINDOWS_SETUP;
  if (!fs::exists(setup))
    GTEST_SKIP() << "no installer at " << setup << " (scripts/windows makes it)";
  const fs::path prefix = testing::allUsersInstallWinePrefix();
  if (const std::string why = prepareInstallPrefix(prefix); !why.empty()) GTEST_SKIP() << why;
  testing::ScratchFolder scratch;
  const testing::VirtualDisplay display(scratch.path());
  if (!display.startFailure().empty())
    GTEST_SKIP() << "no X server for the Wine desktop: " << display.startFailure();
  const testing::WineProgramsOfTheTest programs(prefix);

  ASSERT_EQ(statusUnderWine({"wine", setup.string(), "/S", "/ALLUSERS"}, prefix), 0);
  const fs::path installed = prefix / "drive_c" / "Program Files" / "placas";
  const fs::path menu = prefix / "drive_c" / "ProgramData" / "Microsoft" / "Windows" /
                        "Start Menu" / "Programs" / "Cálculo de placas";
  const fs::path reports = prefix / "drive_c" / "users" / "Public" / "Documents" / "placas";
  ASSERT_TRUE(fs::is_directory(installed));
  EXPECT_EQ(namesIn(installed), kInstalledFiles);
  EXPECT_EQ(namesIn(menu), kMenuEntries);
  EXPECT_TRUE(fs::is_directory(reports));
  for (const std::string& entry : kProgramEntries)
    EXPECT_TRUE(
        holdsWide(testing::contentsOf(menu / entry), "C:\\users\\Public\\Documents\\placas"))
        << entry;
  EXPECT_TRUE(holdsWide(testing::contentsOf(menu / "Desinstalar.lnk"), "/ALLUSERS"));
  const std::string windowsFolder = "C:\\Program Files\\placas";
  expectRegistered(prefix, installed, windowsFolder, kMachineUninstallKey,
                   "HKLM\\Software\\Classes", " /ALLUSERS");
  // Nothing of it is the user's.
  const fs::path user = userFolder(prefix);
  ASSERT_FALSE(user.empty()) << "no user folder in " << prefix;
  EXPECT_FALSE(fs::exists(programFolderOf(user)));
  EXPECT_FALSE(fs::exists(menuFolderOf(user)));
  EXPECT_TRUE(testing::registryValues(prefix, kUninstallKey).empty());

  // A key script opened by its type: the report it asks for is written beside it, where
  // Explorer starts the program.
  const fs::path sessions = scratch.path() / "sesiones";
  fs::create_directories(sessions);
  testing::writeFile(sessions / "losa.placas", "1{Enter}Glosa{Del}{Del}{Enter}{Esc}");
  testing::ChildStart start;
  start.command = {"wine",  "explorer", "/desktop=placas,800x600",
                   "start", "/wait",    testing::windowsFolderOf(sessions / "losa.placas")};
  start.folder = sessions;
  start.environment = testing::wineEnvironment(prefix, display.name());
  const testing::FinishedRun opened = testing::runToEnd(start, 120s);
  EXPECT_EQ(opened.status, 0);
  EXPECT_TRUE(fs::exists(sessions / "losa.txt"))
      << "the key script opened by its type wrote nothing";

  // The menu's "Con archivos CSV" starts the program with --csv in the shared reports' folder:
  // a report typed there comes with its data files.
  EXPECT_EQ(runMenuEntry(display, prefix,
                         "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"
                         "Cálculo de placas\\Con archivos CSV.lnk",
                         {"type:1", "Return", "type:Gtecleado", "Return", "Escape"}),
            "");
  EXPECT_EQ(
      namesIn(reports),
      (std::set<std::string>{"tecleado.csv", "tecleado-diseno.csv", "tecleado-extremos.csv",
                             "tecleado-reacciones.csv", "tecleado-resumen.csv", "tecleado.txt"}));

  // While the program runs, the uninstaller run where it is ends with 2 and changes nothing.
  const Installed before = whatIsInstalled(prefix, installed, menu);
  RunningProgram program(installed / "placas.exe", prefix, "");
  ASSERT_TRUE(program.running()) << "placas.exe was never seen running";
  // NSIS reads _?= only unquoted, as a batch file passes it: the folder has a blank.
  const fs::path batch = scratch.path() / "desinstalar-aqui.bat";
  testing::writeFile(batch, "\"" + windowsFolder + "\\desinstalar.exe\" /ALLUSERS /S _?=" +
                                windowsFolder + "\r\nexit /b %errorlevel%\r\n");
  EXPECT_EQ(statusUnderWine({"wine", "cmd", "/c", testing::windowsFolderOf(batch)}, prefix), 2);
  EXPECT_EQ(statusUnderWine({"wine", setup.string(), "/S", "/ALLUSERS"}, prefix), 2);
  Installed after = whatIsInstalled(prefix, installed, menu);
  EXPECT_EQ(after.files, before.files);
  EXPECT_EQ(after.menu, before.menu);
  EXPECT_FALSE(testing::registryValues(prefix, kMachineUninstallKey).empty());

  // Once it has ended, the uninstaller takes it all: run as Programs and Features runs it, and
  // (installed again) without /ALLUSERS, when it knows the installation for the machine's by
  // its folder.
  ASSERT_EQ(program.end(), 0);
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "desinstalar.exe /ALLUSERS /S" : "desinstalar.exe /S");
    if (!named) {
      ASSERT_EQ(statusUnderWine({"wine", setup.string(), "/S", "/ALLUSERS"}, prefix), 0);
    }
    std::vector<std::string> uninstall{"wine", (installed / "desinstalar.exe").string(), "/S"};
    if (named) uninstall.insert(uninstall.begin() + 2, "/ALLUSERS");
    EXPECT_EQ(statusUnderWine(uninstall, prefix), 0);
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while ((fs::exists(installed) || fs::exists(menu)) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_FALSE(fs::exists(menu));
    // The reports typed from the menu are the users': they stay.
    EXPECT_TRUE(fs::exists(reports / "tecleado.txt"));
    EXPECT_TRUE(testing::registryValues(prefix, kMachineUninstallKey).empty());
    EXPECT_TRUE(testing::registryValues(prefix, "HKLM\\Software\\Classes\\.placas").empty());
    EXPECT_TRUE(testing::registryValues(prefix, "HKLM\\Software\\placas").empty());
  }
}

}  // namespace
}  // namespace placas

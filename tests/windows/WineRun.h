#pragma once
// The Windows program run under Wine beside the native one: a Wine prefix of the tests' own,
// made once (under a lock, since the tests run side by side) with a persistent wine server, and
// runs of placas.exe in a folder, compared with the native program's.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"
#include "support/IndexedPngReading.h"

namespace placas::testing {

// The tests' Wine prefix; the window's tests have one of their own, so that ending its programs
// ends no other test's.
std::filesystem::path winePrefix();
std::filesystem::path windowWinePrefix();
std::filesystem::path installWinePrefix();
std::filesystem::path runningInstallWinePrefix();   // the installer while the program runs
std::filesystem::path dialogInstallWinePrefix();    // the uninstaller's dialog, on a display
std::filesystem::path updateInstallWinePrefix();    // an update over an earlier version
std::filesystem::path allUsersInstallWinePrefix();  // the installation for all users
// Runs with windows on a display of their own (a console, a message box): the tests that use it
// run one at a time (RESOURCE_LOCK), since its desktop process shows on one display only.
std::filesystem::path displayWinePrefix();

// "" when Wine and placas.exe are ready in `prefix`, else why the Wine tests are skipped. From
// then on every program this process starts has its address space laid out without randomness.
std::string prepareWine(const std::filesystem::path& prefix = winePrefix());

// The environment of a run under Wine in `prefix`: no debugging output, and no display but
// `display` (":N"), if given.
std::vector<std::string> wineEnvironment(const std::filesystem::path& prefix = winePrefix(),
                                         const std::string& display = "");

// `environment` with the language asked for by `language` alone (NAME=value entries of LANG,
// LC_ALL, LC_MESSAGES, LANGUAGE; the test's own are dropped). Wine takes its language of the
// interface from the same variables.
std::vector<std::string> withLanguage(std::vector<std::string> environment,
                                      const std::vector<std::string>& language);

// Ends every Windows program of `prefix` (wineserver -k).
void endWinePrograms(const std::filesystem::path& prefix);

// While one lives, the prefix's programs are the test's own: those left by an earlier run (whose
// windows Wine's desktop process would show on another display) are ended when it is made, and
// the test's when it goes.
class WineProgramsOfTheTest {
 public:
  explicit WineProgramsOfTheTest(std::filesystem::path prefix) : prefix_(std::move(prefix)) {
    endWinePrograms(prefix_);
  }
  ~WineProgramsOfTheTest() { endWinePrograms(prefix_); }
  WineProgramsOfTheTest(const WineProgramsOfTheTest&) = delete;
  WineProgramsOfTheTest& operator=(const WineProgramsOfTheTest&) = delete;

 private:
  std::filesystem::path prefix_;
};

// Runs `command` (wine and its words) in `prefix` to its end, its standard output kept in
// `output`; "" or what went wrong, naming the exit status.
std::string runUnderWine(const std::vector<std::string>& command,
                         const std::filesystem::path& prefix, std::chrono::seconds limit,
                         std::string* output = nullptr);

// Runs `command` with `environment` in a scratch folder of its own, to its end (stopped after
// `limit`, a safety net only).
FinishedRun runInScratchFolder(const std::vector<std::string>& command,
                               const std::vector<std::string>& environment,
                               std::chrono::milliseconds limit);

// The values of the registry key `key` ("HKCU\\Software\\placas") in `prefix`, as `reg export`
// writes them: strings unquoted, "dword:0000abcd" for a number, "" naming the default value.
// Empty when the key is not there.
std::map<std::string, std::string> registryValues(const std::filesystem::path& prefix,
                                                  const std::string& key);

// The Windows form of a folder of this machine ("Z:\tmp\x"), as placas.exe names it.
std::string windowsFolderOf(const std::filesystem::path& folder);

struct WineSessionRun {
  std::string failure;  // "" when the program ran and ended with status 0 or 1
  int status = -1;
  std::string errors;  // standard error, the run's folder written as ROOT and with '/' separators
  std::map<std::string, std::string> files;  // every file left under the folder but the picture
  IndexedPngRead screen;
};

// Runs `command` (the native program, or wine and placas.exe) with `arguments` in
// `root`/a/b, beside the folders "sub" and "carpeta.txt", as the random sessions have it; the
// last screen is kept as `root`/shot.png.
WineSessionRun runInSessionFolder(const std::vector<std::string>& command,
                                  const std::vector<std::string>& arguments,
                                  const std::filesystem::path& root, bool underWine,
                                  std::chrono::seconds limit = std::chrono::seconds(120));

}  // namespace placas::testing

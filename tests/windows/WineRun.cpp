/*
 * Prepares Wine prefixes and runs programs in them for tests. prepareWine must have succeeded for
 * a prefix before the other calls use it: it makes the prefix under a lock and asks for a wine
 * server that outlives single runs. The runners then build a ChildStart, usually with
 * wineEnvironment, wait within a limit and turn the outcome into a message or a result.
 * runInSessionFolder also rewrites paths and line ends, so that a run under Wine compares equal to
 * a native one. State lives on disk, in the prefixes and their lock files, and in this process's
 * personality, which children inherit.
 */
#include "windows/WineRun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/personality.h>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"

namespace placas::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// `from` must not be empty, since an empty text is found at every position and the loop would
// never end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains `from` is not
  // replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Runs a Wine tool to its end; "" or what went wrong.
std::string runWineTool(const std::vector<std::string>& command, const fs::path& prefix,
                        std::chrono::seconds limit) {
  ChildStart start;
  start.command = command;
  // The parent folder, because the prefix itself does not exist until wineboot has made it.
  start.folder = prefix.parent_path();
  start.environment = wineEnvironment(prefix);
  ChildProcess child(start);
  if (!child.startFailure().empty()) return child.startFailure();
  if (!child.waitFor(limit)) {
    child.stop(1s);
    return command.front() + " did not end within " + std::to_string(limit.count()) + " s";
  }
  if (child.exitStatus() != 0) return command.front() + " ended with " + child.howItEnded();
  return "";
}

}  // namespace

fs::path winePrefix() {
  return fs::path(PLACAS_WINE_FOLDER) / "prefix";
}

fs::path windowWinePrefix() {
  return fs::path(PLACAS_WINE_FOLDER) / "window-prefix";
}

fs::path installWinePrefix() {
  return fs::path(PLACAS_WINE_FOLDER) / "install-prefix";
}

fs::path runningInstallWinePrefix() {
  return fs::path(PLACAS_WINE_FOLDER) / "running-install-prefix";
}

fs::path dialogInstallWinePrefix() {
  return fs::path(PLACAS_WINE_FOLDER) / "dialog-install-prefix";
}

fs::path updateInstallWinePrefix() {
  return fs::path(PLACAS_WINE_FOLDER) / "update-install-prefix";
}

fs::path allUsersInstallWinePrefix() {
  return fs::path(PLACAS_WINE_FOLDER) / "all-users-install-prefix";
}

fs::path displayWinePrefix() {
  return fs::path(PLACAS_WINE_FOLDER) / "display-prefix";
}

// Exports the key to a scratch file, turns it into UTF-8 and reads it line by line. A failed
// export of whatever kind, not only a missing key, gives an empty map.
std::map<std::string, std::string> registryValues(const fs::path& prefix, const std::string& key) {
  std::map<std::string, std::string> values;
  ScratchFolder folder;
  const fs::path exported = folder.path() / "key.reg";
  if (!runUnderWine({"wine", "reg", "export", key, windowsFolderOf(exported), "/y"}, prefix, 60s)
           .empty())
    return values;
  // UTF-16 (little-endian, after its mark) as written; every character the key's texts use is
  // in the basic plane.
  const std::string wide = contentsOf(exported);
  std::string text;
  // Starting at 2 skips the byte order mark; a lone byte at the end is ignored.
  for (std::size_t at = 2; at + 1 < wide.size(); at += 2) {
    const unsigned code =
        static_cast<unsigned char>(wide[at]) | static_cast<unsigned char>(wide[at + 1]) << 8;
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      // For ñ the bytes F1 00 give code 0xF1, written as C3 B1.
      text += static_cast<char>(0xc0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      // For the euro sign, code 0x20AC is written as E2 82 AC.
      text += static_cast<char>(0xe0 | code >> 12);
      text += static_cast<char>(0x80 | (code >> 6 & 0x3f));
      text += static_cast<char>(0x80 | (code & 0x3f));
    }
  }
  // Only the key's own values, before the first of its subkeys.
  bool own = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    // A last line without a line end runs to the end of the text; `at` then passes the size and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      // The first bracketed line is the key's own header, the second a subkey's. The export's
      // title line comes before both and is skipped because `own` is still false.
      if (own) break;
      own = true;
      continue;
    }
    if (!own || line.empty()) continue;
    std::string name;
    std::size_t rest = 0;
    if (line.starts_with("@=")) {
      rest = 2;
    } else if (line.starts_with("\"")) {
      // In "Path"="x" the closing quote is at 5, so the name is the 4 characters from 1 and the
      // value starts at 7.
      const std::size_t close = line.find("\"=");
      if (close == std::string::npos) continue;
      name = line.substr(1, close - 1);
      rest = close + 2;
    } else {
      continue;
    }
    std::string value = line.substr(rest);
    if (value.starts_with("\"") && value.ends_with("\"")) {
      std::string unquoted;
      for (std::size_t c = 1; c + 1 < value.size(); ++c) {
        // The export puts a backslash before each backslash or quote in a string, so C:\\x is read
        // as C:\x. The bound keeps the closing quote from being taken as an escaped character.
        if (value[c] == '\\' && c + 2 < value.size()) ++c;
        unquoted += value[c];
      }
      value = unquoted;
    }
    values[name] = value;
  }
  return values;
}

std::string runUnderWine(const std::vector<std::string>& command, const fs::path& prefix,
                         std::chrono::seconds limit, std::string* output) {
  // Declared before the child, so it is destroyed after it, and the output files outlast the
  // process object.
  ScratchFolder folder;
  ChildStart start;
  start.command = command;
  start.folder = folder.path();
  start.output = folder.path() / "out.txt";
  start.errors = folder.path() / "err.txt";
  start.environment = wineEnvironment(prefix);
  ChildProcess child(start);
  if (!child.startFailure().empty()) return child.startFailure();
  if (!child.waitFor(limit)) {
    child.stop(1s);
    // Names the last word of the command, as the first is just "wine".
    return command.back() + " did not end within " + std::to_string(limit.count()) + " s";
  }
  // Filled before the status is looked at, so a caller gets the output of a program that ended
  // with an error too; after a failed start or a timeout it is left untouched.
  if (output != nullptr) *output = contentsOf(folder.path() / "out.txt");
  if (child.exitStatus() != 0)
    return command.back() + " ended with " + child.howItEnded() + ": " +
           contentsOf(folder.path() / "err.txt");
  return "";
}

FinishedRun runInScratchFolder(const std::vector<std::string>& command,
                               const std::vector<std::string>& environment,
                               std::chrono::milliseconds limit) {
  ScratchFolder folder;
  ChildStart start;
  start.command = command;
  start.folder = folder.path();
  start.output = folder.path() / "out.txt";
  start.errors = folder.path() / "err.txt";
  start.environment = environment;
  return runToEnd(start, limit);
}

std::vector<std::string> wineEnvironment(const fs::path& prefix, const std::string& display) {
  // The inherited values go first, so that none competes with those added below and no run reaches
  // the desktop of whoever started the tests.
  std::vector<std::string> environment = environmentWithout(
      {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"});
  environment.emplace_back("WINEPREFIX=" + prefix.string());
  if (!display.empty()) environment.emplace_back("DISPLAY=" + display);
  // Wine's own messages would otherwise mix with the program's standard error, which
  // runInSessionFolder compares with the native run's.
  environment.emplace_back("WINEDEBUG=-all");
  // No .NET nor Gecko to offer to install: a prefix without them is made in seconds.
  environment.emplace_back("WINEDLLOVERRIDES=mscoree,mshtml=");
  return environment;
}

std::vector<std::string> withLanguage(std::vector<std::string> environment,
                                      const std::vector<std::string>& language) {
  std::erase_if(environment, [](const std::string& entry) {
    // The "=" belongs to the match: without it LANG would also match LANGUAGE and any longer name.
    for (const char* name : {"LANG=", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="})
      if (entry.starts_with(name)) return true;
    return false;
  });
  environment.insert(environment.end(), language.begin(), language.end());
  return environment;
}

// Returns the first obstacle found. The file system.reg marks a prefix as made, so later calls
// skip wineboot. The outcome of starting the server is ignored, and only a failure to make the
// prefix is reported.
std::string prepareWine(const fs::path& prefix) {
  // Wine maps the shared user data of every Windows process at one fixed address. Where the
  // address space is laid out at random, a library now and then lands there first, and wine
  // ends at once with status 1 having run nothing (it says why only where WINEDEBUG lets its
  // errors through: "failed to map the shared user data"). The programs these tests start, wine
  // and the native one alike, inherit a fixed layout instead.
  if (const int persona = ::personality(0xffffffff);
      persona != -1 && (persona & ADDR_NO_RANDOMIZE) == 0)
    ::personality(static_cast<unsigned long>(persona) | ADDR_NO_RANDOMIZE);
  if (!fs::exists(PLACAS_WINDOWS_PROGRAM))
    return std::string("no Windows build at ") + PLACAS_WINDOWS_PROGRAM +
           " (scripts/windows makes it)";
  {
    ScratchFolder probe;
    ChildStart start;
    start.command = {"wine", "--version"};
    start.folder = probe.path();
    ChildProcess wine(start);
    // The order counts: waiting makes sense only for a child that started, and its status only
    // once it has ended.
    if (!wine.startFailure().empty() || !wine.waitFor(30s) || wine.exitStatus() != 0)
      return "wine cannot be run (scripts/windows installs it): " +
             (wine.startFailure().empty() ? wine.howItEnded() : wine.startFailure());
  }
  // Needed before the lock, whose file lies in this folder beside the prefix.
  fs::create_directories(prefix.parent_path());
  // One test makes the prefix while the others wait for it.
  const std::string lockPath = prefix.string() + ".lock";
  // Close-on-exec matters here: the wine server started below stays alive, and an inherited
  // descriptor would keep the lock held after this process closes its own.
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return "cannot lock " + lockPath;
  std::string failure;
  if (!fs::exists(prefix / "system.reg"))
    failure = runWineTool({"wine", "wineboot", "-i"}, prefix, 300s);
  // A server that stays between runs: one started for each run would cost seconds. It refuses
  // to start where one runs already, which is as good.
  if (failure.empty()) runWineTool({"wineserver", "-p60"}, prefix, 30s);
  ::close(lock);
  return failure;
}

// The outcome is dropped, as having no server to end is fine. The server ends as well, and with it
// the lingering prepareWine asked for.
void endWinePrograms(const fs::path& prefix) {
  runWineTool({"wineserver", "-k"}, prefix, 30s);
}

// Wine's drive Z: stands for the root folder, so the path must be absolute.
std::string windowsFolderOf(const fs::path& folder) {
  return "Z:" + replaceAll(folder.string(), "/", "\\");
}

WineSessionRun runInSessionFolder(const std::vector<std::string>& command,
                                  const std::vector<std::string>& arguments, const fs::path& root,
                                  bool underWine, std::chrono::seconds limit) {
  WineSessionRun run;
  // Two levels below the root, so that a report named with ".." still lands under `root` and is
  // listed. What an earlier run left in the same root stays, which lets a test save over it.
  const fs::path working = root / "a" / "b";
  fs::create_directories(working / "sub");
  // A folder with a report's ending, so that saving a report named "carpeta" meets a folder in its
  // way.
  fs::create_directories(working / "carpeta.txt");
  ChildStart start;
  start.command = command;
  start.command.insert(start.command.end(), arguments.begin(), arguments.end());
  start.command.insert(start.command.end(), {"--screenshot", (root / "shot.png").string()});
  start.folder = working;
  start.errors = root / "errors.log";
  if (underWine) start.environment = wineEnvironment();
  ChildProcess child(start);
  if (!child.startFailure().empty()) {
    run.failure = child.startFailure();
    return run;
  }
  // A timeout has no message of its own; the status of the stopped child is judged below like any
  // other.
  if (!child.waitFor(limit)) child.stop(1s);
  run.status = child.exitStatus();
  std::string errors = contentsOf(root / "errors.log");
  if (underWine) {
    // The root goes first, while its backslashes are intact: Z:\tmp\w\a becomes ROOT\a, then
    // ROOT/a. With the slashes turned first, this text would no longer be found and the last
    // replacement would leave Z:ROOT/a.
    errors = replaceAll(errors, windowsFolderOf(root), "ROOT");
    errors = replaceAll(errors, "\\", "/");
    errors = replaceAll(errors, "\r\n", "\n");
  }
  // Done for Wine runs too, since the picture's path is passed to them in its native form.
  run.errors = replaceAll(errors, root.string(), "ROOT");
  // Status 1 is a result to compare, such as a report that could not be saved. For other statuses
  // the files and the screen stay empty.
  if (run.status != 0 && run.status != 1) {
    run.failure = child.howItEnded() + ": " + run.errors;
    return run;
  }
  // Removed before the listing, or the log would count as a file the program left.
  fs::remove(root / "errors.log");
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().filename() != "shot.png")
      run.files[fs::relative(entry.path(), root).string()] = contentsOf(entry.path());
  // A picture that cannot be read is told in `screen.error`, not in `failure`, so callers check
  // both.
  run.screen = readIndexedPng((root / "shot.png").string());
  return run;
}

}  // namespace placas::testing

#pragma once
// The Windows program run under Wine beside the native one: a Wine prefix of the tests' own,
// made once (under a lock, since the tests run side by side) with a persistent wine server, and
// runs of placas.exe in a folder, compared with the native program's.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/IndexedPngReading.h"

namespace placas::testing {

// "" when Wine and placas.exe are ready, else why the Wine tests are skipped.
std::string prepareWine();

// The environment of a run under Wine: the tests' prefix, no debugging output, no display.
std::vector<std::string> wineEnvironment();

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

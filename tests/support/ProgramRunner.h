#pragma once
// Runs the real program on the headless screen from a key script, in a folder of its own, and
// gives back what it leaves: the records, the screen and the files written.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/cli/Options.h"
#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"

namespace placas::testing {

struct ProgramRun {
  std::unique_ptr<ScreenDevice> screen = std::make_unique<ScreenDevice>();
  SharedRecords records;
  std::map<std::string, std::string> files;  // name -> contents, of every file left in the folder
  std::size_t keysLeft = 0;                  // keys of the script never read
};

enum class ScriptEnd {
  Esc,         // the program reads Esc when the script runs out, as a headless run does
  CloseWindow  // the window is closed instead: nothing more is read, not even an Esc
};

// The keys are written as in a key file ("1{Enter}G{Enter}"); `options` as the command line
// gives them (--csv); `prepareFolder`, if any, is called with the run's folder before it starts.
ProgramRun runProgramWithKeys(
    std::string_view keyScript, ScriptEnd end = ScriptEnd::Esc, const Options& options = {},
    const std::function<void(const std::filesystem::path&)>& prepareFolder = {});

// A fresh, empty folder under the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return folder; }

 private:
  std::filesystem::path folder;
};

// Compares the screen with the golden image tests/golden/<name>, pixel for pixel and palette
// entry for entry. With PLACAS_UPDATE_GOLDEN set in the environment, writes it instead.
// Returns an empty text when they match, else what differs.
std::string compareWithGolden(const ScreenDevice& screen, const std::string& name);

}  // namespace placas::testing

/*
 * Runs the program from a key script on a headless screen, inside a temporary folder, and compares
 * screens with stored golden images. A run queues the keys, makes its folder the current one, lets
 * the program go until it returns or is closed by exception, then gathers unread keys and written
 * files before the folder is deleted. The current folder belongs to the whole process, so runs
 * must not overlap within one process.
 */
#include "support/ProgramRunner.h"
#include "host/files/FileWriting.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/Program.h"
#include "host/files/IndexedPng.h"
#include "host/keys/KeyScript.h"
#include "platform/Presenter.h"
#include "support/IndexedPngReading.h"

namespace placas::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  // The process id keeps concurrent test processes apart and the counter keeps folders within one
  // process apart: process 4711 gets placas-test-4711-0, then placas-test-4711-1.
  folder = fs::temp_directory_path() /
           ("placas-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left a folder of this name behind.
  fs::remove_all(folder);
  fs::create_directories(folder);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload reports failure without throwing, since an exception leaving a
  // destructor would end the process.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

namespace {

// Closes the window as soon as the program waits with no key left.
class ClosingPresenter : public Presenter {
 public:
  void present(const ScreenDevice&) override {}
  void pumpEvents(ScreenDevice&, bool wait) override {
    // The exception unwinds out of runProgram and is caught in runProgramWithKeys as a normal end.
    if (wait) throw ProgramClosed();
  }
};

}  // namespace

ProgramRun runProgramWithKeys(std::string_view keyScript, ScriptEnd end, const Options& options,
                              const std::function<void(const fs::path&)>& prepareFolder) {
  const KeyScriptResult parsed = parseKeyScript(keyScript);
  if (!parsed.error.empty()) throw std::invalid_argument("bad key script: " + parsed.error);

  ProgramRun run;
  if (options.inDouble) run.records.precision = Precision::Double;
  for (const std::string& key : parsed.keys) run.screen->typeKey(key);

  ScratchFolder folder;
  if (prepareFolder) prepareFolder(folder.path());
  const fs::path home = fs::current_path();
  fs::current_path(folder.path());  // reports go to the current folder
  ClosingPresenter closer;
  if (end == ScriptEnd::CloseWindow) run.screen->attach(&closer);
  try {
    SystemHost host(options.csv, {}, options.note);
    runProgram(*run.screen, run.records, host);
  } catch (const ProgramClosed&) {
  } catch (...) {
    // Restored before unwinding destroys the scratch folder, which would otherwise still be the
    // current one.
    fs::current_path(home);
    throw;
  }
  fs::current_path(home);
  // The screen outlives this call inside the returned run, while the presenter is a local.
  run.screen->attach(nullptr);

  run.keysLeft = run.screen->pendingKeys();
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    run.files[entry.path().filename().string()] = contents.str();
  }
  return run;
}

std::string compareWithGolden(const ScreenDevice& screen, const std::string& name) {
  const std::string path = std::string(PLACAS_GOLDEN_DIR) + "/" + name;
  // Only the variable's presence counts, so even a value of 0 rewrites the image.
  if (std::getenv("PLACAS_UPDATE_GOLDEN") != nullptr) {
    const std::string error = writeIndexedPng(path, screen);
    return error.empty() ? "" : "could not update " + path + ": " + error;
  }
  const IndexedPngRead golden = readIndexedPng(path);
  if (!golden.error.empty()) return golden.error;
  const IndexedImage actual = screenImage(screen);
  std::ostringstream report;
  // The loop below uses one index for both images, which needs equal sizes.
  if (golden.image.width != actual.width || golden.image.height != actual.height) {
    report << "size " << actual.width << "x" << actual.height << " instead of "
           << golden.image.width << "x" << golden.image.height;
    return report.str();
  }
  if (golden.image.palette != actual.palette) report << "the palette differs; ";
  int differing = 0;
  for (std::size_t at = 0; at < actual.indices.size(); ++at) {
    if (actual.indices[at] == golden.image.indices[at]) continue;
    if (differing < 5) {
      // With a width of 640, index 1290 is reported as (10,2).
      report << "(" << at % actual.width << "," << at / actual.width << ") is "
             << int(actual.indices[at]) << " instead of " << int(golden.image.indices[at]) << "; ";
    }
    ++differing;
  }
  if (differing > 0) report << differing << " pixels differ";
  if (!report.str().empty()) {
    const std::string actualPath = (fs::temp_directory_path() / ("actual-" + name)).string();
    writeIndexedPng(actualPath, screen);
    report << " (this run's screen: " << actualPath << ")";
  }
  return report.str();
}

}  // namespace placas::testing

// placas: reads the options, chooses where the screen is shown and runs the program.

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/Program.h"
#include "core/SharedRecords.h"
#include "platform/IndexedPng.h"
#include "platform/KeyScript.h"
#include "platform/Options.h"
#include "platform/Presenter.h"
#include "platform/ScreenDevice.h"
#include "platform/SdlPresenter.h"

namespace {

constexpr int kUsageFault = 2;

// Returns the exit status instead of exiting, so main can report and leave in one statement: 2
// here, against 1 for an exception caught in main.
int refuse(const std::string& why) {
  std::cerr << "placas: " << why << '\n';
  return kUsageFault;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace placas;
  const OptionsResult parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return refuse(parsed.error + " (placas --help lists the options)");
  const Options& options = parsed.options;
  // Help and version are answered before the script and the window, so neither needs a display; a
  // faulty option is still refused first.
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  if (options.version) {
    std::cout << "placas " << PLACAS_VERSION << '\n';
    return 0;
  }

  // The whole script is understood before anything runs, so a fault in it costs nothing.
  KeyScriptResult script;
  if (!options.keyFile.empty()) {
    script = loadKeyScript(options.keyFile);
    if (!script.error.empty()) return refuse(script.error);
  }

  // Declared outside the try block so that it outlives the screen, which is handed its bare
  // pointer; it stays null in a headless run.
  std::unique_ptr<SdlPresenter> window;
  if (!options.headless) {
    std::string why, notice;
    window = SdlPresenter::open({options.scale, options.fullScreen}, why, notice);
    if (window == nullptr) return refuse(why);
    if (!notice.empty()) std::cerr << "placas: " << notice << '\n';
  }

  try {
    ScreenDevice screen;
    SharedRecords records;
    screen.attach(window.get());
    // The script's keys are handed over in order before the program starts.
    for (std::string& key : script.keys) screen.typeKey(std::move(key));
    // The inner try lets a run ended by closing the window still reach the screenshot; another
    // standard exception skips it and gives status 1.
    try {
      runProgram(screen, records, options);
    } catch (const ProgramClosed&) {
      // Closing the window ends the run as Esc does.
    }
    if (!options.screenshot.empty()) {
      const std::string fault = writeIndexedPng(options.screenshot, screen);
      if (!fault.empty()) return refuse(fault);
    }
  } catch (const std::exception& failure) {
    std::cerr << "placas: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}

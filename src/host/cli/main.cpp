// placas: reads the options, chooses where the screen is shown and runs the program.

#include <signal.h>
#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Program.h"
#include "host/cli/Options.h"
#include "host/cli/Translation.h"
#include "host/files/FileWriting.h"
#include "host/files/IndexedPng.h"
#include "host/files/InterruptCleanup.h"
#include "host/files/SafeSave.h"
#include "host/headless/HeadlessPresenter.h"
#include "host/keys/KeyRecorder.h"
#include "host/keys/KeyScript.h"
#include "host/project/ProjectFile.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "platform/Presenter.h"
#include "platform/ScreenDevice.h"
#ifdef __EMSCRIPTEN__
#include "host/page/PageHost.h"
#include "host/page/WebPresenter.h"
using WindowPresenter = placas::WebPresenter;  // the page is the window
#elif defined(_WIN32)
#include "host/win32/Console.h"
#include "host/win32/Win32Presenter.h"
using WindowPresenter = placas::Win32Presenter;
#else
#include "host/window/sdl/SdlPresenter.h"
using WindowPresenter = placas::SdlPresenter;
#endif

namespace {

// The exit statuses: a file that could not be written fails the run, which still goes on to its
// end; a bad command line (or no display) stops it before anything runs.
constexpr int kAllWritten = 0;
constexpr int kWriteFailed = 1;
constexpr int kUsageFault = 2;

// Standard output and error through C's streams: the program uses no C++ stream, so the start-up
// builds none of them. Each text is flushed whole, as a console shown on Windows may buffer both.
void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void sayOnStandardError(const std::string& message) {
  write(stderr, "placas: " + message + '\n');
}

// Whether two names given on the command line are one file: the same device and inode when
// both exist, else the same path once links are followed.
bool sameFile(const std::string& first, const std::string& second) {
#ifndef _WIN32  // (Windows gives no inode numbers here)
  struct stat one, other;
  if (::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0)
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
#endif
  int error = 0;
  std::error_code unknown;
  const auto resolved = [&](const std::string& name) {
    return std::filesystem::absolute(placas::followLinks(name, error), unknown).lexically_normal();
  };
  return resolved(first) == resolved(second);
}

// What --help and --version print; a write that fails (a full disk, a closed output) is said and
// fails the run, as the system's own tools do.
int printAndEnd(const std::string& text) {
  write(stdout, text);
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return kAllWritten;
  const int cause = errno;
  sayOnStandardError(placas::translated("write error: %s", {std::strerror(cause)}));
  return kWriteFailed;
}

// The file a name or standard input (`-`) stands for, when it is a regular one.
std::optional<placas::FileIdentity> regularFile(const std::string& name) {
#ifdef _WIN32  // (Windows gives no inode numbers here)
  (void)name;
  return std::nullopt;
#else
  struct stat status;
  const int found = name == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(name.c_str(), &status);
  if (found != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return placas::FileIdentity{status.st_dev, status.st_ino};
#endif
}

// The C library's memory for the whole run: one arena for every thread, and what is freed kept
// for the next allocation rather than given back. The evaluation's tables, freed as it ends, then
// serve the result panel's screens at once, whose workers would otherwise each map an arena and
// take fresh pages, one fault a page; and giving the tables back would interrupt every core that
// runs a worker. Blocks past 32 MB (the tables of the longest series) are still mappings of their
// own, given back when freed.
void keepFreedMemory() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void ignoreSignalsOfFailedWrites() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// A run refused before it starts. Started for its window with nowhere to say why (from the
// desktop or a double click, on Windows, where no console comes with the program), it says so in
// a message box too; a run without a window never waits for one.
int refuse(const std::string& why, bool windowed) {
  sayOnStandardError(why);
#if defined(_WIN32) && !defined(__EMSCRIPTEN__)
  if (windowed && !placas::standardErrorIsSeen()) placas::showRefusal(why);
#else
  (void)windowed;
#endif
  return kUsageFault;
}

// The failures of a run that went on: each said on standard error as it happens.
struct RunFailures {
  int count = 0;
  void say(const std::string& message) {
    sayOnStandardError(message);
    ++count;
  }
};

// Closes the key record, if still open; a failure to close it is one of the run's failures.
void closeRecord(std::unique_ptr<placas::KeyRecorder>& recorder, RunFailures& failures) {
  if (recorder == nullptr) return;
  if (const std::string fault = recorder->close(); !fault.empty()) failures.say(fault);
  recorder.reset();
}

// Closes the window and the key record and says how the run went. Each failure was said on
// standard error when it happened.
int finishRun(std::unique_ptr<WindowPresenter>& window,
              std::unique_ptr<placas::KeyRecorder>& recorder, RunFailures& failures) {
  if (window != nullptr) failures.count += window->picturesFailed();
#ifdef __EMSCRIPTEN__
  // The page says how the run ended, as a shell would: the record is closed first, so that a
  // failure to close it counts too.
  closeRecord(recorder, failures);
  if (window != nullptr) window->endWith(failures.count == 0 ? kAllWritten : kWriteFailed);
#endif
  window.reset();
  closeRecord(recorder, failures);
  return failures.count == 0 ? kAllWritten : kWriteFailed;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace placas;
  keepFreedMemory();
  setUpTranslation();
#if defined(_WIN32) && !defined(__EMSCRIPTEN__)
  prepareConsole();
#endif
  const OptionsResult parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    const bool headless =
        std::find(argv + 1, argv + argc, std::string_view("--headless")) != argv + argc;
    return refuse(parsed.error + translated(" (placas --help lists the options)"), !headless);
  }
  const Options& options = parsed.options;
  if (options.help) return printAndEnd(usageText());
  if (options.version) return printAndEnd(std::string("placas ") + PLACAS_VERSION + '\n');

  // A reader of standard output or of the key record that goes away is a failed write, said
  // once, never a signal that ends the run; so is a file grown past the size the run may write
  // (ulimit -f), whose save then keeps the earlier file.
  ignoreSignalsOfFailedWrites();

  // A picture that could not be kept would be found missing only at the end of the run.
  if (!options.screenshot.empty()) {
    if (const int error = checkSaveTarget(options.screenshot); error != 0)
      return refuse(translated("cannot write %s: %s",
                               {options.screenshot, translated(describeSaveError(error))}),
                    !options.headless);
    if (!options.recordFile.empty() && sameFile(options.screenshot, options.recordFile))
      return refuse(
          translated("--record and --screenshot name the same file, %s", {options.recordFile}),
          !options.headless);
  }

  // The whole script is understood before anything runs, so a fault in it costs nothing.
  // Kept as the queue keeps them, a byte or two a key.
  KeyQueue script;
  if (!options.keyFile.empty()) {
    if (const KeyScriptResult loaded = loadKeyScript(options.keyFile, script);
        !loaded.error.empty())
      return refuse(describeKeyScriptFault(
                        loaded, [](std::string_view english) { return translated(english); }),
                    !options.headless);
  }
  // Nothing the run writes may be its key script, as no compiler writes over its input: the
  // record and the screenshot are refused here, and the reports when their names are known.
  const std::optional<FileIdentity> scriptFile =
      options.keyFile.empty() ? std::nullopt : regularFile(options.keyFile);
  const auto isScript = [&](const std::string& name) {
    if (name.empty() || name == "-") return false;
    if (options.keyFile != "-") return sameFile(options.keyFile, name);
    return scriptFile.has_value() && regularFile(name) == scriptFile;
  };
  if (isScript(options.recordFile))
    return refuse(translated("--keys and --record name the same file, %s", {options.recordFile}),
                  !options.headless);
  if (isScript(options.screenshot))
    return refuse(
        translated("--keys and --screenshot name the same file, %s", {options.screenshot}),
        !options.headless);

  // A project that cannot be used stops the run before anything is drawn. Its limits that
  // depend on the slab are checked against the thickness the program starts with.
  std::optional<DesignProject> project;
  if (!options.projectFile.empty()) {
    const ProjectFileResult read =
        readProjectFile(options.projectFile, PlateData{}.thickness, todayIso());
    if (!read.read)
      return refuse(describeProjectFault(
                        read.fault, [](std::string_view english) { return translated(english); }),
                    !options.headless);
    project = read.project;
  }

  // Before the window: its library then leaves these signals to us.
  installInterruptCleanup();
  std::unique_ptr<WindowPresenter> window;
  if (!options.headless) {
    std::string why, notice;
#ifdef __EMSCRIPTEN__
    window = WebPresenter::open(why);
#else
    window = WindowPresenter::open(
        {options.scale, options.fullScreen, options.wholeScale, options.inDouble}, why, notice);
#endif
    if (window == nullptr) return refuse(why, !options.headless);
    if (!notice.empty()) sayOnStandardError(notice);
  }

  // Last of the checks, so that a run refused for anything else leaves no record behind.
  std::unique_ptr<KeyRecorder> recorder;
  if (!options.recordFile.empty()) {
    std::string why;
    recorder = KeyRecorder::open(options.recordFile, why);
    if (recorder == nullptr) return refuse(why, !options.headless);
    // Standard input and output, which no name tells apart: the files themselves.
    if (scriptFile.has_value() && recorder->identity() == scriptFile)
      return refuse(translated("--keys and --record name the same file, %s",
                               {options.recordFile == "-" ? translated("standard output")
                                                          : options.recordFile}),
                    !options.headless);
  }

  RunFailures failures;
  try {
    ScreenDevice screen;
    SharedRecords records;
    if (options.inDouble) records.precision = Precision::Double;
#ifdef __EMSCRIPTEN__
    WorkerPool pool(window != nullptr ? WebPresenter::workersStarted() : 0);
#else
    WorkerPool pool(WorkerPool::machineThreads());
    // Every run but the shortest evaluates: its workers start while the screen is made.
    pool.startThreads();
#endif
    HeadlessPresenter headless;
    screen.attach(window != nullptr ? static_cast<Presenter*>(window.get()) : &headless);
    if (recorder != nullptr) {
      screen.watchKeys([&recorder, &failures](std::string_view key) {
        if (const std::string fault = recorder->record(key); !fault.empty()) failures.say(fault);
      });
    }
    screen.typeKeys(std::move(script));
    try {
      const auto sayFailure = [&failures](const std::string& message) { failures.say(message); };
#ifdef __EMSCRIPTEN__
      std::unique_ptr<SystemHost> host =
          window != nullptr ? std::make_unique<PageHost>(options.csv, sayFailure, options.note)
                            : std::make_unique<SystemHost>(options.csv, sayFailure, options.note);
#else
      auto host = std::make_unique<SystemHost>(options.csv, sayFailure, options.note);
      // The window tells of each report in its title, and waits for a file being written.
      host->watchSaves(window != nullptr ? &window->saveWatcher() : nullptr);
#endif
      host->askForWorkbook(options.excel);
      if (recorder != nullptr)
        if (const std::optional<FileIdentity> record = recorder->identity())
          host->keepFile(*record);
      if (scriptFile.has_value()) host->keepScript(*scriptFile);
      if (project) host->setDesignProject(*project);
      runProgram(screen, records, pool, *host);
      if (recorder != nullptr) recorder->takeBackClosingEscape();
      // Keys read from the queue show nothing until the next wait: the last screen is shown
      // as the program leaves it.
      if (window != nullptr) window->present(screen);
    } catch (const ProgramClosed&) {
      // Closing the window ends the run as Esc does.
    }
    if (!options.screenshot.empty()) {
      const std::string fault = writeIndexedPng(options.screenshot, screen);
      if (!fault.empty()) failures.say(fault);
    }
#ifndef __EMSCRIPTEN__
    // Every file is written and closed once the window and the record are; the workers are idle.
    // Ending here leaves the workers to the system rather than waking each to join it, and the
    // screen and the grids to be reclaimed with the process rather than freed page by page.
    std::exit(finishRun(window, recorder, failures));
#endif
  } catch (const std::exception& failure) {
    failures.say(failure.what());
  }
  return finishRun(window, recorder, failures);
}

/*
 * Runs the whole program against scripted or random keys and reports how each session ended. Both
 * entry points lead to runSession, which prepares a scratch folder, attaches a SessionPresenter to
 * the screen and turns a failure or a standard exception into text in the outcome. A SessionWatch
 * adds a time limit, kept by a thread of its own, and a note of the keys typed so far, which is
 * printed if the process dies. One global pointer leads the crash handlers to that note, so only
 * one watch can be served at a time.
 */
#include "robustness/RandomSession.h"
#include "host/files/FileWriting.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include "app/Program.h"
#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"
#include "robustness/SessionModel.h"
#include "robustness/SessionPresenter.h"
#include "support/ProgramRunner.h"

#if defined(__SANITIZE_ADDRESS__)
#define PLACAS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// Nested in its own #if because a compiler without __has_feature could not parse the call, even
// after a false defined().
#define PLACAS_SANITIZED 1
#endif
#endif
#ifdef PLACAS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace placas::testing {

namespace fs = std::filesystem;

using session::keyText;
using session::literalKey;
using session::Planned;
using session::SessionFailure;
using session::SessionPresenter;
using session::SessionRandom;

namespace {

// The current folder for as long as the object lives.
class WorkingFolder {
 public:
  // The old folder is stored before the change. The current folder belongs to the whole process,
  // so sessions cannot run side by side.
  explicit WorkingFolder(const fs::path& folder) : home(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() {
    // A destructor must not throw, so a failed return is dropped.
    std::error_code ignored;
    fs::current_path(home, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path home;
};

SessionOutcome runSession(std::uint64_t seed, SessionRandom* random, std::size_t keyBudget,
                          std::deque<Planned> plan, SessionWatch* watch) {
  SessionOutcome outcome;
  outcome.seed = seed;
  ScratchFolder scratch;
  // Two levels down, so that names climbing out with "../" still land in the scratch folder.
  const fs::path folder = scratch.path() / "a" / "b";
  fs::create_directories(folder / "sub");
  fs::create_directories(folder / "carpeta.txt");
  // Declared after scratch and therefore destroyed first: the process has left the folder before
  // the scratch object goes.
  WorkingFolder inside(folder);

  ScreenDevice screen;
  SharedRecords records;
  SessionPresenter presenter(records, outcome, watch, random, keyBudget, std::move(plan));
  screen.attach(&presenter);
  if (watch != nullptr) watch->begin(seed);
  try {
    SystemHost host;
    runProgram(screen, records, host);
    presenter.programReturned();
  } catch (const SessionFailure& failure) {
    outcome.failure = failure.what;
  } catch (const std::exception& thrown) {
    outcome.failure = std::string("the program threw: ") + thrown.what();
  }
  if (watch != nullptr) watch->end();
  // The presenter is destroyed before the screen, which must not keep a pointer to it.
  screen.attach(nullptr);
  return outcome;
}

// ------------------------------------------------------------------------------------------------
// The crash note. A signal handler or a sanitizer's last call can reach nothing but a global.

std::atomic<const SessionWatch*> watchedSession{nullptr};
// Lets the note out once. After a timeout, watch() prints it and aborts, and the SIGABRT handler
// then finds this already set.
std::atomic<bool> notePrinted{false};

void printWatchedNote() {
  if (const SessionWatch* watch = watchedSession.load()) watch->printNote();
}

#ifndef PLACAS_SANITIZED
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> previousActions{};

// The signal stays blocked while its handler runs, so the one raised here arrives on return and,
// with the default action restored, ends the process with the original signal.
extern "C" void onFatalSignal(int signal) {
  printWatchedNote();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}
#endif

}  // namespace

SessionOutcome runRandomSession(std::uint64_t seed, SessionWatch* watch) {
  SessionRandom random(seed);
  // Drawn from the same generator as the session, so the seed alone fixes both; another draw
  // before it would change what every seed does.
  const auto keyBudget = static_cast<std::size_t>(random.between(100, 400));
  return runSession(seed, &random, keyBudget, {}, watch);
}

SessionOutcome replaySession(const std::vector<std::string>& keys, SessionWatch* watch) {
  std::deque<Planned> plan;
  for (const std::string& key : keys) plan.push_back(literalKey(key));
  return runSession(0, nullptr, keys.size(), std::move(plan), watch);
}

std::string keyScriptOf(const std::vector<std::string>& keys) {
  std::string script;
  for (const std::string& key : keys) script += keyText(key);
  return script;
}

std::string describeFailure(const SessionOutcome& outcome) {
  std::ostringstream text;
  text << "random session with seed " << outcome.seed << " failed after " << outcome.keys.size()
       << " keys: " << outcome.failure << "\nkeys: " << keyScriptOf(outcome.keys)
       << "\nto run it again: PLACAS_RANDOM_SEED=" << outcome.seed
       << " PLACAS_RANDOM_SESSIONS=1 placas_tests --gtest_filter='RandomSessionTest.*'"
       << "\nor the program itself, from a folder a/b that holds the folders sub and "
          "carpeta.txt: placas --headless --keys <a file with the keys above>";
  return text.str();
}

// The global is set before the handlers that read it, and the thread starts last, once everything
// is in place.
SessionWatch::SessionWatch(std::chrono::seconds limit) : limit(limit) {
  notePrinted = false;
  watchedSession = this;
#ifdef PLACAS_SANITIZED
  __sanitizer_set_death_callback(&printWatchedNote);
#else
  for (std::size_t s = 0; s < kFatalSignals.size(); ++s) {
    struct sigaction action {};
    action.sa_handler = &onFatalSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(kFatalSignals[s], &action, &previousActions[s]);
  }
#endif
  watcher = std::thread([this] { watch(); });
}

// stopping is set under the lock so that the thread cannot miss the wake-up between its test and
// its wait. The handlers go before the pointer they use.
SessionWatch::~SessionWatch() {
  {
    const std::lock_guard lock(guard);
    stopping = true;
  }
  wake.notify_all();
  watcher.join();
#ifdef PLACAS_SANITIZED
  __sanitizer_set_death_callback(nullptr);
#else
  for (std::size_t s = 0; s < kFatalSignals.size(); ++s)
    ::sigaction(kFatalSignals[s], &previousActions[s], nullptr);
#endif
  watchedSession = nullptr;
}

void SessionWatch::begin(std::uint64_t seed) {
  {
    const std::lock_guard lock(guard);
    running = true;
    deadline = std::chrono::steady_clock::now() + limit;
    note = "\nrandom session with seed " + std::to_string(seed) +
           " did not finish; its keys so far:\n";
  }
  wake.notify_all();
}

// Does not move the deadline: the limit covers the session, not each key.
void SessionWatch::typed(std::string_view key) {
  const std::lock_guard lock(guard);
  note += key;
}

// Needs no wake-up; the thread finds running false when its wait runs out.
void SessionWatch::end() {
  const std::lock_guard lock(guard);
  running = false;
}

// Takes no lock, since a crash inside typed() would leave guard held and block here forever.
void SessionWatch::printNote() const {
  if (notePrinted.exchange(true)) return;
  // The process is dying, perhaps in the middle of typed(): the note is written as it stands,
  // without allocating.
  const std::string_view text = note;
  std::size_t at = 0;
  while (at < text.size()) {
    // write may take only part of the text, so the loop goes on from where it stopped.
    const ssize_t written = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (written <= 0) break;
    at += static_cast<std::size_t>(written);
  }
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
}

void SessionWatch::watch() {
  std::unique_lock lock(guard);
  while (!stopping) {
    if (!running) {
      wake.wait(lock);
      continue;
    }
    // Kept to tell sessions apart: if begin() sets a new deadline while the old one runs out, the
    // two differ and the loop waits again.
    const auto until = deadline;
    if (wake.wait_until(lock, until) == std::cv_status::timeout && running && !stopping &&
        deadline == until) {
      note += "\n(it ran for more than " + std::to_string(limit.count()) + " s)";
      lock.unlock();
      printNote();
      std::abort();
    }
  }
}

}  // namespace placas::testing

// The built program in its real window, on an X server of the test's own, typed into by xdotool:
// the keys act exactly as the same keys in a headless run, keys typed while an evaluation runs
// are read after it and in order, and closing the window during one ends the program at once.
//
// Keys reach the window as a user's would: xdotool types through the XTEST extension into the
// window holding the input focus. There is no window manager, so `windowactivate` (which asks
// one) fails; `windowfocus` gives the window the focus itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/IndexedPngReading.h"
#include "support/ProgramRunner.h"
#include "support/VirtualDisplay.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::IndexedPngRead;
using testing::readIndexedPng;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::ChildStart;
using testing::contentsOf;

// Divisions and terms of the evaluation that keys are typed during. It must outlast the typing
// and the checks around it (a few tenths of a second) in every build, and it runs twice (window
// and headless): at 250 it takes some 8 s of processor time in a release build, spread over the
// cores. Three digits, so that they overwrite the whole field.
constexpr std::string_view kTypedDuringSize = "250";
// Divisions and terms of the evaluation closed midway: minutes long in any build, so that ending
// within kPromptEnd can only come from the close.
constexpr std::string_view kClosedDuringSize = "600";
constexpr auto kPromptEnd = 2s;

// A safety net only: a run that hangs is ended and fails the test.
constexpr auto kRunLimit = 10min;
constexpr auto kWindowLimit = 30s;
// Once an evaluation has ended, keys already typed are read in no time.
constexpr auto kAfterEvaluation = 10s;
constexpr auto kPause = 150ms;  // between the keys of a user typing at ease

// The plate's divisions and terms set to `size`, then the rectangular load with its preset
// values, all but the Enter that ends its last field and starts the evaluation.
std::string rectangularLoadOn(std::string_view size) {
  const std::string n(size);
  return "D" + n + "{Enter}I" + n + "{Enter}2{Enter}{Enter}{Enter}{Enter}";
}

// Where two files differ, or "" when they are the same. Reports run to megabytes: only the first
// differing line is shown.
std::string textDifference(const std::string& window, const std::string& headless) {
  if (window == headless) return "";
  const auto mismatch =
      std::mismatch(window.begin(), window.end(), headless.begin(), headless.end());
  const std::size_t at = static_cast<std::size_t>(mismatch.first - window.begin());
  const std::size_t lineStart = window.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
  const auto lineAt = [from](const std::string& text) {
    return text.substr(from, text.find('\n', from) - from);
  };
  std::ostringstream report;
  report << window.size() << " bytes against " << headless.size() << "; first difference at byte "
         << at << ", in the line \"" << lineAt(window) << "\" against \"" << lineAt(headless)
         << "\"";
  return report.str();
}

// A pixel or palette entry that differs, or "" when the screenshots are the same.
std::string screenshotDifference(const fs::path& window, const fs::path& headless) {
  const IndexedPngRead a = readIndexedPng(window.string());
  const IndexedPngRead b = readIndexedPng(headless.string());
  if (!a.error.empty()) return "window run: " + a.error;
  if (!b.error.empty()) return "headless run: " + b.error;
  std::ostringstream report;
  if (a.image.width != b.image.width || a.image.height != b.image.height)
    report << "size " << a.image.width << "x" << a.image.height << " against " << b.image.width
           << "x" << b.image.height << "; ";
  if (a.image.palette != b.image.palette) report << "the palettes differ; ";
  if (a.image.indices.size() == b.image.indices.size()) {
    std::size_t differing = 0;
    for (std::size_t at = 0; at < a.image.indices.size(); ++at) {
      if (a.image.indices[at] == b.image.indices[at]) continue;
      if (differing++ == 0)
        report << "first at (" << at % a.image.width << "," << at / a.image.width
               << "): " << int(a.image.indices[at]) << " against " << int(b.image.indices[at])
               << "; ";
    }
    if (differing > 0) report << differing << " pixels differ";
  }
  return report.str();
}

class RealWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = std::make_unique<testing::VirtualDisplay>(scratch.path());
    if (!display->startFailure().empty())
      GTEST_SKIP() << "no X server for the window: " << display->startFailure();
    fs::create_directories(windowFolder());
    fs::create_directories(headlessFolder());
  }

  fs::path windowFolder() const { return scratch.path() / "window"; }
  fs::path headlessFolder() const { return scratch.path() / "headless"; }

  // The program in its window, working in the window folder, writing shot.png there at the end.
  // The leak checker of a sanitizer build is off in it: SDL and the X and GL libraries it loads
  // keep allocations until exit (some in libraries already unloaded, beyond any suppression).
  // The program's own code is leak-checked by the headless runs, which take the same paths.
  void startInWindow() {
    ChildStart start;
    start.command = {PLACAS_BINARY, "--screenshot", "shot.png"};
    start.folder = windowFolder();
    start.output = scratch.path() / "window-out.txt";
    start.errors = scratch.path() / "window-err.txt";
    std::vector<std::string> environment = display->environment();
    bool sanitizerOptions = false;
    for (std::string& entry : environment) {
      if (!entry.starts_with("ASAN_OPTIONS=")) continue;
      entry += ":detect_leaks=0";
      sanitizerOptions = true;
    }
    if (!sanitizerOptions) environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    start.environment = environment;
    program = std::make_unique<ChildProcess>(start);
    ASSERT_EQ(program->startFailure(), "");
  }

  std::string programErrors() const { return contentsOf(scratch.path() / "window-err.txt"); }

  // Waits for the program's window to be shown and gives it the keyboard focus.
  void focusWindow() {
    const auto giveUp = std::chrono::steady_clock::now() + kWindowLimit;
    while (window == 0) {
      ASSERT_TRUE(program->running()) << "the program ended (" << program->howItEnded()
                                      << ") before showing its window: " << programErrors();
      ASSERT_TRUE(std::chrono::steady_clock::now() < giveUp)
          << "no window within " << kWindowLimit.count() << " s";
      const testing::XdotoolRun found =
          display->xdotool({"search", "--onlyvisible", "--name", "^Calculo de placas$"});
      if (found.status == 0)
        window = std::stoul(found.out);
      else
        std::this_thread::sleep_for(50ms);
    }
    const testing::XdotoolRun focused =
        display->xdotool({"windowfocus", "--sync", std::to_string(window)});
    ASSERT_EQ(focused.status, 0) << focused.err;
  }

  // Types the keys of a key script into the focused window: text through `xdotool type`, {Enter}
  // and {Esc} through `xdotool key`, with `pause` after each.
  void typeInWindow(std::string_view script, std::chrono::milliseconds pause) {
    std::string text;
    const auto typeText = [&] {
      if (text.empty()) return;
      const testing::XdotoolRun typed = display->xdotool({"type", "--delay", "20", "--", text});
      EXPECT_EQ(typed.status, 0) << "typing " << text << ": " << typed.err;
      text.clear();
      std::this_thread::sleep_for(pause);
    };
    for (std::size_t at = 0; at < script.size(); ++at) {
      if (script[at] != '{') {
        text += script[at];
        continue;
      }
      typeText();
      const std::size_t close = script.find('}', at);
      const std::string_view name = script.substr(at + 1, close - at - 1);
      const char* keysym = name == "Enter" ? "Return" : name == "Esc" ? "Escape" : nullptr;
      ASSERT_NE(keysym, nullptr) << "no X key for {" << name << "}";
      const testing::XdotoolRun pressed = display->xdotool({"key", keysym});
      EXPECT_EQ(pressed.status, 0) << "pressing " << keysym << ": " << pressed.err;
      std::this_thread::sleep_for(pause);
      at = close;
    }
    typeText();
  }

  // The processor time the program uses over 100 ms: a tenth of a second or more (one core or
  // several) while it evaluates, none while it waits for a key, asleep in the window's event
  // wait. -1 once it has ended.
  double processorUse() const {
    const double before = program->processorSeconds();
    std::this_thread::sleep_for(100ms);
    const double after = program->processorSeconds();
    return before < 0 || after < 0 ? -1 : after - before;
  }
  static constexpr double kEvaluating = 0.03;
  static constexpr double kWaiting = 0.01;

  bool evaluating() const { return processorUse() >= kEvaluating; }

  // Waits until the program is seen evaluating; false if it ends first or never does.
  bool waitUntilEvaluating(std::chrono::seconds limit) const {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < giveUp) {
      const double use = processorUse();
      if (use < 0) return false;
      if (use >= kEvaluating) return true;
    }
    return false;
  }

  // Waits until the program is seen waiting for a key, or has ended.
  bool waitUntilWaiting(std::chrono::seconds limit) const {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < giveUp) {
      if (processorUse() <= kWaiting) return true;
    }
    return false;
  }

  // Waits for the program to end by itself, in `limit`, with exit status 0.
  void waitForTheEnd(std::chrono::seconds limit, std::string_view otherwise) {
    if (!program->waitFor(limit)) {
      program->stop(1s);
      FAIL() << otherwise << " (still running after " << limit.count() << " s)";
    }
    EXPECT_EQ(program->exitStatus(), 0) << program->howItEnded() << ": " << programErrors();
  }

  // Starts the program in its window and types the rectangular load on a plate of `size`; returns
  // once the evaluation is seen under way. The last Enter is typed alone, once the program waits
  // in the last field, so that nothing else it does can pass for the evaluation.
  void startEvaluationInWindow(std::string_view size) {
    ASSERT_NO_FATAL_FAILURE(startInWindow());
    ASSERT_NO_FATAL_FAILURE(focusWindow());
    ASSERT_NO_FATAL_FAILURE(typeInWindow(rectangularLoadOn(size), kPause));
    ASSERT_TRUE(waitUntilWaiting(kWindowLimit)) << "the program never waited in the last field";
    ASSERT_NO_FATAL_FAILURE(typeInWindow("{Enter}", 0ms));
    ASSERT_TRUE(waitUntilEvaluating(kWindowLimit)) << "the evaluation did not start";
  }

  // The same keys headless, in the headless folder, writing shot.png there.
  void runHeadless(const std::string& script) {
    std::ofstream(headlessFolder() / "keys.txt", std::ios::binary) << script;
    ChildStart start;
    start.command = {PLACAS_BINARY, "--headless", "--keys", "keys.txt", "--screenshot", "shot.png"};
    start.folder = headlessFolder();
    start.errors = scratch.path() / "headless-err.txt";
    ChildProcess headless(start);
    ASSERT_EQ(headless.startFailure(), "");
    ASSERT_TRUE(headless.waitFor(kRunLimit)) << "the headless run did not end";
    ASSERT_EQ(headless.exitStatus(), 0)
        << headless.howItEnded() << ": " << contentsOf(scratch.path() / "headless-err.txt");
  }

  // Both runs left the same files (keys.txt aside), byte for byte, and the same last screen.
  void expectTheSameEnd() {
    std::vector<std::string> windowFiles, headlessFiles;
    for (const auto& entry : fs::directory_iterator(windowFolder()))
      windowFiles.push_back(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(headlessFolder()))
      if (entry.path().filename() != "keys.txt")
        headlessFiles.push_back(entry.path().filename().string());
    std::sort(windowFiles.begin(), windowFiles.end());
    std::sort(headlessFiles.begin(), headlessFiles.end());
    EXPECT_EQ(windowFiles, headlessFiles);
    for (const std::string& name : headlessFiles) {
      if (name == "shot.png") continue;
      EXPECT_EQ(
          textDifference(contentsOf(windowFolder() / name), contentsOf(headlessFolder() / name)),
          "")
          << name;
    }
    EXPECT_EQ(screenshotDifference(windowFolder() / "shot.png", headlessFolder() / "shot.png"), "");
  }

  testing::ScratchFolder scratch;
  std::unique_ptr<testing::VirtualDisplay> display;
  std::unique_ptr<ChildProcess> program;
  unsigned long window = 0;
};

TEST_F(RealWindowTest, KeysTypedInTheWindowActAsInAHeadlessRun) {
  // A uniform load evaluated and shown, its report written under the preset name, then Esc.
  const std::string keys = "1{Enter}G{Enter}{Esc}";
  ASSERT_NO_FATAL_FAILURE(startInWindow());
  ASSERT_NO_FATAL_FAILURE(focusWindow());
  ASSERT_NO_FATAL_FAILURE(typeInWindow(keys, kPause));
  ASSERT_NO_FATAL_FAILURE(waitForTheEnd(kWindowLimit, "the program did not end at Esc"));
  ASSERT_NO_FATAL_FAILURE(runHeadless(keys));

  ASSERT_TRUE(fs::exists(headlessFolder() / "prueba.txt"));
  expectTheSameEnd();
}

TEST_F(RealWindowTest, KeysTypedDuringAnEvaluationAreReadAfterItInOrder) {
  // During the evaluation: the report name edited to "informe", Enter, and Esc. Read in order
  // after it, they write informe.txt with the finished results and end the program; a key lost,
  // read out of order or taken by the evaluation leaves another file, or none, or another screen.
  const std::string during = "Ginforme{Enter}{Esc}";
  ASSERT_NO_FATAL_FAILURE(startEvaluationInWindow(kTypedDuringSize));
  ASSERT_NO_FATAL_FAILURE(typeInWindow(during, 0ms));
  ASSERT_TRUE(evaluating()) << "the evaluation ended before the keys were all typed; a longer "
                               "one (kTypedDuringSize) is needed on this machine";
  ASSERT_TRUE(waitUntilWaiting(kRunLimit)) << "the evaluation did not end";
  ASSERT_NO_FATAL_FAILURE(waitForTheEnd(
      kAfterEvaluation, "the keys typed during the evaluation did not all come through"));
  ASSERT_NO_FATAL_FAILURE(runHeadless(rectangularLoadOn(kTypedDuringSize) + "{Enter}" + during));

  ASSERT_TRUE(fs::exists(headlessFolder() / "informe.txt"));
  expectTheSameEnd();
}

TEST_F(RealWindowTest, ClosingTheWindowDuringAnEvaluationEndsTheProgramPromptly) {
  ASSERT_NO_FATAL_FAILURE(startEvaluationInWindow(kClosedDuringSize));
  ASSERT_EQ(display->askToClose(window), "");
  const bool ended = program->waitFor(kPromptEnd);
  if (!ended) program->stop(1s);
  ASSERT_TRUE(ended) << "still running " << kPromptEnd.count() << " s after the window was closed";
  // Closed as with Esc: a normal end, which keeps the last screen as asked.
  EXPECT_EQ(program->exitStatus(), 0) << program->howItEnded() << ": " << programErrors();
  const IndexedPngRead shot = readIndexedPng((windowFolder() / "shot.png").string());
  EXPECT_EQ(shot.error, "");
  EXPECT_EQ(shot.image.width, 640);
}

}  // namespace
}  // namespace placas

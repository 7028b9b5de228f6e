// What the program's real window shows, read back from the X server with xwd: the screen at a
// whole scale, centred, black around it, at every size the window takes (opened on screens of
// several sizes, at a scale asked for, resized below its minimum, in full screen) with
// --escala-entera or where a whole scale fits to within 10 %; between two whole scales the screen
// filling the window, scaled sharp, every pixel's centre its colour; and the keys
// that belong to the window (F11, Alt+Enter, F12) never reaching the program. The expected
// pictures are the headless screenshots after the same keys: of the built program where the keys
// leave it in its command loop (where the Esc that ends a headless run changes nothing), of the
// program run in this process, stopped where its keys run out, in the middle of a field.
//
// Set PLACAS_KEEP_CAPTURES to a folder to keep every picture the window was last seen showing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/window/WindowIcon.h"
#include "support/ChildProcess.h"
#include "support/IndexedPngReading.h"
#include "support/ProgramRunner.h"
#include "support/ScaledScreenCheck.h"
#include "support/VirtualDisplay.h"
#include "support/WindowCapture.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::IndexedPngRead;
using testing::readIndexedPng;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::ChildStart;
using testing::contentsOf;
using testing::DisplayShape;
using testing::RgbImage;

// Safety nets only: a window shows a new picture, or its title, within milliseconds.
constexpr auto kShowLimit = 10s;
constexpr auto kRunLimit = 60s;
constexpr char kTitle[] = "Calculo de placas";

bool sameImage(const IndexedImage& a, const IndexedImage& b) {
  return a.width == b.width && a.height == b.height && a.indices == b.indices &&
         a.palette == b.palette;
}

class RealWindowShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(windowFolder());
    fs::create_directories(headlessFolder());
  }

  // Starts the X server; the test is skipped, with the reason, where none can start.
  void startDisplay(DisplayShape shape) {
    display = std::make_unique<testing::VirtualDisplay>(scratch.path(), shape);
    if (!display->startFailure().empty())
      GTEST_SKIP() << "no X server for the window: " << display->startFailure();
    ASSERT_EQ(display->windowManagerFailure(), "");
  }

  fs::path windowFolder() const { return scratch.path() / "window"; }
  fs::path headlessFolder() const { return scratch.path() / "headless"; }
  std::string programErrors() const { return contentsOf(scratch.path() / "window-err.txt"); }

  // The program in its window, in the window folder, until its window is shown and focused.
  // The leak checker of a sanitizer build is off in it, as in the other real-window tests: SDL
  // and the X libraries keep allocations until exit.
  void startInWindow(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& moreEnvironment = {}) {
    ChildStart start;
    start.command = {PLACAS_BINARY};
    start.command.insert(start.command.end(), arguments.begin(), arguments.end());
    start.folder = windowFolder();
    start.errors = scratch.path() / "window-err.txt";
    std::vector<std::string> environment = display->environment();
    std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
    for (auto entry = environment.begin(); entry != environment.end(); ++entry) {
      if (!entry->starts_with("ASAN_OPTIONS=")) continue;
      sanitizer = *entry + ":detect_leaks=0";
      environment.erase(entry);
      break;
    }
    environment.push_back(sanitizer);
    environment.insert(environment.end(), moreEnvironment.begin(), moreEnvironment.end());
    start.environment = environment;
    program = std::make_unique<ChildProcess>(start);
    ASSERT_EQ(program->startFailure(), "");

    const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
    while (window == 0) {
      ASSERT_TRUE(program->running()) << "the program ended (" << program->howItEnded()
                                      << ") before showing its window: " << programErrors();
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "no window shown";
      // The title of a run in single or in double precision (its accent matched by any bytes:
      // xdotool's expression reads bytes, not characters).
      const testing::XdotoolRun found =
          display->xdotool({"search", "--onlyvisible", "--name",
                            std::string("^") + kTitle + "( \\(doble precisi.+n\\))?$"});
      if (found.status == 0)
        window = std::stoul(found.out);
      else
        std::this_thread::sleep_for(20ms);
    }
    const testing::XdotoolRun focused =
        display->xdotool({"windowfocus", "--sync", std::to_string(window)});
    ASSERT_EQ(focused.status, 0) << focused.err;
  }

  // `xdotool type` for text, `xdotool key` for a key by its X name ("F11", "alt+Return").
  void type(const std::string& text) {
    const testing::XdotoolRun typed = display->xdotool({"type", "--delay", "20", "--", text});
    ASSERT_EQ(typed.status, 0) << typed.err;
  }
  void press(const std::string& key) {
    const testing::XdotoolRun pressed = display->xdotool({"key", key});
    ASSERT_EQ(pressed.status, 0) << key << ": " << pressed.err;
  }

  // The screen in the middle of a field after `keys`, as a headless screenshot would have it.
  static IndexedImage screenStoppedAfter(const std::string& keys) {
    const testing::ProgramRun run =
        testing::runProgramWithKeys(keys, testing::ScriptEnd::CloseWindow);
    EXPECT_EQ(run.keysLeft, 0u);
    return screenImage(*run.screen);
  }

  // The built program's headless screenshot after `keys` (and the Esc that ends the run), with
  // its report and other files left beside it.
  IndexedImage headlessScreen(const std::string& keys) {
    fs::remove_all(headlessFolder());
    fs::create_directories(headlessFolder());
    std::ofstream(headlessFolder() / "keys.txt", std::ios::binary) << keys;
    ChildStart start;
    start.command = {PLACAS_BINARY, "--headless", "--keys", "keys.txt", "--screenshot", "shot.png"};
    start.folder = headlessFolder();
    start.errors = scratch.path() / "headless-err.txt";
    ChildProcess headless(start);
    EXPECT_EQ(headless.startFailure(), "");
    EXPECT_TRUE(headless.waitFor(kRunLimit)) << "the headless run did not end";
    EXPECT_EQ(headless.exitStatus(), 0) << contentsOf(scratch.path() / "headless-err.txt");
    const IndexedPngRead shot = readIndexedPng((headlessFolder() / "shot.png").string());
    EXPECT_EQ(shot.error, "");
    return shot.image;
  }

  // Waits until the window shows `screen` at `scale` with its corner at (x, y) of a window of
  // `width` x `height`, black elsewhere; fails with what it shows at the end of the wait.
  void expectShown(const IndexedImage& screen, int width, int height, int scale, int x, int y) {
    const RgbImage expected = testing::placedScreen(screen, width, height, scale, x, y);
    const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
    std::string difference;
    RgbImage shown;
    for (;;) {
      // A window being mapped again, or framed, by the window manager cannot be read for a
      // moment: that is tried again like a picture not yet shown.
      const testing::XwdRead captured = display->capture(window);
      if (captured.error.empty()) {
        shown = captured.image;
        difference = testing::pictureDifference(shown, expected);
      } else {
        difference = "cannot read the window: " + captured.error;
      }
      if (difference.empty() || std::chrono::steady_clock::now() > giveUp) break;
      std::this_thread::sleep_for(50ms);
    }
    keepCapture(shown);
    EXPECT_EQ(difference, "") << "expected the screen at scale " << scale << " at (" << x << ","
                              << y << ") of " << width << " x " << height;
  }

  // Waits until the window, of `width` x `height`, shows `screen` scaled sharp in `box`, black
  // around it; fails with what it shows at the end of the wait.
  void expectSharp(const IndexedImage& screen, int width, int height, testing::ScreenBox box) {
    const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
    std::string faults;
    RgbImage shown;
    for (;;) {
      const testing::XwdRead captured = display->capture(window);
      if (!captured.error.empty()) {
        faults = "cannot read the window: " + captured.error;
      } else if (captured.image.width != width || captured.image.height != height) {
        shown = captured.image;
        faults = "the window shows " + std::to_string(shown.width) + " x " +
                 std::to_string(shown.height) + " pixels";
      } else {
        shown = captured.image;
        faults = testing::scaledScreenFaults(shown, screen, box);
        if (faults.empty()) faults = blackOutside(shown, box);
      }
      if (faults.empty() || std::chrono::steady_clock::now() > giveUp) break;
      std::this_thread::sleep_for(50ms);
    }
    keepCapture(shown);
    EXPECT_EQ(faults, "") << "expected the screen scaled sharp to " << box.width << " x "
                          << box.height << " at (" << box.x << "," << box.y << ") of " << width
                          << " x " << height;
  }

  static std::string blackOutside(const RgbImage& shown, testing::ScreenBox box) {
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        if (x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height) continue;
        const std::uint8_t* p = &shown.rgb[(static_cast<std::size_t>(y) * shown.width + x) * 3];
        if ((p[0] | p[1] | p[2]) != 0)
          return "a pixel outside the screen is not black, at (" + std::to_string(x) + "," +
                 std::to_string(y) + ")";
      }
    return "";
  }

  // With PLACAS_KEEP_CAPTURES set, the picture is kept there as a PNG.
  void keepCapture(const RgbImage& shown) {
    const char* keep = std::getenv("PLACAS_KEEP_CAPTURES");
    if (keep == nullptr || *keep == '\0' || shown.width == 0) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path kept =
        fs::path(keep) / (std::string(test->name()) + "-" + std::to_string(++captures) + ".png");
    fs::create_directories(kept.parent_path());
    EXPECT_EQ(testing::writeRgbPng(kept, shown), "");
  }

  testing::WindowGeometry geometry() {
    const testing::WindowGeometry got = display->geometry(window);
    EXPECT_EQ(got.error, "");
    return got;
  }

  // Waits until the window's corner is at (x, y) of the screen: a window manager places a
  // window back in moves of its own, which need not come with the window's new picture.
  void expectPlacedAt(int x, int y) {
    const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
    testing::WindowGeometry got = display->geometry(window);
    while ((!got.error.empty() || got.x != x || got.y != y) &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(50ms);
      got = display->geometry(window);
    }
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.x, x) << "the window is at (" << got.x << "," << got.y << ")";
    EXPECT_EQ(got.y, y) << "the window is at (" << got.x << "," << got.y << ")";
  }

  // Waits until the window's title is `title`.
  void expectTitle(const std::string& title) {
    const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
    std::string shown;
    while (std::chrono::steady_clock::now() < giveUp) {
      const testing::XdotoolRun named = display->xdotool({"getwindowname", std::to_string(window)});
      shown = named.out.substr(0, named.out.find('\n'));
      if (shown == title) return;
      std::this_thread::sleep_for(50ms);
    }
    FAIL() << "the title is \"" << shown << "\", not \"" << title << "\"";
  }

  // Esc, then the program ends by itself with `status`: 0, or 1 when a picture failed.
  void endWithEsc(int status = 0) {
    ASSERT_NO_FATAL_FAILURE(press("Escape"));
    if (!program->waitFor(kRunLimit)) {
      program->stop(1s);
      FAIL() << "the program did not end at Esc";
    }
    EXPECT_EQ(program->exitStatus(), status) << program->howItEnded() << ": " << programErrors();
  }

  testing::ScratchFolder scratch;
  std::unique_ptr<testing::VirtualDisplay> display;
  std::unique_ptr<ChildProcess> program;
  unsigned long window = 0;
  int captures = 0;
};

TEST_F(RealWindowShowTest, TheScreenIsShownWholeAtEverySizeTheWindowTakes) {
  struct Case {
    const char* what;
    DisplayShape shape;
    std::vector<std::string> arguments;
    std::optional<std::pair<int, int>> resizedTo;  // by xdotool, as a user drags the corner
    int width, height;                             // of the window, after any resize
    int scale, x, y;                               // of the screen in it
    std::optional<std::pair<int, int>> at;         // where the window opens, when it is centred
    std::string errors;
  };
  const Case cases[] = {
      {"the largest scale that fits", {1280, 1024}, {}, {}, 1280, 960, 2, 0, 0, {{0, 32}}, ""},
      {"a 1366 x 768 screen, --escala-entera",
       {1366, 768},
       {"--escala-entera"},
       {},
       640,
       480,
       1,
       0,
       0,
       {{363, 144}},
       ""},
      {"a 1366 x 768 screen, with a window manager, --escala-entera",
       {1366, 768, true},
       {"--escala-entera"},
       {},
       640,
       480,
       1,
       0,
       0,
       {},
       ""},
      {"--scale 1", {1280, 1024}, {"--scale", "1"}, {}, 640, 480, 1, 0, 0, {{320, 272}}, ""},
      {"--scale 3 too large for the screen",
       {1366, 768},
       {"--scale", "3"},
       {},
       640,
       480,
       1,
       0,
       0,
       {{363, 144}},
       "placas: --scale 3 does not fit the screen (1366 x 768 usable): the window opens at "
       "scale 1\n"},
      {"made smaller than the screen", {1280, 1024}, {}, {{500, 375}}, 640, 480, 1, 0, 0, {}, ""},
      {"made smaller than the screen, with a window manager",
       {1280, 1024, true},
       {"--scale", "1"},
       {{320, 240}},
       640,
       480,
       1,
       0,
       0,
       {},
       ""},
      {"between two scales, --escala-entera",
       {1280, 1024},
       {"--escala-entera"},
       {{1100, 900}},
       1100,
       900,
       1,
       230,
       210,
       {},
       ""},
      {"--fullscreen", {1280, 1024, true}, {"--fullscreen"}, {}, 1280, 1024, 2, 0, 32, {}, ""},
      {"--fullscreen --escala-entera without a window manager",
       {1366, 768},
       {"--fullscreen", "--escala-entera"},
       {},
       1366,
       768,
       1,
       363,
       144,
       {{0, 0}},
       ""},
  };
  std::optional<IndexedImage> startScreen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window = 0;
    program.reset();
    display.reset();
    ASSERT_NO_FATAL_FAILURE(startDisplay(c.shape));
    if (IsSkipped()) return;
    if (!startScreen) startScreen = headlessScreen("");
    ASSERT_NO_FATAL_FAILURE(startInWindow(c.arguments));
    if (c.resizedTo) {
      const testing::XdotoolRun resized = display->xdotool({"windowsize", std::to_string(window),
                                                            std::to_string(c.resizedTo->first),
                                                            std::to_string(c.resizedTo->second)});
      ASSERT_EQ(resized.status, 0) << resized.err;
    }
    ASSERT_NO_FATAL_FAILURE(expectShown(*startScreen, c.width, c.height, c.scale, c.x, c.y));
    const testing::WindowGeometry placed = geometry();
    EXPECT_GE(placed.x, 0);
    EXPECT_GE(placed.y, 0);
    EXPECT_LE(placed.x + placed.width, c.shape.width);
    EXPECT_LE(placed.y + placed.height, c.shape.height);
    if (c.at) {
      EXPECT_EQ(placed.x, c.at->first);
      EXPECT_EQ(placed.y, c.at->second);
    }
    ASSERT_NO_FATAL_FAILURE(endWithEsc());
    EXPECT_EQ(programErrors(), c.errors);
  }
}

// Between two whole scales the screen fills the window (or the display) scaled sharp: on a laptop's
// 1366 x 768 the window opens filling the height, and so does full screen, with or without a
// window manager (without one, full screen used to keep the window's centred place and offset
// the screen in it a second time).
TEST_F(RealWindowShowTest, BetweenWholeScalesTheScreenFillsTheRoomScaledSharp) {
  struct Case {
    const char* what;
    DisplayShape shape;
    std::vector<std::string> arguments;
    std::optional<std::pair<int, int>> resizedTo;
    int width, height;  // of the window, after any resize
    testing::ScreenBox box;
    std::optional<std::pair<int, int>> at;  // where the window opens, when it is known
  };
  const Case cases[] = {
      {"a 1366 x 768 screen", {1366, 768}, {}, {}, 1024, 768, {0, 0, 1024, 768}, {{171, 0}}},
      // evilwm tells no frame extents: the window takes the whole height as without it.
      {"a 1366 x 768 screen, with a window manager",
       {1366, 768, true},
       {},
       {},
       1024,
       768,
       {0, 0, 1024, 768},
       {}},
      {"--fullscreen without a window manager",
       {1366, 768},
       {"--fullscreen"},
       {},
       1366,
       768,
       {171, 0, 1024, 768},
       {{0, 0}}},
      {"--fullscreen with a window manager",
       {1366, 768, true},
       {"--fullscreen"},
       {},
       1366,
       768,
       {171, 0, 1024, 768},
       {{0, 0}}},
      {"between two scales", {1280, 1024}, {}, {{1100, 900}}, 1100, 900, {0, 37, 1100, 825}, {}},
      {"a full HD screen in full screen",
       {1920, 1080},
       {"--fullscreen"},
       {},
       1920,
       1080,
       {240, 0, 1440, 1080},
       {{0, 0}}},
  };
  std::optional<IndexedImage> startScreen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window = 0;
    program.reset();
    display.reset();
    ASSERT_NO_FATAL_FAILURE(startDisplay(c.shape));
    if (IsSkipped()) return;
    if (!startScreen) startScreen = headlessScreen("");
    ASSERT_NO_FATAL_FAILURE(startInWindow(c.arguments));
    if (c.resizedTo) {
      const testing::XdotoolRun resized = display->xdotool({"windowsize", std::to_string(window),
                                                            std::to_string(c.resizedTo->first),
                                                            std::to_string(c.resizedTo->second)});
      ASSERT_EQ(resized.status, 0) << resized.err;
    }
    ASSERT_NO_FATAL_FAILURE(expectSharp(*startScreen, c.width, c.height, c.box));
    if (c.at) expectPlacedAt(c.at->first, c.at->second);
    ASSERT_NO_FATAL_FAILURE(endWithEsc());
    EXPECT_EQ(programErrors(), "");
  }
}

// Without a window manager F11 gives the window the whole display and Alt+Enter its place back;
// F12 and --screenshot keep the 640 x 480 screen, whatever size it is shown at.
TEST_F(RealWindowShowTest, FullScreenWithoutAWindowManagerFillsTheDisplay) {
  ASSERT_NO_FATAL_FAILURE(startDisplay({1366, 768}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(startInWindow({"--screenshot", "shot.png"}));
  ASSERT_NO_FATAL_FAILURE(type("15"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  const IndexedImage typed = headlessScreen("15{Enter}");
  ASSERT_NO_FATAL_FAILURE(expectSharp(typed, 1024, 768, {0, 0, 1024, 768}));
  ASSERT_NO_FATAL_FAILURE(press("F11"));
  ASSERT_NO_FATAL_FAILURE(expectSharp(typed, 1366, 768, {171, 0, 1024, 768}));
  expectPlacedAt(0, 0);
  ASSERT_NO_FATAL_FAILURE(press("F12"));
  ASSERT_NO_FATAL_FAILURE(expectTitle(std::string(kTitle) + " - saved placas-1.png"));
  ASSERT_NO_FATAL_FAILURE(press("alt+Return"));
  ASSERT_NO_FATAL_FAILURE(expectSharp(typed, 1024, 768, {0, 0, 1024, 768}));
  expectPlacedAt(171, 0);
  ASSERT_NO_FATAL_FAILURE(endWithEsc());
  const IndexedPngRead saved = readIndexedPng((windowFolder() / "placas-1.png").string());
  ASSERT_EQ(saved.error, "");
  EXPECT_TRUE(sameImage(saved.image, typed)) << "F12 saved another picture than the screen";
  const IndexedPngRead shot = readIndexedPng((windowFolder() / "shot.png").string());
  ASSERT_EQ(shot.error, "");
  EXPECT_TRUE(sameImage(shot.image, headlessScreen("15{Enter}{Esc}")));
}

TEST_F(RealWindowShowTest, FullScreenKeysSwitchAndNeverReachTheProgram) {
  ASSERT_NO_FATAL_FAILURE(startDisplay({1280, 1024, true}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(startInWindow({"--scale", "1", "--screenshot", "shot.png"}));
  // A uniform load, its value being typed: an Enter let through would end the field early.
  ASSERT_NO_FATAL_FAILURE(type("15"));
  const IndexedImage typed = screenStoppedAfter("15"), more = screenStoppedAfter("150");
  ASSERT_NO_FATAL_FAILURE(expectShown(typed, 640, 480, 1, 0, 0));
  const testing::WindowGeometry windowed = geometry();

  ASSERT_NO_FATAL_FAILURE(press("F11"));
  ASSERT_NO_FATAL_FAILURE(expectShown(typed, 1280, 1024, 2, 0, 32));
  ASSERT_NO_FATAL_FAILURE(type("0"));
  ASSERT_NO_FATAL_FAILURE(expectShown(more, 1280, 1024, 2, 0, 32));
  ASSERT_NO_FATAL_FAILURE(press("alt+Return"));
  ASSERT_NO_FATAL_FAILURE(expectShown(more, 640, 480, 1, 0, 0));
  expectPlacedAt(windowed.x, windowed.y);
  ASSERT_NO_FATAL_FAILURE(press("alt+Return"));
  ASSERT_NO_FATAL_FAILURE(expectShown(more, 1280, 1024, 2, 0, 32));
  ASSERT_NO_FATAL_FAILURE(press("F11"));
  ASSERT_NO_FATAL_FAILURE(expectShown(more, 640, 480, 1, 0, 0));

  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(type("G"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(endWithEsc());
  const IndexedImage end = headlessScreen("150{Enter}G{Enter}{Esc}");
  const IndexedPngRead shot = readIndexedPng((windowFolder() / "shot.png").string());
  ASSERT_EQ(shot.error, "");
  EXPECT_TRUE(sameImage(shot.image, end));
  EXPECT_EQ(contentsOf(windowFolder() / "prueba.txt"), contentsOf(headlessFolder() / "prueba.txt"));
}

TEST_F(RealWindowShowTest, F12SavesTheScreenUnderTheFirstFreeNumber) {
  ASSERT_NO_FATAL_FAILURE(startDisplay({1280, 1024}));
  if (IsSkipped()) return;
  // Somebody's file under the first number: it is kept as it is.
  std::ofstream(windowFolder() / "placas-1.png", std::ios::binary) << "not ours";
  ASSERT_NO_FATAL_FAILURE(startInWindow({"--scale", "1", "--screenshot", "shot.png"}));
  // A uniform load evaluated and shown, back in the command loop.
  ASSERT_NO_FATAL_FAILURE(type("15"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  const IndexedImage typed = headlessScreen("15{Enter}");
  ASSERT_NO_FATAL_FAILURE(expectShown(typed, 640, 480, 1, 0, 0));

  ASSERT_NO_FATAL_FAILURE(press("F12"));
  ASSERT_NO_FATAL_FAILURE(expectTitle(std::string(kTitle) + " - saved placas-2.png"));
  const IndexedPngRead saved = readIndexedPng((windowFolder() / "placas-2.png").string());
  ASSERT_EQ(saved.error, "");
  EXPECT_TRUE(sameImage(saved.image, typed)) << "F12 saved another screen than --screenshot";
  EXPECT_EQ(contentsOf(windowFolder() / "placas-1.png"), "not ours");
  // The usual title comes back after a few seconds.
  ASSERT_NO_FATAL_FAILURE(expectTitle(kTitle));
  ASSERT_NO_FATAL_FAILURE(press("F12"));
  ASSERT_NO_FATAL_FAILURE(expectTitle(std::string(kTitle) + " - saved placas-3.png"));

  // The report written under its preset name: the F12s did not come between these keys.
  ASSERT_NO_FATAL_FAILURE(type("G"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(endWithEsc());
  const IndexedImage end = headlessScreen("15{Enter}G{Enter}{Esc}");
  const IndexedPngRead shot = readIndexedPng((windowFolder() / "shot.png").string());
  ASSERT_EQ(shot.error, "");
  EXPECT_TRUE(sameImage(shot.image, end)) << "F12 reached the program";
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(windowFolder()))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"placas-1.png", "placas-2.png", "placas-3.png",
                                             "prueba.txt", "shot.png"}));
  EXPECT_EQ(contentsOf(windowFolder() / "prueba.txt"), contentsOf(headlessFolder() / "prueba.txt"));
}

TEST_F(RealWindowShowTest, F12SaysInTheTitleWhyNoPictureWasSaved) {
  ASSERT_NO_FATAL_FAILURE(startDisplay({1280, 1024}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(startInWindow({"--scale", "1"}));
  // The program's folder is removed under it: nothing can be created there any more.
  fs::remove_all(windowFolder());
  ASSERT_NO_FATAL_FAILURE(press("F12"));
  const std::string why = "cannot create placas-1.png: No such file or directory";
  ASSERT_NO_FATAL_FAILURE(expectTitle(std::string(kTitle) + " - not saved: " + why));
  // The picture that could not be saved fails the run, as a report that could not be.
  ASSERT_NO_FATAL_FAILURE(endWithEsc(1));
  EXPECT_EQ(programErrors(), "placas: " + why + "\n");
}

TEST_F(RealWindowShowTest, TheWindowCarriesTheProgramsIcon) {
  ASSERT_NO_FATAL_FAILURE(startDisplay({1280, 1024}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(startInWindow({"--scale", "1"}));
  // Width, height, then each pixel as alpha, red, green and blue from the high byte down.
  std::vector<unsigned long> expected = {kWindowIconSize, kWindowIconSize};
  for (std::size_t at = 0; at < kWindowIconRgba.size(); at += 4)
    expected.push_back(static_cast<unsigned long>(kWindowIconRgba[at + 3]) << 24 |
                       static_cast<unsigned long>(kWindowIconRgba[at]) << 16 |
                       static_cast<unsigned long>(kWindowIconRgba[at + 1]) << 8 |
                       kWindowIconRgba[at + 2]);
  const std::vector<unsigned long> icon = display->property(window, "_NET_WM_ICON");
  ASSERT_EQ(icon.size(), expected.size());
  EXPECT_EQ(icon[0], expected[0]);
  EXPECT_EQ(icon[1], expected[1]);
  std::size_t differing = 0;
  for (std::size_t at = 2; at < icon.size(); ++at) differing += icon[at] != expected[at];
  EXPECT_EQ(differing, 0u) << "of " << icon.size() - 2 << " icon pixels";
  ASSERT_NO_FATAL_FAILURE(endWithEsc());
}

// After each report the title says where it went, for a user started from a menu; a failure says
// why, as standard error does. In the user's language: here a Spanish-speaking one's.
TEST_F(RealWindowShowTest, TheTitleTellsWhereEachReportWent) {
  ASSERT_NO_FATAL_FAILURE(startDisplay({1280, 1024}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(startInWindow({"--scale", "1"}, {"LANGUAGE=es"}));
  ASSERT_NO_FATAL_FAILURE(type("1"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(type("G"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(
      expectTitle(std::string(kTitle) + " - guardado prueba.txt en " + windowFolder().string()));
  EXPECT_TRUE(fs::exists(windowFolder() / "prueba.txt"));
  ASSERT_NO_FATAL_FAILURE(expectTitle(kTitle));

  // The folder removed under the program: the report cannot be written there.
  fs::remove_all(windowFolder());
  ASSERT_NO_FATAL_FAILURE(type("G"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  const std::string why = "No se pudo crear el archivo prueba.txt en " + windowFolder().string() +
                          " (borrada): la carpeta no existe";
  ASSERT_NO_FATAL_FAILURE(expectTitle(std::string(kTitle) + " - no guardado: " + why));
  ASSERT_NO_FATAL_FAILURE(press("Return"));  // the message box
  ASSERT_NO_FATAL_FAILURE(endWithEsc(1));
  EXPECT_EQ(programErrors(), "placas: " + why + "\n");
}

// A run in double precision says so in its title, beside each notice and after it.
TEST_F(RealWindowShowTest, ARunInDoubleSaysSoInItsTitle) {
  ASSERT_NO_FATAL_FAILURE(startDisplay({1280, 1024}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(startInWindow({"--scale", "1", "--doble"}, {"LANGUAGE=es"}));
  const std::string inDouble = std::string(kTitle) + " (doble precisi\xC3\xB3n)";
  ASSERT_NO_FATAL_FAILURE(expectTitle(inDouble));
  ASSERT_NO_FATAL_FAILURE(type("1"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(type("G"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(
      expectTitle(inDouble + " - guardado prueba.txt en " + windowFolder().string()));
  ASSERT_NO_FATAL_FAILURE(expectTitle(inDouble));
  ASSERT_NO_FATAL_FAILURE(endWithEsc());
  EXPECT_TRUE(fs::exists(windowFolder() / "prueba.txt"));
}

// Closed in the middle of a large report, the program finishes the report first (the title says
// so), then ends as Esc ends it: the report is whole, not an older one looking current.
TEST_F(RealWindowShowTest, ClosingTheWindowDuringALargeReportLetsItFinish) {
  ASSERT_NO_FATAL_FAILURE(startDisplay({1280, 1024}));
  if (IsSkipped()) return;
  std::ofstream(windowFolder() / "prueba.txt", std::ios::binary) << "un informe anterior\n";
  ASSERT_NO_FATAL_FAILURE(startInWindow({"--scale", "1", "--screenshot", "shot.png"}));
  // 999 divisions make a report of some 140 MB; one term keeps the evaluation short.
  ASSERT_NO_FATAL_FAILURE(type("D999"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(type("I1  "));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(type("1"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(type("G"));
  ASSERT_NO_FATAL_FAILURE(press("Return"));
  ASSERT_NO_FATAL_FAILURE(expectTitle(std::string(kTitle) + " - saving prueba.txt"));
  ASSERT_EQ(display->askToClose(window), "");
  ASSERT_NO_FATAL_FAILURE(expectTitle(
      std::string(kTitle) + " - saving prueba.txt; the window closes once it is written"));
  if (!program->waitFor(kRunLimit)) {
    program->stop(1s);
    FAIL() << "the program did not end after the report";
  }
  EXPECT_EQ(program->exitStatus(), 0) << program->howItEnded() << ": " << programErrors();
  EXPECT_EQ(programErrors(), "");
  EXPECT_EQ(readIndexedPng((windowFolder() / "shot.png").string()).error, "");
  headlessScreen("D999{Enter}I1  {Enter}1{Enter}G{Enter}");
  const std::uintmax_t size = fs::file_size(headlessFolder() / "prueba.txt");
  EXPECT_GT(size, 100'000'000u);
  EXPECT_EQ(fs::file_size(windowFolder() / "prueba.txt"), size);
  EXPECT_TRUE(contentsOf(windowFolder() / "prueba.txt") ==
              contentsOf(headlessFolder() / "prueba.txt"))
      << "the report written in the window differs from the headless one";
}

}  // namespace
}  // namespace placas

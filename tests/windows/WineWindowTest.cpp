// placas.exe's window under Wine, on an X server of the test's own, in a Wine desktop of
// 1600 x 1200: with --escala-entera it shows the headless screenshot's pixels at the largest
// whole scale that fits (2), and in full screen (F11, Alt+Enter) the same at scale 2, centred,
// black around it; keys typed with xdotool reach the program, and F12 writes placas-1.png with the
// pixels of --screenshot. In a desktop of 1366 x 768, full screen fills its height scaled sharp.
//
// Set PLACAS_KEEP_CAPTURES to a folder to keep the last picture the desktop was seen showing.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/IndexedPngReading.h"
#include "support/ProgramRunner.h"
#include "support/ScaledScreenCheck.h"
#include "support/TestFiles.h"
#include "support/VirtualDisplay.h"
#include "support/WindowCapture.h"
#include "windows/WineRun.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::ChildStart;
using testing::RgbImage;

constexpr int kDesktopWidth = 1600, kDesktopHeight = 1200;
// Safety nets only; Wine shows a window within a second or two.
constexpr auto kShowLimit = 20s;

// Where `part` is found whole in `whole` ("" and its corner), or why not.
std::string findPart(const RgbImage& whole, const RgbImage& part, int& atX, int& atY) {
  const auto row = static_cast<std::size_t>(part.width) * 3;
  for (int y = 0; y + part.height <= whole.height; ++y)
    for (int x = 0; x + part.width <= whole.width; ++x) {
      bool same = true;
      for (int line = 0; line < part.height && same; ++line)
        same = std::memcmp(&whole.rgb[(static_cast<std::size_t>(y + line) * whole.width + x) * 3],
                           &part.rgb[static_cast<std::size_t>(line) * row], row) == 0;
      if (same) {
        atX = x;
        atY = y;
        return "";
      }
    }
  return "the screen is not shown whole at scale " + std::to_string(part.width / 640) +
         " anywhere on the desktop";
}

class WineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testing::prepareWine(testing::windowWinePrefix()); !why.empty())
      GTEST_SKIP() << why;
    display = std::make_unique<testing::VirtualDisplay>(
        scratch.path(), testing::DisplayShape{kDesktopWidth, kDesktopHeight, false});
    if (!display->startFailure().empty())
      GTEST_SKIP() << "no X server for the window: " << display->startFailure();
    fs::create_directories(windowFolder());
  }
  void TearDown() override {
    // The desktop and the program go with the prefix's server.
    program.reset();
    if (display != nullptr && display->startFailure().empty())
      testing::endWinePrograms(testing::windowWinePrefix());
  }

  fs::path windowFolder() const { return scratch.path() / "window"; }

  // placas.exe in a Wine desktop of `width` x `height`, with `arguments`, after `keys` from a
  // script, until the desktop is shown.
  void startInDesktop(const std::string& keys, const std::vector<std::string>& arguments,
                      int width = kDesktopWidth, int height = kDesktopHeight) {
    testing::writeFile(windowFolder() / "keys.txt", keys);
    ChildStart start;
    start.command = {"wine",
                     "explorer",
                     "/desktop=placas," + std::to_string(width) + "x" + std::to_string(height),
                     PLACAS_WINDOWS_PROGRAM,
                     "--keys",
                     "keys.txt"};
    start.command.insert(start.command.end(), arguments.begin(), arguments.end());
    start.folder = windowFolder();
    start.errors = scratch.path() / "window-err.txt";
    start.environment = testing::wineEnvironment(testing::windowWinePrefix(), display->name());
    program = std::make_unique<ChildProcess>(start);
    ASSERT_EQ(program->startFailure(), "");
    const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
    while (desktop == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp)
          << "no Wine desktop shown: " << testing::contentsOf(scratch.path() / "window-err.txt");
      const testing::XdotoolRun found =
          display->xdotool({"search", "--onlyvisible", "--name", "^placas - Wine desktop$"});
      if (found.status == 0)
        desktop = std::stoul(found.out);
      else
        std::this_thread::sleep_for(100ms);
    }
    const testing::XdotoolRun focused =
        display->xdotool({"windowfocus", "--sync", std::to_string(desktop)});
    ASSERT_EQ(focused.status, 0) << focused.err;
  }

  // The native program's headless screenshot after `keys`.
  IndexedImage headlessScreen(const std::string& keys) {
    const fs::path folder = scratch.path() / "headless";
    fs::remove_all(folder);
    fs::create_directories(folder);
    testing::writeFile(folder / "keys.txt", keys);
    ChildStart start;
    start.command = {PLACAS_BINARY, "--headless", "--keys", "keys.txt", "--screenshot", "shot.png"};
    start.folder = folder;
    ChildProcess headless(start);
    EXPECT_TRUE(headless.waitFor(60s));
    const testing::IndexedPngRead shot = testing::readIndexedPng((folder / "shot.png").string());
    EXPECT_EQ(shot.error, "");
    return shot.image;
  }

  // Waits until the desktop shows `screen` at `scale`: anywhere (a window, placed by Wine), or
  // with its corner at (x, y) of the whole desktop, black elsewhere.
  void expectShown(const IndexedImage& screen, int scale, int x = -1, int y = -1) {
    const bool anywhere = x < 0;
    const RgbImage expected =
        anywhere ? testing::placedScreen(screen, 640 * scale, 480 * scale, scale, 0, 0)
                 : testing::placedScreen(screen, kDesktopWidth, kDesktopHeight, scale, x, y);
    const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
    std::string difference;
    RgbImage shown;
    for (;;) {
      const testing::XwdRead captured = display->capture(desktop);
      if (captured.error.empty()) {
        shown = captured.image;
        int atX = 0, atY = 0;
        difference = anywhere ? findPart(shown, expected, atX, atY)
                              : testing::pictureDifference(shown, expected);
        if (difference.empty()) return;
      } else {
        difference = captured.error;
      }
      if (std::chrono::steady_clock::now() > giveUp) break;
      std::this_thread::sleep_for(100ms);
    }
    if (const char* keep = std::getenv("PLACAS_KEEP_CAPTURES"); keep != nullptr && *keep != '\0')
      testing::writeRgbPng(fs::path(keep) / "wine-desktop.png", shown);
    ADD_FAILURE() << difference;
  }

  // Waits until the whole desktop, of `width` x `height`, shows `screen` scaled sharp in `box`,
  // black around it.
  void expectSharp(const IndexedImage& screen, int width, int height, testing::ScreenBox box) {
    const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
    std::string faults;
    RgbImage shown;
    for (;;) {
      const testing::XwdRead captured = display->capture(desktop);
      if (!captured.error.empty()) {
        faults = captured.error;
      } else if (captured.image.width != width || captured.image.height != height) {
        shown = captured.image;
        faults = "the desktop shows " + std::to_string(shown.width) + " x " +
                 std::to_string(shown.height) + " pixels";
      } else {
        shown = captured.image;
        faults = testing::scaledScreenFaults(shown, screen, box);
        for (int y = 0; y < height && faults.empty(); ++y)
          for (int x = 0; x < width && faults.empty(); ++x) {
            const bool inside =
                x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
            const std::uint8_t* p = &shown.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            if (!inside && (p[0] | p[1] | p[2]) != 0)
              faults = "not black outside the screen, at (" + std::to_string(x) + "," +
                       std::to_string(y) + ")";
          }
      }
      if (faults.empty()) return;
      if (std::chrono::steady_clock::now() > giveUp) break;
      std::this_thread::sleep_for(100ms);
    }
    if (const char* keep = std::getenv("PLACAS_KEEP_CAPTURES"); keep != nullptr && *keep != '\0')
      testing::writeRgbPng(fs::path(keep) / "wine-desktop-sharp.png", shown);
    ADD_FAILURE() << faults << " (expected the screen scaled sharp to " << box.width << " x "
                  << box.height << " at " << box.x << "," << box.y << ")";
  }

  void type(const std::string& text) {
    const testing::XdotoolRun typed = display->xdotool({"type", "--delay", "30", "--", text});
    ASSERT_EQ(typed.status, 0) << typed.err;
  }
  void press(const std::string& key) {
    const testing::XdotoolRun pressed = display->xdotool({"key", key});
    ASSERT_EQ(pressed.status, 0) << key << ": " << pressed.err;
  }

  testing::ScratchFolder scratch;
  std::unique_ptr<testing::VirtualDisplay> display;
  std::unique_ptr<ChildProcess> program;
  unsigned long desktop = 0;
};

TEST_F(WineWindowTest, ShowsTheScreenWholeTakesTypedKeysAndSavesF12Pictures) {
  const std::string scripted = "A12{Enter}I20{Enter}1{Enter}";
  ASSERT_NO_FATAL_FAILURE(startInDesktop(scripted, {"--escala-entera"}));
  expectShown(headlessScreen(scripted), 2);

  // Full screen: the whole desktop, the screen centred at scale 2.
  press("F11");
  expectShown(headlessScreen(scripted), 2, (kDesktopWidth - 1280) / 2, (kDesktopHeight - 960) / 2);

  // Keys typed reach the program, Enter once each; F12 then keeps what the screen shows.
  type("B3");
  press("Return");
  const IndexedImage typed = headlessScreen(scripted + "B3{Enter}");
  expectShown(typed, 2, (kDesktopWidth - 1280) / 2, (kDesktopHeight - 960) / 2);
  press("F12");
  const fs::path picture = windowFolder() / "placas-1.png";
  // The picture is renamed into place once written whole: it is read as soon as it is there.
  const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
  testing::IndexedPngRead saved = testing::readIndexedPng(picture.string());
  while (!saved.error.empty() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(100ms);
    saved = testing::readIndexedPng(picture.string());
  }
  ASSERT_EQ(saved.error, "");
  EXPECT_EQ(saved.image.indices, typed.indices);
  EXPECT_EQ(saved.image.palette, typed.palette);

  // Back from full screen with Alt+Enter, which no more reaches the program than F11 does: the
  // window again, at scale 2, the same screen.
  press("alt+Return");
  expectShown(typed, 2);
}

// A laptop's 1366 x 768: in full screen the screen fills the height, scaled sharp, where a whole
// scale would leave it at 640 x 480; F12 still keeps the 640 x 480 screen. (Under Wine, keys do
// not reach the window again after Alt+Enter has left full screen, with or without this: the
// way back is not tried here.)
TEST_F(WineWindowTest, FullScreenFillsTheHeightScaledSharp) {
  const std::string scripted = "1{Enter}";
  ASSERT_NO_FATAL_FAILURE(startInDesktop(scripted, {"--fullscreen"}, 1366, 768));
  const IndexedImage screen = headlessScreen(scripted);
  expectSharp(screen, 1366, 768, {171, 0, 1024, 768});
  press("F12");
  const fs::path picture = windowFolder() / "placas-1.png";
  const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
  testing::IndexedPngRead saved = testing::readIndexedPng(picture.string());
  while (!saved.error.empty() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(100ms);
    saved = testing::readIndexedPng(picture.string());
  }
  ASSERT_EQ(saved.error, "");
  EXPECT_EQ(saved.image.width, 640);
  EXPECT_EQ(saved.image.indices, screen.indices);
  EXPECT_EQ(saved.image.palette, screen.palette);
}

// Closed (taskkill, which asks as the close button does) in the middle of a large report, the
// program finishes the report first, then ends.
TEST_F(WineWindowTest, ClosingTheWindowDuringALargeReportLetsItFinish) {
  // A grid of 999 divisions makes a report of some 140 MB; one series term keeps the evaluation
  // before it short.
  ASSERT_NO_FATAL_FAILURE(startInDesktop("D999{Enter}I1  {Enter}1{Enter}G{Enter}", {}));
  const auto temporaryFiles = [this] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(windowFolder()))
      if (entry.path().filename().string().find(".tmp-") != std::string::npos)
        found.push_back(entry.path());
    return found;
  };
  bool writing = false;
  const auto giveUp = std::chrono::steady_clock::now() + 2min;
  while (!writing && std::chrono::steady_clock::now() < giveUp) {
    std::error_code gone;
    for (const fs::path& temporary : temporaryFiles())
      writing = writing || fs::file_size(temporary, gone) > (1u << 20);
    if (!writing) std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(writing) << "the report was never seen being written";
  EXPECT_EQ(testing::runUnderWine({"wine", "taskkill", "/im", "placas.exe"},
                                  testing::windowWinePrefix(), 60s),
            "");
  // The program ends once the report is whole: the one the native program writes.
  const auto finished = std::chrono::steady_clock::now() + 3min;
  while (!fs::exists(windowFolder() / "prueba.txt") || !temporaryFiles().empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), finished) << "the report was never finished";
    std::this_thread::sleep_for(50ms);
  }
  const fs::path native = scratch.path() / "native";
  fs::create_directories(native);
  testing::writeFile(native / "keys.txt", "D999{Enter}I1  {Enter}1{Enter}G{Enter}");
  ChildStart start;
  start.command = {PLACAS_BINARY, "--headless", "--keys", "keys.txt"};
  start.folder = native;
  ChildProcess headless(start);
  ASSERT_TRUE(headless.waitFor(3min));
  EXPECT_TRUE(testing::contentsOf(windowFolder() / "prueba.txt") ==
              testing::contentsOf(native / "prueba.txt"))
      << "the report differs from the native one";
}

// The title's notices in the user's language: the window's own (no Wine desktop, so that each
// window of the program is a window of the X server, with its title) after a report is saved.
TEST_F(WineWindowTest, TitleNoticesAreInTheUsersLanguage) {
  testing::writeFile(windowFolder() / "keys.txt", "A7.5{Enter}H0.25{Enter}1{Enter}G{Enter}");
  const struct {
    const char* language;
    const char* notice;  // the title, as xdotool searches for it
  } kCases[] = {{"LANG=es_ES.UTF-8", "^Calculo de placas - guardado prueba\\.txt en Z:"},
                {"LANG=C.UTF-8", "^Calculo de placas - saved prueba\\.txt in Z:"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.language);
    fs::remove(windowFolder() / "prueba.txt");
    ChildStart start;
    start.command = {"wine", PLACAS_WINDOWS_PROGRAM, "--keys", "keys.txt"};
    start.folder = windowFolder();
    start.errors = scratch.path() / "window-err.txt";
    start.environment = testing::withLanguage(
        testing::wineEnvironment(testing::windowWinePrefix(), display->name()), {c.language});
    program = std::make_unique<ChildProcess>(start);
    ASSERT_EQ(program->startFailure(), "");
    // The notice stays for some seconds: polled more often than that.
    bool shown = false;
    const auto giveUp = std::chrono::steady_clock::now() + kShowLimit;
    while (!shown && std::chrono::steady_clock::now() < giveUp) {
      shown = display->xdotool({"search", "--name", c.notice}).status == 0;
      if (!shown) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(shown) << "no title " << c.notice << " ("
                       << testing::contentsOf(scratch.path() / "window-err.txt") << ")";
    EXPECT_TRUE(fs::exists(windowFolder() / "prueba.txt"));
    testing::endWinePrograms(testing::windowWinePrefix());
    program.reset();
  }
}

}  // namespace
}  // namespace placas

// End-to-end runs of the built program: a headless scripted run to a screenshot, and the ways a
// run is refused before it starts.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/Program.h"
#include "platform/IndexedPng.h"
#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"

namespace placas {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;  // exit status; -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

class BinaryRunTest : public ::testing::Test {
 protected:
  fs::path file(const std::string& name, const std::string& content) const {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Runs the program with `arguments`, standard input from `input` (or nothing), in the test's
  // folder. `environment` replaces the inherited one when given.
  RunResult run(const std::vector<std::string>& arguments, const fs::path& input = "/dev/null",
                const std::vector<std::string>* environment = nullptr) const {
    testing::ChildStart start;
    start.command = {PLACAS_BINARY};
    start.command.insert(start.command.end(), arguments.begin(), arguments.end());
    // The program works in the test's folder, so a report it writes lands there.
    start.folder = folder;
    start.input = input;
    start.output = folder / "stdout.txt";
    start.errors = folder / "stderr.txt";
    if (environment != nullptr) start.environment = *environment;
    testing::ChildProcess child(start);
    RunResult result;
    if (!child.startFailure().empty()) {
      ADD_FAILURE() << child.startFailure();
      return result;
    }
    // A safety net only: a run that never ends is ended, and fails the test.
    if (!child.waitFor(std::chrono::minutes(2))) {
      child.stop(std::chrono::seconds(1));
      ADD_FAILURE() << "the program did not end by itself";
    }
    result.status = child.exitStatus();
    result.out = testing::contentsOf(start.output);
    result.err = testing::contentsOf(start.errors);
    return result;
  }

  testing::ScratchFolder scratch;
  const fs::path folder = scratch.path();
};

// round(v * 255 / 63) for each 6-bit component of a palette value.
std::array<std::uint8_t, 3> expectedRgb(std::int32_t value) {
  const auto scaled = [](int v) { return static_cast<std::uint8_t>(std::lround(v * 255.0 / 63)); };
  return {scaled(value & 63), scaled((value >> 8) & 63), scaled((value >> 16) & 63)};
}

TEST_F(BinaryRunTest, HeadlessScriptedRunWritesTheMainScreen) {
  const fs::path keys = file("none.txt", "");
  const fs::path shot = folder / "main.png";
  const RunResult run1 =
      run({"--headless", "--keys", keys.string(), "--screenshot", shot.string()});
  EXPECT_EQ(run1.status, 0) << run1.err;
  EXPECT_EQ(run1.err, "");

  const IndexedPngRead read = readIndexedPng(shot.string());
  ASSERT_EQ(read.error, "");
  const IndexedImage& image = read.image;
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  ASSERT_EQ(image.palette.size(), 16u);
  for (int colour = 0; colour < 16; ++colour)
    EXPECT_EQ(image.palette[colour], expectedRgb(kScreenPalette[colour])) << "colour " << colour;
  const auto at = [&](int x, int y) {
    return image.indices[static_cast<std::size_t>(y) * 640 + x];
  };
  EXPECT_EQ(at(0, 0), 7);  // the black background
  EXPECT_EQ(at(639, 479), 7);
  EXPECT_EQ(at(30, 240), 1);   // the blue band down the left side
  EXPECT_EQ(at(156, 184), 0);  // the grey face of the load panel, right of "6. Triangular Y"
}

TEST_F(BinaryRunTest, KeysFromStandardInputActAsFromAFile) {
  // The report name edited in place: the screen shows the new name once Enter is typed.
  const std::string script = "G{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}losa\r\n{Enter}";
  const fs::path keys = file("keys.txt", script);
  const fs::path fromFile = folder / "file.png";
  const fs::path fromInput = folder / "input.png";
  const fs::path untouched = folder / "untouched.png";
  ASSERT_EQ(run({"--headless", "--keys", keys.string(), "--screenshot", fromFile.string()}).status,
            0);
  ASSERT_EQ(run({"--headless", "--keys", "-", "--screenshot", fromInput.string()}, keys).status, 0);
  ASSERT_EQ(run({"--headless", "--screenshot", untouched.string()}).status, 0);

  const IndexedPngRead a = readIndexedPng(fromFile.string());
  const IndexedPngRead b = readIndexedPng(fromInput.string());
  const IndexedPngRead c = readIndexedPng(untouched.string());
  ASSERT_EQ(a.error + b.error + c.error, "");
  EXPECT_EQ(a.image.indices, b.image.indices);
  EXPECT_NE(a.image.indices, c.image.indices) << "the typed keys changed nothing";
}

TEST_F(BinaryRunTest, FaultsAreRefusedInOneLineWithStatusTwo) {
  struct Case {
    const char* what;
    std::string script;  // written to keys.txt when not empty
    std::vector<std::string> arguments;
    std::string mentions;
  };
  const std::string keys = (folder / "keys.txt").string();
  const std::string shot = (folder / "shot.png").string();
  const std::string unwritable = (folder / "no-such-folder" / "shot.png").string();
  const Case cases[] = {
      {"unknown key name",
       "1{Enter}\n  {Entr}",
       {"--headless", "--keys", keys, "--screenshot", shot},
       "line 2, column 3: unknown key name {Entr}"},
      {"unclosed brace",
       "ab{Esc",
       {"--headless", "--keys", keys, "--screenshot", shot},
       "line 1, column 3: unclosed brace"},
      {"missing key file",
       "",
       {"--headless", "--keys", (folder / "absent.txt").string()},
       "absent.txt: No such file or directory"},
      {"unwritable screenshot", "", {"--headless", "--screenshot", unwritable}, unwritable},
      {"unknown option", "", {"--headless", "--fast"}, "unknown option --fast"},
      {"bad scale", "", {"--scale", "0"}, "--scale"},
      {"option without its value", "", {"--headless", "--keys"}, "--keys needs a value"},
  };
  for (const Case& c : cases) {
    fs::remove(shot);
    if (!c.script.empty()) file("keys.txt", c.script);
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, 2) << c.what;
    EXPECT_NE(result.err.find(c.mentions), std::string::npos) << c.what << ": " << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << c.what << ": not one line";
    EXPECT_EQ(result.out, "") << c.what;
    // A refused run keeps no screen.
    EXPECT_FALSE(fs::exists(shot)) << c.what;
  }
}

TEST_F(BinaryRunTest, WithoutADisplayTheWindowIsRefusedPointingAtHeadless) {
  const std::vector<std::string> environment =
      testing::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  const RunResult result = run({}, "/dev/null", &environment);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("--headless"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

TEST_F(BinaryRunTest, HelpAndVersionNeedNoDisplay) {
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--screenshot"), std::string::npos) << help.out;
  const RunResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("placas ") + PLACAS_VERSION + "\n");
}

}  // namespace
}  // namespace placas

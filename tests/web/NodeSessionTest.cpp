// The random key sessions through the browser build (run by node on this machine's files) and
// through the native program: every file each leaves, the reports and their data files (--csv)
// byte for byte, and the last screen pixel for pixel and colour for colour, must be the same. The
// two builds have different C libraries (number formatting, sine and cosine): this is where a
// difference would show.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "robustness/RandomSession.h"
#include "support/ChildProcess.h"
#include "support/IndexedPngReading.h"
#include "support/ProgramRunner.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::IndexedPngRead;
using testing::readIndexedPng;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::ChildStart;
using testing::contentsOf;

constexpr std::uint64_t kFirstSeed = 1;
constexpr int kShards = 15;
constexpr int kSessionsPerShard = 20;  // 300 sessions in all
constexpr std::chrono::seconds kRunLimit{120};

// Every regular file under `root` but the screenshot, by its path below `root`.
std::map<std::string, std::string> filesUnder(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().filename() != "shot.png")
      files[fs::relative(entry.path(), root).string()] = contentsOf(entry.path());
  return files;
}

// A session folder as the random sessions have it: the program runs in a/b beside "sub" and
// "carpeta.txt", so that names reaching out of the folder or into others are tried.
fs::path makeSessionFolder(const fs::path& root) {
  const fs::path working = root / "a" / "b";
  fs::create_directories(working / "sub");
  fs::create_directories(working / "carpeta.txt");
  return working;
}

struct BuildRun {
  std::string failure;  // "" when the program ran and ended with status 0 or 1
  int status = -1;      // 1: some report could not be written, as a refused name does
  std::string errors;   // what it said on standard error, its folder written as ROOT
  std::map<std::string, std::string> files;
  IndexedPngRead screen;
};

std::string withRootNamed(std::string text, const std::string& root) {
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at + 4))
    text.replace(at, root.size(), "ROOT");
  return text;
}

BuildRun runBuild(const std::vector<std::string>& program, const fs::path& root,
                  const fs::path& keyFile) {
  BuildRun run;
  const fs::path working = makeSessionFolder(root);
  ChildStart start;
  start.command = program;
  // With the data files, whose values show every bit of the sums (a report or a plot may not).
  start.command.insert(start.command.end(), {"--headless", "--csv", "--keys", keyFile.string(),
                                             "--screenshot", (root / "shot.png").string()});
  start.folder = working;
  start.errors = root / "errors.log";
  std::vector<std::string> environment = testing::environmentWithout({"NODE_PATH"});
  environment.emplace_back("NODE_PATH=/usr/share/nodejs");
  start.environment = environment;
  ChildProcess child(start);
  if (!child.startFailure().empty()) {
    run.failure = child.startFailure();
    return run;
  }
  if (!child.waitFor(kRunLimit)) child.stop(1s);
  run.status = child.exitStatus();
  run.errors = withRootNamed(contentsOf(root / "errors.log"), root.string());
  if (run.status != 0 && run.status != 1) {
    run.failure = child.howItEnded() + ": " + run.errors;
    return run;
  }
  fs::remove(root / "errors.log");
  run.files = filesUnder(root);
  run.screen = readIndexedPng((root / "shot.png").string());
  return run;
}

class NodeSessionTest : public ::testing::TestWithParam<int> {};

TEST_P(NodeSessionTest, BrowserBuildLeavesTheSameFilesAndScreenAsTheNativeOne) {
  const fs::path nodeProgram = PLACAS_WEB_NODE_PROGRAM;
  if (!fs::exists(nodeProgram))
    GTEST_SKIP() << "no browser build at " << nodeProgram << " (scripts/web --build makes it)";
  {
    testing::ScratchFolder probe;
    ChildStart start;
    start.command = {"node", "--version"};
    start.folder = probe.path();
    ChildProcess node(start);
    if (!node.startFailure().empty() || !node.waitFor(30s) || node.exitStatus() != 0)
      GTEST_SKIP() << "node cannot be run: " << node.startFailure() << node.howItEnded();
  }

  int failures = 0;
  const std::uint64_t first =
      kFirstSeed + static_cast<std::uint64_t>(GetParam()) * kSessionsPerShard;
  for (std::uint64_t seed = first; seed < first + kSessionsPerShard && failures < 3; ++seed) {
    const testing::SessionOutcome outcome = testing::runRandomSession(seed);
    ASSERT_EQ(outcome.failure, "") << testing::describeFailure(outcome);
    const std::string script = testing::keyScriptOf(outcome.keys);
    testing::ScratchFolder scratch;
    const fs::path keyFile = scratch.path() / "keys.txt";
    std::ofstream(keyFile, std::ios::binary) << script;

    const BuildRun native = runBuild({PLACAS_BINARY}, scratch.path() / "native", keyFile);
    const BuildRun web = runBuild({"node", nodeProgram.string()}, scratch.path() / "web", keyFile);
    const std::string replay = "seed " + std::to_string(seed) + ", keys: " + script;
    ASSERT_EQ(native.failure, "") << "native, " << replay;
    EXPECT_EQ(web.failure, "") << "browser build, " << replay;
    EXPECT_EQ(web.status, native.status) << replay;
    EXPECT_EQ(web.errors, native.errors) << replay;
    EXPECT_EQ(web.screen.error, "") << replay;
    bool same = web.failure.empty() && web.screen.error.empty();
    if (same) {
      EXPECT_EQ(web.screen.image.indices, native.screen.image.indices) << "screen, " << replay;
      EXPECT_EQ(web.screen.image.palette, native.screen.image.palette) << "palette, " << replay;
      same = web.screen.image.indices == native.screen.image.indices &&
             web.screen.image.palette == native.screen.image.palette;
      for (const auto& [name, text] : native.files) {
        const auto other = web.files.find(name);
        const bool matches = other != web.files.end() && other->second == text;
        EXPECT_TRUE(matches) << name << (other == web.files.end() ? " missing" : " differs")
                             << " in the browser build, " << replay;
        same = same && matches;
      }
      for (const auto& [name, text] : web.files)
        if (native.files.count(name) == 0) {
          ADD_FAILURE() << name << " written only by the browser build, " << replay;
          same = false;
        }
    }
    if (!same) ++failures;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, NodeSessionTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace placas

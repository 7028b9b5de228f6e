// placas.exe's messages in the user's language under Wine, from the catalogue compiled into it:
// the language the environment names (LANG, LC_ALL, LC_MESSAGES, LANGUAGE), and where it names
// none, the user's language of Windows' interface. Wine takes that language from LANG and LC_ALL
// too, so the runs without them go through the helper program, which removes them for
// placas.exe alone.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"
#include "windows/WineRun.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A run of `command` under Wine (or natively) in `language`, to its end.
testing::FinishedRun runIn(const std::vector<std::string>& command,
                           const std::vector<std::string>& language, bool underWine) {
  testing::FinishedRun run = testing::runInScratchFolder(
      command,
      testing::withLanguage(
          underWine ? testing::wineEnvironment() : testing::environmentWithout({}), language),
      2min);
  run.out = withoutCarriageReturns(run.out);
  run.err = withoutCarriageReturns(run.err);
  return run;
}

class WineLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testing::prepareWine(); !why.empty()) GTEST_SKIP() << why;
    if (!fs::exists(PLACAS_WINDOWS_HELPER))
      GTEST_SKIP() << "no " << PLACAS_WINDOWS_HELPER << " (scripts/windows makes it)";
  }
};

constexpr char kSpanishRefusal[] =
    "placas: --scale pide un número entero de 1 a 8, no 9 (placas --help da la lista de "
    "opciones)\n";
constexpr char kEnglishRefusal[] =
    "placas: --scale wants a whole number from 1 to 8, not 9 (placas --help lists the options)\n";

TEST_F(WineLanguageTest, WindowsUserLanguageIsWinesLocale) {
  // What the runs below rely on: Wine's user language follows LANG (Spanish, 0x0c0a), and is
  // English (0x0409) for the C locale.
  const struct {
    const char* lang;
    const char* language;
  } kCases[] = {{"LANG=es_ES.UTF-8", "0c0a\n"}, {"LANG=C.UTF-8", "0409\n"}};
  for (const auto& c : kCases) {
    const testing::FinishedRun run =
        runIn({"wine", PLACAS_WINDOWS_HELPER, "language"}, {c.lang}, true);
    ASSERT_EQ(run.failure, "") << run.err;
    EXPECT_EQ(run.out, c.language) << c.lang;
  }
}

TEST_F(WineLanguageTest, MessagesFollowTheEnvironmentElseTheUsersLanguage) {
  const std::vector<std::string> kNoLanguage = {"LANG=", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="};
  const struct {
    std::vector<std::string> wine;     // the language Wine (and placas.exe) is started in
    std::vector<std::string> removed;  // what the helper then removes for placas.exe
    bool spanish;
  } kCases[] = {
      {{"LANG=es_ES.UTF-8"}, {}, true},
      {{"LANG=C.UTF-8"}, {}, false},
      // The environment decides before the user's language, either way.
      {{"LANG=C.UTF-8", "LANGUAGE=es"}, {}, true},
      {{"LANG=C.UTF-8", "LC_MESSAGES=es_ES.UTF-8"}, {}, true},
      {{"LANG=es_ES.UTF-8", "LC_ALL=C"}, {}, false},
      {{"LANG=es_ES.UTF-8", "LANGUAGE=fr"}, {}, false},
      // No language in the environment: Windows' user language.
      {{"LANG=es_ES.UTF-8"}, kNoLanguage, true},
      {{"LANG=C.UTF-8"}, kNoLanguage, false},
  };
  for (const auto& c : kCases) {
    std::string named;
    for (const std::string& variable : c.wine) named += variable + " ";
    if (!c.removed.empty()) named += "(none for placas.exe)";
    SCOPED_TRACE(named);
    std::vector<std::string> command = {"wine"};
    if (!c.removed.empty()) {
      command.insert(command.end(), {PLACAS_WINDOWS_HELPER, "run"});
      command.insert(command.end(), c.removed.begin(), c.removed.end());
      command.push_back("--");
    }
    command.push_back(PLACAS_WINDOWS_PROGRAM);
    std::vector<std::string> refusal = command, help = command;
    refusal.insert(refusal.end(), {"--scale", "9"});
    help.push_back("--help");

    const testing::FinishedRun refused = runIn(refusal, c.wine, true);
    EXPECT_EQ(refused.status, 2) << refused.failure;
    EXPECT_EQ(refused.err, c.spanish ? kSpanishRefusal : kEnglishRefusal);
    // The whole of --help, as the native program says it in the same language.
    const testing::FinishedRun helped = runIn(help, c.wine, true);
    EXPECT_EQ(helped.status, 0) << helped.failure;
    const testing::FinishedRun native =
        runIn({PLACAS_BINARY, "--help"}, {c.spanish ? "LANGUAGE=es" : "LANGUAGE=C", "LANG=C.UTF-8"},
              false);
    ASSERT_EQ(native.status, 0);
    EXPECT_EQ(helped.out, native.out);
  }
}

}  // namespace
}  // namespace placas

// The command line in the user's language: --help and the messages in Spanish for a Spanish
// locale (LANG=es_ES.UTF-8, or LANGUAGE=es), English otherwise; numbers typed on the screen read
// the same in either.

#include "host/cli/Translation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/cli/Options.h"
#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"

namespace placas {
namespace {

namespace fs = std::filesystem;

struct Said {
  int status = -1;
  std::string out, err;
};

Said runIn(const std::vector<std::string>& language, const std::vector<std::string>& arguments,
           const fs::path& folder) {
  testing::ChildStart start;
  start.command = {PLACAS_BINARY};
  start.command.insert(start.command.end(), arguments.begin(), arguments.end());
  start.folder = folder;
  start.output = folder / "out.txt";
  start.errors = folder / "err.txt";
  std::vector<std::string> environment =
      testing::environmentWithout({"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC"});
  environment.insert(environment.end(), language.begin(), language.end());
  start.environment = environment;
  testing::ChildProcess child(start);
  Said said;
  if (!child.waitFor(std::chrono::minutes(1))) return said;
  said.status = child.exitStatus();
  said.out = testing::contentsOf(start.output);
  said.err = testing::contentsOf(start.errors);
  return said;
}

bool spanishLocaleInstalled() {
  return std::system("locale -a 2>/dev/null | grep -qix es_ES.utf8") == 0;
}

TEST(Translation, HelpAndMessagesFollowTheUsersLanguage) {
  testing::ScratchFolder folder;
  const std::vector<std::string> english = {"LANG=C.UTF-8"};
  const Said help = runIn(english, {"--help"}, folder.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usageText()) << "English where no other language is asked for";

  std::vector<std::vector<std::string>> spanish = {{"LANG=C.UTF-8", "LANGUAGE=es"}};
  if (spanishLocaleInstalled())
    spanish.push_back({"LANG=es_ES.UTF-8"});
  else
    std::printf("es_ES.UTF-8 is not installed (scripts/setup generates it): LANGUAGE=es only\n");
  for (const std::vector<std::string>& language : spanish) {
    SCOPED_TRACE(language.back());
    const Said ayuda = runIn(language, {"--help"}, folder.path());
    EXPECT_EQ(ayuda.status, 0);
    EXPECT_EQ(ayuda.out.rfind("Uso: placas [--keys FILE]", 0), 0u) << ayuda.out;
    for (const char* line :
         {"  --help                 muestra este texto\n",
          "Teclas de la ventana, que el programa nunca ve:\n",
          "  F12                    guarda la pantalla como --screenshot, en placas-N.png\n",
          "Estado de salida: 0 si todo fue bien;"})
      EXPECT_NE(ayuda.out.find(line), std::string::npos) << line;
    // Every line of it fits a terminal of 80 columns, accents counted as one.
    std::size_t start = 0;
    while (start < ayuda.out.size()) {
      const std::size_t end = ayuda.out.find('\n', start);
      std::size_t characters = 0;
      for (std::size_t at = start; at < end; ++at)
        characters += (static_cast<unsigned char>(ayuda.out[at]) & 0xC0) != 0x80;
      EXPECT_LE(characters, 80u) << ayuda.out.substr(start, end - start);
      start = end + 1;
    }

    const Said refused = runIn(language, {"--nada"}, folder.path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "placas: opción desconocida --nada (placas --help da la lista de opciones)\n");
    const Said twice = runIn(language, {"--csv", "--csv"}, folder.path());
    EXPECT_EQ(twice.err,
              "placas: la opción --csv está dos veces (placas --help da la lista de opciones)\n");
  }
}

// A Spanish locale writes numbers with a decimal comma; the program reads and writes them as it
// always has, so a report is the same byte for byte.
TEST(Translation, NumbersReadAndWrittenAlikeInEveryLanguage) {
  if (!spanishLocaleInstalled()) GTEST_SKIP() << "es_ES.UTF-8 is not installed";
  std::vector<std::string> reports;
  for (const char* language : {"LANG=C.UTF-8", "LANG=es_ES.UTF-8"}) {
    testing::ScratchFolder folder;
    testing::writeFile(folder.path() / "keys.txt", "A7.5{Enter}H0.25{Enter}1{Enter}G{Enter}");
    const Said run = runIn({language, "LC_ALL=es_ES.UTF-8"}, {"--headless", "--keys", "keys.txt"},
                           folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    reports.push_back(testing::contentsOf(folder.path() / "prueba.txt"));
  }
  ASSERT_FALSE(reports[0].empty());
  EXPECT_NE(reports[0].find(" 7.5 "), std::string::npos) << reports[0].substr(0, 200);
  EXPECT_NE(reports[0].find(" .25 "), std::string::npos);
  EXPECT_EQ(reports[0], reports[1]);
}

// Where there is no gettext (Windows), the language is chosen by gettext's rules: the same as the
// native program's for every environment, and the system's language where the environment names
// no locale.
TEST(Translation, LanguageChosenWithoutGettextAsGettextChoosesIt) {
  if (!spanishLocaleInstalled()) GTEST_SKIP() << "es_ES.UTF-8 is not installed";
  const std::vector<std::vector<std::string>> kEnvironments = {
      {"LANG=es_ES.UTF-8"},
      {"LANG=C.UTF-8"},
      {"LANG=C"},
      {"LANG=POSIX", "LANGUAGE=es"},
      {"LANG=C", "LANGUAGE=es"},
      {"LANG=C.UTF-8", "LANGUAGE=es"},
      {"LANG=C.UTF-8", "LANGUAGE=es_MX"},
      {"LANG=C.UTF-8", "LANGUAGE=fr:es"},
      {"LANG=C.UTF-8", "LANGUAGE=en:es"},
      {"LANG=C.UTF-8", "LANGUAGE=C:es"},
      {"LANG=es_ES.UTF-8", "LANGUAGE=fr"},
      {"LANG=es_ES.UTF-8", "LANGUAGE=fr:"},
      {"LANG=es_ES.UTF-8", "LANGUAGE="},
      {"LANG=es_ES.UTF-8", "LC_MESSAGES=C.UTF-8"},
      {"LANG=C.UTF-8", "LC_MESSAGES=es_ES.UTF-8"},
      {"LANG=C.UTF-8", "LC_MESSAGES=es_ES.UTF-8", "LC_ALL=C"},
      {"LANG=C", "LC_ALL=es_ES.UTF-8"},
      {"LANG=es_ES.UTF-8", "LC_ALL="},
  };
  testing::ScratchFolder folder;
  for (const std::vector<std::string>& environment : kEnvironments) {
    std::string named;
    for (const std::string& variable : environment) named += variable + " ";
    SCOPED_TRACE(named);
    const Said refused = runIn(environment, {"--nada"}, folder.path());
    ASSERT_EQ(refused.status, 2);
    const bool gettextSpanish = refused.err.starts_with("placas: opción desconocida");
    const auto variable = [&](const char* name) -> const char* {
      const std::string start = std::string(name) + "=";
      for (const std::string& set : environment)
        if (set.starts_with(start)) return set.c_str() + start.size();
      return nullptr;
    };
    EXPECT_EQ(messagesInSpanish(variable, false), gettextSpanish) << refused.err;
    EXPECT_EQ(messagesInSpanish(variable, true), gettextSpanish) << "the locale named decides";
  }

  // No locale named: the system's language, after LANGUAGE's.
  const struct {
    const char* language;  // LANGUAGE, or none
    bool systemSpanish;
    bool spanish;
  } kUnnamed[] = {
      {nullptr, true, true}, {nullptr, false, false}, {"", true, true},
      {"es", false, true},   {"fr", true, false},     {"C", true, false},
  };
  for (const auto& c : kUnnamed) {
    const auto variable = [&](const char* name) -> const char* {
      return std::string_view(name) == "LANGUAGE" ? c.language : nullptr;
    };
    EXPECT_EQ(messagesInSpanish(variable, c.systemSpanish), c.spanish)
        << (c.language ? c.language : "(no LANGUAGE)") << ", system Spanish " << c.systemSpanish;
  }
}

// Every text of the option and key tables has its Spanish form in the catalogue beside the
// tests' program.
TEST(Translation, EveryTableTextHasItsSpanishForm) {
  ::setenv("LANGUAGE", "es", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  setUpTranslation();
  for (const OptionDescription& option : optionTable())
    EXPECT_NE(translated(option.help), option.help) << option.name;
  for (const auto& table : {windowKeyTable(), commandKeyTable()})
    for (const KeyDescription& key : table) EXPECT_NE(translated(key.help), key.help) << key.keys;
  EXPECT_EQ(translated("saved %s in %s", {"a.txt", "/b"}), "guardado a.txt en /b");
  // A text without a translation stays as it is.
  EXPECT_EQ(translated("no such text %s", {"x"}), "no such text x");
}

}  // namespace
}  // namespace placas

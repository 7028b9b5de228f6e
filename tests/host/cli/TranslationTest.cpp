// The command line in the user's language: --help and the messages in Spanish for a Spanish
// locale (LANG=es_ES.UTF-8, or LANGUAGE=es), English otherwise; numbers typed on the screen read
// the same in either.

#include "host/cli/Translation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/Options.h"
#include "host/files/NumberedScreenshot.h"
#include "host/keys/KeyScript.h"
#include "host/project/BadProjectFiles.h"
#include "host/project/ProjectFile.h"
#include "platform/ScreenDevice.h"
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

// The test's own process in Spanish (LANGUAGE=es) while one lives, then as it was, so that the
// tests after it in the same process speak English again.
class InSpanish {
 public:
  InSpanish() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved.push_back(value == nullptr ? std::nullopt : std::optional<std::string>(value));
    }
    ::setenv("LANGUAGE", "es", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    setUpTranslation();
  }
  ~InSpanish() {
    for (std::size_t at = 0; at < std::size(kNames); ++at) {
      if (saved[at])
        ::setenv(kNames[at], saved[at]->c_str(), 1);
      else
        ::unsetenv(kNames[at]);
    }
    setUpTranslation();
  }
  InSpanish(const InSpanish&) = delete;
  InSpanish& operator=(const InSpanish&) = delete;

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LANG", "LC_ALL", "LC_MESSAGES"};
  std::vector<std::optional<std::string>> saved;
};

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
  const InSpanish spanish;
  for (const OptionDescription& option : optionTable())
    EXPECT_NE(translated(option.help), option.help) << option.name;
  for (const auto& table : {windowKeyTable(), commandKeyTable()})
    for (const KeyDescription& key : table) EXPECT_NE(translated(key.help), key.help) << key.keys;
  EXPECT_EQ(translated("saved %s in %s", {"a.txt", "/b"}), "guardado a.txt en /b");
  // A text without a translation stays as it is.
  EXPECT_EQ(translated("no such text %s", {"x"}), "no such text x");
}

// Every refusal of a project file, in Spanish whole: its wording and the kinds of value it names.
TEST(Translation, ProjectFileRefusalsAreSpanishWhole) {
  const InSpanish spanish;
  const auto words = [](std::string_view english) { return translated(english); };
  for (const testing::BadProjectFile& file : testing::badProjectFiles()) {
    SCOPED_TRACE(file.text);
    const ProjectFault fault = parseProject(file.text, "p.toml", 0.15, "d").fault;
    ASSERT_FALSE(fault.wording.empty());
    EXPECT_NE(translated(fault.wording), fault.wording);
    const std::string said = describeProjectFault(fault, words);
    for (const char* english : {" not ", " a text", " a number", " wants ", " table ", "twice"})
      EXPECT_EQ(said.find(english), std::string::npos) << said;
  }
  EXPECT_EQ(describeProjectFault(
                parseProject("[materiales]\nfck = \"30\"\n", "p.toml", 0.15, "d").fault, words),
            "p.toml:2:7: materiales.fck pide un número, no un texto");
  for (const char* wording : {"it does not exist", "permission denied", "it is a folder",
                              "cannot read it: %s", "larger than a project file can be (1 MB)"})
    EXPECT_NE(translated(wording), wording);
}

// The languages a test of the messages speaks: English, then Spanish as LANGUAGE asks for it and,
// where the locale is installed, as LANG does.
std::vector<std::vector<std::string>> spanishLanguages() {
  std::vector<std::vector<std::string>> spanish = {{"LANG=C.UTF-8", "LANGUAGE=es"}};
  if (spanishLocaleInstalled()) spanish.push_back({"LANG=es_ES.UTF-8"});
  return spanish;
}

// A key script's faults on the command line: in English, or in Spanish with the very words the
// page shows.
TEST(Translation, KeyScriptFaultsFollowTheUsersLanguage) {
  testing::ScratchFolder folder;
  const auto script = [&](const std::string& name, const std::string& text) {
    testing::writeFile(folder.path() / name, text);
    return (folder.path() / name).string();
  };
  fs::create_directory(folder.path() / "carpeta");
  const std::string unclosed = script("llave.txt", "1{Enter}G{Ent");
  const std::vector<std::string> paths = {
      unclosed,
      script("nombre.txt", "{Nada}"),
      script("utf8.txt", "ab\xff"),
      script("euro.txt", "\xE2\x82\xAC"),
      script("nulo.txt", std::string(1, '\0')),
      script("grande.txt", std::string(kLargestKeyScript + 1, '7')),
      (folder.path() / "carpeta").string(),
      (folder.path() / "nada.txt").string(),
  };
  // The words themselves, once in each language, and each fault's in turn.
  EXPECT_EQ(loadKeyScript(unclosed).error,
            "key file " + unclosed + ", line 1, column 10: unclosed brace");
  EXPECT_EQ(loadKeyScript(unclosed).spanishError,
            "La sesión " + unclosed + ", línea 1, columna 10: llave sin cerrar");
  EXPECT_EQ(loadKeyScript(paths.back()).spanishError, "La sesión " + paths.back() + ": no existe");
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const KeyScriptResult loaded = loadKeyScript(path);
    ASSERT_NE(loaded.error, "");
    const Said english = runIn({"LANG=C.UTF-8"}, {"--headless", "--keys", path}, folder.path());
    EXPECT_EQ(english.status, 2);
    EXPECT_EQ(english.err, "placas: " + loaded.error + "\n");
    for (const std::vector<std::string>& language : spanishLanguages()) {
      SCOPED_TRACE(language.back());
      const Said spanish = runIn(language, {"--headless", "--keys", path}, folder.path());
      EXPECT_EQ(spanish.status, 2);
      EXPECT_EQ(spanish.err, "placas: " + loaded.spanishError + "\n");
    }
  }
}

// A screenshot's name or target refused, in either language, with nothing in the other.
TEST(Translation, ScreenshotRefusalsFollowTheUsersLanguage) {
  testing::ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder.path() / "tubo.png").c_str(), 0644), 0);
  const struct {
    std::vector<std::string> arguments;
    std::string english, spanish;
  } cases[] = {
      {{"--screenshot", ".png"},
       "--screenshot wants a name before .png (as in pantalla.png), not .png (placas --help lists "
       "the options)",
       "--screenshot pide un nombre delante de .png (como pantalla.png), no .png (placas --help "
       "da la lista de opciones)"},
      {{"--screenshot", "a.jpg"},
       "--screenshot wants a file name ending in .png, not a.jpg (placas --help lists the "
       "options)",
       "--screenshot pide un nombre de archivo terminado en .png, no a.jpg (placas --help da la "
       "lista de opciones)"},
      {{"--headless", "--screenshot", "tubo.png"},
       "cannot write tubo.png: it exists and is not a regular file",
       "no se puede escribir tubo.png: ya existe con ese nombre algo que no es un archivo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const Said english = runIn({"LANG=C.UTF-8"}, c.arguments, folder.path());
    EXPECT_EQ(english.status, 2);
    EXPECT_EQ(english.err, "placas: " + c.english + "\n");
    for (const std::vector<std::string>& language : spanishLanguages()) {
      SCOPED_TRACE(language.back());
      const Said spanish = runIn(language, c.arguments, folder.path());
      EXPECT_EQ(spanish.status, 2);
      EXPECT_EQ(spanish.err, "placas: " + c.spanish + "\n");
    }
  }
}

// F12's failure, as the window's title and standard error say it: the program's words and the
// system's cause in one language.
TEST(Translation, AnF12PictureThatCannotBeSavedIsSaidInTheUsersLanguage) {
  testing::ScratchFolder scratch;
  ScreenDevice screen;
  const fs::path gone = scratch.path() / "gone";
  const std::string path = (gone / "placas-1.png").string();
  EXPECT_EQ(saveNumberedScreenshot(gone, screen).error,
            "cannot create " + path + ": " + std::strerror(ENOENT));
  const InSpanish spanish;
  // The system's words come in the language the process now reads.
  EXPECT_EQ(saveNumberedScreenshot(gone, screen).error,
            "no se puede crear " + path + ": " + std::strerror(ENOENT));
  EXPECT_EQ(
      translated("cannot create a picture: placas-1.png to placas-%s.png all exist", {"99999"}),
      "no se puede crear una imagen: ya existen todas, de placas-1.png a placas-99999.png");
}

}  // namespace
}  // namespace placas

// The catalogue compiled into the Windows program finds what gettext finds in the .mo file that
// msgfmt makes of the same .po file: for po/es.po, and for a file of every kind of entry
// (continued lines, escapes, plural forms, contexts, fuzzy, untranslated and obsolete entries).

#include "host/cli/CompiledCatalogue.h"

#include <gtest/gtest.h>
#include <libintl.h>
#include <stdlib.h>

#include <clocale>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/Translation.h"
#include "host/files/FileWriting.h"
#include "host/files/SafeSave.h"
#include "platform/CodePage437.h"
#include "support/TestFiles.h"

namespace placas {

std::span<const CatalogueEntry> fixtureCatalogue();

namespace {

namespace fs = std::filesystem;

// How many messages a .mo file holds, its header among them.
std::uint32_t messagesInMo(const fs::path& file) {
  const std::string bytes = testing::contentsOf(file);
  if (bytes.size() < 12) return 0;
  std::uint32_t count = 0;
  for (int at = 11; at >= 8; --at) count = count << 8 | static_cast<unsigned char>(bytes[at]);
  return count;
}

// The language of the messages asked for in this process, and given back as it was.
class LanguageAsked {
 public:
  explicit LanguageAsked(std::initializer_list<std::pair<const char*, const char*>> asked) {
    for (const char* name : kNames)
      if (const char* value = ::getenv(name)) kept.emplace_back(name, value);
    for (const char* name : kNames) ::unsetenv(name);
    for (const auto& [name, value] : asked) ::setenv(name, value, 1);
    setUpTranslation();
  }
  ~LanguageAsked() {
    for (const char* name : kNames) ::unsetenv(name);
    for (const auto& [name, value] : kept) ::setenv(name.c_str(), value.c_str(), 1);
    std::setlocale(LC_MESSAGES, "");
  }
  LanguageAsked(const LanguageAsked&) = delete;
  LanguageAsked& operator=(const LanguageAsked&) = delete;

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LANG", "LC_ALL", "LC_MESSAGES"};
  std::vector<std::pair<std::string, std::string>> kept;
};

struct Compiled {
  const char* domain;
  std::span<const CatalogueEntry> entries;
  fs::path mo;
};

TEST(CompiledCatalogue, FindsWhatGettextFindsInTheSameFile) {
#ifndef PLACAS_TEST_LOCALE
  GTEST_SKIP() << "msgfmt was not found (package gettext): there is no .mo file to compare with";
#else
  // placas' own catalogue is in locale/ beside the tests' program, where setUpTranslation binds it.
  const LanguageAsked spanish({{"LANGUAGE", "es"}, {"LANG", "C.UTF-8"}});
  ::bindtextdomain("placas-fixture", PLACAS_TEST_LOCALE);
  ::bind_textdomain_codeset("placas-fixture", "UTF-8");
  const fs::path programFolder = fs::canonical("/proc/self/exe").parent_path();
  for (const Compiled& compiled :
       {Compiled{"placas", spanishCatalogue(),
                 programFolder / "locale" / "es" / "LC_MESSAGES" / "placas.mo"},
        Compiled{"placas-fixture", fixtureCatalogue(),
                 fs::path(PLACAS_TEST_LOCALE) / "es" / "LC_MESSAGES" / "placas-fixture.mo"}}) {
    SCOPED_TRACE(compiled.domain);
    // Every entry kept is gettext's, and gettext has no other (but the header).
    ASSERT_GT(compiled.entries.size(), 0u);
    EXPECT_EQ(compiled.entries.size() + 1, messagesInMo(compiled.mo));
    for (const CatalogueEntry& entry : compiled.entries) {
      const std::string english(entry.english);
      EXPECT_EQ(std::string(::dgettext(compiled.domain, english.c_str())), entry.translation)
          << english;
      EXPECT_EQ(lookUp(compiled.entries, entry.english), entry.translation) << english;
    }
  }
#endif
}

TEST(CompiledCatalogue, KeepsWhatMsgfmtKeeps) {
  const std::span<const CatalogueEntry> entries = fixtureCatalogue();
  const struct {
    std::string_view english;
    std::string_view found;
  } kCases[] = {
      {"plain", "llano"},
      {"cannot write %s: %s", "no se puede escribir %s: %s"},
      {"over three lines\nand a blank at the end ", "en tres líneas\ny un blanco al final "},
      {"quotes \"a\", a backslash \\, a tab\t, a bell\a and ABC",
       "comillas «\"a\"», una barra \\, un tabulador\t, un timbre\a y ABC"},
      {"hex at a line's end \a1", "café \a1"},
      {"semicolons; [brackets] ${a} @b@ #not a comment",
       "puntos y comas; [corchetes] ${a} @b@ #no es un comentario"},
      {"not fuzzy, only c-format", "no difuso, solo c-format"},
      {"one file", "un archivo"},
      {"menu\4Open", "Abrir"},
      {"Open", "Abierto"},
      {"right after another entry", "justo después de otra entrada"},
      {"last, without a newline at the end", "la última, sin salto de línea al final"},
      // Left out, as msgfmt leaves them: the text itself is the answer.
      {"fuzzy", "fuzzy"},
      {"fuzzy among %s other flags", "fuzzy among %s other flags"},
      {"untranslated", "untranslated"},
      {"obsolete", "obsolete"},
      {"%s files", "%s files"},
      {"", ""},
      {"Ope", "Ope"},
      {"Openly", "Openly"},
  };
  for (const auto& c : kCases) EXPECT_EQ(lookUp(entries, c.english), c.found) << c.english;
}

// The cause the screen (always Spanish) gives for a file another program holds on Windows is
// the catalogue's Spanish for the English the command line gives.
TEST(CompiledCatalogue, ScreensCauseOfAHeldFileIsTheCataloguesSpanish) {
  constexpr std::string_view kEnglish =
      "the file is open in another program; close it and save again";
  const std::string_view spanish = lookUp(spanishCatalogue(), kEnglish);
  EXPECT_NE(spanish, kEnglish);
  const std::string shown =
      saveFailureText({SaveStage::Replace, kHeldByAnotherProgram}, "datos.csv");
  EXPECT_EQ(utf8FromCodePage437(shown),
            "No se pudo guardar el archivo datos.csv: " + std::string(spanish));
  EXPECT_NE(shown.find("est\xA0 abierto"), std::string::npos) << "the accents in the screen's code";
}

}  // namespace
}  // namespace placas

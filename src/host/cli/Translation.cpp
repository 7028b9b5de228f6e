#include "host/cli/Translation.h"

#include <algorithm>
#include <span>
#include <string>

#include "platform/FilledText.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdlib>

#include "host/cli/CompiledCatalogue.h"
#elif defined(__GLIBC__)
#include <libintl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#endif

namespace placas {

#if defined(__GLIBC__)
namespace {

constexpr char kDomain[] = "placas";

}  // namespace
#endif

namespace {

// The language of a locale or of an item of LANGUAGE: "es" of "es_ES.UTF-8@euro".
std::string_view languageOf(std::string_view name) {
  return name.substr(0, name.find_first_of("_.@"));
}

bool isEnglishLocale(std::string_view name) {
  return name == "C" || name == "POSIX";
}

#if defined(_WIN32)
// Asked at each message rather than kept: they are few, and the environment is read anew.
bool usersLanguageIsSpanish() {
  return messagesInSpanish([](const char* name) { return std::getenv(name); },
                           PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_SPANISH);
}
#endif

}  // namespace

bool messagesInSpanish(const std::function<const char*(const char*)>& variable,
                       bool systemSpanish) {
  const auto set = [&](const char* name) {
    const char* value = variable(name);
    return value != nullptr && *value != '\0' ? std::string_view(value) : std::string_view();
  };
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (locale = set(name); !locale.empty()) break;
  if (isEnglishLocale(locale)) return false;
  if (std::string_view languages = set("LANGUAGE"); !languages.empty()) {
    while (!languages.empty()) {
      const std::string_view item = languages.substr(0, languages.find(':'));
      if (isEnglishLocale(item)) return false;
      if (languageOf(item) == "es") return true;
      languages.remove_prefix(std::min(languages.size(), item.size() + 1));
    }
    return false;
  }
  return locale.empty() ? systemSpanish : languageOf(locale) == "es";
}

void setUpTranslation() {
#if defined(__GLIBC__)
  // LC_MESSAGES alone: LC_NUMERIC would make a typed "1.5" read otherwise, and LC_CTYPE would
  // change how the screen's bytes are taken. The catalogue's texts come out in UTF-8 whatever
  // the character set, as terminals and window titles read them.
  std::setlocale(LC_MESSAGES, "");
  // Installed, the program is PREFIX/bin/placas and its catalogues are under PREFIX/share/locale.
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return;
  std::string folder(self, static_cast<std::size_t>(length));
  folder.erase(folder.find_last_of('/') + 1);
  struct stat status;
  if (::stat((folder + "locale").c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    folder += "locale";
  else
    folder += "../share/locale";
  ::bindtextdomain(kDomain, folder.c_str());
  ::bind_textdomain_codeset(kDomain, "UTF-8");
#endif
}

std::string translated(std::string_view english, std::initializer_list<std::string_view> parts) {
  std::string pattern(english);
#if defined(_WIN32)
  if (usersLanguageIsSpanish()) pattern = lookUp(spanishCatalogue(), english);
#elif defined(__GLIBC__)
  pattern = ::dgettext(kDomain, pattern.c_str());
#endif
  return filledIn(pattern, std::span<const std::string_view>(parts.begin(), parts.size()));
}

}  // namespace placas

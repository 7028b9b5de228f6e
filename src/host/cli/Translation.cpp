#include "host/cli/Translation.h"

#if defined(__GLIBC__)
#include <libintl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>
#endif

namespace placas {

#if defined(__GLIBC__)
namespace {

constexpr char kDomain[] = "placas";

}  // namespace
#endif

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
#if defined(__GLIBC__)
  pattern = ::dgettext(kDomain, pattern.c_str());
#endif
  std::string text;
  const std::string_view* part = parts.begin();
  for (std::size_t at = 0; at < pattern.size();) {
    const std::size_t mark = pattern.find("%s", at);
    if (mark == std::string::npos || part == parts.end()) {
      text.append(pattern, at);
      break;
    }
    text.append(pattern, at, mark - at);
    text += *part++;
    at = mark + 2;
  }
  return text;
}

}  // namespace placas

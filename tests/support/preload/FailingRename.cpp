// Loaded into the program under test (LD_PRELOAD) to stand for a file that cannot be put in
// place at the last moment (a folder made read-only, a name taken meanwhile): renaming a file to
// a name whose last part is PLACAS_FAILING_RENAME leaves both names as they are and reports EIO.

#include <dlfcn.h>
#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename realRename = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  const char* failing = std::getenv("PLACAS_FAILING_RENAME");
  if (failing != nullptr && *failing != '\0') {
    const char* slash = std::strrchr(to, '/');
    if (std::strcmp(slash == nullptr ? to : slash + 1, failing) == 0) {
      errno = EIO;
      return -1;
    }
  }
  return realRename(from, to);
}

// Loaded into the program under test (LD_PRELOAD) to stand for a file system without unnamed
// files: an open asking for O_TMPFILE is refused as such a file system refuses it
// (EOPNOTSUPP), so that every temporary file is a named one. Any other open goes through.

#undef _FORTIFY_SOURCE  // the system's inline open would clash with the one defined here
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using Open = int (*)(const char*, int, ...);

bool asksForUnnamedFile(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE;
}

// The mode is there only when the open may create a file.
mode_t modeOf(int flags, va_list& rest) {
  return (flags & O_CREAT) != 0 || asksForUnnamedFile(flags) ? va_arg(rest, mode_t) : 0;
}

int openThrough(const char* name, const char* path, int flags, mode_t mode) {
  if (asksForUnnamedFile(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name));
  return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = modeOf(flags, rest);
  va_end(rest);
  return openThrough("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = modeOf(flags, rest);
  va_end(rest);
  return openThrough("open64", path, flags, mode);
}

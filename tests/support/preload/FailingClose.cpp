// Loaded into the program under test (LD_PRELOAD) to stand for a file system whose flush fails:
// closing a file under the folder named in PLACAS_FAILING_CLOSE closes it and reports EIO, as
// a network or user-space file system does when the data could not be kept.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int close(int fd) {
  using Close = int (*)(int);
  static const Close realClose = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
  const char* failing = std::getenv("PLACAS_FAILING_CLOSE");
  bool fails = false;
  if (failing != nullptr && *failing != '\0') {
    char place[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), place, sizeof place - 1);
    if (length > 0) {
      place[length] = '\0';
      fails = std::strncmp(place, failing, std::strlen(failing)) == 0;
    }
  }
  const int closed = realClose(fd);
  if (closed != 0 || !fails) return closed;
  errno = EIO;
  return -1;
}

#pragma once
// Makes writes beyond a size fail, as on a full disk, for the life of the guard.

#include <signal.h>
#include <sys/resource.h>

namespace placas::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ok = ::getrlimit(RLIMIT_FSIZE, &saved) == 0;
    previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    ok = ok && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok = false;

 private:
  rlimit saved{};
  void (*previousHandler)(int) = SIG_DFL;
};

}  // namespace placas::testing

#include "host/keys/KeyRecorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <cstring>

#include "host/cli/Translation.h"
#include "host/files/OpenFlags.h"
#include "host/keys/KeyScript.h"
#include "platform/KeyCodes.h"

namespace placas {

std::unique_ptr<KeyRecorder> KeyRecorder::open(const std::string& path, std::string& error) {
  // "-" is standard output, as it is standard input for --keys.
  if (path == "-") {
#ifdef _WIN32
    ::_setmode(STDOUT_FILENO, O_BINARY);  // a script's line ends as they are
#endif
    return std::unique_ptr<KeyRecorder>(
        new KeyRecorder(STDOUT_FILENO, translated("standard output")));
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | kOwnFileFlags, 0666);
  if (fd < 0) {
    error = translated("cannot record the keys in %s: %s", {path, std::strerror(errno)});
    return nullptr;
  }
  return std::unique_ptr<KeyRecorder>(new KeyRecorder(fd, path));
}

KeyRecorder::~KeyRecorder() {
  if (fd >= 0) ::close(fd);
}

std::string KeyRecorder::failure(int cause) {
  failed = true;
  return translated("cannot record the keys in %s: %s", {path, std::strerror(cause)});
}

std::string KeyRecorder::record(std::string_view key) {
  if (failed || fd < 0) return "";
  std::string text = keyScriptText(key);
  escapeAt = key == keys::kEscape ? static_cast<long long>(::lseek(fd, 0, SEEK_END)) : -1;
  // One line per confirmed entry keeps a recording readable; line breaks are no keys.
  if (key == keys::kEnter) text += '\n';
  // Straight to the file, unbuffered: a key read is a key kept, whatever ends the program.
  if (const int cause = writeAll(fd, text); cause != 0) return failure(cause);
  return "";
}

void KeyRecorder::takeBackClosingEscape() {
  // Recording into a pipe or a terminal, nothing can be taken back; the Esc stays.
  if (escapeAt >= 0 && ::ftruncate(fd, static_cast<off_t>(escapeAt)) == 0) escapeAt = -1;
}

std::string KeyRecorder::close() {
  if (fd < 0) return "";
  const int closed = ::close(fd);
  const int cause = errno;
  fd = -1;
  if (closed != 0 && cause != EINTR && !failed) return failure(cause);
  return "";
}

std::optional<FileIdentity> KeyRecorder::identity() const {
#ifdef _WIN32
  // Windows gives no inode numbers here: every file would look like the record.
  return std::nullopt;
#endif
  struct stat status;
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

}  // namespace placas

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
  // The record keeps the rules of a save (host/files/SafeSave.h): in a folder shared by all,
  // nothing another user put there is followed or written to.
  const auto refused = [&](int cause) {
    error = translated("cannot record the keys in %s: %s",
                       {path, cause < 0 ? translated(describeSaveError(cause))
                                        : std::string(std::strerror(cause))});
    return nullptr;
  };
  AppendTarget found;
  if (const int cause = checkAppendTarget(path, found); cause != 0) return refused(cause);
  int flags = O_WRONLY | O_CREAT | O_APPEND | kOwnFileFlags;
#ifndef _WIN32
  // What was checked is what is opened: a name that was no link is not followed should a link be
  // put there meanwhile, and a name that was free is opened without waiting should a FIFO be.
  if (!found.link) flags |= O_NOFOLLOW;
  if (!found.exists) flags |= O_NONBLOCK;
#endif
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return refused(errno);
  if (const int cause = checkOpenedAppendTarget(fd, path); cause != 0) {
    ::close(fd);
    return refused(cause);
  }
#ifndef _WIN32
  // Written as any file is, waiting for a reader that is slow to take the keys.
  if (!found.exists && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int cause = errno;
    ::close(fd);
    return refused(cause);
  }
#endif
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

#include "host/keys/KeyRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/OpenFlags.h"
#include "host/files/SafeSave.h"
#include "host/keys/KeyScript.h"
#include "platform/KeyCodes.h"

namespace placas {

std::unique_ptr<KeyRecorder> KeyRecorder::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | kOwnFileFlags, 0666);
  if (fd < 0) {
    error = "cannot record the keys in " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<KeyRecorder>(new KeyRecorder(fd, path));
}

KeyRecorder::~KeyRecorder() {
  ::close(fd);
}

std::string KeyRecorder::record(std::string_view key) {
  if (failed) return "";
  std::string text = keyScriptText(key);
  escapeAt = key == keys::kEscape ? static_cast<long long>(::lseek(fd, 0, SEEK_END)) : -1;
  // One line per confirmed entry keeps a recording readable; line breaks are no keys.
  if (key == keys::kEnter) text += '\n';
  // Straight to the file, unbuffered: a key read is a key kept, whatever ends the program.
  if (const int cause = writeAll(fd, text); cause != 0) {
    failed = true;
    return "cannot record the keys in " + path + ": " + std::strerror(cause);
  }
  return "";
}

void KeyRecorder::takeBackClosingEscape() {
  // Recording into a pipe or a terminal, nothing can be taken back; the Esc stays.
  if (escapeAt >= 0 && ::ftruncate(fd, static_cast<off_t>(escapeAt)) == 0) escapeAt = -1;
}

}  // namespace placas

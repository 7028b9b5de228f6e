#include "host/files/SafeSave.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/InterruptCleanup.h"

namespace placas {

namespace {

// As the system itself gives up on a chain of links.
constexpr int kMostLinkHops = 40;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// 0 for a target that is absent or a regular file (`exists` says which), else why it cannot be
// replaced.
int examineTarget(const std::string& path, struct stat& status, bool& exists) {
  exists = false;
  if (::stat(path.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return kNotARegularFile;
  exists = true;
  return 0;
}

}  // namespace

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::string describeSaveError(int error) {
  if (error == kNotARegularFile) return "it exists and is not a regular file";
  return std::strerror(error);
}

std::string followLinks(const std::string& path, int& error) {
  std::string current = path;
  for (int hop = 0; hop < kMostLinkHops; ++hop) {
    struct stat status;
    if (::lstat(current.c_str(), &status) != 0) {
      // A name not there yet is the file to create.
      error = errno == ENOENT ? 0 : errno;
      return current;
    }
    if (!S_ISLNK(status.st_mode)) {
      error = 0;
      return current;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
      error = length < 0 ? errno : ENAMETOOLONG;
      return current;
    }
    std::string next(target, static_cast<std::size_t>(length));
    if (next.empty()) {
      error = ENOENT;
      return current;
    }
    // A relative link is read from the folder the link is in.
    if (next.front() != '/' && current.find('/') != std::string::npos)
      next = current.substr(0, current.find_last_of('/') + 1) + next;
    current = std::move(next);
  }
  error = ELOOP;
  return current;
}

int checkSaveTarget(const std::string& path) {
  int error = 0;
  const std::string replaced = followLinks(path, error);
  if (error != 0) return error;
  struct stat status;
  bool exists = false;
  if ((error = examineTarget(replaced, status, exists)) != 0) return error;
  const std::string folder = folderOf(replaced);
  if (::stat(folder.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

SafeSave::SafeSave(const std::string& target) {
  int error = 0;
  replaced = followLinks(target, error);
  if (error != 0) {
    failed = {SaveStage::Create, error};
    return;
  }
  struct stat status;
  bool exists = false;
  if ((error = examineTarget(replaced, status, exists)) != 0) {
    failed = {error == EISDIR || error == kNotARegularFile ? SaveStage::Replace : SaveStage::Create,
              error};
    return;
  }

  // Named after the target and this process; remembered before it exists, so that no signal
  // falls between its creation and its entry in the slot.
  const std::string stem = replaced + ".tmp-" + std::to_string(::getpid()) + "-";
  // An existing file's contents are never readable by more people than before, not even for
  // the moment before its own bits are copied.
  const mode_t mode = exists ? 0600 : 0666;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = stem + std::to_string(attempt);
    rememberTemporary(temporary.c_str());
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) break;
    error = errno;
    forgetTemporary();
    if (error != EEXIST && error != EINTR) break;
  }
  if (fd < 0) {
    temporary.clear();
    failed = {SaveStage::Create, error};
    return;
  }
  if (exists) {
    // The owner first (only root may give a file away; anyone else keeps the file as their own),
    // since a change of owner clears the set-id bits that the mode then puts back.
    if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
      if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
        // Not ours to give: the new file is the writer's, as any editor leaves it.
      }
    }
    if (::fchmod(fd, status.st_mode & 07777) != 0) failed = {SaveStage::Create, errno};
  }
}

SafeSave::~SafeSave() {
  abandon();
}

void SafeSave::abandon() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (!temporary.empty()) {
    ::unlink(temporary.c_str());
    forgetTemporary();
    temporary.clear();
  }
}

void SafeSave::write(std::string_view bytes) {
  if (failed) return;
  if (const int error = writeAll(fd, bytes); error != 0) failed = {SaveStage::Write, error};
}

SaveFault SafeSave::finish() {
  // On the disk before it replaces anything, so that the old file is lost only for a whole one.
  if (!failed && ::fsync(fd) != 0) failed = {SaveStage::Write, errno};
  if (fd >= 0 && ::close(fd) != 0 && !failed) failed = {SaveStage::Write, errno};
  fd = -1;
  if (!failed && ::rename(temporary.c_str(), replaced.c_str()) != 0)
    failed = {SaveStage::Replace, errno};
  if (!failed) {
    forgetTemporary();
    temporary.clear();
  }
  abandon();
  return failed;
}

}  // namespace placas

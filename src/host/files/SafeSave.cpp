#include "host/files/SafeSave.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "host/files/InterruptCleanup.h"
#include "host/files/TemporaryNames.h"

namespace placas {

namespace {

// As the system itself gives up on a chain of links.
constexpr int kMostLinkHops = 40;
// Temporary names are drawn this many times before the save gives up: only a name that someone
// else holds already is drawn again.
constexpr int kTemporaryAttempts = 100;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::size_t longestNameIn(const std::string& folder) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// In a folder that is sticky and writable by all, a link is followed, and a file or FIFO written,
// only when it is the writer's own or the folder owner's: anyone else's may have been put there to
// make us write through it, or to read what we write. The kernel applies the same rule to the
// links that it follows itself and to the files and FIFOs it opens to write there (where
// fs.protected_symlinks and fs.protected_regular are set); it holds for root as well.
bool ownedAsItsFolderAllows(const std::string& path, uid_t owner) {
  if (owner == ::geteuid()) return true;
  struct stat folder;
  if (::stat(folderOf(path).c_str(), &folder) != 0) return true;  // the open then says why
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || owner == folder.st_uid;
}

// 0 for a target that is absent, or a regular file that may be written (`exists` says which),
// else why it cannot be replaced.
int examineTarget(const std::string& path, const SaveRules& rules, struct stat& status,
                  bool& exists) {
  exists = false;
  if (::stat(path.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return kNotARegularFile;
  for (const FileIdentity& kept : rules.kept)
    if (kept == FileIdentity{status.st_dev, status.st_ino}) return kKeptByTheRun;
  for (const FileIdentity& read : rules.read)
    if (read == FileIdentity{status.st_dev, status.st_ino}) return kReadByTheRun;
  if (!ownedAsItsFolderAllows(path, status.st_uid)) return kUntrustedFile;
  // A file we may not write is not ours to replace, though its folder would let us; nor is one
  // that no one may write, which root, whom access() lets write anything, would otherwise replace.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  if ((status.st_mode & 0222) == 0) return EACCES;
  exists = true;
  return 0;
}

// The rules for a file appended to, `named` its path with links followed.
int examineAppended(const std::string& named, const struct stat& status) {
  const bool written = S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
  if (written && !ownedAsItsFolderAllows(named, status.st_uid)) return kUntrustedFile;
  if (S_ISREG(status.st_mode) && (status.st_mode & 0222) == 0) return EACCES;
  return 0;
}

SaveStage stageOfRefusal(int error) {
  switch (error) {
    case EISDIR:
    case kNotARegularFile:
    case kKeptByTheRun:
    case kReadByTheRun:
    case kUntrustedFile:
    case EACCES:
    case EPERM:
      return SaveStage::Replace;
    default:
      return SaveStage::Create;
  }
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
  switch (error) {
    case kNotARegularFile:
      return "it exists and is not a regular file";
    case kUntrustedLink:
      return "it is another user's link in a folder shared by all";
    case kUntrustedFile:
      return "it is another user's file in a folder shared by all";
    case kKeptByTheRun:
      return "it is the file the keys are recorded in";
    case kReadByTheRun:
      return "it is the file the keys are read from";
    default:
      return std::strerror(error);
  }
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
    if (!ownedAsItsFolderAllows(current, status.st_uid)) {
      error = kUntrustedLink;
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

int checkSaveTarget(const std::string& path, const SaveRules& rules) {
  int error = 0;
  const std::string replaced = followLinks(path, error);
  if (error != 0) return error;
  struct stat status;
  bool exists = false;
  if ((error = examineTarget(replaced, rules, status, exists)) != 0) return error;
  const std::string folder = folderOf(replaced);
  if (::stat(folder.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
  // The file itself must be a name the folder can hold; its temporary name then fits as well.
  if (nameOf(replaced).size() > longestNameIn(folder)) return ENAMETOOLONG;
  return 0;
}

int checkAppendTarget(const std::string& path, AppendTarget& found) {
  struct stat status;
  found.link = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
  int error = 0;
  const std::string named = followLinks(path, error);
  if (error == kUntrustedLink) return error;
  // Absent, it is created by the open; anything else the open meets says itself.
  found.exists = ::stat(path.c_str(), &status) == 0;
  return found.exists ? examineAppended(named, status) : 0;
}

int checkOpenedAppendTarget(int fd, const std::string& path) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return errno;
  int error = 0;
  return examineAppended(followLinks(path, error), status);
}

std::string temporaryName(std::string_view fileName, std::string_view suffix,
                          std::size_t longestName) {
  std::size_t kept = fileName.size();
  if (kept + suffix.size() > longestName) {
    kept = longestName > suffix.size() ? longestName - suffix.size() : 0;
    // Back to the start of a character: the name stays readable UTF-8.
    while (kept > 0 && (static_cast<unsigned char>(fileName[kept]) & 0xC0) == 0x80) --kept;
  }
  std::string name(fileName.substr(0, kept));
  name += suffix;
  return name;
}

int checkFoldersOnPath(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    // `//` names no folder of its own.
    if (path[slash - 1] == '/') continue;
    struct stat status;
    if (::stat(path.substr(0, slash).c_str(), &status) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  }
  return 0;
}

int checkSaveInside(const std::string& path, const std::string& home) {
  namespace fs = std::filesystem;
  // A relative name is read from `home`.
  const fs::path full = fs::path(home) / path;
  if (const int error = checkFoldersOnPath(full.native()); error != 0) return error;
  const fs::path base = fs::path(home).lexically_normal();
  const fs::path folder = full.lexically_normal().parent_path();
  // The folder itself or one below it: `base` is a prefix of `folder`, part by part.
  auto inFolder = folder.begin();
  for (auto part = base.begin(); part != base.end(); ++part, ++inFolder) {
    if (part->empty() && std::next(part) == base.end()) break;  // the trailing "/" of a folder
    if (inFolder == folder.end() || *inFolder != *part) return EACCES;
  }
  return 0;
}

SafeSave::SafeSave(const std::string& target, const SaveRules& rules) {
  int error = 0;
  replaced = followLinks(target, error);
  if (error != 0) {
    failed = {error == kUntrustedLink ? SaveStage::Replace : SaveStage::Create, error};
    return;
  }
  struct stat status;
  bool exists = false;
  if ((error = examineTarget(replaced, rules, status, exists)) != 0) {
    failed = {stageOfRefusal(error), error};
    return;
  }
  folder = folderOf(replaced);
  fileName = nameOf(replaced);
  if (fileName.size() > longestNameIn(folder)) {
    failed = {SaveStage::Create, ENAMETOOLONG};
    return;
  }

  // An existing file's contents are never readable by more people than before, not even for
  // the moment before its own bits are copied.
  const mode_t mode = exists ? 0600 : 0666;
  if (!(rules.unnamedTemporary && openUnnamed(folder, mode)) && !openNamed(folder, mode)) return;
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

bool SafeSave::openUnnamed(const std::string& where, mode_t mode) {
#if defined(__linux__) && defined(O_TMPFILE)
  // Linked in later through its /proc name, which an unprivileged process may do.
  if (::access("/proc/self/fd", X_OK) != 0) return false;
  fd = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) {
    withoutName = true;
    return true;
  }
  // A file system without unnamed files says so in one of these ways; anything else (a folder
  // closed to writing, a full disk) the named file meets as well, and says.
  return false;
#else
  (void)where;
  (void)mode;
  return false;
#endif
}

bool SafeSave::openNamed(const std::string& where, mode_t mode) {
  const std::size_t longest = longestNameIn(where);
  int error = 0;
  for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
    // Remembered before it exists, so that no signal falls between its creation and its entry
    // in the slot.
    temporary = where + "/" + temporaryName(fileName, randomTemporarySuffix(), longest);
    slot = rememberTemporary(temporary.c_str());
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return true;
    error = errno;
    forgetTemporary(std::exchange(slot, -1));
    if (error != EEXIST && error != EINTR) break;
  }
  temporary.clear();
  failed = {SaveStage::Create, error};
  return false;
}

SafeSave::~SafeSave() {
  abandon();
}

void SafeSave::abandon() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (!temporary.empty()) {
    ::unlink(temporary.c_str());
    forgetTemporary(std::exchange(slot, -1));
    temporary.clear();
  }
}

void SafeSave::write(std::string_view bytes) {
  if (failed) return;
  if (const int error = writeAll(fd, bytes); error != 0) failed = {SaveStage::Write, error};
}

SaveFault SafeSave::finish() {
  if (complete()) return failed;
  if (::rename(temporary.c_str(), replaced.c_str()) != 0) failed = {SaveStage::Replace, errno};
  if (!failed) {
    forgetTemporary(std::exchange(slot, -1));
    temporary.clear();
  }
  abandon();
  return failed;
}

SaveFault SafeSave::complete() {
  if (completed) return failed;
  completed = true;
  // On the disk before it replaces anything, so that the old file is lost only for a whole one.
  if (!failed && ::fsync(fd) != 0) failed = {SaveStage::Write, errno};
  if (!failed && withoutName) {
    // Given a name only now, complete, just before the rename; a signal from here on finds it
    // in the slot.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const std::size_t longest = longestNameIn(folder);
    int error = EEXIST;
    for (int attempt = 0; attempt < kTemporaryAttempts && error == EEXIST; ++attempt) {
      temporary = folder + "/" + temporaryName(fileName, randomTemporarySuffix(), longest);
      slot = rememberTemporary(temporary.c_str());
      error = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0
                  ? 0
                  : errno;
      if (error != 0) forgetTemporary(std::exchange(slot, -1));
    }
    if (error != 0) {
      temporary.clear();
      failed = {SaveStage::Write, error};
    }
  }
  // A file system may report a failed write only when the file is closed.
  if (fd >= 0 && ::close(fd) != 0 && !failed) failed = {SaveStage::Write, errno};
  fd = -1;
  if (failed) abandon();
  return failed;
}

SaveFault replaceTogether(std::span<SafeSave* const> saves, std::size_t& failedAt) {
  const InterruptsDeferred deferred;
  failedAt = saves.size();
  // Each old file keeps a second name until every new one is in place: the way back, should a
  // later file fail. A file system without hard links gives none, and that file has no way back.
  std::vector<std::string> kept(saves.size());
  std::vector<bool> existed(saves.size(), false);
  SaveFault fault;
  for (std::size_t at = 0; at < saves.size() && !fault; ++at) {
    SafeSave& save = *saves[at];
    if ((fault = save.complete())) {
      failedAt = at;
      break;
    }
    struct stat status;
    existed[at] = ::lstat(save.replaced.c_str(), &status) == 0;
    if (!existed[at]) continue;
    const std::size_t longest = longestNameIn(save.folder);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
      const std::string name =
          save.folder + "/" + temporaryName(save.fileName, randomTemporarySuffix(".old-"), longest);
      if (::link(save.replaced.c_str(), name.c_str()) == 0) {
        kept[at] = name;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  std::size_t placed = 0;
  for (; placed < saves.size() && !fault; ++placed) {
    SafeSave& save = *saves[placed];
    if (::rename(save.temporary.c_str(), save.replaced.c_str()) != 0) {
      fault = {SaveStage::Replace, errno};
      save.failed = fault;
      failedAt = placed;
      break;
    }
    forgetTemporary(std::exchange(save.slot, -1));
    save.temporary.clear();
  }
  if (fault) {
    // Back as they were, the last first.
    while (placed-- > 0) {
      const SafeSave& save = *saves[placed];
      if (!kept[placed].empty())
        ::rename(kept[placed].c_str(), save.replaced.c_str());
      else if (!existed[placed])
        ::unlink(save.replaced.c_str());
    }
  }
  for (const std::string& name : kept)
    if (!name.empty()) ::unlink(name.c_str());
  for (SafeSave* save : saves) save->abandon();
  return fault;
}

}  // namespace placas

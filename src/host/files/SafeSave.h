#pragma once
// Files replaced whole, as an editor's safe save does: the new contents go to a temporary file of
// our own beside the target, which is renamed over the target once complete. Where the system
// offers it (Linux's O_TMPFILE) the temporary file has no name until it is complete, so that even
// a run killed outright leaves nothing behind; elsewhere it is a named file that a failure, or a
// signal meanwhile, removes. The target stays as it was until the rename.
//
// What the user had is kept: a symbolic link is written through (its target is replaced, the
// link stays) and an existing file keeps its permission bits. A hard link is separated, since
// the new file is a new inode. Refused before anything is created: a target that exists and is
// not a regular file (a folder, a device), a file the user may not write (as a plain open for
// writing would refuse it, and even for root a file no one may write), a link planted by another
// user in a shared folder (sticky and writable by all, as the system's temporary folder: the
// kernel's own rule for such folders) and another user's file there, and a file the run keeps for
// itself (the key record) or reads (the key script).
//
// Files saved together (a report with its data files and note) are each completed first, then put
// in place one after the other by replaceTogether, which puts every old file back when one of them
// cannot be.

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace placas {

enum class SaveStage { Create, Write, Replace };

// `error` is an errno value, or one of the k... causes below.
struct SaveFault {
  SaveFault() = default;
  SaveFault(SaveStage stage, int error, std::string detail = {})
      : stage(stage), error(error), detail(std::move(detail)) {}
  SaveStage stage = SaveStage::Create;
  int error = 0;
  std::string detail;  // what a name fault is about: the character or the part refused
  explicit operator bool() const { return error != 0; }
};

inline constexpr int kNotARegularFile = -1;
// Names Windows refuses, checked before anything is written (host/files/win32/WindowsNames.h);
// `detail` holds the character or the part of the name.
inline constexpr int kRefusedCharacter = -2;
inline constexpr int kDeviceName = -3;
inline constexpr int kNameEnd = -4;
// A file marked read-only on Windows is not replaced.
inline constexpr int kReadOnlyTarget = -5;
inline constexpr int kUntrustedLink = -6;  // another user's link in a shared folder
inline constexpr int kKeptByTheRun = -7;   // the file the keys are recorded in
// Windows: another program holds the file open without sharing it (as a spreadsheet holds the
// file it shows); the old file stays as it was.
inline constexpr int kHeldByAnotherProgram = -8;
inline constexpr int kUntrustedFile = -9;  // another user's file or FIFO in a shared folder
inline constexpr int kReadByTheRun = -10;  // the file the keys are read from

// The system's words for a fault's error, for messages in English (in the user's language where
// the catalogue has them).
std::string describeSaveError(int error);

// A file by its device and inode, so that two names for it are seen to be one.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct SaveRules {
  // Files never written over (the key record): refused with kKeptByTheRun.
  std::vector<FileIdentity> kept;
  // Files the run reads and never writes over (the key script): refused with kReadByTheRun.
  std::vector<FileIdentity> read;
  // The temporary file without a name where the system offers one; false for a named one
  // always (as on systems without it).
  bool unnamedTemporary = true;
  // Whether a failure's message names the folder; a page's folder means nothing to its user.
  bool namesFolder = true;
};

// The path a save of `path` would replace: symbolic links followed to the file they name.
// `error` is set (errno, ELOOP for a cycle, kUntrustedLink) when the path cannot be followed;
// the path returned is then the link where the following stopped.
std::string followLinks(const std::string& path, int& error);

// Writes every byte of `bytes` to `fd`, through interruptions. Returns 0, or the error number
// (EIO for a write that takes nothing, which would otherwise be tried for ever).
int writeAll(int fd, std::string_view bytes);

// Whether `path` could be saved now, without creating anything: its folder exists and may be
// written, and the target is absent or a regular file that may be written. Returns 0 or the error.
int checkSaveTarget(const std::string& path, const SaveRules& rules = {});

// What a file opened to append to (the key record) was before it was opened.
struct AppendTarget {
  bool link = false;    // the name is a link, one a save would follow
  bool exists = false;  // something is there under the name, links followed
};

// Whether `path` may be opened to append to, by the rules a save keeps: its links followed only
// where a save would follow them (kUntrustedLink), and what they lead to, when it exists, neither
// another user's file or FIFO in a shared folder (kUntrustedFile) nor a file no one may write
// (EACCES, even for root). Returns 0 or why not.
int checkAppendTarget(const std::string& path, AppendTarget& found);
// The same rules for the file `fd` that `path` opened, in case something else was put under the
// name between the check and the open.
int checkOpenedAppendTarget(int fd, const std::string& path);

// The name of a temporary file beside `fileName` (a name without folders) that fits in
// `longestName` bytes whenever `fileName` does: `fileName` + `suffix`, with `fileName` cut
// (never inside a UTF-8 character) where the two would not fit.
std::string temporaryName(std::string_view fileName, std::string_view suffix,
                          std::size_t longestName);

// Whether every folder on `path` exists, walked one folder at a time from the left as the
// system does (so `sub/../w` needs a folder `sub`). A file system that reads `..` from the name
// alone (a page's memory) would otherwise take names a disk refuses. Returns 0, or the error the
// system gives for the first folder missing (ENOENT) or not a folder (ENOTDIR).
int checkFoldersOnPath(const std::string& path);

// checkFoldersOnPath for `path` read from `home`, then EACCES when the file's folder, read
// lexically, lies outside `home`: a page keeps its files in its working folder, as a user's own
// files are kept in theirs.
int checkSaveInside(const std::string& path, const std::string& home);

class SafeSave {
 public:
  explicit SafeSave(const std::string& target, const SaveRules& rules = {});
  // An unfinished save removes its temporary file.
  ~SafeSave();
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;

  // The fault of the start (target refused, temporary file not created), if any. Writes after a
  // fault do nothing.
  SaveFault fault() const { return failed; }
  // The file replaced (links followed), or where following the links stopped: where a fault is.
  const std::string& replacedPath() const { return replaced; }
  // Whether the temporary file has no name while it is written.
  bool unnamed() const { return withoutName; }
  // Appends bytes to the temporary file.
  void write(std::string_view bytes);
  // Puts the file on the disk and renames it over the target. After the first fault, removes
  // the temporary file and returns the fault.
  SaveFault finish();
  // The first half of finish, for files saved together: the temporary file complete on the disk,
  // with a name beside the target, waiting for replaceTogether. After a fault, as finish.
  SaveFault complete();

 private:
  friend SaveFault replaceTogether(std::span<SafeSave* const> saves, std::size_t& failedAt);
  bool openUnnamed(const std::string& folder, mode_t mode);
  bool openNamed(const std::string& folder, mode_t mode);
  void abandon();

  std::string temporary;
  std::string replaced;
  std::string folder;
  std::string fileName;
  int fd = -1;
  int slot = -1;  // the interrupt cleanup's slot of the named temporary file
  bool withoutName = false;
  bool completed = false;
  SaveFault failed;
};

// Puts every save of `saves`, each complete, in place, in order: all of them, or none. Where one
// cannot be put in place, those already in place get their old files back (kept meanwhile as a
// second name, where the file system gives one) and new ones are removed, `failedAt` is set to
// the one that failed and its fault returned. Signals wait meanwhile, so that nothing ends the
// program half way. Every temporary file is gone afterwards.
SaveFault replaceTogether(std::span<SafeSave* const> saves, std::size_t& failedAt);

}  // namespace placas

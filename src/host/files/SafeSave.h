#pragma once
// Files replaced whole, as an editor's safe save does: the new contents go to a temporary file of
// our own beside the target, which is renamed over the target once complete. A failure, or a
// signal meanwhile, removes that temporary file and nothing else; the target stays as it was.
//
// What the user had is kept: a symbolic link is written through (its target is replaced, the
// link stays) and an existing file keeps its permission bits. A hard link is separated, since
// the new file is a new inode. A target that exists and is not a regular file (a folder, a
// device) is refused before anything is created.

#include <string>
#include <string_view>
#include <utility>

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

// The system's words for a fault's error, for messages in English.
std::string describeSaveError(int error);

// The path a save of `path` would replace: symbolic links followed to the file they name.
// `error` is set (errno, ELOOP for a cycle) when the path cannot be followed.
std::string followLinks(const std::string& path, int& error);

// Writes every byte of `bytes` to `fd`, through interruptions. Returns 0, or the error number
// (EIO for a write that takes nothing, which would otherwise be tried for ever).
int writeAll(int fd, std::string_view bytes);

// Whether `path` could be saved now, without creating anything: its folder exists and may be
// written, and the target is absent or a regular file. Returns 0 or the error.
int checkSaveTarget(const std::string& path);

class SafeSave {
 public:
  explicit SafeSave(const std::string& target);
  // An unfinished save removes its temporary file.
  ~SafeSave();
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;

  // The fault of the start (target refused, temporary file not created), if any. Writes after a
  // fault do nothing.
  SaveFault fault() const { return failed; }
  // Appends bytes to the temporary file.
  void write(std::string_view bytes);
  // Puts the file on the disk and renames it over the target. After the first fault, removes
  // the temporary file and returns the fault.
  SaveFault finish();

 private:
  void abandon();

  std::string temporary;
  std::string replaced;
  int fd = -1;
  SaveFault failed;
};

}  // namespace placas

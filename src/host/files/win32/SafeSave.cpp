// The safe save on Windows: the temporary file is created beside the target with Windows' own
// calls, so that it can be deleted while open (by the Ctrl+C handler), put on the disk with
// FlushFileBuffers and put in the target's place by ReplaceFileW, which keeps the old file's
// attributes, or by MoveFileExW for a new one. The files of a save of several are put in place one
// after the other, each old one kept by ReplaceFileW as a backup until all are there, so that a
// failure part way puts every old file back. Names Windows refuses are found before anything is
// created and said as such, rather than as the C library's causes.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/Translation.h"
#include "host/files/InterruptCleanup.h"
#include "host/files/SafeSave.h"
#include "host/files/TemporaryNames.h"
#include "host/files/win32/WideText.h"
#include "host/files/win32/WindowsNames.h"

namespace placas {

namespace {

// The C library's number for a cause Windows gives, so that messages read alike everywhere.
int errorOfWindows(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:  // the old file is held open by another program
      return kHeldByAnotherProgram;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_INVALID_NAME:
      return kRefusedCharacter;
    default:
      return EIO;
  }
}

// The full path, with Windows' own separators: ReplaceFileW is not sure to take '/' (Wine's
// refuses it), nor a relative path.
std::wstring windowsPath(const std::string& path) {
  const std::wstring wide = wideFromUtf8(path);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return wide;
  full.resize(written);
  return full;
}

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    // "C:name" is in the current folder of drive C.
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return ".";
  }
  // The root of a drive or of the current drive stays a root.
  while (slash > 0 && isSeparator(path[slash - 1])) --slash;
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// 0 for a target that is absent or a file that may be replaced (`exists` says which), else why
// it is refused; `stage` is where the refusal is told.
int examineTarget(const std::wstring& path, bool& exists, SaveStage& stage) {
  exists = false;
  stage = SaveStage::Create;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? 0 : errorOfWindows(code);
  }
  stage = SaveStage::Replace;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return kNotARegularFile;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return kReadOnlyTarget;
  exists = true;
  return 0;
}

}  // namespace

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // At most a gigabyte a call: _write counts in an unsigned int.
    const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int written = ::_write(fd, bytes.data(), piece);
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
    case kRefusedCharacter:
      return "the name has a character Windows does not accept";
    case kDeviceName:
      return "the name is one Windows keeps for a device";
    case kNameEnd:
      return "Windows does not accept a name ending in a dot or a blank";
    case kReadOnlyTarget:
      return "the file is read-only";
    case kHeldByAnotherProgram:
      return translated("the file is open in another program; close it and save again");
    default:
      return std::strerror(error);
  }
}

std::string followLinks(const std::string& path, int& error) {
  // Windows' links are followed by the calls themselves.
  error = 0;
  return path;
}

// Windows has no folders shared as a sticky one is, and a read-only file is refused by the open
// itself.
int checkAppendTarget(const std::string&, AppendTarget& found) {
  found = {};
  return 0;
}

int checkOpenedAppendTarget(int, const std::string&) {
  return 0;
}

// The key record is never a target here (Windows gives no inode numbers to compare), and the
// temporary file is always a named one.
int checkSaveTarget(const std::string& path, const SaveRules&) {
  if (const WindowsNameFault name = checkWindowsName(path); name.error != 0) return name.error;
  bool exists = false;
  SaveStage stage;
  if (const int error = examineTarget(wideFromUtf8(path), exists, stage); error != 0) return error;
  const DWORD attributes = ::GetFileAttributesW(wideFromUtf8(folderOf(path)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return errorOfWindows(::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  return 0;
}

SafeSave::SafeSave(const std::string& target, const SaveRules&) : replaced(target) {
  if (const WindowsNameFault name = checkWindowsName(target); name.error != 0) {
    failed = {SaveStage::Create, name.error, name.detail};
    return;
  }
  bool exists = false;
  SaveStage stage;
  if (const int error = examineTarget(wideFromUtf8(replaced), exists, stage); error != 0) {
    failed = {stage, error, {}};
    return;
  }

  // A name drawn afresh for each attempt: only one someone else holds already is drawn again.
  int error = 0;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = replaced + randomTemporarySuffix();
    // Remembered before it exists, so that Ctrl+C meanwhile finds it.
    slot = rememberTemporary(temporary.c_str());
    // Others may read it and, above all, delete it while it is open.
    const HANDLE handle = ::CreateFileW(wideFromUtf8(temporary).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
      if (fd < 0) {
        error = errno;
        ::CloseHandle(handle);
        ::DeleteFileW(wideFromUtf8(temporary).c_str());
        forgetTemporary(std::exchange(slot, -1));
        break;
      }
      break;
    }
    error = errorOfWindows(::GetLastError());
    forgetTemporary(std::exchange(slot, -1));
    if (error != EEXIST) break;
  }
  if (fd < 0) {
    temporary.clear();
    failed = {SaveStage::Create, error, {}};
  }
}

SafeSave::~SafeSave() {
  abandon();
}

void SafeSave::abandon() {
  if (fd >= 0) ::_close(fd);
  fd = -1;
  if (!temporary.empty()) {
    ::DeleteFileW(wideFromUtf8(temporary).c_str());
    forgetTemporary(std::exchange(slot, -1));
    temporary.clear();
  }
}

void SafeSave::write(std::string_view bytes) {
  if (failed) return;
  if (const int error = writeAll(fd, bytes); error != 0) failed = {SaveStage::Write, error, {}};
}

SaveFault SafeSave::complete() {
  if (completed) return failed;
  completed = true;
  // On the disk before it replaces anything, so that the old file is lost only for a whole one.
  if (!failed) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (::FlushFileBuffers(handle) == 0)
      failed = {SaveStage::Write, errorOfWindows(::GetLastError()), {}};
  }
  if (fd >= 0 && ::_close(fd) != 0 && !failed) failed = {SaveStage::Write, errno, {}};
  fd = -1;
  if (failed) abandon();
  return failed;
}

namespace {

// Puts the complete temporary file `from` in the place of `to`. ReplaceFileW keeps what the old
// file had (its attributes, its security), and keeps the old file as `backup` when one is named;
// a file that is not there yet, or no longer, is moved into place (`existed` is then false).
DWORD putInPlace(const std::wstring& from, const std::wstring& to, const std::wstring& backup,
                 bool& existed) {
  existed = true;
  if (::ReplaceFileW(to.c_str(), from.c_str(), backup.empty() ? nullptr : backup.c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0)
    return 0;
  DWORD code = ::GetLastError();
  if (code == ERROR_FILE_NOT_FOUND) {
    existed = false;
    code = ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
               ? 0
               : ::GetLastError();
  } else if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && !backup.empty()) {
    // The old file went to the backup and the new one could not follow: the old one comes back.
    ::MoveFileExW(backup.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  return code;
}

}  // namespace

SaveFault SafeSave::finish() {
  if (complete()) return failed;
  bool existed = false;
  if (const DWORD code = putInPlace(windowsPath(temporary), windowsPath(replaced), {}, existed);
      code != 0)
    failed = {SaveStage::Replace, errorOfWindows(code), {}};
  if (!failed) {
    forgetTemporary(std::exchange(slot, -1));
    temporary.clear();
  }
  abandon();
  return failed;
}

SaveFault replaceTogether(std::span<SafeSave* const> saves, std::size_t& failedAt) {
  const InterruptsDeferred deferred;
  failedAt = saves.size();
  SaveFault fault;
  for (std::size_t at = 0; at < saves.size() && !fault; ++at)
    if ((fault = saves[at]->complete())) failedAt = at;
  // Each old file is kept under a second name until every new one is in place: the way back,
  // should a later file fail.
  std::vector<std::wstring> kept(saves.size());
  std::vector<bool> existed(saves.size(), false);
  std::size_t placed = 0;
  for (; placed < saves.size() && !fault; ++placed) {
    SafeSave& save = *saves[placed];
    kept[placed] = windowsPath(save.replaced + randomTemporarySuffix(".old-"));
    bool there = false;
    if (const DWORD code = putInPlace(windowsPath(save.temporary), windowsPath(save.replaced),
                                      kept[placed], there);
        code != 0) {
      fault = {SaveStage::Replace, errorOfWindows(code), {}};
      save.failed = fault;
      failedAt = placed;
      break;
    }
    existed[placed] = there;
    forgetTemporary(std::exchange(save.slot, -1));
    save.temporary.clear();
  }
  if (fault) {
    // Back as they were, the last first.
    while (placed-- > 0) {
      const std::wstring to = windowsPath(saves[placed]->replaced);
      if (existed[placed])
        ::MoveFileExW(kept[placed].c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
      else
        ::DeleteFileW(to.c_str());
    }
  }
  for (const std::wstring& name : kept)
    if (!name.empty()) ::DeleteFileW(name.c_str());
  for (SafeSave* save : saves) save->abandon();
  return fault;
}

}  // namespace placas

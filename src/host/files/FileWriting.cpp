#include "host/files/FileWriting.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include "host/files/win32/WindowsNames.h"
#endif
#include "host/files/Workbook.h"
#include "model/Host.h"
#include "platform/CodePage437.h"
#include "ui/MessageBox.h"

namespace placas {

namespace {

// The usual causes in the screen's own language, in UTF-8 or, `onScreen`, in the screen's code
// page; anything rarer in the system's words.
std::string causeOf(const SaveFault& fault, bool onScreen) {
  switch (fault.error) {
    case kHeldByAnotherProgram: {
      const std::string cause =
          "el archivo está abierto en otro programa; ciérrelo y vuelva a guardar";
      return onScreen ? codePage437FromUtf8(cause) : cause;
    }
    case ENOENT:
      return "la carpeta no existe";
    case ENOTDIR:
      return "una parte del nombre no es una carpeta";
    case EISDIR:
      return "ya existe una carpeta con ese nombre";
    case kNotARegularFile:
      return "ya existe con ese nombre algo que no es un archivo";
    case kUntrustedLink:
      return "es un enlace de otro usuario en una carpeta compartida";
    case kUntrustedFile:
      return "es un archivo de otro usuario en una carpeta compartida";
    case kKeptByTheRun:
      return "es el archivo donde se graban las teclas";
    case kReadByTheRun:
      return "es el archivo de donde se leen las teclas";
    case EACCES:
    case EPERM:
      return "permiso denegado";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "el disco esta lleno";
    case EROFS:
      return "el disco es de solo lectura";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    case EFBIG: {  // beyond the largest file the system or its limits (ulimit -f) allow
      const std::string cause = "el archivo supera el tamaño permitido";
      return onScreen ? codePage437FromUtf8(cause) : cause;
    }
    case ELOOP:
      return "hay un ciclo de enlaces simbolicos";
    case kRefusedCharacter:
      return "Windows no admite el caracter \"" + fault.detail + "\" en un nombre";
    case kDeviceName:
      return fault.detail + " es el nombre de un dispositivo de Windows";
    case kNameEnd:
      return "Windows no admite un nombre que termine en punto o en blanco (" + fault.detail + ")";
    case kReadOnlyTarget:
      return "el archivo es de solo lectura";
    default:
      return std::strerror(fault.error);
  }
}

// The lines of the message box: a deep folder is shown by its last part, so that the cause
// after it is never cut off.
constexpr std::size_t kLongestMessage = kFailureLines * kMessageWidth;
constexpr std::string_view kCutMark = "...";

// A path's text in UTF-8 (on POSIX systems its own bytes), and back.
std::string textOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
std::filesystem::path pathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool isSeparator(char c) {
  return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator);
}

#ifndef _WIN32
// A working folder removed under the run has no name any more; the system still knows the one
// it had.
std::string removedWorkingFolder() {
  char place[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/cwd", place, sizeof place - 1);
  std::string text = length > 0 ? std::string(place, static_cast<std::size_t>(length)) : "";
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.ends_with(kDeleted)) text.erase(text.size() - kDeleted.size());
  if (text.empty() || text.front() != '/') return "la carpeta de trabajo (borrada)";
  return text + " (borrada)";
}
#endif

// A folder, absolute, as the system writes it (UTF-8), without a separator at the end (but for
// the root itself).
std::string folderText(const std::filesystem::path& directory) {
  std::error_code unknown;
  std::filesystem::path folder = std::filesystem::absolute(directory, unknown);
#ifndef _WIN32
  if (unknown == std::errc::no_such_file_or_directory && directory.is_relative()) {
    // Below a removed folder, the folder named is the removed one and what follows it.
    const std::string rest = textOf(directory.lexically_normal());
    return rest == "." || rest == "./" ? removedWorkingFolder()
                                       : removedWorkingFolder() + "/" + rest;
  }
#endif
  if (unknown) folder = directory;
  folder = folder.lexically_normal();
  std::string text = textOf(folder);
  if (text.size() > textOf(folder.root_path()).size() && isSeparator(text.back())) text.pop_back();
  return text;
}

// `screenName` is the file's name as the screen shows it, `systemName` as the system does.
WriteOutcome failure(const SaveFault& fault, const std::string& screenName,
                     const std::string& systemName, const std::string& folder,
                     std::size_t longest = kLongestMessage) {
  constexpr std::array<std::string_view, 3> kVerb = {"crear", "escribir", "guardar"};
  std::string head = "No se pudo ";
  head += kVerb[static_cast<std::size_t>(fault.stage)];
  head += " el archivo ";
  const std::string tail = ": " + causeOf(fault, true);
  const std::string terminalTail = ": " + causeOf(fault, false);
  WriteOutcome outcome;
  outcome.folder = folder;
  if (folder.empty()) {
    outcome.terminalFailure = head + systemName + terminalTail;
    outcome.failure = head + screenName + tail;
    return outcome;
  }
  outcome.terminalFailure = head + systemName + " en " + folder + terminalTail;

  head += screenName + " en ";
  std::string shown = codePage437FromUtf8(folder);
  const std::size_t fixed = head.size() + tail.size();
  if (fixed + shown.size() > longest) {
    // Cut from the left, at a folder boundary where one is in reach.
    const std::size_t room =
        longest > fixed + kCutMark.size() + 1 ? longest - fixed - kCutMark.size() : 1;
    std::string kept = shown.substr(shown.size() - std::min(room, shown.size()));
    const auto slash = std::find_if(kept.begin(), kept.end(), isSeparator);
    if (slash != kept.end() && slash != kept.begin()) kept.erase(kept.begin(), slash);
    shown = std::string(kCutMark) + kept;
  }
  outcome.failure = head + shown + tail;
  return outcome;
}

// Whether a name typed for a file leaves the working folder: an absolute one, one on another
// drive, or one whose `..` climbs above where it starts. A name may go down into folders below
// (`sub/x`). Read from the name alone, as the page reads it (checkSaveInside), so that the same
// names are refused everywhere.
bool leavesWorkingFolder(std::string_view name) {
  const std::filesystem::path given{std::string(name)};
  if (given.has_root_name() || given.has_root_directory()) return true;
  const std::filesystem::path normal = given.lexically_normal();
  return !normal.empty() && *normal.begin() == "..";
}

std::string folderPart(const std::string& path) {
  const auto slash = std::find_if(path.rbegin(), path.rend(), isSeparator);
  if (slash == path.rend()) return ".";
  const std::size_t at = static_cast<std::size_t>(path.rend() - slash) - 1;
  return at == 0 ? path.substr(0, 1) : path.substr(0, at);
}

// One file's save: its safe save, and its failure as a message names it.
class FileSave {
 public:
  FileSave(const std::filesystem::path& path, std::string_view name, const SaveRules& rules)
      : target(textOf(path)), name(name), rules(rules) {
    // The folder a message names is the one the name was given in, whatever folders the name
    // itself goes through; when a link leads elsewhere, the file and folder where it failed.
    directory = target.size() > name.size() && target.ends_with(name)
                    ? pathOf(target.substr(0, target.size() - name.size()))
                    : path.parent_path();
  }

  // Refuses the target, or creates its temporary file.
  SaveFault start() {
#ifdef _WIN32
    // The name as given, before its folder was put in front: Windows reads "a:b" as a drive,
    // which a folder put in front of it gives way to (the folder asked for is then the current
    // one).
    if (const WindowsNameFault refused = checkWindowsName(name, false); refused.error != 0) {
      refusedName = true;
      return {SaveStage::Create, refused.error, refused.detail};
    }
#endif
    if (leavesWorkingFolder(name)) {
#ifndef _WIN32
      // A folder on the way that is not there is said first, as the page says it.
      if (const int missing = checkFoldersOnPath(target); missing != 0)
        return {SaveStage::Create, missing};
#endif
      return {SaveStage::Create, EACCES};
    }
    save.emplace(target, rules);
    return save->fault();
  }

  // Written in large pieces; after the first fault the rest is only skipped. Whatever stops the
  // writing leaves no partial file behind: the save is abandoned. Contents larger than their
  // format holds (a workbook past a zip's 4 GiB) fail as a file past the system's limit does.
  SaveFault fill(const ContentsProducer& produce, const std::function<void()>& whileWriting) {
    constexpr std::size_t kChunk = 1 << 16;
    std::string buffer;
    try {
      produce([&](std::string_view line) {
        if (save->fault()) return;
        buffer += line;
        if (buffer.size() >= kChunk) {
          save->write(buffer);
          buffer.clear();
          if (whileWriting) whileWriting();
        }
      });
    } catch (const std::length_error&) {
      return {SaveStage::Write, EFBIG};
    }
    save->write(buffer);
    return {};
  }

  SafeSave& safeSave() {
    return *save;
  }

  // The message of `fault`, kept to `longest` characters on the screen.
  WriteOutcome failed(const SaveFault& fault, std::size_t longest = kLongestMessage) const {
    // The name typed on the screen is code-page-437 text, and the file's name its bytes.
    const auto givenNameFailed = [&](const std::filesystem::path& folder) {
      return failure(fault, name, utf8FromCodePage437(name),
                     rules.namesFolder ? folderText(folder) : std::string(), longest);
    };
    if (refusedName)
      return givenNameFailed(target == name ? std::filesystem::path(".") : directory);
    const std::string where = save ? save->replacedPath() : std::string();
    if (where.empty() || where == target) return givenNameFailed(directory);
    const auto slash = std::find_if(where.rbegin(), where.rend(), isSeparator);
    const std::string file = slash == where.rend() ? where : std::string(slash.base(), where.end());
    return failure(fault, codePage437FromUtf8(file), file,
                   rules.namesFolder ? folderText(pathOf(folderPart(where))) : std::string(),
                   longest);
  }

  std::string folder() const {
    return folderText(directory);
  }
  const std::string& givenName() const {
    return name;
  }

 private:
  std::string target;
  std::string name;
  const SaveRules& rules;
  std::filesystem::path directory;
  bool refusedName = false;
  std::optional<SafeSave> save;
};

// "a, b y c".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t at = 0; at < names.size(); ++at) {
    if (at > 0) text += at + 1 == names.size() ? " y " : ", ";
    text += names[at];
  }
  return text;
}

// The names of a group, the part they share written once when they all begin with it: "prueba.csv,
// -resumen.csv y .txt".
std::vector<std::string> shortened(const std::vector<std::string>& names) {
  std::size_t shared = names.front().size();
  for (const std::string& other : names)
    shared = std::min<std::size_t>(
        shared, static_cast<std::size_t>(std::mismatch(names.front().begin(), names.front().end(),
                                                       other.begin(), other.end())
                                             .first -
                                         names.front().begin()));
  // The shared part ends where every name's own ending begins, at a "." or a "-".
  const auto endingAt = [&](std::size_t at) {
    return std::all_of(names.begin(), names.end(), [at](const std::string& name) {
      return at < name.size() && (name[at] == '.' || name[at] == '-');
    });
  };
  while (shared > 0 && !endingAt(shared)) --shared;
  if (shared == 0) return names;
  std::vector<std::string> parts{names.front()};
  for (std::size_t at = 1; at < names.size(); ++at) parts.push_back(names[at].substr(shared));
  return parts;
}

// The failure of one file of a group, then every file of the group, none of which was written:
// "No se pudo crear el archivo prueba.csv en /home/usuario: permiso denegado. Quedan como
// estaban: prueba.csv, prueba-resumen.csv, ... y prueba.txt".
WriteOutcome groupFailure(const std::vector<std::unique_ptr<FileSave>>& saves, std::size_t at,
                          const SaveFault& fault) {
  constexpr std::string_view kKept = ". Quedan como estaban: ";
  std::vector<std::string> screenNames, systemNames;
  for (const auto& save : saves) {
    screenNames.push_back(save->givenName());
    systemNames.push_back(utf8FromCodePage437(save->givenName()));
  }
  // The names whole where they fit beside the folder's last part, else shortened; the folder is
  // cut until the message fits in the box's lines, which break at blanks.
  constexpr std::size_t kFolderRoom = 24;
  constexpr std::size_t kStep = 8;
  WriteOutcome outcome;
  for (const bool whole : {true, false}) {
    const std::string list =
        std::string(kKept) + listed(whole ? screenNames : shortened(screenNames));
    const std::size_t narrowest = whole ? kFolderRoom : 0;
    for (std::size_t room = kLongestMessage > list.size() ? kLongestMessage - list.size() : 0;
         room >= narrowest; room -= std::min(room, kStep)) {
      outcome = saves[at]->failed(fault, room);
      outcome.failure += list;
      if (messageLines(outcome.failure).size() <= kFailureLines || (!whole && room == 0)) {
        outcome.terminalFailure += std::string(kKept) + listed(systemNames);
        return outcome;
      }
    }
  }
  return outcome;
}

// The watcher told of a save from its start to its end.
struct Watching {
  SaveWatcher* watcher;
  Watching(SaveWatcher* watcher, std::string_view name) : watcher(watcher) {
    if (watcher != nullptr) watcher->saveStarted(std::string(name));
  }
  ~Watching() {
    if (watcher != nullptr) watcher->saveEnded();
  }
  Watching(const Watching&) = delete;
  Watching& operator=(const Watching&) = delete;
};

}  // namespace

WriteOutcome writeFileSafely(const std::filesystem::path& path, std::string_view name,
                             const ContentsProducer& produce,
                             const std::function<void()>& whileWriting, const SaveRules& rules) {
  FileSave file(path, name, rules);
  if (const SaveFault fault = file.start()) return file.failed(fault);
  if (const SaveFault fault = file.fill(produce, whileWriting)) return file.failed(fault);
  if (const SaveFault fault = file.safeSave().finish()) return file.failed(fault);
  WriteOutcome written;
  written.folder = file.folder();
  return written;
}

WriteOutcome writeFilesSafely(const std::vector<FileToSave>& files,
                              const std::function<void()>& whileWriting, const SaveRules& rules) {
  if (files.size() == 1)
    return writeFileSafely(files.front().path, files.front().name, files.front().produce,
                           whileWriting, rules);
  std::vector<std::unique_ptr<FileSave>> saves;
  for (const FileToSave& file : files)
    saves.push_back(std::make_unique<FileSave>(file.path, file.name, rules));
  // Every target is refused or has its temporary file before anything is written.
  for (std::size_t at = 0; at < saves.size(); ++at)
    if (const SaveFault fault = saves[at]->start()) return groupFailure(saves, at, fault);
  for (std::size_t at = 0; at < saves.size(); ++at) {
    if (const SaveFault fault = saves[at]->fill(files[at].produce, whileWriting))
      return groupFailure(saves, at, fault);
    if (const SaveFault fault = saves[at]->safeSave().complete())
      return groupFailure(saves, at, fault);
  }
  std::vector<SafeSave*> order;
  for (const auto& save : saves) order.push_back(&save->safeSave());
  std::size_t failedAt = 0;
  if (const SaveFault fault = replaceTogether(order, failedAt))
    return groupFailure(saves, failedAt, fault);
  WriteOutcome written;
  written.folder = saves.back()->folder();
  return written;
}

std::string saveFailureText(const SaveFault& fault, std::string_view name) {
  return failure(fault, std::string(name), utf8FromCodePage437(name), "").failure;
}

std::string saveFailureText(const SaveFault& fault, const std::vector<FileToSave>& files,
                            std::size_t at) {
  SaveRules withoutFolder;
  withoutFolder.namesFolder = false;
  std::vector<std::unique_ptr<FileSave>> saves;
  for (const FileToSave& file : files)
    saves.push_back(std::make_unique<FileSave>(file.path, file.name, withoutFolder));
  return saves.size() == 1 ? saves.front()->failed(fault).failure
                           : groupFailure(saves, at, fault).failure;
}

std::string SystemHost::saveFile(const std::filesystem::path& path, std::string_view name,
                                 const ContentsProducer& produce,
                                 const std::function<void()>& whileWriting) {
  // Told of the files of a command once, when the command has written them all (or failed).
  announced = false;
  Watching watching(watcher, name);
  last = writeFileSafely(path, name, produce, whileWriting, rules);
  return last.failure;
}

std::string SystemHost::saveFiles(const std::vector<FileToSave>& files,
                                  const std::function<void()>& whileWriting) {
  if (files.empty()) return "";
  announced = false;
  Watching watching(watcher, files.back().name);
  last = writeFilesSafely(files, whileWriting, rules);
  return last.failure;
}

FileToSave SystemHost::workbookToSave(const std::filesystem::path& path, const std::string& name,
                                      std::vector<SheetToSave> sheets,
                                      const std::function<void()>& whileWriting) {
  return {path, name,
          [sheets = std::move(sheets),
           whileWriting](const std::function<void(std::string_view)>& emit) {
            produceWorkbook(sheets, emit, whileWriting);
          }};
}

void SystemHost::fileWritten(const std::string& path) {
  // The first file handed over is the report; its data files follow it.
  if (announced) return;
  announced = true;
  if (watcher != nullptr) watcher->saved(path, last.folder);
}

void SystemHost::failureShown(const std::string& message) {
  announced = true;
  // The terminal gets the names as they are, not as the screen could show them.
  const std::string said =
      message == last.failure ? last.terminalFailure : utf8FromCodePage437(message);
  if (watcher != nullptr) watcher->saveFailed(said);
  if (onFailure) onFailure(said);
}

}  // namespace placas

#pragma once
// The files the program writes on this system's disk: each replaced whole by a safe save
// (host/files/SafeSave.h), and every failure said in one line, in the screen's language, naming
// the file, the folder where it failed and the cause.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/DesignProject.h"
#include "host/files/SafeSave.h"
#include "model/Host.h"

namespace placas {

struct WriteOutcome {
  std::string failure;          // "" when written; else the screen's line (code page 437)
  std::string terminalFailure;  // the same line as a terminal shows it (UTF-8, nothing cut)
  std::string folder;           // the folder written to, absolute (UTF-8), as a notice names it
};

// `produce` hands the contents to its argument in pieces, which go to a temporary file beside
// `path` that is renamed over it only once complete, so that a failure leaves an earlier file
// intact and nothing partial behind; a symbolic link is written through and an existing file
// keeps its permission bits. A failure names `name` and the folder it was given in, or, when a
// link led elsewhere, the file and folder where it failed. A large file calls `whileWriting`
// after each piece.
WriteOutcome writeFileSafely(const std::filesystem::path& path, std::string_view name,
                             const ContentsProducer& produce,
                             const std::function<void()>& whileWriting = {},
                             const SaveRules& rules = {});

// Writes every file of `files` as writeFileSafely writes one, all of them or none: every target
// is refused or has its temporary file before any is written, every temporary file is complete
// before any is renamed, and a failure keeps every old file. The failure names the file that
// failed, as writeFileSafely does, and then every file of the group; `folder` is the last file's.
WriteOutcome writeFilesSafely(const std::vector<FileToSave>& files,
                              const std::function<void()>& whileWriting = {},
                              const SaveRules& rules = {});

// The screen's line for a save of `name` (code page 437) that failed with `fault`, without a
// folder.
std::string saveFailureText(const SaveFault& fault, std::string_view name);
// The same for file `at` of a save of several, naming every file of `files` as not written.
std::string saveFailureText(const SaveFault& fault, const std::vector<FileToSave>& files,
                            std::size_t at);

// What a window shows of the files written: that one is being written (so that closing waits
// for it), and a word when the files of a command are written or failed.
class SaveWatcher {
 public:
  virtual ~SaveWatcher() = default;
  virtual void saveStarted(const std::string& name) = 0;
  virtual void saveEnded() = 0;
  // `name` as the user gave it, written in `folder`.
  virtual void saved(const std::string& name, const std::string& folder) = 0;
  // The failure as a terminal shows it.
  virtual void saveFailed(const std::string& message) = 0;
};

// The program run on this system: files go to the disk through writeFileSafely; the data files,
// the calculation note and the workbook are wanted when the command line asks for them; failures go
// to `onFailure`, if given, as a terminal shows them.
class SystemHost : public Host {
 public:
  explicit SystemHost(bool dataFiles = false,
                      std::function<void(const std::string&)> onFailure = {}, bool note = false)
      : dataFiles(dataFiles), note(note), onFailure(std::move(onFailure)) {}

  std::string saveFile(const std::filesystem::path& path, std::string_view name,
                       const ContentsProducer& produce,
                       const std::function<void()>& whileWriting) override;
  std::string saveFiles(const std::vector<FileToSave>& files,
                        const std::function<void()>& whileWriting) override;
  void fileWritten(const std::string& path) override;
  bool dataFilesAsked() override { return dataFiles; }
  bool noteAsked() override { return note; }
  bool workbookAsked() override { return workbook; }
  FileToSave workbookToSave(const std::filesystem::path& path, const std::string& name,
                            std::vector<SheetToSave> sheets,
                            const std::function<void()>& whileWriting) override;
  const DesignProject* designProject() override { return project ? &*project : nullptr; }
  void setDesignProject(const DesignProject& design) { project = design; }
  void failureShown(const std::string& message) override;

  // A file no save may write over (the key record).
  void keepFile(const FileIdentity& file) { rules.kept.push_back(file); }
  // A file the run reads, which no save may write over either (the key script).
  void keepScript(const FileIdentity& file) { rules.read.push_back(file); }
  // Whether the workbook is wanted with every report (--excel).
  void askForWorkbook(bool wanted) { workbook = wanted; }
  // Told of every save, if set; not owned.
  void watchSaves(SaveWatcher* watcher) { this->watcher = watcher; }

 protected:
  // A page's failures name no folder.
  void leaveFoldersOut() { rules.namesFolder = false; }

 private:
  bool dataFiles;
  bool note;
  bool workbook = false;
  std::optional<DesignProject> project;
  std::function<void(const std::string&)> onFailure;
  SaveRules rules;
  SaveWatcher* watcher = nullptr;
  WriteOutcome last;      // of the last save, for the word that follows it
  bool announced = true;  // whether the files of the last command have been told of
};

}  // namespace placas

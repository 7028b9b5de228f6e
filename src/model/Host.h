#pragma once
// What the program needs from wherever it runs, besides a screen to draw on and keys to read:
// files written whole, a word when one has been written, whether the data files, the note and the
// workbook are wanted, the workbook made, and a word of each failure the screen shows. `main`
// chooses the host (the desktop's folders, a page's memory, a test's folder) and hands it to the
// command loop.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace placas {

struct DesignProject;

// The screen shows a failure in lines of this many characters (its message box), and a host
// keeps the message it returns from saveFile to kFailureLines of them.
inline constexpr std::size_t kMessageWidth = 72;
inline constexpr std::size_t kFailureLines = 3;

// Hands a file's contents to `emit` in pieces.
using ContentsProducer = std::function<void(const std::function<void(std::string_view)>& emit)>;

// One file of a save of several (a report with its data files and note): where it goes, its name
// as the user gave it, for the message, and its contents.
struct FileToSave {
  std::filesystem::path path;
  std::string name;
  ContentsProducer produce;
};

// One sheet of a workbook: its name and its table, as a data file holds it (comma separated, a
// header row first).
struct SheetToSave {
  std::string name;
  ContentsProducer produce;
};

class Host {
 public:
  virtual ~Host() = default;
  // Writes the file `path` whole from `produce`, or leaves what was there; `name` is the file as
  // the user gave it, for the message. Returns "" or a one-line message for the screen. A large
  // file calls `whileWriting` after each piece, so that a window stays responsive.
  virtual std::string saveFile(const std::filesystem::path& path, std::string_view name,
                               const ContentsProducer& produce,
                               const std::function<void()>& whileWriting) = 0;
  // Writes every file of `files` whole, or none of them: every target is checked before any is
  // written, all are written before any is put in place, and where one fails every old file is
  // kept. Returns "" or one message for the screen (within kFailureLines lines) naming the file
  // that failed and why, and every file that was not written.
  virtual std::string saveFiles(const std::vector<FileToSave>& files,
                                const std::function<void()>& whileWriting) = 0;
  // Each file the user asked for (a report, each of its data files) once written whole, so that
  // a host without a folder of its own (a page) can hand it over.
  virtual void fileWritten(const std::string& path) { (void)path; }
  // Whether the data files are wanted beside the report about to be written: asked at each
  // report, since a page's box can change at any time.
  virtual bool dataFilesAsked() { return false; }
  // Whether the calculation note is wanted beside the report about to be written, asked the
  // same way.
  virtual bool noteAsked() { return false; }
  // Whether the workbook of the data files is wanted beside the report about to be written,
  // asked the same way.
  virtual bool workbookAsked() { return false; }
  // The workbook of `sheets`, one sheet each in their order, as a file of a save at `path`
  // (`name` as the user gave it): a host makes it as its builds can. Making it calls
  // `whileWriting` now and then, as a save does.
  virtual FileToSave workbookToSave(const std::filesystem::path& path, const std::string& name,
                                    std::vector<SheetToSave> sheets,
                                    const std::function<void()>& whileWriting) = 0;
  // Whether the next evaluation, and the report after it, are to be in double precision though
  // the run did not start so (--doble): asked at each, since a page's box can change at any time.
  virtual bool inDoubleAsked() { return false; }
  // The design's project (--proyecto), or none: with one, the data files include the design's.
  // Asked at each report, since a page's form can change at any time.
  virtual const DesignProject* designProject() { return nullptr; }
  // Why the project asked for the report about to be written cannot be used (code-page-437
  // text, as the screen shows it), or "": asked after designProject, which then gave none. The
  // report is then not written, rather than written without the design it was asked with.
  virtual std::string designProjectFault() { return ""; }
  // Each failure the screen shows (a report that could not be written), as the screen shows it.
  virtual void failureShown(const std::string& message) { (void)message; }
};

}  // namespace placas

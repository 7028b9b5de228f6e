#pragma once
// The program run in a web page: files are written to the page's memory as on a disk, and each
// one written is handed to the page, which offers it as a download; the page's box "Guardar
// también los archivos CSV" says whether the data files are wanted, "Nota de cálculo" whether the
// calculation note is, "Hoja de cálculo" whether the workbook is, "Doble precisión" whether
// the evaluations are in double, "Con proyecto" whether the reports carry the design of the
// page's form "Proyecto" as --proyecto makes them do.
//
// The page's memory reads `..` from the name alone and lets anything be written anywhere, so each
// save is checked first as a disk would: every folder on the name must exist, and the file must
// go to the working folder or below it. A refused name gets the message a disk's refusal gets,
// without the page's folder, which means nothing to its user.
//
// A report written with other files (its data files, note, workbook) is handed over as one zip
// archive of them all, byte for byte as written: a browser takes one download at a time where it
// may hold back or drop several that come at once.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/files/FileWriting.h"

namespace placas {

class PageHost final : public SystemHost {
 public:
  // `dataFiles`: --csv, which asks for them whatever the box says.
  PageHost(bool dataFiles, std::function<void(const std::string&)> onFailure, bool note = false);
  std::string saveFile(const std::filesystem::path& path, std::string_view name,
                       const ContentsProducer& produce,
                       const std::function<void()>& whileWriting) override;
  std::string saveFiles(const std::vector<FileToSave>& files,
                        const std::function<void()>& whileWriting) override;
  void fileWritten(const std::string& path) override;
  bool dataFilesAsked() override;
  bool noteAsked() override;
  bool workbookAsked() override;
  bool inDoubleAsked() override;
  // The project of --proyecto, else the page's form's when its box is on: the file the page
  // writes of it, read at each report as --proyecto reads its file.
  const DesignProject* designProject() override;
  std::string designProjectFault() override;
  // Said on the page too, under the screen.
  void failureShown(const std::string& message) override;

 private:
  // Hands the files of the last save to the page: one alone as itself, several as one archive.
  void handOver();

  std::string home;                  // the working folder when the program started
  std::size_t saved = 0;             // the files of the last save, to be handed over together
  std::vector<std::string> written;  // those of them told as written so far, the report first
  std::optional<DesignProject> formProject;  // the form's, as last read
  std::string formFault;                     // why it could not be read, as the screen says it
};

}  // namespace placas

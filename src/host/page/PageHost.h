#pragma once
// The program run in a web page: files are written to the page's memory as on a disk, and each
// one written is handed to the page, which offers it as a download; the page's box "Guardar
// también los archivos CSV" says whether the data files are wanted.

#include "host/files/FileWriting.h"

namespace placas {

class PageHost final : public SystemHost {
 public:
  // `dataFiles`: --csv, which asks for them whatever the box says.
  PageHost(bool dataFiles, std::function<void(const std::string&)> onFailure)
      : SystemHost(dataFiles, std::move(onFailure)) {}
  void fileWritten(const std::string& path) override;
  bool dataFilesAsked() override;
};

}  // namespace placas

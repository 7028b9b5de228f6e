#pragma once
// The files the program writes on this system's disk: each replaced whole by a safe save
// (host/files/SafeSave.h), and every failure said in one line, in the screen's language, naming
// the file, its folder and the cause.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/Host.h"

namespace placas {

// `produce` hands the contents to its argument in pieces, which go to a temporary file beside
// `path` that is renamed over it only once complete, so that a failure leaves an earlier file
// intact and nothing partial behind; a symbolic link is written through and an existing file
// keeps its permission bits. Returns "" or a one-line message naming `name`, the folder it was
// given in and the failure. A large file calls `whileWriting` after each piece.
std::string writeFileSafely(const std::filesystem::path& path, std::string_view name,
                            const ContentsProducer& produce,
                            const std::function<void()>& whileWriting = {});

// The program run on this system: files go to the disk through writeFileSafely; the data files
// are wanted when the command line asks for them; failures go to `onFailure`, if given.
class SystemHost : public Host {
 public:
  explicit SystemHost(bool dataFiles = false,
                      std::function<void(const std::string&)> onFailure = {})
      : dataFiles(dataFiles), onFailure(std::move(onFailure)) {}

  std::string saveFile(const std::filesystem::path& path, std::string_view name,
                       const ContentsProducer& produce,
                       const std::function<void()>& whileWriting) override;
  bool dataFilesAsked() override { return dataFiles; }
  void failureShown(const std::string& message) override {
    if (onFailure) onFailure(message);
  }

 private:
  bool dataFiles;
  std::function<void(const std::string&)> onFailure;
};

}  // namespace placas

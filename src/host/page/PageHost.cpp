#include "host/page/PageHost.h"

#include <emscripten.h>

#include "host/files/SafeSave.h"
#include "platform/CodePage437.h"

namespace placas {
namespace {

// The page's side lives in web/page.js as Module.placasPage. (clang-format would split the
// JavaScript's operators, so these stay as written.)
// clang-format off
EM_JS(void, offerFile, (const char* path), { Module.placasPage.offer(UTF8ToString(path)); });

EM_JS(int, pageAsksDataFiles, (), { return Module.placasPage.dataFilesAsked() ? 1 : 0; });
EM_JS(int, pageAsksNote, (), { return Module.placasPage.noteAsked() ? 1 : 0; });
EM_JS(int, pageAsksWorkbook, (), { return Module.placasPage.workbookAsked() ? 1 : 0; });
EM_JS(int, pageAsksDouble, (), { return Module.placasPage.inDoubleAsked() ? 1 : 0; });

EM_JS(void, tellFailure, (const char* message), { Module.placasPage.failed(UTF8ToString(message)); });
// clang-format on

}  // namespace

PageHost::PageHost(bool dataFiles, std::function<void(const std::string&)> onFailure, bool note)
    : SystemHost(dataFiles, std::move(onFailure), note) {
  leaveFoldersOut();
  std::error_code unknown;
  home = std::filesystem::current_path(unknown).native();
}

std::string PageHost::saveFile(const std::filesystem::path& path, std::string_view name,
                               const ContentsProducer& produce,
                               const std::function<void()>& whileWriting) {
  if (const int error = checkSaveInside(path.native(), home); error != 0)
    return saveFailureText({SaveStage::Create, error}, name);
  return SystemHost::saveFile(path, name, produce, whileWriting);
}

std::string PageHost::saveFiles(const std::vector<FileToSave>& files,
                                const std::function<void()>& whileWriting) {
  // Each name is checked as the disk would check it before any file is written.
  for (std::size_t at = 0; at < files.size(); ++at)
    if (const int error = checkSaveInside(files[at].path.native(), home); error != 0)
      return saveFailureText({SaveStage::Create, error}, files, at);
  return SystemHost::saveFiles(files, whileWriting);
}

void PageHost::fileWritten(const std::string& path) {
  SystemHost::fileWritten(path);
  offerFile(path.c_str());
}

bool PageHost::dataFilesAsked() {
  return SystemHost::dataFilesAsked() || pageAsksDataFiles() != 0;
}

bool PageHost::noteAsked() {
  return SystemHost::noteAsked() || pageAsksNote() != 0;
}

bool PageHost::workbookAsked() {
  return SystemHost::workbookAsked() || pageAsksWorkbook() != 0;
}

bool PageHost::inDoubleAsked() {
  return pageAsksDouble() != 0;
}

void PageHost::failureShown(const std::string& message) {
  SystemHost::failureShown(message);
  tellFailure(utf8FromCodePage437(message).c_str());
}

}  // namespace placas

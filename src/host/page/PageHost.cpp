#include "host/page/PageHost.h"

#include <emscripten.h>

#include <fstream>
#include <stdexcept>

#include "host/files/SafeSave.h"
#include "host/files/StoredZip.h"
#include "host/page/PageProject.h"
#include "platform/CodePage437.h"

namespace placas {
namespace {

// The page's side lives in web/page.js as Module.placasPage. (clang-format would split the
// JavaScript's operators, so these stay as written.)
// clang-format off
EM_JS(void, offerFile, (const char* path), { Module.placasPage.offer(UTF8ToString(path)); });

// The files at `paths` (one a line, the report first) as the archive of `size` bytes at `bytes`,
// which the page copies out of the program's memory.
EM_JS(void, offerArchive, (const char* paths, const char* bytes, double size), {
  Module.placasPage.offerGroup(UTF8ToString(paths).split('\n'), HEAPU8.slice(bytes, bytes + size));
});

EM_JS(int, pageAsksDataFiles, (), { return Module.placasPage.dataFilesAsked() ? 1 : 0; });
EM_JS(int, pageAsksNote, (), { return Module.placasPage.noteAsked() ? 1 : 0; });
EM_JS(int, pageAsksWorkbook, (), { return Module.placasPage.workbookAsked() ? 1 : 0; });
EM_JS(int, pageAsksDouble, (), { return Module.placasPage.inDoubleAsked() ? 1 : 0; });

// The path of the file the page writes of its form "Proyecto" (at most `capacity` bytes), or ""
// while its box is off.
EM_JS(void, pageProjectFile, (char* out, int capacity), {
  stringToUTF8(Module.placasPage.projectFile(), out, capacity);
});

EM_JS(void, tellFailure, (const char* message), { Module.placasPage.failed(UTF8ToString(message)); });
// clang-format on

// The archive of the files at `paths`, each a member named as its file, read from the page's
// memory in pieces; "" when one cannot be read or the archive cannot hold it.
std::string archiveOf(const std::vector<std::string>& paths) {
  std::string archive;
  try {
    StoredZip zip([&archive](std::string_view bytes) { archive.append(bytes); });
    for (const std::string& path : paths) {
      bool whole = true;
      zip.add(std::filesystem::path(path).filename().string(),
              [&path, &whole](const std::function<void(std::string_view)>& emit) {
                std::ifstream in(path, std::ios::binary);
                std::string piece(65536, '\0');  // on the heap: the page's stack is small
                while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) ||
                       in.gcount() > 0)
                  emit(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
                whole = whole && in.eof() && !in.bad();
              });
      if (!whole) return "";
    }
    zip.finish();
  } catch (const std::exception&) {
    return "";
  }
  return archive;
}

}  // namespace

PageHost::PageHost(bool dataFiles, std::function<void(const std::string&)> onFailure, bool note)
    : SystemHost(dataFiles, std::move(onFailure), note) {
  leaveFoldersOut();
  // On failure this overload throws nothing and gives an empty path, leaving `home` empty.
  std::error_code unknown;
  home = std::filesystem::current_path(unknown).native();
}

std::string PageHost::saveFile(const std::filesystem::path& path, std::string_view name,
                               const ContentsProducer& produce,
                               const std::function<void()>& whileWriting) {
  if (const int error = checkSaveInside(path.native(), home); error != 0)
    return saveFailureText({SaveStage::Create, error}, name);
  std::string failure = SystemHost::saveFile(path, name, produce, whileWriting);
  saved = failure.empty() ? 1 : 0;
  written.clear();
  return failure;
}

std::string PageHost::saveFiles(const std::vector<FileToSave>& files,
                                const std::function<void()>& whileWriting) {
  // Each name is checked as the disk would check it before any file is written.
  for (std::size_t at = 0; at < files.size(); ++at)
    if (const int error = checkSaveInside(files[at].path.native(), home); error != 0)
      return saveFailureText({SaveStage::Create, error}, files, at);
  std::string failure = SystemHost::saveFiles(files, whileWriting);
  saved = failure.empty() ? files.size() : 0;
  written.clear();
  return failure;
}

void PageHost::fileWritten(const std::string& path) {
  SystemHost::fileWritten(path);
  written.push_back(path);
  if (written.size() >= saved) handOver();
}

void PageHost::handOver() {
  const std::string archive = written.size() > 1 ? archiveOf(written) : "";
  if (archive.empty()) {
    // One file, or several that no archive holds: each as itself.
    for (const std::string& path : written) offerFile(path.c_str());
  } else {
    std::string paths;
    for (const std::string& path : written) paths += (paths.empty() ? "" : "\n") + path;
    offerArchive(paths.c_str(), archive.data(), static_cast<double>(archive.size()));
  }
  written.clear();
  saved = 0;
}

bool PageHost::dataFilesAsked() {
  // The page is asked only when SystemHost says no.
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

const DesignProject* PageHost::designProject() {
  formProject.reset();
  formFault.clear();
  if (const DesignProject* given = SystemHost::designProject()) return given;
  char path[512];
  pageProjectFile(path, sizeof path);
  if (path[0] == '\0') return nullptr;
  const ProjectFileResult read = readPageProject(path, kPageProjectName, todayIso());
  if (!read.read) {
    formFault = codePage437FromUtf8(projectFaultInSpanish(read.fault));
    return nullptr;
  }
  formProject = read.project;
  return &*formProject;
}

std::string PageHost::designProjectFault() {
  return formFault;
}

void PageHost::failureShown(const std::string& message) {
  SystemHost::failureShown(message);
  // The message is in code page 437, but UTF8ToString reads UTF-8.
  tellFailure(utf8FromCodePage437(message).c_str());
}

}  // namespace placas

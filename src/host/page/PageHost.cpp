#include "host/page/PageHost.h"

#include <emscripten.h>

namespace placas {
namespace {

// The page's side lives in web/page.js as Module.placasPage. (clang-format would split the
// JavaScript's operators, so these stay as written.)
// clang-format off
EM_JS(void, offerFile, (const char* path), { Module.placasPage.offer(UTF8ToString(path)); });

EM_JS(int, pageAsksDataFiles, (), { return Module.placasPage.dataFilesAsked() ? 1 : 0; });
// clang-format on

}  // namespace

void PageHost::fileWritten(const std::string& path) {
  offerFile(path.c_str());
}

bool PageHost::dataFilesAsked() {
  return SystemHost::dataFilesAsked() || pageAsksDataFiles() != 0;
}

}  // namespace placas

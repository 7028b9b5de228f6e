#include "host/page/WebProjectCheck.h"

#include <emscripten.h>

#include <filesystem>
#include <string>

#include "host/page/PageProject.h"
#include "host/project/ProjectValues.h"

namespace {
// clang-format off
EM_JS(void, tellRead, (const char* fault, const char* values),
      { Module.placasPage.projectRead(UTF8ToString(fault), UTF8ToString(values)); });
// clang-format on
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void placas_read_project(const char* path) {
  // Read without a date of its own, so that a file that gives none leaves the form's empty.
  const placas::ProjectFileResult read = placas::readPageProject(
      path, std::filesystem::path(path).filename().string(), std::string_view());
  if (!read.read) {
    tellRead(placas::projectFaultInSpanish(read.fault).c_str(), "");
    return;
  }
  tellRead("", placas::projectValuesJson(read.project, !read.project.info.date.empty()).c_str());
}

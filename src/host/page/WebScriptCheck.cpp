#include "host/page/WebScriptCheck.h"

#include <emscripten.h>

#include <string>

#include "host/keys/KeyScript.h"

namespace {
// clang-format off
EM_JS(void, tellFault, (const char* message),
      { Module.placasPage.scriptFault = UTF8ToString(message); });
// clang-format on
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void placas_check_key_script(const char* path) {
  const std::string error = placas::loadKeyScript(path).error;
  tellFault(error.empty() ? "" : ("placas: " + error).c_str());
}

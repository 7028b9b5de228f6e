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
  // The page speaks Spanish, as the screen does; the command line keeps its own language.
  tellFault(placas::loadKeyScript(path).spanishError.c_str());
}

#include "host/window/sdl/SdlLibrary.h"

// The web build draws through the browser and has no library to load.
#ifndef __EMSCRIPTEN__

#include <dlfcn.h>

#include <cstdlib>

namespace placas {

namespace {

// dlerror's text, on one line (it names the file and the reason).
std::string loaderFailure() {
  const char* why = dlerror();
  std::string text = why != nullptr ? why : "unknown reason";
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

std::string sdlLibraryName() {
  const char* chosen = std::getenv("PLACAS_SDL_LIBRARY");
  return chosen != nullptr && *chosen != '\0' ? chosen : "libSDL2-2.0.so.0";
}

bool loadSdlLibrary(SdlLibrary& sdl, std::string& error) {
  const std::string name = sdlLibraryName();
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    error = "cannot open a window: SDL2 cannot be loaded (" + loaderFailure() + ")";
    return false;
  }
  // The first function missing is named, and how many others are: an SDL too old lacks one or
  // two, a library that is no SDL lacks them all.
  std::string firstMissing;
  int missing = 0;
#define PLACAS_SDL_FIND(function)                                                            \
  sdl.function = reinterpret_cast<decltype(sdl.function)>(dlsym(library, "SDL_" #function)); \
  if (sdl.function == nullptr && missing++ == 0) firstMissing = "SDL_" #function;
  PLACAS_SDL_FUNCTIONS(PLACAS_SDL_FIND)
#undef PLACAS_SDL_FIND
  if (missing > 0) {
    error = "cannot open a window: " + name + " is not a usable SDL2 (it lacks " + firstMissing +
            (missing > 1 ? " and " + std::to_string(missing - 1) + " more functions" : "") + ")";
    sdl = SdlLibrary{};
    dlclose(library);
    return false;
  }
  return true;
}

}  // namespace placas

#endif  // __EMSCRIPTEN__

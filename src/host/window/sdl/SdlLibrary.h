#pragma once
// SDL2, loaded only when a window is opened: a run without a window never maps SDL and the
// many display, sound and input libraries it brings. SDL's headers give the types, constants and
// the functions' signatures at compile time; the functions themselves come from the library
// found at run time (libSDL2-2.0.so.0, or the file PLACAS_SDL_LIBRARY names, which lets the tests
// see what a machine without SDL is told).

#include <SDL.h>

#include <string>

namespace placas {

// Every SDL function the window uses.
// clang-format off
#define PLACAS_SDL_FUNCTIONS(X) \
  X(CreateRGBSurfaceWithFormatFrom) X(CreateRenderer) X(CreateTexture) X(CreateWindow)    \
  X(DestroyRenderer) X(DestroyTexture) X(DestroyWindow) X(EventState) X(FreeSurface)      \
  X(GetDisplayBounds) X(GetDisplayUsableBounds) X(GetError) X(GetRendererOutputSize)      \
  X(GetWindowBordersSize) X(GetWindowDisplayIndex) X(GetWindowFlags) X(GetWindowPosition) \
  X(GetWindowSize) X(Init) X(LockTexture)                                                 \
  X(PollEvent) X(Quit) X(RenderClear) X(RenderCopy) X(RenderPresent) X(SetHint)           \
  X(SetRenderDrawColor) X(SetWindowFullscreen) X(SetWindowIcon) X(SetWindowMinimumSize)   \
  X(SetWindowPosition) X(SetWindowSize) X(SetWindowTitle) X(ShowWindow) X(StartTextInput) \
  X(UnlockTexture) X(WaitEventTimeout)
// clang-format on

// The functions of a loaded SDL: `sdl.Init(...)` is SDL_Init(...).
struct SdlLibrary {
#define PLACAS_SDL_POINTER(name) decltype(&SDL_##name) name = nullptr;
  PLACAS_SDL_FUNCTIONS(PLACAS_SDL_POINTER)
#undef PLACAS_SDL_POINTER
};

// The name of the library loaded: PLACAS_SDL_LIBRARY when set and not empty, else
// libSDL2-2.0.so.0.
std::string sdlLibraryName();

// Loads SDL and finds every function of the table. True on success; otherwise false, with
// `error` saying in one line what was missing. The library stays loaded until the program ends:
// SDL and the display libraries it loads keep process-wide state that is not undone on unloading.
bool loadSdlLibrary(SdlLibrary& sdl, std::string& error);

}  // namespace placas

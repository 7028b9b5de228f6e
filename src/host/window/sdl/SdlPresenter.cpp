#include "host/window/sdl/SdlPresenter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "host/cli/Translation.h"
#include "host/files/NumberedScreenshot.h"
#include "host/window/WindowIcon.h"
#include "host/window/sdl/SdlLibrary.h"
#include "platform/CodePage437.h"
#include "platform/KeyCodes.h"
#include "platform/ScreenDevice.h"

namespace placas {

namespace {

// Long enough to cost nothing, short enough that a lost wake-up would never be felt.
constexpr int kWaitSliceMs = 250;
// How long the title tells of a picture just taken, or of why it could not be.

std::string sdlFailure(const SdlLibrary* sdl, const char* what) {
  return std::string(what) + ": " + sdl->GetError();
}

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The program's icon, drawn at build time, on the window (window managers show it in the title bar
// and the task list). A window without it works the same, so a failure is not reported.
void setWindowIcon(const SdlLibrary* sdl, SDL_Window* window) {
  SDL_Surface* icon = sdl->CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(kWindowIconRgba.data()), kWindowIconSize, kWindowIconSize, 32,
      kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  sdl->SetWindowIcon(window, icon);  // SDL keeps a copy
  sdl->FreeSurface(icon);
}

// The screen's 16 colours as the window's pixels.
std::array<std::uint32_t, 16> pixelsOfPalette(const ScreenDevice& screen) {
  std::array<std::uint32_t, 16> shown{};
  for (int colour = 0; colour < 16; ++colour) {
    const auto rgb = screen.rgbOf(colour);
    shown[static_cast<std::size_t>(colour)] =
        0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
  }
  return shown;
}

}  // namespace

int scaleFitting(int width, int height) {
  return std::max(1, std::min(width / ScreenDevice::kWidth, height / ScreenDevice::kHeight));
}

std::string keyOfScancode(int usbUsage, bool numLock) {
  using namespace keys;
  switch (usbUsage) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return std::string(kEnter);
    case SDL_SCANCODE_ESCAPE:
      return std::string(kEscape);
    case SDL_SCANCODE_BACKSPACE:
      return std::string(kBackspace);
    case SDL_SCANCODE_TAB:
      return std::string(kTab);
    case SDL_SCANCODE_LEFT:
      return std::string(kLeft);
    case SDL_SCANCODE_RIGHT:
      return std::string(kRight);
    case SDL_SCANCODE_UP:
      return std::string(kUp);
    case SDL_SCANCODE_DOWN:
      return std::string(kDown);
    case SDL_SCANCODE_HOME:
      return std::string(kHome);
    case SDL_SCANCODE_END:
      return std::string(kEnd);
    case SDL_SCANCODE_PAGEUP:
      return std::string(kPageUp);
    case SDL_SCANCODE_PAGEDOWN:
      return std::string(kPageDown);
    case SDL_SCANCODE_INSERT:
      return std::string(kInsert);
    case SDL_SCANCODE_DELETE:
      return std::string(kDelete);
    default:
      break;
  }
  if (usbUsage >= SDL_SCANCODE_F1 && usbUsage <= SDL_SCANCODE_F10)
    return std::string(kFunction[usbUsage - SDL_SCANCODE_F1]);
  if (!numLock) {
    // With Num Lock on, these keys type digits and a point, which arrive as text input.
    switch (usbUsage) {
      case SDL_SCANCODE_KP_4:
        return std::string(kLeft);
      case SDL_SCANCODE_KP_6:
        return std::string(kRight);
      case SDL_SCANCODE_KP_8:
        return std::string(kUp);
      case SDL_SCANCODE_KP_2:
        return std::string(kDown);
      case SDL_SCANCODE_KP_7:
        return std::string(kHome);
      case SDL_SCANCODE_KP_1:
        return std::string(kEnd);
      case SDL_SCANCODE_KP_9:
        return std::string(kPageUp);
      case SDL_SCANCODE_KP_3:
        return std::string(kPageDown);
      case SDL_SCANCODE_KP_0:
        return std::string(kInsert);
      case SDL_SCANCODE_KP_PERIOD:
        return std::string(kDelete);
      default:
        break;
    }
  }
  return {};
}

std::vector<std::string> keysOfTextInput(std::string_view utf8) {
  std::vector<std::string> typed;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = decodeUtf8(utf8, at);
    at += step.length;
    if (!step.valid) continue;
    const std::optional<unsigned char> code = toCodePage437(step.character);
    // Bytes below 32 are Enter, Esc, Backspace and the like: those come from their own keys, never
    // from a glyph that happens to share the byte.
    if (code && *code >= 32) typed.emplace_back(1, static_cast<char>(*code));
  }
  return typed;
}

std::unique_ptr<SdlPresenter> SdlPresenter::open(const WindowRequest& request, std::string& error,
                                                 std::string& notice) {
  // SDL would try every driver it has, and those without their display complain on their own
  // or, the invisible stand-ins, succeed and leave the program waiting for keys nobody can type.
  // So only the display the environment names is tried: X, Wayland (then X), or without a
  // desktop the console's own. A driver named in SDL_VIDEODRIVER is taken as asked.
  const std::string refusal = translated("; --headless runs without a display");
  auto library = std::make_unique<SdlLibrary>();
  if (!loadSdlLibrary(*library, error)) {
    error += refusal;
    return nullptr;
  }
  std::unique_ptr<SdlPresenter> presenter(new SdlPresenter());
  presenter->sdl = std::move(library);
  const SdlLibrary* const sdl = presenter->sdl.get();
  const bool driverChosen = isSet("SDL_VIDEODRIVER");
  if (!driverChosen) {
    const char* drivers = isSet("WAYLAND_DISPLAY") ? "wayland,x11"
                          : isSet("DISPLAY")       ? "x11"
                                                   : "kmsdrm";
    sdl->SetHint(SDL_HINT_VIDEODRIVER, drivers);
  }
  if (sdl->Init(SDL_INIT_VIDEO) != 0) {
    if (!driverChosen && !isSet("WAYLAND_DISPLAY") && !isSet("DISPLAY")) {
      error = translated("cannot open a window: DISPLAY is not set") + refusal;
    } else {
      const std::string on =
          isSet("DISPLAY") ? std::string(" on display ") + std::getenv("DISPLAY") : "";
      error = "cannot open a window" + on + " (" + sdl->GetError() + ")" + refusal;
    }
    return nullptr;  // the presenter's end quits SDL
  }
  sdl->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour: pixels stay square

  // The window opens on the first display, where SDL centres windows, inside the part of it that
  // panels and docks leave free; a display that cannot say is taken to be as large as asked.
  SDL_Rect usable{0, 0, ScreenDevice::kWidth * std::max(request.scale, 1),
                  ScreenDevice::kHeight * std::max(request.scale, 1)};
  if (sdl->GetDisplayUsableBounds(0, &usable) != 0) sdl->GetDisplayBounds(0, &usable);
  // The window's drawing area for an area of `width` x `height`: the scale asked for, lowered to
  // the largest whole one that fits, or the size the screen would take there.
  const auto sized = [&request](int width, int height) {
    if (request.scale == 0) {
      const ScreenFit fit = fitScreen(width, height, request.wholeScaleOnly);
      return SDL_Point{fit.width, fit.height};
    }
    const int scale = std::min(request.scale, scaleFitting(width, height));
    return SDL_Point{ScreenDevice::kWidth * scale, ScreenDevice::kHeight * scale};
  };
  SDL_Point size = sized(usable.w, usable.h);
  const auto centred = [&usable](SDL_Point size, int left, int top, int right, int bottom) {
    return SDL_Rect{usable.x + left + (usable.w - left - right - size.x) / 2,
                    usable.y + top + (usable.h - top - bottom - size.y) / 2, size.x, size.y};
  };
  SDL_Rect place = centred(size, 0, 0, 0, 0);
  presenter->windowed = {place.x, place.y, place.w, place.h};
  // Without a window manager nobody gives a window put in full screen the whole display: it
  // would keep the centred window's place and size, and the screen centred in it be offset again.
  SDL_Rect display = place;
  if (request.fullScreen && sdl->GetDisplayBounds(0, &display) == 0) place = display;
  std::uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (request.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  presenter->wholeScaleOnly = request.wholeScaleOnly;
  presenter->notices.setUsualTitle(windowTitle(request.inDouble));
  presenter->window = sdl->CreateWindow(presenter->notices.usualTitle().c_str(), place.x, place.y,
                                        place.w, place.h, flags);
  if (presenter->window == nullptr) {
    error = sdlFailure(sdl, "cannot open a window") + refusal;
    return nullptr;
  }
  // Below one screen pixel per window pixel, whole rows and columns of pixels would be dropped.
  sdl->SetWindowMinimumSize(presenter->window, ScreenDevice::kWidth, ScreenDevice::kHeight);
  // The renderer comes before the window is shown: SDL may make the window anew for it, and a
  // window shown and then replaced would be seen to go (by a window manager, or a test).
  // No vertical sync: a frame shown during a long command must not hold the command up.
  presenter->renderer = sdl->CreateRenderer(presenter->window, -1, 0);
  if (presenter->renderer == nullptr)
    presenter->renderer = sdl->CreateRenderer(presenter->window, -1, SDL_RENDERER_SOFTWARE);
  if (presenter->renderer == nullptr) {
    error = sdlFailure(sdl, "cannot draw in the window");
    return nullptr;
  }
  if (!presenter->makeTexture()) {
    error = sdlFailure(sdl, "cannot draw in the window");
    return nullptr;
  }
  setWindowIcon(sdl, presenter->window);
  sdl->ShowWindow(presenter->window);
  // The frame a window manager puts around the window is known once the window is shown: the
  // window with its frame must fit, title bar included.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!request.fullScreen &&
      sdl->GetWindowBordersSize(presenter->window, &top, &left, &bottom, &right) == 0 &&
      (top | left | bottom | right) != 0) {
    const SDL_Point framed = sized(usable.w - left - right, usable.h - top - bottom);
    if (framed.x < size.x || place.y < usable.y + top) {
      size = SDL_Point{std::min(size.x, framed.x), std::min(size.y, framed.y)};
      place = centred(size, left, top, right, bottom);
      sdl->SetWindowSize(presenter->window, place.w, place.h);
      sdl->SetWindowPosition(presenter->window, place.x, place.y);
    }
  }
  if (request.scale > size.x / ScreenDevice::kWidth)
    notice = translated(
        "--scale %s does not fit the screen (%s x %s usable): the window opens at "
        "scale %s",
        {std::to_string(request.scale), std::to_string(usable.w), std::to_string(usable.h),
         std::to_string(size.x / ScreenDevice::kWidth)});

  // Pointer motion is of no use to a keyboard program and would only wake it up.
  sdl->EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  sdl->StartTextInput();
  return presenter;
}

bool SdlPresenter::makeTexture() {
  if (texture != nullptr) sdl->DestroyTexture(texture);
  texture = sdl->CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               ScreenDevice::kWidth, ScreenDevice::kHeight);
  return texture != nullptr;
}

SdlPresenter::~SdlPresenter() {
  if (sdl == nullptr) return;  // SDL was never loaded
  if (sharpTexture != nullptr) sdl->DestroyTexture(sharpTexture);
  if (texture != nullptr) sdl->DestroyTexture(texture);
  if (renderer != nullptr) sdl->DestroyRenderer(renderer);
  if (window != nullptr) sdl->DestroyWindow(window);
  sdl->Quit();
}

void SdlPresenter::present(const ScreenDevice& screen) {
  if (texture == nullptr) return;
  int outputWidth = 0, outputHeight = 0;
  sdl->GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
  const ScreenFit fit = fitScreen(outputWidth, outputHeight, wholeScaleOnly);
  if (!fit.whole()) {
    presentSharp(screen, fit);
    return;
  }
  const std::array<std::uint32_t, 16> shown = pixelsOfPalette(screen);
  void* locked = nullptr;
  int pitch = 0;
  if (sdl->LockTexture(texture, nullptr, &locked, &pitch) != 0) return;
  for (int y = 0; y < ScreenDevice::kHeight; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked) +
                                                 static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint8_t* from = &screen.pixels[static_cast<std::size_t>(y) * ScreenDevice::kWidth];
    for (int x = 0; x < ScreenDevice::kWidth; ++x) row[x] = shown[from[x] & 15];
  }
  sdl->UnlockTexture(texture);

  const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
  sdl->SetRenderDrawColor(renderer, 0, 0, 0, 255);
  sdl->RenderClear(renderer);
  sdl->RenderCopy(renderer, texture, nullptr, &target);
  sdl->RenderPresent(renderer);
}

void SdlPresenter::presentSharp(const ScreenDevice& screen, const ScreenFit& fit) {
  // Drawn here at the window's own pixels, so that every renderer shows the same picture: it is
  // copied one to one.
  if (sharpTexture == nullptr || sharpWidth != fit.width || sharpHeight != fit.height) {
    if (sharpTexture != nullptr) sdl->DestroyTexture(sharpTexture);
    sharpTexture = sdl->CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, fit.width, fit.height);
    sharpWidth = fit.width;
    sharpHeight = fit.height;
    if (sharpTexture == nullptr) return;
  }
  const std::array<std::uint32_t, 16> shown = pixelsOfPalette(screen);
  void* locked = nullptr;
  int pitch = 0;
  if (sdl->LockTexture(sharpTexture, nullptr, &locked, &pitch) != 0) return;
  scaler.draw(fit, screen.pixels, shown, static_cast<std::uint32_t*>(locked),
              static_cast<std::size_t>(pitch) / sizeof(std::uint32_t));
  sdl->UnlockTexture(sharpTexture);

  const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
  sdl->SetRenderDrawColor(renderer, 0, 0, 0, 255);
  sdl->RenderClear(renderer);
  sdl->RenderCopy(renderer, sharpTexture, nullptr, &target);
  sdl->RenderPresent(renderer);
}

void SdlPresenter::handle(const SDL_Event& event, ScreenDevice& screen) {
  switch (event.type) {
    case SDL_QUIT:
      closeAsked();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closeAsked();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          keepTheMinimumSize();
          present(screen);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          present(screen);
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
    case SDL_RENDER_TARGETS_RESET:
      // The textures may be gone with the device; new ones are filled by the next frame.
      makeTexture();
      if (sharpTexture != nullptr) sdl->DestroyTexture(sharpTexture);
      sharpTexture = nullptr;
      present(screen);
      break;
    case SDL_KEYDOWN: {
      if (windowKey(event, screen)) break;
      const bool numLock = (event.key.keysym.mod & KMOD_NUM) != 0;
      std::string key = keyOfScancode(event.key.keysym.scancode, numLock);
      if (!key.empty()) screen.typeKey(std::move(key));
      break;
    }
    case SDL_TEXTINPUT:
      for (std::string& key : keysOfTextInput(event.text.text)) screen.typeKey(std::move(key));
      break;
    default:
      break;
  }
}

bool SdlPresenter::windowKey(const SDL_Event& event, const ScreenDevice& screen) {
  const SDL_Keysym& key = event.key.keysym;
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  const bool fullScreenKey = key.scancode == SDL_SCANCODE_F11 || (enter && (key.mod & KMOD_ALT));
  if (!fullScreenKey && key.scancode != SDL_SCANCODE_F12) return false;
  // A key held down acts once.
  if (event.key.repeat != 0) return true;
  if (fullScreenKey) {
    switchFullScreen((sdl->GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0);
  } else {
    savePicture(screen);
  }
  return true;
}

void SdlPresenter::switchFullScreen(bool full) {
  // Without a window manager, full screen alone changes neither the window's place nor its size:
  // the window is given both by hand, there and back. A window manager does it itself, and puts
  // its frame back where it was, which a move by hand would shift by the frame.
  if (full) {
    int top = 0, left = 0, bottom = 0, right = 0;
    managed = sdl->GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
              (top | left | bottom | right) != 0;
    sdl->GetWindowPosition(window, &windowed.x, &windowed.y);
    sdl->GetWindowSize(window, &windowed.w, &windowed.h);
    SDL_Rect display;
    if (!managed &&
        sdl->GetDisplayBounds(std::max(sdl->GetWindowDisplayIndex(window), 0), &display) == 0) {
      sdl->SetWindowPosition(window, display.x, display.y);
      sdl->SetWindowSize(window, display.w, display.h);
    }
    sdl->SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    sdl->SetWindowFullscreen(window, 0);
    if (managed) return;
    sdl->SetWindowSize(window, windowed.w, windowed.h);
    sdl->SetWindowPosition(window, windowed.x, windowed.y);
  }
}

void SdlPresenter::keepTheMinimumSize() {
  // Window managers keep a window to its minimum size; without one, or with one that ignores it,
  // the window is put back to it.
  if ((sdl->GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) return;
  int width = 0, height = 0;
  sdl->GetWindowSize(window, &width, &height);
  if (width < ScreenDevice::kWidth || height < ScreenDevice::kHeight)
    sdl->SetWindowSize(window, std::max(width, ScreenDevice::kWidth),
                       std::max(height, ScreenDevice::kHeight));
}

void SdlPresenter::savePicture(const ScreenDevice& screen) {
  if (!notices.pictureTaken(saveNumberedScreenshot({}, screen))) ++failedPictures;
}

void SdlPresenter::closeAsked() {
  if (notices.closeAsked()) throw ProgramClosed();
}

void SdlPresenter::setTitle(const std::string& title) {
  sdl->SetWindowTitle(window, title.c_str());
}

void SdlPresenter::pumpEvents(ScreenDevice& screen, bool wait) {
  // A close that waited for a file ends the program at the first look for keys after it.
  if (notices.closeDue()) throw ProgramClosed();
  const std::size_t before = screen.pendingKeys();
  SDL_Event event;
  while (sdl->PollEvent(&event)) handle(event, screen);
  notices.restoreWhenDue();
  // Blocks in the system's event wait, not in a loop of polls, until a key has come.
  while (wait && screen.pendingKeys() == before) {
    notices.restoreWhenDue();
    if (sdl->WaitEventTimeout(&event, kWaitSliceMs)) {
      handle(event, screen);
      while (sdl->PollEvent(&event)) handle(event, screen);
    }
  }
}

}  // namespace placas

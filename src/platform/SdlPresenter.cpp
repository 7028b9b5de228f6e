#include "platform/SdlPresenter.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/CodePage437.h"
#include "platform/KeyCodes.h"
#include "platform/ScreenDevice.h"

namespace placas {

namespace {

constexpr char kWindowTitle[] = "Calculo de placas";

// Long enough to cost nothing, short enough that a lost wake-up would never be felt.
constexpr int kWaitSliceMs = 250;

std::string sdlFailure(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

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

std::unique_ptr<SdlPresenter> SdlPresenter::open(int scale, std::string& error) {
  // SDL would try every driver it has, and those without their display complain on their own
  // or, the invisible stand-ins, succeed and leave the program waiting for keys nobody can type.
  // So only the display the environment names is tried: X, Wayland (then X), or without a
  // desktop the console's own. A driver named in SDL_VIDEODRIVER is taken as asked.
  const bool driverChosen = isSet("SDL_VIDEODRIVER");
  if (!driverChosen) {
    const char* drivers = isSet("WAYLAND_DISPLAY") ? "wayland,x11"
                          : isSet("DISPLAY")       ? "x11"
                                                   : "kmsdrm";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
  }
  const char* const refusal = "; --headless runs without a display";
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (!driverChosen && !isSet("WAYLAND_DISPLAY") && !isSet("DISPLAY")) {
      error = std::string("cannot open a window: DISPLAY is not set") + refusal;
    } else {
      const std::string on =
          isSet("DISPLAY") ? std::string(" on display ") + std::getenv("DISPLAY") : "";
      error = "cannot open a window" + on + " (" + SDL_GetError() + ")" + refusal;
    }
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<SdlPresenter> presenter(new SdlPresenter());
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour: pixels stay square
  presenter->window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       ScreenDevice::kWidth * scale, ScreenDevice::kHeight * scale,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (presenter->window == nullptr) {
    error = sdlFailure("cannot open a window") + refusal;
    return nullptr;
  }
  SDL_SetWindowMinimumSize(presenter->window, ScreenDevice::kWidth / 4, ScreenDevice::kHeight / 4);
  // No vertical sync: a frame shown during a long command must not hold the command up.
  presenter->renderer = SDL_CreateRenderer(presenter->window, -1, 0);
  if (presenter->renderer == nullptr)
    presenter->renderer = SDL_CreateRenderer(presenter->window, -1, SDL_RENDERER_SOFTWARE);
  if (presenter->renderer == nullptr) {
    error = sdlFailure("cannot draw in the window");
    return nullptr;
  }
  if (!presenter->makeTexture()) {
    error = sdlFailure("cannot draw in the window");
    return nullptr;
  }
  // Pointer motion is of no use to a keyboard program and would only wake it up.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_StartTextInput();
  return presenter;
}

bool SdlPresenter::makeTexture() {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              ScreenDevice::kWidth, ScreenDevice::kHeight);
  return texture != nullptr;
}

SdlPresenter::~SdlPresenter() {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  SDL_Quit();
}

void SdlPresenter::present(const ScreenDevice& screen) {
  if (texture == nullptr) return;
  std::array<std::uint32_t, 16> shown{};
  for (int colour = 0; colour < 16; ++colour) {
    const auto rgb = screen.rgbOf(colour);
    shown[static_cast<std::size_t>(colour)] =
        0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
  }
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &locked, &pitch) != 0) return;
  for (int y = 0; y < ScreenDevice::kHeight; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked) +
                                                 static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint8_t* from = &screen.pixels[static_cast<std::size_t>(y) * ScreenDevice::kWidth];
    for (int x = 0; x < ScreenDevice::kWidth; ++x) row[x] = shown[from[x] & 15];
  }
  SDL_UnlockTexture(texture);

  // The largest whole multiple of the screen that fits; a window smaller than the screen itself
  // gets the fraction that fits.
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
  const double fit = std::min(static_cast<double>(outputWidth) / ScreenDevice::kWidth,
                              static_cast<double>(outputHeight) / ScreenDevice::kHeight);
  const double scale = fit >= 1 ? std::floor(fit) : fit;
  SDL_Rect target;
  target.w = static_cast<int>(ScreenDevice::kWidth * scale);
  target.h = static_cast<int>(ScreenDevice::kHeight * scale);
  target.x = (outputWidth - target.w) / 2;
  target.y = (outputHeight - target.h) / 2;

  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);
}

void SdlPresenter::handle(const SDL_Event& event, ScreenDevice& screen) {
  switch (event.type) {
    case SDL_QUIT:
      throw ProgramClosed();
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw ProgramClosed();
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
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
      // The texture may be gone with the device; a new one is filled by the next frame.
      makeTexture();
      present(screen);
      break;
    case SDL_KEYDOWN: {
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

void SdlPresenter::pumpEvents(ScreenDevice& screen, bool wait) {
  const std::size_t before = screen.pendingKeys();
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event, screen);
  // Blocks in the system's event wait, not in a loop of polls, until a key has come.
  while (wait && screen.pendingKeys() == before) {
    if (SDL_WaitEventTimeout(&event, kWaitSliceMs)) {
      handle(event, screen);
      while (SDL_PollEvent(&event)) handle(event, screen);
    }
  }
}

}  // namespace placas

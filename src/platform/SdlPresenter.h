#pragma once
// The screen in a desktop window (SDL2): nearest-neighbour, an integer number of window pixels per
// screen pixel where the window allows it, letterboxed in black, the palette applied on the way
// out. Keys typed in the window go to the screen's key queue as code-page-437 characters or as a
// NUL and a scan-code letter. SDL's own types stay inside the implementation.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Presenter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace placas {

class SdlPresenter final : public Presenter {
 public:
  // Opens the window "Calculo de placas" at `scale` window pixels per screen pixel. Without a
  // display (or any other failure) it gives null and says why in `error`, in one line.
  static std::unique_ptr<SdlPresenter> open(int scale, std::string& error);
  ~SdlPresenter() override;
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  void present(const ScreenDevice& screen) override;
  // Throws ProgramClosed when the window is closed.
  void pumpEvents(ScreenDevice& screen, bool wait) override;

 private:
  SdlPresenter() = default;
  void handle(const SDL_Event& event, ScreenDevice& screen);
  bool makeTexture();

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
};

// The key a key-down event gives, from the key's USB HID usage (which is what SDL's scan codes
// are): Enter, Esc, Backspace, Tab and the keys without a character; "" for keys whose character
// arrives as text input, and for the rest. The keypad's digits stand for its arrows, Home, End,
// PgUp, PgDn, Ins and Del while Num Lock is off.
std::string keyOfScancode(int usbUsage, bool numLock);

// The keys of a piece of text input (UTF-8): one code-page-437 character per character.
// Characters without a code-page-437 form, and those that would read as control keys, are
// dropped.
std::vector<std::string> keysOfTextInput(std::string_view utf8);

}  // namespace placas

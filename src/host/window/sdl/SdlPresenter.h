#pragma once
// The screen in a desktop window (SDL2), centred and letterboxed in black, the palette applied on
// the way out: by nearest neighbour at a whole number of window pixels per screen pixel where one
// fits the window to within 10 % (always, if asked), so that every screen pixel shows as the same
// square; between two whole scales scaled sharp to fill the window (host/window/SharpScaling.h).
// No row or column of a digit is ever dropped.
// Keys typed in the window go to the screen's key queue as code-page-437 characters or as a NUL
// and a scan-code letter; F11, Alt+Enter (full screen) and F12 (a picture) are the window's own.
// SDL's own types stay inside the implementation.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/FileWriting.h"
#include "host/window/SharpScaling.h"
#include "host/window/TitleNotices.h"
#include "platform/Presenter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace placas {
struct SdlLibrary;
}

namespace placas {

struct WindowRequest {
  int scale = 0;  // window pixels per screen pixel; 0 for the largest size that fits the display
  bool fullScreen = false;
  bool wholeScaleOnly = false;  // never scaled sharp between whole scales
  bool inDouble = false;        // the run is in double precision, which the title says
};

// The largest whole scale at which a window fits an area of `width` x `height` (at least 1).
int scaleFitting(int width, int height);

// While a file is being written, closing the window waits for it to be complete (the title says
// so); each report written, or failed, is told in the title for a few seconds.
class SdlPresenter final : public Presenter {
 public:
  // Opens the window "Calculo de placas" at the scale asked for, or as large as fits the
  // display's usable area (as fitScreen sizes the screen there), centred in it. A scale too large
  // for the display is lowered to fit, and `notice` says so in one line. Without a display (or any
  // other failure) it gives null and says why in `error`, in one line.
  static std::unique_ptr<SdlPresenter> open(const WindowRequest& request, std::string& error,
                                            std::string& notice);
  ~SdlPresenter() override;
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  void present(const ScreenDevice& screen) override;
  // Throws ProgramClosed when the window is closed.
  void pumpEvents(ScreenDevice& screen, bool wait) override;

  // F12 pictures that could not be saved: they fail the run, as a report that could not be.
  int picturesFailed() const { return failedPictures; }

  // What the window's title tells of each file written, and what makes a close wait for one.
  SaveWatcher& saveWatcher() { return notices; }

 private:
  SdlPresenter() = default;
  void handle(const SDL_Event& event, ScreenDevice& screen);
  // True when the key is one of the window's own (and has been acted on).
  bool windowKey(const SDL_Event& event, const ScreenDevice& screen);
  void keepTheMinimumSize();
  void switchFullScreen(bool full);
  void savePicture(const ScreenDevice& screen);
  void setTitle(const std::string& title);
  void closeAsked();
  bool makeTexture();
  // The window's drawing area has the screen scaled sharp at `fit`.
  void presentSharp(const ScreenDevice& screen, const ScreenFit& fit);

  std::unique_ptr<const SdlLibrary> sdl;  // loaded on opening: runs without a window never load SDL
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;       // the screen's own pixels, for whole scales
  SDL_Texture* sharpTexture = nullptr;  // the screen at a sharp fit's size
  int sharpWidth = 0, sharpHeight = 0;
  SharpScaler scaler;
  bool wholeScaleOnly = false;
  struct {
    int x = 0, y = 0, w = 0, h = 0;
  } windowed;  // the window's place and size out of full screen
  // Whether a window manager framed the window when it last went to full screen. Opened in full
  // screen, the window has not been seen framed yet: its place out of it is given by hand.
  bool managed = false;
  TitleNotices notices{[this](const std::string& title) { setTitle(title); }};
  int failedPictures = 0;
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

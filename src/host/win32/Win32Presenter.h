#pragma once
// The screen in a Windows window: a device-independent bitmap of the 640 x 480 screen, drawn by
// StretchDIBits at a whole number of window pixels per screen pixel, centred and letterboxed in
// black, so that every screen pixel shows as the same square, where a whole scale fits the window
// to within 10 % (always, if asked); between two whole scales scaled sharp to fill it
// (host/window/SharpScaling.h), drawn at the window's own pixels. The program is DPI-aware, so that
// a display at 150 % shows those squares sharp instead of blurred by Windows' own enlargement. Keys
// typed in the window go to the screen's key queue as code-page-437 characters or as a NUL and a
// scan-code letter; F11, Alt+Enter (full screen) and F12 (a picture) are the window's own. Windows'
// own types stay inside the implementation.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/files/FileWriting.h"
#include "host/window/SharpScaling.h"
#include "host/window/TitleNotices.h"
#include "platform/Presenter.h"

struct HWND__;
struct HICON__;

namespace placas {

struct WindowRequest {
  int scale = 0;  // window pixels per screen pixel; 0 for the largest size that fits the work area
  bool fullScreen = false;
  bool wholeScaleOnly = false;  // never scaled sharp between whole scales
  bool inDouble = false;        // the run is in double precision, which the title says
};

// The key a key-down message gives for a virtual-key code: Enter, Esc, Backspace, Tab and the
// keys without a character; "" for keys whose character arrives as WM_CHAR, and for the rest.
std::string keyOfVirtualKey(unsigned virtualKey);

// While a file is being written, closing the window waits for it to be complete (the title says
// so); each report written, or failed, is told in the title for a few seconds. The end of the
// Windows session cannot wait: the file being written is removed and the older one kept.
class Win32Presenter final : public Presenter {
 public:
  // Opens the window "Calculo de placas" at the scale asked for, or as large as fits the work
  // area (the display less the taskbar; as fitScreen sizes the screen there), centred in it. A
  // scale too large is lowered to fit and `notice` says so in one line. A failure gives null and
  // says why in `error`.
  static std::unique_ptr<Win32Presenter> open(const WindowRequest& request, std::string& error,
                                              std::string& notice);
  ~Win32Presenter() override;
  Win32Presenter(const Win32Presenter&) = delete;
  Win32Presenter& operator=(const Win32Presenter&) = delete;

  void present(const ScreenDevice& screen) override;
  // Throws ProgramClosed when the window is closed, or the session ends.
  void pumpEvents(ScreenDevice& screen, bool wait) override;

  // F12 pictures that could not be saved: they fail the run, as a report that could not be.
  int picturesFailed() const { return failedPictures; }

  // What the window's title tells of each file written, and what makes a close wait for one.
  SaveWatcher& saveWatcher() { return notices; }

  // Windows' messages, for the window procedure.
  long long handle(unsigned message, unsigned long long wParam, long long lParam);

 private:
  Win32Presenter() = default;
  void paint();
  void toggleFullScreen();
  void savePicture();
  void setTitle(const std::string& title);
  void closeAsked();
  bool windowKey(unsigned virtualKey, bool repeated);

  HWND__* window = nullptr;
  HICON__* bigIcon = nullptr;
  HICON__* smallIcon = nullptr;
  std::vector<std::uint32_t> frame;   // the last frame shown, as the bitmap's pixels
  std::vector<std::uint8_t> indices;  // and as the screen's palette numbers
  std::array<std::uint32_t, 16> colours{};
  std::vector<std::uint32_t> sharp;  // the last frame at a sharp fit's size
  SharpScaler scaler;
  bool wholeScaleOnly = false;
  const ScreenDevice* shown = nullptr;  // the screen of the last frame, for F12
  ScreenDevice* typing = nullptr;       // the screen the keys go to while messages are taken
  char16_t highSurrogate = 0;  // the first half of a character beyond 16 bits, until its second
  bool closed = false;
  bool fullScreen = false;
  long windowedStyle = 0;
  int windowedPlace[4] = {};  // left, top, width, height before full screen
  TitleNotices notices{[this](const std::string& title) { setTitle(title); }};
  int failedPictures = 0;
};

}  // namespace placas

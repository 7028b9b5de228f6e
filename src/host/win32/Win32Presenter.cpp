/*
 * Shows a ScreenDevice in a Win32 window and gives back to it the keys typed there. The window
 * carries a pointer to its presenter, so windowProcedure can pass messages to handle, which
 * answers -1 for those left to Windows. present copies the screen's pixels and colours and paints;
 * a later repaint draws from the copies. Keys reach the screen only while pumpEvents runs, through
 * `typing`. A close is only noted in `closed` or by the notices, and pumpEvents turns it into a
 * ProgramClosed exception.
 */
#include "host/win32/Win32Presenter.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "host/files/NumberedScreenshot.h"
#include "host/files/win32/SessionEnd.h"
#include "host/files/win32/WideText.h"
#include "host/window/WindowIcon.h"
#include "platform/CodePage437.h"
#include "platform/KeyCodes.h"
#include "platform/ScreenDevice.h"

namespace placas {

namespace {

constexpr wchar_t kWindowClass[] = L"placas";
constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW;
// Long enough to cost nothing, short enough that a lost wake-up would never be felt.
constexpr DWORD kWaitSliceMs = 250;
// How long the title tells of a picture just taken, or of why it could not be.
constexpr int kWidth = ScreenDevice::kWidth;
constexpr int kHeight = ScreenDevice::kHeight;

// The largest whole scale at which both sides fit: room for 3.4 widths and 2.7 heights gives 2.
// Never less than 1, even where the screen does not fit at all.
int scaleFitting(int width, int height) {
  return std::max(1, std::min(width / kWidth, height / kHeight));
}

// To be called straight after the call that failed: another Windows call in between may change the
// error it reads.
std::string windowsFailure(const char* what) {
  return std::string(what) + " (Windows error " + std::to_string(::GetLastError()) + ")";
}

// Sharp pixels on a display enlarged by its settings: the window is measured in the display's
// own pixels. The newest form where Windows has it, the oldest otherwise.
void becomeDpiAware() {
  using Awareness = BOOL(WINAPI*)(HANDLE);
  const HMODULE user = ::GetModuleHandleW(L"user32.dll");
  // Looked up while running, not linked: a Windows whose user32.dll lacks the function could not
  // start the program otherwise.
  const auto perMonitor = reinterpret_cast<Awareness>(
      reinterpret_cast<void*>(::GetProcAddress(user, "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
  if (perMonitor != nullptr && perMonitor(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))))
    return;
  ::SetProcessDPIAware();
}

// The program's icon, drawn at build time, as a Windows icon of `size` pixels (the nearest
// pixel of the drawing). A window without it works the same, so a failure gives null.
HICON makeIcon(int size) {
  // The V5 header, unlike the plain one, has a mask for alpha, so the icon's edges can be partly
  // transparent.
  BITMAPV5HEADER header = {};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  header.bV5Height = -size;  // top row first
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Multiplied before dividing, so the whole-number division loses only the fraction of a
      // pixel: at half the drawing's size, x = 5 reads column 10. Four bytes go to each pixel.
      const std::size_t from =
          (static_cast<std::size_t>(y * kWindowIconSize / size) * kWindowIconSize +
           static_cast<std::size_t>(x * kWindowIconSize / size)) *
          4;
      const std::uint8_t* rgba = &kWindowIconRgba[from];
      // From the drawing's bytes in the order red, green, blue, alpha to the one number, alpha
      // highest, that the masks above describe.
      pixels[y * size + x] = (std::uint32_t{rgba[3]} << 24) | (std::uint32_t{rgba[0]} << 16) |
                             (std::uint32_t{rgba[1]} << 8) | rgba[2];
    }
  // An icon cannot be made without a mask bitmap, though its transparency here comes from the
  // alpha.
  HBITMAP mask = ::CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  // Windows copies both bitmaps into the icon, so they are deleted here whether it was made or
  // not; the icon is the caller's to destroy.
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(colour);
  ::DeleteObject(mask);
  return icon;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The presenter comes as the last argument of CreateWindowExW and is kept with the window from
  // here on, for later messages to find it.
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* presenter = reinterpret_cast<Win32Presenter*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages, WM_GETMINMAXINFO among them, come before WM_NCCREATE has stored the pointer,
  // and others after the destructor has cleared it: Windows answers those.
  if (presenter == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  const long long handled = presenter->handle(message, wParam, lParam);
  if (handled >= 0) return static_cast<LRESULT>(handled);
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// The frame Windows puts around a client area of `width` x `height` with `style`.
SIZE framed(int width, int height, DWORD style) {
  RECT area{0, 0, width, height};
  ::AdjustWindowRectEx(&area, style, FALSE, 0);
  // The rectangle grows outwards from the client area, so its left and top may be negative: the
  // size is the difference, not right and bottom alone.
  return {area.right - area.left, area.bottom - area.top};
}

}  // namespace

// Empty for a key that has no name here. Letters, digits and signs are among those: they arrive as
// WM_CHAR, with the keyboard's layout and Shift already applied.
std::string keyOfVirtualKey(unsigned virtualKey) {
  using namespace keys;
  switch (virtualKey) {
    case VK_RETURN:
      return std::string(kEnter);
    case VK_ESCAPE:
      return std::string(kEscape);
    case VK_BACK:
      return std::string(kBackspace);
    case VK_TAB:
      return std::string(kTab);
    case VK_LEFT:
      return std::string(kLeft);
    case VK_RIGHT:
      return std::string(kRight);
    case VK_UP:
      return std::string(kUp);
    case VK_DOWN:
      return std::string(kDown);
    case VK_HOME:
      return std::string(kHome);
    case VK_END:
      return std::string(kEnd);
    case VK_PRIOR:
      return std::string(kPageUp);
    case VK_NEXT:
      return std::string(kPageDown);
    case VK_INSERT:
      return std::string(kInsert);
    case VK_DELETE:
      return std::string(kDelete);
    default:
      break;
  }
  // The codes of the function keys are consecutive, so F3 takes kFunction[2]. F11 and F12 are left
  // out: handle keeps them for the window.
  if (virtualKey >= VK_F1 && virtualKey <= VK_F10)
    return std::string(kFunction[virtualKey - VK_F1]);
  return {};
}

std::unique_ptr<Win32Presenter> Win32Presenter::open(const WindowRequest& request,
                                                     std::string& error, std::string& notice) {
  // Before anything is measured or any window made: the icon sizes, the work area and the frame
  // below must all be in the display's own pixels.
  becomeDpiAware();

  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  std::unique_ptr<Win32Presenter> presenter(new Win32Presenter());
  presenter->bigIcon = makeIcon(::GetSystemMetrics(SM_CXICON));
  presenter->smallIcon = makeIcon(::GetSystemMetrics(SM_CXSMICON));
  WNDCLASSEXW kind = {};
  kind.cbSize = sizeof kind;
  // Redrawn whole on every change of size, or the old frame would stay where the new one is not.
  kind.style = CS_HREDRAW | CS_VREDRAW;
  kind.lpfnWndProc = windowProcedure;
  kind.hInstance = instance;
  kind.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  kind.hIcon = presenter->bigIcon;
  kind.hIconSm = presenter->smallIcon;
  kind.lpszClassName = kWindowClass;
  // A class registered by an earlier open in the same process serves again, so that one error is
  // no failure.
  if (::RegisterClassExW(&kind) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    // Returning null destroys the presenter, and its destructor frees the icons made so far.
    error = windowsFailure("cannot open a window");
    return nullptr;
  }

  // The size asked for stands in if Windows does not give the work area, which is the display less
  // the taskbar.
  RECT usable{0, 0, kWidth * std::max(request.scale, 1), kHeight * std::max(request.scale, 1)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &usable, 0);
  const int usableWidth = usable.right - usable.left, usableHeight = usable.bottom - usable.top;
  // An empty client area leaves the frame alone, title bar included: what must be taken off the
  // work area before asking what fits.
  const SIZE border = framed(0, 0, kWindowedStyle);
  const int fitting = scaleFitting(usableWidth - border.cx, usableHeight - border.cy);
  // Scale 0 asks for whatever fits. Any other is only lowered, never raised: 4 where 2 fits opens
  // at 2 with a notice, and 1 where 3 fits stays 1.
  const int scale = request.scale == 0 ? fitting : std::min(request.scale, fitting);
  if (request.scale > scale)
    notice = "--scale " + std::to_string(request.scale) + " does not fit the screen (" +
             std::to_string(usableWidth) + " x " + std::to_string(usableHeight) +
             " usable): the window opens at scale " + std::to_string(scale);
  const ScreenFit fit =
      fitScreen(usableWidth - border.cx, usableHeight - border.cy, request.wholeScaleOnly);
  // With no scale asked for, the window takes the size fitScreen gives, which need not be a whole
  // multiple unless wholeScaleOnly asks for it.
  const SIZE outer = request.scale == 0 ? framed(fit.width, fit.height, kWindowedStyle)
                                        : framed(kWidth * scale, kHeight * scale, kWindowedStyle);
  // Centred in the work area; a window larger than it starts at its corner, so that the title bar
  // stays within reach.
  const int left = usable.left + std::max(0L, (usableWidth - outer.cx) / 2);
  const int top = usable.top + std::max(0L, (usableHeight - outer.cy) / 2);

  // Sized once, here: present fills both without resizing them, and paint reads them at this size.
  presenter->frame.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
  presenter->indices.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
  presenter->wholeScaleOnly = request.wholeScaleOnly;
  presenter->notices.setUsualTitle(windowTitle(request.inDouble));
  // Messages come to handle before this call returns, while `window` is still null, so what
  // handles them during creation must not need it.
  presenter->window = ::CreateWindowExW(
      0, kWindowClass, wideFromUtf8(presenter->notices.usualTitle()).c_str(), kWindowedStyle, left,
      top, outer.cx, outer.cy, nullptr, nullptr, instance, presenter.get());
  if (presenter->window == nullptr) {
    error = windowsFailure("cannot open a window");
    return nullptr;
  }
  if (presenter->bigIcon != nullptr)
    ::SendMessageW(presenter->window, WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(presenter->bigIcon));
  if (presenter->smallIcon != nullptr)
    ::SendMessageW(presenter->window, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(presenter->smallIcon));
  ::ShowWindow(presenter->window, SW_SHOWNORMAL);
  // After the window has its ordinary place, which toggleFullScreen records to come back to.
  if (request.fullScreen) presenter->toggleFullScreen();
  ::SetForegroundWindow(presenter->window);
  return presenter;
}

Win32Presenter::~Win32Presenter() {
  // The pointer is cleared first, so that the messages DestroyWindow sends do not reach a
  // presenter being destroyed. The icons go after the window that shows them.
  if (window != nullptr) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
  }
  if (bigIcon != nullptr) ::DestroyIcon(bigIcon);
  if (smallIcon != nullptr) ::DestroyIcon(smallIcon);
}

void Win32Presenter::present(const ScreenDevice& screen) {
  // Each colour as 0x00RRGGBB, the layout of a 32-bit BI_RGB bitmap: red 255, green 85, blue 0 is
  // 0xFF5500.
  for (int colour = 0; colour < 16; ++colour) {
    const auto rgb = screen.rgbOf(colour);
    colours[static_cast<std::size_t>(colour)] =
        (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
  }
  // Only the low four bits choose a colour, so an index cannot run past the sixteen entries.
  for (std::size_t at = 0; at < frame.size(); ++at) frame[at] = colours[screen.pixels[at] & 15];
  std::copy(screen.pixels.begin(), screen.pixels.end(), indices.begin());
  // Kept for savePicture, so the screen must outlive its use here. Repainting does not need it:
  // the copies above hold the last picture presented, whatever is drawn on the screen meanwhile.
  shown = &screen;
  paint();
}

void Win32Presenter::paint() {
  RECT client;
  ::GetClientRect(window, &client);
  const int width = client.right, height = client.bottom;
  // Worked out afresh at every paint, so a change of window size needs no handling of its own.
  const ScreenFit fit = fitScreen(width, height, wholeScaleOnly);
  const int x = fit.x, y = fit.y;
  // Whole, the screen's own bitmap enlarged, each pixel a square; sharp, drawn here at the
  // window's size and copied one to one.
  const int from = fit.whole() ? kWidth : fit.width,
            fromHeight = fit.whole() ? kHeight : fit.height;
  if (!fit.whole()) {
    // The size follows the window's, so the buffer is fitted again before each drawing; its rows
    // are fit.width pixels apart, as the bitmap header below says.
    sharp.resize(static_cast<std::size_t>(fit.width) * fit.height);
    scaler.draw(fit, indices, colours, sharp.data(), static_cast<std::size_t>(fit.width));
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = from;
  info.bmiHeader.biHeight = -fromHeight;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC context = ::GetDC(window);
  // The black margins around the screen, then the screen itself.
  const auto black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  // Above, below, left and right. In a client area 1000 wide with the screen 800 wide at x = 100,
  // the sides are 0 to 100 and 900 to 1000. Those with no area are skipped.
  const RECT margins[4] = {{0, 0, width, std::max(y, 0)},
                           {0, y + fit.height, width, height},
                           {0, 0, std::max(x, 0), height},
                           {x + fit.width, 0, width, height}};
  for (const RECT& margin : margins)
    if (margin.right > margin.left && margin.bottom > margin.top)
      ::FillRect(context, &margin, black);
  ::StretchDIBits(context, x, y, fit.width, fit.height, 0, 0, from, fromHeight,
                  fit.whole() ? frame.data() : sharp.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  ::ReleaseDC(window, context);
}

// The answer for Windows, 0 or more, or -1 where DefWindowProcW is to deal with the message.
long long Win32Presenter::handle(unsigned message, unsigned long long wParam, long long lParam) {
  switch (message) {
    case WM_PAINT: {
      // This pair only marks the window as painted, or WM_PAINT would come again without end.
      // paint then draws the whole client area through a context of its own, not just the part
      // that was uncovered.
      PAINTSTRUCT paintInfo;
      ::BeginPaint(window, &paintInfo);
      ::EndPaint(window, &paintInfo);
      paint();
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // every pixel is painted
    case WM_GETMINMAXINFO: {
      // Below one screen pixel per window pixel, whole rows and columns would be dropped.
      const SIZE least = framed(kWidth, kHeight, kWindowedStyle);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {least.cx, least.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      // Windows proposes a place and size suited to the new display; taking it keeps the window
      // under the pointer while it is dragged across.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // Answered with 0, since DefWindowProcW would destroy the window at once. The notices may
      // hold the close back, and then pumpEvents finds it due later.
      closeAsked();  // the window goes with the program
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The program may be ended as soon as this is answered: a file half written goes now.
      if (wParam != 0) {
        removeTemporaryNow();
        closed = true;
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const auto virtualKey = static_cast<unsigned>(wParam);
      // Bit 29 tells that Alt is held, bit 30 that the key was down already, as in the repeats of
      // a held key.
      const bool alt = (lParam & (1LL << 29)) != 0;
      const bool repeated = (lParam & (1LL << 30)) != 0;
      // Tested before the system keys are handed over, or Alt+Enter, which arrives as
      // WM_SYSKEYDOWN, would be left to Windows.
      if (virtualKey == VK_F11 || (alt && virtualKey == VK_RETURN) || virtualKey == VK_F12) {
        windowKey(virtualKey, repeated);
        return 0;
      }
      // Alt+F4 and the other system keys are Windows' own; F10 is the program's, not the menu's.
      if (message == WM_SYSKEYDOWN && virtualKey != VK_F10) return -1;
      std::string key = keyOfVirtualKey(virtualKey);
      // A key that comes while pumpEvents is not running has no screen to go to and is dropped.
      // Repeats pass, so a held arrow keeps moving.
      if (!key.empty() && typing != nullptr) typing->typeKey(std::move(key));
      return 0;
    }
    case WM_SYSCHAR:
      // Alt+Enter's character would only ring the bell.
      return wParam == '\r' ? 0 : -1;
    case WM_CHAR: {
      // Enter, Esc, Backspace, Tab and Ctrl+letters came as their key-down already: characters
      // below 32 (and Delete's 127) are taken once, there.
      const auto unit = static_cast<char16_t>(wParam);
      char32_t character = unit;
      // A character beyond U+FFFF comes as two messages: the first half is kept until the second
      // arrives.
      if (unit >= 0xD800 && unit < 0xDC00) {
        highSurrogate = unit;
        return 0;
      }
      if (unit >= 0xDC00 && unit < 0xE000) {
        // Ten bits from each half: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        character = 0x10000 + ((char32_t{highSurrogate} - 0xD800) << 10) + (unit - 0xDC00);
        highSurrogate = 0;
      }
      if (character < 32 || character == 127) return 0;
      // The screen's keys are code page 437 bytes: é is typed as 0x82. A character the page lacks
      // is dropped, and so is a code below 32, which could pass for a control key.
      const std::optional<unsigned char> code = toCodePage437(character);
      if (code && *code >= 32 && typing != nullptr)
        typing->typeKey(std::string(1, static_cast<char>(*code)));
      return 0;
    }
    default:
      return -1;
  }
}

bool Win32Presenter::windowKey(unsigned virtualKey, bool repeated) {
  // A key held down acts once.
  if (repeated) return true;
  if (virtualKey == VK_F12)
    savePicture();
  else
    toggleFullScreen();
  return true;
}

void Win32Presenter::toggleFullScreen() {
  if (!fullScreen) {
    RECT place;
    ::GetWindowRect(window, &place);
    // Position and outer size, frame included, which is what SetWindowPos takes back on leaving
    // full screen.
    windowedPlace[0] = place.left;
    windowedPlace[1] = place.top;
    windowedPlace[2] = place.right - place.left;
    windowedPlace[3] = place.bottom - place.top;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    ::SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    // The whole monitor the window is mostly on, taskbar included, not the work area that open
    // measures. The style is changed first, and SWP_FRAMECHANGED makes Windows drop the old frame.
    const RECT& all = monitor.rcMonitor;
    ::SetWindowPos(window, HWND_TOP, all.left, all.top, all.right - all.left, all.bottom - all.top,
                   SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    fullScreen = true;
  } else {
    ::SetWindowLongPtrW(window, GWL_STYLE, kWindowedStyle | WS_VISIBLE);
    ::SetWindowPos(window, nullptr, windowedPlace[0], windowedPlace[1], windowedPlace[2],
                   windowedPlace[3], SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    fullScreen = false;
  }
  ::InvalidateRect(window, nullptr, FALSE);
}

void Win32Presenter::savePicture() {
  // Nothing has been presented yet, so there is no picture to take.
  if (shown == nullptr) return;
  // Taken from the screen itself, so the window's size and margins do not enter into it. A failure
  // is counted as well as told in the notices.
  if (!notices.pictureTaken(saveNumberedScreenshot({}, *shown))) ++failedPictures;
}

void Win32Presenter::closeAsked() {
  if (notices.closeAsked()) closed = true;
}

void Win32Presenter::setTitle(const std::string& title) {
  ::SetWindowTextW(window, wideFromUtf8(title).c_str());
}

// Takes the window's messages and types their keys into `screen`. With `wait` it returns only once
// a key has come; without, after what is already queued. Either way a close leaves by
// ProgramClosed.
void Win32Presenter::pumpEvents(ScreenDevice& screen, bool wait) {
  // A close that waited for a file ends the program at the first look for keys after it.
  if (notices.closeDue()) throw ProgramClosed();
  // Counted before the first look at the queue: if that look brings a key, 0 becomes 1 and the
  // wait below is not entered.
  const std::size_t before = screen.pendingKeys();
  typing = &screen;
  MSG message;
  // Empties the queue without blocking. The wait below wakes for new input only, so a message left
  // behind could sit there for a whole slice. TranslateMessage is what makes WM_CHAR out of
  // key-downs.
  const auto takeAll = [&] {
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  };
  takeAll();
  notices.restoreWhenDue();
  // Blocks in the system's wait, not in a loop of polls, until a key has come.
  while (wait && !closed && screen.pendingKeys() == before) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitSliceMs, QS_ALLINPUT);
    takeAll();
    // Each slice of the wait ends here even with no input, so a notice in the title can expire
    // while nobody types.
    notices.restoreWhenDue();
  }
  // Cleared before the throw as well, so that no later message types into a screen that may be
  // gone.
  typing = nullptr;
  if (closed) throw ProgramClosed();
}

}  // namespace placas

#include "host/page/WebPresenter.h"

#include <emscripten.h>

#include "host/page/ScreenCells.h"
#include "host/page/WebKeys.h"
#include "platform/ScreenDevice.h"

namespace placas {
namespace {

// The page's side lives in web/page.js as Module.placasPage. (clang-format would split the
// JavaScript's operators, so these stay as written.)
// clang-format off

EM_JS(int, pageIsThere, (), { return typeof Module.placasPage == 'object' ? 1 : 0; });

EM_JS(void, showFrame, (const std::uint8_t* rgba, int width, int height),
      { Module.placasPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });

// The next key the page received (its KeyboardEvent.key, UTF-8), or -1 when none is queued.
EM_JS(int, takePageKey, (char* out, int capacity), {
  const name = Module.placasPage.takeKey();
  if (name == null) return -1;
  stringToUTF8(name, out, capacity);
  return lengthBytesUTF8(name);
});

// Resolves once a key is queued; meanwhile the canvas says that the program is waiting.
EM_ASYNC_JS(void, untilPageKey, (), { await Module.placasPage.keyQueued(); });

// The text of the cells, for the page's mirror of them.
EM_JS(void, showCells, (const char* text), { Module.placasPage.showCells(UTF8ToString(text)); });

EM_JS(void, sayEnded, (int status), { Module.placasPage.ended(status); });

EM_JS(int, pageWorkers, (), { return Module.placasThreads || 0; });

// clang-format on

}  // namespace

std::unique_ptr<WebPresenter> WebPresenter::open(std::string& error) {
  if (pageIsThere() == 0) {
    error = "this build shows its screen only in its web page; give --headless";
    return nullptr;
  }
  return std::unique_ptr<WebPresenter>(new WebPresenter());
}

unsigned WebPresenter::workersStarted() {
#ifdef __EMSCRIPTEN_PTHREADS__
  return static_cast<unsigned>(pageWorkers());
#else
  return 0;  // a program on one thread, whatever the page says
#endif
}

WebPresenter::~WebPresenter() {
  sayEnded(status);
}

void WebPresenter::present(const ScreenDevice& screen) {
  std::array<std::array<std::uint8_t, 3>, 16> colours{};
  for (int c = 0; c < 16; ++c) colours[static_cast<std::size_t>(c)] = screen.rgbOf(c);
  rgba.resize(screen.pixels.size() * 4);
  std::uint8_t* out = rgba.data();
  for (const std::uint8_t index : screen.pixels) {
    const auto& rgb = colours[index & 15u];
    *out++ = rgb[0];
    *out++ = rgb[1];
    *out++ = rgb[2];
    *out++ = 255;
  }
  showFrame(rgba.data(), ScreenDevice::kWidth, ScreenDevice::kHeight);
}

void WebPresenter::pumpEvents(ScreenDevice& screen, bool wait) {
  bool cellsShown = false;
  while (screen.pendingKeys() == 0) {
    char name[64];
    const int length = takePageKey(name, sizeof name);
    if (length >= 0) {
      // A name the program has no key for is taken and dropped; the next one is tried.
      if (static_cast<std::size_t>(length) < sizeof name) screen.typeKey(keyOfWebKey(name));
      continue;
    }
    if (!wait) return;
    // The screen is settled while the program waits: its text goes to the mirror then, once a
    // wait, and not with every frame of a long command.
    if (!cellsShown) showCells(screenCellsText(screen).c_str());
    cellsShown = true;
    untilPageKey();
  }
}

void WebPresenter::keepAlive(ScreenDevice& screen) {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastGivenBack < kPageInterval) return;
  present(screen);
  emscripten_sleep(0);
  pumpEvents(screen, false);
  lastGivenBack = std::chrono::steady_clock::now();
}

}  // namespace placas

#pragma once
// The screen in a web page: each frame goes to the page's canvas as RGBA through the palette, and
// the keys the page receives come to the screen's key queue. Waiting for a key gives the page
// back until one comes; a long command gives it back now and then, so the page keeps answering.
// As it begins to wait, the text of the screen's cells goes to the page, for its text mirror.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Presenter.h"

namespace placas {

class WebPresenter final : public Presenter {
 public:
  // The page's presenter. Outside a page (under node) it gives null and says why in `error`.
  // The scale is the page's own affair: it fits the canvas to the browser window.
  static std::unique_ptr<WebPresenter> open(std::string& error);
  // Tells the page that the program has ended, with the status given to endWith.
  ~WebPresenter() override;
  WebPresenter(const WebPresenter&) = delete;
  WebPresenter& operator=(const WebPresenter&) = delete;

  void present(const ScreenDevice& screen) override;
  // Takes one key of the page's, and only when the program has read every key it was given: the
  // page can then keep the keys not yet read (typed during a long command) over a reload.
  void pumpEvents(ScreenDevice& screen, bool wait) override;
  // Gives the page back at most every kPageInterval: drawing the frame and taking the events
  // costs the page more than it costs a window.
  void keepAlive(ScreenDevice& screen) override;
  // The page keeps its pictures through the browser ("Guardar imagen"): none fails here.
  int picturesFailed() const { return 0; }
  // The program's exit status, for the page to show when it ends.
  void endWith(int exitStatus) { status = exitStatus; }
  // The worker threads the page started for the program before it ran (none where the page is
  // not cross-origin isolated). A thread asked beyond them could start only once the page's
  // thread is idle, which a waiting evaluation never is, so it is refused: the program asks for
  // these and no more.
  static unsigned workersStarted();

  // A script talking to the page often needs several exchanges in a row (a driver checks the
  // page before and after each call), and a give-back is short enough that one exchange, two
  // at most, fits in it: each further one waits for the next give-back. 50 ms keeps such a
  // call well within a third of a second; each give-back costs the program about 5 ms.
  static constexpr std::chrono::milliseconds kPageInterval{50};

 private:
  WebPresenter() = default;

  std::vector<std::uint8_t> rgba;  // the frame as the canvas takes it
  std::chrono::steady_clock::time_point lastGivenBack{};
  int status = 0;
};

}  // namespace placas

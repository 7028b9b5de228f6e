#pragma once
// A presenter shows the emulated screen somewhere (a window, a page, or nowhere) and feeds the
// keys it receives into the screen's key queue. The screen device never knows how it is shown:
// what a wait for a key with none queued means, and how often a long command shows its progress,
// is each presenter's own.

#include <chrono>
#include <stdexcept>
#include <string>

namespace placas {

class ScreenDevice;

// Thrown by a presenter when the user closes the window: the program ends at once, as with Esc.
struct ProgramClosed : std::runtime_error {
  ProgramClosed() : std::runtime_error("window closed") {}
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the current frame with the current palette.
  virtual void present(const ScreenDevice& screen) = 0;
  // Moves pending input into the screen's key queue. With `wait`, blocks until some input (or a
  // request to close) has arrived; a presenter with no more input to give queues an Esc instead.
  virtual void pumpEvents(ScreenDevice& screen, bool wait) = 0;
  // Called often during long commands. Shows the frame and takes the events that came, at most
  // every kKeepAliveInterval, so the user sees the progress and the window answers.
  virtual void keepAlive(ScreenDevice& screen);

  static constexpr std::chrono::milliseconds kKeepAliveInterval{20};

 private:
  std::chrono::steady_clock::time_point lastKeptAlive{};
};

}  // namespace placas

/*
 * Rations redraws and input polling during long commands.
 */
#include "platform/Presenter.h"

namespace placas {

void Presenter::keepAlive(ScreenDevice& screen) {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastKeptAlive < kKeepAliveInterval) return;
  // Stamped before presenting, so drawing time counts towards the interval.
  lastKeptAlive = now;
  present(screen);
  pumpEvents(screen, false);
}

}  // namespace placas

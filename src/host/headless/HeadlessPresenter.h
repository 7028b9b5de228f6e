#pragma once
// The screen shown nowhere: a scripted run. Its only input is the keys already queued, so a wait
// for a key when none is left gives Esc, and every scripted run comes to an end.

#include "platform/Presenter.h"

namespace placas {

class HeadlessPresenter final : public Presenter {
 public:
  void present(const ScreenDevice&) override {}
  void pumpEvents(ScreenDevice& screen, bool wait) override;
  // Nothing to show and nothing to take: a long command runs at full speed.
  void keepAlive(ScreenDevice&) override {}
};

}  // namespace placas

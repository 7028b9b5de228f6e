/*
 * Ends a wait on an empty queue by typing Esc itself; without `wait` it adds nothing.
 */
#include "host/headless/HeadlessPresenter.h"

#include <string>

#include "platform/KeyCodes.h"
#include "platform/ScreenDevice.h"

namespace placas {

void HeadlessPresenter::pumpEvents(ScreenDevice& screen, bool wait) {
  if (wait && screen.pendingKeys() == 0) screen.typeKey(std::string(keys::kEscape));
}

}  // namespace placas

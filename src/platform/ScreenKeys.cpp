#include <string>
#include <utility>

#include "platform/KeyCodes.h"
#include "platform/ScreenDevice.h"

namespace placas {

// The key queue: keys come in from the presenter or a key script and go out to the program one at
// a time, in order, each shown to the key watcher as it goes.

void ScreenDevice::typeKey(std::string key) {
  if (!key.empty()) keyQueue.push(key);
}

void ScreenDevice::typeKeys(KeyQueue keys) {
  if (keyQueue.empty()) {
    keyQueue = std::move(keys);
    return;
  }
  while (!keys.empty()) keyQueue.push(keys.pop());
}

std::string ScreenDevice::readKey() {
  if (keyQueue.empty() && presenter != nullptr) presenter->pumpEvents(*this, false);
  if (keyQueue.empty()) return {};
  std::string key = keyQueue.pop();
  if (keyWatcher) keyWatcher(key);
  return key;
}

std::string ScreenDevice::waitKey() {
  for (;;) {
    std::string key = readKey();
    if (!key.empty()) return key;
    // Shown nowhere, the screen has no more keys to give than those queued: Esc ends the run.
    if (presenter == nullptr) return std::string(keys::kEscape);
    presenter->present(*this);
    presenter->pumpEvents(*this, true);
  }
}

void ScreenDevice::keepAlive() {
  if (presenter != nullptr) presenter->keepAlive(*this);
}

}  // namespace placas

#include "host/window/TitleNotices.h"

#include <cstdio>

#include "host/cli/Translation.h"
#include "host/files/NumberedScreenshot.h"
#include "platform/CodePage437.h"

namespace placas {

std::string windowTitle(bool inDouble) {
  return inDouble ? std::string(kWindowTitle) + " (doble precisi\xC3\xB3n)" : kWindowTitle;
}

void TitleNotices::show(const std::string& notice, bool forAWhile) {
  setTitle(usual + " - " + notice);
  if (forAWhile)
    restoredAt = Clock::now() + kShownFor;
  else
    restoredAt.reset();
}

void TitleNotices::saveStarted(const std::string& name) {
  beingSaved = utf8FromCodePage437(name);
  if (!closeWaiting) show(translated("saving %s", {beingSaved}), false);
}

void TitleNotices::saved(const std::string& name, const std::string& folder) {
  show(translated("saved %s in %s", {utf8FromCodePage437(name), folder}), true);
}

void TitleNotices::saveFailed(const std::string& message) {
  show(translated("not saved: %s", {message}), true);
}

bool TitleNotices::pictureTaken(const NumberedScreenshot& shot) {
  if (shot.error.empty()) {
    show(translated("saved %s", {shot.name}), true);
    return true;
  }
  show(translated("not saved: %s", {shot.error}), true);
  const std::string line = "placas: " + shot.error + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);  // (buffered where it is a console on Windows)
  return false;
}

bool TitleNotices::closeAsked() {
  // A file half written would be lost, and an older one of the same name left looking current:
  // the window closes once it is complete.
  if (beingSaved.empty()) return true;
  if (!closeWaiting)
    show(translated("saving %s; the window closes once it is written", {beingSaved}), false);
  closeWaiting = true;
  return false;
}

void TitleNotices::restoreWhenDue(Clock::time_point now) {
  if (!restoredAt || now < *restoredAt) return;
  setTitle(usual);
  restoredAt.reset();
}

}  // namespace placas

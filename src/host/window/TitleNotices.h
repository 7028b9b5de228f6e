#pragma once
// What a desktop window tells in its title, the same in every window: a file being written, and
// that closing waits for it; each file written or failed, and each F12 picture, for a few
// seconds; then the usual title again. The window gives the function that sets its title and
// asks, at each look for events, whether the usual title is due back.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "host/files/FileWriting.h"

namespace placas {

struct NumberedScreenshot;

// The window's usual title, as it opens.
inline constexpr char kWindowTitle[] = "Calculo de placas";

// The usual title of a run: the program's name, and that the run is in double precision when it
// is (--doble). UTF-8.
std::string windowTitle(bool inDouble);

class TitleNotices final : public SaveWatcher {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a notice of a file written, failed or pictured stays in the title.
  static constexpr auto kShownFor = std::chrono::seconds(3);

  explicit TitleNotices(std::function<void(const std::string&)> setTitle)
      : setTitle(std::move(setTitle)) {}

  // A file (code-page-437 name, as the screen has it) starts being written, and is done.
  void saveStarted(const std::string& name) override;
  void saveEnded() override { beingSaved.clear(); }
  void saved(const std::string& name, const std::string& folder) override;
  void saveFailed(const std::string& message) override;
  // F12's picture, told in the title; one not saved is told on standard error too, and gives
  // false.
  bool pictureTaken(const NumberedScreenshot& shot);

  // The window was asked to close. True when it may close now; false while a file is being
  // written, which the title then says, and closeDue() becomes true once it is complete.
  bool closeAsked();
  bool closeDue() const { return closeWaiting && beingSaved.empty(); }

  // The title shown between notices; kWindowTitle until set. Set before the window opens.
  void setUsualTitle(std::string title) { usual = std::move(title); }
  const std::string& usualTitle() const { return usual; }

  // Puts the usual title back once a notice has been shown long enough; `now` for the tests.
  void restoreWhenDue(Clock::time_point now = Clock::now());

 private:
  void show(const std::string& notice, bool forAWhile);

  std::function<void(const std::string&)> setTitle;
  std::string usual = kWindowTitle;
  // When a notice gives way to the usual title again; none while the usual one is shown or a
  // file is being written.
  std::optional<Clock::time_point> restoredAt;
  std::string beingSaved;     // the file being written (UTF-8), "" when none
  bool closeWaiting = false;  // the window was closed while a file was being written
};

}  // namespace placas

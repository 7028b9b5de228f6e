#pragma once
// An X server of a test's own (Xvfb, no screen, no window manager) and what a user does at it:
// xdotool finds, focuses and types into windows; closing a window is asked for as a window
// manager's close button asks for it.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace placas::testing {

struct XdotoolRun {
  int status = -1;  // -1 when it did not end within its limit (it is killed)
  std::string out;
  std::string err;
};

class VirtualDisplay {
 public:
  // Starts Xvfb (1280 x 1024, 24 bits, no TCP) on a display number the server finds free, and
  // waits until it accepts clients. `scratch` receives its messages and those of xdotool.
  explicit VirtualDisplay(const std::filesystem::path& scratch);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Empty once the server accepts clients, else why it could not start.
  const std::string& startFailure() const { return failure; }
  // ":N", for DISPLAY.
  const std::string& name() const { return display; }

  // The test's environment, with DISPLAY naming this server and no other display or SDL video
  // driver named.
  std::vector<std::string> environment() const;

  // Runs `xdotool words...` against this server, killing it after `limit`.
  XdotoolRun xdotool(const std::vector<std::string>& words,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  // Sends the window WM_PROTOCOLS / WM_DELETE_WINDOW, what a window manager sends when its close
  // button is pressed (xdotool's windowclose destroys the window instead). Empty on success,
  // else why it could not.
  std::string askToClose(unsigned long window) const;

 private:
  std::filesystem::path scratch;
  std::unique_ptr<ChildProcess> server;
  std::string display;
  std::string failure;
};

}  // namespace placas::testing

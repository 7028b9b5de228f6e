#pragma once
// An X server of a test's own (Xvfb, no screen; a window manager if asked) and what a user does
// at it: xdotool finds, focuses, resizes and types into windows; closing a window is asked for as
// a window manager's close button asks for it; xwd shows what a window shows.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/WindowCapture.h"

namespace placas::testing {

struct XdotoolRun {
  int status = -1;  // -1 when it did not end within its limit (it is killed)
  std::string out;
  std::string err;
};

struct DisplayShape {
  int width = 1280;
  int height = 1024;
  // evilwm, a small window manager: it frames windows and puts them in full screen when asked.
  bool windowManager = false;
};

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;  // on the screen, without the frame
  std::string error;                        // empty on success
};

class VirtualDisplay {
 public:
  // Starts Xvfb (24 bits, no TCP) on a display number the server finds free, and waits until it
  // accepts clients; then the window manager, if asked, until it manages the screen. `scratch`
  // receives their messages and those of xdotool.
  explicit VirtualDisplay(const std::filesystem::path& scratch, DisplayShape shape = {});
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Empty once the server accepts clients, else why it could not start.
  const std::string& startFailure() const { return failure; }
  // Empty once the window manager asked for manages the screen (or none was asked for).
  const std::string& windowManagerFailure() const { return managerFailure; }
  // ":N", for DISPLAY.
  const std::string& name() const { return display; }

  // The test's environment, with DISPLAY naming this server and no other display or SDL video
  // driver named, and the messages in English (LANG=C.UTF-8).
  std::vector<std::string> environment() const;

  // Runs `xdotool words...` against this server, killing it after `limit`.
  XdotoolRun xdotool(const std::vector<std::string>& words,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  // Sends the window WM_PROTOCOLS / WM_DELETE_WINDOW, what a window manager sends when its close
  // button is pressed (xdotool's windowclose destroys the window instead). Empty on success,
  // else why it could not.
  std::string askToClose(unsigned long window) const;

  // What the window shows now, through `xwd -id`.
  XwdRead capture(unsigned long window) const;
  WindowGeometry geometry(unsigned long window) const;
  // The 32-bit items of a property of the window (0: the root window); empty when it has none.
  std::vector<unsigned long> property(unsigned long window, const std::string& name) const;

 private:
  void startWindowManager();

  std::filesystem::path scratch;
  std::unique_ptr<ChildProcess> server;
  std::unique_ptr<ChildProcess> manager;
  std::string display;
  std::string failure;
  std::string managerFailure;
};

}  // namespace placas::testing

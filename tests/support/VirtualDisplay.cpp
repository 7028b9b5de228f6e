#include "support/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <type_traits>

namespace placas::testing {

namespace fs = std::filesystem;

namespace {

// Long enough for a loaded machine; the server is usually ready in a few tens of ms.
constexpr auto kServerStartLimit = std::chrono::seconds(15);
constexpr auto kManagerStartLimit = std::chrono::seconds(15);

// The last non-empty line of a log, to say why a program failed.
std::string lastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  const std::size_t newline = text.rfind('\n', end);
  const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
  return text.substr(start, end + 1 - start);
}

// Xlib is loaded here rather than linked: the tests need a few of its calls only, and it comes
// with SDL's X11 support anyway. It is left loaded: it keeps process-wide state that unloading
// would strand.
struct Xlib {
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XSendEvent) sendEvent = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XFree) free = nullptr;
  std::string failure;  // empty when all of the above were found
};

const Xlib& xlib() {
  static const Xlib loaded = [] {
    Xlib lib;
    void* handle = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      lib.failure = std::string("cannot load Xlib: ") + ::dlerror();
      return lib;
    }
    const auto find = [handle, &lib](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
      if (function == nullptr) lib.failure = std::string("Xlib lacks ") + name;
    };
    find(lib.openDisplay, "XOpenDisplay");
    find(lib.internAtom, "XInternAtom");
    find(lib.sendEvent, "XSendEvent");
    find(lib.sync, "XSync");
    find(lib.closeDisplay, "XCloseDisplay");
    find(lib.setErrorHandler, "XSetErrorHandler");
    find(lib.defaultRootWindow, "XDefaultRootWindow");
    find(lib.getWindowProperty, "XGetWindowProperty");
    find(lib.free, "XFree");
    return lib;
  }();
  return loaded;
}

int ignoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

// A value of `xdotool getwindowgeometry --shell` ("NAME=value" lines).
std::optional<int> shellValue(const std::string& text, const std::string& name) {
  const std::size_t at = text.find(name + "=");
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return std::nullopt;
  try {
    return std::stoi(text.substr(at + name.size() + 1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

VirtualDisplay::VirtualDisplay(const fs::path& scratchFolder, DisplayShape shape)
    : scratch(scratchFolder) {
  // The server writes its display number on this pipe once it accepts clients, having chosen
  // a number no other server holds: no guessing, no race with another test's server.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    failure = std::string("no pipe for Xvfb: ") + std::strerror(errno);
    return;
  }
  int writeEnd = ends[1];
  if (writeEnd == 3) {  // dup2 onto itself would keep close-on-exec set
    writeEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    ::close(ends[1]);
  }
  ChildStart start;
  const std::string screen =
      std::to_string(shape.width) + "x" + std::to_string(shape.height) + "x24";
  start.command = {"Xvfb", "-displayfd", "3",   "-screen", "0",
                   screen, "-nolisten",  "tcp", "-noreset"};
  start.errors = scratch / "xvfb.log";
  start.signalFd = writeEnd;
  server = std::make_unique<ChildProcess>(start);
  ::close(writeEnd);
  if (!server->startFailure().empty()) {
    failure = server->startFailure();
    ::close(ends[0]);
    return;
  }

  std::string number;
  const auto giveUp = std::chrono::steady_clock::now() + kServerStartLimit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        giveUp - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      failure = "Xvfb gave no display number within " +
                std::to_string(std::chrono::seconds(kServerStartLimit).count()) + " s";
      break;
    }
    pollfd waiting{ends[0], POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    char got[16];
    const ssize_t count = ::read(ends[0], got, sizeof got);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {  // the pipe closed: the server ended without a display
      server->waitFor(std::chrono::seconds(2));
      failure = "Xvfb did not start (" + server->howItEnded() +
                "): " + lastLine(contentsOf(scratch / "xvfb.log"));
      break;
    }
    number.append(got, static_cast<std::size_t>(count));
    if (number.find('\n') != std::string::npos) break;
  }
  ::close(ends[0]);
  if (!failure.empty()) {
    server->stop(std::chrono::seconds(2));
    return;
  }
  number = number.substr(0, number.find('\n'));
  display = ":" + number;
  if (shape.windowManager) startWindowManager();
}

void VirtualDisplay::startWindowManager() {
  ChildStart start;
  // Xvfb has no font path of its own beyond its built-in "fixed".
  start.command = {"evilwm", "-fn", "fixed"};
  start.errors = scratch / "evilwm.log";
  start.environment = environment();
  manager = std::make_unique<ChildProcess>(start);
  if (!manager->startFailure().empty()) {
    managerFailure = manager->startFailure();
    return;
  }
  // A window manager says that it manages the screen with a window named on the root window.
  const auto giveUp = std::chrono::steady_clock::now() + kManagerStartLimit;
  while (property(0, "_NET_SUPPORTING_WM_CHECK").empty()) {
    if (!manager->running()) {
      managerFailure = "evilwm ended (" + manager->howItEnded() +
                       "): " + lastLine(contentsOf(scratch / "evilwm.log"));
      return;
    }
    if (std::chrono::steady_clock::now() > giveUp) {
      managerFailure = "evilwm did not manage the screen within " +
                       std::to_string(std::chrono::seconds(kManagerStartLimit).count()) + " s";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (manager) manager->stop(std::chrono::seconds(2));
  if (server) server->stop(std::chrono::seconds(5));
}

std::vector<std::string> VirtualDisplay::environment() const {
  // The window's notices in English, whatever language the tests are run in.
  std::vector<std::string> entries =
      environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY", "LANG",
                          "LANGUAGE", "LC_ALL", "LC_MESSAGES"});
  entries.push_back("DISPLAY=" + display);
  entries.push_back("LANG=C.UTF-8");
  return entries;
}

XdotoolRun VirtualDisplay::xdotool(const std::vector<std::string>& words,
                                   std::chrono::milliseconds limit) const {
  ChildStart start;
  start.command = {"xdotool"};
  start.command.insert(start.command.end(), words.begin(), words.end());
  start.output = scratch / "xdotool.out";
  start.errors = scratch / "xdotool.err";
  start.environment = environment();
  XdotoolRun run;
  ChildProcess tool(start);
  if (!tool.startFailure().empty()) {
    run.err = tool.startFailure();
    return run;
  }
  if (!tool.waitFor(limit)) {
    tool.stop(std::chrono::milliseconds(100));
    run.err = "xdotool did not end within " + std::to_string(limit.count()) + " ms";
    return run;
  }
  run.status = tool.exitStatus();
  run.out = contentsOf(start.output);
  run.err = contentsOf(start.errors);
  return run;
}

std::string VirtualDisplay::askToClose(unsigned long window) const {
  const Xlib& x = xlib();
  if (!x.failure.empty()) return x.failure;
  Display* connection = x.openDisplay(display.c_str());
  if (connection == nullptr) return "cannot connect to display " + display;
  // Xlib's own handler would end the test on an error (a window already gone); the program
  // not ending says enough then.
  const XErrorHandler former = x.setErrorHandler(ignoreXErrors);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = x.internAtom(connection, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] =
      static_cast<long>(x.internAtom(connection, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  const Status sent = x.sendEvent(connection, window, False, NoEventMask, &message);
  x.sync(connection, False);
  x.closeDisplay(connection);
  x.setErrorHandler(former);
  return sent != 0 ? "" : "the close request could not be sent";
}

std::vector<unsigned long> VirtualDisplay::property(unsigned long window,
                                                    const std::string& name) const {
  const Xlib& x = xlib();
  if (!x.failure.empty()) return {};
  Display* connection = x.openDisplay(display.c_str());
  if (connection == nullptr) return {};
  const XErrorHandler former = x.setErrorHandler(ignoreXErrors);
  std::vector<unsigned long> items;
  const Atom atom = x.internAtom(connection, name.c_str(), True);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Xlib hands 32-bit items over as longs; the length is in 32-bit units.
  if (atom != None &&
      x.getWindowProperty(connection, window == 0 ? x.defaultRootWindow(connection) : window, atom,
                          0, 1L << 22, False, AnyPropertyType, &type, &format, &count, &after,
                          &data) == Success &&
      data != nullptr && format == 32) {
    // Signed longs, each holding 32 bits: the sign is not part of the item.
    const auto* longs = reinterpret_cast<const long*>(data);
    for (unsigned long at = 0; at < count; ++at)
      items.push_back(static_cast<unsigned long>(longs[at]) & 0xFFFFFFFFul);
  }
  if (data != nullptr) x.free(data);
  x.closeDisplay(connection);
  x.setErrorHandler(former);
  return items;
}

XwdRead VirtualDisplay::capture(unsigned long window) const {
  const fs::path dump = scratch / "window.xwd";
  ChildStart start;
  start.command = {"xwd", "-silent", "-id", std::to_string(window), "-out", dump.string()};
  start.errors = scratch / "xwd.err";
  start.environment = environment();
  XwdRead read;
  ChildProcess tool(start);
  if (!tool.startFailure().empty()) {
    read.error = tool.startFailure();
  } else if (!tool.waitFor(std::chrono::seconds(20))) {
    tool.stop(std::chrono::milliseconds(100));
    read.error = "xwd did not end within 20 s";
  } else if (tool.exitStatus() != 0) {
    read.error = "xwd failed (" + tool.howItEnded() + "): " + lastLine(contentsOf(start.errors));
  } else {
    read = readXwd(contentsOf(dump));
  }
  return read;
}

WindowGeometry VirtualDisplay::geometry(unsigned long window) const {
  WindowGeometry geometry;
  const XdotoolRun run = xdotool({"getwindowgeometry", "--shell", std::to_string(window)});
  const std::optional<int> x = shellValue(run.out, "X"), y = shellValue(run.out, "Y"),
                           width = shellValue(run.out, "WIDTH"),
                           height = shellValue(run.out, "HEIGHT");
  if (run.status != 0 || !x || !y || !width || !height) {
    geometry.error = "no geometry for window " + std::to_string(window) + ": " + run.err;
    return geometry;
  }
  geometry = {*x, *y, *width, *height, ""};
  return geometry;
}

}  // namespace placas::testing

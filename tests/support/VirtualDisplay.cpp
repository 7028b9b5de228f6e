#include "support/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace placas::testing {

namespace fs = std::filesystem;

namespace {

// Long enough for a loaded machine; the server is usually ready in a few tens of ms.
constexpr auto kServerStartLimit = std::chrono::seconds(15);

// The last non-empty line of a log, to say why a program failed.
std::string lastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  const std::size_t newline = text.rfind('\n', end);
  const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
  return text.substr(start, end + 1 - start);
}

}  // namespace

VirtualDisplay::VirtualDisplay(const fs::path& scratchFolder) : scratch(scratchFolder) {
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
  start.command = {"Xvfb",         "-displayfd", "3",   "-screen", "0",
                   "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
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
  if (failure.empty()) {
    number = number.substr(0, number.find('\n'));
    display = ":" + number;
  } else {
    server->stop(std::chrono::seconds(2));
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (server) server->stop(std::chrono::seconds(5));
}

std::vector<std::string> VirtualDisplay::environment() const {
  std::vector<std::string> entries =
      environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY"});
  entries.push_back("DISPLAY=" + display);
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
  // Xlib is loaded here rather than linked: the tests need it for this one message only, and
  // it comes with SDL's X11 support anyway.
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (xlib == nullptr) return std::string("cannot load Xlib: ") + ::dlerror();
  const auto openDisplay = reinterpret_cast<decltype(&XOpenDisplay)>(::dlsym(xlib, "XOpenDisplay"));
  const auto internAtom = reinterpret_cast<decltype(&XInternAtom)>(::dlsym(xlib, "XInternAtom"));
  const auto sendEvent = reinterpret_cast<decltype(&XSendEvent)>(::dlsym(xlib, "XSendEvent"));
  const auto sync = reinterpret_cast<decltype(&XSync)>(::dlsym(xlib, "XSync"));
  const auto closeDisplay =
      reinterpret_cast<decltype(&XCloseDisplay)>(::dlsym(xlib, "XCloseDisplay"));
  const auto setErrorHandler =
      reinterpret_cast<decltype(&XSetErrorHandler)>(::dlsym(xlib, "XSetErrorHandler"));
  if (!openDisplay || !internAtom || !sendEvent || !sync || !closeDisplay || !setErrorHandler)
    return "Xlib lacks the functions needed";

  Display* connection = openDisplay(display.c_str());
  if (connection == nullptr) return "cannot connect to display " + display;
  // Xlib's own handler would end the test on an error (a window already gone); the program
  // not ending says enough then.
  const XErrorHandler former = setErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = internAtom(connection, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(internAtom(connection, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  const Status sent = sendEvent(connection, window, False, NoEventMask, &message);
  sync(connection, False);
  closeDisplay(connection);
  setErrorHandler(former);
  // Xlib is left loaded: it keeps process-wide state that unloading would strand.
  return sent != 0 ? "" : "the close request could not be sent";
}

}  // namespace placas::testing

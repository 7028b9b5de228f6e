#pragma once
// Programs that a test starts beside itself (the built program, an X server, xdotool): started
// without a shell, in a folder of the test's choosing, waited for with a limit and never left
// running after the test.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TestFiles.h"  // contentsOf, for the files children leave

namespace placas::testing {

struct ChildStart {
  std::vector<std::string>
      command;                   // the program (a path, or a name looked up in PATH) and its words
  std::filesystem::path folder;  // where it runs; "" for the test's own folder
  std::filesystem::path input = "/dev/null";
  std::filesystem::path output;                         // standard output; "" for /dev/null
  std::filesystem::path errors;                         // standard error; "" for /dev/null
  std::optional<std::vector<std::string>> environment;  // NAME=value entries; none: the test's own
  int signalFd = -1;  // when >= 0, this descriptor of the test is descriptor 3 of the child
};

class ChildProcess {
 public:
  explicit ChildProcess(const ChildStart& start);
  // A child still running is killed and reaped: no test leaves a process behind.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Empty when the child started, else why not.
  const std::string& startFailure() const { return failure; }
  pid_t pid() const { return child; }

  // Waits up to `limit` for the child to end; true when it has ended.
  bool waitFor(std::chrono::milliseconds limit);
  bool running();
  // SIGTERM, then SIGKILL if it has not ended within `grace`; reaps it.
  void stop(std::chrono::milliseconds grace);
  // The exit status once ended by itself; -1 while running or when a signal ended it.
  int exitStatus() const;
  // "exit status 1", "killed by signal 6", "still running": for failure messages.
  std::string howItEnded() const;
  // Processor time (user and system, all threads) used so far, in seconds; -1 once it has ended.
  double processorSeconds() const;

 private:
  bool reap(bool block);

  pid_t child = -1;
  bool ended = false;
  int waitStatus = 0;
  std::string failure;
};

// What a program run to its end left.
struct FinishedRun {
  int status = -1;  // exit status; -1 when the program did not exit by itself
  std::string out;  // what it wrote on standard output and error, from the files `start` named
  std::string err;
  std::string failure;  // "" when it started and ended by itself, else what went wrong
};

// Runs `start` and waits for it to end; a run still going after `limit` is stopped (a safety net
// only: it is reported in `failure`). `start.output` and `start.errors` must name files.
FinishedRun runToEnd(const ChildStart& start,
                     std::chrono::milliseconds limit = std::chrono::minutes(2));

// Waits up to `limit` until the child holds open a file inside `folder` (named or not yet) that
// has grown past `bytes`: it is then writing it. False when it never did, or ended first.
bool waitUntilWriting(ChildProcess& child, const std::filesystem::path& folder,
                      std::uintmax_t bytes, std::chrono::milliseconds limit);

// The test's environment as NAME=value entries, without the variables named in `dropped`.
std::vector<std::string> environmentWithout(const std::vector<std::string>& dropped);

}  // namespace placas::testing

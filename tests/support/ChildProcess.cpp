/*
 * Starts a program with posix_spawnp, follows it by polling waitpid, and reads /proc to see its
 * processor time and open files. Every question about whether the child is alive goes through
 * reap, which records the wait status once; the exit status and the description of the end are
 * read from that record. They therefore change only after a call such as running, waitFor or stop
 * has noticed the end. runToEnd joins these steps for a program that should finish by itself.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace placas::testing {

namespace fs = std::filesystem;

// Does not throw when the spawn fails: the reason goes into failure and child stays -1, which the
// other methods take as never started.
ChildProcess::ChildProcess(const ChildStart& start) {
  if (start.command.empty()) {
    failure = "no program to start";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const auto redirect = [&](int fd, const fs::path& path, int flags) {
    const fs::path target = path.empty() ? fs::path("/dev/null") : path;
    posix_spawn_file_actions_addopen(&actions, fd, target.c_str(), flags, 0644);
  };
  // File actions run in the order they are added. The redirections come before the change of
  // folder, so relative paths for them are resolved in the test's folder, not the child's.
  redirect(0, start.input, O_RDONLY);
  redirect(1, start.output, O_WRONLY | O_CREAT | O_TRUNC);
  redirect(2, start.errors, O_WRONLY | O_CREAT | O_TRUNC);
  if (start.signalFd >= 0) posix_spawn_file_actions_adddup2(&actions, start.signalFd, 3);
  if (!start.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());

  // posix_spawnp wants pointers to writable characters, so the words are copied. The copies must
  // stay unchanged until the call, since argv points into them.
  std::vector<std::string> words = start.command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // An environment given as an empty list starts the child with no variables at all, whereas none
  // given passes on the test's own.
  std::vector<std::string> entries = start.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // A name without a slash is looked up in PATH, as a shell would.
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(),
                                   start.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // The pid is unspecified after a failed spawn. The value -1 must never reach kill, where it
    // would address every process the test may signal; hence the child > 0 tests.
    child = -1;
    failure = "cannot start " + start.command[0] + ": " + std::strerror(spawned);
  }
}

ChildProcess::~ChildProcess() {
  if (child > 0 && !ended) {
    ::kill(child, SIGKILL);
    // The kill alone would leave a zombie; the blocking wait removes it.
    reap(true);
  }
}

// Returns true when there is nothing left to wait for, which includes a child that never started.
// Without block, waitpid gives 0 while the child runs, and neither branch below applies.
bool ChildProcess::reap(bool block) {
  if (child <= 0 || ended) return true;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(child, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == child) {
    ended = true;
    waitStatus = status;
  } else if (got < 0) {
    ended = true;  // not ours to wait for any more: treat it as gone
    waitStatus = -1;
  }
  return ended;
}

bool ChildProcess::running() {
  return child > 0 && !reap(false);
}

// Looks at the child before the clock, so even a limit of zero notices a child that has already
// ended.
bool ChildProcess::waitFor(std::chrono::milliseconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
  // Also reaps a child that has ended meanwhile, after which its pid may belong to another process
  // and must not be signalled.
  if (!running()) return;
  ::kill(child, SIGTERM);
  if (waitFor(grace)) return;
  ::kill(child, SIGKILL);
  reap(true);
}

int ChildProcess::exitStatus() const {
  // The test for a negative status comes first because -1 marks an unknown end and is not a status
  // the wait macros can decode.
  return ended && waitStatus >= 0 && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

std::string ChildProcess::howItEnded() const {
  if (child <= 0) return "never started";
  if (!ended) return "still running";
  if (waitStatus >= 0 && WIFEXITED(waitStatus))
    return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
  if (waitStatus >= 0 && WIFSIGNALED(waitStatus))
    return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
  return "ended, status unknown";
}

double ChildProcess::processorSeconds() const {
  if (child <= 0 || ended) return -1;
  std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold spaces; the fields are counted from its closing one.
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string field;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int skipped = 3; skipped <= 13; ++skipped) fields >> field;
  long long userTicks = 0, systemTicks = 0;
  if (!(fields >> userTicks >> systemTicks)) return -1;
  return static_cast<double>(userTicks + systemTicks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool waitUntilWriting(ChildProcess& child, const fs::path& folder, std::uintmax_t bytes,
                      std::chrono::milliseconds limit) {
  const fs::path openFiles = "/proc/" + std::to_string(child.pid()) + "/fd";
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (child.running() && std::chrono::steady_clock::now() < giveUp) {
    std::error_code gone;
    // Each entry is a link to an open file. Its size is taken through the link itself, which also
    // works for a file that has no name in the folder.
    for (const auto& entry : fs::directory_iterator(openFiles, gone)) {
      const std::string target = fs::read_symlink(entry.path(), gone).string();
      // The added slash keeps /tmp/ab from matching the folder /tmp/a. The links hold absolute
      // paths, so folder must be absolute too. A failed file_size returns the largest value, which
      // is why the error code is tested after it.
      if (target.rfind(folder.string() + "/", 0) == 0 &&
          fs::file_size(entry.path(), gone) > bytes && !gone)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::vector<std::string> environmentWithout(const std::vector<std::string>& dropped) {
  std::vector<std::string> kept;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    bool drop = false;
    // Comparing with the equals sign included means that dropping HOME leaves HOMEPAGE in place.
    for (const std::string& name : dropped) drop = drop || entry.starts_with(name + "=");
    if (!drop) kept.push_back(entry);
  }
  return kept;
}

FinishedRun runToEnd(const ChildStart& start, std::chrono::milliseconds limit) {
  ChildProcess child(start);
  FinishedRun run;
  if (!child.startFailure().empty()) {
    run.failure = child.startFailure();
    return run;
  }
  if (!child.waitFor(limit)) {
    // The child has to be gone before its output files are read below, so that they no longer
    // grow; what it wrote up to then is still returned beside the failure.
    child.stop(std::chrono::seconds(1));
    run.failure = "the program did not end by itself";
  }
  run.status = child.exitStatus();
  run.out = contentsOf(start.output);
  run.err = contentsOf(start.errors);
  return run;
}

}  // namespace placas::testing

// The cleanup of temporary files when a signal ends the program: every file in the slots goes,
// and a signal that comes while the files of a save are put in place waits for them.

#include "host/files/InterruptCleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ProgramRunner.h"
#include "support/TestFiles.h"

namespace placas {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a child process with the cleanup installed; returns the signal that ended it,
// or 0 when it ended by itself.
int signalEndingChild(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    installInterruptCleanup();
    body();
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(InterruptCleanup, ASignalRemovesEveryTemporaryFileRemembered) {
  testing::ScratchFolder folder;
  std::vector<std::string> temporaries;
  for (int n = 0; n < kTemporarySlots; ++n)
    temporaries.push_back((folder.path() / ("t" + std::to_string(n))).string());
  const int ended = signalEndingChild([&] {
    for (const std::string& path : temporaries) {
      testing::writeFile(path, "x");
      rememberTemporary(path.c_str());
    }
    // One forgotten: it is no temporary any more, and stays.
    forgetTemporary(0);
    ::raise(SIGTERM);
  });
  EXPECT_EQ(ended, SIGTERM);
  EXPECT_EQ(testing::namesIn(folder.path()), std::vector<std::string>{"t0"});
}

TEST(InterruptCleanup, ASignalWhileFilesArePutInPlaceWaitsForThem) {
  testing::ScratchFolder folder;
  const std::string temporary = (folder.path() / "prueba.txt.tmp").string();
  const std::string placed = (folder.path() / "prueba.txt").string();
  const std::string left = (folder.path() / "otro.tmp").string();
  const int ended = signalEndingChild([&] {
    testing::writeFile(temporary, "nuevo");
    const int slot = rememberTemporary(temporary.c_str());
    testing::writeFile(left, "x");
    rememberTemporary(left.c_str());
    {
      const InterruptsDeferred deferred;
      ::raise(SIGINT);
      // Still running: the file is put in place as if nothing had come.
      fs::rename(temporary, placed);
      forgetTemporary(slot);
    }
    // Never reached: the signal ends the program when the deferral ends.
    testing::writeFile(folder.path() / "despues", "x");
  });
  EXPECT_EQ(ended, SIGINT);
  EXPECT_EQ(testing::namesIn(folder.path()), std::vector<std::string>{"prueba.txt"});
  EXPECT_EQ(testing::contentsOf(placed), "nuevo");
}

}  // namespace
}  // namespace placas

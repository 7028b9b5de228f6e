// A save of several files through writeFilesSafely: its one message fits the screen's message box
// whatever the folder and the names, and names every file of the save; nothing is written, nor
// left half written by a signal.

#include "host/files/FileWriting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/files/InterruptCleanup.h"
#include "model/Host.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"
#include "ui/MessageBox.h"

namespace placas {
namespace {

namespace fs = std::filesystem;

std::vector<FileToSave> reportFiles(const fs::path& folder, const std::string& base) {
  std::vector<FileToSave> files;
  for (const char* ending :
       {".csv", "-resumen.csv", "-reacciones.csv", "-diseno.csv", ".html", ".txt"}) {
    const std::string name = base + ending;
    files.push_back({folder / name, name, [name](const auto& emit) { emit(name + "\r\n"); }});
  }
  return files;
}

TEST(FileWriting, ASaveOfSeveralFilesSaysItsFailureWithinTheMessageBox) {
  testing::ScratchFolder scratch;
  const struct {
    std::string folder;  // below the scratch folder
    std::string base;    // the report's name, at most the field's eight characters
    bool whole;          // whether the screen's message names every file whole
  } cases[] = {
      {"a", "p", true},
      {"a", "abcdefgh", false},
      {std::string(60, 'c'), "abcdefgh", false},
      {std::string(100, 'd') + "/" + std::string(100, 'e'), "abcdefgh", false},
      {"a", "sub/abcd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.substr(0, 10) + " " + c.base);
    const fs::path folder = scratch.path() / c.folder;
    fs::create_directories(folder / c.base / "..");
    const std::vector<FileToSave> files = reportFiles(folder, c.base);
    // The third refused: a folder has its name.
    fs::create_directories(files[2].path);
    const WriteOutcome outcome = writeFilesSafely(files);
    EXPECT_LE(messageLines(outcome.failure).size(), kFailureLines) << outcome.failure;
    EXPECT_TRUE(outcome.failure.starts_with("No se pudo guardar el archivo " + files[2].name))
        << outcome.failure;
    const std::size_t list = outcome.failure.find(". Quedan como estaban: ");
    ASSERT_NE(list, std::string::npos) << outcome.failure;
    std::string expected = ". Quedan como estaban: ";
    for (std::size_t at = 0; at < files.size(); ++at) {
      if (at > 0) expected += at + 1 == files.size() ? " y " : ", ";
      expected += files[at].name;
    }
    EXPECT_TRUE(outcome.terminalFailure.ends_with(expected)) << outcome.terminalFailure;
    EXPECT_NE(outcome.terminalFailure.find(" en " + folder.string() + ": "), std::string::npos)
        << "the terminal names the whole folder: " << outcome.terminalFailure;
    // On the screen the names whole, or past the first by their endings.
    std::string shortened = ". Quedan como estaban: " + files[0].name;
    for (std::size_t at = 1; at < files.size(); ++at)
      shortened += (at + 1 == files.size() ? " y " : ", ") + files[at].name.substr(c.base.size());
    EXPECT_TRUE(outcome.failure.ends_with(c.whole ? expected : shortened)) << outcome.failure;
    for (std::size_t at = 0; at < files.size(); ++at) {
      if (at == 2) continue;
      EXPECT_FALSE(fs::exists(files[at].path)) << files[at].name;
    }
    EXPECT_TRUE(fs::is_empty(files[2].path));
  }
}

// A file larger than its format holds (a workbook past a zip's 4 GiB, whose writer throws
// std::length_error) fails the save as a file past the system's limit does, alone or with others:
// the earlier files kept, nothing left behind, the run going on.
TEST(FileWriting, ContentsTooLargeForTheirFormatFailTheSaveAndKeepEveryFile) {
  testing::ScratchFolder scratch;
  const fs::path folder = scratch.path();
  for (const std::size_t count : {std::size_t{1}, std::size_t{6}}) {
    SCOPED_TRACE(count);
    std::vector<FileToSave> files = reportFiles(folder, "losa");
    files.erase(files.begin(), files.end() - static_cast<std::ptrdiff_t>(count));
    for (const FileToSave& file : files) testing::writeFile(file.path, "antes");
    FileToSave& tooLarge = files[files.size() / 2];
    tooLarge.produce = [](const std::function<void(std::string_view)>& emit) {
      emit(std::string(100000, 'x'));
      throw std::length_error("too large for a zip archive");
    };
    const WriteOutcome outcome = writeFilesSafely(files);
    EXPECT_TRUE(outcome.failure.starts_with("No se pudo escribir el archivo " + tooLarge.name))
        << outcome.failure;
    EXPECT_NE(outcome.terminalFailure.find("el archivo supera el tamaño permitido"),
              std::string::npos)
        << outcome.terminalFailure;
    for (const FileToSave& file : files) EXPECT_EQ(testing::contentsOf(file.path), "antes");
    EXPECT_EQ(testing::namesIn(folder).size(), count) << "no temporary file is left behind";
  }
}

// Named temporary files (as where the system has no unnamed ones): a signal while the fourth file
// is written, three complete and waiting, removes all four and leaves every earlier file.
TEST(FileWriting, ASignalDuringASaveOfSeveralNamedFilesLeavesEveryFileAsItWas) {
  testing::ScratchFolder scratch;
  std::vector<FileToSave> files = reportFiles(scratch.path(), "prueba");
  for (const FileToSave& file : files) testing::writeFile(file.path, "anterior");
  files[3].produce = [](const auto& emit) {
    emit("a piece\r\n");
    ::raise(SIGTERM);
  };
  const pid_t child = ::fork();
  if (child == 0) {
    installInterruptCleanup();
    SaveRules named;
    named.unnamedTemporary = false;
    writeFilesSafely(files, {}, named);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  std::vector<std::string> names;
  for (const FileToSave& file : files) {
    names.push_back(file.name);
    EXPECT_EQ(testing::contentsOf(file.path), "anterior") << file.name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(testing::namesIn(scratch.path()), names);
}

}  // namespace
}  // namespace placas

#include "host/files/SafeSave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRunner.h"
#include "support/TestFiles.h"

namespace placas {
namespace {

namespace fs = std::filesystem;

SaveFault save(const fs::path& target, const std::string& bytes) {
  SafeSave file(target.string());
  file.write(bytes);
  return file.finish();
}

mode_t modeOf(const fs::path& file) {
  struct stat status;
  return ::stat(file.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

class SafeSaveTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch;
  const fs::path folder = scratch.path();
};

TEST_F(SafeSaveTest, ASymbolicLinkIsWrittenThroughAndStays) {
  fs::create_directory(folder / "real");
  testing::writeFile(folder / "real" / "informe.txt", "antes");
  // A relative link, reached through a second link: each is read from its own folder.
  fs::create_symlink("real/informe.txt", folder / "enlace.txt");
  fs::create_symlink("enlace.txt", folder / "otro.txt");

  EXPECT_FALSE(save(folder / "otro.txt", "despues"));
  EXPECT_TRUE(fs::is_symlink(folder / "otro.txt"));
  EXPECT_TRUE(fs::is_symlink(folder / "enlace.txt"));
  EXPECT_EQ(fs::read_symlink(folder / "enlace.txt"), "real/informe.txt");
  EXPECT_EQ(testing::contentsOf(folder / "real" / "informe.txt"), "despues");
  // The temporary file went beside the target, and is gone.
  EXPECT_EQ(testing::namesIn(folder / "real"), std::vector<std::string>{"informe.txt"});
  EXPECT_EQ(testing::namesIn(folder), (std::vector<std::string>{"enlace.txt", "otro.txt", "real"}));

  // A link to a name not there yet creates the file it names.
  fs::create_symlink(folder / "real" / "nuevo.txt", folder / "pendiente.txt");
  EXPECT_FALSE(save(folder / "pendiente.txt", "nuevo"));
  EXPECT_TRUE(fs::is_symlink(folder / "pendiente.txt"));
  EXPECT_EQ(testing::contentsOf(folder / "real" / "nuevo.txt"), "nuevo");
}

TEST_F(SafeSaveTest, PermissionBitsOfAnExistingFileAreKept) {
  const mode_t mask = ::umask(022);
  testing::writeFile(folder / "privado.txt", "secreto");
  ::chmod((folder / "privado.txt").c_str(), 0600);
  testing::writeFile(folder / "abierto.txt", "abierto");
  ::chmod((folder / "abierto.txt").c_str(), 0664);
  testing::writeFile(folder / "raro.txt", "raro");
  ::chmod((folder / "raro.txt").c_str(), 0751);

  EXPECT_FALSE(save(folder / "privado.txt", "otro secreto"));
  EXPECT_FALSE(save(folder / "abierto.txt", "otro"));
  EXPECT_FALSE(save(folder / "raro.txt", "otro"));
  // A new file gets what the mask allows, as any file created here.
  EXPECT_FALSE(save(folder / "nuevo.txt", "nuevo"));
  ::umask(mask);

  EXPECT_EQ(modeOf(folder / "privado.txt"), 0600u);
  EXPECT_EQ(modeOf(folder / "abierto.txt"), 0664u);
  EXPECT_EQ(modeOf(folder / "raro.txt"), 0751u);
  EXPECT_EQ(modeOf(folder / "nuevo.txt"), 0644u);
  EXPECT_EQ(testing::contentsOf(folder / "privado.txt"), "otro secreto");
}

TEST_F(SafeSaveTest, AHardLinkIsSeparated) {
  testing::writeFile(folder / "a.txt", "compartido");
  fs::create_hard_link(folder / "a.txt", folder / "b.txt");
  EXPECT_FALSE(save(folder / "a.txt", "nuevo"));
  EXPECT_EQ(testing::contentsOf(folder / "a.txt"), "nuevo");
  EXPECT_EQ(testing::contentsOf(folder / "b.txt"), "compartido");
  EXPECT_EQ(fs::hard_link_count(folder / "b.txt"), 1u);
}

TEST_F(SafeSaveTest, WhatIsNotARegularFileIsRefusedAndLeftAlone) {
  fs::create_directory(folder / "carpeta.png");
  ASSERT_EQ(::mkfifo((folder / "tubo.png").c_str(), 0644), 0);
  fs::create_symlink("carpeta.png", folder / "enlace.png");
  fs::create_symlink("ciclo.png", folder / "ciclo.png");
  testing::writeFile(folder / "archivo", "");
  const struct {
    const char* what;
    fs::path target;
    SaveStage stage;
    int error;
  } cases[] = {
      {"a folder", folder / "carpeta.png", SaveStage::Replace, EISDIR},
      {"a named pipe", folder / "tubo.png", SaveStage::Replace, kNotARegularFile},
      {"a link to a folder", folder / "enlace.png", SaveStage::Replace, EISDIR},
      {"a device", "/dev/full", SaveStage::Replace, kNotARegularFile},
      {"a link to itself", folder / "ciclo.png", SaveStage::Create, ELOOP},
      {"a missing folder", folder / "falta" / "x.png", SaveStage::Create, ENOENT},
      {"a file as a folder", folder / "archivo" / "x.png", SaveStage::Create, ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SaveFault fault = save(c.target, "bytes");
    EXPECT_EQ(fault.stage, c.stage);
    EXPECT_EQ(fault.error, c.error);
    EXPECT_EQ(checkSaveTarget(c.target.string()), c.error) << "the check before a run agrees";
  }
  // Nothing was made, removed or replaced.
  EXPECT_EQ(
      testing::namesIn(folder),
      (std::vector<std::string>{"archivo", "carpeta.png", "ciclo.png", "enlace.png", "tubo.png"}));
  EXPECT_TRUE(fs::is_fifo(folder / "tubo.png"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_empty(folder / "carpeta.png"));

  EXPECT_EQ(checkSaveTarget((folder / "nuevo.png").string()), 0);
  EXPECT_EQ(checkSaveTarget((folder / "archivo").string()), 0);
}

// (A write that fails on a full disk is in ReportFileTest: the earlier report and nothing else
// stays.)
TEST_F(SafeSaveTest, AnUnfinishedSaveRemovesOnlyItsOwnTemporaryFile) {
  testing::writeFile(folder / "informe.txt", "antes");
  // A stale temporary name of another run is not ours to remove.
  const std::string stale = "informe.txt.tmp-" + std::to_string(::getpid()) + "-0";
  testing::writeFile(folder / stale, "de otro");
  {
    SafeSave file((folder / "informe.txt").string());
    ASSERT_FALSE(file.fault());
    EXPECT_EQ(testing::namesIn(folder).size(), 3u)
        << "a temporary file of its own, beside the target";
    file.write("parte");
    EXPECT_FALSE(file.finish());
  }
  EXPECT_EQ(testing::contentsOf(folder / "informe.txt"), "parte");
  EXPECT_EQ(testing::contentsOf(folder / stale), "de otro");

  // Abandoned half way (an exception past it): its temporary file goes, nothing else.
  {
    SafeSave file((folder / "informe.txt").string());
    file.write("a medias");
  }
  EXPECT_EQ(testing::namesIn(folder), (std::vector<std::string>{"informe.txt", stale}));
  EXPECT_EQ(testing::contentsOf(folder / "informe.txt"), "parte");
}

}  // namespace
}  // namespace placas

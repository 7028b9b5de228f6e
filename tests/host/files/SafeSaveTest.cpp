#include "host/files/SafeSave.h"

#include <fcntl.h>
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
  for (const bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "an unnamed temporary file" : "a named temporary file");
    SaveRules rules;
    rules.unnamedTemporary = unnamed;
    fs::remove_all(folder);
    fs::create_directory(folder);
    testing::writeFile(folder / "informe.txt", "antes");
    // A stale temporary name of another run is not ours to remove.
    const std::string stale = "informe.txt.tmp-" + std::to_string(::getpid()) + "-0";
    testing::writeFile(folder / stale, "de otro");
    {
      SafeSave file((folder / "informe.txt").string(), rules);
      ASSERT_FALSE(file.fault());
      if (unnamed && !file.unnamed()) GTEST_SKIP() << "no unnamed files on this file system";
      EXPECT_EQ(file.unnamed(), unnamed);
      // The named one stands beside the target; the unnamed one is nowhere to be seen.
      EXPECT_EQ(testing::namesIn(folder).size(), unnamed ? 2u : 3u);
      file.write("parte");
      EXPECT_FALSE(file.finish());
    }
    EXPECT_EQ(testing::contentsOf(folder / "informe.txt"), "parte");
    EXPECT_EQ(testing::contentsOf(folder / stale), "de otro");
    EXPECT_EQ(testing::namesIn(folder), (std::vector<std::string>{"informe.txt", stale}));

    // Abandoned half way (an exception past it): its temporary file goes, nothing else.
    {
      SafeSave file((folder / "informe.txt").string(), rules);
      file.write("a medias");
    }
    EXPECT_EQ(testing::namesIn(folder), (std::vector<std::string>{"informe.txt", stale}));
    EXPECT_EQ(testing::contentsOf(folder / "informe.txt"), "parte");
  }
}

TEST(SafeSaveNames, ATemporaryNameFitsWheneverTheTargetsDoes) {
  const struct {
    std::string name;
    std::string suffix;
    std::size_t longest;
    std::string expected;
  } cases[] = {
      {"informe.txt", ".tmp-7-0", 255, "informe.txt.tmp-7-0"},
      {std::string(250, 'a'), ".tmp-7-0", 255, std::string(247, 'a') + ".tmp-7-0"},
      {std::string(255, 'a'), ".tmp-12345-99", 255, std::string(242, 'a') + ".tmp-12345-99"},
      // Never cut inside a character: "ñ" is two bytes.
      {"a\xC3\xB1"
       "b",
       ".t", 4, "a.t"},
      {"\xC3\xB1\xC3\xB1", ".t", 5, "\xC3\xB1.t"},
      {"abc", ".tmp", 2, ".tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(temporaryName(c.name, c.suffix, c.longest), c.expected);
  }
}

TEST_F(SafeSaveTest, TheLongestNamesAreSavedWithEitherTemporaryFile) {
  const std::string longest(255, 'n');
  fs::create_directory(folder / "real");
  // A short name that links to the longest one: its temporary file goes beside the target.
  fs::create_symlink("real/" + longest, folder / "corto.txt");
  for (const bool unnamed : {false, true}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    SaveRules rules;
    rules.unnamedTemporary = unnamed;
    EXPECT_EQ(checkSaveTarget((folder / longest).string(), rules), 0);
    for (const fs::path& target : {folder / longest, folder / "corto.txt"}) {
      SafeSave file(target.string(), rules);
      file.write(unnamed ? "sin nombre" : "con nombre");
      EXPECT_FALSE(file.finish());
    }
    EXPECT_EQ(testing::contentsOf(folder / longest), unnamed ? "sin nombre" : "con nombre");
    EXPECT_EQ(testing::contentsOf(folder / "real" / longest),
              unnamed ? "sin nombre" : "con nombre");
  }
  // One byte more is no name at all, which the check before a run already says.
  const fs::path tooLong = folder / (longest + "x");
  EXPECT_EQ(checkSaveTarget(tooLong.string()), ENAMETOOLONG);
  EXPECT_EQ(save(tooLong, "x").error, ENAMETOOLONG);
  EXPECT_EQ(testing::namesIn(folder), (std::vector<std::string>{"corto.txt", longest, "real"}));
}

// In a folder that anyone may write to and only owners may delete from (the system's shared
// temporary folder), a link is followed only when it is ours or the folder owner's.
TEST_F(SafeSaveTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const uid_t other = 65534;
  const fs::path shared = folder / "compartida";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  testing::writeFile(folder / "mio.txt", "mio");
  const fs::path planted = shared / "prueba.txt";
  fs::create_symlink(folder / "mio.txt", planted);
  ASSERT_EQ(::lchown(planted.c_str(), other, other), 0);

  const SaveFault refused = save(planted, "escrito a traves");
  EXPECT_EQ(refused.error, kUntrustedLink);
  EXPECT_EQ(refused.stage, SaveStage::Replace);
  EXPECT_EQ(checkSaveTarget(planted.string()), kUntrustedLink);
  EXPECT_EQ(testing::contentsOf(folder / "mio.txt"), "mio");
  EXPECT_TRUE(fs::is_symlink(planted));
  EXPECT_EQ(testing::namesIn(shared), std::vector<std::string>{"prueba.txt"});

  // The same link in a folder not shared by all, or one of the folder's owner, or our own.
  const struct {
    const char* what;
    mode_t mode;
    uid_t folderOwner;
    uid_t linkOwner;
  } followed[] = {
      {"not sticky", 0777, 0, other},
      {"not writable by all", 01775, 0, other},
      {"the folder owner's", 01777, other, other},
      {"our own", 01777, other, 0},
  };
  for (const auto& c : followed) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ::chmod(shared.c_str(), c.mode);
    ASSERT_EQ(::lchown(planted.c_str(), c.linkOwner, c.linkOwner), 0);
    EXPECT_FALSE(save(planted, c.what));
    EXPECT_EQ(testing::contentsOf(folder / "mio.txt"), c.what);
  }
}

TEST_F(SafeSaveTest, AFileTheRunKeepsIsNotWrittenOver) {
  testing::writeFile(folder / "teclas.txt", "1{Enter}");
  fs::create_symlink("teclas.txt", folder / "enlace.txt");
  fs::create_hard_link(folder / "teclas.txt", folder / "otro-nombre.txt");
  struct stat status;
  ASSERT_EQ(::stat((folder / "teclas.txt").c_str(), &status), 0);
  SaveRules rules;
  rules.kept.push_back({status.st_dev, status.st_ino});
  for (const char* name : {"teclas.txt", "enlace.txt", "otro-nombre.txt"}) {
    SCOPED_TRACE(name);
    SafeSave file((folder / name).string(), rules);
    EXPECT_EQ(file.fault().error, kKeptByTheRun);
    file.write("informe");
    EXPECT_EQ(file.finish().error, kKeptByTheRun);
    EXPECT_EQ(checkSaveTarget((folder / name).string(), rules), kKeptByTheRun);
  }
  EXPECT_EQ(testing::contentsOf(folder / "teclas.txt"), "1{Enter}");
  SafeSave other((folder / "informe.txt").string(), rules);
  EXPECT_FALSE(other.finish());
}

// A file system that reads ".." from the name alone (a page's memory) is checked one folder at a
// time: the walk must refuse exactly what the system refuses when it creates the file.
TEST_F(SafeSaveTest, TheFolderWalkRefusesWhatTheSystemRefuses) {
  fs::create_directory(folder / "real");
  testing::writeFile(folder / "f", "un archivo");
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {"w.txt", 0},
      {"real/w.txt", 0},
      {"real/../w.txt", 0},
      {"real//w.txt", 0},
      {"sub/../w.txt", ENOENT},
      {"sub/real/w.txt", ENOENT},
      {"real/sub/../w.txt", ENOENT},
      {"x/../../.txt", ENOENT},
      {"f/w.txt", ENOTDIR},
      {"f/../w.txt", ENOTDIR},
  };
  for (const auto& c : cases) {
    const fs::path target = folder / c.name;
    EXPECT_EQ(checkFoldersOnPath(target.string()), c.error) << c.name;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_EQ(fd < 0 ? errno : 0, c.error) << c.name << ": the system itself";
    if (fd >= 0) {
      ::close(fd);
      fs::remove(target);
    }
  }
}

TEST_F(SafeSaveTest, APageWritesOnlyInItsWorkingFolder) {
  const fs::path home = folder / "home";
  fs::create_directories(home / "real");
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {"./w.txt", 0},
      {"./real/w.txt", 0},
      {"./real/../w.txt", 0},
      {(home / "real" / "w.txt").string(), 0},
      {"./../w.txt", EACCES},
      {"./real/../../.txt", EACCES},
      {"/w.txt", EACCES},
      {"//w.txt", EACCES},
      {(folder / "w.txt").string(), EACCES},
      {"./sub/../w.txt", ENOENT},
      {"./x/../../.txt", ENOENT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkSaveInside(c.name, home.string()), c.error) << c.name;
    EXPECT_EQ(checkSaveInside(c.name, home.string() + "/"), c.error) << c.name << " from home/";
  }
}

}  // namespace
}  // namespace placas

#include "host/files/StoredZip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::ChildStart;
using testing::contentsOf;
using testing::runToEnd;

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 draw(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(draw() & 0xFFu);
  return bytes;
}

// Members of every kind a save hands over: empty, text with CR LF, binary of more than one
// stored block's worth, a name in a folder and one that is not ASCII.
std::vector<ZipMember> sampleMembers() {
  return {
      {"losa.txt", "Calculo de placas\r\nlinea 2\r\n"},
      {"vacio.csv", ""},
      {"losa.png", randomBytes(200000, 3)},
      {"notas/losa-diseño.html", "<p>nota</p>\n"},
      {"losa-resumen.csv", "caso,magnitud\r\n0,Mx\r\n"},
  };
}

class StoredZipTest : public ::testing::Test {
 protected:
  // The members as files of their own, for the readers to compare with.
  void writeMembers(const std::vector<ZipMember>& members) {
    for (const ZipMember& member : members) {
      const fs::path file = expected / member.name;
      fs::create_directories(file.parent_path());
      testing::writeFile(file, member.contents);
    }
  }

  testing::ScratchFolder scratch;
  const fs::path expected = scratch.path() / "expected";
  const fs::path archive = scratch.path() / "archivo.zip";
};

TEST_F(StoredZipTest, PythonsZipfileReadsEveryMemberBackByteForByte) {
  const std::vector<ZipMember> members = sampleMembers();
  writeMembers(members);
  testing::writeFile(archive, storedZip(members));
  ChildStart start;
  start.command = {PLACAS_PYTHON, PLACAS_TESTS_DIR "/host/files/read_zip.py", archive.string(),
                   expected.string()};
  for (const ZipMember& member : members) start.command.push_back(member.name);
  start.output = scratch.path() / "reader.txt";
  start.errors = scratch.path() / "reader-errors.txt";
  const testing::FinishedRun run = runToEnd(start, std::chrono::minutes(1));
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// Info-ZIP's unzip, as a user of a terminal opens it: it tests every CRC, then extracts.
TEST_F(StoredZipTest, UnzipTestsAndExtractsEveryMember) {
  const std::vector<ZipMember> members = sampleMembers();
  testing::writeFile(archive, storedZip(members));
  const fs::path out = scratch.path() / "out";
  fs::create_directories(out);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"unzip", "-t", archive.string()},
        std::vector<std::string>{"unzip", "-q", archive.string(), "-d", out.string()}}) {
    ChildStart start;
    start.command = command;
    start.output = scratch.path() / "unzip.txt";
    start.errors = scratch.path() / "unzip-errors.txt";
    const testing::FinishedRun run = runToEnd(start, std::chrono::minutes(1));
    ASSERT_EQ(run.failure, "") << command[1];
    ASSERT_EQ(run.status, 0) << command[1] << ": " << run.out << run.err;
  }
  for (const ZipMember& member : members)
    EXPECT_TRUE(contentsOf(out / member.name) == member.contents) << member.name;
}

TEST_F(StoredZipTest, SameMembersMakeTheSameBytesAndPiecesEqualTheWhole) {
  const std::vector<ZipMember> members = sampleMembers();
  const std::string once = storedZip(members);
  EXPECT_EQ(storedZip(members), once);
  // Written as a save writes it, piece by piece, the archive is the same.
  std::string pieces;
  std::size_t pieceCount = 0;
  StoredZip zip([&](std::string_view piece) {
    pieces += piece;
    ++pieceCount;
  });
  for (const ZipMember& member : members) zip.add(member.name, member.contents);
  zip.finish();
  EXPECT_EQ(pieces, once);
  EXPECT_GT(pieceCount, members.size());
  // A member too large to hold, handed over in pieces, is the same member.
  std::string produced;
  StoredZip fromPieces([&produced](std::string_view piece) { produced += piece; });
  for (const ZipMember& member : members)
    fromPieces.add(member.name, [&member](const std::function<void(std::string_view)>& emit) {
      for (std::size_t at = 0; at < member.contents.size(); at += 1000)
        emit(std::string_view(member.contents).substr(at, 1000));
    });
  fromPieces.finish();
  EXPECT_EQ(produced, once);
  // Contents that differ between the two calls cannot be written under the size measured first.
  int calls = 0;
  StoredZip changing([](std::string_view) {});
  EXPECT_THROW(changing.add("cambia.txt",
                            [&calls](const std::function<void(std::string_view)>& emit) {
                              emit(++calls == 1 ? "uno" : "dos y tres");
                            }),
               std::logic_error);
  // An empty archive is its end record alone, 22 bytes.
  EXPECT_EQ(storedZip({}).size(), 22u);
}

TEST_F(StoredZipTest, RefusesNamesNoReaderCouldPlaceSafely) {
  const char* const refused[] = {"",          "/etc/passwd",    "../fuera.txt",
                                 "a/../../b", "carpeta\\x.txt", ".."};
  for (const char* name : refused) {
    StoredZip zip([](std::string_view) {});
    EXPECT_THROW(zip.add(name, "x"), std::invalid_argument) << name;
  }
  StoredZip zip([](std::string_view) {});
  zip.add("a..b/c..", "dots inside a name are a name");
  EXPECT_THROW(zip.add("a..b/c..", "again"), std::invalid_argument);
  zip.finish();
  EXPECT_THROW(zip.add("later.txt", ""), std::logic_error);
}

}  // namespace
}  // namespace placas

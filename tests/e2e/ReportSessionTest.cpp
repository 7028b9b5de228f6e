// A whole headless session of the built program that changes the plate, enters several loads and
// writes reports, one of them under a name the file system refuses.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/ProgramRunner.h"

namespace placas {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the binary headless in `folder` with the key script; returns its exit status.
int runBinary(const fs::path& folder, const std::string& keys) {
  std::ofstream(folder / "keys.txt", std::ios::binary) << keys;
  const std::string command = "cd '" + folder.string() +
                              "' && '" PLACAS_BINARY
                              "' --headless --keys keys.txt --screenshot end.png"
                              " >out.txt 2>err.txt </dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Clears the eight cells of the file name field, then types a name.
std::string nameField(const std::string& name) {
  std::string keys = "G";
  for (int i = 0; i < 8; ++i) keys += "{Del}";
  return keys + name + "{Enter}";
}

const std::string kSession =
    "A12{Enter}"                              // side a 12 (resets the loads)
    "I20{Enter}"                              // 20 series terms
    "1{Enter}"                                // uniform load 3
    "2{Enter}{Enter}{Enter}{Enter}{Enter}" +  // rectangle 3 at (3, 3), 1 x 1
    nameField("primero") +                    //
    "4{Del}-2{Enter}4{Enter}{Esc}" +          // point load -2 at (4, 2)
    nameField("segundo") +                    //
    nameField("nada/x") +
    "{Enter}" +   // refused: the message waits for a key
    "5{Enter}" +  // the program goes on: a triangular load
    nameField("tercero") + "{Esc}";

TEST(ReportSessionTest, BinaryWritesEveryReportAndSurvivesARefusedName) {
  testing::ScratchFolder folder;
  // The refused report fails the run, and says so where a script sees it, as the screen does.
  ASSERT_EQ(runBinary(folder.path(), kSession), 1) << contentsOf(folder.path() / "err.txt");
  EXPECT_EQ(contentsOf(folder.path() / "err.txt"),
            "placas: No se pudo crear el archivo nada/x.txt en " + folder.path().string() +
                ": la carpeta no existe\n");
  EXPECT_FALSE(fs::exists(folder.path() / "nada")) << "the refused name creates nothing";

  const std::string first = contentsOf(folder.path() / "primero.txt");
  const std::string second = contentsOf(folder.path() / "segundo.txt");
  const std::string third = contentsOf(folder.path() / "tercero.txt");
  EXPECT_EQ(
      first.rfind("Caracteristicas placa:\r\n"
                  "Lado a (m.)   lado b(m.)    canto(m.)     C.Poisson     Mod.Young(t/m2)\r\n"
                  " 12            5             .15           .2            2000000 \r\n\r\n",
                  0),
      0u);
  EXPECT_NE(first.find("Carga Repartida    \r\nValor carga:  3  t/m2\r\n"), std::string::npos);
  EXPECT_NE(first.find("Carga Rectangular  \r\nValor carga:  3  t/m2  u= 3   v= 3   c= 1   d= 1 "
                       "  m.\r\n"),
            std::string::npos);
  EXPECT_EQ(first.find("Carga Puntual"), std::string::npos);
  EXPECT_NE(second.find("Carga Puntual      \r\nValor carga: -2  t.  u= 4   v= 2   m.\r\n"),
            std::string::npos);
  EXPECT_NE(third.find("Carga Triangular X \r\nValor carga:  3  t/ml\r\n"), std::string::npos);
  EXPECT_NE(third.find("Carga Total        \r\n"), std::string::npos);

  // The same keys in the program run in-process give the same files, byte for byte.
  const auto run = testing::runProgramWithKeys(kSession);
  EXPECT_EQ(run.files.at("primero.txt"), first);
  EXPECT_EQ(run.files.at("segundo.txt"), second);
  EXPECT_EQ(run.files.at("tercero.txt"), third);
  EXPECT_EQ(run.files.size(), 3u) << "no temporary file is left behind";
  EXPECT_EQ(run.records.plate.fileName, "tercero");
  EXPECT_EQ(run.records.loads.intensity[0], 7) << "3 + 3 - 2 + 3 after the refused report";
}

}  // namespace
}  // namespace placas

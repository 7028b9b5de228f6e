// A whole headless session of the built program that changes the plate, enters several loads and
// writes reports, one of them under a name the file system refuses.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/NumberText.h"
#include "support/ProgramRunner.h"

namespace placas {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the binary headless in `folder` with the key script; returns its exit status.
// `options` are added as they are written (the tests' own words, quoted where need be).
int runBinary(const fs::path& folder, const std::string& keys, const std::string& options = "") {
  std::ofstream(folder / "keys.txt", std::ios::binary) << keys;
  const std::string command = "cd '" + folder.string() +
                              "' && '" PLACAS_BINARY
                              "' --headless --keys keys.txt --screenshot end.png " +
                              options + " >out.txt 2>err.txt </dev/null";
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

// A project adds the design's two files to the data files, and only to them; a project that
// cannot be used stops the run before anything is drawn or written.
TEST(ReportSessionTest, AProjectAddsTheDesignFilesAndABadOneStopsTheRun) {
  testing::ScratchFolder folder;
  std::ofstream(folder.path() / "p.toml") << "[casos]\n2 = \"Q\"\n[materiales]\nfck = 30\n";
  // 1 t/m2 over the plate, a variable 2 t/m2 rectangle; the report "losa".
  const std::string keys =
      "1{Del}1{Enter}2{Del}2{Enter}{Enter}{Enter}{Enter}{Enter}" + nameField("losa") + "{Esc}";
  ASSERT_EQ(runBinary(folder.path(), keys, "--csv --proyecto p.toml"), 0)
      << contentsOf(folder.path() / "err.txt");
  const std::string steel = contentsOf(folder.path() / "losa-armado.csv");
  const std::string checks = contentsOf(folder.path() / "losa-comprobaciones.csv");
  EXPECT_EQ(
      steel.rfind("x,y,m_x_inf,m_y_inf,m_x_sup,m_y_sup,As_x_inf,As_y_inf,As_x_sup,As_y_sup\r\n", 0),
      0u);
  // A row per node of the 8 x 8 grid after the header, in grid order, then the places of the
  // true extremes, which the design looks at too.
  std::vector<std::string> rows;
  for (std::size_t at = 0, end; (end = steel.find("\r\n", at)) != std::string::npos; at = end + 2)
    rows.push_back(steel.substr(at, end - at));
  ASSERT_GT(rows.size(), 1u + 81u);
  EXPECT_EQ(rows[1].rfind("0,0,", 0), 0u);
  EXPECT_EQ(rows[81].rfind("9,5,", 0), 0u);
  const std::string extremes = contentsOf(folder.path() / "losa-extremos.csv");
  // The extremes file gives its places in single precision.
  for (std::size_t r = 82; r < rows.size(); ++r) {
    const std::size_t comma = rows[r].find(',');
    const std::string place =
        shortestText(static_cast<float>(std::stod(rows[r].substr(0, comma)))) + "," +
        shortestText(static_cast<float>(std::stod(rows[r].substr(comma + 1))));
    EXPECT_NE(extremes.find("," + place + ","), std::string::npos) << rows[r];
  }
  EXPECT_EQ(checks.rfind("comprobacion,valor,limite,unidad,cumple\r\ncanto,", 0), 0u);
  for (const char* row : {"\r\nflecha,", "\r\nesbeltez,", "\r\nesbeltez_placa,0.15,0.5,m,si\r\n"})
    EXPECT_NE(checks.find(row), std::string::npos) << row;
  EXPECT_TRUE(fs::exists(folder.path() / "losa.csv"));

  // Without --csv the project writes nothing of its own.
  testing::ScratchFolder plain;
  std::ofstream(plain.path() / "p.toml") << "";
  ASSERT_EQ(runBinary(plain.path(), keys, "--proyecto p.toml"), 0);
  EXPECT_TRUE(fs::exists(plain.path() / "losa.txt"));
  EXPECT_FALSE(fs::exists(plain.path() / "losa-armado.csv"));

  // A bad project: status 2, one line naming its place, and nothing drawn or written.
  testing::ScratchFolder bad;
  std::ofstream(bad.path() / "p.toml") << "[materiales]\nfck = 95\n";
  EXPECT_EQ(runBinary(bad.path(), keys, "--csv --proyecto p.toml"), 2);
  EXPECT_EQ(contentsOf(bad.path() / "err.txt"),
            "placas: p.toml:2:7: materiales.fck wants a number from 12 to 90, not 95\n");
  EXPECT_FALSE(fs::exists(bad.path() / "end.png"));
  EXPECT_FALSE(fs::exists(bad.path() / "losa.txt"));
}

}  // namespace
}  // namespace placas

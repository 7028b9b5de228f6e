// Project files: every key read into the design's values, the defaults where a key is left out,
// and each kind of file that cannot be used refused with its place and one line.

#include "host/project/ProjectFile.h"

#include <gtest/gtest.h>

#include <string>

#include "BadProjectFiles.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"

namespace placas {
namespace {

// Hands the words back unchanged, as an owned string, so that describeProjectFault gives its
// English text, the language of the expected lines.
std::string inEnglish(std::string_view words) {
  return std::string(words);
}

TEST(ProjectFile, ReadsEveryKey) {
  // The text opens with a UTF-8 byte order mark, which must be skipped for the first line to count
  // as a comment. Values such as gamma_c = 1.3 differ from the default 1.5, so a key that was read
  // but not stored would show.
  const ProjectFileResult result = parseProject(
      "\xEF\xBB\xBF# a project\n"
      "[proyecto]\nobra = \"Nave 3\"\nelemento = \"Losa L-2\"\nautor = \"A. Pérez\"\n"
      "revision = 2\nfecha = 2026-12-30\n"
      "[norma]\ngamma_c = 1.3\ngamma_s = 1.1\nalpha_cc = 0.85\n"
      "[materiales]\nhormigon = \"HA-30\"\nacero = \"B400S\"\nrecubrimiento = 0.025\n"
      "diametro = 0.01\ncapa_exterior = \"y\"\n"
      "[casos]\n2 = \"Q\"\n3 = \"G\"\n"
      "[coeficientes]\ngamma_g = 1.35\ngamma_q = 1.6\npsi_2 = 0.6\n"
      "[flecha]\nfluencia = 2.5\nlimite = 300\n"
      "[punzonamiento]\nlado = 0.4\n",
      "p.toml", 0.15, "2027-01-03");
  // Stops the test here on a refusal and prints its reason, since the checks below look at values
  // that only a successful read fills.
  ASSERT_TRUE(result.read) << describeProjectFault(result.fault, inEnglish);
  const DesignProject& p = result.project;
  EXPECT_EQ(p.info.work, "Nave 3");
  EXPECT_EQ(p.info.element, "Losa L-2");
  EXPECT_EQ(p.info.author, "A. Pérez");
  // The file gives revision as the bare number 2; the project keeps it as text.
  EXPECT_EQ(p.info.revision, "2");
  // The file's own date wins over the 2027-01-03 passed to parseProject.
  EXPECT_EQ(p.info.date, "2026-12-30");
  EXPECT_DOUBLE_EQ(p.code.gammaC, 1.3);
  EXPECT_DOUBLE_EQ(p.code.gammaS, 1.1);
  EXPECT_DOUBLE_EQ(p.code.alphaCC, 0.85);
  // No fck key is given: the 30 comes from the concrete's name, HA-30, as the 400 below comes from
  // the steel's, B400S.
  EXPECT_DOUBLE_EQ(p.materials.fck, 30);
  EXPECT_DOUBLE_EQ(p.materials.fyk, 400);
  EXPECT_DOUBLE_EQ(p.materials.cover, 0.025);
  EXPECT_DOUBLE_EQ(p.materials.barDiameter, 0.01);
  EXPECT_EQ(p.materials.outer, OuterBars::AlongY);
  // Roles are indexed by the case number itself, so case 1 is roles[1], not roles[0]. The file
  // leaves case 1 out, and an untagged case counts as permanent.
  EXPECT_EQ(p.roles[1], CaseRole::Permanent);
  EXPECT_EQ(p.roles[2], CaseRole::Variable);
  EXPECT_EQ(p.roles[3], CaseRole::Permanent);
  EXPECT_DOUBLE_EQ(p.factors.gammaQ, 1.6);
  EXPECT_DOUBLE_EQ(p.factors.psi2, 0.6);
  EXPECT_DOUBLE_EQ(p.deflection.creep, 2.5);
  EXPECT_DOUBLE_EQ(p.deflection.limit, 300);
  EXPECT_DOUBLE_EQ(p.punching.side, 0.4);
}

TEST(ProjectFile, KeysLeftOutTakeTheSpanishDefaults) {
  const ProjectFileResult result =
      parseProject("[materiales]\nfck = 35\nfyk = 500\n", "p.toml", 0.15, "2027-01-03");
  ASSERT_TRUE(result.read) << describeProjectFault(result.fault, inEnglish);
  const DesignProject& p = result.project;
  // With no fecha in the file, the date handed to parseProject is used.
  EXPECT_EQ(p.info.date, "2027-01-03");
  EXPECT_EQ(p.info.revision, "");
  EXPECT_DOUBLE_EQ(p.code.gammaC, 1.5);
  EXPECT_DOUBLE_EQ(p.code.gammaS, 1.15);
  EXPECT_DOUBLE_EQ(p.code.alphaCC, 1.0);
  EXPECT_DOUBLE_EQ(p.materials.fck, 35);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(p.roles[k], CaseRole::Permanent) << k;
  EXPECT_DOUBLE_EQ(p.factors.gammaG, 1.35);
  EXPECT_DOUBLE_EQ(p.factors.gammaQ, 1.5);
  EXPECT_DOUBLE_EQ(p.factors.psi2, 0.3);
  EXPECT_DOUBLE_EQ(p.deflection.creep, 2.0);
  EXPECT_DOUBLE_EQ(p.deflection.limit, 250);
  EXPECT_DOUBLE_EQ(p.punching.side, 0.30);
  // An empty text is a valid project: no table or key is compulsory.
  EXPECT_TRUE(parseProject("", "p.toml", 0.15, "2027-01-03").read);
}

TEST(ProjectFile, FilesThatCannotBeUsedAreRefusedWithTheirPlace) {
  for (const testing::BadProjectFile& file : testing::badProjectFiles()) {
    // Adds the file's text to a failure message, which tells the entries apart within one loop.
    SCOPED_TRACE(file.text);
    const ProjectFileResult result = parseProject(file.text, "p.toml", 0.15, "2027-01-03");
    EXPECT_FALSE(result.read);
    EXPECT_EQ(describeProjectFault(result.fault, inEnglish), "p.toml:" + std::string(file.said));
  }
}

TEST(ProjectFile, AFileThatCannotBeReadIsNamed) {
  testing::ScratchFolder folder;
  const std::string missing = (folder.path() / "nada.toml").string();
  // A fault of the file as a whole carries only the path, with no line and column.
  EXPECT_EQ(describeProjectFault(readProjectFile(missing, 0.15, "d").fault, inEnglish),
            missing + ": it does not exist");
  const std::string large = (folder.path() / "grande.toml").string();
  // Two characters, kLargestProjectFile letters and a line end make three bytes more than that
  // constant. The content is a single comment, valid TOML, so only its size can get it refused.
  testing::writeFile(large, "# " + std::string(kLargestProjectFile, 'x') + "\n");
  EXPECT_EQ(describeProjectFault(readProjectFile(large, 0.15, "d").fault, inEnglish),
            large + ": larger than a project file can be (1 MB)");
  const std::string good = (folder.path() / "bueno.toml").string();
  testing::writeFile(good, "[materiales]\nfck = 40\n");
  // The date argument "d" is taken as it stands: a placeholder that is no date does not stop the
  // read.
  const ProjectFileResult read = readProjectFile(good, 0.15, "d");
  ASSERT_TRUE(read.read);
  EXPECT_DOUBLE_EQ(read.project.materials.fck, 40);
}

TEST(ProjectFile, TodayIsWrittenAsADate) {
  const std::string today = todayIso();
  // Must hold before the characters at 4 and 7 are looked at, hence an assertion that ends the
  // test.
  ASSERT_EQ(today.size(), 10u);
  EXPECT_EQ(today[4], '-');
  EXPECT_EQ(today[7], '-');
  // Comparing as text orders dates correctly because year, month and day have fixed widths and
  // come in that order.
  EXPECT_GE(today, "2026-01-01");
}

// The example shipped reads, and every key the reader knows is in the guide's table of keys.
TEST(ProjectFile, TheExampleReadsAndTheDocumentedKeysAreTheKnownOnes) {
  // The example and the guide are found from the folder above the tests, so both must keep their
  // places under data and docs.
  const std::filesystem::path root = std::filesystem::path(PLACAS_TESTS_DIR).parent_path();
  const ProjectFileResult example =
      readProjectFile((root / "data" / "ejemplo-proyecto.toml").string(), 0.15, "d");
  ASSERT_TRUE(example.read) << describeProjectFault(example.fault, inEnglish);
  EXPECT_EQ(example.project.roles[2], CaseRole::Variable);
  EXPECT_EQ(example.project.materials.outer, OuterBars::AlongY);
  const std::string documented = testing::contentsOf(root / "docs" / "proyecto.md");
  for (const auto& [table, keys] : projectKeys()) {
    EXPECT_NE(documented.find("`[" + std::string(table) + "]`"), std::string::npos) << table;
    for (std::string_view key : keys) {
      // Each key is documented in its table's row, or the case keys as `1` … `6`.
      if (table == "casos") continue;
      // The key must fill a table cell alone, as in "| `fck` |"; a mention in running text does
      // not count.
      EXPECT_NE(documented.find("| `" + std::string(key) + "` |"), std::string::npos) << key;
      // Adds an x to a known key, so fck becomes `fckx = 1` under [materiales]. It must be
      // refused, which shows that names are matched whole and not by their beginning.
      const std::string unknownHere =
          "[" + std::string(table) + "]\n" + std::string(key) + "x = 1\n";
      EXPECT_FALSE(parseProject(unknownHere, "p.toml", 0.15, "d").read) << key;
    }
  }
}

}  // namespace
}  // namespace placas

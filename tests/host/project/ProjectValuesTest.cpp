// A project's values as the page's form takes them: every field, the defaults where the file is
// silent, texts escaped and numbers with every digit they need.

#include "host/project/ProjectValues.h"

#include <gtest/gtest.h>

#include <string>

#include "host/project/ProjectFile.h"

namespace placas {
namespace {

TEST(ProjectValues, AHandWrittenFileGivesItsValuesAndTheDefaults) {
  // Tables and keys out of the documented order, comments, a concrete and a steel by name.
  const ProjectFileResult read = parseProject(
      "[casos]  # the variable ones\n6 = \"Q\"\n2 = \"q\"\n"
      "[materiales]\ncapa_exterior = \"Y\"\nacero = \"B400SD\"\nhormigon = \"HA-30\"\n"
      "[proyecto]\nrevision = 3\nobra = 'Nave \"B\"'\n",
      "p.toml", 0.15, "");
  ASSERT_TRUE(read.read);
  EXPECT_EQ(projectValuesJson(read.project, !read.project.info.date.empty()),
            "{\"obra\":\"Nave \\\"B\\\"\",\"elemento\":\"\",\"autor\":\"\",\"revision\":\"3\","
            "\"fecha\":\"\",\"gamma_c\":1.5,\"gamma_s\":1.1499999999999999,\"alpha_cc\":1,"
            "\"fck\":30,\"fyk\":400,\"recubrimiento\":0.029999999999999999,"
            "\"diametro\":0.012,\"capa_exterior\":\"y\","
            "\"casos\":[\"G\",\"Q\",\"G\",\"G\",\"G\",\"Q\"],\"gamma_g\":1.3500000000000001,"
            "\"gamma_q\":1.5,\"psi_2\":0.29999999999999999,\"fluencia\":2,\"limite\":250,"
            "\"lado\":0.29999999999999999}");
}

TEST(ProjectValues, TextsAreEscapedAndTheDateIsLeftEmptyWhereNoneWasGiven) {
  DesignProject project;
  project.info.work =
      "a\\b\tc\x7f"
      "ñ";
  project.info.date = "2027-01-03";
  const std::string given = projectValuesJson(project, true);
  EXPECT_NE(given.find("\"obra\":\"a\\\\b\\u0009c\\u007fñ\""), std::string::npos) << given;
  EXPECT_NE(given.find("\"fecha\":\"2027-01-03\""), std::string::npos) << given;
  EXPECT_NE(projectValuesJson(project, false).find("\"fecha\":\"\""), std::string::npos);
}

}  // namespace
}  // namespace placas

// The design's note: with a project, its governing values come first and its sections after the
// analysis, every check named with its result, and the project's words reach the running header
// without ever closing the style; without one, the note is the analysis alone.

#include "report/DesignNote.h"

#include <gtest/gtest.h>

#include <string>

#include "report/CalculationNote.h"

namespace placas {
namespace {

SharedRecords loadedPlate() {
  SharedRecords records;
  computeRigidity(records.plate);
  createResultGrids(records);
  records.loads.intensity[1] = 0.5f;
  records.loads.intensity[4] = 2;
  records.loads.pointU = 4;
  records.loads.pointV = 2;
  records.loads.intensity[0] = 2.5f;
  return records;
}

TEST(DesignNote, TheDesignLeadsAndEveryCheckIsSaid) {
  SharedRecords records = loadedPlate();
  DesignProject project;
  project.info.work = "Nave \"3\" </style><script>x</script>";
  project.info.element = "Losa";
  project.info.revision = "B";
  project.roles[4] = CaseRole::Variable;
  const std::string note = calculationNoteHtml(records, "2027-01-03", &project);
  const std::string plain = calculationNoteHtml(records, "2027-01-03");
  // The running header, its quotes escaped and its "<" a CSS code: the style is closed once.
  EXPECT_NE(note.find("@top-left{content:\"Nave \\\"3\\\" \\3C /style>\\3C script>x\\3C "
                      "/script> · Losa · rev. B\""),
            std::string::npos);
  EXPECT_NE(note.find("counter(pages)"), std::string::npos);
  EXPECT_EQ(note.find("<script>"), std::string::npos);
  const std::size_t summary = note.find("<h2>Resumen del armado</h2>");
  const std::size_t plate = note.find("<h2>1. Placa, material y cálculo</h2>");
  const std::size_t checks = note.find("<h2>E. Comprobaciones</h2>");
  ASSERT_NE(summary, std::string::npos);
  ASSERT_NE(checks, std::string::npos);
  EXPECT_LT(summary, plate);
  EXPECT_GT(checks, note.find("<h2>2. Cargas</h2>"));
  for (const char* check :
       {"Canto: μ máximo", "Flecha a largo plazo", "Esbeltez L/d", "Punzonamiento 1",
        "Placa delgada", "<h3>Punzonamiento 1 (EN 1992-1-1", "B. Combinaciones",
        "C. Envolventes ELU", "R máxima (kN), a anclar", "D. Armado propuesto", "Ø"})
    EXPECT_NE(note.find(check), std::string::npos) << check;
  // Without the project the note has none of it.
  EXPECT_EQ(plain.find("Resumen del armado"), std::string::npos);
  EXPECT_EQ(plain.find("@top-left"), std::string::npos);
  EXPECT_EQ(note.substr(note.find("<h2>1. Placa")).find("Resumen"), std::string::npos);
}

TEST(DesignNote, FourDigitsAndNoNoise) {
  struct Case {
    double value, scale;
    const char* text;
  } cases[] = {
      {6.16283, 0, "6.163"}, {2000000, 0, "2000000"}, {-0.0, 0, "0"},
      {3e-9, 10, "0"},       {3e-5, 10, "3e-05"},     {0.2952, 0, "0.2952"},
      {123456, 0, "123456"}, {-1.23456, 0, "-1.235"},
  };
  for (const Case& c : cases) EXPECT_EQ(fourDigits(c.value, c.scale), c.text) << c.value;
}

}  // namespace
}  // namespace placas

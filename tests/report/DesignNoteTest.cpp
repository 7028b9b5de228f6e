// The design's note: with a project, its governing values come first and its sections after the
// analysis, every check named with its result, and the project's words reach the running header
// without ever closing the style; without one, the note is the analysis alone.

#include "report/DesignNote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analysis/SlabDesign.h"
#include "report/CalculationNote.h"
#include "report/Html.h"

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
  const std::size_t checks = note.find("<h2>F. Comprobaciones</h2>");
  ASSERT_NE(summary, std::string::npos);
  ASSERT_NE(checks, std::string::npos);
  EXPECT_LT(summary, plate);
  EXPECT_GT(checks, note.find("<h2>2. Cargas</h2>"));
  for (const char* check : {"Canto: μ máximo", "Flecha a largo plazo", "Esbeltez L/d",
                            "Punzonamiento 1", "Placa delgada", "<h3>Punzonamiento 1 (EN 1992-1-1",
                            "B. Combinaciones", "C. Envolventes ELU", "R máxima (kN), a anclar",
                            "D. Mapas de armadura", "E. Armado propuesto", "Ø"})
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
      {6.16283, 0, "6.163"},
      {2000000, 0, "2\u202F000\u202F000"},
      {-0.0, 0, "0"},
      {3e-9, 10, "0"},
      {-9.9e-6, 10, "0"},
      {1.1e-5, 10, "1.1·10⁻⁵"},
      {-1.23456e-7, 0, "-1.235·10⁻⁷"},
      {0.2952, 0, "0.2952"},
      {0.00012345, 0, "0.0001234"},
      {9999.6, 0, "10\u202F000"},
      {1234.5, 0, "1234"},
      {123456, 0, "123\u202F500"},
      {-1.23456, 0, "-1.235"},
      {585937.5, 0, "585\u202F900"},
  };
  for (const Case& c : cases) EXPECT_EQ(fourDigits(c.value, c.scale), c.text) << c.value;
}

// The maps of each layer's steel beyond its base mesh: one a layer, after the envelopes and before
// the proposal; their largest value is the nodes' largest need less the base mesh's area, and a
// layer that the base mesh covers everywhere is white all over.
TEST(DesignNote, MapsEachLayersSteelBeyondItsBaseMesh) {
  for (const float uniform : {0.1f, 3.0f}) {
    SCOPED_TRACE(testing::Message() << "q = " << uniform);
    SharedRecords records = loadedPlate();
    records.loads.intensity[1] = uniform;
    if (uniform < 1) records.loads.intensity[4] = 0;  // the light load alone
    const DesignProject project;
    const SlabDesign design = designSlab(records.plate, records.loads, project);
    const std::string note = calculationNoteHtml(records, "2027-01-03", &project);
    const std::size_t maps = note.find("<h2>D. Mapas de armadura</h2>");
    ASSERT_NE(maps, std::string::npos);
    EXPECT_GT(maps, note.find("<h2>C. Envolventes ELU</h2>"));
    EXPECT_LT(maps, note.find("<h2>E. Armado propuesto</h2>"));
    const std::size_t nodes = gridNodes(records.plate).size();
    ASSERT_GE(design.places.size(), nodes);
    int tinted = 0;
    for (const SteelLayer layer : kSteelLayers) {
      const auto l = static_cast<std::size_t>(layer);
      const std::string key[] = {"As_x_inf", "As_y_inf", "As_x_sup", "As_y_sup"};
      SCOPED_TRACE(key[l]);
      double largest = 0;
      for (std::size_t n = 0; n < nodes; ++n)
        if (design.places[n].steel[l].area)
          largest = std::max(
              largest, (*design.places[n].steel[l].area - design.proposal[l].base.area()) * 1e4);
      const std::size_t from = note.find("<figure class=\"mapa\"><figcaption>" + key[l], maps);
      ASSERT_NE(from, std::string::npos);
      const std::string map = note.substr(from, note.find("</figure>", from) - from);
      EXPECT_NE(map.find("máximo " + fourDigits(largest, largest) + " cm²/m"), std::string::npos)
          << map.substr(map.find("Mínimo"));
      const std::string bands = map.substr(0, map.find("</g>"));
      const bool blank = bands.find("fill=\"rgb(") == std::string::npos;
      EXPECT_EQ(blank, largest <= 0);
      tinted += blank ? 0 : 1;
    }
    // The light load needs no more than the base meshes; the heavy one and its point load more
    // in some layer.
    EXPECT_EQ(tinted > 0, uniform > 1);
  }
}

}  // namespace
}  // namespace placas

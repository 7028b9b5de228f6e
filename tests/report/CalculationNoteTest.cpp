// The calculation note as the command loop writes it: after the report and its data files, only
// when the host asks for it; its parts in place for a session with loads and without.

#include "report/CalculationNote.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/Program.h"
#include "host/files/FileWriting.h"
#include "host/keys/KeyScript.h"
#include "platform/ScreenDevice.h"
#include "support/ProgramRunner.h"
#include "support/TestFiles.h"

namespace placas {
namespace {

class HandOverHost : public SystemHost {
 public:
  HandOverHost(bool dataFiles, bool note) : SystemHost(dataFiles, {}, note) {}
  void fileWritten(const std::string& path) override { handedOver.push_back(path); }
  std::vector<std::string> handedOver;
};

struct NoteRun {
  std::vector<std::string> handedOver;
  std::string note;
};

NoteRun runWith(bool dataFiles, bool note, const std::string& keys) {
  testing::ScratchFolder folder;
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  ScreenDevice screen;
  SharedRecords records;
  HandOverHost host(dataFiles, note);
  for (std::string& key : parseKeyScript(keys).keys) screen.typeKey(std::move(key));
  runProgram(screen, records, host);
  std::filesystem::current_path(home);
  NoteRun run{host.handedOver, ""};
  if (std::filesystem::exists(folder.path() / "prueba.html"))
    run.note = testing::contentsOf(folder.path() / "prueba.html");
  return run;
}

TEST(CalculationNote, WrittenAfterTheDataFilesOnlyWhenAsked) {
  const std::string keys = "1{Enter}G{Enter}";
  EXPECT_EQ(runWith(false, false, keys).handedOver, std::vector<std::string>{"prueba.txt"});
  EXPECT_EQ(runWith(false, true, keys).handedOver,
            (std::vector<std::string>{"prueba.txt", "prueba.html"}));
  EXPECT_EQ(
      runWith(true, true, keys).handedOver,
      (std::vector<std::string>{"prueba.txt", "prueba.csv", "prueba-resumen.csv",
                                "prueba-reacciones.csv", "prueba-diseno.csv", "prueba.html"}));
}

TEST(CalculationNote, HoldsItsPartsAndNoScript) {
  const NoteRun loaded = runWith(false, true, "1{Enter}G{Enter}");
  for (const char* part :
       {"<title>Nota de cálculo: prueba</title>", "@page{size:A4", "1. Placa, material",
        "2. Cargas", "4. Reacciones en los apoyos", "5. Momentos de cálculo", "6. Flecha", "L/",
        "7. Mapas del Total", "8. Equilibrio", "9. Convenio de signos",
        "programa placas, versión " PLACAS_VERSION, "1 t = 9.80665 kN"}) {
    EXPECT_NE(loaded.note.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(loaded.note.find("<script"), std::string::npos);
  // The uniform load of 3 on 9 x 5: 135 t applied.
  EXPECT_NE(loaded.note.find("data-balance=\"carga\">135 t"), std::string::npos);

  // No load: the plate and an empty list, and nothing to show.
  const NoteRun empty = runWith(false, true, "G{Enter}");
  EXPECT_NE(empty.note.find("Ninguna carga tiene intensidad."), std::string::npos);
  EXPECT_NE(empty.note.find("No hay resultados que mostrar."), std::string::npos);
  EXPECT_EQ(empty.note.find("4. Reacciones"), std::string::npos);
}

// The note's text without its markup, each element a blank.
std::string visibleText(const std::string& html) {
  return std::regex_replace(html, std::regex("<[^>]*>"), " ");
}

// How far the series is from the plate's exact solution depends on the load, the sides, the
// quantity and the point (the user's guide has the tables: Mxy at a corner is 2.2 % off with 9
// terms, the moment under a point load does not converge): no one bound holds for every note.
TEST(CalculationNote, ClaimsNoBoundOnTheSeriesError) {
  const std::regex bound(
      "(por debajo del?|menos del?|menor(es)? (que|del?)|inferior(es)? al?|como mucho|a lo sumo|"
      "dentro del?|no (pasa|supera)n?( del?)?|hasta un|<|&lt;|≤)\\s*[0-9][0-9.]*\\s*%",
      std::regex::icase);
  // A uniform load, and a point load with 99 terms.
  for (const char* keys :
       {"1{Enter}G{Enter}", "I{Del}{Del}{Del}99{Enter}4{Enter}{Enter}{Enter}G{Enter}"}) {
    const std::string text = visibleText(runWith(false, true, keys).note);
    ASSERT_NE(text.find("8. Equilibrio"), std::string::npos) << keys;
    std::smatch claim;
    EXPECT_FALSE(std::regex_search(text, claim, bound)) << keys << ": " << claim.str();
    // What the terms mean for the shears stays.
    EXPECT_NE(text.find("Para los cortantes use 99 términos o más."), std::string::npos) << keys;
  }
  // The pattern finds the claim the note once made.
  EXPECT_TRUE(std::regex_search(
      "los momentos y la flecha tienen errores por debajo del 1.5 % desde 9 términos", bound));
}

}  // namespace
}  // namespace placas

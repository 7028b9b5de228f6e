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
  bool inDoubleAsked() override { return inDouble; }
  std::vector<std::string> handedOver;
  bool inDouble = false;  // as a page's box "Doble precisión" asks
};

struct NoteRun {
  std::vector<std::string> handedOver;
  std::string note, report;
};

NoteRun runWith(bool dataFiles, bool note, const std::string& keys, bool inDouble = false) {
  testing::ScratchFolder folder;
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  ScreenDevice screen;
  SharedRecords records;
  HandOverHost host(dataFiles, note);
  host.inDouble = inDouble;
  for (std::string& key : parseKeyScript(keys).keys) screen.typeKey(std::move(key));
  runProgram(screen, records, host);
  std::filesystem::current_path(home);
  NoteRun run{host.handedOver, "", ""};
  if (std::filesystem::exists(folder.path() / "prueba.html"))
    run.note = testing::contentsOf(folder.path() / "prueba.html");
  if (std::filesystem::exists(folder.path() / "prueba.txt"))
    run.report = testing::contentsOf(folder.path() / "prueba.txt");
  return run;
}

TEST(CalculationNote, WrittenAfterTheDataFilesOnlyWhenAsked) {
  const std::string keys = "1{Enter}G{Enter}";
  EXPECT_EQ(runWith(false, false, keys).handedOver, std::vector<std::string>{"prueba.txt"});
  // The extremes over the plate, which the note shows, go with it.
  EXPECT_EQ(runWith(false, true, keys).handedOver,
            (std::vector<std::string>{"prueba.txt", "prueba-extremos.csv", "prueba.html"}));
  EXPECT_EQ(runWith(true, true, keys).handedOver,
            (std::vector<std::string>{"prueba.txt", "prueba.csv", "prueba-resumen.csv",
                                      "prueba-reacciones.csv", "prueba-diseno.csv",
                                      "prueba-extremos.csv", "prueba.html"}));
}

// A run in double precision says so where the note says how it was calculated; its numbers are
// the double evaluation's, which a run in single precision does not give.
TEST(CalculationNote, SaysWhenTheSeriesWasSummedInDouble) {
  const std::string keys = "I40{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}G{Enter}";
  const NoteRun single = runWith(false, true, keys);
  const NoteRun inDouble = runWith(false, true, keys, true);
  const std::string said = "sumada en doble precisión";
  EXPECT_EQ(single.note.find(said), std::string::npos);
  EXPECT_NE(inDouble.note.find("malla de puntos, " + said), std::string::npos);
  EXPECT_NE(inDouble.report, single.report);
  EXPECT_EQ(inDouble.report, runWith(false, false, keys, true).report);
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
  // E to four digits, grouped by thin spaces; D = 2e6 · 0.15³ / 11.52 = 585.94 to four digits.
  EXPECT_NE(loaded.note.find("Módulo de Young E</th><td class=\"n\">2\u202F000\u202F000</td>"),
            std::string::npos);
  EXPECT_NE(loaded.note.find("</th><td class=\"n\">585.9</td><td>t·m</td>"), std::string::npos);
  EXPECT_EQ(loaded.note.find("e+0"), std::string::npos);

  // No load: the plate and an empty list, and nothing to show.
  const NoteRun empty = runWith(false, true, "G{Enter}");
  EXPECT_NE(empty.note.find("Ninguna carga tiene intensidad."), std::string::npos);
  EXPECT_NE(empty.note.find("No hay resultados que mostrar."), std::string::npos);
  EXPECT_EQ(empty.note.find("4. Reacciones"), std::string::npos);
}

// The text between `before` and the next `after`, from `from` on; "" when either is missing.
std::string between(const std::string& text, const std::string& before, const std::string& after,
                    std::size_t from = 0) {
  const std::size_t start = text.find(before, from);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find(after, start + before.size());
  if (end == std::string::npos) return "";
  return text.substr(start + before.size(), end - start - before.size());
}

// Each kind of load entered through its form: the note's list of loads names it as the report's
// section does, and shows each value typed under the name of the field it was typed in.
TEST(CalculationNote, ListsEachLoadUnderItsReportNameWithTheFieldsOfItsEntry) {
  const struct {
    const char* keys;
    int k;
    std::vector<std::string> fields;
    const char* shape;  // what the note says of a load without a place
  } cases[] = {
      {"1{Del}2{Enter}", 1, {"q = 2 t/m²"}, ""},
      {"2{Del}2{Enter}{Del}4.5{Enter}{Del}2.5{Enter}{Del}1.5{Enter}{Del}0.5{Enter}",
       2,
       {"q = 2 t/m²", "u = 4.5 m", "v = 2.5 m", "c = 1.5 m", "d = 0.5 m"},
       ""},
      {"3{Del}1.5{Enter}{Del}4{Enter}{Del}3{Enter}{Del}2.5{Enter}",
       3,
       {"q = 1.5 t/m", "u = 4 m", "v = 3 m", "c = 2.5 m"},
       ""},
      {"4{Del}5{Enter}{Del}7{Enter}{Del}4{Enter}", 4, {"P = 5 t", "u = 7 m", "v = 4 m"}, ""},
      {"5{Del}2{Enter}", 5, {"q = 2 t/m²"}, "(de 0 en x = 0 a q en x = a)"},
      {"6{Del}-1{Enter}", 6, {"q = -1 t/m²"}, "(de 0 en y = 0 a q en y = b)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const NoteRun run = runWith(false, true, std::string(c.keys) + "G{Enter}");
    // The report's sections: the Total's, then the case's.
    const std::size_t total = run.report.find("\r\nCarga Total");
    ASSERT_NE(total, std::string::npos);
    std::string reportName = between(run.report, "\r\nCarga ", "\r\n", total + 2);
    reportName.erase(reportName.find_last_not_of(' ') + 1);
    const std::string row = between(run.note, "<tr><td>" + std::to_string(c.k) + "</td>", "</tr>");
    ASSERT_FALSE(row.empty()) << "no row for case " << c.k;
    EXPECT_EQ(between(row, "<td>", "</td>"), reportName);
    std::string data;
    for (const std::string& field : c.fields) data += "<span class=\"campo\">" + field + "</span> ";
    data += c.shape;
    EXPECT_EQ(between(row, "</td><td>", "</td>"), data);
  }
}

// A load partly off the plate is said in words, with how much of it the plate does not carry,
// both where the loads are listed and beside the balance; a load on the plate is not.
TEST(CalculationNote, SaysInWordsWhatPartOfALoadFallsOffThePlate) {
  const struct {
    const char* keys;
    int k;
    const char* words;  // "" for a load wholly on the plate
  } cases[] = {
      // 2 t/m² on 2 x 1 m centred at x = 8.5 of the 9 m side: 0.5 m of its 2 m off.
      {"2{Del}2{Enter}{Del}8.5{Enter}{Del}2.5{Enter}{Del}2{Enter}{Del}1{Enter}", 2,
       "Caso 2 (Rectangular): parte de la carga cae fuera de la placa y no la soporta: 1 t de "
       "4 t (25 %)."},
      // 1.5 t/m along 4 m centred at x = 1: 1 m before x = 0.
      {"3{Del}1.5{Enter}{Del}1{Enter}{Del}3{Enter}{Del}4{Enter}", 3,
       "Caso 3 (Lineal): parte de la carga cae fuera de la placa y no la soporta: 1.5 t de 6 t "
       "(25 %)."},
      // A point force beyond y = b.
      {"4{Del}5{Enter}{Del}7{Enter}{Del}6{Enter}", 4,
       "Caso 4 (Puntual): parte de la carga cae fuera de la placa y no la soporta: 5 t de 5 t "
       "(100 %)."},
      {"2{Del}2{Enter}{Del}4.5{Enter}{Del}2.5{Enter}{Del}2{Enter}{Del}1{Enter}", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string note = runWith(false, true, std::string(c.keys) + "G{Enter}").note;
    ASSERT_NE(note.find("8. Equilibrio"), std::string::npos);
    const std::string said = "data-fuera=\"" + std::to_string(c.k) + "\">" + c.words + "</p>";
    if (*c.words == 0) {
      EXPECT_EQ(note.find("cae fuera de la placa y no la soporta"), std::string::npos);
      continue;
    }
    const std::size_t first = note.find(said);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, note.find("<h2>3."));
    EXPECT_GT(note.find(said, first + 1), note.find("8. Equilibrio"));
  }
}

// The note's text without its markup, each element a blank.
std::string visibleText(const std::string& html) {
  return std::regex_replace(html, std::regex("<[^>]*>"), " ");
}

// How far the series is from the plate's exact solution depends on the load, the sides, the
// quantity and the point (the user's guide has the tables: Mxy at a corner is 2.2 % off with 9
// terms, the moment under a point load does not converge): no one bound holds for every note,
// which says instead what twice the terms change in the case in hand.
TEST(CalculationNote, ClaimsNoBoundOnTheSeriesError) {
  const std::regex bound(
      "(por debajo del?|menos del?|menor(es)? (que|del?)|inferior(es)? al?|como mucho|a lo sumo|"
      "dentro del?|no (pasa|supera)n?( del?)?|hasta un|<|&lt;|≤)\\s*[0-9][0-9.]*\\s*%",
      std::regex::icase);
  // A uniform load, and a point load with 99 terms: the convergence said is each one's own,
  // measured at its extremes, and the point load's singular moments are said to be so.
  const struct {
    const char* keys;
    std::vector<std::string> said, unsaid;
  } cases[] = {
      {"1{Enter}G{Enter}",
       {"Repartida</b>, 10 términos: con 20 términos el extremo que más cambia es Qx",
        "No convergen (cambian más de un 1 % con el doble de términos o con dos más): Qx, Qy,"},
       {"carga puntual", "Mx, "}},
      {"I{Del}{Del}{Del}99{Enter}4{Enter}{Enter}{Enter}G{Enter}",
       {"Puntual</b>, 99 términos: con 198 términos",
        "Bajo la carga puntual los momentos no tienen valor finito",
        "Bajo una carga concentrada no hay momento finito",
        "la carga repartida en un cuadrado de lado h = 0.15 m"},
       {"Todos los extremos convergen"}},
  };
  for (const auto& c : cases) {
    const std::string note = runWith(false, true, c.keys).note;
    const std::string text = visibleText(note);
    ASSERT_NE(text.find("8. Equilibrio"), std::string::npos) << c.keys;
    std::smatch claim;
    EXPECT_FALSE(std::regex_search(text, claim, bound)) << c.keys << ": " << claim.str();
    for (const std::string& words : c.said)
      EXPECT_NE(note.find(words), std::string::npos) << c.keys << ": " << words;
    const std::string balance = note.substr(note.find("8. Equilibrio"));
    for (const std::string& words : c.unsaid)
      EXPECT_EQ(balance.find(words), std::string::npos) << c.keys << ": " << words;
  }
  // The pattern finds the claim the note once made.
  EXPECT_TRUE(std::regex_search(
      "los momentos y la flecha tienen errores por debajo del 1.5 % desde 9 términos", bound));
}

// Every mark of a value that does not converge has its note below its table, in the reactions'
// tables too, numbered as marked.
TEST(CalculationNote, EveryMarkOfNoConvergenceHasItsNote) {
  const std::string note = runWith(false, true, "1{Enter}G{Enter}").note;
  const std::regex mark("no converge \\(([0-9]+)\\)</span>");
  std::size_t marks = 0;
  const std::string reactions = note.substr(note.find("4. Reacciones"));
  for (auto it = std::sregex_iterator(reactions.begin(), reactions.end(), mark);
       it != std::sregex_iterator(); ++it) {
    ++marks;
    EXPECT_NE(reactions.find("<p class=\"pie aviso\">(" + (*it)[1].str() + ") V en "),
              std::string::npos)
        << "mark " << (*it)[1];
  }
  EXPECT_GT(marks, 0u) << "the uniform load's edge reactions do not converge at 10 terms";
}

}  // namespace
}  // namespace placas

// The extremes file as the command loop writes it: with the data files or the note, never
// without; its columns and rows against the summary file of the same run; and the three traps
// of the grid's nodes, read back from the file as a spreadsheet would.

#include "report/ExtremesFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "analysis/TrueExtremes.h"
#include "support/ProgramRunner.h"

namespace placas {
namespace {

using Row = std::vector<std::string>;

// The rows of a CSV text with CR LF line ends, fields between double quotes read as such.
std::vector<Row> rowsOf(const std::string& text) {
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      ++i;
    } else {
      EXPECT_NE(c, '\n') << "a line feed without its carriage return";
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && row.empty()) << "the last line has no line end";
  return rows;
}

double numberOf(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number: " << text;
  return value;
}

Options asked(bool csv, bool note) {
  Options options;
  options.csv = csv;
  options.note = note;
  return options;
}

const std::vector<std::string> kColumns = {"caso",
                                           "magnitud",
                                           "tipo",
                                           "valor",
                                           "x",
                                           "y",
                                           "valor_malla",
                                           "x_malla",
                                           "y_malla",
                                           "terminos",
                                           "valor_doble_terminos",
                                           "converge",
                                           "nota"};

// The file's rows in the order they must come: per case, every quantity's minimum and maximum,
// then V along each edge.
std::vector<std::pair<std::string, std::string>> expectedOrder() {
  std::vector<std::pair<std::string, std::string>> order;
  for (const std::string_view key : kPlateQuantities)
    for (const char* kind : {"minimo", "maximo"}) order.push_back({std::string(key), kind});
  for (const char* edge : {"x=0", "x=a", "y=0", "y=b"})
    for (const char* kind : {"minimo", "maximo"}) order.push_back({std::string("V ") + edge, kind});
  return order;
}

TEST(ExtremesFile, WrittenWithTheDataFilesOrTheNoteAndNeverWithout) {
  const struct {
    bool csv, note;
    bool written;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.csv ? "--csv " : "") + (c.note ? "--nota" : ""));
    auto run = testing::runProgramWithKeys("1{Enter}G{Enter}", testing::ScriptEnd::Esc,
                                           asked(c.csv, c.note));
    EXPECT_EQ(run.files.count("prueba-extremos.csv"), c.written ? 1u : 0u);
    EXPECT_EQ(run.files.count("prueba.txt"), 1u);
    if (!c.written) {
      EXPECT_EQ(run.files.size(), 1u);
    }
  }
}

TEST(ExtremesFile, HasItsColumnsAndARowForEachExtremeBesideTheSummarysNode) {
  // The rectangle, with a uniform load beside it: the Total and both cases.
  auto run = testing::runProgramWithKeys("1{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}G{Enter}",
                                         testing::ScriptEnd::Esc, asked(true, false));
  const std::vector<Row> rows = rowsOf(run.files["prueba-extremos.csv"]);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], kColumns);
  // The summary's node extremes, by case, quantity and kind.
  std::map<std::string, std::vector<std::string>> nodes;
  for (const Row& r : rowsOf(run.files["prueba-resumen.csv"])) {
    nodes[r[0] + " " + r[1] + " minimo"] = {r[2], r[3], r[4]};
    nodes[r[0] + " " + r[1] + " maximo"] = {r[5], r[6], r[7]};
  }
  const auto order = expectedOrder();
  ASSERT_EQ(rows.size(), 1 + 3 * order.size());
  const float a = run.records.plate.sideA, b = run.records.plate.sideB;
  std::size_t r = 1;
  for (const char* k : {"0", "1", "2"}) {
    for (const auto& [quantity, kind] : order) {
      const Row& row = rows[r++];
      SCOPED_TRACE(std::string(k) + " " + quantity + " " + kind);
      ASSERT_EQ(row.size(), kColumns.size());
      EXPECT_EQ(row[0], k);
      EXPECT_EQ(row[1], quantity);
      EXPECT_EQ(row[2], kind);
      const double value = numberOf(row[3]), x = numberOf(row[4]), y = numberOf(row[5]);
      EXPECT_TRUE(x >= 0 && x <= a && y >= 0 && y <= b) << x << ", " << y;
      if (quantity[0] != 'V') {
        // The node's extreme is the summary's, text for text, and never beyond the true one.
        const auto node = nodes.find(std::string(k) + " " + quantity + " " + kind);
        ASSERT_NE(node, nodes.end());
        EXPECT_EQ((Row{row[6], row[7], row[8]}), node->second);
      }
      const double node = numberOf(row[6]);
      const double slack = 1e-6 * (std::fabs(value) + 1e-3);
      const double outward = std::string(kind) == "maximo" ? 1 : -1;
      EXPECT_GE(outward * value, outward * node - slack);
      EXPECT_EQ(row[9], "10");
      numberOf(row[10]);
      EXPECT_TRUE(row[11] == "si" || row[11] == "no") << row[11];
      EXPECT_EQ(row[12].empty(), row[11] == "si") << row[12];
    }
  }
}

// With one case loaded the Total's series is that case's: the Total's rows are its rows, and the
// same as a search of the Total on its own.
TEST(ExtremesFile, TheTotalOfOneCaseIsThatCasesSearch) {
  auto run = testing::runProgramWithKeys("2{Enter}{Enter}{Enter}{Enter}{Enter}G{Enter}",
                                         testing::ScriptEnd::Esc, asked(true, false));
  const std::vector<Row> rows = rowsOf(run.files["prueba-extremos.csv"]);
  const std::size_t perCase = expectedOrder().size();
  ASSERT_EQ(rows.size(), 1 + 2 * perCase);
  const CaseExtremes total = trueExtremes(run.records.plate, run.records.loads, 0);
  ASSERT_EQ(total.extremes.size(), perCase);
  for (std::size_t r = 0; r < perCase; ++r) {
    const Row& ofTotal = rows[1 + r];
    const Row& ofCase = rows[1 + perCase + r];
    EXPECT_EQ(ofTotal[0], "0");
    EXPECT_EQ(ofCase[0], "2");
    // The same true extreme; the node values are each section's own.
    for (const std::size_t column : {1u, 2u, 3u, 4u, 5u, 9u, 10u, 11u, 12u})
      EXPECT_EQ(ofTotal[column], ofCase[column]) << r << " " << kColumns[column];
    // The file's shortest text reads back to the single the value rounds to.
    EXPECT_EQ(std::strtof(ofTotal[3].c_str(), nullptr), static_cast<float>(total.extremes[r].value))
        << ofTotal[1] << " " << ofTotal[2];
  }
}

// The traps, each read back from the file: the row, what its numbers must be and what its note
// must say.
TEST(ExtremesFile, TellsTheThreeTrapsOfTheNodes) {
  const char* centredPoint =
      "A{Del}{Del}{Del}5{Enter}D{Del}{Del}{Del}10{Enter}I{Del}{Del}{Del}%s{Enter}"
      "4{Del}{Del}{Del}4{Enter}{Del}{Del}{Del}2.5{Enter}{Del}{Del}{Del}2.5{Enter}G{Enter}";
  const auto pointKeys = [centredPoint](const char* terms) {
    char keys[256];
    std::snprintf(keys, sizeof keys, centredPoint, terms);
    return std::string(keys);
  };
  const struct {
    std::string keys, row;  // the row's caso, magnitud and tipo
    double value, node;     // as measured (node: 0 where not checked)
    std::string converge;
    std::vector<std::string> said;
    double inNote;  // the number the note gives, as measured (0: none)
  } cases[] = {
      // The rectangle at 8 divisions: 0.5398 between the nodes, 0.4675 at them.
      {"2{Enter}{Enter}{Enter}{Enter}{Enter}G{Enter}",
       "2,Mx_inf,maximo",
       0.5398,
       0.4675,
       "no",
       {"con 20 terminos cambia"},
       0},
      // A point load's moment: no finite value, the spread load's given instead.
      {pointKeys("99"),
       "4,Mx_inf,maximo",
       1.96,
       0,
       "no",
       {"carga concentrada no tiene momento finito",
        "cuadrado de lado h = 0.15 m (a 45 grados hasta el plano medio)",
        "como carga rectangular del mismo total"},
       1.51},
      // The edge in line with it at 49 terms: 42 % high, and the mean of 49 and 51 terms.
      {pointKeys("49"), "4,V x=0,maximo", 0.7758, 0, "no", {"la media de 49 y 51 terminos"}, 0.546},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    auto run = testing::runProgramWithKeys(c.keys, testing::ScriptEnd::Esc, asked(true, false));
    const Row* found = nullptr;
    const std::vector<Row> rows = rowsOf(run.files["prueba-extremos.csv"]);
    for (const Row& row : rows)
      if (row.size() == kColumns.size() && row[0] + "," + row[1] + "," + row[2] == c.row)
        found = &row;
    ASSERT_NE(found, nullptr);
    const Row& row = *found;
    EXPECT_NEAR(numberOf(row[3]), c.value, 0.006 * c.value);
    if (c.node != 0) {
      EXPECT_NEAR(numberOf(row[6]), c.node, 1e-4);
    }
    EXPECT_EQ(row[11], c.converge);
    for (const std::string& words : c.said)
      EXPECT_NE(row[12].find(words), std::string::npos) << row[12];
    if (c.inNote != 0) {
      // The note's number: the spread load's after its terms, or the mean before "es el valor
      // suave".
      std::smatch given;
      ASSERT_TRUE(std::regex_search(
          row[12], given,
          std::regex("terminos(?::|,) (-?[0-9][0-9.e+-]*)(?:, es el valor suave)?$")))
          << row[12];
      const std::string text = given[1].str();
      EXPECT_NEAR(numberOf(text), c.inNote, 0.01 * c.inNote) << row[12];
    }
  }
}

}  // namespace
}  // namespace placas

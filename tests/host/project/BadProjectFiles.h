/*
 * Pairs short TOML texts with the exact refusal each must produce, from misspelled keys and wrong
 * types to values out of range and text that is not TOML. The reader's test parses each text, puts
 * the file name in front of the expected words and compares the whole line, so place, wording and
 * punctuation all count. The entries on cover and bar diameter hold only for a slab 0.15 m thick,
 * the thickness that test passes.
 */
#pragma once
// Project files that cannot be used, each with the line that refuses it (in English), for the
// reader's tests and for the test that every refusal has its Spanish words.

#include <string_view>
#include <vector>

namespace placas::testing {

// Both members are views that own nothing. The entries point at string literals, which live as
// long as the program; an entry made from a temporary string would dangle.
struct BadProjectFile {
  std::string_view text;
  // Opens with line and column, both counted from 1. An unknown key is placed at its first letter
  // (2:1), a wrong value where the value starts: in `fck = 95` that is column 7.
  std::string_view said;  // after "p.toml:"
};

// The list is built on the first call and shared by every caller, so the returned reference stays
// valid between calls.
inline const std::vector<BadProjectFile>& badProjectFiles() {
  // Neighbouring entries separate similar rules. Cover 0.08 breaks the limit of half the
  // thickness, 0.15 / 2 = 0.075; cover 0.05 passes it and is refused only together with bars of
  // 0.07. Keys `1` and `01` are different to TOML but name the same case, so the fault lies at the
  // key (3:1), while `1` written twice is refused as a repeated key (3:5).
  static const std::vector<BadProjectFile> kFiles = {
      {"[materiales]\nfkc = 30\n", "2:1: unknown key materiales.fkc (did you mean fck?)"},
      {"[materiales]\nfck = \"30\"\n", "2:7: materiales.fck wants a number, not a text"},
      {"[materiales]\nfck = 95\n", "2:7: materiales.fck wants a number from 12 to 90, not 95"},
      {"[materiales]\nfyk = 350\n", "2:7: materiales.fyk wants a number from 400 to 600, not 350"},
      {"[materiales]\nrecubrimiento = -0.01\n",
       "2:17: materiales.recubrimiento wants a number of at least 0, not -0.01"},
      {"[materiales]\nrecubrimiento = 0.08\n",
       "2:17: materiales.recubrimiento must be below half the thickness, 0.075 m, not 0.08"},
      {"[materiales]\nrecubrimiento = 0.05\ndiametro = 0.07\n",
       "3:12: materiales.recubrimiento and materiales.diametro leave the bars no depth in a slab "
       "0.15 m thick"},
      {"[materiales]\nhormigon = \"H-25\"\n",
       "2:12: materiales.hormigon wants a concrete named as HA-25, not \"H-25\""},
      {"[materiales]\nhormigon = \"HA-25\"\nfck = 25\n",
       "2:12: materiales.hormigon and materiales.fck both give the concrete: give one"},
      {"[materiales]\nacero = \"B600\"\n",
       "2:9: materiales.acero wants B400S, B500S, B400SD or B500SD, not \"B600\""},
      {"[materiales]\ncapa_exterior = \"z\"\n",
       "2:17: materiales.capa_exterior wants \"x\" or \"y\", not \"z\""},
      {"[flecha]\nfluencia = -1\n", "2:12: flecha.fluencia wants a number of at least 0, not -1"},
      {"[flecha]\nlimite = 0\n", "2:10: flecha.limite wants a number above 0, not 0"},
      {"[coeficientes]\npsi_2 = 1.5\n",
       "2:9: coeficientes.psi_2 wants a number from 0 to 1, not 1.5"},
      {"[casos]\n1 = \"G\"\n01 = \"Q\"\n", "3:1: case 1 is tagged twice"},
      {"[casos]\n1 = \"G\"\n1 = \"Q\"\n", "3:5: a key or table given twice"},
      {"[casos]\n7 = \"G\"\n", "2:1: casos.7 is no load case: the cases are 1 to 6"},
      {"[casos]\n2 = \"P\"\n",
       "2:5: casos.2 wants \"G\" (permanent) or \"Q\" (variable), not \"P\""},
      {"[casos]\n2 = 1\n",
       "2:5: casos.2 wants \"G\" (permanent) or \"Q\" (variable), not a number"},
      {"[materials]\nfck = 30\n", "1:2: unknown table [materials] (did you mean [materiales]?)"},
      {"[planta]\n", "1:2: unknown table [planta]"},
      {"fck = 30\n", "1:1: fck belongs in the table [materiales]"},
      {"[norma]\nfck = 30\n", "2:1: unknown key norma.fck: fck belongs in the table [materiales]"},
      {"[norma]\ngamma_c = 0\n", "2:11: norma.gamma_c wants a number above 0, not 0"},
      {"[norma]\nalpha_cc = 1.2\n", "2:12: norma.alpha_cc wants a number from 0 to 1, not 1.2"},
      {"[proyecto]\nobra = 12\n", "2:8: proyecto.obra wants a text in quotes, not a number"},
      {"[proyecto]\nfecha = true\n",
       "2:9: proyecto.fecha wants a date, as 2027-01-03, not a true or false"},
      {"proyecto = 3\n", "1:12: proyecto is a table of keys, as in [proyecto]"},
      {"[materiales\nfck = 30\n",
       "1:12: not TOML: check the quotes, the brackets and the = of this line"},
      {"[punzonamiento]\nlado = 0\n", "2:8: punzonamiento.lado wants a number above 0, not 0"},
  };
  return kFiles;
}

}  // namespace placas::testing

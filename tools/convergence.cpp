// convergence: prints how close the program's series comes to the classical solution of a
// uniformly loaded plate at 9, 19, 49 and 99 terms, and what a point load gives under itself, as
// the Markdown tables of the user's guide (docs/guia.md). Run it after a change of the
// evaluation and paste its output into the guide, where a test compares them.

#include <iostream>

#include "ConvergenceTable.h"

int main() {
  using namespace placas::convergence;
  std::cout << markdownTables(compareWithClassical(), pointLoadUnderTheLoad());
  return 0;
}

#include "ui/ProgressBar.h"

#include <cstddef>
#include <string>

#include "platform/Single.h"
#include "ui/MainScreenLayout.h"

namespace placas {

void drawProgressFrame(ScreenDevice& screen) {
  // The bar's light-shade cells in the background colour.
  screen.locate(kProgressBar.row, kProgressBar.firstColumn);
  screen.setColor(Colour::Black);
  screen.printText(std::string(static_cast<std::size_t>(kProgressBar.cells), '\xB0'),
                   TextEnd::Newline);
}

void drawProgress(ScreenDevice& screen, float i, float divisions) {
  const double steps = kProgressBar.cellSteps();
  const float p = toSingle((static_cast<double>(i) * steps) / divisions);
  const float last = toSingle(static_cast<double>(p) + kProgressBar.firstColumn);
  // In the evaluation i never exceeds divisions, so last is the bar's last column at most; the cap
  // only stops a zero or odd divisions from running the loop away or printing past the bar. NaN
  // stays NaN: no pass.
  const float lastColumn = kProgressBar.lastColumn();
  const float bound = last > lastColumn ? lastColumn : last;
  screen.setColor(Colour::LightCyan);
  for (CountedLoop col{kProgressBar.firstColumn, bound, 1}; col.running(); col.advance()) {
    screen.locate(kProgressBar.row, col.counter);
    screen.printText("\xB0", TextEnd::Newline);
  }
}

void clearLoadPanel(ScreenDevice& screen) {
  // Black over the panel and the bar, then the piece of the blue band it covered painted back.
  screen.fillBox({kEntryPanelArea.left, kEntryPanelArea.top},
                 {kEntryPanelArea.right, kEntryPanelArea.bottom}, Colour::Black);
  screen.fillBox({kBandUnderEntryPanel.left, kBandUnderEntryPanel.top},
                 {kBandUnderEntryPanel.right, kBandUnderEntryPanel.bottom}, Colour::Blue);
}

}  // namespace placas

#include "ui/ProgressBar.h"

#include <string>

#include "core/MainScreenLayout.h"
#include "platform/Single.h"

namespace placas {

void drawProgressFrame(ScreenDevice& screen) {
  // Eighteen light-shade cells in the background colour.
  screen.locate(kProgressRow, kProgressFirstColumn);
  screen.setColor(7);
  screen.printText(std::string(18, '\xB0'), TextEnd::Newline);
}

void drawProgress(ScreenDevice& screen, float i, float divisions) {
  const float p = toSingle((static_cast<double>(i) * 17) / divisions);
  const float last = toSingle(static_cast<double>(p) + 3);
  // In the evaluation i never exceeds divisions, so last is at most 20; the cap only stops a zero
  // or odd divisions from running the loop away or printing past the bar. NaN stays NaN: no pass.
  const float bound = last > kProgressLastColumn ? kProgressLastColumn : last;
  screen.setColor(11);
  for (CountedLoop col{kProgressFirstColumn, bound, 1}; col.running(); col.advance()) {
    screen.locate(kProgressRow, col.counter);
    screen.printText("\xB0", TextEnd::Newline);
  }
}

void clearLoadPanel(ScreenDevice& screen) {
  // Black over the panel and the bar, then the piece of the blue band it covered painted back.
  screen.fillBox({kLoadPanelArea.left, kLoadPanelArea.top},
                 {kLoadPanelArea.right, kLoadPanelArea.bottom}, 7);
  screen.fillBox({kBandUnderLoadPanel.left, kBandUnderLoadPanel.top},
                 {kBandUnderLoadPanel.right, kBandUnderLoadPanel.bottom}, 1);
}

}  // namespace placas

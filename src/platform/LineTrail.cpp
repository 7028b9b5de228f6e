#include "platform/LineTrail.h"

namespace placas {

LineTrail::LineTrail(ScreenDevice& screen)
    : screen(screen),
      mapping(screen.state),
      view(screen.state.view),
      colour(screen.state.currentColour) {
  const Mapped last = map(screen.state.lastPoint);
  setLast(last.x, last.y, withinFarBox(last.x, last.y));
}

void LineTrail::moveTo(Point at) {
  screen.plotPoint(at);
  const Mapped mapped = map(at);
  setLast(mapped.x, mapped.y, withinFarBox(mapped.x, mapped.y));
}

}  // namespace placas

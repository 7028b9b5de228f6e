#include "platform/LineTrail.h"

namespace placas {

LineTrail::LineTrail(ScreenDevice& screen)
    : screen(screen),
      mapping(screen.state),
      view(screen.state.view),
      colour(screen.state.currentColour) {
  double x, y;
  mapping.toPhysical(screen.state.lastPoint, x, y);
  setLast(x, y, withinFarBox(x, y));
}

void LineTrail::moveTo(Point at) {
  screen.plotPoint(at);
  double x, y;
  mapping.toPhysical(at, x, y);
  setLast(x, y, withinFarBox(x, y));
}

}  // namespace placas

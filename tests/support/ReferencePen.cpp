/*
 * Projects plate points singly and draws them through the screen's own point and line calls. The
 * trigonometry is worked out again from the projection at each call, so nothing is kept between
 * points.
 */
#include "support/ReferencePen.h"

namespace placas::testing {

float projectX(const IsoProjection& projection, const PlateData& /*plate*/, float x, float y) {
  return isometricX(ProjectionTrig(projection), x, y);
}

float projectY(const IsoProjection& projection, const PlateData& plate, float x, float y) {
  return isometricBaseY(ProjectionTrig(projection), plate, x, y);
}

void penTo(ScreenDevice& screen, const IsoProjection& projection, const PlateData& plate,
           std::string_view command, float x, float y, float z) {
  const Point at = isometricPoint(ProjectionTrig(projection), plate, x, y, z);
  if (command == "ma") {
    screen.plotPoint(at);
  } else if (command == "da") {
    screen.lineTo(at, -1);
  }
}

void plotSurfaceThrough(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection,
                        std::string_view name, float clear, const PixelRect& box,
                        const PenSink& pen) {
  // The set-up has to precede the trace, which is handed neither the projection nor the box: a pen
  // that projects must bring its own access to the projection.
  setUpSurfacePlot(screen, records.plate, projection, clear, static_cast<float>(box.left),
                   static_cast<float>(box.top), static_cast<float>(box.right),
                   static_cast<float>(box.bottom));
  traceSurface(screen, records, name, pen);
}

}  // namespace placas::testing

#pragma once
// The six result boxes of the main screen: the Total case's Mx, Qx, Mxy, My, Qy and w, with the
// load drawn over the deflection.

#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"
#include "plot/IsometricPen.h"

namespace placas {

// Clears and redraws every box from the Total layer. Leaves the viewport and window on the
// deflection box and the current colour at the load's colour (2).
void showResults(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection);

}  // namespace placas

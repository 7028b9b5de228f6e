#pragma once
// The six result boxes of the main screen: the Total case's Mx, Qx, Mxy, My, Qy and w, with the
// load drawn over the deflection.

#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "platform/ScreenDevice.h"
#include "plot/IsometricPen.h"

namespace placas {

// Clears and redraws every box from the Total layer. Leaves the viewport and window on the
// deflection box and the current colour at the load's colour (2). With a pool, the boxes of a fine
// grid are drawn at once on its workers, to the same pixels and state.
void showResults(ScreenDevice& screen, SharedRecords& records, IsoProjection& projection,
                 WorkerPool* pool = nullptr);

}  // namespace placas

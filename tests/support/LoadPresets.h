#pragma once
// The positions and sizes that the load entry fields start from, for tests that set up loads
// without typing them.

#include "model/SharedRecords.h"

namespace placas::testing {

// Rectangle 1 x 1 at (3, 3); line 2 long at (2, 2); point at (2, 2).
inline void usePresetLoadPositions(LoadTable& loads) {
  loads.rectU = loads.rectV = 3;
  loads.rectC = loads.rectD = 1;
  loads.lineU = loads.lineV = loads.lineC = 2;
  loads.pointU = loads.pointV = 2;
}

}  // namespace placas::testing

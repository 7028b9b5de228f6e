#pragma once
// The plate the speed measurements evaluate: the start-up plate with the given grid and series,
// and load case `loadCase` as load case entry leaves it with the presets (intensity 3, rectangle
// 1 by 1 at (3, 3), a point load at (3, 3)).

#include "analysis/LoadCoefficients.h"
#include "model/SharedRecords.h"

namespace placas {

inline SharedRecords plateWithLoad(int divisions, int terms, int loadCase) {
  SharedRecords records;
  records.plate.divisions = static_cast<float>(divisions);
  records.plate.terms = static_cast<float>(terms);
  computeRigidity(records.plate);
  createResultGrids(records);
  records.loads.intensity[static_cast<std::size_t>(loadCase)] = 3;
  records.loads.rectU = 3;
  records.loads.rectV = 3;
  records.loads.rectC = 1;
  records.loads.rectD = 1;
  records.loads.pointU = 3;
  records.loads.pointV = 3;
  records.loads.stepM = seriesSteps(loadCase).stepM;
  records.loads.stepN = seriesSteps(loadCase).stepN;
  records.activeCase = static_cast<float>(loadCase);
  return records;
}

}  // namespace placas

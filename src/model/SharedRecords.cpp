#include "model/SharedRecords.h"

#include "platform/Single.h"

namespace placas {

void computeRigidity(PlateData& plate) {
  double value = plate.young / ((1.0 - static_cast<double>(plate.poisson) * plate.poisson) * 12.0);
  value = value * plate.thickness;
  value = value * plate.thickness;
  value = value * plate.thickness;
  plate.rigidity = toSingle(value);
}

void createResultGrids(SharedRecords& records) {
  const std::int64_t upper = wholeNumber(records.plate.divisions, -1);
  // The divisions field has three cells, so no typed value comes near this bound; it only keeps
  // the size arithmetic whole for values set by other means.
  constexpr std::int64_t kLargestUpperIndex = 20000;
  const int points = (upper < 0 || upper > kLargestUpperIndex) ? 0 : static_cast<int>(upper + 1);
  const std::size_t size = static_cast<std::size_t>(points) * points * kCaseCount;
  for (ResultGrid* grid : records.grids.inOrder()) {
    grid->points = points;
    // New storage every time, the old released first so that two sizes are never held at once:
    // its pages come untouched, where clearing the old would write every page of every layer.
    grid->values = GridValues();
    grid->values.resize(size);
  }
}

}  // namespace placas

#include "core/SharedRecords.h"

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
  for (ResultGrid* grid : records.grids.inOrder()) {
    grid->values = {};  // release before allocating the next size
    grid->points = points;
    grid->values.assign(static_cast<std::size_t>(points) * points * kCaseCount, 0.0f);
  }
}

}  // namespace placas

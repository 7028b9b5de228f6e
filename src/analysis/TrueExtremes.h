#pragma once
// The extremes of a load case over the whole plate, not only at the grid's nodes: the best nodes
// of a finer grid, then a search around each with the double series (DoubleSeries.h) until the
// place is known to a thousandth of the side. Beside each extreme, what says whether the series
// has converged there: the value at the same place with twice the terms, and where it has not,
// what an engineer designs with instead (the mean of alternating sums, the load spread over a
// square of side h).

#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/DesignValues.h"
#include "analysis/DoubleSeries.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"

namespace placas {

// The quantities searched over the plate, in the files' order: the grids' six (the load qf is
// given, not found), the principal moments and the four Wood-Armer moments.
inline constexpr std::array<std::string_view, 12> kPlateQuantities = {
    "Mx", "My", "Mxy", "Qx", "Qy", "w", "M1", "M2", "Mx_inf", "My_inf", "Mx_sup", "My_sup"};

struct TrueExtreme {
  std::string_view quantity;  // a key of kPlateQuantities, or "V"
  int edge = -1;              // for V, its edge (EdgeIndex); -1 for the others
  bool highest = false;       // the maximum; false for the minimum
  double value = std::numeric_limits<double>::quiet_NaN();
  double x = 0, y = 0;
  // At the same place with twice the terms; NaN where that series would be too long.
  double doubled = std::numeric_limits<double>::quiet_NaN();
  // The quantity's largest magnitude on the plate (V: on the whole contour), the scale of the
  // convergence test.
  double largest = 0;
  // Whether the value with twice the terms is within 1 % of `largest` of this one.
  bool converges = true;
  // For V whose partial sums alternate with the terms (the edge in line with a point load): the
  // mean of the sums at the case's terms and two more, which tends to the smooth value.
  std::optional<double> alternatingMean;
  // Under a point load where the value does not converge: the value at the same place with the
  // load spread over a square of side h (45 degrees down to the mid-plane), summed as a
  // rectangular load of the same total with `spreadTerms` terms.
  std::optional<double> spreadValue;
  int spreadTerms = 0;
};

struct CaseExtremes {
  int loadCase = 0;
  int terms = 0;         // the case's series, m and n up to it
  int doubledTerms = 0;  // the series the convergence is judged against; 0 when none
  // Each of kPlateQuantities' minimum then maximum, then V along x=0, x=a, y=0, y=b, minimum
  // then maximum; empty when the plate or the terms give no series.
  std::vector<TrueExtreme> extremes;
};

// The extremes of load case 0..6 (0 the Total, the sum of the six) as its series stands, with
// m and n up to the plate's terms. `pool` (may be null) shares the work.
CaseExtremes trueExtremes(const PlateData& plate, const LoadTable& loads, int loadCase,
                          WorkerPool* pool = nullptr);

// The places of the extremes over the plate (V's, on the edges, left out), each once, in order:
// where a design looks beside the nodes.
std::vector<PlatePoint> extremePlaces(const std::vector<CaseExtremes>& cases);

// The divisions per side of the grid whose best nodes start the search: four times the plate's,
// and at least 200.
int searchDivisions(float divisions);

}  // namespace placas

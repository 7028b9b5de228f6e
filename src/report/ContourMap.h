#pragma once
// Filled contour maps of one value over the plate, drawn to scale as SVG: bands of a round step
// whose edges include 0, blues below zero and reds above, with a legend of the bands.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/SharedRecords.h"

namespace placas {

// The grid a map is drawn over: its points per side (0 when the rows do not make a square) and
// the points' coordinates along x and along y.
struct MapGrid {
  std::size_t side = 0;
  std::vector<float> x, y;
};

// What a map shows: the quantity's name, its unit and what it means, for the caption. A quantity
// that is `nothingAtZero` (a need of more steel) is never negative: only its zeros are white, its
// first band starts just above 0, and the legend says what a zero means.
struct MapQuantity {
  std::string_view key, unit, meaning;
  std::string_view nothingAtZero = {};
};

// The map of `values` ([i * side + j], i along x) as a figure with its caption and legend; "Sin
// valores." when there are fewer than two points a side or no finite value.
std::string contourMap(const PlateData& plate, const MapGrid& grid,
                       const std::vector<float>& values, const MapQuantity& quantity);

}  // namespace placas

#pragma once
// How close the program's double series comes to the classical solution of a uniformly loaded
// plate as the number of terms grows: the measurement behind the convergence table of the user's
// guide, which the tool `convergence` prints and a test keeps equal to the guide.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace placas::convergence {

// The six values compared, in the order of the table: w, Mx, My at the centre, Qx at the middle
// of the side x = 0, Qy at the middle of the side y = 0, Mxy at the corner (0, 0).
inline constexpr std::array<std::string_view, 6> kQuantities = {"w", "Mx", "My", "Qx", "Qy", "Mxy"};
inline constexpr std::array<double, 4> kRatios = {1, 1.5, 2, 3};  // b / a
inline constexpr std::array<int, 4> kTerms = {9, 19, 49, 99};
inline constexpr double kSideA = 4;      // m
inline constexpr double kPoisson = 0.3;  //
inline constexpr double kLoad = 1;       // t/m2

struct Comparison {
  double ratio = 0;  // b / a
  int terms = 0;
  std::array<double, 6> program{};    // as the program stores them, in its own signs
  std::array<double, 6> classical{};  // the same quantities in the program's signs
  double rigidity = 0;                // D of the plate evaluated, t*m
  // (|program| - |classical|) / |classical|: below 0 where the program falls short
  std::array<double, 6> relativeError() const;
};

// Runs the program's evaluation (start-up plate with a = kSideA, b = ratio * a, mu = kPoisson,
// a uniform load kLoad as case 1) for every ratio and number of terms, in that order.
std::vector<Comparison> compareWithClassical();

// A point load of kLoad t at the centre of the square plate (a = b = kSideA): the moment Mx and
// the deflection w under it, as the program gives them with each number of terms of kTerms.
struct PointLoadRow {
  int terms = 0;
  double Mx = 0, w = 0;
};
std::vector<PointLoadRow> pointLoadUnderTheLoad();

// The Markdown tables of the guide: one row per ratio and number of terms with the relative
// error of each quantity in percent; the classical coefficients of each ratio; the point load.
std::string markdownTables(const std::vector<Comparison>& comparisons,
                           const std::vector<PointLoadRow>& pointLoad);

}  // namespace placas::convergence

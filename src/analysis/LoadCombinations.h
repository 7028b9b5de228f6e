#pragma once
// The load combinations of a design, as weights of the load cases: the plate is linear, so a
// combination's field is the weighted sum of the cases' fields, exactly.
//   ULS:                 gamma_G * sum(G) + gamma_Q * sum(Q present), for every pattern of the
//                        variable cases present or absent;
//   SLS quasi-permanent: sum(G) + psi_2 * sum(Q).
// A case takes part when its intensity is not zero.

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/DesignProject.h"
#include "analysis/DoubleSeries.h"
#include "model/SharedRecords.h"

namespace placas {

// One ULS pattern: the variable cases present (bit k - 1 for case k) and the weights it gives
// (index 0, the Total, always 0).
struct LoadPattern {
  std::uint8_t variablesPresent = 0;
  CaseWeights weights{};
};

// The cases that take part: intensity not zero, case 1..6.
bool takesPart(const LoadTable& loads, int loadCase);

// Every ULS pattern, the one with no variable case first, then in the order of the bits: 2^q
// patterns for q variable cases that take part (at most 64).
std::vector<LoadPattern> ultimatePatterns(const LoadTable& loads, const DesignProject& project);

// The quasi-permanent combination.
CaseWeights quasiPermanentWeights(const LoadTable& loads, const DesignProject& project);

// The design factor of one case alone in the ULS: gamma_G or gamma_Q by its role.
double ultimateFactor(const DesignProject& project, int loadCase);

// The program works in tonnes (force) and metres; a design is written in kN.
inline constexpr double kKilonewtonsPerTonne = 9.80665;

}  // namespace placas

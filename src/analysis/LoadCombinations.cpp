/*
 * Turns the load table and a design's roles and factors into one weight per load case, leaving 0
 * for the cases that take no part.
 */
#include "analysis/LoadCombinations.h"

namespace placas {

bool takesPart(const LoadTable& loads, int loadCase) {
  // The range is tested first, so the table is not read outside cases 1 to 6.
  return loadCase >= 1 && loadCase < kCaseCount && loads.intensity[loadCase] != 0;
}

double ultimateFactor(const DesignProject& project, int loadCase) {
  // The role is read without a range check, so the caller must pass a valid case.
  return project.roles[loadCase] == CaseRole::Variable ? project.factors.gammaQ
                                                       : project.factors.gammaG;
}

std::vector<LoadPattern> ultimatePatterns(const LoadTable& loads, const DesignProject& project) {
  std::vector<int> variables;
  CaseWeights permanent{};
  for (int k = 1; k < kCaseCount; ++k) {
    if (!takesPart(loads, k)) continue;
    if (project.roles[k] == CaseRole::Variable)
      variables.push_back(k);
    else
      permanent[k] = project.factors.gammaG;
  }
  std::vector<LoadPattern> patterns;
  const unsigned count = 1u << variables.size();
  patterns.reserve(count);
  for (unsigned present = 0; present < count; ++present) {
    LoadPattern pattern;
    pattern.weights = permanent;
    for (std::size_t v = 0; v < variables.size(); ++v) {
      // The bits of `present` count places in `variables`, not case numbers: with variable cases 2
      // and 5, present = 2 picks case 5 and sets bit 4 (16) in variablesPresent.
      if ((present >> v & 1u) == 0) continue;
      const int k = variables[v];
      pattern.weights[k] = project.factors.gammaQ;
      pattern.variablesPresent |= static_cast<std::uint8_t>(1u << (k - 1));
    }
    patterns.push_back(pattern);
  }
  return patterns;
}

CaseWeights quasiPermanentWeights(const LoadTable& loads, const DesignProject& project) {
  CaseWeights weights{};
  for (int k = 1; k < kCaseCount; ++k) {
    if (!takesPart(loads, k)) continue;
    weights[k] = project.roles[k] == CaseRole::Variable ? project.factors.psi2 : 1.0;
  }
  return weights;
}

}  // namespace placas

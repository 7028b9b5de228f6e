// The steel and the checks of a design against sections worked by hand, branch by branch: every
// expected figure below was computed on paper from the code's formulas, not by the functions
// tested.

#include "analysis/Reinforcement.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "analysis/LoadCombinations.h"

namespace placas {
namespace {

constexpr double kCm2 = 1e-4;  // m² in a cm²

Materials concrete(double fck, double fyk = 500) {
  Materials materials;
  materials.fck = fck;
  materials.fyk = fyk;
  return materials;
}

TEST(Reinforcement, SteelOfHandWorkedSections) {
  const DesignStrengths c25 = designStrengths(DesignCode{}, concrete(25));
  EXPECT_NEAR(c25.fcd, 16.6667, 1e-4);
  EXPECT_NEAR(c25.fyd, 434.783, 1e-3);
  struct Case {
    double moment, depth;
    double mu;
    double area;  // cm²/m; negative: too thin
  } cases[] = {
      // The textbook section: mu = 0.03 / (0.0144 * 16.667) = 0.125, omega = 0.13397.
      {30, 0.12, 0.125, 6.163},
      // No moment, no steel.
      {0, 0.12, 0, 0},
      // Just below the limit 0.2952: mu = 0.29, omega = 0.35193.
      {0.29 * 0.0144 * 16666.67, 0.12, 0.29, 16.189},
      // Just past it: too thin for tension steel alone.
      {0.30 * 0.0144 * 16666.67, 0.12, 0.30, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    const SteelArea steel = requiredSteel(c.moment, c.depth, c25);
    EXPECT_NEAR(steel.mu, c.mu, 1e-6);
    if (c.area < 0) {
      EXPECT_TRUE(steel.tooThin());
    } else {
      ASSERT_FALSE(steel.tooThin());
      EXPECT_NEAR(*steel.area / kCm2, c.area, 0.002);
    }
  }
  EXPECT_NEAR(kLargestReducedMoment, 0.2952, 1e-12);
}

TEST(Reinforcement, DepthsOfTheFourLayers) {
  Materials materials;  // c = 0.03, diameter 0.012
  const double h = 0.15;
  // Outer bars at 0.15 - 0.03 - 0.006 = 0.114, the inner ones a bar above, 0.102.
  EXPECT_NEAR(effectiveDepth(materials, h, SteelLayer::XBottom), 0.114, 1e-12);
  EXPECT_NEAR(effectiveDepth(materials, h, SteelLayer::XTop), 0.114, 1e-12);
  EXPECT_NEAR(effectiveDepth(materials, h, SteelLayer::YBottom), 0.102, 1e-12);
  EXPECT_NEAR(effectiveDepth(materials, h, SteelLayer::YTop), 0.102, 1e-12);
  materials.outer = OuterBars::AlongY;
  EXPECT_NEAR(effectiveDepth(materials, h, SteelLayer::YBottom), 0.114, 1e-12);
  EXPECT_NEAR(effectiveDepth(materials, h, SteelLayer::XTop), 0.102, 1e-12);
}

TEST(Reinforcement, MinimumSteelOnBothSidesOfItsBound) {
  struct Case {
    double fck, fctm, minimum;  // MPa, MPa, cm²/m at d = 0.12 with B500
  } cases[] = {
      // 0.26 * 2.5650 / 500 = 0.0013338 > 0.0013.
      {25, 2.5650, 1.6006},
      // 0.26 * 2.2104 / 500 = 0.0011494 < 0.0013: the bound 0.0013 d = 1.56 cm²/m.
      {20, 2.2104, 1.56},
      // Above C50/60 fctm is 2.12 ln(1 + 68 / 10) = 4.3547: 0.26 * 4.3547 / 500 = 0.0022644.
      {60, 4.3547, 2.7173},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fck);
    EXPECT_NEAR(meanTensileStrength(c.fck), c.fctm, 1e-4);
    EXPECT_NEAR(minimumSteel(concrete(c.fck), 0.12) / kCm2, c.minimum, 1e-3);
  }
}

TEST(Reinforcement, SpacingLimitsAndTheMainDirection) {
  EXPECT_DOUBLE_EQ(largestSpacing(0.15, true), 0.40);
  EXPECT_DOUBLE_EQ(largestSpacing(0.15, false), 0.45);
  EXPECT_NEAR(largestSpacing(0.10, true), 0.30, 1e-12);
  EXPECT_NEAR(largestSpacing(0.10, false), 0.35, 1e-12);
  PlateData plate;  // 9 x 5: the bars along y span the shorter side
  EXPECT_FALSE(isMainDirection(plate, SteelLayer::XBottom));
  EXPECT_TRUE(isMainDirection(plate, SteelLayer::YTop));
  plate.sideA = 4;
  EXPECT_TRUE(isMainDirection(plate, SteelLayer::XBottom));
}

TEST(Reinforcement, LightestMeshOfTheSizes) {
  struct Case {
    double area, spacingLimit;  // cm²/m, m
    double diameter, spacing;   // m; 0: none
  } cases[] = {
      // Ø8 c/30 gives 1.676 cm²/m, the least of all the meshes at or above 1.60.
      {1.60, 0.40, 0.008, 0.30},
      // The spacing limit of a thin slab rules Ø8 c/30 out: Ø8 c/20 = 2.513, Ø10 c/30 is too wide.
      {1.60, 0.20, 0.008, 0.20},
      // 15 cm²/m: Ø20 c/20 = 15.708 beats Ø16 c/12.5 = 16.085.
      {15, 0.40, 0.020, 0.20},
      // Past Ø20 c/10 = 31.416 nothing will do.
      {32, 0.40, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    const std::optional<BarMesh> mesh = lightestMesh(c.area * kCm2, c.spacingLimit);
    if (c.diameter == 0) {
      EXPECT_FALSE(mesh.has_value());
      continue;
    }
    ASSERT_TRUE(mesh.has_value());
    EXPECT_DOUBLE_EQ(mesh->diameter, c.diameter);
    EXPECT_DOUBLE_EQ(mesh->spacing, c.spacing);
    EXPECT_GE(mesh->area() + 1e-12, c.area * kCm2);
  }
}

TEST(Reinforcement, ProposalAddsBarsOnlyWhereTheBaseFallsShort) {
  const auto samples = [](double peak) {
    // A need of `peak` over the middle of a 4 x 4 plate, 1 cm²/m elsewhere, one place too thin.
    std::vector<SteelSample> list;
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j) {
        const bool middle = i >= 1 && i <= 3 && j == 2;
        list.push_back({double(i), double(j), (middle ? peak : 1.0) * kCm2});
      }
    list.push_back({2, 3, std::nullopt});
    return list;
  };
  const double minimum = 1.60 * kCm2;
  // Everything under the base Ø8 c/30 (1.676): no bars added.
  {
    const LayerProposal proposal = proposeLayer(samples(1.5), minimum, 0.40);
    EXPECT_DOUBLE_EQ(proposal.base.diameter, 0.008);
    EXPECT_DOUBLE_EQ(proposal.base.spacing, 0.30);
    EXPECT_TRUE(proposal.added.empty());
  }
  // 5 cm²/m: 3.324 missing; Ø10 c/30 (2.618) is short, Ø12 c/30 (3.770) covers it, over the
  // rectangle x 1..3, y 2.
  {
    const LayerProposal proposal = proposeLayer(samples(5), minimum, 0.40);
    ASSERT_EQ(proposal.added.size(), 1u);
    EXPECT_DOUBLE_EQ(proposal.added[0].mesh.diameter, 0.012);
    EXPECT_DOUBLE_EQ(proposal.added[0].mesh.spacing, 0.30);
    EXPECT_EQ(proposal.added[0].x0, 1);
    EXPECT_EQ(proposal.added[0].x1, 3);
    EXPECT_EQ(proposal.added[0].y0, 2);
    EXPECT_EQ(proposal.added[0].y1, 2);
    EXPECT_NEAR(proposal.largestNeed / kCm2, 5, 1e-12);
    EXPECT_TRUE(proposal.coversAll);
  }
  // 14 cm²/m: 12.324 missing, past Ø20 c/30 (10.472): a closer mesh, Ø20 c/25 (12.566).
  {
    const LayerProposal proposal = proposeLayer(samples(14), minimum, 0.40);
    ASSERT_EQ(proposal.added.size(), 1u);
    EXPECT_DOUBLE_EQ(proposal.added[0].mesh.diameter, 0.020);
    EXPECT_DOUBLE_EQ(proposal.added[0].mesh.spacing, 0.25);
    EXPECT_TRUE(proposal.coversAll);
  }
  // 40 cm²/m is past any mesh of the sizes over the base: said, not hidden.
  EXPECT_FALSE(proposeLayer(samples(40), minimum, 0.40).coversAll);

  // Two regions apart, with a step of 1 between neighbours: bars of their own over each, out to
  // the neighbouring nodes within the plate, and one rectangle over both, the samples' own, when
  // no grid is given.
  std::vector<SteelSample> apart = samples(5);
  apart.push_back({4, 0, 3 * kCm2});  // a corner's twisting, apart from the middle's row
  apart.push_back({4, 1, 3 * kCm2});
  const LayerProposal two = proposeLayer(apart, minimum, 0.40, {1, 1, 4, 4});
  ASSERT_EQ(two.added.size(), 2u);
  const auto rectangle = [](const AddedBars& bars) {
    return std::array<double, 4>{bars.x0, bars.y0, bars.x1, bars.y1};
  };
  EXPECT_EQ(rectangle(two.added[0]), (std::array<double, 4>{0, 1, 4, 3}));
  EXPECT_EQ(rectangle(two.added[1]), (std::array<double, 4>{3, 0, 4, 2}));
  // The corner's 3 cm²/m less the base's 1.676 wants only Ø8 c/30 (1.676) more.
  EXPECT_DOUBLE_EQ(two.added[1].mesh.diameter, 0.008);
  EXPECT_NEAR(providedSteel(two, 4, 0.5) / kCm2, 2 * 1.6755, 1e-3);
  EXPECT_NEAR(providedSteel(two, 0, 4) / kCm2, 1.6755, 1e-3);
  const LayerProposal one = proposeLayer(apart, minimum, 0.40);
  ASSERT_EQ(one.added.size(), 1u);
  EXPECT_EQ(rectangle(one.added[0]), (std::array<double, 4>{1, 0, 4, 2}));
}

// On a grid whose steps differ (0.5 along x, 1 along y), each direction counts in its own step:
// two places 1 m apart along x are two steps apart, not neighbours, and a region of one node, at a
// corner, still gets bars over the rectangle out to its neighbours, never over a point. A place
// off the grid (a true extreme) between the corner and the span joins only what lies within a
// step of it.
TEST(Reinforcement, RegionsCountEachDirectionInItsOwnStep) {
  const double minimum = 1.60 * kCm2;
  const ProposalGrid grid{0.5, 1, 4, 8};
  const std::vector<SteelSample> samples = {
      {0, 0, 3 * kCm2},                          // the corner
      {1, 4, 3 * kCm2},                          // two steps along x from the next
      {2, 4, 3 * kCm2},   {0.6, 0.7, 3 * kCm2},  // off the grid: 1.2 steps along x from the corner
      {0.5, 1, 1 * kCm2},                        // enough with the base
  };
  const LayerProposal proposal = proposeLayer(samples, minimum, 0.40, grid);
  ASSERT_EQ(proposal.added.size(), 4u);
  const auto rectangle = [](const AddedBars& bars) {
    return std::array<double, 4>{bars.x0, bars.y0, bars.x1, bars.y1};
  };
  EXPECT_EQ(rectangle(proposal.added[0]), (std::array<double, 4>{0, 0, 0.5, 1}));
  EXPECT_EQ(rectangle(proposal.added[1]), (std::array<double, 4>{0.5, 3, 1.5, 5}));
  EXPECT_EQ(rectangle(proposal.added[2]), (std::array<double, 4>{1.5, 3, 2.5, 5}));
  EXPECT_NEAR(proposal.added[3].x0, 0.1, 1e-12);
  EXPECT_NEAR(proposal.added[3].y1, 1.7, 1e-12);
}

TEST(Reinforcement, SlendernessOnBothBranches) {
  // fck 25: rho0 = 0.005. At rho = 0.0025: 11 + 1.5 * 5 * 2 + 3.2 * 5 * 1 = 42; at rho = 0.01:
  // 11 + 1.5 * 5 * 0.5 = 14.75; at rho0 both give 18.5.
  EXPECT_NEAR(limitingSpanToDepth(0.0025, 25), 42, 1e-9);
  EXPECT_NEAR(limitingSpanToDepth(0.01, 25), 14.75, 1e-9);
  EXPECT_NEAR(limitingSpanToDepth(0.005, 25), 18.5, 1e-9);
  EXPECT_NEAR(limitingSpanToDepth(0.005 * (1 + 1e-9), 25), 18.5, 1e-6);
  const CheckResult thin = slendernessCheck(5, 0.102, 0.01, 25);
  EXPECT_NEAR(thin.value, 49.0196, 1e-4);
  EXPECT_FALSE(thin.holds);
  EXPECT_TRUE(slendernessCheck(4, 0.12, 0.0025, 25).holds);  // 33.3 <= 42
}

TEST(Reinforcement, PunchingOfAHundredKilonewtonsOnATwentyCentimetreSlab) {
  // h = 0.20, c = 0.03, Ø12: depths 0.164 and 0.152, mean d = 0.158. The load enters through
  // 0.30 x 0.30; rho_lx = rho_ly = 0.005; variable, so F = 1.5 * 100 = 150 kN.
  //   u1 = 1.2 + 4 pi 0.158 = 3.18549 m; k = 1 + sqrt(200 / 158) = 2.125 -> 2;
  //   v_Rd,c = max(0.12 * 2 * 12.5^(1/3), 0.035 * 2^1.5 * 5) = max(0.55699, 0.49497);
  //   v_Ed = 0.150 / (3.18549 * 0.158) = 0.29803 MPa.
  Materials materials;
  const double d = (effectiveDepth(materials, 0.20, SteelLayer::XBottom) +
                    effectiveDepth(materials, 0.20, SteelLayer::YBottom)) /
                   2;
  EXPECT_NEAR(d, 0.158, 1e-12);
  const PunchingCheck check = punchingCheck(150, 0.30, d, 0.005, 0.005, DesignCode{}, materials);
  EXPECT_NEAR(check.perimeter, 3.18549, 1e-5);
  EXPECT_DOUBLE_EQ(check.k, 2);
  EXPECT_NEAR(check.rho, 0.005, 1e-15);
  EXPECT_NEAR(check.resistance, 0.55699, 1e-5);
  EXPECT_NEAR(check.stress, 0.29803, 1e-5);
  EXPECT_TRUE(check.holds());
  // Little steel and a deep slab: the lower bound 0.035 k^1.5 sqrt(fck) rules; rho is capped.
  const PunchingCheck light =
      punchingCheck(150, 0.30, 0.5, 0.0001, 0.0001, DesignCode{}, materials);
  // k = 1 + sqrt(0.4) = 1.63246: 0.035 * 2.08574 * 5 = 0.36500 against 0.12 * 1.63246 * 0.25^(1/3).
  EXPECT_NEAR(light.resistance, 0.36500, 1e-5);
  EXPECT_NEAR(punchingCheck(150, 0.30, d, 0.05, 0.03, DesignCode{}, materials).rho, 0.02, 0);
  // Ten times the load: 2.98 MPa is past what the slab gives.
  EXPECT_FALSE(punchingCheck(1500, 0.30, d, 0.005, 0.005, DesignCode{}, materials).holds());
}

TEST(Reinforcement, DeflectionAndThinPlateChecks) {
  PlateData plate;  // 9 x 5, h = 0.15: L = 5
  const CheckResult deflection = deflectionCheck(-0.004, DeflectionRule{}, plate);
  EXPECT_NEAR(deflection.value, 12, 1e-12);  // 4 mm * (1 + 2)
  EXPECT_NEAR(deflection.limit, 20, 1e-12);  // 5000 / 250
  EXPECT_TRUE(deflection.holds);
  EXPECT_FALSE(deflectionCheck(0.008, DeflectionRule{}, plate).holds);  // 24 > 20
  EXPECT_TRUE(thinPlateCheck(plate).holds);
  plate.thickness = 0.6f;
  const CheckResult thick = thinPlateCheck(plate);
  EXPECT_NEAR(thick.limit, 0.5, 1e-12);
  EXPECT_FALSE(thick.holds);
}

TEST(LoadCombinations, PatternsOfTheVariableCasesPresent) {
  LoadTable loads;
  loads.intensity = {0, 1, 2, 3, 4, 0, 5};  // case 5 takes no part
  DesignProject project;
  project.roles[3] = CaseRole::Variable;
  project.roles[4] = CaseRole::Variable;
  project.roles[5] = CaseRole::Variable;
  const std::vector<LoadPattern> patterns = ultimatePatterns(loads, project);
  ASSERT_EQ(patterns.size(), 4u);
  const CaseWeights expected[] = {
      {0, 1.35, 1.35, 0, 0, 0, 1.35},
      {0, 1.35, 1.35, 1.5, 0, 0, 1.35},
      {0, 1.35, 1.35, 0, 1.5, 0, 1.35},
      {0, 1.35, 1.35, 1.5, 1.5, 0, 1.35},
  };
  const std::uint8_t present[] = {0, 0b100, 0b1000, 0b1100};
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    EXPECT_EQ(patterns[p].weights, expected[p]) << p;
    EXPECT_EQ(patterns[p].variablesPresent, present[p]) << p;
  }
  const CaseWeights quasi = quasiPermanentWeights(loads, project);
  EXPECT_EQ(quasi, (CaseWeights{0, 1, 1, 0.3, 0.3, 0, 1}));
  EXPECT_DOUBLE_EQ(ultimateFactor(project, 4), 1.5);
  EXPECT_DOUBLE_EQ(ultimateFactor(project, 1), 1.35);

  // Six variable cases give every one of the 64 patterns once.
  loads.intensity = {0, 1, 1, 1, 1, 1, 1};
  for (int k = 1; k <= 6; ++k) project.roles[k] = CaseRole::Variable;
  const std::vector<LoadPattern> all = ultimatePatterns(loads, project);
  ASSERT_EQ(all.size(), 64u);
  std::vector<bool> seen(64);
  for (const LoadPattern& pattern : all) {
    ASSERT_LT(pattern.variablesPresent, 64);
    EXPECT_FALSE(seen[pattern.variablesPresent]);
    seen[pattern.variablesPresent] = true;
    for (int k = 1; k <= 6; ++k)
      EXPECT_DOUBLE_EQ(pattern.weights[k], (pattern.variablesPresent >> (k - 1) & 1) ? 1.5 : 0);
  }
}

}  // namespace
}  // namespace placas

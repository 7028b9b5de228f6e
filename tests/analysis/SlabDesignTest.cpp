// The slab's design from its cases: the envelope over the ULS patterns against runs of the loads
// themselves scaled (linearity, by another path), the checks fed from the right combination, and
// a slab too thin said so.

#include "analysis/SlabDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/DesignValues.h"

namespace placas {
namespace {

struct Slab {
  PlateData plate;
  LoadTable loads;
  DesignProject project;
};

// A 6 x 4 plate, 0.20 thick, 20 terms: a permanent uniform load, a variable rectangle and a
// variable point load off the centre.
Slab mixedSlab() {
  Slab s;
  s.plate.sideA = 6;
  s.plate.sideB = 4;
  s.plate.thickness = 0.20f;
  s.plate.divisions = 6;
  s.plate.terms = 20;
  computeRigidity(s.plate);
  s.loads.intensity[1] = 0.5f;
  s.loads.intensity[2] = 0.3f;
  s.loads.rectU = 2;
  s.loads.rectV = 1.5f;
  s.loads.rectC = 2;
  s.loads.rectD = 1;
  s.loads.intensity[4] = 3;
  s.loads.pointU = 2.5f;
  s.loads.pointV = 2.2f;
  s.project.roles[2] = CaseRole::Variable;
  s.project.roles[4] = CaseRole::Variable;
  return s;
}

// One ULS pattern of the mixed slab as loads of its own: every intensity multiplied by its
// factor, the variable ones present or not.
LoadTable scaledLoads(const Slab& s, bool rectangle, bool point) {
  LoadTable scaled = s.loads;
  scaled.intensity[1] = static_cast<float>(1.35 * s.loads.intensity[1]);
  scaled.intensity[2] = rectangle ? static_cast<float>(1.5 * s.loads.intensity[2]) : 0;
  scaled.intensity[4] = point ? static_cast<float>(1.5 * s.loads.intensity[4]) : 0;
  return scaled;
}

TEST(SlabDesign, EnvelopeIsThePointwiseLargestOfTheScaledLoads) {
  const Slab s = mixedSlab();
  const std::vector<PlatePoint> nodes = gridNodes(s.plate);
  ASSERT_EQ(nodes.size(), 49u);
  const SlabDesign design = designSlab(s.plate, s.loads, s.project);
  ASSERT_EQ(design.places.size(), nodes.size());
  EXPECT_EQ(design.patterns, 4u);
  // Each pattern as a plate of its own, its loads multiplied by the factors, summed as a Total.
  std::vector<std::array<double, 4>> expected(nodes.size());
  for (const bool rectangle : {false, true})
    for (const bool point : {false, true}) {
      const LoadTable scaled = scaledLoads(s, rectangle, point);
      const std::vector<SeriesValues> values =
          DoubleSeries(s.plate, scaled, totalOfCases(), 20).at(nodes);
      for (std::size_t p = 0; p < nodes.size(); ++p) {
        const std::array<double, 4> m = woodArmerMoments(values[p].Mx, values[p].My, values[p].Mxy);
        for (std::size_t l = 0; l < 4; ++l)
          expected[p][l] = std::max(expected[p][l], m[l] * 9.80665);
      }
    }
  // The loads scaled in single differ from the weights in double by a single's rounding.
  double largest = 0;
  for (const auto& place : expected)
    largest = std::max(largest, *std::max_element(place.begin(), place.end()));
  ASSERT_GT(largest, 1);
  for (std::size_t p = 0; p < nodes.size(); ++p)
    for (std::size_t l = 0; l < 4; ++l)
      EXPECT_NEAR(design.places[p].moment[l], expected[p][l], 1e-6 * largest)
          << "node " << p << " layer " << kSteelLayerNames[l];
  // The steel follows each envelope at its layer's depth.
  const DesignPlace& middle = design.places[24];
  for (std::size_t l = 0; l < 4; ++l) {
    const SteelArea steel = requiredSteel(middle.moment[l], design.depth[l], design.strengths);
    EXPECT_EQ(middle.steel[l].area, steel.area);
  }
  // The reactions' envelope: each edge's V and each corner's R the largest of the scaled plates'.
  {
    std::array<std::vector<double>, 4> largestV;
    std::array<double, 4> largestR{};
    std::vector<double> ys, xs;
    for (int i = 0; i <= 6; ++i) {
      ys.push_back(i * 4.0 / 6);
      xs.push_back(i * 6.0 / 6);
    }
    for (const bool rectangle : {false, true})
      for (const bool point : {false, true}) {
        const LoadTable scaled = scaledLoads(s, rectangle, point);
        const DoubleSeries total(s.plate, scaled, totalOfCases(), 20);
        for (int e = 0; e < 4; ++e) {
          const std::vector<double> V =
              total.edgeReaction(static_cast<EdgeIndex>(e), e < 2 ? ys : xs);
          largestV[e].resize(V.size());
          for (std::size_t p = 0; p < V.size(); ++p)
            largestV[e][p] = std::max(largestV[e][p], V[p] * 9.80665);
        }
        const std::array<double, 4> R = total.cornerForces();
        for (int c = 0; c < 4; ++c) largestR[c] = std::max(largestR[c], R[c] * 9.80665);
      }
    for (int e = 0; e < 4; ++e) {
      ASSERT_EQ(design.edges[e].size(), 7u);
      for (std::size_t p = 0; p < 7; ++p)
        EXPECT_NEAR(design.edges[e][p].largest, largestV[e][p], 1e-6 * largest) << e << " " << p;
    }
    for (int c = 0; c < 4; ++c) {
      EXPECT_GT(design.corners[c], 0);
      EXPECT_NEAR(design.corners[c], largestR[c], 1e-6 * largest) << c;
    }
  }
  // A place asked besides the nodes comes after them, summed point by point: at a node's place it
  // is that node's.
  const PlatePoint again[] = {nodes[10]};
  const SlabDesign withExtra = designSlab(s.plate, s.loads, s.project, again);
  ASSERT_EQ(withExtra.places.size(), nodes.size() + 1);
  for (std::size_t l = 0; l < 4; ++l)
    EXPECT_NEAR(withExtra.places.back().moment[l], design.places[10].moment[l], 1e-9 * largest);
  // Sagging at mid-span: the bottom bars work, the top ones do not.
  EXPECT_GT(middle.moment[0], 1);
  EXPECT_GT(middle.moment[1], 1);
  EXPECT_EQ(middle.moment[2], 0);
  EXPECT_EQ(middle.moment[3], 0);
}

TEST(SlabDesign, ChecksTakeTheirOwnCombination) {
  Slab s = mixedSlab();
  const std::vector<PlatePoint> nodes = gridNodes(s.plate);
  const SlabDesign variable = designSlab(s.plate, s.loads, s.project);
  // Punching: the variable point load factored by 1.5, 3 t = 29.42 kN.
  ASSERT_EQ(variable.punching.size(), 1u);
  EXPECT_NEAR(variable.punching[0].force, 29.41995, 1e-5);
  EXPECT_NEAR(variable.punching[0].designForce, 1.5 * 29.41995, 1e-5);
  EXPECT_NEAR(variable.punching[0].at.x, 2.5, 1e-6);
  EXPECT_NEAR(variable.punching[0].depth, 0.158, 1e-8);  // h a single, 0.2000000030
  // The deflection: G + 0.3 Q at the nodes, against w of the same sum by hand.
  const std::vector<SeriesValues> g = DoubleSeries(s.plate, s.loads, singleCase(1), 20).at(nodes);
  const std::vector<SeriesValues> q2 = DoubleSeries(s.plate, s.loads, singleCase(2), 20).at(nodes);
  const std::vector<SeriesValues> q4 = DoubleSeries(s.plate, s.loads, singleCase(4), 20).at(nodes);
  double largest = 0;
  for (std::size_t p = 0; p < nodes.size(); ++p)
    largest = std::max(largest, std::fabs(g[p].w + 0.3 * q2[p].w + 0.3 * q4[p].w));
  // The centre and the load's place are asked too: the largest is at least the nodes'.
  EXPECT_GE(variable.quasiPermanentDeflection, largest * (1 - 1e-12));
  EXPECT_LE(variable.quasiPermanentDeflection, largest * 1.2);
  EXPECT_NEAR(variable.deflection.value, variable.quasiPermanentDeflection * 3 * 1000, 1e-9);
  // Tagged permanent, the point load takes 1.35 and the deflection all of it.
  s.project.roles[4] = CaseRole::Permanent;
  const SlabDesign permanent = designSlab(s.plate, s.loads, s.project);
  EXPECT_NEAR(permanent.punching[0].designForce, 1.35 * 29.41995, 1e-5);
  EXPECT_EQ(permanent.patterns, 2u);
  EXPECT_GT(permanent.quasiPermanentDeflection, variable.quasiPermanentDeflection);
  // No point load, no punching check.
  s.loads.intensity[4] = 0;
  EXPECT_TRUE(designSlab(s.plate, s.loads, s.project).punching.empty());
}

TEST(SlabDesign, ASlabTooThinIsSaidWhereAndGetsNoArea) {
  Slab s = mixedSlab();
  s.plate.thickness = 0.06f;  // d = 0.024 and 0.012 m
  computeRigidity(s.plate);
  s.loads.intensity[1] = 2;
  const std::vector<PlatePoint> nodes = gridNodes(s.plate);
  const SlabDesign design = designSlab(s.plate, s.loads, s.project);
  EXPECT_FALSE(design.depthCheck.holds);
  EXPECT_GT(design.largestMu, kLargestReducedMoment);
  ASSERT_FALSE(design.tooThin.empty());
  // The middle of the plate is among the places, and has no area in its bottom layers.
  const DesignPlace& middle = design.places[24];
  EXPECT_TRUE(middle.steel[0].tooThin());
  EXPECT_TRUE(std::any_of(design.tooThin.begin(), design.tooThin.end(), [](PlatePoint p) {
    return std::fabs(p.x - 3) < 1e-9 && std::fabs(p.y - 2) < 1e-9;
  }));
  EXPECT_FALSE(design.slenderness.holds);
  // At a corner Mx and My vanish and the twisting moment is all: Wood-Armer asks the same of both
  // faces in both directions there.
  const DesignPlace& corner = design.places[0];
  EXPECT_GT(corner.moment[0], 1);
  for (std::size_t l = 1; l < 4; ++l) EXPECT_NEAR(corner.moment[l], corner.moment[0], 1e-9);
}

}  // namespace
}  // namespace placas

#pragma once
// The design of the slab from its load cases, in SI: the envelope of the Wood-Armer moments over
// every ULS pattern, the steel each of the four layers needs at each place asked, the proposal of
// meshes, and the checks. The cases are summed in double from the double series, once each; a
// pattern is their weighted sum, which linearity makes exact, and each pattern's Wood-Armer
// moments come from its own Mx, My and Mxy, since the rule is not linear.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "analysis/DesignProject.h"
#include "analysis/DoubleSeries.h"
#include "analysis/LoadCombinations.h"
#include "analysis/Reinforcement.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"

namespace placas {

// One place of the plate: the ULS envelope of each layer's moment (kN·m/m, never negative) and
// the steel it needs there, in the order of kSteelLayers.
struct DesignPlace {
  PlatePoint at;
  std::array<double, 4> moment{};
  std::array<SteelArea, 4> steel{};
};

// A point load's punching check: the case, its characteristic force and the design force (kN).
struct PunchingResult {
  int loadCase = 0;
  PlatePoint at;
  double force = 0, designForce = 0;
  double depth = 0;  // the mean depth of the two bottom layers, m
  PunchingCheck check;
};

// The envelope of the support reaction at one place of an edge over the ULS patterns, kN/m: the
// largest push of the support against the load and the largest pull (negative, or 0).
struct EdgeEnvelope {
  double s = 0;  // y along x = 0 and x = a, x along y = 0 and y = b
  double largest = 0, least = 0;
};

struct SlabDesign {
  std::vector<DesignPlace> places;  // the nodes, then the extra places
  // V at the grid's points of each edge (kEdgeNames' order) and R at each corner (cornerPlaces'
  // order, kN, the largest hold-down force), over the ULS patterns.
  std::array<std::vector<EdgeEnvelope>, 4> edges;
  std::array<double, 4> corners{};
  std::size_t patterns = 0;  // ULS patterns enveloped
  DesignStrengths strengths;
  std::array<double, 4> depth{}, minimum{}, spacingLimit{};  // per layer: m, m²/m, m
  std::array<LayerProposal, 4> proposal;
  // The largest reduced moment over the places and layers, where, and in which layer.
  double largestMu = 0;
  PlatePoint largestMuAt;
  SteelLayer largestMuLayer = SteelLayer::XBottom;
  // The places where some layer is too thin for tension steel alone.
  std::vector<PlatePoint> tooThin;
  // The largest quasi-permanent deflection over the places (m, as the load pushes: positive).
  double quasiPermanentDeflection = 0;
  PlatePoint quasiPermanentAt;
  CheckResult depthCheck;   // mu max against kLargestReducedMoment
  CheckResult deflection;   // mm
  CheckResult slenderness;  // L/d
  CheckResult thinPlate;    // h against L/10
  double centreRatio = 0;   // rho at the centre in the shorter direction
  std::vector<PunchingResult> punching;
};

// The grid's nodes in grid order (i along x the outer), at i a / D and j b / D in double.
std::vector<PlatePoint> gridNodes(const PlateData& plate);

// The design at the grid's nodes (gridNodes' order, summed on the grid: a cost of points times
// terms), then at `extra` places (the true extremes), then no more: the checks at the centre and
// under the point load are evaluated there too, but not listed.
SlabDesign designSlab(const PlateData& plate, const LoadTable& loads, const DesignProject& project,
                      std::span<const PlatePoint> extra = {}, WorkerPool* pool = nullptr);

// The design of a save of several files, worked out when the first of them asks for it and kept
// for the others: the note and the design's files share one.
using SlabDesignSource = std::function<const SlabDesign&()>;
// `extraPlaces`, when given, says at that moment where else to design beside the nodes.
SlabDesignSource designOnce(const PlateData& plate, const LoadTable& loads,
                            const DesignProject& project, WorkerPool* pool = nullptr,
                            std::function<std::vector<PlatePoint>()> extraPlaces = {});

// The moments of a weighted sum of cases at one place, from each case's values there (index k
// the case k's; index 0 unused), in t·m/m as the series gives them.
SeriesValues combined(const std::array<const SeriesValues*, kCaseCount>& cases,
                      const CaseWeights& weights);

}  // namespace placas

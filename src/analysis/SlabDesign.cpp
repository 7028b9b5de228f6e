/*
 * Designs the steel of a rectangular slab and checks it. designSlab builds one series per load
 * case that takes part, evaluates it at the grid nodes and some further places, and only then
 * weights and adds the cases for each load pattern, so more patterns cost no new series. The
 * envelopes of those sums give the steel at each place, the steel gives a proposal per layer, and
 * the checks read both. Values, places and results are matched by position alone, so every list
 * keeps one order: nodes, extra places, centre, point load. designOnce puts the whole calculation
 * off until it is first asked for.
 */
#include "analysis/SlabDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "analysis/DesignValues.h"
#include "analysis/DoubleEvaluation.h"
#include "model/LoadKind.h"

namespace placas {

namespace {

// The grid's coordinates along x and along y, i a / D and j b / D in double; none without a
// division.
struct GridSides {
  std::vector<double> xs, ys;
};

GridSides gridSides(const PlateData& plate) {
  GridSides sides;
  // Rounded to the nearest whole number, with halves going to the even one in the default rounding
  // mode, so 2.5 gives 2. Both ends are included: 4 divisions give 5 coordinates a side, and 0 or
  // fewer leave both lists empty.
  const int divisions = static_cast<int>(std::nearbyint(plate.divisions));
  for (int i = 0; divisions >= 1 && i <= divisions; ++i) {
    sides.xs.push_back(exactGridCoordinate(i, plate.sideA, divisions));
    sides.ys.push_back(exactGridCoordinate(i, plate.sideB, divisions));
  }
  return sides;
}

}  // namespace

// x is the outer loop, so node (i, j) stands at i * (D + 1) + j: with 4 divisions, node (2, 3) is
// number 13. designSlab pairs these nodes by index with the values from onGrid, so the order can't
// change on one side only.
std::vector<PlatePoint> gridNodes(const PlateData& plate) {
  const GridSides sides = gridSides(plate);
  std::vector<PlatePoint> nodes;
  nodes.reserve(sides.xs.size() * sides.ys.size());
  for (const double x : sides.xs)
    for (const double y : sides.ys) nodes.push_back({x, y});
  return nodes;
}

// Adds the cases linearly: weights 1.35 and 1.5 on deflections 2 and 1 give 2.7 + 1.5 = 4.2. Slot
// 0 is never read, and a null pointer marks a case without values, whatever its weight.
SeriesValues combined(const std::array<const SeriesValues*, kCaseCount>& cases,
                      const CaseWeights& weights) {
  SeriesValues sum;
  for (int k = 1; k < kCaseCount; ++k) {
    if (cases[k] == nullptr || weights[k] == 0) continue;
    const SeriesValues& v = *cases[k];
    const double weight = weights[k];
    sum.Mx += weight * v.Mx;
    sum.My += weight * v.My;
    sum.Mxy += weight * v.Mxy;
    sum.Qx += weight * v.Qx;
    sum.Qy += weight * v.Qy;
    sum.w += weight * v.w;
    sum.qf += weight * v.qf;
  }
  return sum;
}

namespace {

// Each case's own series, made once for the places and the edges; none for a case that takes no
// part.
using CaseSeries = std::array<std::optional<DoubleSeries>, kCaseCount>;

// A case that takes no part keeps an empty optional, which later steps test instead of asking the
// load table again.
CaseSeries seriesOfTheCases(const PlateData& plate, const LoadTable& loads) {
  CaseSeries series;
  const int terms = wholeTerms(plate.terms);
  for (int k = 1; k < kCaseCount; ++k)
    if (takesPart(loads, k)) series[k].emplace(plate, loads, singleCase(k), terms);
  return series;
}

// Each case's values at every place, from its own series; a case that takes no part has none.
using CaseValues = std::array<std::vector<SeriesValues>, kCaseCount>;

// The nodes on the grid, in one product per case; the other places one by one.
CaseValues valuesOfTheCases(const CaseSeries& series, const GridSides& sides,
                            std::span<const PlatePoint> others, WorkerPool* pool) {
  CaseValues values;
  for (int k = 1; k < kCaseCount; ++k) {
    if (!series[k]) continue;
    values[k] = series[k]->onGrid(sides.xs, sides.ys, pool);
    // Appended after the grid's values, so index p here means the same place as index p of the
    // evaluated list in designSlab. Without a grid the others simply start at 0.
    const std::vector<SeriesValues> more = series[k]->at(others, pool);
    values[k].insert(values[k].end(), more.begin(), more.end());
  }
  return values;
}

// The pointers lead into `values`, so they hold only while its vectors are alive and unchanged.
// Slot 0 and the cases without values stay null, as combined expects.
std::array<const SeriesValues*, kCaseCount> at(const CaseValues& values, std::size_t place) {
  std::array<const SeriesValues*, kCaseCount> cases{};
  for (int k = 1; k < kCaseCount; ++k)
    if (!values[k].empty()) cases[k] = &values[k][place];
  return cases;
}

// The envelope of the four layers' moments at one place over the patterns, kN·m/m.
std::array<double, 4> envelope(const std::array<const SeriesValues*, kCaseCount>& cases,
                               const std::vector<LoadPattern>& patterns) {
  // Starting from zero means a layer that no pattern puts to work asks for a moment of 0, never a
  // negative one. The Wood-Armer moments are taken pattern by pattern, before the maximum: they
  // aren't linear in Mx, My and Mxy, and separate maxima would mix moments that don't act
  // together.
  std::array<double, 4> largest{};
  for (const LoadPattern& pattern : patterns) {
    const SeriesValues sum = combined(cases, pattern.weights);
    const std::array<double, 4> woodArmer = woodArmerMoments(sum.Mx, sum.My, sum.Mxy);
    for (std::size_t layer = 0; layer < 4; ++layer)
      largest[layer] = std::max(largest[layer], woodArmer[layer] * kKilonewtonsPerTonne);
  }
  return largest;
}

// V along every edge and R at the corners of each case, then their envelopes over the patterns.
void supportEnvelopes(const CaseSeries& series, const GridSides& sides,
                      const std::vector<LoadPattern>& patterns, WorkerPool* pool,
                      SlabDesign& design) {
  // Without a grid there are no stations, and both the edges and the corners of the design keep
  // their initial values.
  if (sides.xs.empty()) return;
  // y along x = 0 and x = a, x along y = 0 and y = b.
  std::array<std::vector<double>, 4> places;
  places[kEdgeX0] = places[kEdgeXa] = sides.ys;
  places[kEdgeY0] = places[kEdgeYb] = sides.xs;
  std::array<std::array<std::vector<double>, 4>, kCaseCount> edges;
  std::array<std::array<double, 4>, kCaseCount> corners{};
  for (int k = 1; k < kCaseCount; ++k) {
    if (!series[k]) continue;
    for (int e = 0; e < 4; ++e)
      edges[k][e] = series[k]->edgeReaction(static_cast<EdgeIndex>(e), places[e], pool);
    corners[k] = series[k]->cornerForces();
  }
  for (int e = 0; e < 4; ++e) {
    design.edges[e].resize(places[e].size());
    for (std::size_t p = 0; p < places[e].size(); ++p) {
      EdgeEnvelope& envelope = design.edges[e][p];
      envelope.s = places[e][p];
      for (const LoadPattern& pattern : patterns) {
        // The cases are added within a pattern before the extremes are taken, so opposite
        // reactions offset each other: 3 and -2 with weights of 1 count as 1, not as 3.
        double V = 0;
        for (int k = 1; k < kCaseCount; ++k)
          if (!edges[k][e].empty()) V += pattern.weights[k] * edges[k][e][p];
        V *= kKilonewtonsPerTonne;
        envelope.largest = std::max(envelope.largest, V);
        envelope.least = std::min(envelope.least, V);
      }
    }
  }
  for (int c = 0; c < 4; ++c)
    for (const LoadPattern& pattern : patterns) {
      double R = 0;
      // No test for missing cases is needed here, because their corner forces were set to zero
      // above.
      for (int k = 1; k < kCaseCount; ++k) R += pattern.weights[k] * corners[k][c];
      design.corners[c] = std::max(design.corners[c], R * kKilonewtonsPerTonne);
    }
}

}  // namespace

SlabDesign designSlab(const PlateData& plate, const LoadTable& loads, const DesignProject& project,
                      std::span<const PlatePoint> extra, WorkerPool* pool) {
  SlabDesign design;
  const Materials& materials = project.materials;
  design.strengths = designStrengths(project.code, materials);
  const double h = plate.thickness;
  for (const SteelLayer layer : kSteelLayers) {
    const auto l = static_cast<std::size_t>(layer);
    // The depth must come first, since the minimum steel is worked out from it.
    design.depth[l] = effectiveDepth(materials, h, layer);
    design.minimum[l] = minimumSteel(materials, design.depth[l]);
    design.spacingLimit[l] = largestSpacing(h, isMainDirection(plate, layer));
  }

  // The nodes, the extra places, then the centre and each point load's place, for the checks.
  const std::vector<PlatePoint> nodes = gridNodes(plate);
  std::vector<PlatePoint> others(extra.begin(), extra.end());
  // `listed` counts the places that the caller gets back; those needed just for the checks follow.
  // With 25 nodes and 3 extra places, listed and centre are 28 and underLoad is 29. The last index
  // is valid only when the point load takes part.
  const std::size_t listed = nodes.size() + others.size();
  const std::size_t centre = listed;
  others.push_back({plate.sideA / 2.0, plate.sideB / 2.0});
  const int pointCase = caseOf(LoadKind::Puntual);
  const bool pointLoad = takesPart(loads, pointCase);
  const std::size_t underLoad = listed + 1;
  if (pointLoad) others.push_back({loads.pointU, loads.pointV});
  std::vector<PlatePoint> evaluated = nodes;
  evaluated.insert(evaluated.end(), others.begin(), others.end());

  // The same series serve the places and the edges, so each is built once.
  const CaseSeries series = seriesOfTheCases(plate, loads);
  const GridSides sides = gridSides(plate);
  const CaseValues values = valuesOfTheCases(series, sides, others, pool);
  const std::vector<LoadPattern> patterns = ultimatePatterns(loads, project);
  design.patterns = patterns.size();
  supportEnvelopes(series, sides, patterns, pool, design);
  const CaseWeights quasiPermanent = quasiPermanentWeights(loads, project);

  std::vector<DesignPlace> all(evaluated.size());
  for (std::size_t p = 0; p < evaluated.size(); ++p) {
    DesignPlace& place = all[p];
    place.at = evaluated[p];
    const auto cases = at(values, p);
    place.moment = envelope(cases, patterns);
    for (std::size_t l = 0; l < 4; ++l)
      place.steel[l] = requiredSteel(place.moment[l], design.depth[l], design.strengths);
    // The deflection is the size of w: the largest over the places, whichever way it goes.
    const double w = std::fabs(combined(cases, quasiPermanent).w);
    // The strict comparison keeps the first of equal places. If nothing deflects, quasiPermanentAt
    // keeps its initial value.
    if (w > design.quasiPermanentDeflection) {
      design.quasiPermanentDeflection = w;
      design.quasiPermanentAt = place.at;
    }
  }

  // Finds the largest reduced moment over all places and layers, with the place and layer where it
  // occurs. A place is listed as too thin once, however many of its layers are.
  for (std::size_t p = 0; p < all.size(); ++p) {
    bool thin = false;
    for (std::size_t l = 0; l < 4; ++l) {
      const SteelArea& steel = all[p].steel[l];
      thin = thin || steel.tooThin();
      if (steel.mu > design.largestMu) {
        design.largestMu = steel.mu;
        design.largestMuAt = all[p].at;
        design.largestMuLayer = kSteelLayers[l];
      }
    }
    if (thin) design.tooThin.push_back(all[p].at);
  }

  // At least 1, so that a plate without divisions gets a spacing of its whole side rather than a
  // division by zero. A side of 6 with 4 divisions gives 1.5.
  const double divisions = std::max(1.0, std::nearbyint(static_cast<double>(plate.divisions)));
  const ProposalGrid grid{plate.sideA / divisions, plate.sideB / divisions, plate.sideA,
                          plate.sideB};
  for (std::size_t l = 0; l < 4; ++l) {
    std::vector<SteelSample> samples;
    samples.reserve(all.size());
    // The centre and the point load's place are sampled too, so the proposal also takes account of
    // the steel needed there.
    for (const DesignPlace& place : all)
      samples.push_back({place.at.x, place.at.y, place.steel[l].area});
    design.proposal[l] = proposeLayer(samples, design.minimum[l], design.spacingLimit[l], grid);
  }

  // A moment exactly at the limit passes. This needs the finished search for largestMu above.
  design.depthCheck = {design.largestMu, kLargestReducedMoment,
                       design.largestMu <= kLargestReducedMoment};
  design.deflection = deflectionCheck(design.quasiPermanentDeflection, project.deflection, plate);
  design.thinPlate = thinPlateCheck(plate);
  // Slenderness is judged along the shorter side, with that direction's bottom layer; equal sides
  // take x.
  const SteelLayer shorter = plate.sideA <= plate.sideB ? SteelLayer::XBottom : SteelLayer::YBottom;
  const auto s = static_cast<std::size_t>(shorter);
  const SteelArea& centreSteel = all[centre].steel[s];
  // Too thin at the centre: the ratio is past any the rule expects, and the check fails.
  design.centreRatio = centreSteel.area ? *centreSteel.area / design.depth[s]
                                        : std::numeric_limits<double>::infinity();
  design.slenderness = slendernessCheck(std::min<double>(plate.sideA, plate.sideB), design.depth[s],
                                        design.centreRatio, materials.fck);

  // This has to follow the proposals, because the steel ratios come from the steel proposed at the
  // load, not from the steel required there. Each ratio uses its own layer's depth, while the
  // check takes the mean of the two: 0.17 and 0.16 give 0.165. The force is a size, so the load's
  // sign doesn't matter.
  if (pointLoad) {
    PunchingResult punching;
    punching.loadCase = pointCase;
    punching.at = all[underLoad].at;
    punching.force =
        std::fabs(static_cast<double>(loads.intensity[pointCase])) * kKilonewtonsPerTonne;
    punching.designForce = ultimateFactor(project, pointCase) * punching.force;
    const auto x = static_cast<std::size_t>(SteelLayer::XBottom);
    const auto y = static_cast<std::size_t>(SteelLayer::YBottom);
    punching.depth = (design.depth[x] + design.depth[y]) / 2;
    const double rhoX =
        providedSteel(design.proposal[x], punching.at.x, punching.at.y) / design.depth[x];
    const double rhoY =
        providedSteel(design.proposal[y], punching.at.x, punching.at.y) / design.depth[y];
    punching.check = punchingCheck(punching.designForce, project.punching.side, punching.depth,
                                   rhoX, rhoY, project.code, materials);
    design.punching.push_back(punching);
  }

  // Drops the centre and the point load's place, which only the steps above needed. Moving this
  // earlier would invalidate all[centre] and all[underLoad].
  all.resize(listed);
  design.places = std::move(all);
  return design;
}

// The plate, loads and project are held by reference, so they must outlive the returned source,
// and changes made to them after the first call don't reach the kept design. Copies of the source
// share one design through `kept`, and the reference returned lasts while any copy does. There is
// no lock, so calls must not overlap across threads.
SlabDesignSource designOnce(const PlateData& plate, const LoadTable& loads,
                            const DesignProject& project, WorkerPool* pool,
                            std::function<std::vector<PlatePoint>()> extraPlaces) {
  auto kept = std::make_shared<std::unique_ptr<SlabDesign>>();
  return [&plate, &loads, &project, pool, kept,
          extraPlaces = std::move(extraPlaces)]() -> const SlabDesign& {
    if (!*kept) {
      // The extra places are asked for only when the design is made; an empty function means none.
      // If the design throws, nothing is kept and the next call tries again.
      const std::vector<PlatePoint> extra = extraPlaces ? extraPlaces() : std::vector<PlatePoint>{};
      *kept = std::make_unique<SlabDesign>(designSlab(plate, loads, project, extra, pool));
    }
    return **kept;
  };
}

}  // namespace placas

#include "analysis/Reinforcement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <utility>

namespace placas {

DesignStrengths designStrengths(const DesignCode& code, const Materials& materials) {
  return {code.alphaCC * materials.fck / code.gammaC, materials.fyk / code.gammaS};
}

double effectiveDepth(const Materials& materials, double thickness, SteelLayer layer) {
  const double outer = thickness - materials.cover - materials.barDiameter / 2;
  const bool outermost = alongX(layer) == (materials.outer == OuterBars::AlongX);
  return outermost ? outer : outer - materials.barDiameter;
}

SteelArea requiredSteel(double moment, double depth, const DesignStrengths& strengths) {
  SteelArea steel;
  // kN·m/m to MN·m/m, so that with MPa and m the area comes out in m²/m.
  steel.mu = moment / 1000 / (depth * depth * strengths.fcd);
  if (steel.mu > kLargestReducedMoment) return steel;
  steel.omega = 1 - std::sqrt(1 - 2 * steel.mu);
  steel.area = steel.omega * depth * strengths.fcd / strengths.fyd;
  return steel;
}

double meanTensileStrength(double fck) {
  if (fck <= 50) return 0.30 * std::cbrt(fck * fck);
  return 2.12 * std::log(1 + (fck + 8) / 10);
}

double minimumSteel(const Materials& materials, double depth) {
  return std::max(0.26 * meanTensileStrength(materials.fck) / materials.fyk, 0.0013) * depth;
}

double largestSpacing(double thickness, bool mainDirection) {
  return mainDirection ? std::min(3 * thickness, 0.40) : std::min(3.5 * thickness, 0.45);
}

bool isMainDirection(const PlateData& plate, SteelLayer layer) {
  const bool xShorter = plate.sideA <= plate.sideB;
  return alongX(layer) == xShorter;
}

double BarMesh::area() const {
  return std::numbers::pi * diameter * diameter / 4 / spacing;
}

namespace {

// Areas of meshes compared to a millionth of a cm²/m, so that a mesh exactly as heavy as the need
// covers it whatever the rounding of pi d² / 4 s.
constexpr double kAreaTolerance = 1e-10;

}  // namespace

std::optional<BarMesh> lightestMesh(double area, double spacingLimit) {
  std::optional<BarMesh> best;
  for (const double diameter : kBarDiameters) {
    for (const double spacing : kBarSpacings) {
      if (spacing > spacingLimit + 1e-12) continue;
      const BarMesh mesh{diameter, spacing};
      if (mesh.area() + kAreaTolerance < area) continue;
      if (!best || mesh.area() < best->area() - kAreaTolerance ||
          (std::abs(mesh.area() - best->area()) <= kAreaTolerance && spacing > best->spacing))
        best = mesh;
    }
  }
  return best;
}

namespace {

// The bars to add over `base` for a region whose largest need is `need`: at the base's spacing,
// interleaved, where one of the sizes is enough, which reads best on a drawing; else the lightest
// closer mesh; none when nothing of the sizes covers it.
std::optional<BarMesh> barsToAdd(const BarMesh& base, double need) {
  const double missing = need - base.area();
  for (const double diameter : kBarDiameters) {
    const BarMesh mesh{diameter, base.spacing};
    if (mesh.area() + kAreaTolerance >= missing) return mesh;
  }
  return lightestMesh(missing, base.spacing);
}

// The regions of the samples that need more: joined where two lie within one step of each other,
// each direction measured in its own step, found through cells of a step so that only
// neighbouring cells are compared.
std::vector<std::vector<std::size_t>> regions(std::span<const SteelSample> samples,
                                              const std::vector<std::size_t>& short_,
                                              const ProposalGrid& grid) {
  std::vector<std::size_t> parent(short_.size());
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  const auto root = [&parent](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  if (grid.stepX <= 0 || grid.stepY <= 0) {
    for (std::size_t i = 1; i < parent.size(); ++i) parent[root(i)] = root(0);
  } else {
    // In steps: a node's neighbours along x and y lie at 1, the diagonal ones at the root of 2.
    const auto u = [&](std::size_t i) { return samples[short_[i]].x / grid.stepX; };
    const auto v = [&](std::size_t i) { return samples[short_[i]].y / grid.stepY; };
    std::map<std::pair<long long, long long>, std::vector<std::size_t>> cells;
    const auto cellOf = [](double steps) { return static_cast<long long>(std::floor(steps)); };
    for (std::size_t i = 0; i < short_.size(); ++i)
      cells[{cellOf(u(i)), cellOf(v(i))}].push_back(i);
    constexpr double kReach = 1.001 * 1.001;
    for (std::size_t i = 0; i < short_.size(); ++i) {
      const long long cx = cellOf(u(i)), cy = cellOf(v(i));
      for (long long dx = -1; dx <= 1; ++dx)
        for (long long dy = -1; dy <= 1; ++dy) {
          const auto cell = cells.find({cx + dx, cy + dy});
          if (cell == cells.end()) continue;
          for (const std::size_t other : cell->second) {
            const double du = u(i) - u(other), dv = v(i) - v(other);
            if (du * du + dv * dv <= kReach) parent[root(i)] = root(other);
          }
        }
    }
  }
  std::map<std::size_t, std::size_t> numbered;  // root to region, in the order first met
  std::vector<std::vector<std::size_t>> found;
  for (std::size_t i = 0; i < short_.size(); ++i) {
    const auto [at, fresh] = numbered.emplace(root(i), found.size());
    if (fresh) found.emplace_back();
    found[at->second].push_back(short_[i]);
  }
  return found;
}

}  // namespace

LayerProposal proposeLayer(std::span<const SteelSample> samples, double minimum,
                           double spacingLimit, const ProposalGrid& grid) {
  LayerProposal proposal;
  // The base covers the minimum within the spacing allowed; a slab so thin (under 34 mm) that
  // even 10 cm is too wide gets the closest, heaviest mesh, which the checks then refuse.
  proposal.base = lightestMesh(minimum, spacingLimit)
                      .value_or(BarMesh{kBarDiameters.back(), kBarSpacings.front()});
  const double base = proposal.base.area();
  std::vector<std::size_t> short_;
  for (std::size_t s = 0; s < samples.size(); ++s) {
    if (!samples[s].area) continue;
    proposal.largestNeed = std::max(proposal.largestNeed, *samples[s].area);
    if (*samples[s].area > base + kAreaTolerance) short_.push_back(s);
  }
  for (const std::vector<std::size_t>& region : regions(samples, short_, grid)) {
    AddedBars bars;
    bars.x0 = bars.y0 = std::numeric_limits<double>::infinity();
    bars.x1 = bars.y1 = -bars.x0;
    double need = 0;
    for (const std::size_t s : region) {
      bars.x0 = std::min(bars.x0, samples[s].x);
      bars.y0 = std::min(bars.y0, samples[s].y);
      bars.x1 = std::max(bars.x1, samples[s].x);
      bars.y1 = std::max(bars.y1, samples[s].y);
      need = std::max(need, *samples[s].area);
    }
    if (grid.stepX > 0 && grid.stepY > 0) {
      bars.x0 = std::max(0.0, bars.x0 - grid.stepX);
      bars.y0 = std::max(0.0, bars.y0 - grid.stepY);
      bars.x1 = std::min(grid.sideA, bars.x1 + grid.stepX);
      bars.y1 = std::min(grid.sideB, bars.y1 + grid.stepY);
    }
    const std::optional<BarMesh> mesh = barsToAdd(proposal.base, need);
    if (!mesh) proposal.coversAll = false;
    bars.mesh = mesh.value_or(BarMesh{kBarDiameters.back(), kBarSpacings.front()});
    proposal.added.push_back(bars);
  }
  return proposal;
}

double providedSteel(const LayerProposal& proposal, double x, double y) {
  double area = proposal.base.area();
  for (const AddedBars& added : proposal.added)
    if (x >= added.x0 && x <= added.x1 && y >= added.y0 && y <= added.y1) area += added.mesh.area();
  return area;
}

CheckResult deflectionCheck(double quasiPermanent, const DeflectionRule& rule,
                            const PlateData& plate) {
  const double span = std::min<double>(plate.sideA, plate.sideB);
  CheckResult check;
  check.value = std::abs(quasiPermanent) * (1 + rule.creep) * 1000;
  check.limit = span / rule.limit * 1000;
  check.holds = check.value <= check.limit;
  return check;
}

double limitingSpanToDepth(double ratio, double fck) {
  const double root = std::sqrt(fck);
  const double rho0 = 1e-3 * root;
  constexpr double K = 1;
  if (ratio <= rho0) {
    // Below rho0 the slab is lightly stressed; at no steel at all the ratio has no bound.
    if (ratio <= 0) return std::numeric_limits<double>::infinity();
    return K * (11 + 1.5 * root * rho0 / ratio + 3.2 * root * std::pow(rho0 / ratio - 1, 1.5));
  }
  return K * (11 + 1.5 * root * rho0 / ratio);
}

CheckResult slendernessCheck(double span, double depth, double ratio, double fck) {
  CheckResult check;
  check.value = span / depth;
  check.limit = limitingSpanToDepth(ratio, fck);
  check.holds = check.value <= check.limit;
  return check;
}

PunchingCheck punchingCheck(double designLoad, double loadSide, double depth, double rhoX,
                            double rhoY, const DesignCode& code, const Materials& materials) {
  PunchingCheck check;
  check.perimeter = 4 * loadSide + 4 * std::numbers::pi * depth;
  check.k = std::min(1 + std::sqrt(200 / (depth * 1000)), 2.0);
  check.rho = std::min(std::sqrt(rhoX * rhoY), 0.02);
  const double fck = materials.fck;
  check.resistance = std::max(0.18 / code.gammaC * check.k * std::cbrt(100 * check.rho * fck),
                              0.035 * std::pow(check.k, 1.5) * std::sqrt(fck));
  // kN over m² to MPa.
  check.stress = designLoad / 1000 / (check.perimeter * depth);
  return check;
}

CheckResult thinPlateCheck(const PlateData& plate) {
  const double span = std::min<double>(plate.sideA, plate.sideB);
  CheckResult check;
  check.value = plate.thickness;
  check.limit = span / 10;
  check.holds = check.value <= check.limit;
  return check;
}

}  // namespace placas

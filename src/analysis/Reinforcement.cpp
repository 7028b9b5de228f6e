#include "analysis/Reinforcement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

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

LayerProposal proposeLayer(std::span<const SteelSample> samples, double minimum,
                           double spacingLimit) {
  LayerProposal proposal;
  // The base covers the minimum within the spacing allowed; a slab so thin (under 34 mm) that
  // even 10 cm is too wide gets the closest, heaviest mesh, which the checks then refuse.
  proposal.base = lightestMesh(minimum, spacingLimit)
                      .value_or(BarMesh{kBarDiameters.back(), kBarSpacings.front()});
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
  double x1 = -x0, y1 = -x0;
  const double base = proposal.base.area();
  for (const SteelSample& sample : samples) {
    if (!sample.area) continue;
    proposal.largestNeed = std::max(proposal.largestNeed, *sample.area);
    if (*sample.area <= base + kAreaTolerance) continue;
    x0 = std::min(x0, sample.x);
    y0 = std::min(y0, sample.y);
    x1 = std::max(x1, sample.x);
    y1 = std::max(y1, sample.y);
  }
  if (proposal.largestNeed <= base + kAreaTolerance) return proposal;
  const double missing = proposal.largestNeed - base;
  // Bars interleaved with the base's at its spacing read best on a drawing; only where none of
  // the sizes is enough is a closer mesh added.
  std::optional<BarMesh> added;
  for (const double diameter : kBarDiameters) {
    const BarMesh mesh{diameter, proposal.base.spacing};
    if (mesh.area() + kAreaTolerance >= missing) {
      added = mesh;
      break;
    }
  }
  if (!added) added = lightestMesh(missing, proposal.base.spacing);
  if (!added) {
    proposal.coversAll = false;
    added = BarMesh{kBarDiameters.back(), kBarSpacings.front()};
  }
  proposal.added = AddedBars{*added, x0, y0, x1, y1};
  return proposal;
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

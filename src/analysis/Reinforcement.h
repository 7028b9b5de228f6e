#pragma once
// The bending steel of a slab by EN 1992-1-1, per metre of width, and the checks a design of a
// simply supported slab is filed with. SI throughout: moments in kN·m/m, forces in kN, lengths in
// m, stresses in MPa, steel areas in m²/m (the files show cm²/m).

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/DesignProject.h"

namespace placas {

// The four layers of bars, in the order the files list them.
enum class SteelLayer { XBottom = 0, YBottom = 1, XTop = 2, YTop = 3 };
inline constexpr std::array<SteelLayer, 4> kSteelLayers = {SteelLayer::XBottom, SteelLayer::YBottom,
                                                           SteelLayer::XTop, SteelLayer::YTop};
inline constexpr std::array<std::string_view, 4> kSteelLayerNames = {"x_inf", "y_inf", "x_sup",
                                                                     "y_sup"};

// Whether the bars of `layer` run along x.
constexpr bool alongX(SteelLayer layer) {
  return layer == SteelLayer::XBottom || layer == SteelLayer::XTop;
}

// fcd = alpha_cc fck / gamma_c and fyd = fyk / gamma_s, MPa.
struct DesignStrengths {
  double fcd = 0, fyd = 0;
};
DesignStrengths designStrengths(const DesignCode& code, const Materials& materials);

// The effective depth of a layer's bars in a slab `thickness` thick: h - c - diameter/2 for the
// outer bars, one diameter less for the inner ones, which lie on them.
double effectiveDepth(const Materials& materials, double thickness, SteelLayer layer);

// The largest reduced moment that tension steel alone may take: at the neutral axis depth
// x/d = 0.45 of EN 1992-1-1 5.6.3 for concrete up to C50/60, with the rectangular stress block,
// 0.8 * 0.45 * (1 - 0.4 * 0.45).
inline constexpr double kLargestReducedMoment = 0.8 * 0.45 * (1 - 0.4 * 0.45);

// The steel one metre of slab needs for the design moment `moment` (kN·m/m, not negative) at
// depth `depth`: mu = m / (d² fcd), omega = 1 - sqrt(1 - 2 mu), As = omega d fcd / fyd. Where mu
// passes kLargestReducedMoment the slab is too thin for tension steel alone and has no area.
struct SteelArea {
  double mu = 0, omega = 0;
  std::optional<double> area;  // m²/m; none when too thin
  bool tooThin() const { return !area.has_value(); }
};
SteelArea requiredSteel(double moment, double depth, const DesignStrengths& strengths);

// fctm of EN 1992-1-1 Table 3.1: 0.30 fck^(2/3) up to C50/60, 2.12 ln(1 + fcm/10) above, with
// fcm = fck + 8.
double meanTensileStrength(double fck);

// As,min = max(0.26 fctm / fyk, 0.0013) d for a metre of width (EN 1992-1-1 9.2.1.1), m²/m.
double minimumSteel(const Materials& materials, double depth);

// The largest spacing of the bars (EN 1992-1-1 9.3.1.1): min(3h, 0.40 m) in the main direction,
// min(3.5h, 0.45 m) in the secondary one.
double largestSpacing(double thickness, bool mainDirection);

// The main direction of a slab carried on four sides is the shorter span's: the bars along x when
// side a is the shorter (or the sides are equal).
bool isMainDirection(const PlateData& plate, SteelLayer layer);

// A mesh of one bar at one spacing, as drawings give it: "Ø12 c/15".
struct BarMesh {
  double diameter = 0;  // m
  double spacing = 0;   // m
  double area() const;  // m²/m
};

// Steel areas are m²/m; drawings and the files give them in cm²/m.
inline constexpr double kCm2PerM2 = 1e4;

inline constexpr std::array<double, 5> kBarDiameters = {0.008, 0.010, 0.012, 0.016, 0.020};
inline constexpr std::array<double, 7> kBarSpacings = {0.10, 0.125, 0.15, 0.175, 0.20, 0.25, 0.30};

// The lightest mesh of the sizes above with at least `area` m²/m at a spacing of at most
// `spacingLimit`; of two as light, the wider spaced. None when even the heaviest falls short.
std::optional<BarMesh> lightestMesh(double area, double spacingLimit);

// One place of the plate and the steel it needs in a layer (none where the slab is too thin).
struct SteelSample {
  double x = 0, y = 0;
  std::optional<double> area;
};

// The bars added over the base mesh where it falls short: one bar at the base's spacing,
// interleaved, or at the lightest mesh of the sizes that covers what is missing, over a rectangle
// of the plate holding one region of the samples that need more than the base.
struct AddedBars {
  BarMesh mesh;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct LayerProposal {
  BarMesh base;
  std::vector<AddedBars> added;  // one for each region that needs more, by its first sample
  double largestNeed = 0;        // m²/m, over the samples that have an area
  bool coversAll = true;         // false where some need is past what the added bars can give
};

// The grid the samples were taken on. Samples that need more and are neighbours along x or along
// y (one step apart, measured in each direction's own step, not across the diagonal) make one
// region, so that the corners' twisting and the span's bending get a rectangle each; and each
// region's rectangle reaches out one step to the neighbouring nodes, where the base is enough
// again (between the nodes the need is known only at them), within the plate. No steps (0) make
// all one region over the samples' own rectangle.
struct ProposalGrid {
  double stepX = 0, stepY = 0;
  double sideA = 0, sideB = 0;
};

// The proposal for one layer: the base covers the minimum and the spacing limit; where the samples
// need more, bars are added. `minimum` and `spacingLimit` as minimumSteel and largestSpacing give.
LayerProposal proposeLayer(std::span<const SteelSample> samples, double minimum,
                           double spacingLimit, const ProposalGrid& grid = {});

// The steel the proposal gives at a place, m²/m: the base, and the bars added over it there.
double providedSteel(const LayerProposal& proposal, double x, double y);

// The checks. Each gives the value, its limit, and whether it holds.
struct CheckResult {
  double value = 0, limit = 0;
  bool holds = false;
};

// The long-term deflection w_qp (1 + phi) of the gross, uncracked section, in mm, against L / limit
// with L the shorter side. `quasiPermanent` is the largest deflection of the quasi-permanent
// combination, m.
CheckResult deflectionCheck(double quasiPermanent, const DeflectionRule& rule,
                            const PlateData& plate);

// The span to depth ratio L / d against EN 1992-1-1 7.4.2 (1) with K = 1: rho0 = 1e-3 sqrt(fck),
// L/d = K [11 + 1.5 sqrt(fck) rho0 / rho + 3.2 sqrt(fck) (rho0 / rho - 1)^1.5] where rho <= rho0,
// and K [11 + 1.5 sqrt(fck) rho0 / rho] otherwise (no compression steel). `ratio` is rho, the
// tension steel needed at the centre in the shorter direction over its depth.
CheckResult slendernessCheck(double span, double depth, double ratio, double fck);

// The limiting ratio alone, as slendernessCheck takes it.
double limitingSpanToDepth(double ratio, double fck);

// Punching under a point load by EN 1992-1-1 6.4, with beta = 1: the basic control perimeter at
// 2d, u1 = 4 c + 4 pi d; k = 1 + sqrt(200 / d[mm]) <= 2; rho_l = sqrt(rho_lx rho_ly) <= 0.02;
// v_Rd,c = max(0.18 / gamma_c k (100 rho_l fck)^(1/3), 0.035 k^1.5 sqrt(fck)); v_Ed = F / (u1 d)
// for the design load F (kN). MPa.
struct PunchingCheck {
  double perimeter = 0;  // u1, m
  double k = 0;
  double rho = 0;         // rho_l
  double resistance = 0;  // v_Rd,c
  double stress = 0;      // v_Ed
  bool holds() const { return stress <= resistance; }
};
PunchingCheck punchingCheck(double designLoad, double loadSide, double depth, double rhoX,
                            double rhoY, const DesignCode& code, const Materials& materials);

// The thin-plate bound: the theory holds for h at most L/10, L the shorter side.
CheckResult thinPlateCheck(const PlateData& plate);

}  // namespace placas

#pragma once
// What a design needs beyond the plate and its loads: who and what it is for, the design rules'
// nationally chosen values, the materials, which load cases are permanent and which variable, the
// combination factors and the limits of the checks. Read from a project file; every value has
// the default a Spanish project would take (docs/proyecto.md lists them with their units).

#include <array>
#include <string>

#include "model/SharedRecords.h"

namespace placas {

struct ProjectInfo {
  std::string work;      // obra
  std::string element;   // elemento
  std::string author;    // autor
  std::string revision;  // revision
  std::string date;      // fecha, as written; the day of the run when not given
};

// EN 1992-1-1's partial factors and long-term coefficient, as the Spanish annex sets them.
struct DesignCode {
  double gammaC = 1.5;
  double gammaS = 1.15;
  double alphaCC = 1.0;
};

// Which bars lie outermost, on both faces: those along x or those along y.
enum class OuterBars { AlongX, AlongY };

struct Materials {
  double fck = 25;             // MPa, characteristic compressive strength of the concrete
  double fyk = 500;            // MPa, characteristic yield strength of the steel
  double cover = 0.03;         // m, to the outer bars
  double barDiameter = 0.012;  // m, the bar assumed for the depths
  OuterBars outer = OuterBars::AlongX;
};

enum class CaseRole { Permanent, Variable };

struct CombinationFactors {
  double gammaG = 1.35;
  double gammaQ = 1.5;
  double psi2 = 0.3;
};

struct DeflectionRule {
  double creep = 2.0;  // phi, the creep coefficient of the long-term deflection
  double limit = 250;  // the deflection allowed is L / limit, L the shorter side
};

struct PunchingRule {
  double side = 0.30;  // m, the side of the square through which a point load enters
};

struct DesignProject {
  ProjectInfo info;
  DesignCode code;
  Materials materials;
  std::array<CaseRole, kCaseCount> roles{};  // index 1..6; every case permanent unless tagged
  CombinationFactors factors;
  DeflectionRule deflection;
  PunchingRule punching;
};

}  // namespace placas

#pragma once
// The values a design is made from, beside the grid's own: the support reactions along the four
// edges and the forces at the corners, summed again from each load case's series (every term
// differentiated exactly, in double, rounded to single where stored, never from differences of
// the grid), and the principal and Wood-Armer design moments of a point from its stored Mx, My
// and Mxy. Worked out only when a file asks for them.
//
// Signs: the reaction V is the force per metre that the support gives the plate, positive when
// it acts against a positive load; the corner force R is positive when the corner must be held
// down. So the contour's reactions less the corner forces carry the load: integral of V ds minus
// the sum of R equals the load.

#include <array>
#include <string_view>
#include <vector>

#include "model/SharedRecords.h"

namespace placas {

// The edges in the order the data files list them.
enum EdgeIndex { kEdgeX0 = 0, kEdgeXa = 1, kEdgeY0 = 2, kEdgeYb = 3 };
inline constexpr std::array<std::string_view, 4> kEdgeNames = {"x=0", "x=a", "y=0", "y=b"};

// The edges x = 0 and x = a run along y: a place on them is its y.
constexpr bool runsAlongY(int edge) {
  return edge == kEdgeX0 || edge == kEdgeXa;
}

struct EdgePoint {
  float x = 0, y = 0;
  float V = 0;  // t/m
};

struct SupportForces {
  // V at the grid's points along each edge, in grid order (y along x = 0 and x = a, x along
  // y = 0 and y = b); the far edges lie at x = a and y = b whatever the divisions.
  std::array<std::vector<EdgePoint>, 4> edges;
  // R at the corners (0,0), (a,0), (0,b), (a,b), t.
  std::array<float, 4> corners{};
  // Over the whole contour, term by term in double: the integral of V ds, the sum of the corner
  // forces in double, and the load that the truncated load series carries (t).
  double edgeLoad = 0;
  double cornerLoad = 0;
  double seriesLoad = 0;
};

// The corners' places, in the order of SupportForces::corners.
std::array<std::array<float, 2>, 4> cornerPlaces(const PlateData& plate);

// The edges' points, where the support forces are given, with no values yet.
SupportForces supportPoints(const PlateData& plate);

// The support forces of load case 1..6 from its series, as the last evaluation of that case
// summed it (the case's own series steps, m and n up to terms). Any other case gives zeros.
SupportForces supportForces(const PlateData& plate, const LoadTable& loads, int loadCase);

// The Total from the six cases' forces, added in case order 1 to 6 as the Total grids are: each
// stored value rounded to single after each addition, the contour sums in double.
SupportForces totalSupportForces(const PlateData& plate,
                                 const std::array<SupportForces, kCaseCount>& cases);

// The forces of every case, 0 the Total: each case with a non-zero intensity from its series,
// the others zero (their layers hold zeros), and the Total as totalSupportForces adds them.
std::array<SupportForces, kCaseCount> supportForcesOfAllCases(const PlateData& plate,
                                                              const LoadTable& loads);

// The load as given, in t: q a b for the uniform load, q c d for the rectangle, q c for the line,
// the point force, q a b / 2 for the triangular ones; the part of a load outside the plate is
// counted, so a load partly off the plate shows as a difference from the balance.
double appliedLoad(const PlateData& plate, const LoadTable& loads, int loadCase);

// The principal and Wood-Armer moments of a point, from Mx, My and Mxy as the program signs them
// (sagging moments negative). M1 >= M2 are the largest and smallest of
// M(theta) = Mx cos^2 + My sin^2 + 2 Mxy sin cos, `angle` the theta of M1 in degrees, in
// (-90, 90], 0 when Mx = My and Mxy = 0. The Wood-Armer moments are the non-negative moments
// that the bottom (inf) and top (sup) bars along x and y must resist.
struct DesignMoments {
  float M1 = 0, M2 = 0, angle = 0;
  float MxInf = 0, MyInf = 0, MxSup = 0, MySup = 0;
};
DesignMoments designMoments(float Mx, float My, float Mxy);

// The four Wood-Armer moments alone, in double and unrounded, in the order MxInf, MyInf, MxSup,
// MySup: what designMoments rounds, for a design that combines fields in double.
std::array<double, 4> woodArmerMoments(double Mx, double My, double Mxy);

// Every moment of designMoments in double, unrounded, for values of the double series: the angle
// in [-90, 90], -90 and 90 being one direction.
struct DesignMomentsInDouble {
  double M1 = 0, M2 = 0, angle = 0;
  double MxInf = 0, MyInf = 0, MxSup = 0, MySup = 0;
};
DesignMomentsInDouble designMomentsInDouble(double Mx, double My, double Mxy);

}  // namespace placas

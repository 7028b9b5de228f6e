#pragma once
// The classical single-series solution of a thin rectangular plate, simply supported on its whole
// contour, under a uniform load: an answer of plate theory independent of the program's double
// series, against which the program's results are measured.

namespace placas::classical {

// The values that plate tables give, in the textbook's convention: w positive along the load,
// sagging moments and the edge shears positive, Mxy = D (1 - nu) d2w/dxdy.
struct UniformLoadValues {
  double w = 0;    // deflection at the centre, m
  double Mx = 0;   // bending moments at the centre, t*m/m
  double My = 0;   //
  double Qx = 0;   // shear at the middle of the side x = 0, t/m
  double Qy = 0;   // shear at the middle of the side y = 0, t/m
  double Mxy = 0;  // twisting moment at the corner (0, 0), t*m/m
  double Vx = 0;   // Kirchhoff reaction Qx - dMxy/dy at the middle of the side x = 0, t/m
  double Vy = 0;   // the same at the middle of the side y = 0, t/m
  double R = 0;    // corner force 2 Mxy, held down, t
};

// Side a along x, side b along y (m), Poisson's ratio nu, load q (t/m2), rigidity D (t*m).
// Every series is summed in double until its terms no longer change the sum, its slowly
// converging part taken in closed form, so the values are exact to far better than 1e-9.
UniformLoadValues uniformLoad(double a, double b, double nu, double q, double D);

}  // namespace placas::classical

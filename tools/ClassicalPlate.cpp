#include "ClassicalPlate.h"

#include <cmath>
#include <numbers>

namespace placas::classical {

namespace {

// Deflection w = sum over odd m of W_m(y) sin(m pi x / a), y measured from the middle line
// between the sides y = 0 and y = b (the single series in x):
//   W_m = 4 q a^4 / (pi^5 D m^5) [1 - A_m cosh(l y) + B_m l y sinh(l y)],  l = m pi / a,
//   alpha_m = l b / 2, A_m = (alpha tanh alpha + 2) / (2 cosh alpha), B_m = 1 / (2 cosh alpha).
// The 1 is the plate strip's own deflection; A_m and B_m make w and d2w/dy2 vanish at y = +-b/2.
// Its derivatives give, with s_m = sin(m pi / 2) at the centre:
//   Mx(centre)  = q a^2/8     - 4 q a^2/pi^3 sum s_m ((1 - nu) A + 2 nu B) / m^3
//   My(centre)  = nu q a^2/8  - 4 q a^2/pi^3 sum s_m (2 B - (1 - nu) A) / m^3
//   w(centre)   = 5 q a^4/(384 D) - 4 q a^4/(pi^5 D) sum s_m A / m^5
//   Qx(0, mid)  = q a/2       - 4 q a/pi^2 sum sech(alpha) / m^2
//   Mxy(corner) = (1 - nu) 2 q a^2/pi^3 sum (tanh alpha - alpha sech^2 alpha) / m^3
//   Vx(0, mid)  = q a/2       + 4 q a/pi^2 sum ((1 - nu) A - 2 (2 - nu) B) / m^2
// (the reaction -D (w_xxx + (2 - nu) w_xyy), whose term is D l^3 (W - (2 - nu) W''/l^2)),
// where the strip's parts (q a^2/8, q a/2, ...) are the closed sums of their sine series, and
// sum 1/m^3 over odd m = 7 zeta(3) / 8 takes the slow part of the twisting moment.
constexpr double kPi = std::numbers::pi;
constexpr double kOddInverseCubes = 7.0 / 8.0 * 1.2020569031595942853997;  // 7 zeta(3) / 8

// Adds f(m) over odd m until a term no longer changes the sum. The terms fall exponentially
// (sech, or 1 - tanh) once alpha is past a few units.
template <typename Term>
double oddSum(Term term) {
  double sum = 0;
  for (int m = 1; m < 100000; m += 2) {
    const double next = sum + term(m);
    if (next == sum && m > 9) break;
    sum = next;
  }
  return sum;
}

double midEdgeShear(double a, double b, double q) {
  const double decay = oddSum([&](int m) {
    const double alpha = m * kPi * b / (2 * a);
    return 1 / std::cosh(alpha) / (double(m) * m);
  });
  return q * a / 2 - 4 * q * a / (kPi * kPi) * decay;
}

// The reaction at the middle of the side x = 0, with A and B of a plate of sides a (along the
// side's normal) and b.
double midEdgeReaction(double a, double b, double nu, double q) {
  const double correction = oddSum([&](int m) {
    const double alpha = m * kPi * b / (2 * a);
    const double A = (alpha * std::tanh(alpha) + 2) / (2 * std::cosh(alpha));
    const double B = 1 / (2 * std::cosh(alpha));
    return ((1 - nu) * A - 2 * (2 - nu) * B) / (double(m) * m);
  });
  return q * a / 2 + 4 * q * a / (kPi * kPi) * correction;
}

}  // namespace

UniformLoadValues uniformLoad(double a, double b, double nu, double q, double D) {
  const auto alphaOf = [&](int m) { return m * kPi * b / (2 * a); };
  const auto A = [&](int m) {
    const double alpha = alphaOf(m);
    return (alpha * std::tanh(alpha) + 2) / (2 * std::cosh(alpha));
  };
  const auto B = [&](int m) { return 1 / (2 * std::cosh(alphaOf(m))); };
  const auto s = [](int m) { return ((m - 1) / 2) % 2 == 0 ? 1.0 : -1.0; };
  const auto cube = [](int m) { return double(m) * m * m; };

  UniformLoadValues v;
  const double a2 = a * a, a4 = a2 * a2, pi3 = kPi * kPi * kPi, pi5 = pi3 * kPi * kPi;
  v.w = 5 * q * a4 / (384 * D) -
        4 * q * a4 / (pi5 * D) * oddSum([&](int m) { return s(m) * A(m) / (cube(m) * m * m); });
  v.Mx = q * a2 / 8 - 4 * q * a2 / pi3 * oddSum([&](int m) {
                        return s(m) * ((1 - nu) * A(m) + 2 * nu * B(m)) / cube(m);
                      });
  v.My = nu * q * a2 / 8 - 4 * q * a2 / pi3 * oddSum([&](int m) {
                             return s(m) * (2 * B(m) - (1 - nu) * A(m)) / cube(m);
                           });
  v.Qx = midEdgeShear(a, b, q);
  // The side y = 0 is the side x = 0 of the same plate turned a quarter round.
  v.Qy = midEdgeShear(b, a, q);
  const double shortfall = oddSum([&](int m) {
    const double alpha = alphaOf(m), sech = 1 / std::cosh(alpha);
    return ((1 - std::tanh(alpha)) + alpha * sech * sech) / cube(m);
  });
  v.Mxy = (1 - nu) * 2 * q * a2 / pi3 * (kOddInverseCubes - shortfall);
  v.Vx = midEdgeReaction(a, b, nu, q);
  v.Vy = midEdgeReaction(b, a, nu, q);
  v.R = 2 * v.Mxy;
  return v;
}

}  // namespace placas::classical

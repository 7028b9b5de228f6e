#pragma once
// Double-double arithmetic for the double series' leading terms (DoubleSeries.h): a value held as
// the unevaluated sum hi + lo of two doubles, some 104 bits, built on the error-free sum
// (TwoSum) and product (TwoProduct). The product is exact both ways it is made: by a fused
// multiply-add where the compiler may emit one, by Dekker's split elsewhere (the browser build
// has no fast fused multiply-add), so every build gets the same bits.
//
// The processor-specific products include this header again under another namespace name (see
// DoubleProductsAvx2.cpp), so that no function of one form can stand in for the other's.

#include <cmath>
#include <numbers>

namespace placas::doubleDouble {

struct Double2 {
  double hi = 0, lo = 0;
};

// These few operations are the inner loops' whole work: inlined wherever they are used.
#define PLACAS_DD_INLINE inline __attribute__((always_inline))

// a + b exactly, as the rounded sum and its error.
PLACAS_DD_INLINE Double2 twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// The same when |a| >= |b| (or a is 0).
PLACAS_DD_INLINE Double2 quickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Dekker's split of a into two halves of 26 bits, hi + lo = a exactly.
PLACAS_DD_INLINE Double2 split(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double t = kSplitter * a;
  const double hi = t - (t - a);
  return {hi, a - hi};
}

// a * b exactly, as the rounded product and its error.
PLACAS_DD_INLINE Double2 twoProduct(double a, double b) {
  const double p = a * b;
#ifdef __FMA__
  return {p, std::fma(a, b, -p)};
#else
  const Double2 x = split(a), y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
#endif
}

PLACAS_DD_INLINE Double2 operator+(Double2 a, Double2 b) {
  const Double2 s = twoSum(a.hi, b.hi), t = twoSum(a.lo, b.lo);
  const Double2 u = quickTwoSum(s.hi, s.lo + t.hi);
  return quickTwoSum(u.hi, u.lo + t.lo);
}
PLACAS_DD_INLINE Double2 operator-(Double2 a) {
  return {-a.hi, -a.lo};
}
PLACAS_DD_INLINE Double2 operator-(Double2 a, Double2 b) {
  return a + -b;
}
PLACAS_DD_INLINE Double2 operator*(Double2 a, Double2 b) {
  const Double2 p = twoProduct(a.hi, b.hi);
  return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}
PLACAS_DD_INLINE Double2 operator*(Double2 a, double b) {
  const Double2 p = twoProduct(a.hi, b);
  return quickTwoSum(p.hi, p.lo + a.lo * b);
}
PLACAS_DD_INLINE Double2 operator/(Double2 a, Double2 b) {
  const double q1 = a.hi / b.hi;
  const Double2 r = a - b * q1;
  const double q2 = r.hi / b.hi;
  const Double2 s = r - b * q2;
  return Double2{q1} + Double2{q2} + Double2{s.hi / b.hi};
}
PLACAS_DD_INLINE Double2 operator/(Double2 a, double b) {
  return a / Double2{b};
}
// a / b of two doubles, to double-double.
PLACAS_DD_INLINE Double2 quotient(double a, double b) {
  return Double2{a} / Double2{b};
}
PLACAS_DD_INLINE double rounded(Double2 a) {
  return a.hi + a.lo;
}

// acc + v into acc, the rounding of the leading part kept in the other, which is left unrounded
// (Ogita, Rump and Oishi's Sum2): for long sums, at a third of the cost of operator+.
PLACAS_DD_INLINE void accumulate(Double2& acc, double v) {
  const Double2 s = twoSum(acc.hi, v);
  acc.hi = s.hi;
  acc.lo += s.lo;
}
PLACAS_DD_INLINE void accumulate(Double2& acc, Double2 v) {
  const Double2 s = twoSum(acc.hi, v.hi);
  acc.hi = s.hi;
  acc.lo += s.lo + v.lo;
}
// v times a sign (+-1), exactly.
PLACAS_DD_INLINE Double2 withSign(Double2 v, double sign) {
  return {v.hi * sign, v.lo * sign};
}
// The sum so gathered, as a double-double again.
PLACAS_DD_INLINE Double2 gathered(Double2 acc) {
  return twoSum(acc.hi, acc.lo);
}

// pi to double-double: the double nearest it and the rest.
constexpr Double2 kPi = {std::numbers::pi, 1.2246467991473532e-16};

struct SineCosine2 {
  Double2 sine, cosine;
};

// sin(pi t) and cos(pi t). t is reduced by whole turns and quarter turns exactly, so that the
// sines of whole and half turns come out exactly 0 and +-1; the rest, within an eighth of a turn,
// by Taylor's series in double-double.
inline SineCosine2 sineCosinePi(Double2 t) {
  const double turns = 2 * std::nearbyint(t.hi / 2);
  Double2 r = quickTwoSum(t.hi - turns, t.lo);  // within [-1, 1], exactly
  const double quarters = std::nearbyint(2 * r.hi);
  r = quickTwoSum(r.hi - quarters / 2, r.lo);  // within [-1/4, 1/4]
  const Double2 x = r * kPi, x2 = x * x;
  Double2 s{1}, c{1};
  for (int k = 13; k >= 1; --k) {
    s = Double2{1} - x2 * s / static_cast<double>((2 * k) * (2 * k + 1));
    c = Double2{1} - x2 * c / static_cast<double>((2 * k - 1) * (2 * k));
  }
  s = s * x;
  if (r.hi == 0) s = Double2{};
  switch (static_cast<int>(quarters)) {
    case 1:
      return {c, -s};
    case -1:
      return {-c, s};
    case 2:
    case -2:
      return {-s, -c};
    default:
      return {s, c};
  }
}

// The turn that rotates (sin k pi u, cos k pi u) to k + step.
PLACAS_DD_INLINE SineCosine2 rotated(const SineCosine2& a, const SineCosine2& by) {
  return {a.sine * by.cosine + a.cosine * by.sine, a.cosine * by.cosine - a.sine * by.sine};
}

}  // namespace placas::doubleDouble

#undef PLACAS_DD_INLINE

#pragma once
// The body of separableProduct (DoubleProducts.h), included by each of its compiled forms inside
// a namespace of its own, so that the forms' Eigen code never meets at link time.

#include <Eigen/Core>
#include <vector>

#include "analysis/DoubleDouble.h"
#include "analysis/DoubleProducts.h"

namespace placas::productKernel {

inline void multiply(const ProductOperands& p) {
  using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  const auto size = [](std::size_t count) { return static_cast<Eigen::Index>(count); };
  const Eigen::Map<const Matrix> X(p.x, size(p.rows), size(p.m));
  const Eigen::Map<const Matrix> A(p.a, size(p.m), size(p.n));
  const Eigen::Map<const Matrix> Y(p.y, size(p.q), size(p.n));
  Eigen::Map<Matrix> out(p.out, size(p.rows), size(p.q));
  const Matrix partial = X * A;
  out.noalias() = partial * Y.transpose();
}

// acc + x * y into acc, x and y of two parts each: the leading product exact, its error and the
// cross products in the low part, which gathers the sums' errors (Ogita, Rump and Oishi's Dot2).
inline void addProduct(double& accHi, double& accLo, double xHi, double xLo, double yHi,
                       double yLo) {
  const doubleDouble::Double2 p = doubleDouble::twoProduct(xHi, yHi);
  const doubleDouble::Double2 s = doubleDouble::twoSum(accHi, p.hi);
  accHi = s.hi;
  accLo += s.lo + (p.lo + (xHi * yLo + xLo * yHi));
}

inline void leadingTerms(const LeadingOperands& p) {
  std::vector<double> tHi(p.kn), tLo(p.kn), accHi(p.q), accLo(p.q);
  for (std::size_t i = 0; i < p.rows; ++i) {
    // The row's partial sums over m, then over n against Y.
    std::fill(tHi.begin(), tHi.end(), 0.0);
    std::fill(tLo.begin(), tLo.end(), 0.0);
    for (std::size_t m = 0; m < p.km; ++m) {
      const double xHi = p.xHi[i * p.xHiStride + m], xLo = p.xLo[i * p.xLoStride + m];
      const double* aHi = p.aHi + m * p.kn;
      const double* aLo = p.aLo + m * p.kn;
      for (std::size_t n = 0; n < p.kn; ++n) addProduct(tHi[n], tLo[n], xHi, xLo, aHi[n], aLo[n]);
    }
    double* out = p.out + i * p.q;
    for (std::size_t j = 0; j < p.q; ++j) {
      accHi[j] = out[j];
      accLo[j] = 0;
    }
    for (std::size_t n = 0; n < p.kn; ++n) {
      const doubleDouble::Double2 t = doubleDouble::twoSum(tHi[n], tLo[n]);
      const double* yHi = p.yHi + n * p.yStride;
      const double* yLo = p.yLo + n * p.yStride;
      for (std::size_t j = 0; j < p.q; ++j)
        addProduct(accHi[j], accLo[j], t.hi, t.lo, yHi[j], yLo[j]);
    }
    for (std::size_t j = 0; j < p.q; ++j) out[j] = accHi[j] + accLo[j];
  }
}

}  // namespace placas::productKernel

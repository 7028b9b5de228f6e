#pragma once
// The body of separableProduct (DoubleProducts.h), included by each of its compiled forms inside
// a namespace of its own, so that the forms' Eigen code never meets at link time.

#include <Eigen/Core>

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

}  // namespace placas::productKernel

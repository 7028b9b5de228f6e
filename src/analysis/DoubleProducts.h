#pragma once
// The one product the double series spends its time in, out = X * A * Y^T, compiled twice: for
// any x86-64 (or other) processor, and with AVX2 and FMA for those that have them, chosen once
// per run. Both sum in double; they differ only in how Eigen blocks and fuses the products.

#include <cstddef>

namespace placas {

// Row-major operands: X rows x m, A m x n, Y q x n; out rows x q.
struct ProductOperands {
  const double* x = nullptr;
  std::size_t rows = 0, m = 0;
  const double* a = nullptr;
  std::size_t n = 0;
  const double* y = nullptr;
  std::size_t q = 0;
  double* out = nullptr;
};

enum class ProductKernel { Portable, Avx2 };

// The kernel this processor runs best (Avx2 where the build and the processor have it).
ProductKernel chosenProductKernel();
// Whether `kernel` can run here.
bool productKernelAvailable(ProductKernel kernel);

void separableProduct(const ProductOperands& operands,
                      ProductKernel kernel = chosenProductKernel());

}  // namespace placas

#pragma once
// The products the double series spends its time in, compiled twice: for any x86-64 (or other)
// processor, and with AVX2 and FMA for those that have them, chosen once per run. The plain one,
// out = X * A * Y^T, sums in double: the two forms differ only in how Eigen blocks and fuses it.
// The leading terms' one sums in double-double, exactly the same in both forms.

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

// The leading terms of a product, added to a block of the plain one in double-double:
// out[i][j] += sum over m < km, n < kn of X[i][m] A[m][n] Y[j][n], each operand the sum of its
// two parts, the sum rounded once. X[i][m] is at i * xHiStride + m (its low part at
// i * xLoStride + m), A row-major km x kn, Y[j][n] at n * yStride + j; out is rows x q, row-major.
struct LeadingOperands {
  const double *xHi = nullptr, *xLo = nullptr;
  std::size_t rows = 0, xHiStride = 0, xLoStride = 0;
  const double *aHi = nullptr, *aLo = nullptr;
  std::size_t km = 0, kn = 0;
  const double *yHi = nullptr, *yLo = nullptr;
  std::size_t q = 0, yStride = 0;
  double* out = nullptr;
};

enum class ProductKernel { Portable, Avx2 };

// The kernel this processor runs best (Avx2 where the build and the processor have it).
ProductKernel chosenProductKernel();
// Whether `kernel` can run here.
bool productKernelAvailable(ProductKernel kernel);

void separableProduct(const ProductOperands& operands,
                      ProductKernel kernel = chosenProductKernel());
void leadingTermsProduct(const LeadingOperands& operands,
                         ProductKernel kernel = chosenProductKernel());

}  // namespace placas

/*
 * Routes each product to the AVX2 or the portable form of one shared kernel; a request for AVX2
 * that the build or processor cannot meet runs the portable form instead.
 */
#include "analysis/DoubleProducts.h"

#include "analysis/DoubleProductKernel.h"

namespace placas {

#ifdef PLACAS_DOUBLE_AVX2
// In DoubleProductsAvx2.cpp, compiled for AVX2 and FMA.
void separableProductAvx2(const ProductOperands& operands);
void leadingTermsProductAvx2(const LeadingOperands& operands);
#endif

bool productKernelAvailable(ProductKernel kernel) {
  if (kernel == ProductKernel::Portable) return true;
#ifdef PLACAS_DOUBLE_AVX2
  // Both are needed: code compiled for the two sets would fault on a processor lacking either.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

ProductKernel chosenProductKernel() {
  return productKernelAvailable(ProductKernel::Avx2) ? ProductKernel::Avx2
                                                     : ProductKernel::Portable;
}

void separableProduct(const ProductOperands& operands, ProductKernel kernel) {
#ifdef PLACAS_DOUBLE_AVX2
  // Checked even for an explicit choice, since a caller can pass Avx2 without asking first.
  if (kernel == ProductKernel::Avx2 && productKernelAvailable(kernel)) {
    separableProductAvx2(operands);
    return;
  }
#endif
  (void)kernel;
  productKernel::multiply(operands);
}

// Adds to what out already holds, where separableProduct overwrites it, so the plain product must
// come first.
void leadingTermsProduct(const LeadingOperands& operands, ProductKernel kernel) {
#ifdef PLACAS_DOUBLE_AVX2
  if (kernel == ProductKernel::Avx2 && productKernelAvailable(kernel)) {
    leadingTermsProductAvx2(operands);
    return;
  }
#endif
  (void)kernel;
  productKernel::leadingTerms(operands);
}

}  // namespace placas

// separableProduct for processors with AVX2 and FMA: the build compiles this file alone with
// them (on x86-64), and Eigen's and the double-double code here go by other namespace names, so
// that none of it can stand in, at link time, for the portable form's.
#ifdef PLACAS_DOUBLE_AVX2

#define Eigen placas_eigen_avx2
#define productKernel productKernelAvx2
#define doubleDouble doubleDoubleAvx2
#include "analysis/DoubleProductKernel.h"
#undef doubleDouble
#undef productKernel

namespace placas {

void separableProductAvx2(const ProductOperands& operands);
void leadingTermsProductAvx2(const LeadingOperands& operands);

void separableProductAvx2(const ProductOperands& operands) {
  productKernelAvx2::multiply(operands);
}

void leadingTermsProductAvx2(const LeadingOperands& operands) {
  productKernelAvx2::leadingTerms(operands);
}

}  // namespace placas

#endif

#pragma once
// The same double sine series as the grid evaluation (SeriesEvaluation.h), summed in double
// precision as matrix products: each quantity on a tensor grid is Sx * A * Sy^T, the sines or
// cosines of the points along x and y against a table A of the terms' amplitudes, so a grid
// costs O(points x terms) per side instead of O(points x terms^2). It reads the plate and the
// loads as stored (single values taken as doubles) and never rounds to single: a caller that
// stores a value rounds it there. Each value is within one unit in the last place (of the
// quantity's largest magnitude) of the exact sum of the truncated series: the leading terms, whose
// rounding would be carried into the value whole, are summed in double-double, the rest in double.
// docs/double.md says what it shares with the single-precision evaluation and what it does not.

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "analysis/DesignValues.h"
#include "analysis/DoubleDouble.h"
#include "analysis/DoubleProducts.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"

namespace placas {

// One load case's (or a weighted sum of cases') seven quantities at a point, in double, in the
// program's units and signs (the same as the grids Mx, My, Mxy, Qx, Qy, w, qf).
struct SeriesValues {
  double Mx = 0, My = 0, Mxy = 0, Qx = 0, Qy = 0, w = 0, qf = 0;
};
struct PlatePoint {
  double x = 0, y = 0;
};

// Weights of the cases 0..6 summed into one series (index 0 unused: 0). The Total is every case
// 1..6 with weight 1; a load combination gives other weights (1.35, 1.5, ...).
using CaseWeights = std::array<double, kCaseCount>;
CaseWeights singleCase(int loadCase);  // 1 for that case, 0 elsewhere; 0 gives the Total
CaseWeights totalOfCases();            // 1 for every case 1..6

class DoubleSeries {
 public:
  // The series of the weighted cases with m and n up to `terms` (each case its own steps),
  // coefficients from the stored single values as doubles and the true pi. A case of
  // zero intensity or weight contributes nothing. `pool` (may be null) shares out the tables.
  DoubleSeries(const PlateData& plate, const LoadTable& loads, const CaseWeights& weights,
               int terms, WorkerPool* pool = nullptr);
  int terms() const { return terms_; }

  // At scattered points; `pool` (may be null: calling thread) splits the work into blocks.
  std::vector<SeriesValues> at(std::span<const PlatePoint> points,
                               WorkerPool* pool = nullptr) const;
  // On the tensor grid xs x ys; result[i * ys.size() + j] is (xs[i], ys[j]).
  std::vector<SeriesValues> onGrid(std::span<const double> xs, std::span<const double> ys,
                                   WorkerPool* pool = nullptr) const;
  // The same in bands of xs: each band [first, last) is handed to `band` on the calling thread
  // as soon as it is done, in order, its values [(i - first) * ys.size() + j], so that a caller
  // can store it and show how far it has come meanwhile (and may throw to stop).
  using GridBand = std::function<void(std::size_t first, std::size_t last,
                                      std::span<const SeriesValues> values)>;
  void onGridInBands(std::span<const double> xs, std::span<const double> ys, WorkerPool* pool,
                     const GridBand& band) const;
  // The support reaction V (t/m, DesignValues' signs) at places s along an edge (y along x=0
  // and x=a, x along y=0 and y=b).
  std::vector<double> edgeReaction(EdgeIndex edge, std::span<const double> s,
                                   WorkerPool* pool = nullptr) const;
  // The corner forces R (t) in the order of cornerPlaces().
  std::array<double, 4> cornerForces() const;
  // Over the whole contour: the integral of V ds (t), and the load the truncated series
  // carries (t), the integral of qf over the plate.
  double edgeLoad() const { return edgeLoad_; }
  double seriesLoad() const { return seriesLoad_; }

  // The longest series whose tables are made: beyond it they would take more than some 256 MB
  // (the fields stop at 999 terms).
  static constexpr int kLongestSeries = 2048;

  // The grid's products by the portable form alone, or by the one chosen for this processor
  // (the default), which sum the same terms but may round their sums apart.
  void usePortableProducts(bool portable) {
    kernel_ = portable ? ProductKernel::Portable : chosenProductKernel();
  }

 private:
  using Double2 = doubleDouble::Double2;
  // A quantity's leading terms: the first rows x columns of its amplitudes in double-double.
  struct Leading {
    std::size_t rows = 0, columns = 0;
    std::vector<double> hi, lo;  // row-major
  };
  // A case's coefficient q_mn as a factor in m times one in n, its weight in the first.
  struct CaseFactors {
    std::vector<Double2> alongM, alongN;
  };
  void chooseLeadingTerms(WorkerPool* pool);

  double a_ = 0, b_ = 0, nu_ = 0, rigidity_ = 0;
  int terms_ = 0, stepM_ = 1, stepN_ = 1;
  std::vector<double> ms_, ns_;  // the indices every included case reaches, ascending
  std::vector<CaseFactors> factors_;
  // Row-major tables, ms_.size() x ns_.size(): the six quantities' amplitudes but the load's
  // (whose table is the cases' factors), every constant factor but the sign taken in, so that a
  // value is the sum of amplitude times the quantity's two sines or cosines, negated for Mx, My,
  // Qx, Qy and w. The leading terms are left out (0) here, kept in leading_.
  std::array<std::vector<double>, kGridCount> amplitude_;
  std::array<Leading, kGridCount> leading_;
  std::size_t leadingRows_ = 0, leadingColumns_ = 0;  // the largest of leading_
  // The edges' reactions summed over the index across the edge, the edge's cosines taken in
  // (x = 0 and x = a by n, y = 0 and y = b by m); V is then one sine sum along the edge.
  std::array<std::vector<Double2>, 4> edgeAmplitude_;
  std::array<double, 4> corners_{};
  double edgeLoad_ = 0, seriesLoad_ = 0;
  ProductKernel kernel_ = chosenProductKernel();
};

// A grid coordinate in double: index * side / divisions, the place the grid evaluation means
// before it rounds it to single.
inline double exactGridCoordinate(int index, double side, int divisions) {
  return static_cast<double>(index) * side / divisions;
}

}  // namespace placas

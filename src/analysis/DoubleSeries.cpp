#include "analysis/DoubleSeries.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>

#include "analysis/DoubleProducts.h"
#include "analysis/LoadCoefficients.h"
#include "model/LoadKind.h"

namespace placas {

namespace {

constexpr double kTruePi = std::numbers::pi;

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using MatrixMap = Eigen::Map<Matrix>;
using ConstMatrixMap = Eigen::Map<const Matrix>;

// sin(pi t) and cos(pi t) of t = k * u, the product reduced by whole turns before pi multiplies
// it: k * u is split exactly into its rounded value and the rounding error, the value reduced
// modulo 2 (exactly), so that a high index loses nothing to the size of its angle.
struct SineCosine {
  double sine, cosine;
};
SineCosine sineCosinePi(double k, double u) {
  const double product = k * u;
  const double error = std::fma(k, u, -product);
  double turns = std::fmod(product, 2.0);  // exact
  if (turns > 1) turns -= 2;               // exact: turns lies in (1, 2)
  if (turns < -1) turns += 2;
  const double angle = (turns + error) * kTruePi;
  return {std::sin(angle), std::cos(angle)};
}

// The indices 1, 1 + step, ... up to `terms`.
std::vector<double> indices(int terms, int step) {
  std::vector<double> list;
  for (int k = 1; k <= terms; k += step) list.push_back(k);
  return list;
}

// q_mn of every load kind is a product f(m) g(n): the factors of one kind over the index lists,
// 0 at the indices its steps skip, the intensity and the constants in f.
struct SeparableCoefficient {
  std::vector<double> alongM, alongN;
};
SeparableCoefficient separableCoefficient(const PlateData& plate, const LoadTable& loads,
                                          LoadKind kind, const std::vector<double>& ms,
                                          const std::vector<double>& ns) {
  const double a = plate.sideA, b = plate.sideB;
  const double load = loads.intensity[caseOf(kind)];
  const double pi2 = kTruePi * kTruePi;
  const auto sine = [](double k, double p, double side) { return sineCosinePi(k, p / side).sine; };
  const auto halfSine = [](double k, double length, double side) {
    return sineCosinePi(k, length / (2 * side)).sine;
  };
  const auto odd = [](double k) { return static_cast<long>(k) % 2 == 1; };
  const SeriesSteps steps = seriesSteps(kind);
  const auto reached = [](double k, float step) {
    return (static_cast<long>(k) - 1) % static_cast<long>(step) == 0;
  };
  SeparableCoefficient c{std::vector<double>(ms.size()), std::vector<double>(ns.size())};
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const double m = ms[i];
    if (!reached(m, steps.stepM)) continue;
    switch (kind) {
      case LoadKind::Repartida:
        c.alongM[i] = 16 * load / (m * pi2);
        break;
      case LoadKind::Rectangular:
        c.alongM[i] = 16 * load * sine(m, loads.rectU, a) * halfSine(m, loads.rectC, a) / (m * pi2);
        break;
      case LoadKind::Lineal:
        c.alongM[i] =
            8 * load * sine(m, loads.lineU, a) * halfSine(m, loads.lineC, a) / (m * b * kTruePi);
        break;
      case LoadKind::Puntual:
        c.alongM[i] = 4 * load * sine(m, loads.pointU, a) / (a * b);
        break;
      case LoadKind::TriangularX:
        c.alongM[i] = 8 * load * (odd(m) ? 1 : -1) / (m * pi2);
        break;
      case LoadKind::TriangularY:
        c.alongM[i] = 8 * load / (m * pi2);
        break;
    }
  }
  for (std::size_t j = 0; j < ns.size(); ++j) {
    const double n = ns[j];
    if (!reached(n, steps.stepN)) continue;
    switch (kind) {
      case LoadKind::Repartida:
      case LoadKind::TriangularX:
        c.alongN[j] = 1 / n;
        break;
      case LoadKind::Rectangular:
        c.alongN[j] = sine(n, loads.rectV, b) * halfSine(n, loads.rectD, b) / n;
        break;
      case LoadKind::Lineal:
        c.alongN[j] = sine(n, loads.lineV, b);
        break;
      case LoadKind::Puntual:
        c.alongN[j] = sine(n, loads.pointV, b);
        break;
      case LoadKind::TriangularY:
        c.alongN[j] = (odd(n) ? 1 : -1) / n;
        break;
    }
  }
  return c;
}

// The grid's quantities in the order of SeriesValues, and which factor each takes along x and
// along y: sines (true) or cosines.
constexpr std::array<bool, kGridCount> kSineAlongX = {true, true, false, false, true, true, true};
constexpr std::array<bool, kGridCount> kSineAlongY = {true, true, false, true, false, true, true};

// The quantities whose sums are negated: the load pushes down, sagging moments are negative.
constexpr std::array<bool, kGridCount> kNegated = {true, true, false, true, true, true, false};

// Rows of one product: fewer, and packing the amplitudes for it costs more than the product.
constexpr std::size_t kBlockRows = 32;

double& quantity(SeriesValues& v, std::size_t g) {
  switch (g) {
    case 0:
      return v.Mx;
    case 1:
      return v.My;
    case 2:
      return v.Mxy;
    case 3:
      return v.Qx;
    case 4:
      return v.Qy;
    case 5:
      return v.w;
    default:
      return v.qf;
  }
}

// Stores quantity g from the sum of its terms, negated where it is: a sum of +0 gives -0, as in
// the single-precision evaluation.
void store(SeriesValues& v, std::size_t g, double sum) {
  quantity(v, g) = kNegated[g] ? -sum : sum;
}

// The values of a series without terms.
SeriesValues noSeries() {
  SeriesValues v;
  for (std::size_t g = 0; g < kGridCount; ++g) store(v, g, 0);
  return v;
}

// The sines and cosines of the indices `ks` at the places `u` (fractions of the side), row p
// for place p.
struct TrigTables {
  Matrix sine, cosine;
};
void fillTrig(TrigTables& t, std::span<const double> us, const std::vector<double>& ks,
              std::size_t first, std::size_t last) {
  for (std::size_t p = first; p < last; ++p) {
    for (std::size_t k = 0; k < ks.size(); ++k) {
      const SineCosine sc = sineCosinePi(ks[k], us[p]);
      t.sine(static_cast<Eigen::Index>(p), static_cast<Eigen::Index>(k)) = sc.sine;
      t.cosine(static_cast<Eigen::Index>(p), static_cast<Eigen::Index>(k)) = sc.cosine;
    }
  }
}

// Work of about this many multiply-adds is worth a worker: less, and waking it costs more than
// it saves (and on a busy machine the slowest worker holds up the whole job).
constexpr double kWorkPerHelper = 2e6;

// How many of the pool's workers `work` multiply-adds are worth.
unsigned helpersFor(WorkerPool* pool, double work) {
  if (pool == nullptr) return 0;
  const double worth = std::floor(work / kWorkPerHelper);
  return static_cast<unsigned>(std::min<double>(pool->capacity(), worth));
}

// Splits `count` items into blocks of at least `smallest`, a few per worker so that uneven
// blocks even out, and runs `task(first, last)` for each on the calling thread and the workers
// that `work` (multiply-adds in all) is worth.
template <typename Task>
void inBlocks(std::size_t count, std::size_t smallest, WorkerPool* pool, double work,
              const Task& task) {
  if (count == 0) return;
  const unsigned helpers = helpersFor(pool, work);
  const std::size_t wanted = (static_cast<std::size_t>(helpers) + 1) * 4;
  const std::size_t size = std::max(smallest, (count + wanted - 1) / wanted);
  const std::size_t blocks = (count + size - 1) / size;
  const auto run = [&](std::size_t block) {
    const std::size_t first = block * size;
    task(first, std::min(count, first + size));
  };
  if (helpers == 0 || blocks == 1) {
    for (std::size_t block = 0; block < blocks; ++block) run(block);
    return;
  }
  pool->forEach(blocks, helpers, run);
}

std::vector<double> fractions(std::span<const double> places, double side) {
  std::vector<double> us(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) us[i] = places[i] / side;
  return us;
}

}  // namespace

CaseWeights singleCase(int loadCase) {
  if (loadCase == 0) return totalOfCases();
  CaseWeights weights{};
  if (loadCase > 0 && loadCase < kCaseCount) weights[loadCase] = 1;
  return weights;
}

CaseWeights totalOfCases() {
  CaseWeights weights{};
  for (int k = 1; k < kCaseCount; ++k) weights[k] = 1;
  return weights;
}

DoubleSeries::DoubleSeries(const PlateData& plate, const LoadTable& loads,
                           const CaseWeights& weights, int terms, WorkerPool* pool)
    : a_(plate.sideA),
      b_(plate.sideB),
      nu_(plate.poisson),
      terms_(std::clamp(terms, 0, kLongestSeries)) {
  // The cases that take part, and the steps of the indices all of them reach together.
  std::vector<LoadKind> kinds;
  int stepM = 2, stepN = 2;
  for (const LoadKind kind : kLoadKinds) {
    const int k = caseOf(kind);
    if (weights[k] == 0 || loads.intensity[k] == 0) continue;
    kinds.push_back(kind);
    const SeriesSteps steps = seriesSteps(kind);
    if (steps.stepM == 1) stepM = 1;
    if (steps.stepN == 1) stepN = 1;
  }
  if (kinds.empty()) return;
  ms_ = indices(terms_, stepM);
  ns_ = indices(terms_, stepN);
  const std::size_t M = ms_.size(), N = ns_.size();
  std::vector<SeparableCoefficient> coefficients;
  for (const LoadKind kind : kinds) {
    coefficients.push_back(separableCoefficient(plate, loads, kind, ms_, ns_));
    for (double& f : coefficients.back().alongM) f *= weights[caseOf(kind)];
  }

  const double a = a_, b = b_, nu = nu_, D = plate.rigidity;
  const double pi = kTruePi, pi2 = pi * pi, pi4 = pi2 * pi2;
  for (auto& table : amplitude_) table.assign(M * N, 0);
  // The sums along the edges y = const and at the corners, by row of m, each row's own so that
  // the rows can be worked apart.
  std::vector<double> nearY(M), farY(M);
  std::vector<std::array<double, 5>> rowSums(M);  // four corners, the series' load
  // (-1)^k, the cosine of k pi on the far edges.
  const auto farCosine = [](double k) { return static_cast<long>(k) % 2 == 0 ? 1.0 : -1.0; };
  // The integral of sin(k pi s / side) over the side: 2 side / (k pi) for odd k, 0 for even.
  const auto sineIntegral = [pi](double k, double side) {
    return static_cast<long>(k) % 2 == 1 ? 2 * side / (k * pi) : 0.0;
  };

  // A term's amplitudes take some thirty operations, a sine some twenty multiply-adds' time.
  const double tableWork = 30.0 * static_cast<double>(M) * static_cast<double>(N);
  inBlocks(M, 8, pool, tableWork, [&](std::size_t firstRow, std::size_t lastRow) {
    for (std::size_t mi = firstRow; mi < lastRow; ++mi) {
      const double m = ms_[mi];
      std::array<double, 5>& sums = rowSums[mi];
      for (std::size_t ni = 0; ni < N; ++ni) {
        const double n = ns_[ni];
        double q = 0;
        for (const SeparableCoefficient& c : coefficients) q += c.alongM[mi] * c.alongN[ni];
        if (q == 0) continue;
        const double mm = m * m / (a * a), nn = n * n / (b * b);
        const double X = mm + nn;
        const double Y = q / (X * X);
        const std::size_t at = mi * N + ni;
        amplitude_[0][at] = (mm + nu * nn) * Y / pi2;
        amplitude_[1][at] = (nu * mm + nn) * Y / pi2;
        amplitude_[2][at] = (1 - nu) * m * n * Y / (a * b * pi2);
        amplitude_[3][at] = m / (X * a) * q / pi;
        amplitude_[4][at] = n / (X * b) * q / pi;
        amplitude_[5][at] = Y / (D * pi4);
        amplitude_[6][at] = q;
        // The Kirchhoff reaction Qx - dMxy/dy on x = const, Qy - dMxy/dx on y = const (the
        // design values' derivation); the support pushes against the load on x = 0 and y = 0
        // and the other way on the far edges, where the cosine is (-1)^k.
        // (On x = const, summed by column below.)
        const double alongY = q * n / (b * X) * (1 + (1 - nu) * mm / X) / pi;
        nearY[mi] += alongY;
        farY[mi] -= alongY * farCosine(n);
        // The corner force is the jump of the twisting moment, 2 Mxy, held down at every
        // corner of a uniformly loaded plate: its sign goes with the product of the corner's
        // cosines.
        const double corner = 2 * amplitude_[2][at];
        sums[0] += corner;
        sums[1] -= corner * farCosine(m);
        sums[2] -= corner * farCosine(n);
        sums[3] += corner * farCosine(m) * farCosine(n);
        sums[4] += q * sineIntegral(m, a) * sineIntegral(n, b);
      }
    }
  });

  // The edges x = const by column of n, Qx's amplitude times 1 + (1 - nu) n^2 / (b^2 X); then
  // the rows' sums in the order of m: the same sums whatever the blocks were.
  edgeAmplitude_[kEdgeX0].assign(N, 0);
  edgeAmplitude_[kEdgeXa].assign(N, 0);
  inBlocks(N, 8, pool, tableWork / 3, [&](std::size_t firstColumn, std::size_t lastColumn) {
    for (std::size_t ni = firstColumn; ni < lastColumn; ++ni) {
      const double nn = ns_[ni] * ns_[ni] / (b * b);
      double near = 0, far = 0;
      for (std::size_t mi = 0; mi < M; ++mi) {
        const double Qx = amplitude_[3][mi * N + ni];
        if (Qx == 0) continue;
        const double X = ms_[mi] * ms_[mi] / (a * a) + nn;
        const double alongX = Qx * (1 + (1 - nu) * nn / X);
        near += alongX;
        far -= alongX * farCosine(ms_[mi]);
      }
      edgeAmplitude_[kEdgeX0][ni] = near;
      edgeAmplitude_[kEdgeXa][ni] = far;
    }
  });
  edgeAmplitude_[kEdgeY0] = nearY;
  edgeAmplitude_[kEdgeYb] = farY;
  for (std::size_t mi = 0; mi < M; ++mi) {
    for (std::size_t c = 0; c < 4; ++c) corners_[c] += rowSums[mi][c];
    seriesLoad_ += rowSums[mi][4];
  }
  for (std::size_t ni = 0; ni < N; ++ni)
    edgeLoad_ +=
        (edgeAmplitude_[kEdgeX0][ni] + edgeAmplitude_[kEdgeXa][ni]) * sineIntegral(ns_[ni], b);
  for (std::size_t mi = 0; mi < M; ++mi)
    edgeLoad_ +=
        (edgeAmplitude_[kEdgeY0][mi] + edgeAmplitude_[kEdgeYb][mi]) * sineIntegral(ms_[mi], a);
}

std::vector<SeriesValues> DoubleSeries::onGrid(std::span<const double> xs,
                                               std::span<const double> ys, WorkerPool* pool) const {
  std::vector<SeriesValues> out;
  out.reserve(xs.size() * ys.size());
  onGridInBands(xs, ys, pool,
                [&out](std::size_t, std::size_t, std::span<const SeriesValues> values) {
                  out.insert(out.end(), values.begin(), values.end());
                });
  return out;
}

void DoubleSeries::onGridInBands(std::span<const double> xs, std::span<const double> ys,
                                 WorkerPool* pool, const GridBand& band) const {
  const std::size_t P = xs.size(), Q = ys.size(), M = ms_.size(), N = ns_.size();
  if (P == 0) return;
  if (M == 0 || N == 0 || Q == 0) {
    const std::vector<SeriesValues> none(P * Q, noSeries());
    band(0, P, none);
    return;
  }

  const std::vector<double> us = fractions(xs, a_), vs = fractions(ys, b_);
  const auto rowsOf = [](std::size_t count, std::size_t columns) {
    return Matrix(static_cast<Eigen::Index>(count), static_cast<Eigen::Index>(columns));
  };
  TrigTables tx{rowsOf(P, M), rowsOf(P, M)}, ty{rowsOf(Q, N), rowsOf(Q, N)};
  const double trigWork = 40.0 * static_cast<double>(P * M + Q * N);
  inBlocks(P + Q, 16, pool, trigWork, [&](std::size_t first, std::size_t last) {
    if (first < P) fillTrig(tx, us, ms_, first, std::min(last, P));
    if (last > P) fillTrig(ty, vs, ns_, std::max(first, P) - P, last - P);
  });

  // A band's work is one product for each quantity and block of rows: blocks large enough that
  // packing the amplitudes costs little beside the product, and enough of them in a band to keep
  // every worker busy.
  const double productWork = static_cast<double>(kGridCount) * static_cast<double>(P) *
                             static_cast<double>(N) * static_cast<double>(M + Q);
  const unsigned helpers = helpersFor(pool, productWork);
  const std::size_t workers = helpers + 1;
  const std::size_t blockRows = std::clamp<std::size_t>(P * kGridCount / (3 * workers), 8, 64);
  const std::size_t blocksPerBand = (3 * workers + kGridCount - 1) / kGridCount;
  const std::size_t bandRows = std::max(blockRows * blocksPerBand, (P + 7) / 8);
  std::vector<SeriesValues> values;
  for (std::size_t bandFirst = 0; bandFirst < P; bandFirst += bandRows) {
    const std::size_t bandLast = std::min(P, bandFirst + bandRows);
    const std::size_t blocks = (bandLast - bandFirst + blockRows - 1) / blockRows;
    values.assign((bandLast - bandFirst) * Q, SeriesValues{});
    const auto product = [&](std::size_t item) {
      const std::size_t g = item % kGridCount;
      const std::size_t first = (item / kGridCount) * blockRows;
      const std::size_t rows = std::min(blockRows, bandLast - bandFirst - first);
      const Matrix& alongX = kSineAlongX[g] ? tx.sine : tx.cosine;
      const Matrix& alongY = kSineAlongY[g] ? ty.sine : ty.cosine;
      std::vector<double> block(rows * Q);
      separableProduct({.x = alongX.data() + (bandFirst + first) * M,
                        .rows = rows,
                        .m = M,
                        .a = amplitude_[g].data(),
                        .n = N,
                        .y = alongY.data(),
                        .q = Q,
                        .out = block.data()},
                       kernel_);
      for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < Q; ++j) store(values[(first + i) * Q + j], g, block[i * Q + j]);
    };
    const std::size_t items = blocks * kGridCount;
    if (helpers == 0) {
      for (std::size_t item = 0; item < items; ++item) product(item);
    } else {
      pool->forEach(items, helpers, product);
    }
    band(bandFirst, bandLast, values);
  }
}

std::vector<SeriesValues> DoubleSeries::at(std::span<const PlatePoint> points,
                                           WorkerPool* pool) const {
  const std::size_t P = points.size(), M = ms_.size(), N = ns_.size();
  std::vector<SeriesValues> out(P, noSeries());
  if (M == 0 || N == 0 || P == 0) return out;

  const double pointWork = static_cast<double>(kGridCount + 4) * static_cast<double>(P) *
                           static_cast<double>(M) * static_cast<double>(N);
  inBlocks(P, kBlockRows, pool, pointWork, [&](std::size_t first, std::size_t last) {
    const std::size_t rows = last - first;
    std::vector<double> us(rows), vs(rows);
    for (std::size_t p = 0; p < rows; ++p) {
      us[p] = points[first + p].x / a_;
      vs[p] = points[first + p].y / b_;
    }
    const auto R = static_cast<Eigen::Index>(rows);
    const auto EM = static_cast<Eigen::Index>(M), EN = static_cast<Eigen::Index>(N);
    TrigTables tx{Matrix(R, EM), Matrix(R, EM)}, ty{Matrix(R, EN), Matrix(R, EN)};
    fillTrig(tx, us, ms_, 0, rows);
    fillTrig(ty, vs, ns_, 0, rows);
    Matrix partial(R, EN);
    for (std::size_t g = 0; g < kGridCount; ++g) {
      const ConstMatrixMap A(amplitude_[g].data(), EM, EN);
      partial.noalias() = (kSineAlongX[g] ? tx.sine : tx.cosine) * A;
      const Matrix& alongY = kSineAlongY[g] ? ty.sine : ty.cosine;
      for (Eigen::Index p = 0; p < R; ++p)
        store(out[first + static_cast<std::size_t>(p)], g, partial.row(p).dot(alongY.row(p)));
    }
  });
  return out;
}

std::vector<double> DoubleSeries::edgeReaction(EdgeIndex edge, std::span<const double> s,
                                               WorkerPool* pool) const {
  std::vector<double> out(s.size());
  if (ms_.empty() || ns_.empty()) return out;
  const bool alongY = edge == kEdgeX0 || edge == kEdgeXa;  // s is y on the edges x = const
  const std::vector<double>& along = alongY ? ns_ : ms_;
  const std::vector<double>& amplitude = edgeAmplitude_[edge];
  const double side = alongY ? b_ : a_;
  const double edgeWork = 20.0 * static_cast<double>(s.size() * along.size());
  inBlocks(s.size(), 64, pool, edgeWork, [&](std::size_t first, std::size_t last) {
    for (std::size_t p = first; p < last; ++p) {
      const double u = s[p] / side;
      double sum = 0;
      for (std::size_t k = 0; k < along.size(); ++k)
        sum += amplitude[k] * sineCosinePi(along[k], u).sine;
      out[p] = sum;
    }
  });
  return out;
}

std::array<double, 4> DoubleSeries::cornerForces() const {
  return corners_;
}

}  // namespace placas

#include "analysis/DoubleSeries.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "analysis/DoubleProducts.h"
#include "analysis/LoadCoefficients.h"
#include "model/LoadKind.h"

namespace placas {

namespace {

using doubleDouble::accumulate;
using doubleDouble::Double2;
using doubleDouble::gathered;
using doubleDouble::kPi;
using doubleDouble::quotient;
using doubleDouble::rounded;
using doubleDouble::SineCosine2;
using doubleDouble::withSign;

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ConstMatrixMap = Eigen::Map<const Matrix>;

// The indices 1, 1 + step, ... up to `terms`.
std::vector<double> indices(int terms, int step) {
  std::vector<double> list;
  for (int k = 1; k <= terms; k += step) list.push_back(k);
  return list;
}

// sin and cos of k pi u for k = 1, 1 + step, ... (`count` of them), each handed to
// `take(position, value)`: the first from u, the others by turning by step pi u, in
// double-double, whose error grows by some 2^-104 a turn. Exact whole and half turns (u = 0, 1/2,
// 1) stay exact: their sines 0, their cosines +-1.
template <typename Take>
void multiplesOf(Double2 u, int step, std::size_t count, const Take& take) {
  SineCosine2 at = doubleDouble::sineCosinePi(u);
  const SineCosine2 by = step == 1 ? at : doubleDouble::sineCosinePi(u * static_cast<double>(step));
  for (std::size_t k = 0; k < count; ++k) {
    take(k, at);
    if (k + 1 < count) at = doubleDouble::rotated(at, by);
  }
}

std::vector<Double2> sinesOf(Double2 u, int step, std::size_t count) {
  std::vector<Double2> sines(count);
  multiplesOf(u, step, count, [&](std::size_t k, const SineCosine2& v) { sines[k] = v.sine; });
  return sines;
}

// The grid's quantities in the order of SeriesValues, and which factor each takes along x and
// along y: sines (true) or cosines.
constexpr std::array<bool, kGridCount> kSineAlongX = {true, true, false, false, true, true, true};
constexpr std::array<bool, kGridCount> kSineAlongY = {true, true, false, true, false, true, true};

// The quantities whose sums are negated: the load pushes down, sagging moments are negative.
constexpr std::array<bool, kGridCount> kNegated = {true, true, false, true, true, true, false};

// The load's own series, qf, is the cases' factors summed along each side: no product.
constexpr std::size_t kLoad = 6;
constexpr std::size_t kProducts = 6;

// Rows of one product: fewer, and packing the amplitudes for it costs more than the product.
constexpr std::size_t kBlockRows = 32;

// The leading terms are those within this share of a table's largest magnitude (to a power of
// two): the rest, summed in double, then err by a fraction of a unit in the last place of the
// largest value (measured over every load kind: tests/analysis/DoubleSeriesTest.cpp).
constexpr double kLeadingShare = 1.0 / 256;
// At most this many rows and columns of them. Only where the magnitudes do not fall off (a point
// load's shears) is the block this large: up to 200 terms it holds them all, beyond it the rest
// in double round by a little more than a unit (docs/double.md), and a larger block would cost
// its share of time at every grid point.
constexpr std::size_t kMostLeading = 200;
// The terms made in double-double throughout: those within this share of their quantity's
// largest. The others' roundings, a few units of their own last place, are some 2^-20 of a unit of
// the value's each.
constexpr double kExactShare = 1.0 / (1 << 16);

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

// The sines and cosines of the indices at places along one side, row p for place p: in double
// for the plain products, their low parts for the leading columns, and each case's factors
// summed against the sines (the load's series along that side).
struct SideTables {
  std::size_t count = 0, indices = 0, leading = 0, cases = 0;
  Matrix sine, cosine;                   // count x indices
  std::vector<double> sineLo, cosineLo;  // count x leading
  std::vector<Double2> load;             // count x cases
  // The leading columns again, index-major (leading x count), for the product along y.
  bool transposed = false;
  std::vector<double> sineHiT, sineLoT, cosineHiT, cosineLoT;

  SideTables(std::size_t places, std::size_t k, std::size_t lead, std::size_t caseCount,
             bool byIndex)
      : count(places),
        indices(k),
        leading(lead),
        cases(caseCount),
        sine(static_cast<Eigen::Index>(places), static_cast<Eigen::Index>(k)),
        cosine(static_cast<Eigen::Index>(places), static_cast<Eigen::Index>(k)),
        sineLo(places * lead),
        cosineLo(places * lead),
        load(places * caseCount),
        transposed(byIndex) {
    if (byIndex) {
      for (auto* t : {&sineHiT, &sineLoT, &cosineHiT, &cosineLoT}) t->assign(places * lead, 0);
    }
  }
};

void fillSide(SideTables& t, std::span<const double> places, double side, int step,
              const std::vector<const std::vector<Double2>*>& factors, std::size_t first,
              std::size_t last) {
  std::vector<Double2> sums(t.cases);
  for (std::size_t p = first; p < last; ++p) {
    std::fill(sums.begin(), sums.end(), Double2{});
    const auto row = static_cast<Eigen::Index>(p);
    multiplesOf(quotient(places[p], side), step, t.indices,
                [&](std::size_t k, const SineCosine2& v) {
                  const auto column = static_cast<Eigen::Index>(k);
                  t.sine(row, column) = v.sine.hi;
                  t.cosine(row, column) = v.cosine.hi;
                  if (k < t.leading) {
                    t.sineLo[p * t.leading + k] = v.sine.lo;
                    t.cosineLo[p * t.leading + k] = v.cosine.lo;
                    if (t.transposed) {
                      t.sineHiT[k * t.count + p] = v.sine.hi;
                      t.sineLoT[k * t.count + p] = v.sine.lo;
                      t.cosineHiT[k * t.count + p] = v.cosine.hi;
                      t.cosineLoT[k * t.count + p] = v.cosine.lo;
                    }
                  }
                  for (std::size_t c = 0; c < t.cases; ++c)
                    accumulate(sums[c], (*factors[c])[k] * v.sine);
                });
    for (std::size_t c = 0; c < t.cases; ++c) t.load[p * t.cases + c] = gathered(sums[c]);
  }
}

// The load's series at a point from its sides' sums: the sum over cases of their products.
double loadAt(const SideTables& x, std::size_t i, const SideTables& y, std::size_t j) {
  Double2 sum;
  for (std::size_t c = 0; c < x.cases; ++c)
    accumulate(sum, x.load[i * x.cases + c] * y.load[j * y.cases + c]);
  return rounded(sum);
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

// The series' terms at (m, n) of coefficient q: the six quantities' amplitudes and what the
// edges and corners take from the term, in double (T = double) or double-double.
template <typename T>
struct Term {
  std::array<T, kProducts> amplitude;
  T alongX, alongY;  // the reactions' amplitudes on x = const and on y = const
};

struct Plate {
  double a, b, nu, D;
};

// A term in double, by the formulas' dozen roundings: good enough for the terms far below the
// largest, whose errors then add up to little beside a unit of the value.
Term<double> termOf(const Plate& p, double m, double n, double q) {
  const double pi = std::numbers::pi, pi2 = pi * pi, pi4 = pi2 * pi2;
  const double mm = m * m / (p.a * p.a), nn = n * n / (p.b * p.b);
  const double X = mm + nn;
  const double Y = q / (X * X);
  Term<double> t;
  t.amplitude[0] = (mm + p.nu * nn) * Y / pi2;
  t.amplitude[1] = (p.nu * mm + nn) * Y / pi2;
  t.amplitude[2] = (1 - p.nu) * m * n * Y / (p.a * p.b * pi2);
  t.amplitude[3] = m / (X * p.a) * q / pi;
  t.amplitude[4] = n / (X * p.b) * q / pi;
  t.amplitude[5] = Y / (p.D * pi4);
  // The Kirchhoff reaction Qx - dMxy/dy on x = const, Qy - dMxy/dx on y = const (the design
  // values' derivation).
  t.alongX = t.amplitude[3] * (1 + (1 - p.nu) * nn / X);
  t.alongY = t.amplitude[4] * (1 + (1 - p.nu) * mm / X);
  return t;
}

// The magnitudes of a term that its quantities and reactions are measured by.
constexpr std::size_t kMeasured = kProducts + 2;
std::array<double, kMeasured> magnitudesOf(const Term<double>& t) {
  std::array<double, kMeasured> m{};
  for (std::size_t g = 0; g < kProducts; ++g) m[g] = std::fabs(t.amplitude[g]);
  m[kProducts] = std::fabs(t.alongX);
  m[kProducts + 1] = std::fabs(t.alongY);
  return m;
}

// The terms in double-double, with what the terms share made once: the constants, m^2 / a^2 and
// n^2 / b^2, so that a term takes one division.
class ExactTerms {
 public:
  ExactTerms(const Plate& p, const std::vector<double>& ms, const std::vector<double>& ns,
             std::size_t rows, std::size_t columns)
      : ms_(ms), ns_(ns), nu_(p.nu) {
    const Double2 pi2 = kPi * kPi;
    for (std::size_t mi = 0; mi < rows; ++mi)
      mm_.push_back(Double2{ms[mi] * ms[mi]} / doubleDouble::twoProduct(p.a, p.a));
    for (std::size_t ni = 0; ni < columns; ++ni)
      nn_.push_back(Double2{ns[ni] * ns[ni]} / doubleDouble::twoProduct(p.b, p.b));
    oneMinusNu_ = doubleDouble::twoSum(1, -p.nu);
    byPi2_ = Double2{1} / pi2;
    twist_ = oneMinusNu_ / (doubleDouble::twoProduct(p.a, p.b) * pi2);
    byRigidity_ = Double2{1} / (pi2 * pi2 * p.D);
    byAPi_ = Double2{1} / (kPi * p.a);
    byBPi_ = Double2{1} / (kPi * p.b);
  }
  Term<Double2> at(std::size_t mi, std::size_t ni, Double2 q) const {
    const double m = ms_[mi], n = ns_[ni];
    const Double2 mm = mm_[mi], nn = nn_[ni];
    const Double2 byX = Double2{1} / (mm + nn);
    const Double2 Y = q * byX * byX;
    const Double2 one{1};
    Term<Double2> t;
    t.amplitude[0] = (mm + nn * nu_) * Y * byPi2_;
    t.amplitude[1] = (mm * nu_ + nn) * Y * byPi2_;
    t.amplitude[2] = Y * (m * n) * twist_;
    t.amplitude[3] = q * byX * byAPi_ * m;
    t.amplitude[4] = q * byX * byBPi_ * n;
    t.amplitude[5] = Y * byRigidity_;
    t.alongX = t.amplitude[3] * (one + oneMinusNu_ * nn * byX);
    t.alongY = t.amplitude[4] * (one + oneMinusNu_ * mm * byX);
    return t;
  }

 private:
  const std::vector<double>& ms_;
  const std::vector<double>& ns_;
  double nu_;
  std::vector<Double2> mm_, nn_;
  Double2 oneMinusNu_, byPi2_, twist_, byRigidity_, byAPi_, byBPi_;
};

// A double's binary exponent, biased (0 for zero and the subnormals).
int exponentOf(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return static_cast<int>((bits >> 52) & 0x7ff);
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

namespace {

// q_mn of every load kind is a product f(m) g(n): the factors of one kind over the index lists
// (ms and ns with steps stepM and stepN), 0 at the indices its own steps skip, the intensity,
// the weight and the constants in f; in double-double, with the true pi.
struct KindFactors {
  std::vector<Double2> alongM, alongN;
};
KindFactors factorsOf(const PlateData& plate, const LoadTable& loads, LoadKind kind, double weight,
                      const std::vector<double>& ms, int stepM, const std::vector<double>& ns,
                      int stepN) {
  const double a = plate.sideA, b = plate.sideB;
  const Double2 load = doubleDouble::twoProduct(loads.intensity[caseOf(kind)], weight);
  const Double2 pi2 = kPi * kPi;
  // sin(k pi p / side) over the list.
  const auto sines = [](double p, double side, int step, std::size_t count) {
    return sinesOf(quotient(p, side), step, count);
  };
  const auto odd = [](double k) { return static_cast<long>(k) % 2 == 1; };
  const SeriesSteps steps = seriesSteps(kind);
  const auto reached = [](double k, float step) {
    return (static_cast<long>(k) - 1) % static_cast<long>(step) == 0;
  };
  const std::size_t M = ms.size(), N = ns.size();
  KindFactors c{std::vector<Double2>(M), std::vector<Double2>(N)};
  std::vector<Double2> s1, s2;
  switch (kind) {
    case LoadKind::Rectangular:
      s1 = sines(loads.rectU, a, stepM, M), s2 = sines(loads.rectC, 2 * a, stepM, M);
      break;
    case LoadKind::Lineal:
      s1 = sines(loads.lineU, a, stepM, M), s2 = sines(loads.lineC, 2 * a, stepM, M);
      break;
    case LoadKind::Puntual:
      s1 = sines(loads.pointU, a, stepM, M);
      break;
    default:
      break;
  }
  for (std::size_t i = 0; i < M; ++i) {
    const double m = ms[i];
    if (!reached(m, steps.stepM)) continue;
    switch (kind) {
      case LoadKind::Repartida:
        c.alongM[i] = load * 16 / (pi2 * m);
        break;
      case LoadKind::Rectangular:
        c.alongM[i] = load * 16 * s1[i] * s2[i] / (pi2 * m);
        break;
      case LoadKind::Lineal:
        c.alongM[i] = load * 8 * s1[i] * s2[i] / (kPi * (m * b));
        break;
      case LoadKind::Puntual:
        c.alongM[i] = load * 4 * s1[i] / doubleDouble::twoProduct(a, b);
        break;
      case LoadKind::TriangularX:
        c.alongM[i] = load * (odd(m) ? 8 : -8) / (pi2 * m);
        break;
      case LoadKind::TriangularY:
        c.alongM[i] = load * 8 / (pi2 * m);
        break;
    }
  }
  s1.clear(), s2.clear();
  switch (kind) {
    case LoadKind::Rectangular:
      s1 = sines(loads.rectV, b, stepN, N), s2 = sines(loads.rectD, 2 * b, stepN, N);
      break;
    case LoadKind::Lineal:
      s1 = sines(loads.lineV, b, stepN, N);
      break;
    case LoadKind::Puntual:
      s1 = sines(loads.pointV, b, stepN, N);
      break;
    default:
      break;
  }
  for (std::size_t j = 0; j < N; ++j) {
    const double n = ns[j];
    if (!reached(n, steps.stepN)) continue;
    switch (kind) {
      case LoadKind::Repartida:
      case LoadKind::TriangularX:
        c.alongN[j] = quotient(1, n);
        break;
      case LoadKind::Rectangular:
        c.alongN[j] = s1[j] * s2[j] / n;
        break;
      case LoadKind::Lineal:
      case LoadKind::Puntual:
        c.alongN[j] = s1[j];
        break;
      case LoadKind::TriangularY:
        c.alongN[j] = quotient(odd(n) ? 1 : -1, n);
        break;
    }
  }
  return c;
}

// (-1)^k, the cosine of k pi on the far edges.
double farCosine(double k) {
  return static_cast<long>(k) % 2 == 0 ? 1.0 : -1.0;
}

// The integral of sin(k pi s / side) over the side: 2 side / (k pi) for odd k, 0 for even.
Double2 sineIntegral(double k, double side) {
  return static_cast<long>(k) % 2 == 1 ? Double2{2 * side} / (kPi * k) : Double2{};
}

}  // namespace

DoubleSeries::DoubleSeries(const PlateData& plate, const LoadTable& loads,
                           const CaseWeights& weights, int terms, WorkerPool* pool)
    : a_(plate.sideA),
      b_(plate.sideB),
      nu_(plate.poisson),
      rigidity_(plate.rigidity),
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
  if (kinds.empty() || terms_ == 0) return;
  stepM_ = stepM, stepN_ = stepN;
  ms_ = indices(terms_, stepM);
  ns_ = indices(terms_, stepN);
  const std::size_t M = ms_.size(), N = ns_.size();
  for (const LoadKind kind : kinds) {
    KindFactors f = factorsOf(plate, loads, kind, weights[caseOf(kind)], ms_, stepM, ns_, stepN);
    factors_.push_back({std::move(f.alongM), std::move(f.alongN)});
  }

  const Plate p{a_, b_, nu_, rigidity_};
  for (std::size_t g = 0; g < kProducts; ++g) amplitude_[g].assign(M * N, 0);
  // A term in double takes some forty operations, twice; in double-double ten times more.
  const double tableWork = 80.0 * static_cast<double>(M) * static_cast<double>(N);
  // The terms within kExactShare of their quantity's (or reaction's) largest are made in
  // double-double and their amplitudes rounded once, so that the plain products' terms err by no
  // more than half a unit each: a point load's terms, which do not fall off, would otherwise add
  // the formulas' roundings up to several units of the value. The others are made in double.
  // The edges' and corners' sums take the terms so made, in double-double: on y = const by row of
  // m, with the corners; on x = const by column of n, each chunk of rows its own sums, added in
  // the order of the chunks (the same sums whatever the workers). The support pushes against the
  // load on x = 0 and y = 0 and the other way on the far edges, where the cosine is (-1)^k. The
  // corner force is the jump of the twisting moment, 2 Mxy, held down at every corner of a
  // uniformly loaded plate: its sign goes with the product of the corner's cosines.
  const std::size_t chunkRows = std::max<std::size_t>(8, M / 64);
  const std::size_t chunks = (M + chunkRows - 1) / chunkRows;
  const auto inChunks = [&](double work, const auto& task) {
    const unsigned helpers = helpersFor(pool, work);
    if (helpers == 0) {
      for (std::size_t k = 0; k < chunks; ++k) task(k);
    } else {
      pool->forEach(chunks, helpers, task);
    }
  };
  const auto qOf = [&](std::size_t mi, std::size_t ni) {
    double q = 0;
    for (const CaseFactors& f : factors_) q += f.alongM[mi].hi * f.alongN[ni].hi;
    return q;
  };
  std::vector<std::array<double, kMeasured>> chunkLargest(chunks);
  inChunks(tableWork, [&](std::size_t k) {
    std::array<double, kMeasured>& largest = chunkLargest[k];
    largest.fill(0);
    for (std::size_t mi = k * chunkRows; mi < std::min(M, (k + 1) * chunkRows); ++mi) {
      for (std::size_t ni = 0; ni < N; ++ni) {
        const double q = qOf(mi, ni);
        if (q == 0) continue;
        const std::array<double, kMeasured> m = magnitudesOf(termOf(p, ms_[mi], ns_[ni], q));
        for (std::size_t g = 0; g < kMeasured; ++g) largest[g] = std::max(largest[g], m[g]);
      }
    }
  });
  std::array<double, kMeasured> exactFrom{};
  for (const auto& largest : chunkLargest)
    for (std::size_t g = 0; g < kMeasured; ++g)
      exactFrom[g] = std::max(exactFrom[g], largest[g] * kExactShare);

  const ExactTerms exact(p, ms_, ns_, M, N);
  std::vector<Double2> nearY(M), farY(M);
  std::vector<std::array<Double2, 4>> rowCorners(M);
  std::vector<std::vector<Double2>> chunkNearX(chunks), chunkFarX(chunks);
  inChunks(tableWork, [&](std::size_t k) {
    std::vector<Double2>& nearX = chunkNearX[k];
    std::vector<Double2>& farX = chunkFarX[k];
    nearX.assign(N, Double2{});
    farX.assign(N, Double2{});
    for (std::size_t mi = k * chunkRows; mi < std::min(M, (k + 1) * chunkRows); ++mi) {
      const double m = ms_[mi];
      std::array<Double2, 4>& c = rowCorners[mi];
      for (std::size_t ni = 0; ni < N; ++ni) {
        const double q = qOf(mi, ni);
        if (q == 0) continue;
        const Term<double> plain = termOf(p, m, ns_[ni], q);
        const std::array<double, kMeasured> magnitude = magnitudesOf(plain);
        bool large = false;
        for (std::size_t g = 0; g < kMeasured; ++g) large = large || magnitude[g] >= exactFrom[g];
        Term<Double2> t;
        if (large) {
          Double2 qq;
          for (const CaseFactors& f : factors_) qq = qq + f.alongM[mi] * f.alongN[ni];
          t = exact.at(mi, ni, qq);
        } else {
          for (std::size_t g = 0; g < kProducts; ++g) t.amplitude[g] = Double2{plain.amplitude[g]};
          t.alongX = Double2{plain.alongX};
          t.alongY = Double2{plain.alongY};
        }
        for (std::size_t g = 0; g < kProducts; ++g)
          amplitude_[g][mi * N + ni] = rounded(t.amplitude[g]);
        const double n = ns_[ni];
        accumulate(nearY[mi], t.alongY);
        accumulate(farY[mi], withSign(t.alongY, -farCosine(n)));
        accumulate(nearX[ni], t.alongX);
        accumulate(farX[ni], withSign(t.alongX, -farCosine(m)));
        const Double2 corner = withSign(t.amplitude[2], 2);
        accumulate(c[0], corner);
        accumulate(c[1], withSign(corner, -farCosine(m)));
        accumulate(c[2], withSign(corner, -farCosine(n)));
        accumulate(c[3], withSign(corner, farCosine(m) * farCosine(n)));
      }
      nearY[mi] = gathered(nearY[mi]);
      farY[mi] = gathered(farY[mi]);
      for (Double2& corner : c) corner = gathered(corner);
    }
    for (std::size_t ni = 0; ni < N; ++ni) {
      nearX[ni] = gathered(nearX[ni]);
      farX[ni] = gathered(farX[ni]);
    }
  });
  std::vector<Double2> nearX(N), farX(N);
  for (std::size_t k = 0; k < chunks; ++k) {
    for (std::size_t ni = 0; ni < N; ++ni) {
      nearX[ni] = nearX[ni] + chunkNearX[k][ni];
      farX[ni] = farX[ni] + chunkFarX[k][ni];
    }
  }
  edgeAmplitude_[kEdgeX0] = nearX;
  edgeAmplitude_[kEdgeXa] = farX;
  edgeAmplitude_[kEdgeY0] = nearY;
  edgeAmplitude_[kEdgeYb] = farY;
  std::array<Double2, 4> corners{};
  for (std::size_t mi = 0; mi < M; ++mi)
    for (std::size_t c = 0; c < 4; ++c) corners[c] = corners[c] + rowCorners[mi][c];
  for (std::size_t c = 0; c < 4; ++c) corners_[c] = rounded(corners[c]);
  // The load the series carries, the integral of qf: each case's factors integrated apart.
  const double a = a_, b = b_;
  Double2 load, edges;
  for (const CaseFactors& c : factors_) {
    Double2 alongM, alongN;
    for (std::size_t mi = 0; mi < M; ++mi)
      alongM = alongM + c.alongM[mi] * sineIntegral(ms_[mi], a);
    for (std::size_t ni = 0; ni < N; ++ni)
      alongN = alongN + c.alongN[ni] * sineIntegral(ns_[ni], b);
    load = load + alongM * alongN;
  }
  for (std::size_t ni = 0; ni < N; ++ni)
    edges = edges + (nearX[ni] + farX[ni]) * sineIntegral(ns_[ni], b);
  for (std::size_t mi = 0; mi < M; ++mi)
    edges = edges + (nearY[mi] + farY[mi]) * sineIntegral(ms_[mi], a);
  seriesLoad_ = rounded(load);
  edgeLoad_ = rounded(edges);
  chooseLeadingTerms(pool);
}

// Each table's leading block: the first rows and columns that hold every term within
// kLeadingShare of the table's largest. Their amplitudes are made again in double-double and
// taken out of the plain table.
void DoubleSeries::chooseLeadingTerms(WorkerPool* pool) {
  const std::size_t M = ms_.size(), N = ns_.size();
  const auto choose = [&](std::size_t g) {
    const std::vector<double>& table = amplitude_[g];
    double largest = 0;
    for (const double v : table) largest = std::max(largest, std::fabs(v));
    if (largest == 0) return;
    const int lowest = exponentOf(largest * kLeadingShare);
    std::size_t rows = 0, columns = 0;
    for (std::size_t mi = 0; mi < M; ++mi) {
      for (std::size_t ni = 0; ni < N; ++ni) {
        if (exponentOf(table[mi * N + ni]) < lowest) continue;
        rows = std::max(rows, mi + 1);
        columns = std::max(columns, ni + 1);
      }
    }
    leading_[g].rows = std::min(rows, kMostLeading);
    leading_[g].columns = std::min(columns, kMostLeading);
  };
  const double scanWork = 3.0 * static_cast<double>(M * N);
  if (helpersFor(pool, kProducts * scanWork) > 0) {
    pool->forEach(kProducts, static_cast<unsigned>(std::min<std::size_t>(pool->capacity(), 5)),
                  choose);
  } else {
    for (std::size_t g = 0; g < kProducts; ++g) choose(g);
  }
  for (const Leading& l : leading_) {
    leadingRows_ = std::max(leadingRows_, l.rows);
    leadingColumns_ = std::max(leadingColumns_, l.columns);
  }
  for (Leading& l : leading_) {
    l.hi.assign(l.rows * l.columns, 0);
    l.lo.assign(l.rows * l.columns, 0);
  }
  const ExactTerms exact({a_, b_, nu_, rigidity_}, ms_, ns_, leadingRows_, leadingColumns_);
  const double work = 400.0 * static_cast<double>(leadingRows_ * leadingColumns_);
  inBlocks(leadingRows_, 4, pool, work, [&](std::size_t firstRow, std::size_t lastRow) {
    for (std::size_t mi = firstRow; mi < lastRow; ++mi) {
      for (std::size_t ni = 0; ni < leadingColumns_; ++ni) {
        Double2 q;
        for (const CaseFactors& c : factors_) q = q + c.alongM[mi] * c.alongN[ni];
        if (q.hi == 0) continue;
        const Term<Double2> t = exact.at(mi, ni, q);
        for (std::size_t g = 0; g < kProducts; ++g) {
          Leading& l = leading_[g];
          if (mi >= l.rows || ni >= l.columns) continue;
          l.hi[mi * l.columns + ni] = t.amplitude[g].hi;
          l.lo[mi * l.columns + ni] = t.amplitude[g].lo;
          amplitude_[g][mi * N + ni] = 0;
        }
      }
    }
  });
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

namespace {

std::vector<const std::vector<Double2>*> factorLists(const auto& factors, bool alongM) {
  std::vector<const std::vector<Double2>*> lists;
  for (const auto& c : factors) lists.push_back(alongM ? &c.alongM : &c.alongN);
  return lists;
}

}  // namespace

void DoubleSeries::onGridInBands(std::span<const double> xs, std::span<const double> ys,
                                 WorkerPool* pool, const GridBand& band) const {
  const std::size_t P = xs.size(), Q = ys.size(), M = ms_.size(), N = ns_.size();
  if (P == 0) return;
  if (M == 0 || N == 0 || Q == 0) {
    const std::vector<SeriesValues> none(P * Q, noSeries());
    band(0, P, none);
    return;
  }

  const std::size_t C = factors_.size();
  SideTables tx(P, M, leadingRows_, C, false), ty(Q, N, leadingColumns_, C, true);
  const auto alongM = factorLists(factors_, true), alongN = factorLists(factors_, false);
  // A place's sines take some hundred operations an index.
  const double trigWork = 100.0 * static_cast<double>(P * M + Q * N) * (1 + C / 4.0);
  inBlocks(P + Q, 16, pool, trigWork, [&](std::size_t first, std::size_t last) {
    if (first < P) fillSide(tx, xs, a_, stepM_, alongM, first, std::min(last, P));
    if (last > P) fillSide(ty, ys, b_, stepN_, alongN, std::max(first, P) - P, last - P);
  });

  // A band's work is one product for each quantity and block of rows: blocks large enough that
  // packing the amplitudes costs little beside the product, and enough of them in a band to keep
  // every worker busy.
  double leadingWork = 0;
  for (const Leading& l : leading_)
    leadingWork += 15.0 * static_cast<double>(P) * static_cast<double>(l.columns) *
                   static_cast<double>(l.rows + Q);
  const double productWork = static_cast<double>(kProducts) * static_cast<double>(P) *
                                 static_cast<double>(N) * static_cast<double>(M + Q) +
                             leadingWork;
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
      const std::size_t row0 = bandFirst + first;
      if (g == kLoad) {
        for (std::size_t i = 0; i < rows; ++i)
          for (std::size_t j = 0; j < Q; ++j)
            store(values[(first + i) * Q + j], g, loadAt(tx, row0 + i, ty, j));
        return;
      }
      const bool sx = kSineAlongX[g], sy = kSineAlongY[g];
      std::vector<double> block(rows * Q);
      separableProduct({.x = (sx ? tx.sine : tx.cosine).data() + row0 * M,
                        .rows = rows,
                        .m = M,
                        .a = amplitude_[g].data(),
                        .n = N,
                        .y = (sy ? ty.sine : ty.cosine).data(),
                        .q = Q,
                        .out = block.data()},
                       kernel_);
      const Leading& l = leading_[g];
      if (l.rows > 0 && l.columns > 0) {
        leadingTermsProduct({.xHi = (sx ? tx.sine : tx.cosine).data() + row0 * M,
                             .xLo = (sx ? tx.sineLo : tx.cosineLo).data() + row0 * tx.leading,
                             .rows = rows,
                             .xHiStride = M,
                             .xLoStride = tx.leading,
                             .aHi = l.hi.data(),
                             .aLo = l.lo.data(),
                             .km = l.rows,
                             .kn = l.columns,
                             .yHi = (sy ? ty.sineHiT : ty.cosineHiT).data(),
                             .yLo = (sy ? ty.sineLoT : ty.cosineLoT).data(),
                             .q = Q,
                             .yStride = Q,
                             .out = block.data()},
                            kernel_);
      }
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

  const std::size_t C = factors_.size();
  const auto alongM = factorLists(factors_, true), alongN = factorLists(factors_, false);
  const double pointWork = static_cast<double>(kGridCount + 4) * static_cast<double>(P) *
                           static_cast<double>(M) * static_cast<double>(N);
  inBlocks(P, kBlockRows, pool, pointWork, [&](std::size_t first, std::size_t last) {
    const std::size_t rows = last - first;
    std::vector<double> xs(rows), ys(rows);
    for (std::size_t p = 0; p < rows; ++p) {
      xs[p] = points[first + p].x;
      ys[p] = points[first + p].y;
    }
    SideTables tx(rows, M, leadingRows_, C, false), ty(rows, N, leadingColumns_, C, false);
    fillSide(tx, xs, a_, stepM_, alongM, 0, rows);
    fillSide(ty, ys, b_, stepN_, alongN, 0, rows);
    const auto R = static_cast<Eigen::Index>(rows);
    const auto EM = static_cast<Eigen::Index>(M), EN = static_cast<Eigen::Index>(N);
    Matrix partial(R, EN);
    for (std::size_t g = 0; g < kProducts; ++g) {
      const bool sx = kSineAlongX[g], sy = kSineAlongY[g];
      const ConstMatrixMap A(amplitude_[g].data(), EM, EN);
      partial.noalias() = (sx ? tx.sine : tx.cosine) * A;
      const Matrix& alongY = sy ? ty.sine : ty.cosine;
      const Leading& l = leading_[g];
      for (std::size_t p = 0; p < rows; ++p) {
        const auto row = static_cast<Eigen::Index>(p);
        double value = partial.row(row).dot(alongY.row(row));
        if (l.rows > 0 && l.columns > 0) {
          leadingTermsProduct({.xHi = (sx ? tx.sine : tx.cosine).data() + p * M,
                               .xLo = (sx ? tx.sineLo : tx.cosineLo).data() + p * tx.leading,
                               .rows = 1,
                               .xHiStride = M,
                               .xLoStride = tx.leading,
                               .aHi = l.hi.data(),
                               .aLo = l.lo.data(),
                               .km = l.rows,
                               .kn = l.columns,
                               .yHi = alongY.data() + p * N,
                               .yLo = (sy ? ty.sineLo : ty.cosineLo).data() + p * ty.leading,
                               .q = 1,
                               .yStride = 1,
                               .out = &value},
                              kernel_);
        }
        store(out[first + p], g, value);
      }
    }
    for (std::size_t p = 0; p < rows; ++p) store(out[first + p], kLoad, loadAt(tx, p, ty, p));
  });
  return out;
}

std::vector<double> DoubleSeries::edgeReaction(EdgeIndex edge, std::span<const double> s,
                                               WorkerPool* pool) const {
  std::vector<double> out(s.size());
  if (ms_.empty() || ns_.empty()) return out;
  const bool alongY = runsAlongY(edge);  // s is y on the edges x = const
  const std::vector<Double2>& amplitude = edgeAmplitude_[edge];
  const double side = alongY ? b_ : a_;
  const int step = alongY ? stepN_ : stepM_;
  const double edgeWork = 100.0 * static_cast<double>(s.size() * amplitude.size());
  inBlocks(s.size(), 64, pool, edgeWork, [&](std::size_t first, std::size_t last) {
    for (std::size_t p = first; p < last; ++p) {
      Double2 sum;
      multiplesOf(
          quotient(s[p], side), step, amplitude.size(),
          [&](std::size_t k, const SineCosine2& v) { accumulate(sum, amplitude[k] * v.sine); });
      out[p] = rounded(sum);
    }
  });
  return out;
}

std::array<double, 4> DoubleSeries::cornerForces() const {
  return corners_;
}

}  // namespace placas

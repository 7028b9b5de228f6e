#include "analysis/TrueExtremes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <span>

#include "analysis/DoubleEvaluation.h"
#include "analysis/DoubleSeries.h"
#include "model/LoadKind.h"

namespace placas {

namespace {

constexpr std::size_t kQuantityCount = kPlateQuantities.size();
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// The search ends when its step is below this share of the side: the place is then known to it.
constexpr double kPlaceShare = 1.0 / 1000;
// A value with twice the terms further than this share of the largest magnitude has not converged.
constexpr double kConvergenceShare = 0.01;
// The nodes each extreme starts from, and how far apart (in steps of the finer grid, at least
// two) two of them must be to count as different places.
constexpr std::size_t kStartingNodes = 3;
constexpr int kApartShare = 20;  // a twentieth of the side
// Enough for any search that moves one step at a time from its node: it never needs many.
constexpr int kLongestSearch = 60;
// A rectangle of side h needs terms of wavelength well below h: this many per side over h.
constexpr double kTermsPerSpan = 10;
constexpr int kLongestSpreadSeries = 999;

using PlateValues = std::array<double, kQuantityCount>;

PlateValues plateValuesOf(const SeriesValues& v) {
  const DesignMomentsInDouble d = designMomentsInDouble(v.Mx, v.My, v.Mxy);
  return {v.Mx, v.My, v.Mxy, v.Qx, v.Qy, v.w, d.M1, d.M2, d.MxInf, d.MyInf, d.MxSup, d.MySup};
}

SeriesValues sum(const SeriesValues& p, const SeriesValues& q) {
  return {p.Mx + q.Mx, p.My + q.My, p.Mxy + q.Mxy, p.Qx + q.Qx,
          p.Qy + q.Qy, p.w + q.w,   p.qf + q.qf};
}

// Whether `candidate` is a better extreme than `held`; no number is never better.
bool better(double candidate, double held, bool highest) {
  if (std::isnan(candidate)) return false;
  if (std::isnan(held)) return true;
  return highest ? candidate > held : candidate < held;
}

struct Node {
  int i = 0, j = 0;
  double value = kNoValue;
};

// The best few nodes of one extreme, each `apart` steps or more from the others: a node near a
// kept one takes its place only when better, so that a broad peak keeps one node.
class BestNodes {
 public:
  BestNodes(bool highest, int apart) : highest_(highest), apart_(apart) {}

  void offer(int i, int j, double value) {
    if (std::isnan(value)) return;
    for (Node& node : nodes_) {
      if (std::abs(node.i - i) > apart_ || std::abs(node.j - j) > apart_) continue;
      if (better(value, node.value, highest_)) {
        node = {i, j, value};
        order();
      }
      return;
    }
    if (nodes_.size() < kStartingNodes) {
      nodes_.push_back({i, j, value});
    } else if (better(value, nodes_.back().value, highest_)) {
      nodes_.back() = {i, j, value};
    } else {
      return;
    }
    order();
  }
  const std::vector<Node>& nodes() const { return nodes_; }

 private:
  void order() {
    std::stable_sort(nodes_.begin(), nodes_.end(), [this](const Node& p, const Node& q) {
      return better(p.value, q.value, highest_);
    });
  }
  bool highest_;
  int apart_;
  std::vector<Node> nodes_;
};

// The offset of a parabola's vertex through values at -1, 0 and 1 from the middle one, which is
// the best of the three: within half a step, 0 where they do not bend the right way.
double vertexOffset(double before, double middle, double after, bool highest) {
  const double bend = before - 2 * middle + after;
  if (!std::isfinite(bend) || bend == 0 || (highest ? bend > 0 : bend < 0)) return 0;
  return std::clamp((before - after) / (2 * bend), -0.5, 0.5);
}

// The result of one search: where it ended and the value there.
struct Found {
  double x = 0, y = 0, value = kNoValue;
};

// Climbs from (x, y) with steps hx, hy over a 3 x 3 stencil of `valuesAt` (which gives the nine
// values, x varying slowest): to the best neighbour while there is one, else to the stencil's
// parabolic vertex with a step four times shorter, until the steps are below `doneX`, `doneY`.
// A side of no length (an edge's line) keeps its single place.
Found climb(double x, double y, double hx, double hy, double a, double b, double doneX,
            double doneY, bool highest,
            const std::function<std::array<double, 9>(const std::array<double, 3>&,
                                                      const std::array<double, 3>&)>& valuesAt) {
  Found found{x, y, kNoValue};
  for (int step = 0; step < kLongestSearch; ++step) {
    const std::array<double, 3> xs = {std::max(0.0, x - hx), x, std::min(a, x + hx)};
    const std::array<double, 3> ys = {std::max(0.0, y - hy), y, std::min(b, y + hy)};
    const std::array<double, 9> v = valuesAt(xs, ys);
    std::size_t best = 4;  // the centre keeps ties
    for (std::size_t p = 0; p < v.size(); ++p)
      if (better(v[p], v[best], highest)) best = p;
    found = {xs[best / 3], ys[best % 3], v[best]};
    if (best != 4) {
      x = found.x;
      y = found.y;
      continue;
    }
    if (hx <= doneX && hy <= doneY) break;
    const double dx = vertexOffset(v[1], v[4], v[7], highest) * hx;
    const double dy = vertexOffset(v[3], v[4], v[5], highest) * hy;
    x = std::clamp(x + dx, 0.0, a);
    y = std::clamp(y + dy, 0.0, b);
    hx = hx > doneX ? hx / 4 : hx;
    hy = hy > doneY ? hy / 4 : hy;
  }
  return found;
}

bool hasPointLoad(const LoadTable& loads, int loadCase) {
  const int point = caseOf(LoadKind::Puntual);
  return (loadCase == 0 || loadCase == point) && loads.intensity[point] != 0;
}

// The grid the search starts from: its coordinates along both sides.
struct SearchGrid {
  int divisions = 0;
  std::vector<double> xs, ys;
};

SearchGrid searchGrid(const PlateData& plate) {
  SearchGrid grid;
  grid.divisions = searchDivisions(plate.divisions);
  for (int i = 0; i <= grid.divisions; ++i) {
    grid.xs.push_back(exactGridCoordinate(i, plate.sideA, grid.divisions));
    grid.ys.push_back(exactGridCoordinate(i, plate.sideB, grid.divisions));
  }
  return grid;
}

// Runs `task(item)` for every item, on the pool when there is one.
void forEachItem(std::size_t items, WorkerPool* pool,
                 const std::function<void(std::size_t)>& task) {
  if (pool == nullptr || pool->capacity() == 0) {
    for (std::size_t item = 0; item < items; ++item) task(item);
    return;
  }
  pool->forEach(items, pool->capacity(), task);
}

// The best of the searches from each starting node of one extreme.
Found bestFound(const std::vector<Found>& founds, bool highest) {
  Found best;
  for (const Found& f : founds)
    if (better(f.value, best.value, highest)) best = f;
  return best;
}

// The extremes of the quantities over the plate: the finer grid's best nodes, then each searched.
void plateExtremes(const DoubleSeries& series, const PlateData& plate, const SearchGrid& grid,
                   WorkerPool* pool, std::vector<TrueExtreme>& out) {
  const int apart = std::max(2, grid.divisions / kApartShare);
  std::vector<BestNodes> best;
  for (std::size_t q = 0; q < kQuantityCount; ++q)
    for (const bool highest : {false, true}) best.emplace_back(highest, apart);
  PlateValues largest{};
  const std::size_t side = grid.ys.size();
  series.onGridInBands(
      grid.xs, grid.ys, pool,
      [&](std::size_t first, std::size_t last, std::span<const SeriesValues> v) {
        for (std::size_t i = first; i < last; ++i) {
          for (std::size_t j = 0; j < side; ++j) {
            const PlateValues values = plateValuesOf(v[(i - first) * side + j]);
            for (std::size_t q = 0; q < kQuantityCount; ++q) {
              if (std::fabs(values[q]) > largest[q]) largest[q] = std::fabs(values[q]);
              best[2 * q].offer(static_cast<int>(i), static_cast<int>(j), values[q]);
              best[2 * q + 1].offer(static_cast<int>(i), static_cast<int>(j), values[q]);
            }
          }
        }
      });

  // Every search of every extreme, spread over the pool.
  struct Search {
    std::size_t extreme;
    Node start;
  };
  std::vector<Search> searches;
  for (std::size_t e = 0; e < best.size(); ++e)
    for (const Node& node : best[e].nodes()) searches.push_back({e, node});
  std::vector<Found> founds(searches.size());
  const double a = plate.sideA, b = plate.sideB;
  const double hx = a / grid.divisions, hy = b / grid.divisions;
  forEachItem(searches.size(), pool, [&](std::size_t s) {
    const std::size_t q = searches[s].extreme / 2;
    const bool highest = searches[s].extreme % 2 == 1;
    const Node& node = searches[s].start;
    founds[s] =
        climb(grid.xs[static_cast<std::size_t>(node.i)], grid.ys[static_cast<std::size_t>(node.j)],
              hx, hy, a, b, a * kPlaceShare, b * kPlaceShare, highest,
              [&](const std::array<double, 3>& xs, const std::array<double, 3>& ys) {
                const std::vector<SeriesValues> v = series.onGrid(xs, ys);
                std::array<double, 9> values{};
                for (std::size_t p = 0; p < values.size(); ++p) values[p] = plateValuesOf(v[p])[q];
                return values;
              });
  });

  for (std::size_t e = 0; e < best.size(); ++e) {
    std::vector<Found> own;
    for (std::size_t s = 0; s < searches.size(); ++s)
      if (searches[s].extreme == e) own.push_back(founds[s]);
    const std::size_t q = e / 2;
    TrueExtreme extreme;
    extreme.quantity = kPlateQuantities[q];
    extreme.highest = e % 2 == 1;
    const Found found = bestFound(own, extreme.highest);
    extreme.value = found.value;
    extreme.x = found.x;
    extreme.y = found.y;
    if (std::fabs(found.value) > largest[q]) largest[q] = std::fabs(found.value);
    out.push_back(extreme);
  }
  for (TrueExtreme& extreme : out) {
    for (std::size_t q = 0; q < kQuantityCount; ++q)
      if (kPlateQuantities[q] == extreme.quantity) extreme.largest = largest[q];
  }
}

// The place of s along an edge.
PlatePoint edgePlace(const PlateData& plate, int edge, double s) {
  switch (edge) {
    case kEdgeX0:
      return {0, s};
    case kEdgeXa:
      return {plate.sideA, s};
    case kEdgeY0:
      return {s, 0};
    default:
      return {s, plate.sideB};
  }
}

double edgeLength(const PlateData& plate, int edge) {
  return edge == kEdgeX0 || edge == kEdgeXa ? plate.sideB : plate.sideA;
}

// The place along its edge of an extreme of V.
double alongEdge(const TrueExtreme& extreme) {
  return extreme.edge == kEdgeX0 || extreme.edge == kEdgeXa ? extreme.y : extreme.x;
}

// The extremes of V along each edge, the same way along one line.
void edgeExtremes(const DoubleSeries& series, const PlateData& plate, const SearchGrid& grid,
                  WorkerPool* pool, std::vector<TrueExtreme>& out) {
  const int apart = std::max(2, grid.divisions / kApartShare);
  double largest = 0;
  std::array<std::array<std::vector<Node>, 2>, 4> starts;
  for (int edge = 0; edge < 4; ++edge) {
    const std::vector<double>& along = edge == kEdgeX0 || edge == kEdgeXa ? grid.ys : grid.xs;
    const std::vector<double> V = series.edgeReaction(static_cast<EdgeIndex>(edge), along, pool);
    BestNodes lowest(false, apart), highest(true, apart);
    for (std::size_t p = 0; p < V.size(); ++p) {
      if (std::fabs(V[p]) > largest) largest = std::fabs(V[p]);
      lowest.offer(static_cast<int>(p), 0, V[p]);
      highest.offer(static_cast<int>(p), 0, V[p]);
    }
    starts[static_cast<std::size_t>(edge)] = {lowest.nodes(), highest.nodes()};
  }
  struct Search {
    int edge;
    bool highest;
    Node start;
  };
  std::vector<Search> searches;
  for (int edge = 0; edge < 4; ++edge)
    for (const bool highest : {false, true})
      for (const Node& node : starts[static_cast<std::size_t>(edge)][highest ? 1 : 0])
        searches.push_back({edge, highest, node});
  std::vector<Found> founds(searches.size());
  forEachItem(searches.size(), pool, [&](std::size_t s) {
    const Search& search = searches[s];
    const double length = edgeLength(plate, search.edge);
    const std::vector<double>& along =
        search.edge == kEdgeX0 || search.edge == kEdgeXa ? grid.ys : grid.xs;
    // Along the edge only: the stencil's other side has no length, its three places one.
    founds[s] = climb(along[static_cast<std::size_t>(search.start.i)], 0, length / grid.divisions,
                      0, length, 0, length * kPlaceShare, 0, search.highest,
                      [&](const std::array<double, 3>& ss, const std::array<double, 3>&) {
                        const std::vector<double> V =
                            series.edgeReaction(static_cast<EdgeIndex>(search.edge), ss);
                        std::array<double, 9> values{};
                        for (std::size_t p = 0; p < values.size(); ++p) values[p] = V[p / 3];
                        return values;
                      });
  });
  for (int edge = 0; edge < 4; ++edge) {
    for (const bool highest : {false, true}) {
      std::vector<Found> own;
      for (std::size_t s = 0; s < searches.size(); ++s)
        if (searches[s].edge == edge && searches[s].highest == highest) own.push_back(founds[s]);
      const Found found = bestFound(own, highest);
      TrueExtreme extreme;
      extreme.quantity = "V";
      extreme.edge = edge;
      extreme.highest = highest;
      extreme.value = found.value;
      const PlatePoint place = edgePlace(plate, edge, found.x);
      extreme.x = place.x;
      extreme.y = place.y;
      if (std::fabs(found.value) > largest) largest = std::fabs(found.value);
      out.push_back(extreme);
    }
  }
  for (TrueExtreme& extreme : out)
    if (extreme.quantity == "V") extreme.largest = largest;
}

// Each extreme's value at its own place from another series: the plate's quantities at their
// points, V along its edge.
std::vector<double> valuesAtPlaces(const DoubleSeries& series, const std::vector<TrueExtreme>& all,
                                   WorkerPool* pool) {
  std::vector<double> values(all.size(), kNoValue);
  std::vector<PlatePoint> points;
  std::vector<std::size_t> plateIndex;
  for (std::size_t e = 0; e < all.size(); ++e) {
    if (all[e].edge >= 0) continue;
    points.push_back({all[e].x, all[e].y});
    plateIndex.push_back(e);
  }
  const std::vector<SeriesValues> at = series.at(points, pool);
  for (std::size_t p = 0; p < at.size(); ++p) {
    const TrueExtreme& extreme = all[plateIndex[p]];
    const PlateValues v = plateValuesOf(at[p]);
    for (std::size_t q = 0; q < kQuantityCount; ++q)
      if (kPlateQuantities[q] == extreme.quantity) values[plateIndex[p]] = v[q];
  }
  for (std::size_t e = 0; e < all.size(); ++e) {
    if (all[e].edge < 0) continue;
    const double s = alongEdge(all[e]);
    values[e] = series.edgeReaction(static_cast<EdgeIndex>(all[e].edge), std::span(&s, 1))[0];
  }
  return values;
}

bool differs(double value, double other, double largest) {
  return std::fabs(other - value) > kConvergenceShare * largest;
}

// How near the point load an extreme counts as under it (or, on an edge, in line with it): the
// thickness, over which a real load spreads, or two steps of the search's grid.
double nearPointLoad(const PlateData& plate, const SearchGrid& grid) {
  const double step = std::max<double>(plate.sideA, plate.sideB) / grid.divisions;
  return std::max<double>(plate.thickness, 2 * step);
}

// Whether an extreme of V lies on the edge in line with the point load.
bool inLineWithPointLoad(const TrueExtreme& e, const LoadTable& loads, double near) {
  const bool alongY = e.edge == kEdgeX0 || e.edge == kEdgeXa;
  return std::fabs(alongEdge(e) - (alongY ? loads.pointV : loads.pointU)) <= near;
}

// The sums at terms + 2 and terms + 4 at each extreme's place: a value that moves by more than
// the share between the first two has not converged either, however close twice the terms comes
// (in line with a point load the sums go up and down with every second term). There, on an edge,
// where they go up and down in turn, the mean of the sums at terms and terms + 2 tends to the
// smooth value.
void nextTerms(const PlateData& plate, const LoadTable& loads, const CaseWeights& weights,
               int terms, int loadCase, const SearchGrid& grid, std::vector<TrueExtreme>& all,
               WorkerPool* pool) {
  if (terms + 4 > DoubleSeries::kLongestSeries) return;
  const DoubleSeries next(plate, loads, weights, terms + 2);
  const std::vector<double> second = valuesAtPlaces(next, all, pool);
  std::vector<std::size_t> moved;
  for (std::size_t e = 0; e < all.size(); ++e) {
    if (!differs(all[e].value, second[e], all[e].largest)) continue;
    all[e].converges = false;
    moved.push_back(e);
  }
  const double near = nearPointLoad(plate, grid);
  std::erase_if(moved, [&](std::size_t e) {
    return all[e].edge < 0 || !hasPointLoad(loads, loadCase) ||
           !inLineWithPointLoad(all[e], loads, near);
  });
  if (moved.empty()) return;
  const DoubleSeries after(plate, loads, weights, terms + 4);
  const std::vector<double> third = valuesAtPlaces(after, all, pool);
  for (const std::size_t e : moved) {
    TrueExtreme& extreme = all[e];
    if ((second[e] - extreme.value) * (third[e] - second[e]) < 0)
      extreme.alternatingMean = (extreme.value + second[e]) / 2;
  }
}

// Where a quantity has not converged at (or next to) the point load, the extreme near there with
// that load spread over a square of side h: the case's other loads as they are, the point load
// replaced by a rectangle of h by h with the same total, summed far enough to resolve it.
void spreadValues(const PlateData& plate, const LoadTable& loads, const CaseWeights& weights,
                  int terms, int loadCase, const SearchGrid& grid, std::vector<TrueExtreme>& all,
                  WorkerPool* pool) {
  const int point = caseOf(LoadKind::Puntual);
  const double h = plate.thickness;
  if (!hasPointLoad(loads, loadCase) || !(h > 0) || !std::isfinite(h)) return;
  const double a = plate.sideA, b = plate.sideB;
  const double near = nearPointLoad(plate, grid);
  std::vector<std::size_t> wanted;
  for (std::size_t e = 0; e < all.size(); ++e) {
    const TrueExtreme& x = all[e];
    if (x.edge >= 0 || x.converges) continue;
    if (std::hypot(x.x - loads.pointU, x.y - loads.pointV) <= near) wanted.push_back(e);
  }
  if (wanted.empty()) return;

  CaseWeights others = weights;
  others[point] = 0;
  const DoubleSeries rest(plate, loads, others, terms);
  LoadTable spread;
  const int rectangle = caseOf(LoadKind::Rectangular);
  spread.intensity[rectangle] = static_cast<float>(loads.intensity[point] / (h * h));
  spread.rectU = loads.pointU;
  spread.rectV = loads.pointV;
  spread.rectC = plate.thickness;
  spread.rectD = plate.thickness;
  const int spreadTerms = std::clamp(
      static_cast<int>(std::ceil(kTermsPerSpan * std::max(a, b) / h)), terms, kLongestSpreadSeries);
  const DoubleSeries square(plate, spread, singleCase(rectangle), spreadTerms);
  forEachItem(wanted.size(), pool, [&](std::size_t w) {
    TrueExtreme& extreme = all[wanted[w]];
    std::size_t q = 0;
    while (kPlateQuantities[q] != extreme.quantity) ++q;
    const Found found =
        climb(extreme.x, extreme.y, a / grid.divisions, b / grid.divisions, a, b, a * kPlaceShare,
              b * kPlaceShare, extreme.highest,
              [&](const std::array<double, 3>& xs, const std::array<double, 3>& ys) {
                const std::vector<SeriesValues> p = rest.onGrid(xs, ys), r = square.onGrid(xs, ys);
                std::array<double, 9> values{};
                for (std::size_t i = 0; i < values.size(); ++i)
                  values[i] = plateValuesOf(sum(p[i], r[i]))[q];
                return values;
              });
    extreme.spreadValue = found.value;
    extreme.spreadTerms = spreadTerms;
  });
}

}  // namespace

int searchDivisions(float divisions) {
  constexpr int kFewest = 200, kTimes = 4, kMost = 4000;
  if (!(divisions >= 1)) return kFewest;
  const double whole = std::nearbyint(std::min<double>(divisions, kMost));
  if (whole != divisions) return std::max(kFewest, kTimes * static_cast<int>(std::ceil(whole)));
  // A multiple of the plate's divisions, so that the grid's own nodes are among its nodes.
  const int d = static_cast<int>(whole);
  return d * std::max(kTimes, (kFewest + d - 1) / d);
}

CaseExtremes trueExtremes(const PlateData& plate, const LoadTable& loads, int loadCase,
                          WorkerPool* pool) {
  CaseExtremes result;
  result.loadCase = loadCase;
  result.terms = wholeTerms(plate.terms);
  const bool plateGiven = plate.sideA > 0 && plate.sideB > 0 && std::isfinite(plate.sideA) &&
                          std::isfinite(plate.sideB);
  if (!plateGiven || result.terms < 1 || result.terms > DoubleSeries::kLongestSeries ||
      loadCase < 0 || loadCase >= kCaseCount)
    return result;
  const CaseWeights weights = singleCase(loadCase);
  const DoubleSeries series(plate, loads, weights, result.terms);
  const SearchGrid grid = searchGrid(plate);
  plateExtremes(series, plate, grid, pool, result.extremes);
  edgeExtremes(series, plate, grid, pool, result.extremes);

  if (2 * result.terms <= DoubleSeries::kLongestSeries) {
    result.doubledTerms = 2 * result.terms;
    const DoubleSeries doubled(plate, loads, weights, result.doubledTerms);
    const std::vector<double> values = valuesAtPlaces(doubled, result.extremes, pool);
    for (std::size_t e = 0; e < values.size(); ++e) {
      TrueExtreme& extreme = result.extremes[e];
      extreme.doubled = values[e];
      extreme.converges = !differs(extreme.value, values[e], extreme.largest);
    }
  }
  nextTerms(plate, loads, weights, result.terms, loadCase, grid, result.extremes, pool);
  spreadValues(plate, loads, weights, result.terms, loadCase, grid, result.extremes, pool);
  return result;
}

}  // namespace placas

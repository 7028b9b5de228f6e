#include "analysis/TrueExtremes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <optional>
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
// Enough for any search that moves one patch at a time from its node: it never needs many.
constexpr int kLongestSearch = 20;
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

// Whether `candidate` is a better extreme than `held` by more than `margin`; no number is never
// better.
bool better(double candidate, double held, bool highest, double margin = 0) {
  if (std::isnan(candidate)) return false;
  if (std::isnan(held)) return true;
  return highest ? candidate > held + margin : candidate < held - margin;
}

// Whether `candidate` is a better extreme than `held` as singles: a plate's symmetric extremes
// differ in the last bits of a double by the order of each build's sums, and would be chosen
// differently by builds that add in another order; as singles they tie, and the first kept stays.
bool betterAsSingle(double candidate, double held, bool highest) {
  if (std::isnan(candidate)) return false;
  if (std::isnan(held)) return true;
  const float c = static_cast<float>(candidate), h = static_cast<float>(held);
  return highest ? c > h : c < h;
}

// Below this share of a quantity's largest magnitude two values are the same to the search: the
// rounding of sums that vanish (a supported edge's w and moments) leaves no slope to climb.
constexpr double kRoundingShare = 1e-12;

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
      if (betterAsSingle(value, node.value, highest_)) {
        node = {i, j, value};
        order();
      }
      return;
    }
    if (nodes_.size() < kStartingNodes) {
      nodes_.push_back({i, j, value});
    } else if (betterAsSingle(value, nodes_.back().value, highest_)) {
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
      return betterAsSingle(p.value, q.value, highest_);
    });
  }
  bool highest_;
  int apart_;
  std::vector<Node> nodes_;
};

// The offset of a parabola's vertex through values at -1, 0 and 1 from the middle one, which is
// the best of the three: within half a step, 0 where they do not bend the right way. Taken to a
// 1024th of the step: where the values barely bend, the last bits of their sums, which differ
// from build to build, would move the vertex, and a place must be the same in every build.
double vertexOffset(double before, double middle, double after, bool highest) {
  const double bend = before - 2 * middle + after;
  if (!std::isfinite(bend) || bend == 0 || (highest ? bend > 0 : bend < 0)) return 0;
  return std::nearbyint(std::clamp((before - after) / (2 * bend), -0.5, 0.5) * 1024) / 1024;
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
            double doneY, bool highest, double margin,
            const std::function<std::array<double, 9>(const std::array<double, 3>&,
                                                      const std::array<double, 3>&)>& valuesAt) {
  Found found{x, y, kNoValue};
  for (int step = 0; step < kLongestSearch; ++step) {
    const std::array<double, 3> xs = {std::max(0.0, x - hx), x, std::min(a, x + hx)};
    const std::array<double, 3> ys = {std::max(0.0, y - hy), y, std::min(b, y + hy)};
    const std::array<double, 9> v = valuesAt(xs, ys);
    std::size_t best = 4;  // the centre keeps ties
    for (std::size_t p = 0; p < v.size(); ++p)
      if (better(v[p], v[best], highest, margin)) best = p;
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
    if (betterAsSingle(f.value, best.value, highest)) best = f;
  return best;
}

// The patches the search looks at around a node: `half` points each way at a fifth of the finer
// grid's step or less, so that the best of them places the extreme to a thousandth of the side.
struct PatchShape {
  int half = 5;
  double stepX = 0, stepY = 0;
  double a = 0, b = 0;
};

PatchShape patchShape(const PlateData& plate, const SearchGrid& grid) {
  PatchShape shape;
  shape.a = plate.sideA;
  shape.b = plate.sideB;
  shape.half = std::max(1, static_cast<int>(std::ceil(1 / (kPlaceShare * grid.divisions))));
  shape.stepX = shape.a / grid.divisions / shape.half;
  shape.stepY = shape.b / grid.divisions / shape.half;
  return shape;
}

// The places of a patch along one side, cut at the plate's edges (which are places of their own).
std::vector<double> patchPlaces(double centre, double step, int half, double side) {
  std::vector<double> places;
  // A step beyond the finer grid's own, so that an extreme next to its node's neighbour is
  // inside.
  for (int k = -half - 1; k <= half + 1; ++k)
    places.push_back(std::clamp(centre + k * step, 0.0, side));
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

// The quantities of a field on the tensor grid xs x ys, [i * ys.size() + j]: one product for
// all the places asked at once, since each product's fixed cost is the amplitudes' whole table.
using Field = std::function<std::vector<PlateValues>(std::span<const double>,
                                                     std::span<const double>, WorkerPool*)>;

Field fieldOf(const DoubleSeries& series) {
  return [&series](std::span<const double> xs, std::span<const double> ys, WorkerPool* pool) {
    std::vector<PlateValues> values;
    for (const SeriesValues& v : series.onGrid(xs, ys, pool)) values.push_back(plateValuesOf(v));
    return values;
  };
}

struct Patch {
  std::vector<double> xs, ys;
  std::vector<PlateValues> values;  // [i * ys.size() + j]
  std::size_t centre = 0;           // the index of the place it is around
};

std::size_t indexIn(const std::vector<double>& sorted, double place) {
  return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), place) -
                                  sorted.begin());
}

// A patch's places around (x, y), without its values.
Patch patchPlacesAround(double x, double y, const PatchShape& shape) {
  Patch patch;
  patch.xs = patchPlaces(x, shape.stepX, shape.half, shape.a);
  patch.ys = patchPlaces(y, shape.stepY, shape.half, shape.b);
  patch.centre = indexIn(patch.xs, std::clamp(x, 0.0, shape.a)) * patch.ys.size() +
                 indexIn(patch.ys, std::clamp(y, 0.0, shape.b));
  return patch;
}

Patch patchAround(const Field& field, double x, double y, const PatchShape& shape) {
  Patch patch = patchPlacesAround(x, y, shape);
  patch.values = field(patch.xs, patch.ys, nullptr);
  return patch;
}

// The sorted places of several patches along one side, and where each place is among them.
std::vector<double> unionOf(const std::vector<std::vector<double>>& lists) {
  std::vector<double> all;
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// The patches around `centres`, all from one evaluation of the field on their places' union.
std::vector<Patch> patchesAround(const Field& field, const std::vector<PlatePoint>& centres,
                                 const PatchShape& shape, WorkerPool* pool) {
  std::vector<Patch> patches(centres.size());
  std::vector<std::vector<double>> xLists, yLists;
  for (std::size_t u = 0; u < centres.size(); ++u) {
    patches[u] = patchPlacesAround(centres[u].x, centres[u].y, shape);
    xLists.push_back(patches[u].xs);
    yLists.push_back(patches[u].ys);
  }
  const std::vector<double> X = unionOf(xLists), Y = unionOf(yLists);
  if (X.empty() || Y.empty()) return patches;
  const std::vector<PlateValues> all = field(X, Y, pool);
  for (Patch& patch : patches)
    for (const double x : patch.xs)
      for (const double y : patch.ys)
        patch.values.push_back(all[indexIn(X, x) * Y.size() + indexIn(Y, y)]);
  return patches;
}

// The best point of quantity q in a patch, the patch moved on while that point lies on a side of
// it that is not the plate's edge; and the vertex of the parabolas through its neighbours, which
// may be better still.
struct Candidate {
  Found sample;
  PlatePoint vertex;
};

Candidate searchPatches(const Field& field, const Patch& first, std::size_t q, bool highest,
                        double margin, const PatchShape& shape) {
  Patch moved;
  const Patch* patch = &first;
  Candidate found;
  for (int step = 0; step < kLongestSearch; ++step) {
    const std::size_t side = patch->ys.size();
    // The centre keeps ties, so that a quantity as flat as a supported edge's does not wander.
    std::size_t best = patch->centre;
    for (std::size_t p = 0; p < patch->values.size(); ++p)
      if (better(patch->values[p][q], patch->values[best][q], highest, margin)) best = p;
    const std::size_t i = best / side, j = best % side;
    found.sample = {patch->xs[i], patch->ys[j], patch->values[best][q]};
    found.vertex = {found.sample.x, found.sample.y};
    const bool onSideX =
        (i == 0 && patch->xs[i] > 0) || (i + 1 == patch->xs.size() && patch->xs[i] < shape.a);
    const bool onSideY = (j == 0 && patch->ys[j] > 0) || (j + 1 == side && patch->ys[j] < shape.b);
    if (std::isnan(found.sample.value) || (!onSideX && !onSideY)) {
      const auto at = [&](std::size_t ii, std::size_t jj) {
        return patch->values[ii * side + jj][q];
      };
      if (i > 0 && i + 1 < patch->xs.size())
        found.vertex.x += vertexOffset(at(i - 1, j), at(i, j), at(i + 1, j), highest) * shape.stepX;
      if (j > 0 && j + 1 < side)
        found.vertex.y += vertexOffset(at(i, j - 1), at(i, j), at(i, j + 1), highest) * shape.stepY;
      break;
    }
    moved = patchAround(field, found.sample.x, found.sample.y, shape);
    patch = &moved;
  }
  return found;
}

// One search: from which patch, for which quantity and kind.
struct PatchSearch {
  std::size_t start = 0, quantity = 0;
  bool highest = false;
  double margin = 0;  // what counts as a tie
};

// Every search's result, from the patches around `starts`: its best sample, or the vertex near it
// where that is better.
std::vector<Found> searchFrom(const Field& field, const std::vector<PlatePoint>& starts,
                              const std::vector<PatchSearch>& searches, const PatchShape& shape,
                              WorkerPool* pool) {
  const std::vector<Patch> patches = patchesAround(field, starts, shape, pool);
  std::vector<Candidate> candidates(searches.size());
  forEachItem(searches.size(), pool, [&](std::size_t n) {
    const PatchSearch& s = searches[n];
    candidates[n] = searchPatches(field, patches[s.start], s.quantity, s.highest, s.margin, shape);
  });
  std::vector<std::vector<double>> xLists(1), yLists(1);
  for (const Candidate& c : candidates) {
    xLists[0].push_back(c.vertex.x);
    yLists[0].push_back(c.vertex.y);
  }
  const std::vector<double> X = unionOf(xLists), Y = unionOf(yLists);
  const std::vector<PlateValues> atVertices =
      X.empty() ? std::vector<PlateValues>{} : field(X, Y, pool);
  std::vector<Found> founds;
  for (std::size_t s = 0; s < candidates.size(); ++s) {
    const Candidate& c = candidates[s];
    const double value = atVertices[indexIn(X, c.vertex.x) * Y.size() + indexIn(Y, c.vertex.y)]
                                   [searches[s].quantity];
    if (better(value, c.sample.value, searches[s].highest, searches[s].margin))
      founds.push_back({c.vertex.x, c.vertex.y, value});
    else
      founds.push_back(c.sample);
  }
  return founds;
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

  // First from each extreme's best node; then from its other nodes that come near enough to it to
  // overtake it with what a search gains (four times what the best one gained), so that a broad
  // peak's flank is not climbed again. A node's patch is evaluated once for all that start there.
  const Field field = fieldOf(series);
  const PatchShape shape = patchShape(plate, grid);
  std::vector<Found> founds;
  std::vector<std::size_t> extremeOf;
  const auto searchRound = [&](const std::function<bool(std::size_t, std::size_t)>& wanted) {
    std::vector<Node> nodes;
    std::vector<PlatePoint> starts;
    std::vector<PatchSearch> searches;
    for (std::size_t e = 0; e < best.size(); ++e) {
      for (std::size_t n = 0; n < best[e].nodes().size(); ++n) {
        if (!wanted(e, n)) continue;
        const Node& node = best[e].nodes()[n];
        std::size_t u = 0;
        while (u < nodes.size() && (nodes[u].i != node.i || nodes[u].j != node.j)) ++u;
        if (u == nodes.size()) {
          nodes.push_back(node);
          starts.push_back({grid.xs[static_cast<std::size_t>(node.i)],
                            grid.ys[static_cast<std::size_t>(node.j)]});
        }
        searches.push_back({u, e / 2, e % 2 == 1, kRoundingShare * largest[e / 2]});
        extremeOf.push_back(e);
      }
    }
    if (searches.empty()) return;
    const std::vector<Found> round = searchFrom(field, starts, searches, shape, pool);
    founds.insert(founds.end(), round.begin(), round.end());
  };
  searchRound([](std::size_t, std::size_t n) { return n == 0; });
  std::vector<double> reach(best.size(), 0);
  for (std::size_t s = 0; s < founds.size(); ++s) {
    const std::size_t e = extremeOf[s];
    reach[e] = 4 * std::fabs(founds[s].value - best[e].nodes().front().value);
  }
  searchRound([&](std::size_t e, std::size_t n) {
    const double behind = std::fabs(best[e].nodes()[n].value - best[e].nodes().front().value);
    return n > 0 && behind <= reach[e];
  });

  for (std::size_t e = 0; e < best.size(); ++e) {
    std::vector<Found> own;
    for (std::size_t s = 0; s < founds.size(); ++s)
      if (extremeOf[s] == e) own.push_back(founds[s]);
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
  return runsAlongY(edge) ? plate.sideB : plate.sideA;
}

// The place along its edge of an extreme of V.
double alongEdge(const TrueExtreme& extreme) {
  return runsAlongY(extreme.edge) ? extreme.y : extreme.x;
}

// The extremes of V along each edge, the same way along one line.
void edgeExtremes(const DoubleSeries& series, const PlateData& plate, const SearchGrid& grid,
                  WorkerPool* pool, std::vector<TrueExtreme>& out) {
  const int apart = std::max(2, grid.divisions / kApartShare);
  double largest = 0;
  std::array<std::array<std::vector<Node>, 2>, 4> starts;
  for (int edge = 0; edge < 4; ++edge) {
    const std::vector<double>& along = runsAlongY(edge) ? grid.ys : grid.xs;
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
    const std::vector<double>& along = runsAlongY(search.edge) ? grid.ys : grid.xs;
    // Along the edge only: the stencil's other side has no length, its three places one.
    founds[s] =
        climb(along[static_cast<std::size_t>(search.start.i)], 0, length / grid.divisions, 0,
              length, 0, length * kPlaceShare, 0, search.highest, kRoundingShare * largest,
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
  const bool alongY = runsAlongY(e.edge);
  return std::fabs(alongEdge(e) - (alongY ? loads.pointV : loads.pointU)) <= near;
}

// The sums at terms + 2 and terms + 4 at each extreme's place: a value that moves by more than
// the share between the first two has not converged either, however close twice the terms comes
// (in line with a point load the sums go up and down with every second term). There, on an edge,
// where they go up and down in turn, the mean of the sums at terms and terms + 2 tends to the
// smooth value.
void nextTerms(const PlateData& plate, const LoadTable& loads, const CaseWeights& weights,
               const DoubleSeries& next, int loadCase, const SearchGrid& grid,
               std::vector<TrueExtreme>& all, WorkerPool* pool) {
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
  const DoubleSeries after(plate, loads, weights, next.terms() + 2, pool);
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
  const DoubleSeries rest(plate, loads, others, terms, pool);
  LoadTable spread;
  const int rectangle = caseOf(LoadKind::Rectangular);
  spread.intensity[rectangle] = static_cast<float>(loads.intensity[point] / (h * h));
  spread.rectU = loads.pointU;
  spread.rectV = loads.pointV;
  spread.rectC = plate.thickness;
  spread.rectD = plate.thickness;
  const int spreadTerms = std::clamp(
      static_cast<int>(std::ceil(kTermsPerSpan * std::max(a, b) / h)), terms, kLongestSpreadSeries);
  const DoubleSeries square(plate, spread, singleCase(rectangle), spreadTerms, pool);
  const Field field = [&](std::span<const double> xs, std::span<const double> ys,
                          WorkerPool* workers) {
    const std::vector<SeriesValues> p = rest.onGrid(xs, ys, workers),
                                    r = square.onGrid(xs, ys, workers);
    std::vector<PlateValues> values;
    for (std::size_t i = 0; i < p.size(); ++i) values.push_back(plateValuesOf(sum(p[i], r[i])));
    return values;
  };
  std::vector<PlatePoint> starts;
  std::vector<PatchSearch> searches;
  for (const std::size_t e : wanted) {
    std::size_t q = 0;
    while (kPlateQuantities[q] != all[e].quantity) ++q;
    searches.push_back({starts.size(), q, all[e].highest, kRoundingShare * all[e].largest});
    starts.push_back({all[e].x, all[e].y});
  }
  const std::vector<Found> founds =
      searchFrom(field, starts, searches, patchShape(plate, grid), pool);
  for (std::size_t w = 0; w < wanted.size(); ++w) {
    TrueExtreme& extreme = all[wanted[w]];
    const Found& found = founds[w];
    extreme.spreadValue = found.value;
    extreme.spreadTerms = spreadTerms;
  }
}

// A value within rounding of zero beside the quantity's largest is zero: the sums that vanish on
// a supported edge leave some 1e-16 of it, whose digits depend on the sine routine of the
// platform, not on the plate.
double withoutRounding(double value, double largest) {
  return std::fabs(value) <= kRoundingShare * largest ? 0.0 : value;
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
  const DoubleSeries series(plate, loads, weights, result.terms, pool);
  const SearchGrid grid = searchGrid(plate);
  plateExtremes(series, plate, grid, pool, result.extremes);
  edgeExtremes(series, plate, grid, pool, result.extremes);

  // The longer series one at a time, each gone before the next is made: twice the terms of a
  // load on every index (a rectangle) hold some 220 MB of tables at 999 terms.
  if (2 * result.terms <= DoubleSeries::kLongestSeries) {
    result.doubledTerms = 2 * result.terms;
    const DoubleSeries doubled(plate, loads, weights, result.doubledTerms, pool);
    const std::vector<double> values = valuesAtPlaces(doubled, result.extremes, pool);
    for (std::size_t e = 0; e < values.size(); ++e) {
      TrueExtreme& extreme = result.extremes[e];
      extreme.doubled = values[e];
      extreme.converges = !differs(extreme.value, values[e], extreme.largest);
    }
  }
  if (result.terms + 4 <= DoubleSeries::kLongestSeries) {
    const DoubleSeries next(plate, loads, weights, result.terms + 2, pool);
    nextTerms(plate, loads, weights, next, loadCase, grid, result.extremes, pool);
  }
  spreadValues(plate, loads, weights, result.terms, loadCase, grid, result.extremes, pool);
  for (TrueExtreme& extreme : result.extremes) {
    extreme.value = withoutRounding(extreme.value, extreme.largest);
    extreme.doubled = withoutRounding(extreme.doubled, extreme.largest);
  }
  return result;
}

std::vector<PlatePoint> extremePlaces(const std::vector<CaseExtremes>& cases) {
  std::vector<PlatePoint> places;
  for (const CaseExtremes& found : cases)
    for (const TrueExtreme& extreme : found.extremes) {
      if (extreme.edge >= 0 || !std::isfinite(extreme.value)) continue;
      const bool seen = std::any_of(places.begin(), places.end(), [&](const PlatePoint& p) {
        return p.x == extreme.x && p.y == extreme.y;
      });
      if (!seen) places.push_back({extreme.x, extreme.y});
    }
  return places;
}

}  // namespace placas

// The run in double precision as the command loop makes it: the active case's layer holds the
// double series rounded to single, the Total the sum of the layers, the progress is said as the
// single-precision evaluation says it, and a run in single precision is untouched.

#include "analysis/DoubleEvaluation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/DoubleSeries.h"
#include "analysis/LoadCoefficients.h"
#include "analysis/SeriesEvaluation.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"

namespace placas {
namespace {

// What the evaluation says, in order.
struct ProgressLog final : EvaluationProgress {
  std::vector<std::string> events;
  int keptAlive = 0;
  int throwAfter = -1;  // a keepAlive that throws, as a closed window does
  void started() override { events.push_back("started"); }
  void reached(float i, float divisions) override {
    events.push_back("reached " + std::to_string(i) + "/" + std::to_string(divisions));
  }
  void keepAlive() override {
    if (keptAlive++ == throwAfter) throw std::runtime_error("closed");
  }
  void finished() override { events.push_back("finished"); }
};

// A plate with three cases loaded, evaluated in turn.
SharedRecords loadedRecords(float divisions, float terms) {
  SharedRecords records;
  records.plate.sideA = 6.5f;
  records.plate.sideB = 4.25f;
  records.plate.divisions = divisions;
  records.plate.terms = terms;
  computeRigidity(records.plate);
  createResultGrids(records);
  records.loads.intensity = {0, 1.2f, 3, 0, 2.5f, 0, 0};
  records.loads.rectU = 2, records.loads.rectV = 1.5f, records.loads.rectC = 1.5f;
  records.loads.rectD = 1;
  records.loads.pointU = 4.5f, records.loads.pointV = 3;
  return records;
}

void evaluate(SharedRecords& records, int kase, WorkerPool& pool, EvaluationProgress& progress) {
  records.activeCase = static_cast<float>(kase);
  records.loads.stepM = seriesSteps(kase).stepM;
  records.loads.stepN = seriesSteps(kase).stepN;
  solveActiveCaseInPrecision(records, pool, progress);
}

TEST(DoubleEvaluation, StoresTheDoubleSeriesRoundedAndTheTotalOfTheLayers) {
  WorkerPool pool(3);
  SharedRecords records = loadedRecords(9, 17);
  records.precision = Precision::Double;
  ProgressLog log;
  for (const int kase : {1, 2, 4}) evaluate(records, kase, pool, log);
  const int points = records.grids.Mx.points;
  ASSERT_EQ(points, 10);
  std::vector<double> xs, ys;
  for (int i = 0; i < points; ++i) {
    xs.push_back(exactGridCoordinate(i, records.plate.sideA, 9));
    ys.push_back(exactGridCoordinate(i, records.plate.sideB, 9));
  }
  const std::array<ResultGrid*, kGridCount> grids = records.grids.inOrder();
  for (const int kase : {1, 2, 4}) {
    SCOPED_TRACE("case " + std::to_string(kase));
    const std::vector<SeriesValues> exact =
        DoubleSeries(records.plate, records.loads, singleCase(kase), 17).onGrid(xs, ys);
    for (int i = 0; i < points; ++i) {
      for (int j = 0; j < points; ++j) {
        const SeriesValues& v = exact[static_cast<std::size_t>(i * points + j)];
        const std::array<double, kGridCount> all = {v.Mx, v.My, v.Mxy, v.Qx, v.Qy, v.w, v.qf};
        for (std::size_t g = 0; g < kGridCount; ++g)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(grids[g]->at(i, j, kase)),
                    std::bit_cast<std::uint32_t>(toSingle(all[g])))
              << ResultGrids::kKeys[g] << " at " << i << ", " << j;
      }
    }
  }
  // The Total is the layers' sum rounded once, and the layers of the cases never evaluated stay
  // zero.
  for (std::size_t g = 0; g < kGridCount; ++g) {
    for (int i = 0; i < points; ++i) {
      for (int j = 0; j < points; ++j) {
        const ResultGrid& grid = *grids[g];
        const double sum =
            static_cast<double>(grid.at(i, j, 1)) + grid.at(i, j, 2) + grid.at(i, j, 4);
        ASSERT_EQ(grid.at(i, j, 0), toSingle(sum)) << ResultGrids::kKeys[g];
        ASSERT_EQ(grid.at(i, j, 3), 0);
      }
    }
  }
  // Each evaluation says every column once, in order, between its start and its end.
  std::vector<std::string> one = {"started"};
  for (int i = 0; i <= 9; ++i)
    one.push_back("reached " + std::to_string(float(i)) + "/" + std::to_string(9.0f));
  one.push_back("finished");
  std::vector<std::string> three;
  for (int k = 0; k < 3; ++k) three.insert(three.end(), one.begin(), one.end());
  EXPECT_EQ(log.events, three);
  EXPECT_GT(log.keptAlive, 0);
  EXPECT_EQ(records.gridX, gridCoordinate(9, records.plate.sideA, 9));
  EXPECT_EQ(records.gridY, gridCoordinate(9, records.plate.sideB, 9));
}

// In double the grids are those of the single-precision evaluation to a few units of its last
// place, relative to each quantity's largest value; in single nothing changes at all.
TEST(DoubleEvaluation, AgreesWithTheSingleEvaluationWhichItLeavesUntouched) {
  WorkerPool pool(2);
  SharedRecords single = loadedRecords(8, 25), inDouble = loadedRecords(8, 25), plain = single;
  inDouble.precision = Precision::Double;
  EvaluationProgress quiet;
  for (const int kase : {1, 2, 4}) {
    evaluate(single, kase, pool, quiet);
    evaluate(inDouble, kase, pool, quiet);
    plain.activeCase = static_cast<float>(kase);
    plain.loads.stepM = seriesSteps(kase).stepM;
    plain.loads.stepN = seriesSteps(kase).stepN;
    solveActiveCase(plain, pool, quiet);
  }
  const std::array<ResultGrid*, kGridCount> a = single.grids.inOrder();
  const std::array<ResultGrid*, kGridCount> b = inDouble.grids.inOrder();
  const std::array<ResultGrid*, kGridCount> c = plain.grids.inOrder();
  for (std::size_t g = 0; g < kGridCount; ++g) {
    SCOPED_TRACE(std::string(ResultGrids::kKeys[g]));
    EXPECT_EQ(a[g]->values, c[g]->values);
    float largest = 0, apart = 0;
    for (std::size_t at = 0; at < a[g]->values.size(); ++at) {
      largest = std::max(largest, std::fabs(a[g]->values[at]));
      apart = std::max(apart, std::fabs(a[g]->values[at] - b[g]->values[at]));
    }
    ASSERT_GT(largest, 0);
    EXPECT_LT(apart, 2e-6f * largest);
    EXPECT_NE(a[g]->values, b[g]->values) << "the double run is a run of its own";
  }
}

// A window closed during the evaluation stops it; the records stay whole and the next
// evaluation runs from the start.
TEST(DoubleEvaluation, AClosedWindowStopsItAndTheNextRunIsWhole) {
  WorkerPool pool(2);
  SharedRecords records = loadedRecords(40, 30);
  records.precision = Precision::Double;
  ProgressLog closing;
  closing.throwAfter = 0;
  EXPECT_THROW(evaluate(records, 1, pool, closing), std::runtime_error);
  EXPECT_EQ(closing.events.front(), "started");
  EXPECT_NE(closing.events.back(), "finished");
  ProgressLog log;
  evaluate(records, 1, pool, log);
  EXPECT_EQ(log.events.back(), "finished");
  EXPECT_EQ(log.events.size(), 43u);
}

// The support forces of a run in double are the double series' rounded; in single, those of
// the design values, unchanged.
TEST(DoubleEvaluation, SupportForcesFollowTheRecordsPrecision) {
  SharedRecords records = loadedRecords(6, 21);
  const std::array<SupportForces, kCaseCount> single = supportForcesOfAllCases(records);
  const std::array<SupportForces, kCaseCount> plain =
      supportForcesOfAllCases(records.plate, records.loads);
  records.precision = Precision::Double;
  const std::array<SupportForces, kCaseCount> inDouble = supportForcesOfAllCases(records);
  for (int k = 0; k < kCaseCount; ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    EXPECT_EQ(single[k].corners, plain[k].corners);
    for (std::size_t e = 0; e < 4; ++e) {
      ASSERT_EQ(inDouble[k].edges[e].size(), single[k].edges[e].size());
      float largest = 0;
      for (const EdgePoint& p : single[k].edges[e]) largest = std::max(largest, std::fabs(p.V));
      for (std::size_t p = 0; p < single[k].edges[e].size(); ++p) {
        EXPECT_EQ(inDouble[k].edges[e][p].x, single[k].edges[e][p].x);
        EXPECT_EQ(inDouble[k].edges[e][p].y, single[k].edges[e][p].y);
        EXPECT_EQ(single[k].edges[e][p].V, plain[k].edges[e][p].V);
        EXPECT_NEAR(inDouble[k].edges[e][p].V, single[k].edges[e][p].V, 2e-6 * largest + 1e-30);
      }
    }
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_NEAR(inDouble[k].corners[c], single[k].corners[c],
                  2e-6 * std::fabs(single[k].corners[0]) + 1e-30);
    EXPECT_NEAR(inDouble[k].seriesLoad, single[k].seriesLoad,
                1e-6 * std::fabs(single[k].seriesLoad) + 1e-30);
  }
  // The Total is every case's series at once.
  const DoubleSeries total(records.plate, records.loads, totalOfCases(), 21);
  EXPECT_EQ(inDouble[0].corners[2], toSingle(total.cornerForces()[2]));
}

}  // namespace
}  // namespace placas

#pragma once
// The run in double precision (--doble): the grids of the active case and the support forces
// from the double series (DoubleSeries.h) in place of the single-precision evaluation, each
// value rounded to single where the records store it.

#include <array>

#include "analysis/DesignValues.h"
#include "analysis/SeriesEvaluation.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"

namespace placas {

// The whole terms of a plate's series as its loops count them: m and n from 1 while they do not
// pass `terms`; 0 for a count below 1 or no number.
int wholeTerms(float terms);

// Evaluates the active case (activeCase 0..6) at every grid point into its layer of the seven
// grids from the double series, and rebuilds the Total layer as the sum of layers 1 to 6 in
// double, rounded once. Says its progress as solveActiveCase does, the columns reached in order
// as each band of them is done, and leaves gridX, gridY at the last point, as it does. A series
// too long for the double tables is left to solveActiveCase.
void solveActiveCaseDouble(SharedRecords& records, WorkerPool& pool, EvaluationProgress& progress);

// supportForces from the double series: V along the edges and R at the corners rounded to
// single where stored, the contour's sums in double.
SupportForces supportForcesDouble(const PlateData& plate, const LoadTable& loads, int loadCase);

// The support forces of every case as supportForcesOfAllCases gives them, from the double series,
// the Total its own series of every case.
std::array<SupportForces, kCaseCount> supportForcesOfAllCasesDouble(const PlateData& plate,
                                                                    const LoadTable& loads);

// The evaluation and the forces of the records' precision.
void solveActiveCaseInPrecision(SharedRecords& records, WorkerPool& pool,
                                EvaluationProgress& progress);
std::array<SupportForces, kCaseCount> supportForcesOfAllCases(const SharedRecords& records);

}  // namespace placas

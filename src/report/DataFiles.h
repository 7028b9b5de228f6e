#pragma once
// The data files written beside the report when asked (--csv): every value of every reported
// section, w and qf included, and each quantity's extremes and centre value, for a spreadsheet.
// Comma separated, "." as decimal point, CR LF line ends, a header row; each number in the
// shortest form that reads back to the same single-precision value, NaN, Inf and -Inf for the
// values that are not finite.

#include <filesystem>
#include <functional>
#include <string>

#include "core/SharedRecords.h"

namespace placas {

// The shortest text that reads back to exactly `value`: "0.625", "-0", "1e-05", "NaN", "-Inf".
std::string roundTripText(float value);

// <name>.csv: one row per table row of every reported section, in the report's order, with the
// columns caso,x,y,Mx,My,Mxy,Qx,Qy,w,qf (caso 0 for the Total).
std::string pointsCsv(SharedRecords& records);

// <name>-resumen.csv: for every reported section and each quantity Mx, My, Mxy, Qx, Qy, w, qf,
// its minimum and maximum over the table's rows with where they occur (the first row on ties,
// NaN left out, empty when there is no number), and its value at the plate's centre when the
// division count is even (empty otherwise).
std::string summaryCsv(SharedRecords& records);

// Writes both beside the report, fileName + ".csv" and fileName + "-resumen.csv" in `directory`,
// each in the report's safe way. Returns "" or the message of the first failure.
std::string writeDataFiles(SharedRecords& records,
                           const std::filesystem::path& directory = std::filesystem::path("."),
                           const std::function<void()>& whileWriting = {});

}  // namespace placas

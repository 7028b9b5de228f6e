#pragma once
// The data files written beside the report when asked (--csv): every value of every reported
// section, w and qf included, each quantity's extremes and centre value, the support reactions
// and corner forces, and the principal and design moments, for a spreadsheet.
// Comma separated, "." as decimal point, CR LF line ends, a header row; each number in the
// shortest form that reads back to the same single-precision value, NaN, Inf and -Inf for the
// values that are not finite.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/DesignValues.h"
#include "model/Host.h"
#include "model/SharedRecords.h"

namespace placas {

// Whether case k has a section in the data files: the cases of the report, and the Total
// whenever any case has a non-zero intensity, even when they add up to zero.
bool caseIsWritten(const LoadTable& loads, int k);

// <name>.csv: one row per table row of every section, in the report's order, with the
// columns caso,x,y,Mx,My,Mxy,Qx,Qy,w,qf (caso 0 for the Total).
std::string pointsCsv(SharedRecords& records);

// <name>-resumen.csv: for every reported section and each quantity Mx, My, Mxy, Qx, Qy, w, qf,
// its minimum and maximum over the table's rows with where they occur (the first row on ties,
// NaN left out, empty when there is no number), and its value at the plate's centre when the
// division count is even (empty otherwise); then the same for the edge reactions V over the
// edges' points and the corner forces R over the corners (no centre value), and for the design
// moments M1, M2, Mx_inf, My_inf, Mx_sup, My_sup over the table's rows.
std::string summaryCsv(SharedRecords& records);

// <name>-reacciones.csv: caso,borde,x,y,V,R. For each section the points of the edges x=0, x=a,
// y=0, y=b in turn, in grid order, with V and an empty R; then the corners (borde "esquina")
// (0,0), (a,0), (0,b), (a,b), with an empty V and the corner force R.
std::string reactionsCsv(SharedRecords& records);

// <name>-diseno.csv: caso,x,y,M1,M2,angulo,Mx_inf,My_inf,Mx_sup,My_sup, rows in the order of
// <name>.csv.
std::string designCsv(SharedRecords& records);

// Where a quantity is least or greatest: the first row that holds that value.
struct Extreme {
  float value = 0, x = 0, y = 0;
};

// A quantity's extremes over its points (NaN left out; none without a number) and its value at
// the plate's centre when that is a grid point.
struct QuantitySummary {
  std::optional<Extreme> lowest, highest;
  std::optional<float> centre;

  void add(float value, float x, float y);
};

// One row of the summary file: case, quantity ("Mx" ... "qf", "V", "R", "M1" ... "My_sup").
struct SummaryLine : QuantitySummary {
  int loadCase = 0;
  std::string_view key;
};

// The summary's rows in the file's order, from the grids and the cases' support forces; what
// the calculation note prints too, so that both give the same numbers. Calls `pause` now and then.
std::vector<SummaryLine> summaryLines(SharedRecords& records,
                                      const std::array<SupportForces, kCaseCount>& forces,
                                      const std::function<void()>& pause = {});

// The data files' names, in the order they are written: fileName + ".csv", "-resumen.csv",
// "-reacciones.csv", "-diseno.csv".
std::vector<std::string> dataFileNames(const PlateData& plate);

// The data files beside the report in `directory`, for the host's saveFiles: the report's save
// puts them in place together with the report and the note. `records` is read when they are
// written.
std::vector<FileToSave> dataFilesToSave(SharedRecords& records,
                                        const std::filesystem::path& directory,
                                        const std::function<void()>& whileWriting = {});

// The same tables as the sheets of a workbook, in the same order: "puntos" (<name>.csv),
// "resumen", "reacciones", "diseno", each the contents of its file.
std::vector<SheetToSave> dataSheets(SharedRecords& records,
                                    const std::function<void()>& whileWriting = {});

// The workbook's name: fileName + ".xlsx".
std::string workbookFileName(const PlateData& plate);

// Writes them all beside the report in `directory` through the host, all of them or none.
// Returns "" or the host's message.
std::string writeDataFiles(SharedRecords& records, Host& host,
                           const std::filesystem::path& directory = std::filesystem::path("."),
                           const std::function<void()>& whileWriting = {});

}  // namespace placas

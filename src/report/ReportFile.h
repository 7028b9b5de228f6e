#pragma once
// The text report: the plate, every load case with a non-zero intensity, and for each of them the
// moments and shears over the whole grid.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "model/Host.h"
#include "model/SharedRecords.h"

namespace placas {

// How every line of the report and of the data files ends, whatever system writes them.
inline constexpr std::string_view kLineEnd = "\r\n";

// The whole report, byte for byte as the file holds it, every line ended by CR LF. Leaves gridX
// and gridY at the last row's coordinates.
std::string reportText(SharedRecords& records);

// The report's file name: the name field with ".txt" after it.
std::string reportFileName(const PlateData& plate);

// The report as fileName + ".txt" in `directory`, for the host's saveFiles, which writes it with
// its data files and note. `records` is read when it is written.
FileToSave reportToSave(SharedRecords& records,
                        const std::filesystem::path& directory = std::filesystem::path("."));

// Writes the report as fileName + ".txt" in `directory` through the host, which replaces a report
// of that name whole or not at all. Returns "" on success, else the host's one-line message
// naming the file, its folder and the failure. A large report calls `whileWriting` after each
// piece it writes, so that a window stays responsive.
std::string writeReport(SharedRecords& records, Host& host,
                        const std::filesystem::path& directory = std::filesystem::path("."),
                        const std::function<void()>& whileWriting = {});

// Whether case k (0 the Total) has a section: its intensity is not 0, negative ones included.
bool caseIsReported(const LoadTable& loads, int k);

// One row of a section's table: the grid indices, the point's coordinates as the report writes
// them, and the values of case k there, one a grid, in the grids' order Mx, My, Mxy, Qx, Qy, w, qf.
struct TableRow {
  float i = 0, j = 0;
  float x = 0, y = 0;
  std::array<float, kGridCount> values{};
};

// Visits the rows of case k's table in the report's order, y fastest. A row beyond the grids'
// extent (grids made for another number of divisions) reads 0. Leaves gridX and gridY at the
// last row's coordinates.
void forEachTableRow(SharedRecords& records, int k,
                     const std::function<void(const TableRow&)>& visit);

}  // namespace placas

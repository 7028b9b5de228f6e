#pragma once
// The text report: the plate, every load case with a non-zero intensity, and for each of them the
// moments and shears over the whole grid.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/SharedRecords.h"

namespace placas {

// The whole report, byte for byte as the file holds it, every line ended by CR LF. Leaves gridX
// and gridY at the last row's coordinates.
std::string reportText(SharedRecords& records);

// The report's file name: the name field with ".txt" after it.
std::string reportFileName(const PlateData& plate);

// Writes the report as fileName + ".txt" in `directory`, replacing a report of that name, by a
// safe save (platform/SafeSave.h): the file appears only once complete, a failure leaves an
// earlier report intact and no partial file behind, a symbolic link is written through and an
// existing file keeps its permission bits. Returns "" on success, else a one-line message naming
// the file, its folder and the failure. A large report calls `whileWriting` after each piece it
// writes, so that a window stays responsive.
std::string writeReport(SharedRecords& records,
                        const std::filesystem::path& directory = std::filesystem::path("."),
                        const std::function<void()>& whileWriting = {});

// Whether case k (0 the Total) has a section: its intensity is not 0, negative ones included.
bool caseIsReported(const LoadTable& loads, int k);

// One row of a section's table: the grid indices, the point's coordinates as the report writes
// them, and the seven values of case k there, in the grids' order Mx, My, Mxy, Qx, Qy, w, qf.
struct TableRow {
  float i = 0, j = 0;
  float x = 0, y = 0;
  std::array<float, 7> values{};
};

// Visits the rows of case k's table in the report's order, y fastest. A row beyond the grids'
// extent (grids made for another number of divisions) reads 0. Leaves gridX and gridY at the
// last row's coordinates.
void forEachTableRow(SharedRecords& records, int k,
                     const std::function<void(const TableRow&)>& visit);

// The safe save shared by every file written beside the report (platform/SafeSave.h): `produce`
// hands the contents to its argument in pieces, which go to a temporary file beside `path` that
// is renamed over it only once complete, so that a failure leaves an earlier file intact and
// nothing partial behind. Returns "" or a one-line message naming `name`, the folder it was
// given in and the failure; `whileWriting` as for writeReport.
using ContentsProducer = std::function<void(const std::function<void(std::string_view)>& emit)>;
std::string writeFileSafely(const std::filesystem::path& path, std::string_view name,
                            const ContentsProducer& produce,
                            const std::function<void()>& whileWriting = {});

}  // namespace placas

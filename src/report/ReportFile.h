#pragma once
// The text report: the plate, every load case with a non-zero intensity, and for each of them the
// moments and shears over the whole grid.

#include <filesystem>
#include <functional>
#include <string>

#include "core/SharedRecords.h"

namespace placas {

// The whole report, byte for byte as the file holds it, every line ended by CR LF. Leaves gridX
// and gridY at the last row's coordinates.
std::string reportText(SharedRecords& records);

// Writes the report as fileName + ".txt" in `directory`, replacing a report of that name. The
// file appears only once complete: it is written beside the target under a temporary name and
// renamed over it, so a failure leaves an earlier report intact and no partial file behind.
// Returns "" on success, else a one-line message naming the file and the failure. A large report
// calls `whileWriting` after each piece it writes, so that a window stays responsive.
std::string writeReport(SharedRecords& records,
                        const std::filesystem::path& directory = std::filesystem::path("."),
                        const std::function<void()>& whileWriting = {});

}  // namespace placas

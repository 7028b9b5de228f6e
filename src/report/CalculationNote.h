#pragma once
// The calculation note written beside the report when asked (--nota): one self-contained HTML
// file in Spanish, to be filed with the calculation and printed on A4. It holds the plate, the
// loads drawn to scale, every section's extremes (in t and kN), the reactions along the edges and
// the corner forces, the design moments, the deflection check, filled contour maps of the Total,
// the balance of the load against the supports and the sign conventions. Its numbers are the
// data files' numbers to four significant digits (the files keep every digit). No script, no
// external resource.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "analysis/DesignProject.h"
#include "analysis/SlabDesign.h"
#include "model/Host.h"
#include "model/SharedRecords.h"
#include "report/ExtremesFile.h"

namespace placas {

// The note's name: the report's name with ".html".
std::string noteFileName(const PlateData& plate);

// The whole note, dated `date` (as "2026-12-26"); with a project, the design's note. The extremes
// over the plate are searched here when none are given.
std::string calculationNoteHtml(SharedRecords& records, const std::string& date,
                                const DesignProject* project = nullptr,
                                std::shared_ptr<WrittenCaseExtremes> extremes = nullptr);

// The note in `directory`, dated today (UTC), for the host's saveFiles, which writes it with the
// report. `records` is read when it is written; `extremes`, when given, are those the extremes
// file writes.
FileToSave noteToSave(SharedRecords& records,
                      const std::filesystem::path& directory = std::filesystem::path("."),
                      const std::function<void()>& whileWriting = {},
                      const DesignProject* project = nullptr, const SlabDesignSource& design = {},
                      std::shared_ptr<WrittenCaseExtremes> extremes = nullptr);

// Writes the note in `directory` through the host, dated today (UTC). Returns "" or the message
// of the failure, as the report's.
std::string writeCalculationNote(
    SharedRecords& records, Host& host,
    const std::filesystem::path& directory = std::filesystem::path("."),
    const std::function<void()>& whileWriting = {});

}  // namespace placas

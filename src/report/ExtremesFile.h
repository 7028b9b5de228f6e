#pragma once
// <name>-extremos.csv, written beside the report with the data files (--csv) or the calculation
// note (--nota): each written section's extremes over the whole plate (TrueExtremes.h) beside the
// grid's own, with the value at twice the terms, whether it converges and, where it does not, a
// note saying why and what to design with. The data files' format: comma separated, "." as
// decimal point, CR LF line ends, a header row, each number in its shortest single-precision
// form; the note, the one text that may hold a comma, between double quotes.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/DesignValues.h"
#include "analysis/TrueExtremes.h"
#include "model/Host.h"
#include "model/SharedRecords.h"
#include "model/WorkerPool.h"
#include "report/DataFiles.h"

namespace placas {

// Whether an extreme's quantity is a bending moment (Mx, My, the principal and the design
// moments), which a concentrated load makes grow without end under it.
bool isMoment(std::string_view quantity);

// The extremes of every section the data files write (caseIsWritten), searched once for the file
// and the note together, when the first of them asks, each case after a `pause`.
class WrittenCaseExtremes {
 public:
  WrittenCaseExtremes(const SharedRecords& records, WorkerPool* pool)
      : records_(records), pool_(pool) {}
  const std::vector<CaseExtremes>& cases(const std::function<void()>& pause = {});

 private:
  const SharedRecords& records_;
  WorkerPool* pool_;
  std::once_flag searched_;
  std::vector<CaseExtremes> cases_;
};

// One extreme with the grid's extreme of the same quantity and kind beside it: the summary's
// (-resumen.csv) for the plate's quantities, the edge's own points for V.
struct ExtremeBeside {
  const TrueExtreme* found = nullptr;
  std::optional<Extreme> node;
};
std::vector<ExtremeBeside> extremesBesideNodes(const CaseExtremes& found,
                                               const std::vector<SummaryLine>& summary,
                                               const SupportForces& forces);

// The name of a quantity in the file: the key, and V with its edge ("V x=0").
std::string extremeQuantityName(const TrueExtreme& extreme);

// The file's `nota` for one extreme: "" where it converges, else why not and what to use.
std::string extremeNote(const TrueExtreme& extreme, const CaseExtremes& found,
                        const PlateData& plate);

std::string extremesFileName(const PlateData& plate);

// The file's whole text.
std::string extremesCsv(SharedRecords& records, WrittenCaseExtremes& extremes);

// The file in `directory`, for the host's saveFiles with the other files.
FileToSave extremesToSave(SharedRecords& records, const std::filesystem::path& directory,
                          std::shared_ptr<WrittenCaseExtremes> extremes,
                          const std::function<void()>& whileWriting = {});

// The same table as the workbook's sheet "extremos", from the same search, or none when the run
// writes no section and so has no extremes to show.
std::optional<SheetToSave> extremesSheet(SharedRecords& records,
                                         std::shared_ptr<WrittenCaseExtremes> extremes,
                                         const std::function<void()>& whileWriting = {});

}  // namespace placas

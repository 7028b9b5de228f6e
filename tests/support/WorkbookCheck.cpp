/*
 * Builds the command line of an outside Python script, with one argument per expected sheet, runs
 * it to its end and turns the way it ended into "" or a message.
 */
#include "support/WorkbookCheck.h"

#include <chrono>

#include "support/ChildProcess.h"

namespace placas::testing {

std::string readBackWorkbook(WorkbookReader reader, const std::filesystem::path& workbook,
                             const std::vector<ExpectedSheet>& sheets,
                             const std::filesystem::path& scratch) {
  ChildStart start;
  start.command = {PLACAS_WORKBOOK_PYTHON, PLACAS_TESTS_DIR "/host/files/read_workbook.py",
                   reader == WorkbookReader::Openpyxl ? "openpyxl" : "libreoffice",
                   workbook.string()};
  for (const ExpectedSheet& sheet : sheets) {
    std::string word = sheet.name + "=" + sheet.table.string();
    // A `first` of 0 leaves both bounds out; sheet S with table t.csv and rows 5 to 9 becomes
    // S=t.csv:5:9.
    if (sheet.first != 0)
      word += ":" + std::to_string(sheet.first) + ":" + std::to_string(sheet.last);
    start.command.push_back(word);
  }
  start.output = scratch / "workbook-reader.txt";
  start.errors = scratch / "workbook-reader-errors.txt";
  const FinishedRun run = runToEnd(start, std::chrono::minutes(4));
  // A failure of the run itself is passed on before the exit status is looked at.
  if (!run.failure.empty()) return run.failure;
  if (run.status == 0) return "";
  return "the workbook's reader ended with status " + std::to_string(run.status) + ":\n" + run.out +
         run.err;
}

}  // namespace placas::testing

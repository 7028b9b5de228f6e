#pragma once
// Reads a workbook back with readers that are not our own (tests/host/files/read_workbook.py:
// Python's openpyxl, LibreOffice's Calc) and checks every cell against the tables it was made
// from.

#include <filesystem>
#include <string>
#include <vector>

namespace placas::testing {

enum class WorkbookReader { Openpyxl, LibreOffice };

// One sheet expected in the workbook: its name, the table it shows and which of the table's rows
// (counted from 1 after the header; 0 and 0 for all of them).
struct ExpectedSheet {
  std::string name;
  std::filesystem::path table;
  std::size_t first = 0, last = 0;
};

// Runs the reader over `workbook`; "" when every sheet and cell holds, else what it found.
// `scratch` is a folder for the reader's output.
std::string readBackWorkbook(WorkbookReader reader, const std::filesystem::path& workbook,
                             const std::vector<ExpectedSheet>& sheets,
                             const std::filesystem::path& scratch);

}  // namespace placas::testing

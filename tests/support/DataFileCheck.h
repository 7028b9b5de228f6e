#pragma once
// Reads the data files written beside a report back with a real CSV parser (Python's csv module,
// tests/report/read_data_files.py) and checks them against the records' result grids.

#include <filesystem>
#include <string>

#include "model/SharedRecords.h"

namespace placas::testing {

// Writes the records' plate values, grids and support forces to grids.txt in `folder`, where
// the data files `name`.csv, -resumen.csv, -reacciones.csv and -diseno.csv are, and runs the
// reader over them. Returns "" when every value, row,
// extreme and centre holds, else what the reader found.
std::string readBackDataFiles(const SharedRecords& records, const std::filesystem::path& folder,
                              const std::string& name);

}  // namespace placas::testing

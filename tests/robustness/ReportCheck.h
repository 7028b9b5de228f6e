#pragma once
// Reads a report back and compares it with the records it was written from.

#include <string>
#include <string_view>

#include "model/SharedRecords.h"

namespace placas::testing {

// Checks the report line by line against the records: the plate values (to their 7 printed
// digits), one section for each case whose intensity is not 0, in case order, with its load line,
// and every row of every table: x and y read back to 2 decimals, Mx to Qy to 3, in any of the
// forms a field takes (fixed, "%" and the full number, "%" and an exponent). Returns "" when the
// report agrees, else the first difference, with its line number.
std::string reportDifference(std::string_view report, const SharedRecords& records);

}  // namespace placas::testing

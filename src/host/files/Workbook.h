#pragma once
// The workbook (<name>.xlsx): the data files as the sheets of one file that a spreadsheet opens
// whatever its locale's separators, since a number is stored as a number and not as text. The
// least of SpreadsheetML that spreadsheets read (the workbook, its sheets, one bold style for the
// headers), in a zip of stored members (host/files/StoredZip.h): no library serves the desktop,
// the page and the Windows build alike. The same sheets make the same bytes.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "model/Host.h"

namespace placas {

// The most rows a sheet holds, its header among them, in every spreadsheet that reads the format.
inline constexpr std::size_t kSheetRows = 1048576;

// Whether `field` is a number as the data files write one (an optional '-', digits with an
// optional fraction, an optional exponent): stored as a number. Anything else, NaN and Inf
// among them, is text.
bool isCsvNumber(std::string_view field);

// The workbook of `sheets`, one sheet each in their order, every field of a table a cell in its
// place: a number as a number, other text as text, an empty field no cell. The first row is bold
// and stays in view (frozen) above the rest; each column is as wide as its longest field. A table
// of more rows than a sheet holds goes on in sheets "<name> 2", "<name> 3"..., each with the
// header again. The tables are comma separated, a field in double quotes where it holds a comma,
// a quote (doubled) or a line end; CR LF or LF ends a row. A sheet's name must be one a
// spreadsheet takes: 1 to 31 characters (less for a table that goes on), none of []:*?/\.
// The archive's bytes go to `emit` in order; `whileWriting`, if given, is called now and then
// while the tables are made.
// `sheetRows` is the most rows a sheet takes (fewer only to see a table go on).
void produceWorkbook(const std::vector<SheetToSave>& sheets,
                     const std::function<void(std::string_view)>& emit,
                     const std::function<void()>& whileWriting = {},
                     std::size_t sheetRows = kSheetRows);

}  // namespace placas

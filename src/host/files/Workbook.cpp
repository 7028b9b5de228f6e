#include "host/files/Workbook.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/files/StoredZip.h"
#include "report/Html.h"

namespace placas {
namespace {

using Emit = std::function<void(std::string_view)>;

constexpr std::string_view kXmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// A column's width, in characters of the sheet's digits: the longest field and a margin, within
// what stays readable on a screen.
constexpr std::size_t kNarrowest = 6, kWidest = 60, kMargin = 2;

// A table held whole, with where each of its rows begins, so that a sheet can be written from a
// range of rows and measured first.
struct Table {
  std::string text;
  std::vector<std::size_t> rowStarts;  // and text.size() after the last row
};

// Where each row of `text` begins, quoted line ends kept inside their field.
std::vector<std::size_t> rowStartsOf(std::string_view text) {
  std::vector<std::size_t> starts;
  bool quoted = false;
  std::size_t at = 0;
  while (at < text.size()) {
    starts.push_back(at);
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '"') quoted = !quoted;
      if (!quoted && c == '\n') break;
    }
    if (at < text.size()) ++at;  // past the line end
  }
  starts.push_back(text.size());
  return starts;
}

// The fields of one row (without its line end); `fields` is reused from row to row.
void splitRow(std::string_view row, std::vector<std::string>& fields) {
  if (row.ends_with('\n')) row.remove_suffix(1);
  if (row.ends_with('\r')) row.remove_suffix(1);
  fields.clear();
  fields.emplace_back();
  bool quoted = false;
  for (std::size_t at = 0; at < row.size(); ++at) {
    const char c = row[at];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (at + 1 < row.size() && row[at + 1] == '"') {
        fields.back() += '"';
        ++at;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
}

// Text as XML character data or an attribute's value, escaped as the note's HTML is; characters
// XML cannot hold are left out.
void appendEscaped(std::string& out, std::string_view text) {
  std::string kept;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') kept += c;
  out += escaped(kept);
}

// The letters of column `index` (0 for A): A ... Z, AA ...
std::string columnName(std::size_t index) {
  std::string name;
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  return name;
}

// Characters of a field as it shows, not its bytes: UTF-8's continuation bytes take no room.
std::size_t shownLength(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  }));
}

// A cell, with its reference: the format lets a cell that follows the one before it go without
// one, and Excel reads that, but several readers of the format do not.
void appendCell(std::string& out, const std::string& reference, std::string_view field,
                bool header) {
  out += "<c r=\"";
  out += reference;
  out += '"';
  if (header) out += " s=\"1\"";
  if (!header && isCsvNumber(field)) {
    out += "><v>";
    out += field;
    out += "</v></c>";
    return;
  }
  out += " t=\"inlineStr\"><is><t";
  if (field.front() == ' ' || field.back() == ' ' || field.front() == '\t' || field.back() == '\t')
    out += " xml:space=\"preserve\"";
  out += '>';
  appendEscaped(out, field);
  out += "</t></is></c>";
}

// A row of the table, as its text holds it.
std::string_view rowText(const Table& table, std::size_t row) {
  return std::string_view(table.text)
      .substr(table.rowStarts[row], table.rowStarts[row + 1] - table.rowStarts[row]);
}

// The widths of a sheet's columns, and so its extent, from every row it shows: the header row and
// rows [first, last). Measured once for a sheet, whose text the archive asks for twice.
std::vector<std::size_t> columnWidths(const Table& table, std::size_t first, std::size_t last) {
  std::vector<std::string> fields;
  std::vector<std::size_t> widths;
  const auto measure = [&](std::size_t row) {
    splitRow(rowText(table, row), fields);
    if (widths.size() < fields.size()) widths.resize(fields.size(), 0);
    for (std::size_t f = 0; f < fields.size(); ++f)
      widths[f] = std::max(widths[f], shownLength(fields[f]));
  };
  if (table.rowStarts.size() > 1) measure(0);
  for (std::size_t row = first; row < last; ++row) measure(row);
  return widths;
}

// One sheet: the table's header row, then its rows [first, last), handed over a row at a time,
// its columns `widths` wide (columnWidths).
void produceWorksheet(const Table& table, std::size_t first, std::size_t last,
                      const std::vector<std::size_t>& widths, bool selected, const Emit& emit) {
  std::vector<std::string> fields;
  std::string out(kXmlHead);
  out += "<worksheet xmlns=\"";
  out += kMainNamespace;
  out += "\"><dimension ref=\"A1:";
  out += columnName(widths.empty() ? 0 : widths.size() - 1);
  out += std::to_string(1 + last - first);
  out += "\"/><sheetViews><sheetView";
  if (selected) out += " tabSelected=\"1\"";
  out +=
      " workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
      "state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>"
      "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!widths.empty()) {
    out += "<cols>";
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::size_t width = std::clamp(widths[c] + kMargin, kNarrowest, kWidest);
      const std::string number = std::to_string(c + 1);
      out += "<col min=\"" + number + "\" max=\"" + number + "\" width=\"" + std::to_string(width) +
             "\" customWidth=\"1\"/>";
    }
    out += "</cols>";
  }
  out += "<sheetData>";
  const auto putRow = [&](std::size_t row, std::size_t sheetRow) {
    splitRow(rowText(table, row), fields);
    const std::string number = std::to_string(sheetRow);
    out += "<row r=\"" + number + "\">";
    for (std::size_t f = 0; f < fields.size(); ++f)
      if (!fields[f].empty()) appendCell(out, columnName(f) + number, fields[f], sheetRow == 1);
    out += "</row>";
    // Handed over now and then, so that a large sheet is never held whole.
    if (out.size() > (1u << 16)) {
      emit(out);
      out.clear();
    }
  };
  if (table.rowStarts.size() > 1) putRow(0, 1);
  for (std::size_t row = first; row < last; ++row) putRow(row, 2 + row - first);
  out += "</sheetData></worksheet>";
  emit(out);
}

// A sheet as the workbook lists it: its name and the table's rows it shows.
struct SheetPart {
  std::string name;
  std::size_t table, first, last;
};

void checkSheetName(std::string_view name) {
  if (name.empty() || shownLength(name) > 31 || name.find_first_of("[]:*?/\\") != name.npos)
    throw std::invalid_argument("not a sheet's name: " + std::string(name));
}

std::string contentTypes(std::size_t sheetCount) {
  std::string out(kXmlHead);
  out +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  for (std::size_t s = 1; s <= sheetCount; ++s)
    out += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(s) +
           ".xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  out += "</Types>";
  return out;
}

std::string packageRelationships() {
  std::string out(kXmlHead);
  out += "<Relationships xmlns=\"";
  out += kPackageRelationships;
  out += "\"><Relationship Id=\"rId1\" Type=\"";
  out += kRelationships;
  out += "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  return out;
}

std::string workbookXml(const std::vector<SheetPart>& parts) {
  std::string out(kXmlHead);
  out += "<workbook xmlns=\"";
  out += kMainNamespace;
  out += "\" xmlns:r=\"";
  out += kRelationships;
  out += "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
  for (std::size_t s = 0; s < parts.size(); ++s) {
    const std::string number = std::to_string(s + 1);
    out += "<sheet name=\"";
    appendEscaped(out, parts[s].name);
    out += "\" sheetId=\"" + number + "\" r:id=\"rId" + number + "\"/>";
  }
  out += "</sheets></workbook>";
  return out;
}

std::string workbookRelationships(std::size_t sheetCount) {
  std::string out(kXmlHead);
  out += "<Relationships xmlns=\"";
  out += kPackageRelationships;
  out += "\">";
  for (std::size_t s = 1; s <= sheetCount; ++s) {
    const std::string number = std::to_string(s);
    out += "<Relationship Id=\"rId" + number + "\" Type=\"" + std::string(kRelationships) +
           "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
  }
  out += "<Relationship Id=\"rId" + std::to_string(sheetCount + 1) + "\" Type=\"" +
         std::string(kRelationships) + "/styles\" Target=\"styles.xml\"/></Relationships>";
  return out;
}

// The plain style, and the bold one of the header rows (cell style 1).
std::string stylesXml() {
  std::string out(kXmlHead);
  out += "<styleSheet xmlns=\"";
  out += kMainNamespace;
  out +=
      "\"><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>"
      "</font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
      "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
      "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/>"
      "<bottom/><diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" "
      "fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"2\"><xf "
      "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" "
      "fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>"
      "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
      "</cellStyles></styleSheet>";
  return out;
}

}  // namespace

bool isCsvNumber(std::string_view field) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < field.size() && field[at] >= '0' && field[at] <= '9') ++at;
    return at > from;
  };
  if (at < field.size() && field[at] == '-') ++at;
  if (!digits()) return false;
  if (at < field.size() && field[at] == '.') {
    ++at;
    if (!digits()) return false;
  }
  if (at < field.size() && (field[at] == 'e' || field[at] == 'E')) {
    ++at;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return at == field.size();
}

void produceWorkbook(const std::vector<SheetToSave>& sheets, const Emit& emit,
                     const std::function<void()>& whileWriting, std::size_t sheetRows) {
  if (sheetRows < 2) throw std::invalid_argument("a sheet holds its header and at least a row");
  // Every table first: the workbook's list of sheets, which comes before them, depends on how
  // many rows each has.
  std::vector<Table> tables;
  std::vector<SheetPart> parts;
  for (const SheetToSave& sheet : sheets) {
    checkSheetName(sheet.name);
    Table table;
    // Made whole first, and long: the pauses a save makes between its pieces are made here too.
    std::size_t sincePause = 0;
    sheet.produce([&](std::string_view piece) {
      table.text += piece;
      sincePause += piece.size();
      if (sincePause >= (1u << 16) && whileWriting) {
        whileWriting();
        sincePause = 0;
      }
    });
    table.rowStarts = rowStartsOf(table.text);
    if (whileWriting) whileWriting();
    const std::size_t rows = table.rowStarts.size() - 1;
    const std::size_t index = tables.size();
    tables.push_back(std::move(table));
    parts.push_back({sheet.name, index, std::min<std::size_t>(1, rows), rows});
    for (std::size_t more = 2; rows > 1 && parts.back().last - parts.back().first >= sheetRows;
         ++more) {
      SheetPart& full = parts.back();
      const std::size_t end = full.first + (sheetRows - 1);
      SheetPart next{sheet.name + " " + std::to_string(more), index, end, full.last};
      full.last = end;
      checkSheetName(next.name);
      parts.push_back(std::move(next));
    }
  }

  StoredZip zip(emit);
  zip.add("[Content_Types].xml", contentTypes(parts.size()));
  zip.add("_rels/.rels", packageRelationships());
  zip.add("xl/workbook.xml", workbookXml(parts));
  zip.add("xl/_rels/workbook.xml.rels", workbookRelationships(parts.size()));
  zip.add("xl/styles.xml", stylesXml());
  for (std::size_t s = 0; s < parts.size(); ++s) {
    const SheetPart& part = parts[s];
    const Table& table = tables[part.table];
    const std::vector<std::size_t> widths = columnWidths(table, part.first, part.last);
    zip.add("xl/worksheets/sheet" + std::to_string(s + 1) + ".xml", [&](const Emit& piece) {
      produceWorksheet(table, part.first, part.last, widths, s == 0, piece);
    });
    if (whileWriting) whileWriting();
  }
  zip.finish();
}

}  // namespace placas

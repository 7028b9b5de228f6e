/*
 * Checks a finished report against the records by reading it back, not by printing a second one to
 * compare. The text is cut into lines and then walked once from top to bottom: the plate values,
 * then a section for each case with a load. Each check takes the next line, so the calls must
 * follow the order of the report. The first fault throws out of all the nested checks, and the
 * outermost function turns it into a text; an empty text means agreement.
 */
#include "robustness/ReportCheck.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Single.h"

namespace placas::testing {

namespace {

constexpr std::string_view kDashes =
    "------------------------------------------------------------------";
constexpr std::string_view kHeader =
    "              x     y   |   Mx      My       Mxy      Qx      Qy  ";
constexpr std::string_view kRule =
    "              ----------+-----------------------------------------";

// Every field of a table row has two positions before its point.
constexpr int kWholePositions = 2;

struct Mismatch {
  std::string what;
};

[[noreturn]] void mismatch(std::string what) {
  throw Mismatch{std::move(what)};
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The report cut at its CR LF line ends; a stray CR or LF, or a last line without its end, is a
// fault of its own.
class Lines {
 public:
  // The lines are views into the report, which must outlive this object. An "a" followed by CR CR
  // LF fails, because the line end begins at the second CR and leaves the first one in the line.
  // An empty report gives no lines and no fault yet.
  explicit Lines(std::string_view report) {
    std::size_t at = 0;
    while (at < report.size()) {
      const std::size_t end = report.find("\r\n", at);
      const std::string number = "line " + std::to_string(lines.size() + 1);
      if (end == std::string_view::npos) mismatch(number + " does not end with CR LF");
      const std::string_view line = report.substr(at, end - at);
      if (line.find_first_of("\r\n") != std::string_view::npos)
        mismatch(number + " holds a CR or LF of its own");
      lines.push_back(line);
      at = end + 2;
    }
  }
  std::string_view next(std::string_view expecting) {
    if (taken >= lines.size()) {
      taken = lines.size() + 1;
      mismatch("the report ends where " + std::string(expecting) + " should follow");
    }
    return lines[taken++];
  }
  void expect(std::string_view text) {
    const std::string_view line = next(quoted(text));
    if (line != text) mismatch(quoted(line) + " instead of " + quoted(text));
  }
  bool atEnd() const { return taken >= lines.size(); }
  std::size_t lineNumber() const { return taken; }  // of the line taken last, from 1

 private:
  std::vector<std::string_view> lines;
  std::size_t taken = 0;
};

// The whole token must be used up, so "1.5x" is refused. The empty text needs a test of its own,
// because there the end pointer also equals the end of the text. strtod skips a leading blank,
// which LoadLine::number() relies on.
std::optional<double> readNumber(std::string_view token) {
  const std::string text(token);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::string shown(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// A number printed with at most 7 significant digits lies within half a unit of the 7th digit.
void checkPrinted(std::string_view token, float value, std::string_view what) {
  const std::optional<double> read = readNumber(token);
  if (!read) mismatch(std::string(what) + " " + quoted(token) + " is no number");
  // The margin is a share of the value: about 1.05 for 2100000, and nothing for 0, so a zero must
  // read as exactly zero. NaN equals nothing, and infinities cannot be subtracted, so both are
  // compared apart.
  const bool agrees = std::isnan(value) ? std::isnan(*read)
                      : std::isinf(value)
                          ? *read == value
                          : std::fabs(*read - value) <= 5.000001e-7 * std::fabs(value);
  if (!agrees)
    mismatch(std::string(what) + " reads " + quoted(token) + " but holds " + shown(value));
}

// One field of a table row: the value rounded to `decimals`, in its field of two whole positions,
// or after a "%" in full when it needs up to 4 positions more, or in exponent form beyond that.
void checkField(std::string_view token, float value, int decimals, std::string_view what) {
  const bool flagged = token.starts_with('%');
  const std::string_view body = flagged ? token.substr(1) : token;
  const auto fault = [&](std::string_view why) {
    mismatch(std::string(what) + " " + quoted(token) + " for " + shown(value) + ": " +
             std::string(why));
  };
  if (std::isnan(value)) {
    if (token != "%NaN") fault("NaN is written %NaN");
    return;
  }
  if (std::isinf(value)) {
    if (token != (value > 0 ? "%Inf" : "%-Inf")) fault("an infinity is written %Inf or %-Inf");
    return;
  }
  const std::optional<double> read = readNumber(body);
  if (!read) fault("no number");
  // Taken from the text, because "-0.000" reads as a zero that is not less than 0. The value
  // -0.0002 printed that way passes: a sign in the text and a value below zero.
  const bool negative = body.starts_with('-');
  // Only a value below zero shows a minus sign, also when it rounds to zero; -0 shows none.
  if (negative != (value < 0))
    fault(negative ? "a minus sign on a value not below zero" : "a lost minus sign");
  const std::string_view digits = body.substr(negative ? 1 : 0);

  double tolerance = 0;
  int needed = 0;  // whole positions the value takes, its sign included
  const std::size_t exponentAt = digits.find('E');
  // For -98765432 with three decimals, "9.877E+07" gives power 7, a margin of 5000 (the printed
  // number is 4568 away) and 9 positions, eight digits and the sign. That is 7 more than the field
  // has, so the exponent form is due.
  if (exponentAt != std::string_view::npos) {
    const int power = std::atoi(std::string(digits.substr(exponentAt + 1)).c_str());
    const std::string_view mantissa = digits.substr(0, exponentAt);
    if (mantissa.size() != static_cast<std::size_t>(decimals) + 2 || mantissa[1] != '.')
      fault("an exponent form keeps one digit and the field's decimals");
    tolerance = 0.5 * std::pow(10.0, power - decimals);
    needed = power + 1 + (negative ? 1 : 0);
    if (needed - kWholePositions <= 4) fault("exponent form for a value that is written in full");
  } else {
    const std::size_t point = digits.find('.');
    if (point == std::string_view::npos || digits.size() - point - 1 != std::size_t(decimals))
      fault("not the field's number of decimals");
    const std::string_view whole = digits.substr(0, point);
    if (whole.empty()) fault("no 0 before the point although a position is free");
    if (whole.size() > 1 && whole[0] == '0') fault("a leading zero");
    // Counted from the printed digits, so rounding up is included: 99.9996 becomes 100.000 and
    // takes 3. A lone 0 counts as none, so "-0.000" takes 1. 12345.678 takes 5, which is 3 beyond
    // the field and still written in full.
    needed = (whole == "0" ? 0 : static_cast<int>(whole.size())) + (negative ? 1 : 0);
    if (needed - kWholePositions > 4) fault("a value this wide is written in exponent form");
    tolerance = 0.5 * std::pow(10.0, -decimals);
  }
  // "-1.500" takes exactly 2 positions and stays bare; "-12.500" takes 3 and must carry the "%".
  if (flagged != (needed > kWholePositions))
    fault(flagged ? "a \"%\" on a value that fits its field"
                  : "too wide for its field, but no \"%\"");
  // The small extra terms cover the error of double arithmetic, so an exact half may round either
  // way: 0.0625 passes as 0.062 and as 0.063.
  if (std::fabs(*read - value) > tolerance * (1 + 1e-9) + 1e-12 * std::fabs(value))
    fault("does not round from the grid value");
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(line.find(' ', at), line.size());
    found.push_back(line.substr(at, end - at));
    at = end;
  }
  return found;
}

// Walks through a load line: literal texts and numbers in print form (a blank or a minus, the
// digits, one blank).
class LoadLine {
 public:
  explicit LoadLine(std::string_view line) : rest(line) {}
  void literal(std::string_view text) {
    if (!rest.starts_with(text)) mismatch(quoted(text) + " expected at " + quoted(rest));
    rest.remove_prefix(text.size());
  }
  // The search for the closing blank starts at position 1, since position 0 may be the blank that
  // stands for a plus. From " 2   v=" it takes " 2", drops one blank and leaves "  v=" for the
  // next label.
  void number(float value, std::string_view what) {
    if (rest.empty() || (rest[0] != ' ' && rest[0] != '-'))
      mismatch(std::string(what) + " expected at " + quoted(rest));
    const std::size_t end = rest.find(' ', 1);
    if (end == std::string_view::npos) mismatch(std::string(what) + " has no blank after it");
    checkPrinted(rest.substr(0, end), value, what);
    rest.remove_prefix(end + 1);
  }
  void end() {
    if (!rest.empty()) mismatch(quoted(rest) + " left over at the end of the load line");
  }

 private:
  std::string_view rest;
};

struct LoadItem {
  std::string_view label;
  float LoadTable::*value;
};

void checkLoadLine(std::string_view line, const LoadTable& loads, int k) {
  static const std::vector<LoadItem> kNone;
  static const std::vector<LoadItem> kRectangle = {{"  u=", &LoadTable::rectU},
                                                   {"  v=", &LoadTable::rectV},
                                                   {"  c=", &LoadTable::rectC},
                                                   {"  d=", &LoadTable::rectD}};
  static const std::vector<LoadItem> kLine = {
      {"  u=", &LoadTable::lineU}, {"  v=", &LoadTable::lineV}, {"  c=", &LoadTable::lineC}};
  static const std::vector<LoadItem> kPoint = {{"  u=", &LoadTable::pointU},
                                               {"  v=", &LoadTable::pointV}};
  // The entry for case 0 is empty, as checkReport() asks for no load line there. The units bring a
  // blank of their own after the one that closes the number: an intensity of 3 in case 1 gives
  // "Valor carga:  3  t/m2".
  static const std::array<std::string_view, kCaseCount> kUnit = {"",    " t/m2", " t/m2", " t/ml",
                                                                 " t.", " t/ml", " t/ml"};
  const std::vector<LoadItem>& items = k == 2   ? kRectangle
                                       : k == 3 ? kLine
                                       : k == 4 ? kPoint
                                                : kNone;

  LoadLine reader(line);
  reader.literal("Valor carga: ");
  reader.number(loads.intensity[k], "the intensity");
  reader.literal(kUnit[k]);
  for (const LoadItem& item : items) {
    reader.literal(item.label);
    reader.number(loads.*item.value, item.label.substr(2));
  }
  if (!items.empty()) reader.literal("  m.");
  reader.end();
}

// The slots of the seven fields of a row when none overflows: first column (from 0) and width.
constexpr std::array<std::pair<std::size_t, std::size_t>, 7> kSlots = {
    {{12, 5}, {18, 5}, {26, 6}, {34, 6}, {43, 6}, {52, 6}, {60, 6}}};

void checkRow(std::string_view line, const std::array<float, 7>& values, int i, int j) {
  static const std::array<std::string_view, 7> kNames = {"x", "y", "Mx", "My", "Mxy", "Qx", "Qy"};
  const std::string at = " of row (" + std::to_string(i) + ", " + std::to_string(j) + ")";
  const std::vector<std::string_view> found = words(line);
  if (found.size() != 8 || found[2] != "|")
    mismatch("row (" + std::to_string(i) + ", " + std::to_string(j) + ") " + quoted(line) +
             " is not seven numbers around a \"|\"");
  // Set by any field with a "%", %NaN and %Inf included. Such a field may be wider than its slot
  // and push the later ones to the right, so the columns are then not checked.
  bool overflow = false;
  for (std::size_t f = 0; f < 7; ++f) {
    const std::string_view token = found[f < 2 ? f : f + 1];
    checkField(token, values[f], f < 2 ? 2 : 3, std::string(kNames[f]) + at);
    overflow = overflow || token.starts_with('%');
  }
  if (overflow) return;
  // Without an overflow the columns are fixed: every field right-aligned in its slot.
  if (line.size() != 66 || line[24] != '|')
    mismatch("row (" + std::to_string(i) + ", " + std::to_string(j) + ") " + quoted(line) +
             " is not 66 characters with \"|\" in column 25");
  for (std::size_t f = 0; f < 7; ++f) {
    const auto [first, width] = kSlots[f];
    const std::string_view slot = line.substr(first, width);
    const std::string_view token = found[f < 2 ? f : f + 1];
    if (!slot.ends_with(token) || line[first - 1] != ' ')
      mismatch(std::string(kNames[f]) + at + " is not right-aligned in columns " +
               std::to_string(first + 1) + " to " + std::to_string(first + width));
  }
}

// The table runs by the plate's divisions, while the grid has its own number of points; a place
// outside the grid is expected to show 0.
float gridValue(const ResultGrid& grid, int i, int j, int k) {
  if (i >= grid.points || j >= grid.points) return 0;
  return grid.at(i, j, k);
}

void checkTable(Lines& lines, const SharedRecords& records, int k) {
  const PlateData& plate = records.plate;
  const ResultGrids& grids = records.grids;
  const float divisions = plate.divisions;
  // The table's counters run from 0 while they are at most divisions.
  const int last = divisions >= 0 ? static_cast<int>(std::floor(divisions)) : -1;
  if (last > 2000) mismatch("divisions too large to check the table");
  for (int i = 0; i <= last; ++i) {
    for (int j = 0; j <= last; ++j) {
      // Multiplied before dividing, in double, and rounded to single at the end: a side of 9 in 4
      // divisions gives 2.25 for i = 1. Another order could change the last digit.
      const std::array<float, 7> values = {
          toSingle((static_cast<double>(i) * plate.sideA) / divisions),
          toSingle((static_cast<double>(j) * plate.sideB) / divisions),
          gridValue(grids.Mx, i, j, k),
          gridValue(grids.My, i, j, k),
          gridValue(grids.Mxy, i, j, k),
          gridValue(grids.Qx, i, j, k),
          gridValue(grids.Qy, i, j, k)};
      checkRow(lines.next("a table row"), values, i, j);
    }
  }
}

void checkReport(Lines& lines, const SharedRecords& records) {
  const PlateData& plate = records.plate;
  lines.expect("Caracteristicas placa:");
  const std::string_view titles = lines.next("the titles of the plate values");
  if (!titles.starts_with("Lado a (m.)") || !titles.ends_with("Mod.Young(t/m2)"))
    mismatch(quoted(titles) + " are not the titles of the plate values");
  const std::vector<std::string_view> values = words(lines.next("the plate values"));
  if (values.size() != 5) mismatch("five plate values expected");
  checkPrinted(values[0], plate.sideA, "side a");
  checkPrinted(values[1], plate.sideB, "side b");
  checkPrinted(values[2], plate.thickness, "the thickness");
  checkPrinted(values[3], plate.poisson, "Poisson's ratio");
  checkPrinted(values[4], plate.young, "Young's modulus");
  lines.expect("");

  for (int k = 0; k < kCaseCount; ++k) {
    // A case without a load has no section. One printed all the same is read as the next case's or
    // as surplus lines, and fails either way.
    if (records.loads.intensity[k] == 0) continue;
    lines.expect(kDashes);
    lines.expect("Carga " + records.loads.caseName[k]);
    if (k >= 1) checkLoadLine(lines.next("the load line"), records.loads, k);
    lines.expect(kHeader);
    lines.expect(kRule);
    checkTable(lines, records, k);
  }
  if (!lines.atEnd()) {
    // Takes the first surplus line, so that the fault carries its number and not that of the last
    // good line.
    lines.next("");
    mismatch("more lines than the cases with a load give");
  }
}

}  // namespace

std::string reportDifference(std::string_view report, const SharedRecords& records) {
  std::optional<Lines> lines;
  try {
    lines.emplace(report);
    checkReport(*lines, records);
  } catch (const Mismatch& found) {
    if (!lines) return "report " + found.what;
    return "report line " + std::to_string(lines->lineNumber()) + ": " + found.what;
  }
  return "";
}

}  // namespace placas::testing

/*
 * Predicts what typed keys do to the program's entry fields, and compares such predictions with
 * the real records and screen. The tables give each field's place, width and starting text. A
 * FieldModel built from them takes one key at a time through apply until Enter or Esc ends the
 * edit, and result then gives the text that counts. The describe functions return the first
 * difference between two sets of records, or "" when they agree, while cellShows and cellsShow
 * compare screen pixels with the font.
 */
#include "robustness/SessionModel.h"

#include <cmath>
#include <cstdio>

#include "platform/CodePage437.h"
#include "platform/KeyCodes.h"
#include "platform/ScreenDevice.h"
#include "platform/Single.h"

namespace placas::testing::session {

// ------------------------------------------------------------------------------------------------
// Keys and their key-script names.

std::string byteKey(int code) {
  // The count form of the constructor gives a one-byte key even for code 0. Codes 128 to 255 keep
  // their byte, which readers get back through unsigned char.
  return std::string(1, static_cast<char>(code));
}

const std::string kEnter(keys::kEnter);
const std::string kEscape(keys::kEscape);

// keyText searches this list, and strayCommandKey draws its special keys from the two-byte
// entries, so an entry added here can also be typed at random.
const std::vector<NamedKey> kNamedKeys = {
    {keys::kEnter, "{Enter}"},    {keys::kEscape, "{Esc}"},     {keys::kBackspace, "{Bksp}"},
    {keys::kTab, "{Tab}"},        {keys::kLeft, "{Left}"},      {keys::kRight, "{Right}"},
    {keys::kUp, "{Up}"},          {keys::kDown, "{Down}"},      {keys::kHome, "{Home}"},
    {keys::kEnd, "{End}"},        {keys::kPageUp, "{PgUp}"},    {keys::kPageDown, "{PgDn}"},
    {keys::kInsert, "{Ins}"},     {keys::kDelete, "{Del}"},     {keys::kFunction[0], "{F1}"},
    {keys::kFunction[1], "{F2}"}, {keys::kFunction[2], "{F3}"}, {keys::kFunction[3], "{F4}"},
    {keys::kFunction[4], "{F5}"}, {keys::kFunction[5], "{F6}"}, {keys::kFunction[6], "{F7}"},
    {keys::kFunction[7], "{F8}"}, {keys::kFunction[8], "{F9}"}, {keys::kFunction[9], "{F10}"},
};

// planTyping strews these between the characters of a value, so each must leave both text and
// cursor alone. FieldModel::apply reacts to no two-byte key but Right, Left and Delete.
const std::vector<std::string> kIdleKeys = {
    std::string(keys::kUp),          std::string(keys::kDown),
    std::string(keys::kHome),        std::string(keys::kEnd),
    std::string(keys::kPageUp),      std::string(keys::kPageDown),
    std::string(keys::kInsert),      std::string(keys::kFunction[0]),
    std::string(keys::kFunction[1]), std::string(keys::kFunction[4]),
    std::string(keys::kFunction[9])};

namespace {

// Three bytes are the most written, enough for characters below 0x10000. For example 0xF1 becomes
// 0xC3 0xB1: 0xF1 >> 6 is 3, and its low six bits are 0x31.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string keyText(std::string_view key) {
  for (const NamedKey& named : kNamedKeys)
    if (named.key == key) return std::string(named.name);
  if (key.size() != 1) return "{?}";
  const auto code = static_cast<unsigned char>(key[0]);
  // A brace opens a key name such as "{Enter}", so a typed brace is doubled to tell the two apart.
  if (code == '{') return "{{";
  std::string text;
  appendUtf8(text, fromCodePage437(code));
  return text;
}

// The range test leaves bytes from 128 up as they are, whatever the locale.
std::string upperCased(std::string key) {
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// ------------------------------------------------------------------------------------------------
// What the program should be doing: which field is open and what it holds, from the keys typed.

FieldModel::FieldModel(int row, int column, int width, int lowest, int highest, ValueKind kind,
                       std::string text)
    : row(row),
      column(column),
      width(width),
      lowest(lowest),
      highest(highest),
      kind(kind),
      passed(std::move(text)) {
  // Padding before cutting makes working exactly width characters long, which apply relies on when
  // it indexes by cursor. "3" in a width of 4 becomes "3" and three blanks. passed stays uncut, so
  // Esc gives back the full text.
  working = (passed + std::string(static_cast<std::size_t>(width), ' '))
                .substr(0, static_cast<std::size_t>(width));
}

bool FieldModel::apply(std::string_view key) {
  // The cursor counts cells from 1, the string from 0.
  const auto at = static_cast<std::size_t>(cursor - 1);
  if (key.size() == 2) {
    if (key[1] == keys::kRight[1] && cursor < width) ++cursor;
    if (key[1] == keys::kLeft[1] && cursor > 1) --cursor;
    if (key[1] == keys::kDelete[1]) {
      // Delete pulls the rest of the text left, and the blank added at the end keeps the width.
      // With the cursor on cell 2, "123 " becomes "13  ".
      working.erase(at, 1);
      working.push_back(' ');
    }
    return false;
  }
  const auto code = static_cast<unsigned char>(key[0]);
  if (code == 8) {
    // Backspace steps left and blanks that cell without closing the gap: "123 " with the cursor on
    // cell 3 becomes "1 3 ", cursor on cell 2. In cell 1 it does nothing.
    if (cursor > 1) working[static_cast<std::size_t>(--cursor - 1)] = ' ';
  } else if ((lowest <= code && code <= highest) || code == ' ') {
    // In the last cell the cursor stays put, so further characters replace one another there:
    // "1234" typed in a width of 3 leaves "124". A space is taken even though it lies below the
    // field's lowest code.
    working[at] = key[0];
    if (cursor < width) ++cursor;
  }
  return code == 13 || code == 27;
}

std::string FieldModel::trimmed(std::string text) {
  // Blanks at the front and inside stay, so "  7 " gives "  7". A text of blanks alone finds
  // nothing to keep and becomes "".
  const std::size_t kept = text.find_last_not_of(' ');
  text.erase(kept == std::string::npos ? 0 : kept + 1);
  return text;
}

// Indexed by load case, with the fields in the order they are edited. Case 0 has none, so
// startCommand opens no edit for it.
const std::array<std::vector<LoadField>, kCaseCount> kLoadFields = {{
    {},
    {{16, 6, 4, "3", nullptr, ValueKind::Intensity}},
    {{16, 6, 4, "3", nullptr, ValueKind::Intensity},
     {17, 6, 4, "3", &LoadTable::rectU, ValueKind::Position},
     {18, 6, 4, "3", &LoadTable::rectV, ValueKind::Position},
     {17, 15, 4, "1", &LoadTable::rectC, ValueKind::Position},
     {18, 15, 4, "1", &LoadTable::rectD, ValueKind::Position}},
    {{16, 6, 4, "3", nullptr, ValueKind::Intensity},
     {17, 6, 4, "2", &LoadTable::lineU, ValueKind::Position},
     {18, 6, 4, "2", &LoadTable::lineV, ValueKind::Position},
     {18, 15, 4, "2", &LoadTable::lineC, ValueKind::Position}},
    {{16, 6, 4, "3", nullptr, ValueKind::Intensity},
     {17, 6, 4, "2", &LoadTable::pointU, ValueKind::Position},
     {18, 6, 4, "2", &LoadTable::pointV, ValueKind::Position}},
    {{16, 6, 4, "3", nullptr, ValueKind::Intensity}},
    {{16, 6, 5, "3", nullptr, ValueKind::Intensity}},
}};

// A lowest code of 46 shuts out the minus sign, which is 45, so no negative side or thickness can
// be typed.
const std::array<PlateField, 7> kPlateFields = {{
    {'E', &PlateData::young, 24, 5, 8, 45, ValueKind::Young},
    {'M', &PlateData::poisson, 24, 16, 5, 45, ValueKind::Poisson},
    {'A', &PlateData::sideA, 25, 5, 5, 46, ValueKind::Side},
    {'B', &PlateData::sideB, 25, 16, 5, 46, ValueKind::Side},
    {'H', &PlateData::thickness, 26, 5, 5, 46, ValueKind::Thickness},
    {'D', &PlateData::divisions, 27, 7, 3, 45, ValueKind::Divisions},
    {'I', &PlateData::terms, 27, 18, 3, 45, ValueKind::Terms},
}};

const PlateField* plateFieldOf(char letter) {
  for (const PlateField& field : kPlateFields)
    if (field.letter == letter) return &field;
  // startCommand relies on nullptr to mean a letter that opens no field.
  return nullptr;
}

// ------------------------------------------------------------------------------------------------

[[noreturn]] void fail(std::string what) {
  throw SessionFailure{std::move(what)};
}

std::string shown(double value) {
  char text[40];
  // Nine significant digits are enough to tell any two different floats apart.
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string gridName(std::size_t g) {
  return std::string(ResultGrids::kKeys[g]);
}

std::int64_t pointsPerSide(float divisions) {
  const std::int64_t upper = wholeNumber(divisions, -1);
  return upper < 0 ? 0 : upper + 1;
}

// The negated tests also turn NaN into 0 terms, and a step of 0 never reaches the division. Bound
// 6 with step 2 gives floor(2.5) + 1 = 3, for the counters 1, 3 and 5.
double termCount(float bound, float step) {
  if (!(bound >= 1) || !(step > 0)) return 0;
  return std::floor((static_cast<double>(bound) - 1) / step) + 1;
}

Planned literalKey(std::string key) {
  return Planned{std::move(key)};
}

// ------------------------------------------------------------------------------------------------

std::string describe(const PlateData& a, const PlateData& b) {
  // A float member added to PlateData must be added here too, or a change in it goes unreported.
  const struct {
    const char* name;
    float PlateData::*value;
  } fields[] = {{"sideA", &PlateData::sideA},         {"sideB", &PlateData::sideB},
                {"thickness", &PlateData::thickness}, {"young", &PlateData::young},
                {"poisson", &PlateData::poisson},     {"rigidity", &PlateData::rigidity},
                {"divisions", &PlateData::divisions}, {"terms", &PlateData::terms}};
  // Comparing bits makes 0 and -0 differ and lets a NaN equal its own copy.
  for (const auto& f : fields)
    if (!sameBits(a.*f.value, b.*f.value))
      return std::string(f.name) + " is " + shown(a.*f.value) + ", not " + shown(b.*f.value);
  if (a.fileName != b.fileName)
    return "fileName is \"" + a.fileName + "\", not \"" + b.fileName + "\"";
  return "";
}

std::string describe(const LoadTable& a, const LoadTable& b) {
  for (int k = 0; k < kCaseCount; ++k) {
    if (!sameBits(a.intensity[k], b.intensity[k]))
      return "intensity(" + std::to_string(k) + ") is " + shown(a.intensity[k]) + ", not " +
             shown(b.intensity[k]);
    if (a.caseName[k] != b.caseName[k]) return "caseName(" + std::to_string(k) + ") changed";
  }
  const struct {
    const char* name;
    float LoadTable::*value;
  } fields[] = {
      {"rectU", &LoadTable::rectU}, {"rectV", &LoadTable::rectV},   {"rectC", &LoadTable::rectC},
      {"rectD", &LoadTable::rectD}, {"lineU", &LoadTable::lineU},   {"lineV", &LoadTable::lineV},
      {"lineC", &LoadTable::lineC}, {"pointU", &LoadTable::pointU}, {"pointV", &LoadTable::pointV},
      {"stepM", &LoadTable::stepM}, {"stepN", &LoadTable::stepN}};
  for (const auto& f : fields)
    if (!sameBits(a.*f.value, b.*f.value))
      return std::string(f.name) + " is " + shown(a.*f.value) + ", not " + shown(b.*f.value);
  return "";
}

bool cellShows(const ScreenDevice& screen, int row, int column, unsigned char code, int colour) {
  const Glyph& glyph = kScreenFont[code];
  // Cells count from 1 and are 8 by 16 pixels, so row 16, column 6 starts at pixel x 40, y 240.
  const int left = 8 * (column - 1), top = 16 * (row - 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      // The highest bit of a font byte is the leftmost pixel. Unlit pixels must be colour 0, so
      // leftovers of other text in the cell are noticed too.
      const int expected = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0 ? colour : 0;
      if (screen.pixel(left + x, top + y) != expected) return false;
    }
  return true;
}

bool cellsShow(const ScreenDevice& screen, int row, int column, std::string_view text, int colour) {
  // Each byte is taken as a font code and fills one cell to the right of the last. An empty text
  // agrees with any screen.
  for (std::size_t c = 0; c < text.size(); ++c)
    if (!cellShows(screen, row, column + static_cast<int>(c), static_cast<unsigned char>(text[c]),
                   colour))
      return false;
  return true;
}

}  // namespace placas::testing::session

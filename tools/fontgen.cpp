// fontgen: turns a PSF console font into the code-page-437 glyph table of the screen.
//
//   fontgen [--verbose] <font.psf.gz> <out.cpp>
//
// It says nothing when all is well; --verbose lists on standard error which codes it drew.
//
// Every code of code page 437 takes the glyph that the font's Unicode table gives its character.
// What the font lacks is drawn from the character's shape: shades, half blocks, box-drawing lines,
// a few geometric symbols; anything else becomes an empty box, so that it shows on the screen.

#include <zlib.h>

#include "platform/CodePage437.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
// A console font is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFontBytes = 16u << 20;

// One byte per pixel row, top row first, the leftmost pixel in the high bit.
using Bitmap = std::array<std::uint8_t, kGlyphHeight>;

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Code page 437 in its display convention (codes 0..31 and 127 are graphic characters), the same
// table the program itself uses.
const std::array<char32_t, 256> kCodePage437 = [] {
  std::array<char32_t, 256> table{};
  for (int code = 0; code < 256; ++code) {
    table[static_cast<std::size_t>(code)] =
        placas::fromCodePage437(static_cast<unsigned char>(code));
  }
  return table;
}();

// Arm weights of a box-drawing character: 0 none, 1 single line, 2 double line.
struct Arms {
  char32_t codePoint;
  int up, down, left, right;
};

// clang-format off
constexpr std::array<Arms, 40> kBoxArms = {{
    {0x2502, 1, 1, 0, 0}, {0x2524, 1, 1, 1, 0}, {0x2561, 1, 1, 2, 0}, {0x2562, 2, 2, 1, 0},
    {0x2556, 0, 2, 1, 0}, {0x2555, 0, 1, 2, 0}, {0x2563, 2, 2, 2, 0}, {0x2551, 2, 2, 0, 0},
    {0x2557, 0, 2, 2, 0}, {0x255D, 2, 0, 2, 0}, {0x255C, 2, 0, 1, 0}, {0x255B, 1, 0, 2, 0},
    {0x2510, 0, 1, 1, 0}, {0x2514, 1, 0, 0, 1}, {0x2534, 1, 0, 1, 1}, {0x252C, 0, 1, 1, 1},
    {0x251C, 1, 1, 0, 1}, {0x2500, 0, 0, 1, 1}, {0x253C, 1, 1, 1, 1}, {0x255E, 1, 1, 0, 2},
    {0x255F, 2, 2, 0, 1}, {0x255A, 2, 0, 0, 2}, {0x2554, 0, 2, 0, 2}, {0x2569, 2, 0, 2, 2},
    {0x2566, 0, 2, 2, 2}, {0x2560, 2, 2, 0, 2}, {0x2550, 0, 0, 2, 2}, {0x256C, 2, 2, 2, 2},
    {0x2567, 1, 0, 2, 2}, {0x2568, 2, 0, 1, 1}, {0x2564, 0, 1, 2, 2}, {0x2565, 0, 2, 1, 1},
    {0x2559, 2, 0, 0, 1}, {0x2558, 1, 0, 0, 2}, {0x2552, 0, 1, 0, 2}, {0x2553, 0, 2, 0, 1},
    {0x256B, 2, 2, 1, 1}, {0x256A, 1, 1, 2, 2}, {0x2518, 1, 0, 1, 0}, {0x250C, 0, 1, 0, 1},
}};
// clang-format on

// ---------------------------------------------------------------------------------------------
// Reading the font

struct ConsoleFont {
  std::vector<Bitmap> glyphs;
  std::unordered_map<char32_t, std::size_t> glyphOf;  // the first glyph listing a character
  std::vector<std::optional<char32_t>> firstListed;   // per glyph, its first single character
};

std::vector<std::uint8_t> readGzip(const std::string& path) {
  errno = 0;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw FontError("cannot open: " +
                    std::string(errno != 0 ? std::strerror(errno) : "out of memory"));
  }
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 16384> chunk{};
  for (;;) {
    const int got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) {
      int code = 0;
      const std::string message = gzerror(file, &code);
      gzclose(file);
      throw FontError("cannot read: " + message);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    if (bytes.size() > kMaxFontBytes) {
      gzclose(file);
      throw FontError("too large to be a console font");
    }
  }
  gzclose(file);
  return bytes;
}

std::uint32_t little32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void checkSize(std::uint32_t width, std::uint32_t height) {
  if (width != kGlyphWidth || height != kGlyphHeight) {
    throw FontError("glyphs are " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels; the screen needs 8x16");
  }
}

void readGlyphs(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count,
                ConsoleFont& font) {
  if (bytes.size() < at || (bytes.size() - at) / kGlyphHeight < count) {
    throw FontError("truncated: the file ends inside the glyph bitmaps");
  }
  font.glyphs.resize(count);
  for (std::size_t g = 0; g < count; ++g) {
    for (int row = 0; row < kGlyphHeight; ++row)
      font.glyphs[g][row] = bytes[at + g * kGlyphHeight + row];
  }
  font.firstListed.assign(count, std::nullopt);
}

void listCharacter(ConsoleFont& font, std::size_t glyph, char32_t character) {
  font.glyphOf.emplace(character, glyph);
  if (!font.firstListed[glyph]) font.firstListed[glyph] = character;
}

// PSF1: 16-bit entries per glyph; 0xFFFE starts the glyph's sequences, 0xFFFF ends the glyph.
ConsoleFont parsePsf1(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 4) throw FontError("truncated PSF1 header");
  const std::uint8_t mode = bytes[2];
  checkSize(kGlyphWidth, bytes[3]);
  ConsoleFont font;
  const std::size_t count = (mode & 0x01) != 0 ? 512 : 256;
  readGlyphs(bytes, 4, count, font);
  if ((mode & 0x06) == 0) {
    throw FontError("has no Unicode table, so its glyphs cannot be matched to characters");
  }
  std::size_t at = 4 + count * kGlyphHeight;
  for (std::size_t glyph = 0; glyph < count; ++glyph) {
    bool inSequences = false;
    for (;;) {
      if (at + 2 > bytes.size()) throw FontError("truncated: the Unicode table ends early");
      const char32_t entry = static_cast<char32_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (entry == 0xFFFF) break;
      if (entry == 0xFFFE) {
        inSequences = true;
      } else if (!inSequences) {
        listCharacter(font, glyph, entry);
      }
    }
  }
  return font;
}

// PSF2: UTF-8 characters per glyph; 0xFE starts a sequence, 0xFF ends the glyph.
ConsoleFont parsePsf2(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 32) throw FontError("truncated PSF2 header");
  const std::uint32_t headerSize = little32(bytes, 8);
  const std::uint32_t flags = little32(bytes, 12);
  const std::uint32_t count = little32(bytes, 16);
  const std::uint32_t bytesPerGlyph = little32(bytes, 20);
  const std::uint32_t height = little32(bytes, 24);
  const std::uint32_t width = little32(bytes, 28);
  checkSize(width, height);
  if (bytesPerGlyph != kGlyphHeight) {
    throw FontError("says " + std::to_string(bytesPerGlyph) +
                    " bytes per glyph; an 8x16 glyph takes 16");
  }
  if (headerSize < 32 || count == 0 || count > 65536) throw FontError("has a corrupt PSF2 header");
  ConsoleFont font;
  readGlyphs(bytes, headerSize, count, font);
  if ((flags & 0x01) == 0) {
    throw FontError("has no Unicode table, so its glyphs cannot be matched to characters");
  }
  std::size_t at = headerSize + std::size_t{count} * kGlyphHeight;
  const std::string_view table(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t glyph = 0; glyph < count; ++glyph) {
    bool inSequences = false;
    for (;;) {
      if (at >= bytes.size()) throw FontError("truncated: the Unicode table ends early");
      if (bytes[at] == 0xFF) {
        ++at;
        break;
      }
      if (bytes[at] == 0xFE) {
        inSequences = true;
        ++at;
        continue;
      }
      const placas::Utf8Step step = placas::decodeUtf8(table, at);
      if (!step.valid) throw FontError("bad UTF-8 in the Unicode table");
      at += step.length;
      if (!inSequences) listCharacter(font, glyph, step.character);
    }
  }
  return font;
}

ConsoleFont parseFont(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return parsePsf1(bytes);
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A &&
      bytes[3] == 0x86) {
    return parsePsf2(bytes);
  }
  throw FontError("is not a PSF1 or PSF2 console font");
}

// ---------------------------------------------------------------------------------------------
// Drawing what the font lacks

void setPixel(Bitmap& glyph, int x, int y) {
  if (x >= 0 && x < kGlyphWidth && y >= 0 && y < kGlyphHeight) {
    glyph[y] = static_cast<std::uint8_t>(glyph[y] | 0x80 >> x);
  }
}

void clearPixel(Bitmap& glyph, int x, int y) {
  if (x >= 0 && x < kGlyphWidth && y >= 0 && y < kGlyphHeight) {
    glyph[y] = static_cast<std::uint8_t>(glyph[y] & ~(0x80 >> x));
  }
}

void horizontal(Bitmap& glyph, int y, int x1, int x2, bool on = true) {
  for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
    on ? setPixel(glyph, x, y) : clearPixel(glyph, x, y);
  }
}

void vertical(Bitmap& glyph, int x, int y1, int y2, bool on = true) {
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
    on ? setPixel(glyph, x, y) : clearPixel(glyph, x, y);
  }
}

// The crossing point of the box-drawing lines. Taken from the font's own single lines, so that
// drawn characters join the font's; the gap of a double line is one pixel either side of it.
struct Centre {
  int x = 3;
  int y = 7;
};

Bitmap drawBox(const Arms& arms, Centre c) {
  Bitmap glyph{};
  const int right = kGlyphWidth - 1;
  const int bottom = kGlyphHeight - 1;
  const bool verticalDouble = arms.up == 2 || arms.down == 2;
  const bool horizontalDouble = arms.left == 2 || arms.right == 2;
  // A double line is drawn as a pipe three pixels wide whose middle is then hollowed out. Where
  // two double lines meet, each pipe reaches over the crossing so that the corners close.
  const int reachX = verticalDouble ? 1 : 0;
  const int reachY = horizontalDouble ? 1 : 0;
  auto pipe = [&](int x1, int x2, int y1, int y2) {
    for (int y = y1; y <= y2; ++y) horizontal(glyph, y, x1, x2);
  };
  if (arms.left == 2) pipe(0, c.x + reachX, c.y - 1, c.y + 1);
  if (arms.right == 2) pipe(c.x - reachX, right, c.y - 1, c.y + 1);
  if (arms.up == 2) pipe(c.x - 1, c.x + 1, 0, c.y + reachY);
  if (arms.down == 2) pipe(c.x - 1, c.x + 1, c.y - reachY, bottom);
  if (arms.left == 2) horizontal(glyph, c.y, 0, c.x, false);
  if (arms.right == 2) horizontal(glyph, c.y, c.x, right, false);
  if (arms.up == 2) vertical(glyph, c.x, 0, c.y, false);
  if (arms.down == 2) vertical(glyph, c.x, c.y, bottom, false);

  // A single line runs to the centre, where a double corner's pipe already meets it. Only where
  // a double line passes straight through does it stop at the near line, leaving the gap clear,
  // unless it goes on beyond: then it crosses.
  auto singleEnd = [](int centre, int towards, int sideA, int sideB, int opposite) {
    const bool passesThrough = sideA == 2 && sideB == 2 && opposite != 1;
    return passesThrough ? centre + towards : centre;
  };
  if (arms.up == 1) vertical(glyph, c.x, 0, singleEnd(c.y, -1, arms.left, arms.right, arms.down));
  if (arms.down == 1) {
    vertical(glyph, c.x, singleEnd(c.y, 1, arms.left, arms.right, arms.up), bottom);
  }
  if (arms.left == 1) {
    horizontal(glyph, c.y, 0, singleEnd(c.x, -1, arms.up, arms.down, arms.right));
  }
  if (arms.right == 1) {
    horizontal(glyph, c.y, singleEnd(c.x, 1, arms.up, arms.down, arms.left), right);
  }
  return glyph;
}

// Pixels whose distance from the centre pixel lies in [inner, outer).
Bitmap drawRound(Centre c, double inner, double outer) {
  Bitmap glyph{};
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const double distance = std::hypot(x - c.x, y - c.y);
      if (distance >= inner && distance < outer) setPixel(glyph, x, y);
    }
  }
  return glyph;
}

// A solid triangle seven pixels across pointing in (dx, dy), its middle on the centre pixel.
Bitmap drawTriangle(Centre c, int dx, int dy) {
  Bitmap glyph{};
  for (int k = 0; k <= 6; ++k) {
    const int halfWidth = (7 - k) / 2;  // k counts from the base towards the tip
    for (int s = -halfWidth; s <= halfWidth; ++s) {
      if (dx != 0) {
        setPixel(glyph, c.x - 3 * dx + k * dx, c.y + s);
      } else {
        setPixel(glyph, c.x + s, c.y - 3 * dy + k * dy);
      }
    }
  }
  return glyph;
}

Bitmap drawRectangle(int x1, int x2, int y1, int y2, bool filled) {
  Bitmap glyph{};
  for (int y = y1; y <= y2; ++y) {
    if (filled || y == y1 || y == y2) {
      horizontal(glyph, y, x1, x2);
    } else {
      setPixel(glyph, x1, y);
      setPixel(glyph, x2, y);
    }
  }
  return glyph;
}

Bitmap dither(std::uint8_t evenRows, std::uint8_t oddRows) {
  Bitmap glyph{};
  for (int y = 0; y < kGlyphHeight; ++y) glyph[y] = y % 2 == 0 ? evenRows : oddRows;
  return glyph;
}

Bitmap band(std::uint8_t bits, int y1, int y2) {
  Bitmap glyph{};
  for (int y = y1; y <= y2; ++y) glyph[y] = bits;
  return glyph;
}

Bitmap inverse(const Bitmap& glyph) {
  Bitmap result{};
  for (int y = 0; y < kGlyphHeight; ++y) result[y] = static_cast<std::uint8_t>(~glyph[y]);
  return result;
}

enum class Made { Font, Blank, Shade, Block, Box, Symbol, Inverse, Placeholder };

const char* madeName(Made made) {
  switch (made) {
    case Made::Font:
      return "from the font";
    case Made::Blank:
      return "blank";
    case Made::Shade:
      return "shade";
    case Made::Block:
      return "block";
    case Made::Box:
      return "box drawing";
    case Made::Symbol:
      return "geometric symbol";
    case Made::Inverse:
      return "inverse of the bullet or circle";
    case Made::Placeholder:
      return "placeholder (empty box)";
  }
  return "?";
}

struct Drawn {
  Made made;
  Bitmap glyph;
};

// The drawn form of a character, when its shape is known. Inverse characters are left to the
// caller, which has their positive form.
std::optional<Drawn> drawShape(char32_t character, Centre c) {
  switch (character) {
    case 0x2591:
      return Drawn{Made::Shade, dither(0x88, 0x22)};  // one pixel in four
    case 0x2592:
      return Drawn{Made::Shade, dither(0xAA, 0x55)};
    case 0x2593:
      return Drawn{Made::Shade, dither(0x77, 0xDD)};  // the light shade inverted
    case 0x2588:
      return Drawn{Made::Block, band(0xFF, 0, 15)};
    case 0x2580:
      return Drawn{Made::Block, band(0xFF, 0, 7)};
    case 0x2584:
      return Drawn{Made::Block, band(0xFF, 8, 15)};
    case 0x258C:
      return Drawn{Made::Block, band(0xF0, 0, 15)};
    case 0x2590:
      return Drawn{Made::Block, band(0x0F, 0, 15)};
    case 0x2022:
      return Drawn{Made::Symbol, drawRound(c, 0, 2.3)};
    case 0x25CB:
      return Drawn{Made::Symbol, drawRound(c, 2.5, 3.5)};
    case 0x25B2:
      return Drawn{Made::Symbol, drawTriangle(c, 0, -1)};
    case 0x25BC:
      return Drawn{Made::Symbol, drawTriangle(c, 0, 1)};
    case 0x25BA:
      return Drawn{Made::Symbol, drawTriangle(c, 1, 0)};
    case 0x25C4:
      return Drawn{Made::Symbol, drawTriangle(c, -1, 0)};
    case 0x25A0:
      return Drawn{Made::Symbol, drawRectangle(c.x - 2, c.x + 2, c.y - 2, c.y + 2, true)};
    case 0x25AC:
      return Drawn{Made::Symbol, drawRectangle(c.x - 3, c.x + 3, c.y + 1, c.y + 4, true)};
    default:
      break;
  }
  for (const Arms& arms : kBoxArms) {
    if (arms.codePoint == character) return Drawn{Made::Box, drawBox(arms, c)};
  }
  return std::nullopt;
}

bool inCodePage(char32_t character) {
  for (char32_t listed : kCodePage437) {
    if (listed == character) return true;
  }
  return false;
}

// Reduced fonts list some characters on the glyph of a look-alike (a double line on the single
// line, a triangle on an arrow). Such a glyph belongs to the first character it lists; when that
// is another character of the code page, this one is better drawn from its shape.
bool isStandIn(const ConsoleFont& font, std::size_t glyph, char32_t character) {
  const std::optional<char32_t> owner = font.firstListed[glyph];
  return owner && *owner != character && inCodePage(*owner);
}

std::optional<Bitmap> fontGlyph(const ConsoleFont& font, char32_t character) {
  const auto found = font.glyphOf.find(character);
  if (found == font.glyphOf.end()) return std::nullopt;
  return font.glyphs[found->second];
}

// The row of a one-pixel horizontal line, or the column of a one-pixel vertical line.
std::optional<int> lineRow(const Bitmap& glyph) {
  std::optional<int> row;
  for (int y = 0; y < kGlyphHeight; ++y) {
    if (glyph[y] == 0xFF && !row) {
      row = y;
    } else if (glyph[y] != 0) {
      return std::nullopt;
    }
  }
  return row;
}

std::optional<int> lineColumn(const Bitmap& glyph) {
  for (int x = 0; x < kGlyphWidth; ++x) {
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> x);
    bool everyRow = true;
    for (std::uint8_t row : glyph) everyRow = everyRow && row == bit;
    if (everyRow) return x;
  }
  return std::nullopt;
}

Centre findCentre(const ConsoleFont& font) {
  Centre centre;
  // Room for a double line on either side of the centre.
  if (auto line = fontGlyph(font, 0x2500)) {
    if (auto row = lineRow(*line); row && *row >= 1 && *row <= kGlyphHeight - 2) centre.y = *row;
  }
  if (auto line = fontGlyph(font, 0x2502)) {
    if (auto column = lineColumn(*line); column && *column >= 1 && *column <= kGlyphWidth - 2) {
      centre.x = *column;
    }
  }
  return centre;
}

struct Table {
  std::array<Bitmap, 256> glyphs{};
  std::array<Made, 256> made{};
};

Table buildTable(const ConsoleFont& font) {
  Table table;
  const Centre centre = findCentre(font);
  for (int code = 0; code < 256; ++code) {
    const char32_t character = kCodePage437[code];
    if (code == 0) {
      table.made[code] = Made::Blank;
      continue;
    }
    const std::optional<Drawn> shape = drawShape(character, centre);
    const auto found = font.glyphOf.find(character);
    if (found != font.glyphOf.end() && !(shape && isStandIn(font, found->second, character))) {
      table.glyphs[code] = font.glyphs[found->second];
      table.made[code] = Made::Font;
    } else if (shape) {
      table.glyphs[code] = shape->glyph;
      table.made[code] = shape->made;
    } else if (character == 0x25D8 || character == 0x25D9) {
      table.made[code] = Made::Inverse;  // filled in below, from codes 7 and 9
    } else if (character == 0x0020 || character == 0x00A0) {
      table.made[code] = Made::Blank;
    } else {
      table.glyphs[code] = drawRectangle(centre.x - 2, centre.x + 2, 2, 11, false);
      table.made[code] = Made::Placeholder;
    }
  }
  // The inverse bullet and inverse circle are, by their names, the bullet and circle reversed.
  for (int code = 0; code < 256; ++code) {
    if (table.made[code] != Made::Inverse) continue;
    const int positive = kCodePage437[code] == 0x25D8 ? 7 : 9;
    table.glyphs[code] = inverse(table.glyphs[positive]);
  }
  return table;
}

// ---------------------------------------------------------------------------------------------
// Output

std::string hexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
  return text;
}

void writeTable(const Table& table, const std::string& fontName, std::ostream& out) {
  out << "// Generated by fontgen from " << fontName << "; do not edit.\n"
      << "// The glyphs taken from the font remain under the font's own licence (docs/font.md, "
         "FONT-LICENSE.txt).\n"
      << "// The code-page-437 screen glyphs: one byte per pixel row, top row first, the leftmost\n"
      << "// pixel in the high bit.\n\n"
      << "#include \"platform/ScreenDevice.h\"\n\n"
      << "namespace placas {\n\n"
      << "const std::array<Glyph, 256> kScreenFont = {{\n";
  for (int code = 0; code < 256; ++code) {
    out << "    {{";
    for (int row = 0; row < kGlyphHeight; ++row) {
      out << (row == 0 ? "" : ", ") << hexByte(table.glyphs[code][row]);
    }
    char unicode[16];
    std::snprintf(unicode, sizeof unicode, "U+%04X", static_cast<unsigned>(kCodePage437[code]));
    out << "}},  // " << code << " " << unicode << ", " << madeName(table.made[code]) << "\n";
  }
  out << "}};\n\n}  // namespace placas\n";
}

void report(const Table& table, const std::string& fontName) {
  std::map<Made, std::string> codesBy;
  int fromFont = 0;
  for (int code = 0; code < 256; ++code) {
    if (table.made[code] == Made::Font) {
      ++fromFont;
    } else {
      std::string& codes = codesBy[table.made[code]];
      codes += ' ';
      codes += std::to_string(code);
    }
  }
  std::cerr << "fontgen: " << fontName << ": " << fromFont << " glyphs from the font, "
            << 256 - fromFont << " constructed\n";
  for (const auto& [made, codes] : codesBy) {
    std::cerr << "fontgen:   " << madeName(made) << ":" << codes << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool verbose = argc > 1 && std::string_view(argv[1]) == "--verbose";
  if (argc != 3 + (verbose ? 1 : 0)) {
    std::cerr << "usage: fontgen [--verbose] <font.psf.gz> <out.cpp>\n";
    return 2;
  }
  const std::string fontPath = argv[verbose ? 2 : 1];
  const std::string outPath = argv[verbose ? 3 : 2];
  Table table;
  try {
    table = buildTable(parseFont(readGzip(fontPath)));
  } catch (const FontError& error) {
    std::cerr << "fontgen: " << fontPath << ": " << error.what() << "\n";
    return 1;
  }
  const std::string fontName = std::filesystem::path(fontPath).filename().string();
  // Written aside and renamed, so that a failed run never leaves a half table for the build.
  const std::string partPath = outPath + ".part";
  {
    std::ofstream out(partPath, std::ios::binary | std::ios::trunc);
    if (out) writeTable(table, fontName, out);
    out.close();
    if (!out) {
      std::cerr << "fontgen: " << outPath << ": cannot write: " << std::strerror(errno) << "\n";
      std::remove(partPath.c_str());
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(partPath, outPath, error);
  if (error) {
    std::cerr << "fontgen: " << outPath << ": cannot write: " << error.message() << "\n";
    std::remove(partPath.c_str());
    return 1;
  }
  if (verbose) report(table, fontName);
  return 0;
}

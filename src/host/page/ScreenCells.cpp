#include "host/page/ScreenCells.h"

#include <array>
#include <cstdint>
#include <unordered_map>

#include "platform/CodePage437.h"

namespace placas {
namespace {

// A cell's 8 x 16 pixels as 128 bits, a set bit for a pixel that is not colour 0.
struct CellBits {
  std::uint64_t top = 0, bottom = 0;
  bool operator==(const CellBits&) const = default;
};
struct CellBitsHash {
  std::size_t operator()(const CellBits& bits) const {
    return std::hash<std::uint64_t>{}(bits.top * 0x9E3779B97F4A7C15u ^ bits.bottom);
  }
};

CellBits bitsOfGlyph(const Glyph& glyph) {
  CellBits bits;
  for (std::size_t row = 0; row < 16; ++row) {
    std::uint64_t& half = row < 8 ? bits.top : bits.bottom;
    half = (half << 8) | glyph[row];
  }
  return bits;
}

// The font's glyphs by their pixels. Several codes share a glyph (0, 32 and 255 are all blank):
// the printable ASCII ones are entered first, so that they are the ones read back.
const std::unordered_map<CellBits, unsigned char, CellBitsHash>& glyphsByBits() {
  static const auto table = [] {
    std::unordered_map<CellBits, unsigned char, CellBitsHash> codes;
    for (int code = 32; code < 127; ++code)
      codes.emplace(bitsOfGlyph(kScreenFont[static_cast<std::size_t>(code)]),
                    static_cast<unsigned char>(code));
    for (int code = 1; code < 256; ++code)
      codes.emplace(bitsOfGlyph(kScreenFont[static_cast<std::size_t>(code)]),
                    static_cast<unsigned char>(code));
    return codes;
  }();
  return table;
}

// The character cell (row, column), both from 0, shows; a blank where it shows no glyph.
unsigned char cellCode(const ScreenDevice& screen, int row, int column) {
  CellBits bits;
  int ink = 0;
  for (int y = 0; y < ScreenDevice::kCellHeight; ++y) {
    std::uint64_t& half = y < 8 ? bits.top : bits.bottom;
    for (int x = 0; x < ScreenDevice::kCellWidth; ++x) {
      const int colour =
          screen.pixel(column * ScreenDevice::kCellWidth + x, row * ScreenDevice::kCellHeight + y);
      half <<= 1;
      if (colour == 0) continue;
      // A second colour besides the background is a drawing, not a glyph.
      if (ink != 0 && colour != ink) return ' ';
      ink = colour;
      half |= 1;
    }
  }
  // A cell wholly in one colour is part of a filled area (a panel, a bar), as the full block's
  // glyph hardly ever is text: blank, as a reader should pass over it.
  if (bits.top == ~std::uint64_t{0} && bits.bottom == ~std::uint64_t{0}) return ' ';
  const auto& glyphs = glyphsByBits();
  const auto found = glyphs.find(bits);
  return found == glyphs.end() ? ' ' : found->second;
}

}  // namespace

std::string screenCellsText(const ScreenDevice& screen) {
  std::string text;
  std::string line;
  for (int row = 0; row < ScreenDevice::kRows; ++row) {
    line.clear();
    for (int column = 0; column < ScreenDevice::kColumns; ++column)
      line.push_back(static_cast<char>(cellCode(screen, row, column)));
    text += utf8FromCodePage437(line);
    text += '\n';
  }
  return text;
}

}  // namespace placas

#pragma once
// Labels at any pixel position in the system's own 5 x 7 stroke font, drawn on a box that first
// wipes whatever lies under the text. Everything goes through the screen's drawing macros.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ScreenDevice.h"

namespace placas {

// One row of the glyph table: the characters it stands for and the macro that draws them.
struct GlyphEntry {
  std::string_view characters;
  std::string_view macro;
};

// A glyph macro starts with the pen at the top-left corner of its cell, keeps its strokes within
// units 0..4 across and 0..6 down, and ends on the top row 7 units to the right. U alone has its
// right stroke at unit 5 and ends 8 units to the right. Looked up in order; the first match wins.
// Ñ (165) and ñ (164) share one glyph, because upper-casing leaves ñ as it is.
inline constexpr std::array<GlyphEntry, 44> glyphTable = {{
    {"A", "BD1D5BU2R4BD2U5H1L2G1BU1BR7"},
    {"B", "D6R3E1U1H1L3BR3E1U1H1L3BR7"},
    {"C", "BD1D4F1R2E1BU4H1L2G1BUBR7"},
    {"D", "D6R3E1U4H1L3BR7"},
    {"E", "D6R4BU3BL1L3BU3R4BL4BR7"},
    {"F", "D6BU3R3BL3U3R4BL4BR7"},
    {"G", "BD1D4F1R3U3L1BU3BR1L3G1BU1BR7"},
    {"H", "D6BU3R4BD3U6BL4BR7"},
    {"I", "BD6BR1R2BL1U6BR1L2BL1BR7"},
    {"J", "BD5F1R1E1U5BL3BR7"},
    {"K", "D6BU3R1F3BU6G3L1BU3BR7"},
    {"L", "D6R4BL4BU6BR7"},
    {"M", "D6BR4U6G2H2BR7"},
    {"N", "D6BR4U6BD4H4BR7"},
    {"\xA5\xA4", "BD6U5F4BD1U5BH1L2BR6"},
    {"O", "BD1D4F1R2E1U4H1L2G1BU1BR7"},
    {"P", "D6BU3R3E1U1H1L3BR7"},
    {"Q", "BD1D4F1R1BR2H2BF1BG1E2U3H1L2G1BU1BR7"},
    {"R", "D6BR4H3BL1R3E1U1H1L3BR7"},
    {"S", "BD6R3E1U1H1L2H1U1E1R3BL4BR7"},
    {"T", "BD6BR2U6BR2L4BR7"},
    {"U", "D5F1R3E1U5BL4BR7"},
    {"V", "D3F1D1F1E1U1E1U3BL4BR7"},
    {"W", "D5F1E1U1BD1F1E1U5BL4BR7"},
    {"X", "BD6U1E4U1BD6U1H4U1BR7"},
    {"Y", "D2F2D2BU2E2U2BL4BR7"},
    {"Z", "BD6BR4L4U1E4U1L4BR7"},
    {" ", "BR7"},
    {"\\", "D1F4D1BU6BR3"},
    {"/", "BD6U1E4U1BR3"},
    {"0", "BR1R2F1D4G1L2H1U4E1BL1BR7"},
    {"1", "BD3E3D6BR1L2BU6BR5"},
    {"2", "BD2U1E1R2F1D1G4R4BL4BU6BR7"},
    {"3", "BD1E1R2F1D1G1BL2R2F1D1G1L2H1BU5BR7"},
    {"4", "BF4L4U1E3D6BL3BU6BR7"},
    {"5", "BR4L4D3R3F1D1G1L3BU6BR7"},
    {"6", "BR3BF1H1L2G1D4F1R2E1U1H1L2G1BU4BR7"},
    {"7", "BD1U1R4D1G3D2BL1BU6BR7"},
    {"8", "BD3BR1H1U1E1R2F1D1G1L2G1D1F1R2E1U1H1BH3BR7"},
    {"9", "BD5F1R2E1U4H1L2G1D1F1R2E1BL4BU2BR7"},
    {"-", "BD3R4BL4BU3BR7"},
    {".", "BD6BR1R1U1L1D1BU6BR6"},
    {":", "BD6BR1R1U1L1D1BU4R1U1L1D1BU2BR6"},
    {",", "BD6BBR1E1U1L1BU4BR6"},
}};

// The macro of character `c` as the table gives it (no upper-casing here); "BR7", an empty cell,
// for a character the table lacks.
std::string_view glyphMacro(unsigned char c);

// The macro that sets scale 4 * `scale` and turn angle `angle`, moves to (floor x, floor y) and
// wipes a box one unit around `characters` cells to colour floor(boxColor), leaving the macro
// colour at floor(textColor) and the pen at (floor x, floor y).
std::string labelBoxMacro(float x, float y, std::size_t characters, float textColor, float boxColor,
                          float scale, float angle);

// Draws `text` in capitals with the top-left corner of its first cell at (floor x, floor y), on a
// box of colour floor(boxColor). Draws nothing unless both floors are positive.
void drawLabel(ScreenDevice& screen, float x, float y, std::string_view text, float textColor,
               float boxColor, float scale, float angle);

}  // namespace placas

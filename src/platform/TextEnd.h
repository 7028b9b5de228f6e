#pragma once
// How a printed piece of text ends, on the screen and in the report's lines alike.

namespace placas {

// The columns of a print zone: a piece that ends at the next zone is padded with blanks to the next
// multiple of this.
inline constexpr int kZoneWidth = 14;

// How a printed piece ends: at column 1 of the next row, just after the text, or at the start of
// the next 14-column zone.
enum class TextEnd { Newline, Stay, NextZone };

}  // namespace placas

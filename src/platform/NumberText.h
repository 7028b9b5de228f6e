#pragma once
// Numbers to text and text to numbers, the same on the screen and in the report file.

#include <span>
#include <string>
#include <string_view>

namespace placas {

class ScreenDevice;

// A blank (x >= 0, and for -0) or "-", then at most 7 significant digits rounded half up, no
// trailing zeros, no bare point, no "0" before the point; exponent form ("E+07") where the fixed
// form would need more than 7 digits or |exponent| > 7. Infinities and NaN give " Inf", "-Inf"
// and " NaN".
std::string numberToText(float x);

// The fewest significant digits that read back to exactly a finite `x` (the nearest such
// decimal to x, the even one at half way), in full ("0.625", "1250", "-0") or in exponent form
// ("1e-05", "3.4028235e+38", two exponent digits at least), whichever is shorter, in full when
// they are as long; "Inf", "-Inf" and "NaN" otherwise. The same text in every build, with no
// help from the library's conversions.
std::string shortestText(float x);

// The blanks that take a line of `charactersOnLine` characters to the start of the next 14-column
// zone: 14 - (k mod 14) of them.
std::string nextZoneBlanks(std::size_t charactersOnLine);

// Fills each "#" field of the picture (a run of "#" with at most one ".") with the next value;
// other characters are copied. A value rounds half up to the field's decimals; one too wide for
// the field follows a "%" in full ("%123"), or as "%" d.dd "E+06" with the field's decimals when
// it is more than 4 positions too wide; infinities and NaN give "%Inf", "%-Inf", "%NaN". The text
// ends before the first field left without a value; values beyond the last field are unused.
std::string formatUsing(std::string_view picture, std::span<const float> values);

// Prints formatUsing(picture, values), then a newline.
void printUsing(ScreenDevice& screen, std::string_view picture, std::span<const float> values);

// Reads a number as the system reads every typed value: blanks, tabs, CR and LF skipped
// anywhere, letter case ignored, sign, digits with one point, exponent E or D; 0 when no digits.
// Read in double, then rounded to single precision: beyond the float range it is an infinity or 0.
float textToNumber(std::string_view text);

}  // namespace placas

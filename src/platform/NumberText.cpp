#include "platform/NumberText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ScreenDevice.h"
#include "platform/Single.h"
#include "platform/TextEnd.h"

namespace placas {
namespace {

// A non-negative decimal value d1.d2d3... x 10^exponent, with no leading or trailing zero digits;
// no digits at all is zero. Every rounding below is decided on these digits, which are the exact
// value of the float, so a half is a half of the stored value and not of some nearby decimal.
struct Decimal {
  std::string digits;
  int exponent = 0;

  bool isZero() const { return digits.empty(); }
  // The digit standing for 10^power.
  char digitAt(int power) const {
    const int index = exponent - power;
    if (index < 0 || index >= static_cast<int>(digits.size())) return '0';
    return digits[static_cast<std::size_t>(index)];
  }
};

void dropTrailingZeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// The exact decimal expansion of M x 2^E, for a mantissa M below 10^18 (a float's 24 bits, or the
// 26 of a half-way point between floats). For E >= 0 it is the whole number M x 2^E; for E < 0
// it is M x 5^-E / 10^-E, whose digits are those of the whole number M x 5^-E. For floats either
// is at most about 112 digits long, computed here exactly in base 10^9, the same in every build
// (the C libraries' own conversions differ in speed by far, and not all of them give every digit).
Decimal exactDecimal(std::uint64_t mantissa, int power) {
  Decimal value;
  if (mantissa == 0) return value;
  while (power < 0 && (mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++power;
  }
  constexpr std::uint64_t kBase = 1000000000;
  std::vector<std::uint64_t> limbs{mantissa % kBase, mantissa / kBase};  // least significant first
  const auto multiply = [&limbs](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs) {
      const std::uint64_t product = limb * factor + carry;
      limb = product % kBase;
      carry = product / kBase;
    }
    for (; carry != 0; carry /= kBase) limbs.push_back(carry % kBase);
  };
  // In steps whose products stay below 2^64: 2^29 and 5^13 times a limb below 10^9.
  for (int left = std::abs(power); left > 0; left -= power > 0 ? 29 : 13) {
    const int step = std::min(left, power > 0 ? 29 : 13);
    std::uint64_t factor = 1;
    for (int k = 0; k < step; ++k) factor *= power > 0 ? 2 : 5;
    multiply(factor);
  }
  while (limbs.size() > 1 && limbs.back() == 0) limbs.pop_back();
  value.digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    value.digits += std::string(9 - part.size(), '0') + part;
  }
  value.exponent = static_cast<int>(value.digits.size()) - 1 + std::min(power, 0);
  dropTrailingZeros(value.digits);
  return value;
}

// The exact decimal expansion of a finite float of magnitude `magnitude`.
Decimal exactDecimal(float magnitude) {
  if (magnitude == 0.0f) return {};
  int binaryExponent = 0;
  const double fraction = std::frexp(static_cast<double>(magnitude), &binaryExponent);
  return exactDecimal(static_cast<std::uint64_t>(std::ldexp(fraction, 24)), binaryExponent - 24);
}

// Adds one in the last digit kept, carrying into a new leading digit past the nines.
void addUnitInLastDigit(Decimal& value) {
  auto i = static_cast<int>(value.digits.size()) - 1;
  while (i >= 0 && value.digits[static_cast<std::size_t>(i)] == '9') {
    value.digits[static_cast<std::size_t>(i)] = '0';
    --i;
  }
  if (i < 0) {
    value.digits.insert(value.digits.begin(), '1');
    ++value.exponent;
  } else {
    ++value.digits[static_cast<std::size_t>(i)];
  }
}

// Keeps `keep` significant digits, rounding half up (away from zero in magnitude). A `keep` of 0
// rounds to the next power of ten or to zero; below 0 the value is always zero.
Decimal roundHalfUp(Decimal value, int keep) {
  if (value.isZero() || keep >= static_cast<int>(value.digits.size())) return value;
  if (keep < 0) return {};
  const bool up = value.digits[static_cast<std::size_t>(keep)] >= '5';
  value.digits.resize(static_cast<std::size_t>(keep));
  if (up) addUnitInLastDigit(value);
  dropTrailingZeros(value.digits);
  return value;
}

// "E", the sign, and at least two digits. Floats never need a third digit (their exponents run
// from -45 to +38); a wider one would still be written in full.
std::string exponentText(int exponent) {
  std::string text = exponent < 0 ? "E-" : "E+";
  const std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 2) text.push_back('0');
  return text + digits;
}

// d.ddd followed by the exponent, whose letter is `letter`.
std::string exponentForm(const Decimal& value, char letter) {
  std::string text = value.digits.substr(0, 1);
  if (value.digits.size() > 1) text += '.' + value.digits.substr(1);
  std::string exponent = exponentText(value.exponent);
  exponent[0] = letter;
  return text + exponent;
}

// One field of a picture: `wholePositions` "#" before the point, `decimals` after it.
struct UsingField {
  int wholePositions = 0;
  bool hasPoint = false;
  int decimals = 0;
};

std::string formatField(float value, const UsingField& field) {
  if (std::isnan(value)) return "%NaN";
  if (std::isinf(value)) return value > 0 ? "%Inf" : "%-Inf";

  const Decimal exact = exactDecimal(std::fabs(value));
  // Digits from the first one down to 10^-decimals.
  const Decimal rounded = roundHalfUp(exact, exact.exponent + 1 + field.decimals);
  // A negative value keeps its sign even when it rounds to zero (-0.000 tells the reader it lies
  // just below zero); only a negative zero, which is not below zero, is written like zero.
  const bool negative = value < 0;

  std::string whole;
  if (!rounded.isZero())
    for (int power = rounded.exponent; power >= 0; --power) whole.push_back(rounded.digitAt(power));
  std::string fraction;
  if (field.hasPoint) {
    fraction.push_back('.');
    for (int power = -1; power >= -field.decimals; --power)
      fraction.push_back(rounded.digitAt(power));
  }

  const int needed = static_cast<int>(whole.size()) + (negative ? 1 : 0);
  if (needed <= field.wholePositions) {
    if (whole.empty() && needed < field.wholePositions) whole = "0";
    const std::string body = (negative ? "-" : "") + whole + fraction;
    const std::size_t width = static_cast<std::size_t>(field.wholePositions) + fraction.size();
    return std::string(width - body.size(), ' ') + body;
  }
  if (needed - field.wholePositions <= 4)
    return "%" + std::string(negative ? "-" : "") + whole + fraction;

  // Far too wide: one digit, the field's decimals, and the exponent.
  const Decimal mantissa = roundHalfUp(exact, 1 + field.decimals);
  std::string text = negative ? "%-" : "%";
  text.push_back(mantissa.digitAt(mantissa.exponent));
  if (field.hasPoint) {
    text.push_back('.');
    for (int k = 1; k <= field.decimals; ++k)
      text.push_back(mantissa.digitAt(mantissa.exponent - k));
  }
  return text + exponentText(mantissa.exponent);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// --- The shortest decimal that reads back to a float ---
//
// The decimals that read back to a positive float v = M x 2^E (M below 2^26 once scaled by 4)
// form an interval around it: from the half-way point to the float below to the half-way point
// to the float above. Scaled by 10^-k, with k chosen so that v x 10^-k has 10 or 11 digits,
// every end of it is a number below 2^40 whose whole part and fraction against one half are
// found exactly with 32-bit word products, from tables of powers of five made when compiling.
// The fewest digits are then those of the largest power of ten with a multiple inside.

// An unsigned 128-bit number, for the tables and their making.
struct Wide {
  std::uint64_t high = 0, low = 0;

  constexpr bool operator>=(const Wide& other) const {
    return high != other.high ? high > other.high : low >= other.low;
  }
  constexpr Wide operator-(const Wide& other) const {
    return {high - other.high - (low < other.low ? 1u : 0u), low - other.low};
  }
  constexpr Wide doubled() const { return {(high << 1) | (low >> 63), low << 1}; }
  constexpr int bitLength() const {
    int length = 0;
    for (Wide rest = *this; rest.high != 0 || rest.low != 0; ++length)
      rest = {rest.high >> 1, (rest.low >> 1) | (rest.high << 63)};
    return length;
  }
};

// A stand-in for a failed check while making the tables: not a constant, so compiling stops.
inline void tableDoesNotFit() {}

// 5^n, exactly, for the scales k <= 0 (v x 10^-k = v x 5^-k x 2^-k): up to 5^55, below 2^128,
// enough for the smallest float (k = -54).
constexpr int kMostFivesUp = 55;
constexpr std::array<Wide, kMostFivesUp + 1> kFives = [] {
  std::array<Wide, kMostFivesUp + 1> fives{};
  fives[0] = {0, 1};
  for (std::size_t n = 1; n < fives.size(); ++n) {
    const Wide& before = fives[n - 1];
    const std::uint64_t lowHalf = (before.low & 0xffffffffu) * 5;
    const std::uint64_t highHalf = (before.low >> 32) * 5 + (lowHalf >> 32);
    if (before.high > (~std::uint64_t{0} - (highHalf >> 32)) / 5) tableDoesNotFit();
    fives[n] = {before.high * 5 + (highHalf >> 32), (highHalf << 32) | (lowHalf & 0xffffffffu)};
  }
  return fives;
}();

// For the scales k > 0: ceil(2^s / 5^k), with s = 126 + the bit length of 5^k, so that every
// entry lies in [2^126, 2^127]. A whole number below 2^40 divided by 5^k has either no fraction
// or one of at least 5^-k from every whole number and from one half (k <= 31, so at least
// 2^-72), while the entry's excess over the true quotient makes the product too large by less
// than 2^40 / 2^126: the product's whole part and its fraction against one half are the true
// ones, and whether there is a fraction is told by divisibility by 5^k.
constexpr int kMostFivesDown = 31;
struct Reciprocal {
  Wide scaled;
  int shift = 0;
};
constexpr std::array<Reciprocal, kMostFivesDown + 1> kReciprocalFives = [] {
  std::array<Reciprocal, kMostFivesDown + 1> reciprocals{};
  for (std::size_t k = 1; k < reciprocals.size(); ++k) {
    const Wide divisor = kFives[k];
    const int shift = 126 + divisor.bitLength();
    // Long division of 2^shift, one bit at a time; the quotient's bits lie below 2^127.
    Wide quotient, remainder;
    for (int bit = shift; bit >= 0; --bit) {
      remainder = remainder.doubled();
      if (bit == shift) remainder.low |= 1;
      if (remainder >= divisor) {
        remainder = remainder - divisor;
        if (bit >= 127) tableDoesNotFit();
        if (bit >= 64)
          quotient.high |= std::uint64_t{1} << (bit - 64);
        else
          quotient.low |= std::uint64_t{1} << bit;
      }
    }
    if (remainder.high != 0 || remainder.low != 0) {
      if (++quotient.low == 0) ++quotient.high;
    }
    reciprocals[k] = {quotient, shift};
  }
  return reciprocals;
}();

// A number's fraction against one half, which is all the choice of digits needs of it.
enum class Fraction { None, BelowHalf, Half, AboveHalf };

struct Scaled {
  std::uint64_t whole = 0;
  Fraction fraction = Fraction::None;
};

// M x T for M below 2^27 and a 128-bit T, as 32-bit words (least significant first; the last
// two are padding for reading past the top).
using Product = std::array<std::uint32_t, 7>;

Product multiply(std::uint32_t mantissa, const Wide& factor) {
  const std::uint32_t words[4] = {
      static_cast<std::uint32_t>(factor.low), static_cast<std::uint32_t>(factor.low >> 32),
      static_cast<std::uint32_t>(factor.high), static_cast<std::uint32_t>(factor.high >> 32)};
  Product product{};
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t part = std::uint64_t{words[i]} * mantissa + carry;
    product[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(part);
    carry = part >> 32;
  }
  product[4] = static_cast<std::uint32_t>(carry);
  return product;
}

bool bitAt(const Product& product, int bit) {
  return (product[static_cast<std::size_t>(bit / 32)] >> (bit % 32)) & 1u;
}

// The product's bits from `shift` up (at most 160, the whole part below 2^64).
std::uint64_t bitsFrom(const Product& product, int shift) {
  const auto word = static_cast<std::size_t>(shift / 32);
  const int offset = shift % 32;
  const std::uint64_t lower = product[word] | (std::uint64_t{product[word + 1]} << 32);
  if (offset == 0) return lower;
  return (lower >> offset) | (std::uint64_t{product[word + 2]} << (64 - offset));
}

// Whether any of the product's bits below `bit` is set.
bool anyBitBelow(const Product& product, int bit) {
  const auto fullWords = static_cast<std::size_t>(bit / 32);
  for (std::size_t i = 0; i < fullWords; ++i)
    if (product[i] != 0) return true;
  const int rest = bit % 32;
  return rest != 0 && (product[fullWords] & ((std::uint32_t{1} << rest) - 1)) != 0;
}

// M x 2^E x 10^-k. The scales are such that E - k >= 0 whenever k > 0 (a float whose tenth
// digit stands above the units is a whole number with at least eight factors of two to spare).
Scaled scaledByTens(std::uint32_t mantissa, int power, int k) {
  Scaled scaled;
  if (k <= 0) {
    const Wide& five = kFives[static_cast<std::size_t>(-k)];
    const int shift = power - k;
    if (shift >= 0) {  // then 5^-k is a few digits, the product below 2^40
      scaled.whole = (std::uint64_t{mantissa} * five.low) << shift;
      return scaled;
    }
    const Product product = multiply(mantissa, five);
    scaled.whole = bitsFrom(product, -shift);
    const bool half = bitAt(product, -shift - 1);
    const bool below = anyBitBelow(product, -shift - 1);
    scaled.fraction = half ? (below ? Fraction::AboveHalf : Fraction::Half)
                           : (below ? Fraction::BelowHalf : Fraction::None);
    return scaled;
  }
  const Reciprocal& reciprocal = kReciprocalFives[static_cast<std::size_t>(k)];
  const Product product = multiply(mantissa, reciprocal.scaled);
  const int shift = reciprocal.shift - (power - k);
  scaled.whole = bitsFrom(product, shift);
  // 5^k divides M x 2^(E-k) only when it divides M, which is below 5^12.
  bool exact = false;
  if (k < 12)
    exact = mantissa % static_cast<std::uint32_t>(kFives[static_cast<std::size_t>(k)].low) == 0;
  if (!exact)
    scaled.fraction = bitAt(product, shift - 1) ? Fraction::AboveHalf : Fraction::BelowHalf;
  return scaled;
}

int decimalLength(std::uint64_t value) {
  int length = 1;
  for (; value >= 10; value /= 10) ++length;
  return length;
}

// Writes the `count` last decimal digits of `value` (leading zeros included) at `at`; returns
// the end.
char* writeDigits(char* at, std::uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return at + count;
}

}  // namespace

std::string shortestText(float x) {
  if (std::isnan(x)) return "NaN";
  std::uint32_t bits = 0;  // (the browser build's library has no std::bit_cast)
  static_assert(sizeof bits == sizeof x);
  std::memcpy(&bits, &x, sizeof bits);
  const bool negative = bits >> 31 != 0;
  bits &= 0x7fffffffu;
  if (bits == 0) return negative ? "-0" : "0";
  if (bits == 0x7f800000u) return negative ? "-Inf" : "Inf";

  // v = mantissa x 2^power; 2^twos <= v < 2^(twos + 1).
  const std::uint32_t biased = bits >> 23;
  const std::uint32_t mantissa = biased == 0 ? bits : (bits & 0x7fffffu) | 0x800000u;
  const int power = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  int mantissaBits = 24;
  if (biased == 0) {
    mantissaBits = 0;
    for (std::uint32_t rest = mantissa; rest != 0; rest >>= 1) ++mantissaBits;
  }
  const int twos = power + mantissaBits - 1;
  // floor(twos x log10 2) within one, less 9: v x 10^-k has 10 or 11 digits (9 to 12 at worst),
  // so the nine digits that always suffice stand at 10^k or above.
  const int k = ((twos * 1233) >> 12) - 9;

  // The interval's ends, scaled by 4 to be whole multiples of 2^(power - 2); below a power of
  // two the float under it is twice as close. They belong to it when the mantissa is even
  // (reading rounds a tie to the even one).
  const bool withEnds = mantissa % 2 == 0;
  const std::uint32_t lowerGap = mantissa == 0x800000u && biased > 1 ? 1 : 2;
  const Scaled low = scaledByTens(4 * mantissa - lowerGap, power - 2, k);
  const Scaled value = scaledByTens(4 * mantissa, power - 2, k);
  const Scaled high = scaledByTens(4 * mantissa + 2, power - 2, k);
  const std::uint64_t lowest =
      low.fraction == Fraction::None && withEnds ? low.whole : low.whole + 1;
  const std::uint64_t highest =
      high.fraction == Fraction::None && !withEnds ? high.whole - 1 : high.whole;

  // The largest power of ten with a multiple in [lowest, highest]: the one at which the two ends
  // still differ once the digits below it are dropped (division by constants only).
  std::uint64_t unit = 1, upper = highest, underLowest = lowest - 1, valueUnits = value.whole;
  while (upper / 10 > underLowest / 10) {
    upper /= 10;
    underLowest /= 10;
    valueUnits /= 10;
    unit *= 10;
  }
  // Of its multiples that read back, the nearest to v: one of the two around it; at exactly
  // half way the one whose last digit is even.
  const std::uint64_t below = valueUnits * unit;
  const std::uint64_t rest = value.whole - below;
  bool up = false, tie = false;
  if (unit == 1) {
    up = value.fraction == Fraction::AboveHalf;
    tie = value.fraction == Fraction::Half;
  } else {
    up = rest > unit / 2 || (rest == unit / 2 && value.fraction != Fraction::None);
    tie = rest == unit / 2 && value.fraction == Fraction::None;
  }
  if (tie) up = valueUnits % 2 == 1;
  if (up && below + unit > highest) up = false;
  if (!up && below < lowest) up = true;

  std::uint64_t digits = up ? below + unit : below;
  int exponent = k;  // digits x 10^exponent
  while (digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
  const int count = decimalLength(digits);
  const int leading = exponent + count - 1;  // of the chosen decimal
  const int exactLeading = k + decimalLength(value.whole) - 1;

  const int fixedLength = leading < 0            ? 1 - leading + count
                          : count <= leading + 1 ? leading + 1
                                                 : count + 1;
  const int exponentDigits =
      std::max(2, decimalLength(static_cast<std::uint64_t>(std::abs(leading))));
  const int exponentLength = (count > 1 ? count + 1 : 1) + 2 + exponentDigits;
  // At most 15 characters and the sign.
  char out[24];
  char* end = out;
  if (negative) *end++ = '-';
  if (fixedLength <= exponentLength) {
    // A whole number written in full keeps every digit it has, not only the ones it needs;
    // it is below 10^14 here.
    const bool whole =
        power >= 0 || (power > -24 && (mantissa & ((std::uint32_t{1} << -power) - 1)) == 0);
    if (whole && leading == exactLeading) {
      const std::uint64_t number =
          power >= 0 ? std::uint64_t{mantissa} << power : mantissa >> -power;
      end = writeDigits(end, number, leading + 1);
    } else if (leading < 0) {
      *end++ = '0';
      *end++ = '.';
      for (int zeros = -leading - 1; zeros > 0; --zeros) *end++ = '0';
      end = writeDigits(end, digits, count);
    } else if (count <= leading + 1) {
      end = writeDigits(end, digits, count);
      for (int zeros = leading + 1 - count; zeros > 0; --zeros) *end++ = '0';
    } else {
      writeDigits(end + 1, digits, count);
      for (int i = 0; i <= leading; ++i) end[i] = end[i + 1];
      end[leading + 1] = '.';
      end += count + 1;
    }
    return std::string(out, end);
  }
  writeDigits(end + 1, digits, count);
  end[0] = end[1];
  if (count > 1) {
    end[1] = '.';
    end += count + 1;
  } else {
    end += 1;
  }
  *end++ = 'e';
  *end++ = leading < 0 ? '-' : '+';
  end = writeDigits(end, static_cast<std::uint64_t>(std::abs(leading)), exponentDigits);
  return std::string(out, end);
}

std::string numberToText(float x) {
  if (std::isnan(x)) return " NaN";
  if (std::isinf(x)) return x > 0 ? " Inf" : "-Inf";

  std::string text = x < 0 ? "-" : " ";
  const Decimal rounded = roundHalfUp(exactDecimal(std::fabs(x)), 7);
  if (rounded.isZero()) return text + "0";

  // |x| = D x 10^e, D the remaining digits as a whole number.
  const int digitCount = static_cast<int>(rounded.digits.size());
  const int e = rounded.exponent - (digitCount - 1);
  if (std::abs(e) <= 7 && digitCount + e <= 7) {
    if (e >= 0) return text + rounded.digits + std::string(static_cast<std::size_t>(e), '0');
    const int wholeDigits = digitCount + e;
    if (wholeDigits > 0) {
      const auto split = static_cast<std::size_t>(wholeDigits);
      return text + rounded.digits.substr(0, split) + "." + rounded.digits.substr(split);
    }
    return text + "." + std::string(static_cast<std::size_t>(-wholeDigits), '0') + rounded.digits;
  }
  return text + exponentForm(rounded, 'E');
}

std::string nextZoneBlanks(std::size_t charactersOnLine) {
  const std::size_t zone = kZoneWidth;
  return std::string(zone - charactersOnLine % zone, ' ');
}

// A field starts at a "#", or at a "." just before one, and takes the "#" that follow with at most
// one "."; a "." right after the "#" run belongs to the field too, so "##." shows the point. When
// the values run out the text ends just before the first field left without one; values beyond
// the last field are not used.
std::string formatUsing(std::string_view picture, std::span<const float> values) {
  std::string out;
  std::size_t nextValue = 0;
  std::size_t i = 0;
  while (i < picture.size()) {
    const bool fieldStarts =
        picture[i] == '#' || (picture[i] == '.' && i + 1 < picture.size() && picture[i + 1] == '#');
    if (!fieldStarts) {
      out.push_back(picture[i]);
      ++i;
      continue;
    }
    if (nextValue >= values.size()) break;
    UsingField field;
    for (; i < picture.size() && picture[i] == '#'; ++i) ++field.wholePositions;
    if (i < picture.size() && picture[i] == '.') {
      field.hasPoint = true;
      for (++i; i < picture.size() && picture[i] == '#'; ++i) ++field.decimals;
    }
    out += formatField(values[nextValue++], field);
  }
  return out;
}

void printUsing(ScreenDevice& screen, std::string_view picture, std::span<const float> values) {
  screen.printText(formatUsing(picture, values), TextEnd::Newline);
}

float textToNumber(std::string_view text) {
  // Blanks and line breaks count nowhere, and only E and D are letters that can fit.
  std::string kept;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    kept.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }

  // The number as a clean decimal text, read once in double and rounded to single at the end.
  std::string number;
  std::size_t i = 0;
  if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) {
    if (kept[i] == '-') number.push_back('-');
    ++i;
  }
  int mantissaDigits = 0;
  int wholeSignificant = 0;  // integer-part digits from the first non-zero one
  int leadingFractionZeros = 0;
  bool fractionNonZeroSeen = false;
  for (; i < kept.size() && isDigit(kept[i]); ++i) {
    number.push_back(kept[i]);
    ++mantissaDigits;
    if (wholeSignificant > 0 || kept[i] != '0') ++wholeSignificant;
  }
  if (i < kept.size() && kept[i] == '.') {
    number.push_back('.');
    for (++i; i < kept.size() && isDigit(kept[i]); ++i) {
      number.push_back(kept[i]);
      ++mantissaDigits;
      if (kept[i] != '0') fractionNonZeroSeen = true;
      if (!fractionNonZeroSeen) ++leadingFractionZeros;
    }
  }
  if (mantissaDigits == 0) return 0.0f;

  long exponent = 0;
  if (i < kept.size() && (kept[i] == 'e' || kept[i] == 'd')) {
    std::size_t j = i + 1;
    bool exponentNegative = false;
    if (j < kept.size() && (kept[j] == '+' || kept[j] == '-')) {
      exponentNegative = kept[j] == '-';
      ++j;
    }
    if (j < kept.size() && isDigit(kept[j])) {
      // Far beyond any double either way; pinned so that the count cannot overflow.
      constexpr long kExponentLimit = 100000;
      for (; j < kept.size() && isDigit(kept[j]); ++j)
        exponent = std::min(kExponentLimit, exponent * 10 + (kept[j] - '0'));
      if (exponentNegative) exponent = -exponent;
      number += "e" + std::to_string(exponent);
    }
  }

  // The text is plain digits, a point and an exponent, which strtod reads alike everywhere.
  errno = 0;
  double value = std::strtod(number.c_str(), nullptr);
  if (errno == ERANGE) {
    // Out of the double range: an overflow when the first significant digit stands above the
    // units, else an underflow to zero.
    const long firstDigitPower =
        (wholeSignificant > 0 ? wholeSignificant - 1 : -leadingFractionZeros - 1) + exponent;
    const bool negative = number.front() == '-';
    if (firstDigitPower >= 0)
      value = negative ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity();
    else
      value = negative ? -0.0 : 0.0;
  }
  return toSingle(value);
}

}  // namespace placas

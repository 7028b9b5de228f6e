#include "platform/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Single.h"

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

// Compares two decimals by value; either may end in zeros.
int compareDecimals(const Decimal& a, const Decimal& b) {
  const auto significant = [](const Decimal& d) {
    return d.digits.find_last_not_of('0') + 1;  // 0 for zero
  };
  const std::size_t aLength = significant(a), bLength = significant(b);
  if (aLength == 0 || bLength == 0) return (aLength != 0) - (bLength != 0);
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  const int order = a.digits.compare(0, aLength, b.digits, 0, bLength);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The decimals that read back to a finite positive float: those between the half-way points to
// its neighbours, the half-way points themselves when its mantissa is even (reading rounds a
// tie to the even one). Beyond the largest float the neighbour is the infinity.
struct ReadBackRange {
  Decimal lowest, highest;
  bool withEnds = false;

  explicit ReadBackRange(float magnitude) {
    std::uint32_t bits = 0;  // (the browser build's library has no std::bit_cast)
    static_assert(sizeof bits == sizeof magnitude);
    std::memcpy(&bits, &magnitude, sizeof bits);
    const std::uint32_t biased = bits >> 23;
    const std::uint64_t mantissa =
        biased == 0 ? (bits & 0x7fffffu) : (bits & 0x7fffffu) | 0x800000u;
    const int power = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    withEnds = mantissa % 2 == 0;
    highest = exactDecimal(2 * mantissa + 1, power - 1);
    // Below a power of two the floats are twice as close.
    lowest = mantissa == 0x800000u && biased > 1 ? exactDecimal(4 * mantissa - 1, power - 2)
                                                 : exactDecimal(2 * mantissa - 1, power - 1);
  }
  bool holds(const Decimal& value) const {
    const int fromLowest = compareDecimals(value, lowest);
    const int toHighest = compareDecimals(value, highest);
    return withEnds ? fromLowest >= 0 && toHighest <= 0 : fromLowest > 0 && toHighest < 0;
  }
};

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

// The decimal written in full ("0.00125", "1250", "1.25") or in exponent form ("1.25e-03").
std::string fixedForm(const Decimal& value) {
  const auto count = static_cast<int>(value.digits.size());
  if (value.exponent < 0)
    return "0." + std::string(static_cast<std::size_t>(-value.exponent - 1), '0') + value.digits;
  if (count <= value.exponent + 1)
    return value.digits + std::string(static_cast<std::size_t>(value.exponent + 1 - count), '0');
  std::string text = value.digits;
  text.insert(static_cast<std::size_t>(value.exponent + 1), 1, '.');
  return text;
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

}  // namespace

std::string shortestText(float x) {
  const std::string sign = std::signbit(x) ? "-" : "";
  if (x == 0.0f) return sign + "0";
  const float magnitude = std::fabs(x);
  const Decimal exact = exactDecimal(magnitude);
  const ReadBackRange readsBack(magnitude);
  // The decimals with `keep` digits nearest the value are the one just below it and the one just
  // above; the values that read back to it form one interval around it (wider above a power of
  // two than below), so when neither of them reads back, no decimal of `keep` digits does. The
  // nearer of those that do; at exactly half way, the one whose last digit is even.
  const auto nearestReadingBack = [&exact, &readsBack](int keep) -> std::optional<Decimal> {
    if (keep >= static_cast<int>(exact.digits.size())) return exact;
    Decimal below = exact;
    below.digits.resize(static_cast<std::size_t>(keep));
    Decimal above = below;
    addUnitInLastDigit(above);
    const bool belowReads = readsBack.holds(below);
    const bool aboveReads = readsBack.holds(above);
    if (!belowReads && !aboveReads) return std::nullopt;
    const std::string_view rest =
        std::string_view(exact.digits).substr(static_cast<std::size_t>(keep));
    const bool aboveNearer = rest[0] > '5' || (rest[0] == '5' && rest.size() > 1) ||
                             (rest == "5" && (below.digits.back() - '0') % 2 == 1);
    Decimal chosen = belowReads && (!aboveReads || !aboveNearer) ? below : above;
    dropTrailingZeros(chosen.digits);
    return chosen;
  };
  // A decimal that reads back with k digits also does with k + 1 (a trailing zero), and nine
  // digits always do: the fewest are found by halving [1, 9].
  int fewest = 1, enough = 9;
  while (fewest < enough) {
    const int middle = (fewest + enough) / 2;
    if (nearestReadingBack(middle))
      enough = middle;
    else
      fewest = middle + 1;
  }
  const Decimal chosen = *nearestReadingBack(fewest);
  // A whole number written in full keeps every digit it has, not only the ones it needs.
  const bool whole = static_cast<int>(exact.digits.size()) <= exact.exponent + 1;
  const std::string fixed = fixedForm(whole && chosen.exponent == exact.exponent ? exact : chosen);
  const std::string exponent = exponentForm(chosen, 'e');
  return sign + (fixed.size() <= exponent.size() ? fixed : exponent);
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
  const std::size_t zone = ScreenDevice::kZoneWidth;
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

/*
 * Checks the conversions between floats and text in both directions, and the printing of numbers
 * on a screen device. The shortest form is compared with std::to_chars over edge values, random
 * bit patterns and whole runs of neighbouring floats. The other conversions run mostly from
 * tables: each case struct carries an input and its expected result, a parameterised test body
 * compares the two, and a PrintTo overload makes a failing case readable. The screen tests draw
 * the same text on two devices, once through the number printing calls and once as a ready string,
 * and compare cursor positions and pixels.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/PrintNumber.h"

namespace placas {
namespace {

using testing::printNumber;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// --- shortestText: the library's own shortest form, where the library has one ---

std::string libraryShortest(float x) {
  // The shortest form of a float takes far fewer than 64 characters, so to_chars cannot run out of
  // room here. It writes no terminating zero, which is why the string is built from the start of
  // the buffer and the returned end pointer.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, x);
  return std::string(text, result.ptr);
}

TEST(ShortestTextTest, AgreesWithTheLibraryOnEdgeValues) {
  using Limits = std::numeric_limits<float>;
  // Besides the limits, the list holds values next to a change of form or precision: the largest
  // subnormal (one step below Limits::min()), and numbers around 2^24, where floats stop holding
  // every whole number. 16777217 is not representable and is stored as 16777216.
  std::vector<float> values = {0.0f,
                               -0.0f,
                               Limits::max(),
                               -Limits::max(),
                               Limits::min(),
                               Limits::denorm_min(),
                               -Limits::denorm_min(),
                               std::nextafter(Limits::min(), 0.0f),
                               Limits::epsilon(),
                               0.1f,
                               0.3f,
                               2.9443598f,
                               1e-5f,
                               123456790.0f,
                               16777216.0f,
                               16777217.0f,
                               33554436.0f,
                               9.999999e-5f,
                               0.0001f,
                               1e21f,
                               1e22f};
  // 1e-45 reads as the smallest subnormal and 1e38 is the last power of ten a float can hold, so
  // the loop spans the whole range.
  for (int power = -45; power <= 38; ++power) {
    // Reading each power from text gives the float nearest to it; repeated multiplication by ten
    // would gather rounding errors.
    const float ten = std::strtof(("1e" + std::to_string(power)).c_str(), nullptr);
    // The neighbours on both sides are tested too, since their shortest text can be much longer
    // than that of the power itself. For 1e-45 the lower neighbour is zero.
    for (const float value : {ten, std::nextafter(ten, 0.0f), std::nextafter(ten, Limits::max())})
      values.push_back(value);
  }
  // 2^-149 is the smallest subnormal and 2^127 the largest finite power of two. At a normal power
  // of two above the smallest, the gap to the float below is half the gap to the one above, so the
  // range of texts that read back to it is lopsided.
  for (int power = -149; power <= 127; ++power) {
    const float two = std::ldexp(1.0f, power);
    for (const float value : {two, std::nextafter(two, 0.0f), std::nextafter(two, Limits::max())})
      values.push_back(value);
  }
  for (const float value : values) {
    // The bit pattern is printed on failure because it names the float exactly, even where two
    // texts look alike.
    EXPECT_EQ(shortestText(value), libraryShortest(value)) << std::bit_cast<std::uint32_t>(value);
    EXPECT_EQ(shortestText(-value), libraryShortest(-value)) << std::bit_cast<std::uint32_t>(value);
  }
}

// Random bit patterns cover every exponent, subnormals included, and every mantissa shape.
TEST(ShortestTextTest, AgreesWithTheLibraryOnRandomFloats) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(15);
  int compared = 0;
  for (int n = 0; n < 2000000; ++n) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // Infinities and NaNs are left out because the library spells them differently;
    // NamesTheInfinitiesAndNaN checks them instead.
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(shortestText(value), libraryShortest(value)) << std::bit_cast<std::uint32_t>(value);
    ++compared;
  }
  // One pattern in 256 has the exponent of an infinity or NaN, so about 7,800 of the 2,000,000 are
  // skipped. The bound makes sure that the loop really compared nearly all of them.
  EXPECT_GT(compared, 1900000);
}

// Every float of stretches chosen where the scaling is closest to its limits: 2^34 to 2^35 (the
// first binade divided by a power of ten, with the fewest factors of two to spare, and whole
// multiples of powers of five), the top half of the largest binade (the largest power of ten
// divided out, the infinity as the upper neighbour), the start of 2^21 to 2^22 (the first whose
// scaled ends have a fraction) and the smallest subnormals (the largest power of five).
TEST(ShortestTextTest, AgreesWithTheLibraryOnWholeStretches) {
  const struct {
    // A stretch is given as the bit pattern of its first float and the number of patterns from
    // there. For positive floats, adding one to the pattern gives the next larger float.
    std::uint32_t first, count;
  } stretches[] = {{0x50800000u, 0x800000u},
                   {0x7f400000u, 0x400000u},
                   {0x4a000000u, 0x200000u},
                   {0x00000001u, 0x100000u}};
  for (const auto& stretch : stretches) {
    // The second stretch ends at 0x7f7fffff, the largest finite float; one more step would be the
    // infinity, 0x7f800000.
    for (std::uint32_t bits = stretch.first; bits - stretch.first < stretch.count; ++bits) {
      const float value = std::bit_cast<float>(bits);
      char text[64];
      const auto result = std::to_chars(text, text + sizeof text, value);
      // The four stretches hold 15,728,640 floats, so the plain comparison uses a view of the
      // local buffer. The assertion, with its strings and message, is reached only on a mismatch.
      if (shortestText(value) != std::string_view(text, result.ptr)) {
        ASSERT_EQ(shortestText(value), libraryShortest(value)) << bits;
      }
    }
  }
}

TEST(ShortestTextTest, NamesTheInfinitiesAndNaN) {
  EXPECT_EQ(shortestText(kInf), "Inf");
  EXPECT_EQ(shortestText(-kInf), "-Inf");
  EXPECT_EQ(shortestText(kNaN), "NaN");
  // Negating a NaN flips its sign bit, and the expected name shows no sign for it, unlike the
  // infinities.
  EXPECT_EQ(shortestText(-kNaN), "NaN");
}

// --- numberToText ---

struct TextCase {
  float value;
  const char* expected;
};

// GoogleTest finds this overload through the namespace of the argument. The stream shows six
// digits by default, so 1234566.5 appears as 1.23457e+06 and the expected text helps to tell such
// cases apart.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.value << " -> \"" << c.expected << '"';
}

// Holds no state; it ties the tables below to one test body. Each table needs a prefix of its own
// within this fixture.
class NumberToTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberToTextTest, WritesTheValue) {
  EXPECT_EQ(numberToText(GetParam().value), GetParam().expected);
}

// The first character is the sign position, a blank or a minus. The zero before the point is left
// out, and negative zero is written as plain zero with a blank.
INSTANTIATE_TEST_SUITE_P(SignAndFixedForm, NumberToTextTest,
                         ::testing::Values(TextCase{0.15f, " .15"}, TextCase{-0.5f, "-.5"},
                                           TextCase{9.0f, " 9"}, TextCase{0.0f, " 0"},
                                           TextCase{-0.0f, " 0"}, TextCase{100.0f, " 100"},
                                           TextCase{12.5f, " 12.5"}, TextCase{-1234.5f, "-1234.5"},
                                           TextCase{2000000.0f, " 2000000"}, TextCase{0.2f, " .2"},
                                           TextCase{5.0f, " 5"},
                                           TextCase{2.0f / 3.0f, " .6666667"}));

// Fixed form needs |e| <= 7 and digits(D) + e <= 7 for |x| = D x 10^e.
INSTANTIATE_TEST_SUITE_P(
    FixedOrExponentBoundary, NumberToTextTest,
    ::testing::Values(TextCase{2.1e7f, " 2.1E+07"}, TextCase{1e-8f, " 1E-08"},
                      TextCase{1e-7f, " .0000001"}, TextCase{1.1e-7f, " 1.1E-07"},
                      TextCase{1.25e8f, " 1.25E+08"}, TextCase{1.25e-6f, " 1.25E-06"},
                      TextCase{1.5e-5f, " .000015"}, TextCase{1234567.0f, " 1234567"},
                      TextCase{9999999.0f, " 9999999"}, TextCase{10000000.0f, " 1E+07"},
                      TextCase{12345678.0f, " 1.234568E+07"},
                      TextCase{-12345678.0f, "-1.234568E+07"}, TextCase{0.1234567f, " .1234567"},
                      TextCase{0.01234567f, " 1.234567E-02"}, TextCase{1e6f, " 1000000"}));

// Halves are decided on the exact value of the float, upwards in magnitude.
INSTANTIATE_TEST_SUITE_P(
    RoundingHalfUpOnTheExactValue, NumberToTextTest,
    ::testing::Values(TextCase{1234566.5f, " 1234567"},   // an exact half goes up, not to even
                      TextCase{-1234566.5f, "-1234567"},  // the same in magnitude for negatives
                      TextCase{12345665.0f, " 1.234567E+07"},
                      TextCase{0.12345675f, " .1234567"},  // stored as 0.123456746...
                      TextCase{1.2345675f, " 1.234568"},   // stored as 1.23456752...
                      TextCase{1.0000005f, " 1"},          // stored as 1.00000047...
                      TextCase{1.2e-6f, " .0000012"},      // 1.19999996e-6 carries to two digits
                      TextCase{1999999.5f, " 2000000"},   // an exact half carries through the nines
                      TextCase{999999.94f, " 999999.9"},  // 999999.9375: the eighth digit is a 3
                      TextCase{1e-8f, " 1E-08"},          // 9.99999994e-9 carries into a new digit
                      TextCase{9.9999994e-8f, " 9.999999E-08"}));

// The digits come from the exact value rather than the shortest text: the smallest subnormal is
// 1.40129846...E-45 and gives seven digits, though 1E-45 would be enough to read it back.
INSTANTIATE_TEST_SUITE_P(
    ExtremesInfinitiesAndNaN, NumberToTextTest,
    ::testing::Values(TextCase{std::numeric_limits<float>::max(), " 3.402823E+38"},
                      TextCase{-std::numeric_limits<float>::max(), "-3.402823E+38"},
                      TextCase{std::numeric_limits<float>::min(), " 1.175494E-38"},
                      TextCase{std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
                      TextCase{kInf, " Inf"}, TextCase{-kInf, "-Inf"}, TextCase{kNaN, " NaN"}));

// The argument is the number of characters already on the line, and the result is 14 minus its
// remainder by 14. For 57 the remainder is 1, which gives 13 blanks; at 0 or 14 a whole zone
// follows, so the result is not empty there.
TEST(NextZoneBlanksTest, ReachesTheNextMultipleOfFourteen) {
  EXPECT_EQ(nextZoneBlanks(0), std::string(14, ' '));
  EXPECT_EQ(nextZoneBlanks(3), std::string(11, ' '));
  EXPECT_EQ(nextZoneBlanks(13), " ");
  EXPECT_EQ(nextZoneBlanks(14), std::string(14, ' '));
  EXPECT_EQ(nextZoneBlanks(57), std::string(13, ' '));
}

// The plate values line of the report: numbers with their blank, each taken to the next zone.
TEST(NextZoneBlanksTest, ReportPlateValuesStartEveryFourteenColumns) {
  std::string line;
  for (float v : {9.0f, 5.0f, 0.15f, 0.2f}) {
    // The number's own blank must be added before the zone is measured. " 9 " has 3 characters, so
    // 11 blanks follow and the next value starts at offset 14.
    line += numberToText(v) + " ";
    line += nextZoneBlanks(line.size());
  }
  line += numberToText(2000000.0f) + " ";
  const std::string expected = " 9" + std::string(12, ' ') + " 5" + std::string(12, ' ') + " .15" +
                               std::string(10, ' ') + " .2" + std::string(11, ' ') + " 2000000 ";
  EXPECT_EQ(line, expected);
  EXPECT_EQ(line.find(" 2000000"), 56u);  // column 57
}

// --- formatUsing ---

struct UsingCase {
  // Each run of # with an optional point is a field, and the values fill the fields from left to
  // right.
  const char* picture;
  std::vector<float> values;
  const char* expected;
};

void PrintTo(const UsingCase& c, std::ostream* os) {
  *os << '"' << c.picture << "\" with " << c.values.size() << " values -> \"" << c.expected << '"';
}

class FormatUsingTest : public ::testing::TestWithParam<UsingCase> {};

TEST_P(FormatUsingTest, FillsTheFields) {
  EXPECT_EQ(formatUsing(GetParam().picture, GetParam().values), GetParam().expected);
}

// The sign position counts in the width: 2000000 has seven digits and fills eight places with a
// leading blank. With room to spare, the zero before the point is written, unlike in numberToText.
INSTANTIATE_TEST_SUITE_P(
    PlatePanelValues, FormatUsingTest,
    ::testing::Values(UsingCase{"########", {2000000.0f}, " 2000000"},
                      UsingCase{"##.##", {0.2f}, " 0.20"}, UsingCase{"##.##", {9.0f}, " 9.00"},
                      UsingCase{"##.##", {5.0f}, " 5.00"}, UsingCase{"##.##", {0.15f}, " 0.15"},
                      UsingCase{"###", {8.0f}, "  8"}, UsingCase{"###", {10.0f}, " 10"}));

INSTANTIATE_TEST_SUITE_P(
    RoundingHalfUpOnTheExactValue, FormatUsingTest,
    ::testing::Values(UsingCase{"#.##", {2.675f}, "2.67"},  // stored as 2.67499995...
                      UsingCase{"#.##", {0.125f}, "0.13"},  // an exact half
                      UsingCase{"#", {2.5f}, "3"}, UsingCase{"#", {0.5f}, "1"},
                      UsingCase{"#", {0.4f}, "0"}, UsingCase{"##", {-2.5f}, "-3"},
                      UsingCase{"##.###", {0.0455f}, " 0.045"},  // stored as 0.04549999...
                      UsingCase{"##.###", {-0.0456f}, "-0.046"},
                      UsingCase{"###.#", {-5.25f}, " -5.3"}));

// The sign is taken from the value before rounding. Thus -0.4 gives " -0" in three places, while
// -0.0, which is not below zero, gets no minus.
INSTANTIATE_TEST_SUITE_P(
    SignAndLeadingZero, FormatUsingTest,
    ::testing::Values(UsingCase{"##.##", {-0.0f}, " 0.00"},
                      UsingCase{
                          "##.###", {-0.0001f}, "-0.000"},  // below zero, though it rounds to 0
                      UsingCase{"###", {-0.4f}, " -0"}, UsingCase{"##.##", {-0.2f}, "-0.20"},
                      UsingCase{"#.##", {-0.2f}, "-.20"},  // the sign takes the only position
                      UsingCase{".##", {0.25f}, ".25"}, UsingCase{"###", {0.0f}, "  0"}));

// The sign counts as a position; more than 4 positions too many gives the exponent form.
INSTANTIATE_TEST_SUITE_P(
    TooWideForTheField, FormatUsingTest,
    ::testing::Values(UsingCase{"##", {123.0f}, "%123"}, UsingCase{"#", {-5.0f}, "%-5"},
                      UsingCase{"##.###", {-12.3456f}, "%-12.346"},
                      UsingCase{"#.##", {9.996f}, "%10.00"},  // too wide only once rounded
                      UsingCase{"##.##", {99.996f}, "%100.00"},
                      UsingCase{"##.##", {123456.0f}, "%123456.00"},
                      UsingCase{"##.##", {1234567.0f}, "%1.23E+06"},
                      UsingCase{"##.##", {-1234567.0f}, "%-1.23E+06"},
                      UsingCase{"##", {1234567.0f}, "%1E+06"},
                      UsingCase{"#.#", {99999.0f}, "%99999.0"},
                      UsingCase{"#.#", {999999.0f}, "%1.0E+06"},  // the mantissa carries
                      UsingCase{"##.##", {std::numeric_limits<float>::max()}, "%3.40E+38"},
                      UsingCase{"##.##", {kNaN}, "%NaN"}, UsingCase{"##.##", {kInf}, "%Inf"},
                      UsingCase{"##.##", {-kInf}, "%-Inf"}));

// Text before the first field without a value is kept and all after it is dropped; values left
// over are ignored. In "#.#.#" the first field is "#.#" and the second ".#", which has no place
// for the 2 of 2.0, hence the percent sign.
INSTANTIATE_TEST_SUITE_P(
    PictureText, FormatUsingTest,
    ::testing::Values(UsingCase{"a=##.## b=##.##", {9.0f, 5.0f}, "a= 9.00 b= 5.00"},
                      UsingCase{"##|##|", {1.0f}, " 1|"},  // stops at the field with no value
                      UsingCase{"x=##", {}, "x="}, UsingCase{"abc", {1.0f}, "abc"},
                      UsingCase{"#", {1.0f, 2.0f}, "1"}, UsingCase{"##.", {12.0f}, "12."},
                      UsingCase{"#.#.#", {1.25f, 2.0f}, "1.3%2.0"}));

const std::string kRowPicture =
    std::string("            ##.## ##.## ") + "|" + " ##.###  ##.###   ##.###   ##.###  ##.###";

TEST(FormatUsingReportTest, RowOfTheResultTable) {
  // Seven fields: two of five places and five of six. The expected rows below depend on this exact
  // spacing.
  ASSERT_EQ(kRowPicture.size(), 66u);
  const std::vector<float> row{1.125f, 0.625f, 0.1234f, -0.0456f, -1.2345f, 0.0455f, -0.0004f};
  EXPECT_EQ(formatUsing(kRowPicture, row),
            "             1.13  0.63 |  0.123  -0.046   -1.235    0.045  -0.000");
}

TEST(FormatUsingReportTest, OverflowWidensOnlyItsOwnField) {
  // 123.457 needs seven places and the percent sign an eighth, so the six-place field grows by two
  // and the rest of the row moves right by two, each later field keeping its width.
  const std::vector<float> row{9.0f, 5.0f, 123.4567f, 0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(formatUsing(kRowPicture, row),
            "             9.00  5.00 | %123.457   0.000    0.000    0.000   0.000");
}

// --- textToNumber ---

struct ReadCase {
  const char* text;
  float expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" -> " << c.expected;
}

class TextToNumberTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextToNumberTest, ReadsTheNumber) {
  // The comparison is exact, so the text must give the very float that the compiler makes of the
  // literal. Both zeros compare equal, so the sign of a zero result is not checked.
  EXPECT_EQ(textToNumber(GetParam().text), GetParam().expected);
}

// Blanks, tabs and line ends are skipped even between digits, so "1 5" is 15. Reading stops at the
// first character that cannot continue the number, and text without digits before that point gives
// zero.
INSTANTIATE_TEST_SUITE_P(
    Forms, TextToNumberTest,
    ::testing::Values(ReadCase{" 9.12", 9.12f}, ReadCase{"1 5", 15.0f}, ReadCase{"9/2", 9.0f},
                      ReadCase{"", 0.0f}, ReadCase{"-", 0.0f}, ReadCase{"-.5", -0.5f},
                      ReadCase{".5", 0.5f}, ReadCase{"5.", 5.0f}, ReadCase{".", 0.0f},
                      ReadCase{"+7", 7.0f}, ReadCase{"- 5", -5.0f}, ReadCase{"--5", 0.0f},
                      ReadCase{"\t1\r\n2", 12.0f}, ReadCase{"1.2.3", 1.2f},
                      ReadCase{"12abc", 12.0f}, ReadCase{"abc", 0.0f},
                      ReadCase{" 2000000", 2000000.0f}, ReadCase{"0.1", 0.1f}));

// E and D mark an exponent in either case. A mark without digits after it is ignored, so "1e-x" is
// 1.
INSTANTIATE_TEST_SUITE_P(Exponent, TextToNumberTest,
                         ::testing::Values(ReadCase{"1e3", 1000.0f}, ReadCase{"1E3", 1000.0f},
                                           ReadCase{"2d-1", 0.2f}, ReadCase{"1D2", 100.0f},
                                           ReadCase{"1e+2", 100.0f}, ReadCase{"1 e 3", 1000.0f},
                                           ReadCase{"1E", 1.0f}, ReadCase{"1e-x", 1.0f},
                                           ReadCase{"1e", 1.0f}, ReadCase{"-2.5E-3", -0.0025f}));

// Beyond the float range a value is infinite or zero, never undefined.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, TextToNumberTest,
    ::testing::Values(ReadCase{"1e99", kInf}, ReadCase{"-1e99", -kInf}, ReadCase{"1e-99", 0.0f},
                      ReadCase{"1e400", kInf}, ReadCase{"-1e400", -kInf}, ReadCase{"1e-400", 0.0f},
                      ReadCase{"0.001e-330", 0.0f}, ReadCase{"1e99999999999999999999", kInf},
                      ReadCase{"3.4028235e38", std::numeric_limits<float>::max()},
                      ReadCase{"3.4028236e38", kInf}));

TEST(TextToNumberTest, HugeDigitStringOverflowsToInfinity) {
  // This is 1e400, beyond the range of a double as well as a float; the next line reads 1e-401,
  // which is too small for either.
  EXPECT_EQ(textToNumber("1" + std::string(400, '0')), kInf);
  EXPECT_EQ(textToNumber("0." + std::string(400, '0') + "1"), 0.0f);
}

// A value written and read back is the same to 7 significant digits.
TEST(TextToNumberTest, ReadsBackWhatNumberToTextWrites) {
  const struct {
    float value;
    // Kept apart from the value because seven digits can lose some of it: -12345678 is written as
    // -1.234568E+07 and reads back as -12345680.
    float readBack;
  } cases[] = {
      {0.15f, 0.15f},           {2.0f / 3.0f, 2.0f / 3.0f},   {1.25e-6f, 1.25e-6f}, {-0.5f, -0.5f},
      {2000000.0f, 2000000.0f}, {-12345678.0f, -12345680.0f}, {9.0f, 9.0f},         {1e-8f, 1e-8f}};
  for (const auto& c : cases)
    EXPECT_EQ(textToNumber(numberToText(c.value)), c.readBack) << numberToText(c.value);
}

// --- printing on the screen ---

class NumberPrintingTest : public ::testing::Test {
 protected:
  // Both devices start from the same cleared screen and colour, so that a difference in pixels can
  // come only from what each test prints.
  void SetUp() override {
    screen.openScreen();
    expected.openScreen();
    screen.setColor(15);
    expected.setColor(15);
  }
  ScreenDevice screen;
  ScreenDevice expected;
};

TEST_F(NumberPrintingTest, PrintNumberAddsOneBlankAndHonoursTheEnd) {
  screen.locate(3, 1);
  printNumber(screen, 9.0f, TextEnd::Stay);
  // " 9 " takes columns 1 to 3. The 5 then takes columns 4 to 6, and eight blanks lead to the next
  // zone at column 15.
  EXPECT_EQ(screen.state.textColumn, 4);
  printNumber(screen, 5.0f, TextEnd::NextZone);
  EXPECT_EQ(screen.state.textRow, 3);
  EXPECT_EQ(screen.state.textColumn, 15);
  printNumber(screen, -0.5f, TextEnd::Newline);
  EXPECT_EQ(screen.state.textRow, 4);
  EXPECT_EQ(screen.state.textColumn, 1);

  expected.locate(3, 1);
  // The same row as one string: six characters, eight blanks and the last number from column 15.
  // Blanks leave no trace on a cleared screen, so the column checks above are what prove the
  // trailing ones.
  expected.printText(" 9  5 " + std::string(8, ' ') + "-.5 ", TextEnd::Newline);
  EXPECT_EQ(screen.pixels, expected.pixels);
}

TEST_F(NumberPrintingTest, PrintUsingPrintsTheFieldsThenANewline) {
  screen.locate(24, 16);
  const float poisson[] = {0.2f};
  printUsing(screen, "##.##", poisson);
  EXPECT_EQ(screen.state.textRow, 25);
  EXPECT_EQ(screen.state.textColumn, 1);

  expected.locate(24, 16);
  expected.printText(" 0.20", TextEnd::Stay);
  // The field's five characters fill columns 16 to 20, which confirms that the reference text is
  // as wide as the picture.
  EXPECT_EQ(expected.state.textColumn, 21);
  EXPECT_EQ(screen.pixels, expected.pixels);
  // The glyphs were really drawn: the field differs from an empty screen.
  ScreenDevice blank;
  blank.openScreen();
  EXPECT_NE(screen.pixels, blank.pixels);
}

}  // namespace
}  // namespace placas

/*
 * Checks the conversion between code page 437 bytes and Unicode in both directions, first one
 * character at a time, then the UTF-8 decoder alone, then whole strings that need both. The
 * character tables must agree with each other for the string round trip to hold, so a failure in
 * the early tests usually explains one in the later ones. The last test covers upper-casing, which
 * works on the bytes themselves and needs no conversion.
 */
#include "platform/CodePage437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace placas {
namespace {

TEST(CodePage437, EveryByteHasOneCharacterThatMapsBack) {
  std::set<char32_t> seen;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int code = 0; code < 256; ++code) {
    const char32_t character = fromCodePage437(static_cast<unsigned char>(code));
    EXPECT_TRUE(seen.insert(character).second) << "byte " << code << " repeats a character";
    const std::optional<unsigned char> back = toCodePage437(character);
    // An assertion that stops the test, since the next line dereferences the optional.
    ASSERT_TRUE(back.has_value()) << "byte " << code;
    EXPECT_EQ(*back, code);
  }
}

// Several characters may share one byte: the micro sign U+00B5 and the Greek mu U+03BC both give
// 0xE6, sharp s and beta both 0xE1. The way back can give only one of each pair. A character
// without a byte gives none, not a near match: U+00C0 does not become a plain A.
TEST(CodePage437, KnownCharactersAndLookAlikes) {
  struct Case {
    char32_t character;
    int code;  // -1: none
  };
  const Case cases[] = {
      {U'A', 0x41},      {U'\u00F1', 0xA4},   {U'\u00D1', 0xA5}, {U'\u00B5', 0xE6},
      {U'\u03BC', 0xE6}, {U'\u00E9', 0x82},   {U'\u00FC', 0x81}, {U'\u00BF', 0xA8},
      {U'\u00A1', 0xAD}, {U'\u00DF', 0xE1},   {U'\u03B2', 0xE1}, {U'\u2591', 0xB0},
      {U'\u2588', 0xDB}, {U'\u00B0', 0xF8},   {U'\u00A0', 0xFF}, {U'\u263A', 0x01},
      {U'\u2302', 0x7F}, {U'\r', 0x0D},       {U'\x1b', 0x1B},   {U'\u20AC', -1},
      {U'\u0101', -1},   {U'\U0001F600', -1}, {U'\u00C0', -1},
  };
  for (const Case& c : cases) {
    const std::optional<unsigned char> code = toCodePage437(c.character);
    if (c.code < 0) {
      EXPECT_FALSE(code.has_value()) << std::hex << static_cast<unsigned>(c.character);
    } else {
      ASSERT_TRUE(code.has_value()) << std::hex << static_cast<unsigned>(c.character);
      EXPECT_EQ(*code, c.code) << std::hex << static_cast<unsigned>(c.character);
    }
  }
}

TEST(CodePage437, Utf8DecodingRefusesIllFormedSequences) {
  struct Case {
    std::string bytes;
    bool valid;
    char32_t character;
    std::size_t length;
  };
  const Case cases[] = {
      {"a", true, U'a', 1},
      {"\xC3\xB1", true, U'\u00F1', 2},
      {"\xE2\x82\xAC", true, U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", true, U'\U0001F600', 4},
      {"\xC0\x80", false, 0, 1},          // overlong NUL
      {"\xE0\x80\xAF", false, 0, 1},      // overlong slash
      {"\xED\xA0\x80", false, 0, 1},      // surrogate
      {"\xF4\x90\x80\x80", false, 0, 1},  // beyond U+10FFFF
      {"\xE2\x82", false, 0, 1},          // truncated
      {"\xC3"
       "a",
       false, 0, 1},          // continuation missing
      {"\x80", false, 0, 1},  // stray continuation
      {"\xFF", false, 0, 1},
  };
  for (const Case& c : cases) {
    // A refused sequence still has length 1, so a caller that steps by the length moves on and
    // tries the next byte: after the lone 0xC3, the "a" is read as itself.
    const Utf8Step step = decodeUtf8(c.bytes, 0);
    EXPECT_EQ(step.valid, c.valid) << c.bytes;
    EXPECT_EQ(step.length, c.length) << c.bytes;
    if (c.valid) {
      EXPECT_EQ(step.character, c.character) << c.bytes;
    }
  }
}

TEST(CodePage437, TextBetweenTheScreenAndUtf8) {
  std::string everyByte;
  // Starts at 1, so the round trip leaves out the zero byte.
  for (int code = 1; code < 256; ++code) everyByte += static_cast<char>(code);
  EXPECT_EQ(codePage437FromUtf8(utf8FromCodePage437(everyByte)), everyByte);
  EXPECT_EQ(utf8FromCodePage437("calculos/ni\xA4o"), "calculos/ni\xC3\xB1o");
  EXPECT_EQ(codePage437FromUtf8("/home/usuario/c\xC3\xA1lculos"), "/home/usuario/c\xA0lculos");
  // What the screen cannot show, and bytes that are no UTF-8, show as "?".
  EXPECT_EQ(codePage437FromUtf8("a\xE2\x82\xAC"
                                "b\xFF"
                                "c"),
            "a?b?c");
  EXPECT_EQ(utf8FromCodePage437("\x01\x7F"), "\xE2\x98\xBA\xE2\x8C\x82");
}

// The command loop, the stroke labels and the macros all upper-case so: a..z only, so that the
// letters of code page 437 above 127 (n with tilde 0xA4, its capital 0xA5) and the signs next to
// the alphabet keep their codes.
TEST(CodePage437, UpperCasingChangesOnlyAToZ) {
  EXPECT_EQ(upperCased("abc xyz"), "ABC XYZ");
  EXPECT_EQ(upperCased("`{@[AZ09"), "`{@[AZ09");
  EXPECT_EQ(upperCased("a\xA4\x82\xE6"
                       "b"),
            "A\xA4\x82\xE6"
            "B");
  // The explicit length keeps the leading zero byte, at which a plain literal would end.
  EXPECT_EQ(upperCased(std::string("\0k", 2)), std::string("\0K", 2));
  EXPECT_EQ(upperCased(""), "");
}

}  // namespace
}  // namespace placas

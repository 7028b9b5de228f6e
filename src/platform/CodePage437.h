#pragma once
// Code page 437, the screen's character set, and the UTF-8 through which text arrives from the
// keyboard and from key scripts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace placas {

// The character a code-page-437 byte shows. Bytes 1 to 31 and 127 give their glyphs (U+263A and
// so on), byte 0 gives U+0000.
char32_t fromCodePage437(unsigned char code);

// The byte for a Unicode character, if code page 437 has it. Besides the 256 characters of the
// table, the control characters U+0001..U+001F and U+007F give their own byte, and a few look-alike
// letters (Greek mu for the micro sign, Greek beta for sharp s, ...) give the byte of their twin.
std::optional<unsigned char> toCodePage437(char32_t character);

// One step of UTF-8 decoding at `at`: the character and the bytes it took, or `valid` false for an
// ill-formed sequence (truncated, overlong, surrogate, beyond U+10FFFF), which takes one byte.
struct Utf8Step {
  char32_t character = 0;
  std::size_t length = 1;
  bool valid = false;
};
Utf8Step decodeUtf8(std::string_view text, std::size_t at);

// Upper case as the machine knows it: only a..z change, so code-page-437 letters such as the
// n with tilde keep their code.
constexpr char upperCased(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline std::string upperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = upperCased(c);
  return upper;
}

// `character` appended to `out` in UTF-8.
void appendUtf8(std::string& out, char32_t character);

// Text for a terminal or a file: each byte as the character it shows.
std::string utf8FromCodePage437(std::string_view text);
// Text for the screen, such as a folder name: a character code page 437 lacks, or an ill-formed
// byte, shows as "?".
std::string codePage437FromUtf8(std::string_view utf8);

}  // namespace placas

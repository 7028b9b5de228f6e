#pragma once
// Windows' own calls take names in UTF-16; the program keeps its texts in UTF-8.

#include <string>
#include <string_view>

namespace placas {

// Invalid UTF-8 becomes U+FFFD, as Windows' own conversion makes it.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

}  // namespace placas

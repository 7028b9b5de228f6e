#pragma once
// The keys as the key queue carries them: a control character for Enter, Esc, Backspace and
// Tab, and a NUL followed by the scan-code letter for the keys that have no character.

#include <string_view>

namespace placas::keys {

inline constexpr std::string_view kEnter{"\r", 1};
inline constexpr std::string_view kEscape{"\x1b", 1};
inline constexpr std::string_view kBackspace{"\b", 1};
inline constexpr std::string_view kTab{"\t", 1};
inline constexpr std::string_view kLeft{"\0K", 2};
inline constexpr std::string_view kRight{"\0M", 2};
inline constexpr std::string_view kUp{"\0H", 2};
inline constexpr std::string_view kDown{"\0P", 2};
inline constexpr std::string_view kHome{"\0G", 2};
inline constexpr std::string_view kEnd{"\0O", 2};
inline constexpr std::string_view kPageUp{"\0I", 2};
inline constexpr std::string_view kPageDown{"\0Q", 2};
inline constexpr std::string_view kInsert{"\0R", 2};
inline constexpr std::string_view kDelete{"\0S", 2};
// F1 to F10 are the scan-code letters ";" to "D", in a row.
inline constexpr std::string_view kFunction[10] = {{"\0;", 2}, {"\0<", 2}, {"\0=", 2}, {"\0>", 2},
                                                   {"\0?", 2}, {"\0@", 2}, {"\0A", 2}, {"\0B", 2},
                                                   {"\0C", 2}, {"\0D", 2}};

}  // namespace placas::keys

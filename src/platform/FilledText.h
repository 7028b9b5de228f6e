#pragma once
// Messages are written whole, with "%s" where a name or a number goes, so that a language can
// look each one up as it is and put the parts where its own words want them.

#include <span>
#include <string>
#include <string_view>

namespace placas {

// `pattern` with each "%s" replaced by the next of `parts`; a "%s" past the last part stays.
inline std::string filledIn(std::string_view pattern, std::span<const std::string_view> parts) {
  std::string text;
  auto part = parts.begin();
  for (std::size_t at = 0; at < pattern.size();) {
    const std::size_t mark = pattern.find("%s", at);
    if (mark == std::string_view::npos || part == parts.end()) {
      text.append(pattern.substr(at));
      break;
    }
    text.append(pattern.substr(at, mark - at));
    text += *part++;
    at = mark + 2;
  }
  return text;
}

}  // namespace placas

#include "host/page/WebKeys.h"

#include <array>
#include <utility>

#include "platform/CodePage437.h"
#include "platform/KeyCodes.h"

namespace placas {

std::string keyOfWebKey(std::string_view name) {
  using namespace keys;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 25> kNamed{{
      {"Enter", kEnter},    {"Escape", kEscape},  {"Backspace", kBackspace},
      {"Tab", kTab},        {"ArrowLeft", kLeft}, {"ArrowRight", kRight},
      {"ArrowUp", kUp},     {"ArrowDown", kDown}, {"Home", kHome},
      {"End", kEnd},        {"PageUp", kPageUp},  {"PageDown", kPageDown},
      {"Insert", kInsert},  {"Delete", kDelete},  {"F1", kFunction[0]},
      {"F2", kFunction[1]}, {"F3", kFunction[2]}, {"F4", kFunction[3]},
      {"F5", kFunction[4]}, {"F6", kFunction[5]}, {"F7", kFunction[6]},
      {"F8", kFunction[7]}, {"F9", kFunction[8]}, {"F10", kFunction[9]},
      {"Esc", kEscape},  // the name older browsers give
  }};
  for (const auto& [word, key] : kNamed)
    if (name == word) return std::string(key);

  const Utf8Step step = decodeUtf8(name, 0);
  if (!step.valid || step.length != name.size()) return "";
  const std::optional<unsigned char> code = toCodePage437(step.character);
  // Bytes below 32 are Enter, Esc, Backspace and the like: those come from their own keys, as in
  // the window, never from a glyph that happens to share the byte.
  if (!code || *code < 0x20) return "";
  return std::string(1, static_cast<char>(*code));
}

}  // namespace placas

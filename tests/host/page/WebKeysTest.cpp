#include "host/page/WebKeys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/KeyCodes.h"

namespace placas {
namespace {

TEST(WebKeysTest, BrowserKeyNamesGiveTheWindowsKeys) {
  const struct {
    const char* name;
    std::string key;
  } cases[] = {
      {"Enter", std::string(keys::kEnter)},
      {"Escape", std::string(keys::kEscape)},
      {"Esc", std::string(keys::kEscape)},
      {"Backspace", std::string(keys::kBackspace)},
      {"Tab", std::string(keys::kTab)},
      {"ArrowLeft", std::string(keys::kLeft)},
      {"ArrowDown", std::string(keys::kDown)},
      {"PageUp", std::string(keys::kPageUp)},
      {"Delete", std::string(keys::kDelete)},
      {"Insert", std::string(keys::kInsert)},
      {"F1", std::string(keys::kFunction[0])},
      {"F10", std::string(keys::kFunction[9])},
      {"a", "a"},
      {"G", "G"},
      {" ", " "},
      {"{", "{"},
      {"\xC3\xB1", "\xA4"},      // ñ
      {"\xC2\xB5", "\xE6"},      // µ
      {"\xE2\x8C\x82", "\x7F"},  // ⌂, as the window gives it
      // Not keys of the program: modifiers, F11, F12, dead keys, characters beyond code page
      // 437, control glyphs that would pass for Enter or Esc, ill-formed text.
      {"Shift", ""},
      {"F11", ""},
      {"F12", ""},
      {"Dead", ""},
      {"\xE2\x82\xAC", ""},  // €
      {"\xE2\x99\xAA", ""},  // ♪, byte 13 in code page 437
      {"\xE2\x86\x90", ""},  // ←, byte 27
      {"\xC3", ""},
      {"ab", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(keyOfWebKey(c.name), c.key) << c.name;
}

}  // namespace
}  // namespace placas

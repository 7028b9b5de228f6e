// The window's key translation, without a window: key-down events by their USB HID usage (the
// numbers SDL's scan codes are), text input by its UTF-8.

#include "host/window/sdl/SdlPresenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace placas {
namespace {

std::string nul(char scanCode) {
  return std::string{'\0', scanCode};
}

TEST(SdlPresenterKeys, ControlAndSpecialKeysByUsage) {
  struct Case {
    int usage;
    const char* what;
    std::string key;
  };
  const Case cases[] = {
      {0x28, "Return", "\r"},
      {0x58, "keypad Enter", "\r"},
      {0x29, "Escape", "\x1b"},
      {0x2A, "Backspace", "\b"},
      {0x2B, "Tab", "\t"},
      {0x50, "Left", nul('K')},
      {0x4F, "Right", nul('M')},
      {0x52, "Up", nul('H')},
      {0x51, "Down", nul('P')},
      {0x4A, "Home", nul('G')},
      {0x4D, "End", nul('O')},
      {0x4B, "PageUp", nul('I')},
      {0x4E, "PageDown", nul('Q')},
      {0x49, "Insert", nul('R')},
      {0x4C, "Delete", nul('S')},
      {0x3A, "F1", nul(';')},
      {0x3E, "F5", nul('?')},
      {0x43, "F10", nul('D')},
      // Keys whose character comes as text input, and keys the program has no use for.
      {0x04, "letter a", ""},
      {0x1E, "digit 1", ""},
      {0x2C, "space", ""},
      {0x44, "F11", ""},
      {0xE1, "left shift", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyOfScancode(c.usage, true), c.key) << c.what;
    EXPECT_EQ(keyOfScancode(c.usage, false), c.key) << c.what;
  }
}

TEST(SdlPresenterKeys, KeypadMovesOnlyWithNumLockOff) {
  struct Case {
    int usage;
    std::string whenOff;
  };
  const Case cases[] = {
      {0x5C, nul('K')}, {0x5E, nul('M')}, {0x60, nul('H')}, {0x5A, nul('P')},
      {0x5F, nul('G')}, {0x59, nul('O')}, {0x61, nul('I')}, {0x5B, nul('Q')},
      {0x62, nul('R')}, {0x63, nul('S')}, {0x5D, ""},  // keypad 5 has no movement
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyOfScancode(c.usage, false), c.whenOff) << std::hex << c.usage;
    EXPECT_EQ(keyOfScancode(c.usage, true), "") << std::hex << c.usage;
  }
}

TEST(SdlPresenterKeys, TextInputBecomesCodePage437Characters) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keysOfTextInput("a"), Keys{"a"});
  // n with tilde, micro sign, e acute, inverted question mark; the euro sign has no form.
  EXPECT_EQ(keysOfTextInput("\xC3\xB1\xC2\xB5\xE2\x82\xAC\xC3\xA9\xC2\xBF"),
            (Keys{"\xA4", "\xE6", "\x82", "\xA8"}));
  // Glyphs that share a byte with Enter (the eighth note) or Backspace never act as those keys.
  EXPECT_EQ(keysOfTextInput("\xE2\x99\xAA\xE2\x97\x98x"), Keys{"x"});
  EXPECT_EQ(keysOfTextInput("\xFF"
                            "b"),
            Keys{"b"});
}

// With --escala-entera, at every size.
TEST(SdlPresenterPlacement, TheLargestWholeScaleThatFitsCentred) {
  struct Case {
    int width, height;  // of the window's drawing area
    struct {
      int x, y, scale;
    } expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 1}},
      {1280, 960, {0, 0, 2}},
      {1279, 960, {319, 240, 1}},  // a pixel short of 2: 1, never a fraction
      {1366, 768, {363, 144, 1}},
      {1920, 1080, {320, 60, 2}},
      {1920, 1440, {0, 0, 3}},
      {3840, 2160, {640, 120, 4}},
      // Smaller than the screen (a full screen on a small display): 1, centred, cut at the edges.
      {500, 375, {-70, -52, 1}},
  };
  for (const Case& c : cases) {
    const ScreenFit got = fitScreen(c.width, c.height, true);
    EXPECT_EQ(got.wholeScale, c.expected.scale) << c.width << " x " << c.height;
    EXPECT_EQ(got.prescale, c.expected.scale) << c.width << " x " << c.height;
    EXPECT_EQ(got.width, 640 * c.expected.scale) << c.width << " x " << c.height;
    EXPECT_EQ(got.height, 480 * c.expected.scale) << c.width << " x " << c.height;
    EXPECT_EQ(got.x, c.expected.x) << c.width << " x " << c.height;
    EXPECT_EQ(got.y, c.expected.y) << c.width << " x " << c.height;
  }
  EXPECT_EQ(scaleFitting(1366, 740), 1);
  EXPECT_EQ(scaleFitting(1920, 1050), 2);
  EXPECT_EQ(scaleFitting(0, 0), 1);
}

}  // namespace
}  // namespace placas

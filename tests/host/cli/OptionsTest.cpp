/*
 * Checks how the words of a command line become an OptionsResult, by calling parseOptions directly
 * instead of starting the program. The words are the arguments alone, without the program's name
 * in front. The first test fixes the defaults, the second runs accepted command lines and compares
 * the resulting options, and the third runs refused ones and compares the message. The last two
 * are tables of cases walked by a loop, so a new spelling or refusal needs only a new row. An
 * empty error is what marks a command line as accepted.
 */
#include "host/cli/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace placas {
namespace {

using Words = std::vector<std::string>;

// The defaults are written out as literal values here because the next test builds its
// expectations from a default Options, and would follow a changed default without noticing. Scale
// 0 cannot be mistaken for a choice of the user's, since --scale takes only 1 to 8.
TEST(Options, NoArgumentsOpensTheWindowWithNothingScripted) {
  const OptionsResult parsed = parseOptions({});
  EXPECT_EQ(parsed.error, "");
  EXPECT_FALSE(parsed.options.headless);
  EXPECT_EQ(parsed.options.keyFile, "");
  EXPECT_EQ(parsed.options.screenshot, "");
  EXPECT_EQ(parsed.options.scale, 0);  // the largest that fits the display
  EXPECT_FALSE(parsed.options.fullScreen);
  EXPECT_FALSE(parsed.options.wholeScale);  // sharp scaling between whole scales
  EXPECT_FALSE(parsed.options.help);
  EXPECT_FALSE(parsed.options.version);
  EXPECT_FALSE(parsed.options.csv);
  EXPECT_FALSE(parsed.options.excel);
}

TEST(Options, EachOptionInBothSpellings) {
  struct Case {
    Words words;
    // Compared field by field in the loop below, so a field added to Options goes unchecked until
    // it has a line there.
    Options expected;
  };
  // Starts from the defaults and applies one row's changes, so a row states only what its words
  // alter. The parameter is auto because every lambda has a type of its own.
  const auto with = [](auto change) {
    Options o;
    change(o);
    return o;
  };
  // A value after "=" runs from the first "=" to the end of the word: --screenshot=a=b.png gives
  // a=b.png. A lone "-" is kept as the key file's name, not refused as an unknown option.
  const Case cases[] = {
      {{"--headless"}, with([](Options& o) { o.headless = true; })},
      {{"--keys", "k.txt"}, with([](Options& o) { o.keyFile = "k.txt"; })},
      {{"--keys=k.txt"}, with([](Options& o) { o.keyFile = "k.txt"; })},
      {{"--keys", "-"}, with([](Options& o) { o.keyFile = "-"; })},
      {{"--screenshot", "out.png"}, with([](Options& o) { o.screenshot = "out.png"; })},
      {{"--screenshot=a=b.png"}, with([](Options& o) { o.screenshot = "a=b.png"; })},
      {{"--scale", "1"}, with([](Options& o) { o.scale = 1; })},
      {{"--scale=8"}, with([](Options& o) { o.scale = 8; })},
      {{"--fullscreen"}, with([](Options& o) { o.fullScreen = true; })},
      {{"--escala-entera"}, with([](Options& o) { o.wholeScale = true; })},
      {{"--fullscreen", "--escala-entera", "--scale", "2"}, with([](Options& o) {
         o.fullScreen = true;
         o.wholeScale = true;
         o.scale = 2;
       })},
      {{"--help"}, with([](Options& o) { o.help = true; })},
      {{"-h"}, with([](Options& o) { o.help = true; })},
      {{"--version"}, with([](Options& o) { o.version = true; })},
      {{"--csv"}, with([](Options& o) { o.csv = true; })},
      {{"--excel"}, with([](Options& o) { o.excel = true; })},
      {{"--excel", "--csv", "--nota"}, with([](Options& o) {
         // The three switches are independent: a later one must not clear an earlier one.
         o.excel = true;
         o.csv = true;
         o.note = true;
       })},
      {{"--keys", "a.txt", "--headless", "--record", "r.txt", "--screenshot", "s.PNG"},
       with([](Options& o) {
         o.keyFile = "a.txt";
         o.headless = true;
         o.recordFile = "r.txt";
         // The ending is accepted in capitals too, and the name is kept as it was typed.
         o.screenshot = "s.PNG";
       })},
      {{"--record=keys.txt"}, with([](Options& o) { o.recordFile = "keys.txt"; })},
      // A value is taken whole, even when it looks like an option.
      {{"--keys", "--headless"}, with([](Options& o) { o.keyFile = "--headless"; })},
  };
  for (const Case& c : cases) {
    const OptionsResult parsed = parseOptions(c.words);
    // All rows fail at the same source lines, so the words are printed to tell which row it was.
    const std::string shown = ::testing::PrintToString(c.words);
    EXPECT_EQ(parsed.error, "") << shown;
    const Options& got = parsed.options;
    // Every field is compared in every row, so an option that also changes a field it should leave
    // alone is caught.
    EXPECT_EQ(got.headless, c.expected.headless) << shown;
    EXPECT_EQ(got.keyFile, c.expected.keyFile) << shown;
    EXPECT_EQ(got.screenshot, c.expected.screenshot) << shown;
    EXPECT_EQ(got.recordFile, c.expected.recordFile) << shown;
    EXPECT_EQ(got.scale, c.expected.scale) << shown;
    EXPECT_EQ(got.fullScreen, c.expected.fullScreen) << shown;
    EXPECT_EQ(got.wholeScale, c.expected.wholeScale) << shown;
    EXPECT_EQ(got.help, c.expected.help) << shown;
    EXPECT_EQ(got.version, c.expected.version) << shown;
    EXPECT_EQ(got.csv, c.expected.csv) << shown;
    EXPECT_EQ(got.note, c.expected.note) << shown;
    EXPECT_EQ(got.excel, c.expected.excel) << shown;
  }
}

TEST(Options, BadOptionsAreNamedInOneLine) {
  struct Case {
    Words words;
    // The bare message: the "placas: " in front and the hint about --help seen on standard error
    // are not part of it.
    std::string error;
  };
  // A repeated option is refused even when both values agree, and -h counts as --help, the name
  // its message uses. "-3" is read as the value of --scale, so it gets the range message, and
  // 99999999999, too large for a 32-bit int, must get it too, with its digits as typed.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"keys.txt"}, "unexpected argument keys.txt"},
      {{"--keys"}, "option --keys needs a value"},
      {{"--headless", "--screenshot"}, "option --screenshot needs a value"},
      {{"--keys="}, "option --keys needs a value"},
      {{"--headless=yes"}, "option --headless takes no value"},
      {{"--csv=yes"}, "option --csv takes no value"},
      {{"--escala-entera=1"}, "option --escala-entera takes no value"},
      // Which of two was meant cannot be told, whatever the spelling.
      {{"--keys", "a", "--keys", "b"}, "option --keys given twice"},
      {{"--keys=a", "--headless", "--keys", "a"}, "option --keys given twice"},
      {{"--headless", "--headless"}, "option --headless given twice"},
      {{"-h", "--help"}, "option --help given twice"},
      {{"--scale", "2", "--scale=3"}, "option --scale given twice"},
      // Only a PNG is written, so only a PNG's name is taken.
      {{"--screenshot", "out.jpg"}, "--screenshot wants a file name ending in .png, not out.jpg"},
      // ".png" alone names no picture, in the folder or below it.
      {{"--screenshot", ".png"},
       "--screenshot wants a name before .png (as in pantalla.png), not .png"},
      {{"--screenshot", "fotos/.PNG"},
       "--screenshot wants a name before .png (as in pantalla.png), not fotos/.PNG"},
      {{"--screenshot", "png"}, "--screenshot wants a file name ending in .png, not png"},
      {{"--screenshot", "shot.png.txt"},
       "--screenshot wants a file name ending in .png, not shot.png.txt"},
      {{"--csv", "--csv"}, "option --csv given twice"},
      {{"--excel=1"}, "option --excel takes no value"},
      {{"--excel", "--csv", "--excel"}, "option --excel given twice"},
      {{"--scale", "0"}, "--scale wants a whole number from 1 to 8, not 0"},
      {{"--scale", "9"}, "--scale wants a whole number from 1 to 8, not 9"},
      {{"--scale", "2x"}, "--scale wants a whole number from 1 to 8, not 2x"},
      {{"--scale", "-3"}, "--scale wants a whole number from 1 to 8, not -3"},
      {{"--scale", "99999999999"}, "--scale wants a whole number from 1 to 8, not 99999999999"},
  };
  for (const Case& c : cases) {
    const OptionsResult parsed = parseOptions(c.words);
    EXPECT_EQ(parsed.error, c.error) << ::testing::PrintToString(c.words);
    // Checked apart from the exact text, so that a reworded message that also breaks the line
    // shows both failures.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace placas

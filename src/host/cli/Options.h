#pragma once
// The command line: with no arguments the program opens its window and runs; the options script
// the keys, run without a display and keep a picture of the last screen.

#include <string>
#include <vector>

namespace placas {

struct Options {
  std::string keyFile;      // "" for none, "-" for standard input
  bool headless = false;    // no window: the run ends when the scripted keys run out
  std::string screenshot;   // "" for none, else the PNG written when the program ends
  std::string recordFile;   // "" for none, else where every key read is appended
  int scale = 0;            // window pixels per screen pixel; 0: the largest that fits the display
  bool fullScreen = false;  // start in desktop full screen
  bool csv = false;         // every report also gets its two data files (<name>.csv, -resumen.csv)
  bool help = false;
  bool version = false;
};

struct OptionsResult {
  Options options;
  std::string error;  // one line naming the bad option; empty when all were understood
};

inline constexpr int kLargestScale = 8;

// `arguments` are the words after the program's name. "--name value" and "--name=value" are the
// same. An option given twice is refused: which of the two was meant cannot be told.
OptionsResult parseOptions(const std::vector<std::string>& arguments);

// The text of --help.
std::string usageText();

}  // namespace placas

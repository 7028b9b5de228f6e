#pragma once
// The command line: with no arguments the program opens its window and runs; the options script
// the keys, run without a display and keep a picture of the last screen.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace placas {

struct Options {
  std::string keyFile;      // "" for none, "-" for standard input
  bool headless = false;    // no window: the run ends when the scripted keys run out
  std::string screenshot;   // "" for none, else the PNG written when the program ends
  std::string recordFile;   // "" for none, else where every key read is appended
  int scale = 0;            // window pixels per screen pixel; 0: the largest that fits the display
  bool fullScreen = false;  // start in desktop full screen
  bool wholeScale = false;  // whole window pixels per screen pixel only, never scaled sharp
  bool csv = false;         // every report also gets its data files (<name>.csv, -resumen.csv, ...)
  bool note = false;        // every report also gets its calculation note (<name>.html)
  bool excel = false;       // every report also gets the workbook of its data files (<name>.xlsx)
  std::string projectFile;  // "" for none, else the design's project (TOML)
  bool inDouble = false;    // the series evaluated in double precision (--doble)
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

// One option as --help shows it. The README, docs/usage.md and the manual page (data/placas.1)
// name the same options and keys by hand; OptionsDocumented.* holds them to these tables.
struct OptionDescription {
  std::string_view name;   // "--keys"
  std::string_view value;  // "FILE"; "" for an option that takes no value
  std::string_view help;   // lines of at most 55 characters, each ended by '\n'
};

// Every option, in the order --help lists them.
std::span<const OptionDescription> optionTable();

// Keys and what they do, as --help lists them: `keys` are the names, separated by ", ".
struct KeyDescription {
  std::string_view keys;
  std::string_view help;
};

// The keys the window keeps for itself; the program never sees them.
std::span<const KeyDescription> windowKeyTable();
// The keys of the command loop.
std::span<const KeyDescription> commandKeyTable();

// The text of --help, made from the tables above.
std::string usageText();

}  // namespace placas

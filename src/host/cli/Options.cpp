/*
 * Turns the program's arguments into an Options value and builds the text of --help, both from one
 * table of options. parseOptions looks each word up in that table to learn whether it takes a
 * value, then a chain of comparisons checks the value and sets the matching field. The first fault
 * ends the parse with a translated message in the result's error. usageText goes through the same
 * table twice, for the synopsis and for the entries, then through the two key tables. The tables
 * are static constants, so the spans and pointers handed out stay valid for the whole run.
 */
#include "host/cli/Options.h"

#include <charconv>
#include <optional>
#include <set>
#include <string_view>
#include "host/cli/Translation.h"

namespace placas {

namespace {

// The whole text has to be the number: from_chars skips no blanks and takes no plus sign, and the
// check of `end` refuses what it leaves unread. So "4" gives 4, while "4x", " 4", "0", "9" and a
// number too big for an int give nothing.
std::optional<int> scaleFrom(std::string_view text) {
  int value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (fault != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kLargestScale) return std::nullopt;
  return value;
}

bool endsInPng(std::string_view name) {
  if (name.size() < 4) return false;
  std::string suffix(name.substr(name.size() - 4));
  // Only the ASCII letters are lowered, so "A.PNG" passes whatever the locale.
  for (char& c : suffix)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return suffix == ".png";
}

// Whether the file's own name, after its folders, has something before its ".png".
bool namesBeforePng(std::string_view name) {
#ifdef _WIN32
  const std::size_t folders = name.find_last_of("/\\");
#else
  const std::size_t folders = name.find_last_of('/');
#endif
  // Counts on endsInPng having passed, since the 4 is the length of ".png". "shots/a.png" leaves
  // 11 - 6 = 5 and passes; "shots/.png" leaves 10 - 6 = 4 and does not.
  return name.size() - (folders == std::string_view::npos ? 0 : folders + 1) > 4;
}

// Null for a word that is not in the table, which includes "-h": that spelling is known to
// parseOptions alone.
const OptionDescription* describedOption(std::string_view word) {
  for (const OptionDescription& option : optionTable())
    if (option.name == word) return &option;
  return nullptr;
}

}  // namespace

// Words are read left to right and the first fault returns, so `error` has to be looked at before
// `options`, which may be half filled. --help does not end the parse: a bad word after it is still
// refused.
OptionsResult parseOptions(const std::vector<std::string>& arguments) {
  OptionsResult result;
  Options& options = result.options;
  std::set<std::string, std::less<>> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    std::optional<std::string> attached;
    // Only the first '=' divides, so "--keys=a=b" gives the value "a=b". A word without the
    // leading "--" is kept whole.
    if (const std::size_t equals = word.find('='); word.starts_with("--") && equals != word.npos) {
      attached = std::string(word.substr(equals + 1));
      word = word.substr(0, equals);
    }
    const OptionDescription* known = describedOption(word);
    const bool takesValue = known != nullptr && !known->value.empty();
    // Tests that a value was attached, not that it has text: "--headless=" is refused as well.
    if (!takesValue && attached) {
      result.error = translated("option %s takes no value", {word});
      return result;
    }
    std::string value;
    if (takesValue) {
      if (attached) {
        value = *attached;
      } else if (i + 1 < arguments.size()) {
        // The next word is taken whatever it looks like, which lets "-" stand for standard input;
        // it also means that "--keys --headless" names a file called "--headless".
        value = arguments[++i];
      } else {
        result.error = translated("option %s needs a value", {word});
        return result;
      }
      // An empty value, as in "--keys=", would look the same in Options as an option never given.
      if (value.empty()) {
        result.error = translated("option %s needs a value", {word});
        return result;
      }
    }

    if (word.starts_with("--") || word == "-h") {
      // Both spellings count as one option, so "-h --help" is refused as given twice.
      const std::string_view spelled = word == "-h" ? "--help" : word;
      if (!given.emplace(spelled).second) {
        result.error = translated("option %s given twice", {spelled});
        return result;
      }
    }

    if (word == "--keys") {
      options.keyFile = value;
    } else if (word == "--screenshot") {
      // This check goes first: namesBeforePng takes the ending for granted.
      if (!endsInPng(value)) {
        result.error = translated("--screenshot wants a file name ending in .png, not %s", {value});
        return result;
      }
      if (!namesBeforePng(value)) {
        result.error = translated(
            "--screenshot wants a name before .png (as in pantalla.png), not %s", {value});
        return result;
      }
      options.screenshot = value;
    } else if (word == "--record") {
      options.recordFile = value;
    } else if (word == "--scale") {
      // A typed 0 is refused, so a scale of 0 in Options can only mean that none was given.
      const std::optional<int> scale = scaleFrom(value);
      if (!scale) {
        result.error = translated("--scale wants a whole number from 1 to %s, not %s",
                                  {std::to_string(kLargestScale), value});
        return result;
      }
      options.scale = *scale;
    } else if (word == "--headless") {
      options.headless = true;
    } else if (word == "--csv") {
      options.csv = true;
    } else if (word == "--nota") {
      options.note = true;
    } else if (word == "--excel") {
      options.excel = true;
    } else if (word == "--proyecto") {
      options.projectFile = value;
    } else if (word == "--doble") {
      options.inDouble = true;
    } else if (word == "--fullscreen") {
      options.fullScreen = true;
    } else if (word == "--escala-entera") {
      options.wholeScale = true;
    } else if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (word == "--version") {
      options.version = true;
    } else if (word.starts_with("-") && word != "-") {
      result.error = translated("unknown option %s", {word});
      return result;
    } else {
      // A lone "-" ends up here too: it has a meaning only as an option's value.
      result.error = translated("unexpected argument %s", {word});
      return result;
    }
  }
  return result;
}

// An option needs both a row here and a branch in parseOptions: with the row alone it would be
// answered as unknown. A non-empty `value` is what makes the parser ask for one. The help texts
// are also the keys looked up in the message catalogue, so a reworded one needs its translation
// renewed. The "1 to 8" of --scale is written by hand beside kLargestScale.
std::span<const OptionDescription> optionTable() {
  static constexpr OptionDescription kOptions[] = {
      {"--keys", "FILE",
       "type the keys of FILE first (- for standard input),\n"
       "then the keyboard takes over; named keys go in braces:\n"
       "{Enter} {Esc} {Bksp} {Tab} {Left} {Right} {Up} {Down}\n"
       "{Home} {End} {PgUp} {PgDn} {Ins} {Del} {F1}..{F10},\n"
       "and {{ is a {\n"},
      {"--record", "FILE",
       "append every key the program reads to FILE, as a key\n"
       "script that --keys replays\n"},
      {"--headless", "",
       "no window and no display; the program ends, as with\n"
       "Esc, when the keys of the script run out\n"},
      {"--screenshot", "FILE.png",
       "when the program ends, write the screen as an indexed\n"
       "PNG\n"},
      {"--scale", "N",
       "window pixels per screen pixel, 1 to 8 (default: the\n"
       "largest that fits the screen)\n"},
      {"--fullscreen", "", "start in full screen (F11 or Alt+Enter switches)\n"},
      {"--escala-entera", "",
       "whole window pixels per screen pixel only (default:\n"
       "where a whole scale leaves more than 10 % of the room\n"
       "unused, the screen fills it, scaled sharp)\n"},
      {"--csv", "",
       "with every report NAME.txt also write NAME.csv (every\n"
       "value, w and qf included), NAME-resumen.csv (the\n"
       "extremes), NAME-reacciones.csv (edge reactions and\n"
       "corner forces), NAME-diseno.csv (principal and\n"
       "Wood-Armer moments) and NAME-extremos.csv (the\n"
       "extremes over the whole plate and their convergence)\n"},
      {"--nota", "",
       "with every report NAME.txt also write NAME.html, the\n"
       "calculation note to print and file (A4), with\n"
       "NAME-extremos.csv\n"},
      {"--excel", "",
       "with every report NAME.txt also write NAME.xlsx, a\n"
       "workbook of the data files, one sheet each, numbers\n"
       "as numbers, for any spreadsheet in any language\n"},
      {"--doble", "",
       "evaluate the series in double precision: the grids,\n"
       "plots, report and data files from sums as exact as\n"
       "double allows, rounded to single where stored\n"},
      {"--proyecto", "FILE",
       "the design's project (TOML, docs/proyecto.md): with\n"
       "--csv every report also gets NAME-armado.csv (the\n"
       "steel of each layer, EN 1992-1-1) and\n"
       "NAME-comprobaciones.csv (the checks); --excel puts\n"
       "their sheets in NAME.xlsx too\n"},
      {"--help", "", "show this text\n"},
      {"--version", "", "show the version\n"},
  };
  return kOptions;
}

std::span<const KeyDescription> windowKeyTable() {
  static constexpr KeyDescription kKeys[] = {
      {"F11, Alt+Enter", "switch between the window and full screen\n"},
      {"F12",
       "save the screen, as --screenshot does, as placas-N.png\n"
       "in the current folder (N the first number not taken)\n"},
  };
  return kKeys;
}

std::span<const KeyDescription> commandKeyTable() {
  static constexpr KeyDescription kKeys[] = {
      {"1, 2, 3, 4, 5, 6",
       "enter a load case, evaluate it and show the Total\n"
       "(Repartida, Rectangular, Lineal, Puntual, Triangular\n"
       "X, Triangular Y)\n"},
      {"0", "show the Total of the cases already evaluated\n"},
      {"E, M, A, B, H, D, I",
       "edit Young's modulus, Poisson's ratio, side a, side b,\n"
       "thickness, divisions, series terms (clears the loads)\n"},
      {"G",
       "edit the report name; Enter writes NAME.txt, Esc\n"
       "cancels\n"},
      {"Esc", "end the program at once\n"},
  };
  return kKeys;
}

namespace {

// One entry of --help: the name in a column of 23, its text beside it, later lines indented.
void appendEntry(std::string& text, std::string_view name, std::string_view help) {
  // With the two leading blanks the help starts after 25 characters, so its lines of at most 55
  // end within 80.
  constexpr std::size_t kNameColumn = 23;
  std::string head = "  " + std::string(name);
  // "  --keys FILE" has 13 characters and gets 12 blanks; a name too long for the column still
  // gets one.
  head.append(head.size() < kNameColumn + 2 ? kNameColumn + 2 - head.size() : 1, ' ');
  bool first = true;
  // Every line must end in '\n', the last one and those of translations included: without it `end`
  // would be npos, `end + 1` would wrap to 0 and the loop would start over.
  for (std::size_t at = 0; at < help.size();) {
    const std::size_t end = help.find('\n', at);
    text += first ? head : std::string(kNameColumn + 2, ' ');
    text += help.substr(at, end - at);
    text += '\n';
    at = end + 1;
    first = false;
  }
}

std::string spelled(const OptionDescription& option) {
  std::string text(option.name);
  if (!option.value.empty()) text += " " + std::string(option.value);
  return text;
}

}  // namespace

std::string usageText() {
  // The synopsis: every option but --help and --version, wrapped at 80 columns.
  const std::string lead = translated("Usage:") + " placas";
  std::string text = lead;
  // Index in `text` where the current line begins, so that the width is measured from there and
  // not from the start of the text.
  std::size_t lineStart = 0;
  for (const OptionDescription& option : optionTable()) {
    if (option.name == "--help" || option.name == "--version") continue;
    const std::string item = "[" + spelled(option) + "]";
    // The 1 is the blank before the item. In English the first line goes 13, 27, 43, 56 and
    // exactly 80 with --screenshot, which still fits; --scale would make it 92 and opens the next
    // line.
    if (text.size() - lineStart + 1 + item.size() > 80) {
      text += '\n';
      lineStart = text.size();
      // Indented by the width of the translated lead, so the options line up under the first one
      // in any language.
      text += std::string(lead.size(), ' ');
    }
    text += " " + item;
  }
  text += "\n\n" +
          translated(
              "Elastic analysis of a thin rectangular plate simply supported on its contour.\n"
              "With no options the program opens its window and is driven from the keyboard.\n") +
          "\n";
  // Here --help and --version are listed too. The translated text is a temporary, which lasts
  // until appendEntry has copied it.
  for (const OptionDescription& option : optionTable())
    appendEntry(text, spelled(option), translated(option.help));
  text += "\n" + translated("Keys of the window, which the program never sees:\n");
  for (const KeyDescription& key : windowKeyTable())
    appendEntry(text, key.keys, translated(key.help));
  text += "\n" + translated("Keys of the program (lower-case letters act as upper-case ones):\n");
  for (const KeyDescription& key : commandKeyTable())
    appendEntry(text, key.keys, translated(key.help));
  // These statuses repeat by hand the constants in main.cpp, so the two have to change together.
  text += "\n" +
          translated(
              "Exit status: 0 when all went well; 1 when a report (or a data file), the\n"
              "screenshot, an F12 picture or the key record could not be written (the run goes\n"
              "on, and says so on standard error); 2 for a bad option, key script or screenshot\n"
              "name, or no display for the window.\n");
  return text;
}

}  // namespace placas

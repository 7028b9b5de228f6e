#include "host/cli/Options.h"

#include <charconv>
#include <optional>
#include <set>
#include <string_view>

namespace placas {

namespace {

std::optional<int> scaleFrom(std::string_view text) {
  int value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (fault != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kLargestScale) return std::nullopt;
  return value;
}

bool endsInPng(std::string_view name) {
  if (name.size() <= 4) return false;
  std::string suffix(name.substr(name.size() - 4));
  for (char& c : suffix)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return suffix == ".png";
}

}  // namespace

OptionsResult parseOptions(const std::vector<std::string>& arguments) {
  OptionsResult result;
  Options& options = result.options;
  std::set<std::string, std::less<>> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    std::optional<std::string> attached;
    if (const std::size_t equals = word.find('='); word.starts_with("--") && equals != word.npos) {
      attached = std::string(word.substr(equals + 1));
      word = word.substr(0, equals);
    }
    const bool takesValue =
        word == "--keys" || word == "--screenshot" || word == "--scale" || word == "--record";
    if (!takesValue && attached) {
      result.error = "option " + std::string(word) + " takes no value";
      return result;
    }
    std::string value;
    if (takesValue) {
      if (attached) {
        value = *attached;
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        result.error = "option " + std::string(word) + " needs a value";
        return result;
      }
      if (value.empty()) {
        result.error = "option " + std::string(word) + " needs a value";
        return result;
      }
    }

    if (word.starts_with("--") || word == "-h") {
      const std::string_view spelled = word == "-h" ? "--help" : word;
      if (!given.emplace(spelled).second) {
        result.error = "option " + std::string(spelled) + " given twice";
        return result;
      }
    }

    if (word == "--keys") {
      options.keyFile = value;
    } else if (word == "--screenshot") {
      if (!endsInPng(value)) {
        result.error = "--screenshot wants a file name ending in .png, not " + value;
        return result;
      }
      options.screenshot = value;
    } else if (word == "--record") {
      options.recordFile = value;
    } else if (word == "--scale") {
      const std::optional<int> scale = scaleFrom(value);
      if (!scale) {
        result.error = "--scale wants a whole number from 1 to " + std::to_string(kLargestScale) +
                       ", not " + value;
        return result;
      }
      options.scale = *scale;
    } else if (word == "--headless") {
      options.headless = true;
    } else if (word == "--csv") {
      options.csv = true;
    } else if (word == "--fullscreen") {
      options.fullScreen = true;
    } else if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (word == "--version") {
      options.version = true;
    } else if (word.starts_with("-") && word != "-") {
      result.error = "unknown option " + std::string(word);
      return result;
    } else {
      result.error = "unexpected argument " + std::string(word);
      return result;
    }
  }
  return result;
}

std::string usageText() {
  return "Usage: placas [--keys FILE] [--record FILE] [--headless] [--screenshot FILE.png]\n"
         "              [--scale N] [--fullscreen] [--csv]\n"
         "\n"
         "Elastic analysis of a thin rectangular plate simply supported on its contour.\n"
         "With no options the program opens its window and is driven from the keyboard.\n"
         "\n"
         "  --keys FILE            type the keys of FILE first (- for standard input), then\n"
         "                         the keyboard takes over; named keys go in braces: {Enter}\n"
         "                         {Esc} {Bksp} {Tab} {Left} {Right} {Up} {Down} {Home} {End}\n"
         "                         {PgUp} {PgDn} {Ins} {Del} {F1}..{F10}, and {{ is a {\n"
         "  --record FILE          append every key the program reads to FILE, as a key\n"
         "                         script that --keys replays\n"
         "  --headless             no window and no display; the program ends, as with Esc,\n"
         "                         when the keys of the script run out\n"
         "  --screenshot FILE.png  when the program ends, write the screen as an indexed PNG\n"
         "  --scale N              window pixels per screen pixel, 1 to 8 (default: the\n"
         "                         largest that fits the screen)\n"
         "  --fullscreen           start in full screen (F11 or Alt+Enter switches)\n"
         "  --csv                  with every report NAME.txt also write NAME.csv (every\n"
         "                         value, w and qf included) and NAME-resumen.csv (extremes)\n"
         "  --help                 show this text\n"
         "  --version              show the version\n"
         "\n"
         "In the window, F11 or Alt+Enter switches full screen and F12 saves the screen as\n"
         "placas-N.png in the current folder.\n"
         "\n"
         "Exit status: 0 when all went well; 1 when a report (or a data file), the screenshot,\n"
         "an F12 picture or the key record could not be written (the run goes on, and says so\n"
         "on standard error); 2 for a bad option, key script or screenshot name, or no display\n"
         "for the window.\n";
}

}  // namespace placas

// The options and keys are written out in several places: the tables of Options.cpp, from which
// --help is made, and by hand in the README, docs/usage.md and the manual page. Each must name
// every option and every key of the tables, marked as a name (in `code` in Markdown, in a bold or
// italic macro in the manual page), so that an option added to the program and forgotten in one
// of them fails here.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/Options.h"
#include "host/keys/KeyScript.h"
#include "support/TestFiles.h"

namespace placas {
namespace {

using Names = std::set<std::string>;

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// A numbered name ("6", "F10", "{F10}") split into its form and its number; false for others.
struct Numbered {
  std::string before, after;
  int number = 0;
};
bool numbered(const std::string& word, Numbered& parts) {
  std::size_t digits = word.find_first_of("0123456789");
  if (digits == std::string::npos) return false;
  std::size_t end = word.find_first_not_of("0123456789", digits);
  if (end == std::string::npos) end = word.size();
  parts.before = word.substr(0, digits);
  parts.after = word.substr(end);
  if (parts.before != "" && parts.before != "F" && parts.before != "{F") return false;
  if (parts.after != "" && parts.after != "}") return false;
  parts.number = std::stoi(word.substr(digits, end - digits));
  return true;
}

// The words of `pieces`, split at blanks, commas, semicolons and brackets; "A to B", "A … B" and
// "A..B" between two numbered names of the same form ("1" and "6", "{F1}" and "{F10}") add every
// name between.
Names namesIn(const std::vector<std::string>& pieces) {
  std::vector<std::string> words;
  for (const std::string& piece : pieces) {
    // "{F1}..{F10}" is one word in --help: its ends are words of their own.
    const std::string spaced = replaced(piece, "}..{", "} .. {");
    std::string word;
    for (const char c : spaced + " ") {
      if (std::string_view(" \t\n,;()").find(c) != std::string_view::npos) {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    words.push_back("");  // no range runs from one piece into the next
  }
  Names names;
  for (std::size_t i = 0; i < words.size(); ++i) {
    names.insert(words[i]);
    Numbered low, high;
    if (i + 2 < words.size() &&
        (words[i + 1] == "to" || words[i + 1] == "…" || words[i + 1] == "..") &&
        numbered(words[i], low) && numbered(words[i + 2], high) && low.before == high.before &&
        low.after == high.after) {
      for (int n = low.number; n <= high.number; ++n)
        names.insert(low.before + std::to_string(n) + low.after);
    }
  }
  return names;
}

// What a Markdown text marks as code: the text of every `span` on one line.
Names markdownNames(const std::string& text) {
  // A range between two spans ("`1` … `6`") keeps its word between them.
  const std::string joined = replaced(replaced(text, "` … `", " … "), "` to `", " to ");
  std::vector<std::string> spans;
  for (std::size_t at = 0; (at = joined.find('`', at)) != std::string::npos;) {
    const std::size_t end = joined.find_first_of("`\n", at + 1);
    if (end == std::string::npos) break;
    if (joined[end] == '`') spans.push_back(joined.substr(at + 1, end - at - 1));
    at = joined[end] == '`' ? end + 1 : end;
  }
  return namesIn(spans);
}

// The manual page's source with roff's escaped hyphen written plainly.
std::string manualSource() {
  return replaced(testing::contentsOf(PLACAS_MANUAL), "\\-", "-");
}

// The lines of one section of the manual page (from ".SH name" to the next ".SH").
std::vector<std::string> manualSection(const std::string& source, std::string_view name) {
  std::vector<std::string> lines;
  bool inside = false;
  std::size_t start = 0;
  while (start < source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    const std::string line = source.substr(start, end - start);
    if (line.starts_with(".SH ")) {
      inside = line == ".SH " + std::string(name);
    } else if (inside) {
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

// The arguments of a line that sets its words in bold or italic (".B", ".BR", ".IB" and the
// like); nullopt for any other line.
std::optional<std::string> markedArguments(const std::string& line) {
  for (const char* macro : {".B ", ".I ", ".BI ", ".IB ", ".BR ", ".RB ", ".IR ", ".RI "}) {
    if (line.starts_with(macro)) return line.substr(std::string_view(macro).size());
  }
  return std::nullopt;
}

// What a section of the manual page sets as names: the arguments of its bold and italic macros,
// quotes taken away.
Names manualNames(const std::vector<std::string>& lines) {
  std::vector<std::string> marked;
  for (const std::string& line : lines) {
    if (std::optional<std::string> arguments = markedArguments(line)) {
      std::erase(*arguments, '"');
      marked.push_back(*arguments);
    }
  }
  return namesIn(marked);
}

std::vector<std::string> keyNames(std::string_view keys) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= keys.size();) {
    std::size_t end = keys.find(", ", at);
    if (end == std::string_view::npos) end = keys.size();
    names.emplace_back(keys.substr(at, end - at));
    at = end + 2;
  }
  return names;
}

// Every name the tables give, with where it must be: options, window keys and F12's file name,
// command keys, and the named keys of key scripts.
struct Expected {
  std::vector<std::string> options;
  std::vector<std::string> windowKeys;
  std::vector<std::string> commandKeys;
  std::vector<std::string> scriptKeys;
};

Expected expectedNames() {
  Expected expected;
  for (const OptionDescription& option : optionTable()) expected.options.emplace_back(option.name);
  for (const KeyDescription& key : windowKeyTable())
    for (const std::string& name : keyNames(key.keys)) expected.windowKeys.push_back(name);
  expected.windowKeys.emplace_back("placas-N.png");
  for (const KeyDescription& key : commandKeyTable())
    for (const std::string& name : keyNames(key.keys)) expected.commandKeys.push_back(name);
  // Every name a key script knows: the text a key record writes for each key that has one.
  std::set<std::string> scriptKeys;
  for (int code = 0; code < 256; ++code) {
    for (const std::string& key : {std::string(1, static_cast<char>(code)),
                                   std::string("\0", 1) + static_cast<char>(code)}) {
      const std::string text = keyScriptText(key);
      if (text.size() > 2 && text.front() == '{') scriptKeys.insert(text);
    }
  }
  expected.scriptKeys.assign(scriptKeys.begin(), scriptKeys.end());
  return expected;
}

void expectAll(const Names& found, const std::vector<std::string>& wanted, const char* where) {
  for (const std::string& name : wanted)
    EXPECT_TRUE(found.contains(name)) << where << " does not name " << name;
}

TEST(OptionsDocumented, TheTablesNameWhatTheProgramKnows) {
  const Expected expected = expectedNames();
  // Every option of the table is understood, and nothing else is.
  for (const OptionDescription& option : optionTable()) {
    std::vector<std::string> words{std::string(option.name)};
    if (!option.value.empty()) words.emplace_back(option.name == "--scale" ? "2" : "x.png");
    EXPECT_EQ(parseOptions(words).error, "") << option.name;
  }
  EXPECT_NE(parseOptions({"--fulscreen"}).error, "");
  // Every script key is read back as the key it was written for.
  ASSERT_GE(expected.scriptKeys.size(), 20u);
  for (const std::string& name : expected.scriptKeys)
    EXPECT_EQ(parseKeyScript(name).error, "") << name;
  EXPECT_EQ(expected.windowKeys,
            (std::vector<std::string>{"F11", "Alt+Enter", "F12", "placas-N.png"}));
}

TEST(OptionsDocumented, HelpNamesEveryOptionAndKey) {
  const Expected expected = expectedNames();
  const std::string help = usageText();
  const Names names = namesIn({help});
  for (const OptionDescription& option : optionTable()) {
    const std::string entry = "\n  " + std::string(option.name) +
                              (option.value.empty() ? "" : " " + std::string(option.value)) + " ";
    EXPECT_NE(help.find(entry), std::string::npos) << "--help has no entry for " << option.name;
  }
  expectAll(names, expected.windowKeys, "--help");
  expectAll(names, expected.commandKeys, "--help");
  expectAll(names, expected.scriptKeys, "--help");
  for (std::size_t at = 0, end; at < help.size(); at = end + 1) {
    end = help.find('\n', at);
    EXPECT_LE(end - at, 80u) << "a line of --help is wider than a terminal: "
                             << help.substr(at, end - at);
  }
}

TEST(OptionsDocumented, ReadmeAndUsageNameEveryOptionAndKey) {
  const Expected expected = expectedNames();
  for (const char* path : {PLACAS_README, PLACAS_USAGE}) {
    const std::string text = testing::contentsOf(path);
    ASSERT_FALSE(text.empty()) << path;
    const Names names = markdownNames(text);
    for (const OptionDescription& option : optionTable()) {
      const std::string spelled =
          std::string(option.name) + (option.value.empty() ? "" : " " + std::string(option.value));
      EXPECT_TRUE(names.contains(std::string(option.name)) ||
                  text.find("`" + spelled + "`") != std::string::npos)
          << path << " does not name " << spelled;
    }
    expectAll(names, expected.windowKeys, path);
    expectAll(names, expected.scriptKeys, path);
  }
  // The README's key table has the command keys.
  expectAll(markdownNames(testing::contentsOf(PLACAS_README)), expected.commandKeys, PLACAS_README);
}

TEST(OptionsDocumented, ManualPageNamesEveryOptionAndKey) {
  const Expected expected = expectedNames();
  const std::string source = manualSource();
  ASSERT_FALSE(source.empty()) << PLACAS_MANUAL;
  const Names synopsis = manualNames(manualSection(source, "SYNOPSIS"));
  const std::vector<std::string> optionLines = manualSection(source, "OPTIONS");
  for (const OptionDescription& option : optionTable()) {
    const std::string name(option.name);
    EXPECT_TRUE(synopsis.contains(name)) << "the manual's synopsis lacks " << name;
    // Each option has an entry of its own: a tagged paragraph whose tag starts with its name, and
    // its value in the manual's lower case.
    bool entry = false;
    for (std::size_t i = 0; i + 1 < optionLines.size(); ++i) {
      const std::string& tag = optionLines[i + 1];
      const bool tagged = tag.starts_with(".B " + name) || tag.starts_with(".BI " + name) ||
                          tag.starts_with(".BR " + name);
      if (optionLines[i] != ".TP" || !tagged) continue;
      std::string value(option.value);
      for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      entry = tag.find(value) != std::string::npos;
    }
    EXPECT_TRUE(entry) << "the manual's OPTIONS have no entry for " << name;
  }
  expectAll(manualNames(manualSection(source, "WINDOW")), expected.windowKeys,
            "the manual's WINDOW section");
  expectAll(manualNames(manualSection(source, "KEYS")), expected.commandKeys,
            "the manual's KEYS section");
  expectAll(manualNames(manualSection(source, "KEY SCRIPTS")), expected.scriptKeys,
            "the manual's KEY SCRIPTS section");
  // The default scale is the largest that fits, as the window opens it.
  const std::string scale = source.substr(source.find(".BI --scale"), 400);
  EXPECT_NE(scale.find("largest whole scale that fits"), std::string::npos) << scale;
}

}  // namespace
}  // namespace placas

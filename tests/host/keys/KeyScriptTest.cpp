/*
 * Checks both directions of the key script format: parseKeyScript turns UTF-8 text into a list of
 * keys, and keyScriptText turns one key back into text. A key is a string of one code-page-437
 * byte, or of a zero byte and a scan code for keys such as the arrows. Tables of good and bad
 * scripts fix the keys given and the exact wording and position of faults. loadKeyScript is tested
 * on real files, where it puts the file name before the fault, limits the size and adds a Spanish
 * message. The last test runs the recordable keys through both directions.
 */
#include "host/keys/KeyScript.h"
#include "support/ProgramRunner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace placas {
namespace {

using Keys = std::vector<std::string>;

// Builds the two-byte form of an extended key: nul('S') is a zero byte and then 'S'. The braces
// make a string of two characters, whereas a literal starting with a zero would end at once when
// converted.
std::string nul(char scanCode) {
  return std::string{'\0', scanCode};
}

struct GoodScript {
  // Also becomes the test's name below, so it must stay unique in the table and in plain ASCII.
  const char* what;
  std::string script;
  Keys keys;
};

class KeyScriptGood : public ::testing::TestWithParam<GoodScript> {};

TEST_P(KeyScriptGood, GivesTheKeysInOrder) {
  const KeyScriptResult result = parseKeyScript(GetParam().script);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    KeyScript, KeyScriptGood,
    ::testing::Values(
        GoodScript{"empty", "", {}},
        GoodScript{"plain characters", "1aZ .", {"1", "a", "Z", " ", "."}},
        GoodScript{"line breaks are layout", "a\nb\r\nc\rd\n", {"a", "b", "c", "d"}},
        GoodScript{"named keys between characters", "1{Enter}G{Esc}", {"1", "\r", "G", "\x1b"}},
        GoodScript{"double brace is one brace", "{{Enter}", {"{", "E", "n", "t", "e", "r", "}"}},
        GoodScript{"closing brace alone", "a}b", {"a", "}", "b"}},
        GoodScript{"names ignore case", "{enter}{DEL}{f10}", {"\r", nul('S'), nul('D')}},
        GoodScript{"Spanish letters and the micro sign",
                   "\xC3\xB1\xC3\x91\xC2\xB5\xC3\xA9\xC3\xA1",
                   {"\xA4", "\xA5", "\xE6", "\x82", "\xA0"}},
        GoodScript{"byte-order mark skipped", "\xEF\xBB\xBFx", {"x"}},
        GoodScript{"tab character is the Tab key", "a\tb", {"a", "\t", "b"}},
        GoodScript{"box drawing and Greek", "\xE2\x95\x90\xCE\xA3", {"\xCD", "\xE4"}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "byte-order mark skipped"
      // becomes byte_order_mark_skipped.
      std::string name;
      for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(KeyScript, EveryNamedKeyHasItsCode) {
  struct Named {
    const char* name;
    std::string key;
  };
  // The function keys have consecutive scan codes, from ';' for F1 up to 'D' for F10, so nul('D')
  // is F10 while a plain "D" is the letter.
  const Named named[] = {
      {"Enter", "\r"},    {"Esc", "\x1b"},     {"Bksp", "\b"},     {"Tab", "\t"},
      {"Left", nul('K')}, {"Right", nul('M')}, {"Up", nul('H')},   {"Down", nul('P')},
      {"Home", nul('G')}, {"End", nul('O')},   {"PgUp", nul('I')}, {"PgDn", nul('Q')},
      {"Ins", nul('R')},  {"Del", nul('S')},   {"F1", nul(';')},   {"F2", nul('<')},
      {"F3", nul('=')},   {"F4", nul('>')},    {"F5", nul('?')},   {"F6", nul('@')},
      {"F7", nul('A')},   {"F8", nul('B')},    {"F9", nul('C')},   {"F10", nul('D')},
  };
  for (const Named& n : named) {
    const KeyScriptResult result = parseKeyScript("{" + std::string(n.name) + "}");
    EXPECT_EQ(result.error, "") << n.name;
    EXPECT_EQ(result.keys, Keys{n.key}) << n.name;
  }
}

TEST(KeyScript, FaultsAreNamedWithTheirLineAndColumn) {
  struct Bad {
    std::string script;
    std::string error;
  };
  // A position is that of the opening brace or of the offending character. In the second script
  // the carriage return and line feed make one line break, then c and d take columns 1 and 2,
  // which puts the brace at column 3. A name may not run over a line break or another opening
  // brace: both count as unclosed. The script with a zero byte is given its length, as the literal
  // would otherwise stop at "a".
  const Bad bad[] = {
      {"{Entr}", "line 1, column 1: unknown key name {Entr}"},
      {"ab\r\ncd{F11}x", "line 2, column 3: unknown key name {F11}"},
      {"{}", "line 1, column 1: unknown key name {}"},
      // Columns count characters, not bytes: the n with tilde takes two bytes.
      {"\xC3\xB1\xC3\xB1{Nope}", "line 1, column 3: unknown key name {Nope}"},
      {"x\n\n  {Enter", "line 3, column 3: unclosed brace"},
      {"{Ent\ner}", "line 1, column 1: unclosed brace"},
      {"{Left{Right}", "line 1, column 1: unclosed brace"},
      {"1\n2\xE2\x82\xAC", "line 2, column 2: \xE2\x82\xAC (U+20AC) has no code-page-437 form"},
      {"ok\xFF", "line 1, column 3: invalid UTF-8"},
      {"a\xC3", "line 1, column 2: invalid UTF-8"},
      {"\xC0\x80", "line 1, column 1: invalid UTF-8"},
      {std::string("a\0b", 3), "line 1, column 2: U+0000 is not a key"},
  };
  for (const Bad& b : bad) {
    const KeyScriptResult result = parseKeyScript(b.script);
    EXPECT_EQ(result.error, b.error) << b.script;
    // A fault discards the keys read before it as well, such as the "ab" ahead of {F11}, so no
    // script is played in part.
    EXPECT_TRUE(result.keys.empty()) << b.script;
  }
}

class KeyScriptFile : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch;
  // Initialised from scratch, so it has to stay below it.
  const std::filesystem::path folder = scratch.path();
};

TEST_F(KeyScriptFile, ReadsTheFileAndNamesItInFaults) {
  const std::string good = (folder / "good.txt").string();
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before it
  // is loaded. Binary mode keeps the line break as written.
  std::ofstream(good, std::ios::binary) << "1{Enter}\r\n\xC2\xB5";
  const KeyScriptResult read = loadKeyScript(good);
  EXPECT_EQ(read.error, "");
  // Three keys: the carriage return comes from {Enter}, while the line break after it is layout
  // and gives none.
  EXPECT_EQ(read.keys, (Keys{"1", "\r", "\xE6"}));

  const std::string bad = (folder / "bad.txt").string();
  std::ofstream(bad, std::ios::binary) << "1\n{Oops}";
  EXPECT_EQ(loadKeyScript(bad).error,
            "key file " + bad + ", line 2, column 1: unknown key name {Oops}");

  const std::string absent = (folder / "absent.txt").string();
  const KeyScriptResult missing = loadKeyScript(absent);
  EXPECT_NE(missing.error.find(absent), std::string::npos) << missing.error;
  EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;

  // Read with a bound: a file past 16 MiB is refused without being read to its end.
  const std::string large = (folder / "large.txt").string();
  // Seven bytes past the bound, all of them in the final {Enter}.
  std::ofstream(large, std::ios::binary) << std::string(kLargestKeyScript, 'a') << "{Enter}";
  EXPECT_EQ(loadKeyScript(large).error,
            "key file " + large + " is larger than 16 MiB: not a key script");
  // Cuts off the {Enter} and leaves exactly the largest size, which is still accepted, with one
  // key for each 'a'.
  std::filesystem::resize_file(large, kLargestKeyScript);
  const KeyScriptResult atTheBound = loadKeyScript(large);
  EXPECT_EQ(atTheBound.error, "");
  EXPECT_EQ(atTheBound.keys.size(), kLargestKeyScript);
  // This device never ends, so the load returns only if reading stops at the bound. The size is
  // reported ahead of the content, since a zero byte would be a fault of its own.
  EXPECT_EQ(loadKeyScript("/dev/zero").error,
            "key file /dev/zero is larger than 16 MiB: not a key script");

  // A folder is a fault that names its path, not an empty script.
  const KeyScriptResult directory = loadKeyScript(folder.string());
  EXPECT_NE(directory.error.find(folder.string()), std::string::npos) << directory.error;
  EXPECT_TRUE(directory.keys.empty());
}

// A page shows each fault in Spanish, at the same place, naming the same file.
TEST_F(KeyScriptFile, EachFaultHasItsSpanishForm) {
  const struct {
    std::string script;
    std::string spanish;
  } cases[] = {
      {"1\n{Oops}", "línea 2, columna 1: tecla desconocida {Oops}"},
      {"x{Enter", "línea 1, columna 2: llave sin cerrar"},
      {"ok\xFF", "línea 1, columna 3: el texto no es UTF-8 válido"},
      {"1\n2\xE2\x82\xAC",
       "línea 2, columna 2: \xE2\x82\xAC (U+20AC) no es una tecla del programa"},
      {std::string("a\0b", 3), "línea 1, columna 2: U+0000 no es una tecla"},
  };
  for (const auto& c : cases) {
    const std::string path = (folder / "mala.txt").string();
    // The cases share one path, so the file is emptied before the next script is written.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.script;
    const KeyScriptResult result = loadKeyScript(path);
    EXPECT_EQ(result.spanishError, "La sesión " + path + ", " + c.spanish) << result.error;
    EXPECT_NE(result.error, "");
  }
  EXPECT_EQ(loadKeyScript((folder / "nada.txt").string()).spanishError,
            "La sesión " + (folder / "nada.txt").string() + ": no existe");
  EXPECT_EQ(loadKeyScript("/dev/zero").spanishError,
            "La sesión /dev/zero ocupa más de 16 MiB: no es una sesión de teclas");
  std::ofstream((folder / "buena.txt").string()) << "1{Enter}";
  // A file that loads leaves the Spanish text empty too, so either message can be tested for a
  // fault.
  EXPECT_EQ(loadKeyScript((folder / "buena.txt").string()).spanishError, "");
}

TEST(KeyScript, AnUnknownNameIsQuotedOnlyInPart) {
  const struct {
    std::string name;
    std::string quoted;
  } cases[] = {
      {std::string(40, 'x'), "{" + std::string(40, 'x') + "}"},
      {std::string(41, 'x'), "{" + std::string(40, 'x') + "..."},
      {std::string(1'000'000, 'y'), "{" + std::string(40, 'y') + "..."},
      // Cut by characters, never inside one.
      {std::string(39, 'z') + "\xC3\xB1\xC3\xB1", "{" + std::string(39, 'z') + "\xC3\xB1..."},
  };
  for (const auto& c : cases) {
    const KeyScriptResult result = parseKeyScript("{" + c.name + "}");
    EXPECT_EQ(result.error, "line 1, column 1: unknown key name " + c.quoted);
  }
}

// What --record writes is read back by --keys as the very key that was recorded.
TEST(KeyScript, EveryKeyRecordedReadsBackAsItself) {
  Keys all;
  // Starts at 1 because a zero byte alone is not a key: it only introduces a scan code.
  for (int code = 1; code < 256; ++code) all.emplace_back(1, static_cast<char>(code));
  // The scan codes of the 20 extended keys that have a name, from Left to F10. With the 255 single
  // bytes that makes 275 keys.
  for (const char scanCode : std::string("KMHPGOIQRS;<=>?@ABCD")) all.push_back(nul(scanCode));
  std::string script;
  for (const std::string& key : all) {
    const std::string text = keyScriptText(key);
    ASSERT_NE(text, "") << ::testing::PrintToString(key);
    // Parsed alone first, so a failure points at one key. Code 10 matters here: written as a bare
    // line break it would be taken as layout and give no key.
    const KeyScriptResult alone = parseKeyScript(text);
    EXPECT_EQ(alone.error, "") << text;
    EXPECT_EQ(alone.keys, Keys{key}) << text;
    // The joined script shows that no key's text runs into the next, as a single "{" would by
    // opening a name.
    script += text;
  }
  // Joined, and with the line breaks a recording puts after Enter.
  EXPECT_EQ(parseKeyScript(script).keys, all);
  EXPECT_EQ(keyScriptText("\r"), "{Enter}");
  EXPECT_EQ(keyScriptText("{"), "{{");
  EXPECT_EQ(keyScriptText("\xA4"), "\xC3\xB1");  // ñ
  EXPECT_EQ(keyScriptText(nul('X')), "") << "a scan code no script can name";
}

}  // namespace
}  // namespace placas

#pragma once
// Key scripts: UTF-8 text in which every character stands for its key and named keys go in
// braces ({Enter}, {Left}, {F1}, ...; "{{" is a "{"). Line breaks only lay the script out.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyQueue.h"

namespace placas {

// What a fault says, in words that a language looks up whole: `wording` (English, "%s" for each
// of `parts` in turn) and, for a script read from a file, `source` ("key file %s" with `path`, or
// "standard input"), which the message names first.
struct KeyScriptFault {
  std::string_view source;
  std::string path;
  std::string_view wording;
  std::vector<std::string> parts;
  bool sourceInWording = false;  // `wording`'s first "%s" is the source, not a part
};

struct KeyScriptResult {
  std::vector<std::string> keys;  // in the form the key queue takes, in order
  std::string error;              // empty when the whole script was understood (English)
  std::string spanishError;       // the same fault in the screen's language, for a page (UTF-8)
  KeyScriptFault fault;           // the fault's words, for a message in the user's language
};

// The fault in the words `words` gives for each English text (the command line's catalogue,
// whose Spanish is spanishError's), or "" when there is none.
std::string describeKeyScriptFault(const KeyScriptResult& result,
                                   const std::function<std::string(std::string_view)>& words);

// Parses the whole script; on the first fault `keys` is empty and `error` names the fault with its
// line and column (from 1, counted in characters).
KeyScriptResult parseKeyScript(std::string_view utf8);
// The same, handing each key to `emit` as it is read, `keys` left empty. Keys before a fault
// have been handed over.
KeyScriptResult parseKeyScript(std::string_view utf8,
                               const std::function<void(std::string_view)>& emit);

// A script is typed by hand or recorded; anything larger is no script.
inline constexpr std::size_t kLargestKeyScript = std::size_t{16} << 20;

// Reads and parses the script in file `path` ("-" for standard input). A file that cannot be read,
// or is larger than kLargestKeyScript, is an error naming the file.
KeyScriptResult loadKeyScript(const std::string& path);
// The same into a key queue, a few bytes a key, as the program reads a script; `keys` of the
// result is left empty, and the queue is emptied on a fault.
KeyScriptResult loadKeyScript(const std::string& path, KeyQueue& keys);

// The script text that stands for one key of the queue: its character in UTF-8, {Name} for a
// named key, "{{" for "{". "" for a key that no script can hold (a scan code without a name).
std::string keyScriptText(std::string_view key);

}  // namespace placas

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

struct KeyScriptResult {
  std::vector<std::string> keys;  // in the form the key queue takes, in order
  std::string error;              // empty when the whole script was understood
  std::string spanishError;       // the same fault in the screen's language, for a page (UTF-8)
};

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

#include "host/keys/KeyScript.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/CodePage437.h"
#include "platform/KeyCodes.h"

namespace placas {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kNamedKeys = {{
    {"Enter", keys::kEnter},    {"Esc", keys::kEscape},     {"Bksp", keys::kBackspace},
    {"Tab", keys::kTab},        {"Left", keys::kLeft},      {"Right", keys::kRight},
    {"Up", keys::kUp},          {"Down", keys::kDown},      {"Home", keys::kHome},
    {"End", keys::kEnd},        {"PgUp", keys::kPageUp},    {"PgDn", keys::kPageDown},
    {"Ins", keys::kInsert},     {"Del", keys::kDelete},     {"F1", keys::kFunction[0]},
    {"F2", keys::kFunction[1]}, {"F3", keys::kFunction[2]}, {"F4", keys::kFunction[3]},
    {"F5", keys::kFunction[4]}, {"F6", keys::kFunction[5]}, {"F7", keys::kFunction[6]},
    {"F8", keys::kFunction[7]}, {"F9", keys::kFunction[8]}, {"F10", keys::kFunction[9]},
}};

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are matched without regard to case: {enter} and {ENTER} are plainly meant as Enter.
const std::string_view* findNamedKey(std::string_view name) {
  for (const auto& [known, code] : kNamedKeys) {
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = lowerAscii(known[i]) == lowerAscii(name[i]);
    if (same) return &code;
  }
  return nullptr;
}

std::string where(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

std::string spanishWhere(int line, int column) {
  return "línea " + std::to_string(line) + ", columna " + std::to_string(column) + ": ";
}

KeyScriptResult failure(int line, int column, const std::string& what, const std::string& spanish) {
  return {{}, where(line, column) + what, spanishWhere(line, column) + spanish};
}

// The usual causes of a script that cannot be read, in the screen's language.
std::string spanishCause(int error) {
  switch (error) {
    case ENOENT:
      return "no existe";
    case EACCES:
    case EPERM:
      return "permiso denegado";
    case EISDIR:
      return "es una carpeta";
    default:
      return "no se puede leer (" + std::string(std::strerror(error)) + ")";
  }
}

// A brace's name as a message shows it: whole when short, else its first characters, so that a
// stray brace in a large file does not make a message of megabytes.
std::string quotedName(std::string_view name) {
  constexpr int kLongestQuote = 40;
  std::size_t end = 0;
  for (int shown = 0; end < name.size() && shown < kLongestQuote; ++shown)
    end += decodeUtf8(name, end).length;
  if (end >= name.size()) return "{" + std::string(name) + "}";
  return "{" + std::string(name.substr(0, end)) + "...";
}

}  // namespace

KeyScriptResult parseKeyScript(std::string_view utf8,
                               const std::function<void(std::string_view)>& emit) {
  // A byte-order mark that some editors put at the start is no key.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);

  int line = 1;
  int column = 1;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const char byte = utf8[at];
    if (byte == '\n' || byte == '\r') {
      // LF, CRLF and a lone CR each end one line.
      at += (byte == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n') ? 2 : 1;
      ++line;
      column = 1;
      continue;
    }
    if (byte == '{') {
      if (at + 1 < utf8.size() && utf8[at + 1] == '{') {
        emit("{");
        at += 2;
        column += 2;
        continue;
      }
      const std::size_t close = utf8.find_first_of("}{\r\n", at + 1);
      if (close == std::string_view::npos || utf8[close] != '}')
        return failure(line, column, "unclosed brace", "llave sin cerrar");
      const std::string_view name = utf8.substr(at + 1, close - at - 1);
      const std::string_view* code = findNamedKey(name);
      if (code == nullptr)
        return failure(line, column, "unknown key name " + quotedName(name),
                       "tecla desconocida " + quotedName(name));
      emit(*code);
      // The column moves by the characters of the name, not its bytes.
      for (std::size_t i = at; i <= close;) {
        const Utf8Step step = decodeUtf8(utf8, i);
        i += step.length;
        ++column;
      }
      at = close + 1;
      continue;
    }
    const Utf8Step step = decodeUtf8(utf8, at);
    if (!step.valid) return failure(line, column, "invalid UTF-8", "el texto no es UTF-8 válido");
    const std::optional<unsigned char> code = toCodePage437(step.character);
    if (!code || *code == 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(step.character));
      const std::string character(utf8.substr(at, step.length));
      if (!code)
        return failure(line, column, character + " (" + hex + ") has no code-page-437 form",
                       character + " (" + hex + ") no es una tecla del programa");
      return failure(line, column, std::string(hex) + " is not a key",
                     std::string(hex) + " no es una tecla");
    }
    const char character = static_cast<char>(*code);
    emit(std::string_view(&character, 1));
    at += step.length;
    ++column;
  }
  return {};
}

KeyScriptResult parseKeyScript(std::string_view utf8) {
  std::vector<std::string> keys;
  KeyScriptResult result =
      parseKeyScript(utf8, [&keys](std::string_view key) { keys.emplace_back(key); });
  if (result.error.empty()) result.keys = std::move(keys);
  return result;
}

namespace {

// Reads the script in `path` whole and hands its text to `parse`; a file that cannot be read, or
// is too large, and a fault that `parse` finds, are errors naming the file.
KeyScriptResult loadKeyScript(const std::string& path,
                              const std::function<KeyScriptResult(std::string_view)>& parse) {
  const bool fromInput = path == "-";
  const std::string named = fromInput ? std::string("standard input") : "key file " + path;
  const std::string spanishNamed =
      fromInput ? std::string("La entrada estándar") : "La sesión " + path;
  std::FILE* file = fromInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const int cause = errno;
    return {{},
            "cannot read " + named + ": " + std::strerror(cause),
            spanishNamed + ": " + spanishCause(cause)};
  }
  // Read with a bound: one byte past the largest script tells a file too large (or endless, as
  // /dev/zero) without reading the rest of it.
  std::string text;
  char buffer[1 << 16];
  std::size_t got = 0;
  while (text.size() <= kLargestKeyScript && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, got);
  // A directory opens but does not read: the error shows only here.
  const bool failed = std::ferror(file) != 0;
  const int cause = errno;
  if (!fromInput) std::fclose(file);
  if (failed)
    return {{},
            "cannot read " + named + ": " + std::strerror(cause),
            spanishNamed + ": " + spanishCause(cause)};
  const std::string largest = std::to_string(kLargestKeyScript >> 20) + " MiB";
  if (text.size() > kLargestKeyScript)
    return {{},
            named + " is larger than " + largest + ": not a key script",
            spanishNamed + " ocupa más de " + largest + ": no es una sesión de teclas"};
  KeyScriptResult result = parse(text);
  if (!result.error.empty()) {
    result.error = named + ", " + result.error;
    result.spanishError = spanishNamed + ", " + result.spanishError;
  }
  return result;
}

}  // namespace

KeyScriptResult loadKeyScript(const std::string& path) {
  return loadKeyScript(path, [](std::string_view text) { return parseKeyScript(text); });
}

KeyScriptResult loadKeyScript(const std::string& path, KeyQueue& keys) {
  KeyScriptResult result = loadKeyScript(path, [&keys](std::string_view text) {
    return parseKeyScript(text, [&keys](std::string_view key) { keys.push(key); });
  });
  if (!result.error.empty()) keys = KeyQueue();
  return result;
}

std::string keyScriptText(std::string_view key) {
  if (key == "{") return "{{";
  for (const auto& [name, code] : kNamedKeys)
    if (code == key) return "{" + std::string(name) + "}";
  std::string text;
  if (key.size() == 1 && key[0] != 0)
    appendUtf8(text, fromCodePage437(static_cast<unsigned char>(key[0])));
  return text;
}

}  // namespace placas

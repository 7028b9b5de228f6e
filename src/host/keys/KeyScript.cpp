#include "host/keys/KeyScript.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/CodePage437.h"
#include "platform/FilledText.h"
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

// Every text of a fault, in English and as the page says it in Spanish; the command line's
// catalogue (po/es.po) gives the same Spanish.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kSpanishWords = {{
    {"key file %s", "La sesión %s"},
    {"standard input", "La entrada estándar"},
    {"line %s, column %s: unclosed brace", "línea %s, columna %s: llave sin cerrar"},
    {"line %s, column %s: unknown key name %s", "línea %s, columna %s: tecla desconocida %s"},
    {"line %s, column %s: invalid UTF-8", "línea %s, columna %s: el texto no es UTF-8 válido"},
    {"line %s, column %s: %s (%s) has no code-page-437 form",
     "línea %s, columna %s: %s (%s) no es una tecla del programa"},
    {"line %s, column %s: %s is not a key", "línea %s, columna %s: %s no es una tecla"},
    {"cannot read %s: No such file or directory", "%s: no existe"},
    {"cannot read %s: Permission denied", "%s: permiso denegado"},
    {"cannot read %s: Operation not permitted", "%s: permiso denegado"},
    {"cannot read %s: Is a directory", "%s: es una carpeta"},
    {"cannot read %s: %s", "%s: no se puede leer (%s)"},
    {"%s is larger than %s: not a key script", "%s ocupa más de %s: no es una sesión de teclas"},
}};

std::string inSpanish(std::string_view english) {
  for (const auto& [known, spanish] : kSpanishWords)
    if (known == english) return std::string(spanish);
  return std::string(english);
}

std::string inEnglish(std::string_view english) {
  return std::string(english);
}

// `pattern` with each "%s" replaced by the next of `parts`.
std::string filled(std::string_view pattern, const std::vector<std::string>& parts) {
  const std::vector<std::string_view> views(parts.begin(), parts.end());
  return filledIn(pattern, views);
}

// The result of a fault: the English and the page's Spanish made from its words.
KeyScriptResult failed(KeyScriptFault fault) {
  KeyScriptResult result;
  result.fault = std::move(fault);
  result.error = describeKeyScriptFault(result, inEnglish);
  result.spanishError = describeKeyScriptFault(result, inSpanish);
  return result;
}

KeyScriptResult failure(int line, int column, std::string_view wording,
                        std::vector<std::string> details = {}) {
  KeyScriptFault fault;
  fault.wording = wording;
  fault.parts = {std::to_string(line), std::to_string(column)};
  for (std::string& detail : details) fault.parts.push_back(std::move(detail));
  return failed(std::move(fault));
}

// The words of a script that cannot be read: the usual causes in words of their own, anything
// rarer in the system's.
KeyScriptFault unreadable(int error) {
  KeyScriptFault fault;
  fault.sourceInWording = true;
  switch (error) {
    case ENOENT:
      fault.wording = "cannot read %s: No such file or directory";
      break;
    case EACCES:
      fault.wording = "cannot read %s: Permission denied";
      break;
    case EPERM:
      fault.wording = "cannot read %s: Operation not permitted";
      break;
    case EISDIR:
      fault.wording = "cannot read %s: Is a directory";
      break;
    default:
      fault.wording = "cannot read %s: %s";
      fault.parts = {std::strerror(error)};
  }
  return fault;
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
        return failure(line, column, "line %s, column %s: unclosed brace");
      const std::string_view name = utf8.substr(at + 1, close - at - 1);
      const std::string_view* code = findNamedKey(name);
      if (code == nullptr)
        return failure(line, column, "line %s, column %s: unknown key name %s", {quotedName(name)});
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
    if (!step.valid) return failure(line, column, "line %s, column %s: invalid UTF-8");
    const std::optional<unsigned char> code = toCodePage437(step.character);
    if (!code || *code == 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(step.character));
      const std::string character(utf8.substr(at, step.length));
      if (!code)
        return failure(line, column, "line %s, column %s: %s (%s) has no code-page-437 form",
                       {character, hex});
      return failure(line, column, "line %s, column %s: %s is not a key", {hex});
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
  // Each fault names the script first.
  const auto named = [&](KeyScriptFault fault) {
    fault.source = fromInput ? std::string_view("standard input") : "key file %s";
    fault.path = fromInput ? std::string() : path;
    return failed(std::move(fault));
  };
  std::FILE* file = fromInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return named(unreadable(errno));
  // Read with a bound: one byte past the largest script tells a file too large (or endless, as
  // /dev/zero) without reading the rest of it.
  std::string text;
  char buffer[1 << 16];
  std::size_t got = 0;
  while (text.size() <= kLargestKeyScript && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, got);
  // A directory opens but does not read: the error shows only here.
  const bool readFailed = std::ferror(file) != 0;
  const int cause = errno;
  if (!fromInput) std::fclose(file);
  if (readFailed) return named(unreadable(cause));
  if (text.size() > kLargestKeyScript) {
    KeyScriptFault fault;
    fault.sourceInWording = true;
    fault.wording = "%s is larger than %s: not a key script";
    fault.parts = {std::to_string(kLargestKeyScript >> 20) + " MiB"};
    return named(std::move(fault));
  }
  KeyScriptResult result = parse(text);
  if (!result.error.empty()) return named(std::move(result.fault));
  return result;
}

}  // namespace

std::string describeKeyScriptFault(const KeyScriptResult& result,
                                   const std::function<std::string(std::string_view)>& words) {
  const KeyScriptFault& fault = result.fault;
  if (fault.wording.empty()) return "";
  if (fault.source.empty()) return filled(words(fault.wording), fault.parts);
  const std::string source = filled(words(fault.source), {fault.path});
  if (!fault.sourceInWording) return source + ", " + filled(words(fault.wording), fault.parts);
  std::vector<std::string> parts{source};
  parts.insert(parts.end(), fault.parts.begin(), fault.parts.end());
  return filled(words(fault.wording), parts);
}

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

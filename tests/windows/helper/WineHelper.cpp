// A Windows program the Wine tests run beside placas.exe, for what only a Windows program can do:
//   placas_wine_helper language
//       prints the user's language of the interface (GetUserDefaultUILanguage), in hexadecimal;
//   placas_wine_helper run NAME=VALUE... -- PROGRAM ARGUMENTS...
//       runs PROGRAM with those variables set (NAME= removes one) and ends with its status;
//   placas_wine_helper hold FILE RELEASE
//       holds FILE open without sharing it, as a spreadsheet holds the file it shows, says
//       "holding" on standard output, and closes it once the file RELEASE exists;
//   placas_wine_helper version FILE
//       prints FILE's version information as Explorer reads it (GetFileVersionInfo), one
//       NAME=VALUE line each, in UTF-8: the numbers, the language and every text;
//   placas_wine_helper console [--pipe] [--interrupt FILE] PROGRAM ARGUMENTS...
//       runs PROGRAM as a command prompt runs a window program, in the helper's console with no
//       standard stream given it (with --pipe, its standard output a pipe the helper reads; with
//       --interrupt, Ctrl+C typed in the console once FILE exists), and
//       ends with its status, once it has printed what PROGRAM wrote in the pipe, if any, and
//       what the console shows: "[pipe]", the pipe's text, "[console]", the console's rows;
//   placas_wine_helper desktop PROGRAM ARGUMENTS...
//       runs PROGRAM as the desktop runs it, with no console and no standard stream, and ends
//       with its status.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A word of a command line as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring commandLine(int count, wchar_t** words) {
  std::wstring line;
  for (int word = 0; word < count; ++word)
    line += (line.empty() ? L"" : L" ") + quoted(words[word]);
  return line;
}

// Starts `line` as `startup` and `flags` say; its process, or nullptr once said why not.
HANDLE start(std::wstring line, STARTUPINFOW& startup, DWORD flags, BOOL inherit = TRUE) {
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr,
                        &startup, &process)) {
    std::fprintf(stderr, "cannot start the program: error %lu\n", ::GetLastError());
    return nullptr;
  }
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

int statusOf(HANDLE process) {
  ::WaitForSingleObject(process, INFINITE);
  DWORD status = 2;
  ::GetExitCodeProcess(process, &status);
  ::CloseHandle(process);
  return static_cast<int>(status);
}

int run(int count, wchar_t** words) {
  int at = 0;
  for (; at < count && std::wcscmp(words[at], L"--") != 0; ++at) {
    const std::wstring assignment = words[at];
    const std::size_t equals = assignment.find(L'=');
    if (equals == std::wstring::npos) return 2;
    const std::wstring name = assignment.substr(0, equals), value = assignment.substr(equals + 1);
    ::SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
  }
  if (++at >= count) return 2;
  STARTUPINFOW startup{};
  const HANDLE process = start(commandLine(count - at, words + at), startup, 0);
  return process == nullptr ? 2 : statusOf(process);
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return "";
  std::string out(
      static_cast<std::size_t>(::WideCharToMultiByte(
          CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr)),
      '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                        static_cast<int>(out.size()), nullptr, nullptr);
  return out;
}

// The rows of the console's screen down to its cursor, each without the blanks that fill it.
std::string consoleText(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO shown{};
  if (!::GetConsoleScreenBufferInfo(screen, &shown)) return "(no console to read)\n";
  std::string text;
  std::wstring row(static_cast<std::size_t>(shown.dwSize.X), L' ');
  for (SHORT y = 0; y <= shown.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), {0, y},
                                  &read);
    std::wstring line = row.substr(0, read);
    line.erase(line.find_last_not_of(L' ') + 1);
    text += utf8(line) + "\n";
  }
  return text;
}

// The helper's own answer to Ctrl+C: the program it runs is the one to end.
BOOL WINAPI outlive(DWORD) {
  return TRUE;
}

int console(int count, wchar_t** words) {
  const bool piped = count > 0 && std::wcscmp(words[0], L"--pipe") == 0;
  if (piped) ++words, --count;
  const wchar_t* interruptWhen = nullptr;
  if (count > 1 && std::wcscmp(words[0], L"--interrupt") == 0) {
    interruptWhen = words[1];
    words += 2, count -= 2;
  }
  if (count < 1) return 2;
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  // A console of the helper's own, wide enough for the longest line of --help, and empty.
  HANDLE screen =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (screen == INVALID_HANDLE_VALUE) {
    // Started from this machine's shell with its streams sent to files, Wine gives the helper a
    // console of no use: a new one, a window on the display.
    ::FreeConsole();
    ::AllocConsole();
    screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  if (screen == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "no console: error %lu\n", ::GetLastError());
    return 2;
  }
  ::SetConsoleScreenBufferSize(screen, {200, 1000});
  ::SetConsoleCursorPosition(screen, {0, 0});

  HANDLE pipeRead = nullptr, pipeWrite = nullptr;
  STARTUPINFOW startup{};
  startup.dwFlags = STARTF_USESTDHANDLES;  // none given, but for the pipe
  if (piped) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (!::CreatePipe(&pipeRead, &pipeWrite, &inherited, 0)) return 2;
    ::SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
    startup.hStdOutput = pipeWrite;
  }
  const HANDLE process = start(commandLine(count, words), startup, 0);
  if (process == nullptr) return 2;
  if (interruptWhen != nullptr) {
    // Ctrl+C typed in the console, once the file exists (or two minutes have passed).
    ::SetConsoleCtrlHandler(outlive, TRUE);
    for (int waited = 0;
         waited < 120000 && ::GetFileAttributesW(interruptWhen) == INVALID_FILE_ATTRIBUTES &&
         ::WaitForSingleObject(process, 10) == WAIT_TIMEOUT;
         waited += 10) {
    }
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  }
  std::string fromPipe;
  if (piped) {
    ::CloseHandle(pipeWrite);
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(pipeRead, buffer, sizeof buffer, &read, nullptr) && read > 0)
      fromPipe.append(buffer, read);
    ::CloseHandle(pipeRead);
  }
  const int status = statusOf(process);
  const std::string text = "[pipe]\n" + fromPipe + "[console]\n" + consoleText(screen);
  DWORD written = 0;
  ::WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return status;
}

int desktop(int count, wchar_t** words) {
  if (count < 1) return 2;
  STARTUPINFOW startup{};
  startup.dwFlags = STARTF_USESTDHANDLES;  // and none given
  const HANDLE process = start(commandLine(count, words), startup, DETACHED_PROCESS, FALSE);
  return process == nullptr ? 2 : statusOf(process);
}

int hold(const wchar_t* file, const wchar_t* release) {
  const HANDLE held = ::CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open the file: error %lu\n", ::GetLastError());
    return 1;
  }
  std::printf("holding\n");
  std::fflush(stdout);
  // A safety net of two minutes, should the test never release it.
  for (int waited = 0; waited < 120000 && ::GetFileAttributesW(release) == INVALID_FILE_ATTRIBUTES;
       waited += 10)
    ::Sleep(10);
  ::CloseHandle(held);
  return 0;
}

std::string utf8(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

int version(const wchar_t* file) {
  DWORD unused = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file, &unused);
  if (size == 0) {
    std::fprintf(stderr, "no version information: error %lu\n", ::GetLastError());
    return 1;
  }
  std::vector<char> data(size);
  if (!::GetFileVersionInfoW(file, 0, size, data.data())) return 1;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
      fixed != nullptr)
    std::printf(
        "FileVersionNumber=%u.%u.%u.%u\nProductVersionNumber=%u.%u.%u.%u\n",
        unsigned{HIWORD(fixed->dwFileVersionMS)}, unsigned{LOWORD(fixed->dwFileVersionMS)},
        unsigned{HIWORD(fixed->dwFileVersionLS)}, unsigned{LOWORD(fixed->dwFileVersionLS)},
        unsigned{HIWORD(fixed->dwProductVersionMS)}, unsigned{LOWORD(fixed->dwProductVersionMS)},
        unsigned{HIWORD(fixed->dwProductVersionLS)}, unsigned{LOWORD(fixed->dwProductVersionLS)});
  struct Translation {
    WORD language, codePage;
  }* translations = nullptr;
  if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation))
    return 1;
  wchar_t block[64];
  std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations->language,
                translations->codePage);
  std::printf("Language=%04x\n", translations->language);
  for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                              L"ProductVersion", L"LegalCopyright"}) {
    wchar_t* value = nullptr;
    if (::VerQueryValueW(data.data(), (std::wstring(block) + name).c_str(),
                         reinterpret_cast<void**>(&value), &length) &&
        value != nullptr)
      std::printf("%s=%s\n", utf8(name).c_str(), utf8(value).c_str());
  }
  return 0;
}

}  // namespace

int wmain(int count, wchar_t** words) {
  if (count == 2 && std::wcscmp(words[1], L"language") == 0) {
    std::printf("%04x\n", static_cast<unsigned>(::GetUserDefaultUILanguage()));
    return 0;
  }
  if (count >= 3 && std::wcscmp(words[1], L"run") == 0) return run(count - 2, words + 2);
  if (count == 4 && std::wcscmp(words[1], L"hold") == 0) return hold(words[2], words[3]);
  if (count == 3 && std::wcscmp(words[1], L"version") == 0) return version(words[2]);
  if (count >= 3 && std::wcscmp(words[1], L"console") == 0) return console(count - 2, words + 2);
  if (count >= 3 && std::wcscmp(words[1], L"desktop") == 0) return desktop(count - 2, words + 2);
  std::fprintf(stderr,
               "usage: placas_wine_helper language | run NAME=VALUE... -- PROGRAM... |"
               " hold FILE RELEASE | version FILE | console [--pipe] [--interrupt FILE]"
               " PROGRAM... | desktop PROGRAM...\n");
  return 2;
}

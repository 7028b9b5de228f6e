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
//       NAME=VALUE line each, in UTF-8: the numbers, the language and every text.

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
  std::wstring line;
  for (int word = at; word < count; ++word)
    line += (line.empty() ? L"" : L" ") + quoted(words[word]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    std::fprintf(stderr, "cannot start the program: error %lu\n", ::GetLastError());
    return 2;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 2;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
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
  std::fprintf(stderr,
               "usage: placas_wine_helper language | run NAME=VALUE... -- PROGRAM... |"
               " hold FILE RELEASE | version FILE\n");
  return 2;
}

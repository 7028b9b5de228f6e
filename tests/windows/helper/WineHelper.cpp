// A Windows program the Wine tests run beside placas.exe, for what only a Windows program can do:
//   placas_wine_helper language
//       prints the user's language of the interface (GetUserDefaultUILanguage), in hexadecimal;
//   placas_wine_helper run NAME=VALUE... -- PROGRAM ARGUMENTS...
//       runs PROGRAM with those variables set (NAME= removes one) and ends with its status;
//   placas_wine_helper hold FILE RELEASE
//       holds FILE open without sharing it, as a spreadsheet holds the file it shows, says
//       "holding" on standard output, and closes it once the file RELEASE exists.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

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

}  // namespace

int wmain(int count, wchar_t** words) {
  if (count == 2 && std::wcscmp(words[1], L"language") == 0) {
    std::printf("%04x\n", static_cast<unsigned>(::GetUserDefaultUILanguage()));
    return 0;
  }
  if (count >= 3 && std::wcscmp(words[1], L"run") == 0) return run(count - 2, words + 2);
  if (count == 4 && std::wcscmp(words[1], L"hold") == 0) return hold(words[2], words[3]);
  std::fprintf(stderr,
               "usage: placas_wine_helper language | run NAME=VALUE... -- PROGRAM... |"
               " hold FILE RELEASE\n");
  return 2;
}

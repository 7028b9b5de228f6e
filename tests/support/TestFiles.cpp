/*
 * Small file helpers for tests, reading and writing in binary mode so that bytes pass unchanged.
 */
#include "support/TestFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace placas::testing {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that did not open yields an iterator already at its end, hence "".
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace placas::testing

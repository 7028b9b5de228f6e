#pragma once
// Files a test writes, reads back and lists, whole and as bytes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace placas::testing {

// The whole contents of a file; "" when it cannot be read.
std::string contentsOf(const std::filesystem::path& path);

// Writes `bytes` as the whole of `file`, replacing what it held.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

// The names of what `folder` holds, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

}  // namespace placas::testing

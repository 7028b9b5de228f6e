#pragma once
// A message catalogue compiled into the program (cmake/CompileCatalogue.cmake makes one from a
// .po file), for builds without gettext: the entries sorted by their English text at compile
// time and found by a binary search, as gettext finds them in a .mo file.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace placas {

struct CatalogueEntry {
  std::string_view english;
  std::string_view translation;
};

constexpr bool englishBefore(const CatalogueEntry& x, const CatalogueEntry& y) {
  return x.english < y.english;
}

// The entries sorted for lookUp. A text given twice, which msgfmt refuses, stops the build.
template <std::size_t N>
constexpr std::array<CatalogueEntry, N> sortedCatalogue(std::array<CatalogueEntry, N> entries) {
  // The iterator forms, not std::ranges: the browser build's library has no ranges algorithms.
  std::sort(entries.begin(), entries.end(), englishBefore);
  const auto same = [](const CatalogueEntry& x, const CatalogueEntry& y) {
    return x.english == y.english;
  };
  if (std::adjacent_find(entries.begin(), entries.end(), same) != entries.end())
    throw "a text is twice in the catalogue";
  return entries;
}

// The translation of `english` in `entries` (sorted), or `english` itself where there is none.
std::string_view lookUp(std::span<const CatalogueEntry> entries, std::string_view english);

// The Spanish messages, from po/es.po (in the Windows build).
std::span<const CatalogueEntry> spanishCatalogue();

}  // namespace placas

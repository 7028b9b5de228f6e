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

// The entries sorted for lookUp. A text given twice, which msgfmt refuses, stops the build.
template <std::size_t N>
constexpr std::array<CatalogueEntry, N> sortedCatalogue(std::array<CatalogueEntry, N> entries) {
  std::ranges::sort(entries, {}, &CatalogueEntry::english);
  if (std::ranges::adjacent_find(entries, {}, &CatalogueEntry::english) != entries.end())
    throw "a text is twice in the catalogue";
  return entries;
}

// The translation of `english` in `entries` (sorted), or `english` itself where there is none.
std::string_view lookUp(std::span<const CatalogueEntry> entries, std::string_view english);

// The Spanish messages, from po/es.po (in the Windows build).
std::span<const CatalogueEntry> spanishCatalogue();

}  // namespace placas

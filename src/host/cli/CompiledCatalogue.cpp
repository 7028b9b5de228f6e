/*
 * Turns an English message into its translation by binary search.
 */
#include "host/cli/CompiledCatalogue.h"

namespace placas {

std::string_view lookUp(std::span<const CatalogueEntry> entries, std::string_view english) {
  const auto found =
      std::lower_bound(entries.begin(), entries.end(), CatalogueEntry{english, {}}, englishBefore);
  // A missing text lands on the next greater entry or the end, hence both tests.
  return found != entries.end() && found->english == english ? found->translation : english;
}

}  // namespace placas

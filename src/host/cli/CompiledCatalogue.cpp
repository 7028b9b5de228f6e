#include "host/cli/CompiledCatalogue.h"

namespace placas {

std::string_view lookUp(std::span<const CatalogueEntry> entries, std::string_view english) {
  const auto found = std::ranges::lower_bound(entries, english, {}, &CatalogueEntry::english);
  return found != entries.end() && found->english == english ? found->translation : english;
}

}  // namespace placas

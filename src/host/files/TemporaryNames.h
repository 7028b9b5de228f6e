#pragma once
// The part of a temporary file's name that no one else can foresee.

#include <string>
#include <string_view>

namespace placas {

// `kind` (".tmp-" for a temporary file, ".old-" for an old file kept aside) and six letters and
// digits drawn at random, as mkostemp draws its own: another user who sees the process's number
// cannot take the name first, and the save tries a fresh draw whenever a name is already there.
std::string randomTemporarySuffix(std::string_view kind = ".tmp-");

}  // namespace placas

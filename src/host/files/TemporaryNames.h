#pragma once
// The part of a temporary file's name that no one else can foresee.

#include <string>

namespace placas {

// ".tmp-" and six letters and digits drawn at random, as mkostemp draws its own: another user
// who sees the process's number cannot take the temporary file's name first, and the save tries
// a fresh draw whenever a name is already there.
std::string randomTemporarySuffix();

}  // namespace placas

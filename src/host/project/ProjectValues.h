#pragma once
// A project's values as a form shows them: one JSON object, a key for each field, named as the
// project file names it ("casos" a list of the six cases' "G" or "Q"). A page's form is filled
// from it, so that a file written by hand is read by the program's own reading, comments, order
// and all, and only its values reach the form.

#include <string>

#include "analysis/DesignProject.h"

namespace placas {

// Numbers with every digit their double needs to be read back the same; `dateGiven` is false
// where the date is the one a project without `fecha` takes, which is then left empty.
std::string projectValuesJson(const DesignProject& project, bool dateGiven);

}  // namespace placas

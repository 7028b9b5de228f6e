#pragma once
// The page's project: what its form "Proyecto" holds, written by the page as a project file in
// its own file system, read by the program as --proyecto reads one, and refused in the words the
// command line gives in Spanish, since the page speaks Spanish as the screen does.

#include <string>

#include "host/project/ProjectFile.h"

namespace placas {

// The name the page gives the form's file in what it says, as the user downloads it.
inline constexpr char kPageProjectName[] = "proyecto.toml";

// Reads the project file `path` as --proyecto does (the slab's limits with the thickness a run
// starts with); a fault names the file as `shownName`.
ProjectFileResult readPageProject(const std::string& path, const std::string& shownName,
                                  std::string_view today);

// The fault as the Spanish command line says it (UTF-8), from the catalogue po/es.po.
std::string projectFaultInSpanish(const ProjectFault& fault);

}  // namespace placas

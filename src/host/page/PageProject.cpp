/*
 * Reads the page's project file through the ordinary project reader, with a default plate's
 * thickness, and turns its faults into Spanish through the catalogue.
 */
#include "host/page/PageProject.h"

#include "host/cli/CompiledCatalogue.h"
#include "model/SharedRecords.h"

namespace placas {

ProjectFileResult readPageProject(const std::string& path, const std::string& shownName,
                                  std::string_view today) {
  ProjectFileResult read = readProjectFile(path, PlateData{}.thickness, today);
  // Replaces the path in the page's own file system.
  read.fault.source = shownName;
  return read;
}

std::string projectFaultInSpanish(const ProjectFault& fault) {
  return describeProjectFault(fault, [](std::string_view english) {
    return std::string(lookUp(spanishCatalogue(), english));
  });
}

}  // namespace placas

#pragma once
// The design's files beside the report, with a project and --csv: the steel of each layer at
// every node, and the checks. In SI (kN·m/m, cm²/m, mm, MPa), comma separated with "." as the
// decimal point, CR LF line ends and a header row, as the data files; each number in the shortest
// form that reads back to the same double, since the design is summed in double.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/DesignProject.h"
#include "analysis/SlabDesign.h"
#include "model/Host.h"
#include "model/SharedRecords.h"

namespace placas {

// <name>-armado.csv: x,y, the ULS envelope of the four layers' moments m_x_inf, m_y_inf, m_x_sup,
// m_y_sup (kN·m/m) and the steel they need As_x_inf ... As_y_sup (cm²/m, empty where the slab is
// too thin), a row per node in the grid's order.
std::string reinforcementCsv(const SlabDesign& design);

// <name>-comprobaciones.csv: comprobacion,valor,limite,unidad,cumple (si/no), a row per check:
// canto, flecha, esbeltez, punzonamiento N for each point load, esbeltez_placa.
std::string checksCsv(const SlabDesign& design);

// The two files' names, in the order they are written.
std::vector<std::string> designFileNames(const PlateData& plate);

// The two files in `directory`, for the host's saveFiles with the report, from the save's design.
std::vector<FileToSave> designFilesToSave(const SharedRecords& records,
                                          const SlabDesignSource& design,
                                          const std::filesystem::path& directory);

// The same two tables as the workbook's sheets "armado" and "comprobaciones", from the same design.
std::vector<SheetToSave> designSheets(const SlabDesignSource& design);

// A double in the shortest form of printf's %g that reads back to it; 0 for -0 too.
std::string shortestDouble(double value);

// printf's %g at the fewest digits that read back to `value`, as the files write their numbers.
std::string shortestGeneral(double value);
// The same found by printf and strtod alone: what a
// library without a shortest conversion (the browser's) writes, the same text as with one.
std::string shortestGeneralBySearch(double value);

}  // namespace placas

#pragma once
// Project files: TOML (docs/proyecto.md lists every key, its default and its unit) read whole
// before anything is drawn, so that a file that cannot be used stops the run with one line
// naming the file, the line and the column and what is wrong.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/DesignProject.h"

namespace placas {

// What a fault says, in words that a language looks up whole: `wording` (English, "%s" for each
// of `parts` in turn), at `line` and `column` of the file (from 1; 0 when the fault is the file's
// as a whole: it cannot be read).
struct ProjectFault {
  std::string source;  // the file's name as given
  int line = 0, column = 0;
  std::string_view wording;
  std::vector<std::string> parts;
};

struct ProjectFileResult {
  DesignProject project;
  bool read = false;   // the whole file was understood
  ProjectFault fault;  // when not
};

// A project file is written by hand; anything larger is no project.
inline constexpr std::size_t kLargestProjectFile = std::size_t{1} << 20;

// Reads `text` as the project file `source`. `thickness` is the slab's (m), which the cover must
// leave room in; `today` is the date a project without `fecha` takes.
ProjectFileResult parseProject(std::string_view text, std::string_view source, double thickness,
                               std::string_view today);

// The same from the file `path`: one that cannot be read, or is larger than kLargestProjectFile,
// is a fault naming the file.
ProjectFileResult readProjectFile(const std::string& path, double thickness,
                                  std::string_view today);

// The fault as one line, in the words that `words` gives for each English text: "FILE:LINE:COLUMN:
// what is wrong", or "FILE: what is wrong" for a file that cannot be read.
std::string describeProjectFault(const ProjectFault& fault,
                                 const std::function<std::string(std::string_view)>& words);

// The tables of a project file and the keys each may hold, in the order docs/proyecto.md lists
// them.
struct ProjectTable {
  std::string_view table;
  std::vector<std::string_view> keys;
};
const std::vector<ProjectTable>& projectKeys();

// Today's date as a project shows it, YYYY-MM-DD, in local time.
std::string todayIso();

}  // namespace placas

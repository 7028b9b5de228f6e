/*
 * Writes the records to a text file as the bit patterns of their floats, then starts a Python
 * script that compares the data files in the same folder with it. The script's exit status is the
 * verdict, and its captured output becomes the failure text.
 */
#include "support/DataFileCheck.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "analysis/DesignValues.h"
#include "support/ChildProcess.h"

namespace placas::testing {

namespace {

// Eight hex digits carry a float without any decimal rounding: 1.0f becomes 3f800000.
std::string hexBits(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", std::bit_cast<std::uint32_t>(value));
  return text;
}

}  // namespace

std::string readBackDataFiles(const SharedRecords& records, const std::filesystem::path& folder,
                              const std::string& name) {
  {
    // The enclosing block closes the stream before the reader starts, so the child finds the
    // buffered text in the file.
    std::ofstream dump(folder / "grids.txt");
    const PlateData& plate = records.plate;
    dump << hexBits(plate.divisions) << ' ' << hexBits(plate.sideA) << ' ' << hexBits(plate.sideB)
         << '\n';
    for (const float intensity : records.loads.intensity) dump << hexBits(intensity) << ' ';
    // The point count is written once, from Mx, so the other grids must have the same size.
    dump << '\n' << records.grids.Mx.points << '\n';
    for (const ResultGrid* grid : records.grids.inOrder()) {
      // Point by point, the cases of each point together, as the reader takes them.
      for (int i = 0; i < grid->points; ++i)
        for (int j = 0; j < grid->points; ++j)
          for (int k = 0; k < kCaseCount; ++k) dump << hexBits(grid->at(i, j, k)) << ' ';
      dump << '\n';
    }
    // The program's support forces, case by case: each edge's V in order, then the corners' R.
    for (const SupportForces& forces : supportForcesOfAllCases(plate, records.loads)) {
      for (const std::vector<EdgePoint>& edge : forces.edges)
        for (const EdgePoint& point : edge) dump << hexBits(point.V) << ' ';
      for (const float R : forces.corners) dump << hexBits(R) << ' ';
      dump << '\n';
    }
    if (!dump) return "could not write " + (folder / "grids.txt").string();
  }
  ChildStart start;
  start.command = {PLACAS_PYTHON, PLACAS_TESTS_DIR "/report/read_data_files.py", folder.string(),
                   name};
  start.output = folder / "reader.txt";
  start.errors = folder / "reader-errors.txt";
  ChildProcess reader(start);
  if (!reader.startFailure().empty()) return reader.startFailure();
  // Returning here destroys the ChildProcess, which kills and reaps a reader still running.
  if (!reader.waitFor(std::chrono::minutes(2))) return "the reader did not finish";
  if (reader.exitStatus() == 0) return "";
  // A reader ended by a signal has status -1 and arrives here too.
  return "the reader " + reader.howItEnded() + ":\n" + contentsOf(folder / "reader.txt") +
         contentsOf(folder / "reader-errors.txt");
}

}  // namespace placas::testing

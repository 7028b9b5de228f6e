#pragma once
// The calculation note's design part, with a project: a header on every printed page (obra,
// elemento, revisión, página N de M), a first page of the governing values, the project and the
// code's values, the combinations, the proposal of meshes and the checks, each check with its
// formula and its numbers so that a checker can redo it by hand. Numbers to four significant
// digits; the files keep every digit.

#include <string>

#include "analysis/DesignProject.h"
#include "analysis/SlabDesign.h"
#include "model/SharedRecords.h"

namespace placas {

// The style the design part adds: the running header and the page count of paged media.
std::string designNoteStyle(const DesignProject& project);

// The first page: the project's lines, the largest steel of each layer with its place, each check
// with si/no, and the meshes proposed.
std::string designSummarySection(const SlabDesign& design, const DesignProject& project);

// The sections after the analysis': the project and the code's values, the combinations, the
// envelopes, the maps of each layer's steel beyond its base mesh, the proposal and the checks.
std::string designSections(const SlabDesign& design, const DesignProject& project,
                           const PlateData& plate, const LoadTable& loads);

}  // namespace placas

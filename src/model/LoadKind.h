#pragma once
// The six kinds of load. A load case's number is its kind's: the key that enters it, its row in
// the load table, the value activeCase stores while it is evaluated; 0 is the Total, no kind.

#include <array>
#include <optional>
#include <string_view>

namespace placas {

enum class LoadKind {
  Repartida = 1,    // q over the whole plate
  Rectangular = 2,  // q over c by d centred at (u, v)
  Lineal = 3,       // q per metre along c, parallel to x, centred at (u, v)
  Puntual = 4,      // P at (u, v)
  TriangularX = 5,  // from 0 at x = 0 to q at x = a
  TriangularY = 6,  // from 0 at y = 0 to q at y = b
};

// Every kind, in the load table's order.
inline constexpr std::array<LoadKind, 6> kLoadKinds = {
    LoadKind::Repartida, LoadKind::Rectangular, LoadKind::Lineal,
    LoadKind::Puntual,   LoadKind::TriangularX, LoadKind::TriangularY};

// The case number of a kind: its row in the load table.
constexpr int caseOf(LoadKind kind) {
  return static_cast<int>(kind);
}

// What a kind's intensity is given per: a square metre, a metre of the line, or nothing (the
// point load is a whole force), as a unit's tail ("t" + "/m²").
constexpr std::string_view intensityPer(LoadKind kind) {
  return kind == LoadKind::Lineal ? "/m" : (kind == LoadKind::Puntual ? "" : "/m²");
}

// The kind a stored case number stands for, compared exactly as stored; none for the Total and
// for any value that is not one of 1 to 6.
constexpr std::optional<LoadKind> loadKindOf(float stored) {
  for (const LoadKind kind : kLoadKinds)
    if (stored == static_cast<float>(caseOf(kind))) return kind;
  return std::nullopt;
}

}  // namespace placas

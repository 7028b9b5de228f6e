#pragma once
// Entry of one plate value from its cell of the plate panel, and the reset of loads and results
// that follows an accepted entry.

#include <string>

#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"

namespace placas {

// For "E", "M", "A", "B", "H", "D" and "I": edits young, poisson, sideA, sideB, thickness,
// divisions or terms in its value cells, starting from the value's text, and stores what the
// field reads as (after Esc too, which gives the former text back). Unless the edit ended with
// Esc, resets: the load list shows grey again, the rigidity is recomputed, the grids are created
// anew for the current divisions and every intensity, the Total included, becomes 0. Any other
// letter edits nothing but still resets. The result frames are cleared in every case, leaving
// the viewport and window on the last frame.
void enterPlateData(ScreenDevice& screen, SharedRecords& records, std::string commandKey);

// Fills the inside of the six result frames black, 3 pixels inside each outline, in column
// order. Leaves the viewport on the last frame's inside with the window (1, 1)-(3, 3).
void clearResultFrames(ScreenDevice& screen);

}  // namespace placas

#pragma once
// Entry of one load case from the keyboard: its panel under the load list, its prompts and fields.

#include "model/SharedRecords.h"
#include "platform/ScreenDevice.h"

namespace placas {

// For activeCase 1 to 6: highlights the case's label, asks for its intensity and, where the load
// type has them, its position and size, each field starting from its fixed preset, stores them,
// sets the series steps and greys the label when the intensity is 0. For any key, recomputes
// intensity(0) as the sum of the six intensities. Leaves the full screen as viewport, in pixels.
void enterLoadCase(ScreenDevice& screen, SharedRecords& records);

}  // namespace placas

// The question asked before a record is deleted, from the grid and from the
// navigator bar: "Delete record?" in a "Confirm" box whose whole frame is
// centred on the screen, OK the default.
#pragma once

namespace kit {

// Asks, and returns whether OK was chosen. The window asked from gets the
// activation back.
bool confirmDelete();

} // namespace kit

// The units, distance and feed modes of a program, one set of rules for every reader.
#include "machine/gcode_modes.h"

namespace korvex {

bool GcodeModes::takeG(int g, bool lineHasF) {
    switch (g) {
    case 200:
        units = Units::Inches;
        return true;
    case 210:
        units = Units::Millimetres;
        return true;
    case 900:
        incremental = false;
        return true;
    case 910:
        incremental = true;
        return true;
    case 930:
    case 940:
        // As grbl: leaving inverse time forgets F, which was a duration, not a speed.
        if (g == 940 && inverseTime && !lineHasF)
            feed = 0;
        inverseTime = g == 930;
        return true;
    default:
        return false;
    }
}

void GcodeModes::takeF(double f) {
    if (inverseTime)
        return;
    feed = f;
    feedUnits = units;
}

void GcodeModes::ended() {
    incremental = false;
    inverseTime = false;
}

} // namespace korvex

// The modes every reader of a program keeps alike: its units, its distance mode, its feed mode
// and its modal F, set the way grbl and LinuxCNC set them.
#pragma once

#include "machine/machine_profile.h"

namespace korvex {

struct GcodeModes {
    Units units = Units::Millimetres;     // G20 / G21
    bool incremental = false;             // G91
    bool inverseTime = false;             // G93
    double feed = 0;                      // the modal F of G94, in feedUnits per minute; 0 for none
    Units feedUnits = Units::Millimetres; // the units in force when that F was given

    // Takes a G code (in tenths) that sets one of these modes; false for any other. `lineHasF`
    // says whether the line gives F, which G94 keeps.
    bool takeG(int g, bool lineHasF);
    // The line's F: G94's speed, or in G93 the one move's inverse time, which is not kept.
    void takeF(double f);
    // M2 and M30, as grbl and LinuxCNC end a program: absolute, per minute.
    void ended();
};

} // namespace korvex

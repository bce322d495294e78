// What a file named on the command line is, by its extension, as the File menu's filters name them.
#pragma once

#include <QString>

namespace korvex {

enum class FileKind { Job, CutFile, Profile, Program, Unknown };

// By the last extension, in any case: .toml a job (NAME.korvex.toml too), .cut a cut file, .dxf
// and .dat a profile, .ngc .nc .gcode .tap .txt a program.
FileKind fileKindOf(const QString& path);

} // namespace korvex

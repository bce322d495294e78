// The library of materials: one NAME.toml file each in the user's data folder, and the built-in
// starting materials beside them.
#pragma once

#include "materials/material.h"

#include <optional>
#include <string>
#include <vector>

namespace korvex {

// $XDG_DATA_HOME/korvex/materials, else $HOME/.local/share/korvex/materials (an XDG_DATA_HOME
// that is empty or relative is ignored, as the XDG rules say). Read at each call, so a test or a
// caller may change the environment. Throws Error where neither variable gives a folder.
std::string materialFolder();

// The starting materials Korvex carries: values nobody measured (calibrated false), from the
// kerf its examples have always used.
const std::vector<Material>& builtInMaterials();
bool isBuiltInMaterial(const std::string& name);

// Every material of the folder and the built-in ones, sorted by name. A folder not made yet
// holds none. A file that does not read is an Error naming it.
std::vector<Material> listMaterials();

// The material of that name: the folder's NAME.toml, else a built-in one; none where neither
// is. The name is the file's: a material read from NAME.toml is named NAME.
std::optional<Material> findMaterial(const std::string& name);

// Nothing for a name that can name a file in the folder, else why not: "holds a \"/\"", "begins
// with \".\"", "holds a control character", "is empty".
std::string unsafeNameReason(const std::string& name);

// Writes NAME.toml through the safe writer, making the folder where it is missing. Refuses a
// name that is no safe file name and a built-in material's name. Errors name the folder.
void saveMaterial(const Material& material);

// Renames a material of the folder (its file and the name inside it). Refuses a built-in one, a
// missing one, a name already taken and a name that is no safe file name.
void renameMaterial(const std::string& from, const std::string& to);

// Removes a material's file. Refuses a built-in one and a missing one.
void deleteMaterial(const std::string& name);

} // namespace korvex

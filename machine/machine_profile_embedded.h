// The built-in profiles' TOML texts, generated into the build from machine/profiles/*.toml.
#pragma once

#include <string_view>
#include <vector>

namespace korvex::detail {

struct EmbeddedProfile {
    std::string_view name; // the file's name without ".toml"
    std::string_view toml; // the file's bytes
};

// In the order `korvex-cli machines` lists them.
const std::vector<EmbeddedProfile>& embeddedProfiles();

} // namespace korvex::detail

// A material: one foam cut at one heat setting, its measured strips and the kerf fitted to them.
#pragma once

#include "materials/kerf_fit.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

struct Material {
    std::string name;
    std::string foam;                   // "EPS", "XPS", ... as the user names it
    std::optional<double> density;      // kg/m3
    std::optional<double> wireDiameter; // mm
    std::string heat;                   // as the user writes it: "12 V 2.5 A", "PWM 40 %"
    std::string date;                   // YYYY-MM-DD, or empty
    double width = kDefaultStripWidth;  // the strips' programmed width, mm
    std::vector<KerfMeasurement> measurements;
    std::optional<KerfFit> fit;
    bool calibrated = true; // false for the built-in starting materials, measured by nobody

    bool operator==(const Material&) const = default;
};

// A material file is a few lines; anything bigger is not one.
inline constexpr std::size_t kMaxMaterialFileSize = 256 * 1024;
inline constexpr const char* kMaterialFileTooLarge = "Too large for a material file (over 256 KiB)";

// The material as commented TOML that parseMaterial reads back to the same material. The
// measurements are written without their lines in the file they came from (those are not the
// material's), so a material made from a file round-trips once its lines are 0.
std::string materialToml(const Material& material);

// Reads a material, strictly (files/toml_table.h): errors "SOURCE:LINE:COLUMN: what is wrong".
// The fit's per-strip columns and warnings are rebuilt from its stored a and b (completeFit).
Material parseMaterial(std::string_view toml, std::string_view source);
Material readMaterial(const std::string& path);

// "EPS 20 kg/m3", or "EPS 20 kg/m3 (uncalibrated)" for a material nobody measured: how every
// list and summary names it.
std::string materialLabel(const Material& material);

// The fit's speed range, where it has one: strips cut at different speeds.
bool hasSpeedRange(const Material& material);

} // namespace korvex

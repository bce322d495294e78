// The seven view settings that Set applies and drawing, animation and import read.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvex {

struct ViewSettings {
    double Scale = 2;        // pixels per drawing unit
    double TimeScale = 0.05; // step time to animation time
    std::int32_t OffsetX = 50;
    std::int32_t OffsetY = 200;
    std::int32_t XDOffset = 0; // extra offset of the D profile
    std::int32_t YDOffset = 0;
    double Speed = 2; // cutting speed, drawing units per second
};

// The texts of the seven settings edits, by the setting they hold.
struct SettingsTexts {
    std::string_view TimeScale = "0.05";
    std::string_view Scale = "2";
    std::string_view OffsetX = "50";
    std::string_view OffsetY = "200";
    std::string_view XDOffset = "0";
    std::string_view YDOffset = "0";
    std::string_view Speed = "2";
};

// The Set command's conversions, Scale first, then TimeScale, the four offsets and Speed; each
// value is stored as soon as it is read, so a bad text leaves the earlier ones applied.
void applySettingsTexts(const SettingsTexts& texts, ViewSettings& settings);

} // namespace korvex

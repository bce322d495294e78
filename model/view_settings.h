// The seven view settings that Set applies and drawing, animation and import read.
#pragma once

#include <cstdint>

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

} // namespace korvex

// Applying the settings edits' texts to the view settings.
#include "model/view_settings.h"

#include "model/number_text.h"

namespace korvex {

void applySettingsTexts(const SettingsTexts& texts, ViewSettings& settings) {
    settings.Scale = readNumber(texts.Scale);
    settings.TimeScale = readNumber(texts.TimeScale);
    settings.OffsetX = readInteger(texts.OffsetX);
    settings.OffsetY = readInteger(texts.OffsetY);
    settings.XDOffset = readInteger(texts.XDOffset);
    settings.YDOffset = readInteger(texts.YDOffset);
    settings.Speed = readNumber(texts.Speed);
}

} // namespace korvex

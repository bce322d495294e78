// The core's raster as a QImage, for the window and korvex-cli's PNG output; QtGui only.
#pragma once

#include "view/raster.h"

#include <QImage>

namespace korvex {

// Shares the raster's pixels, which must outlive the image: Colour is 0xFFRRGGBB, the in-memory
// layout of Format_RGB32, so no copy is needed.
inline QImage imageOf(const Raster& raster) {
    return QImage(reinterpret_cast<const uchar*>(raster.data()), raster.width(), raster.height(),
                  raster.width() * 4, QImage::Format_RGB32);
}

} // namespace korvex

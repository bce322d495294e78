// Drawing area widget.
#include "ui/raster_view.h"

#include "view/raster.h"

#include <QPainter>

namespace korvex {

void RasterView::setRaster(const Raster* raster) {
    raster_ = raster;
    update();
}

QImage RasterView::image() const {
    if (raster_ == nullptr)
        return {};
    // Colour is 0xFFRRGGBB, the in-memory layout of Format_RGB32: no copy is needed.
    return QImage(reinterpret_cast<const uchar*>(raster_->data()), raster_->width(),
                  raster_->height(), raster_->width() * 4, QImage::Format_RGB32);
}

void RasterView::paintEvent(QPaintEvent*) {
    if (raster_ == nullptr)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, image());
}

} // namespace korvex

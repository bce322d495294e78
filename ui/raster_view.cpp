// Drawing area widget.
#include "ui/raster_view.h"

#include "qimage/raster_image.h"

#include <QPainter>

namespace korvex {

// Paints a raster it does not own, straight from its pixels; calling setRaster again, even with
// the same pointer, schedules a repaint.
void RasterView::setRaster(const Raster* raster) {
    raster_ = raster;
    update();
}

QImage RasterView::image() const {
    if (raster_ == nullptr)
        return {};
    return imageOf(*raster_);
}

void RasterView::paintEvent(QPaintEvent*) {
    if (raster_ == nullptr)
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, image());
}

} // namespace korvex

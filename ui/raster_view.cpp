// Drawing area widget.
#include "ui/raster_view.h"

#include <QPainter>

namespace korvex {

void RasterView::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void RasterView::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

} // namespace korvex

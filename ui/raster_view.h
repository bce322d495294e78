// The drawing area: shows a raster at its top-left corner, or nothing before the first one.
#pragma once

#include <QImage>
#include <QWidget>

namespace korvex {

class Raster;

class RasterView : public QWidget {
  public:
    using QWidget::QWidget;

    // The raster to show from now on; it must outlive the view. Repaints come from it directly.
    void setRaster(const Raster* raster);
    const Raster* raster() const { return raster_; }
    // The raster as an image sharing its pixels (null before the first raster).
    QImage image() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const Raster* raster_ = nullptr;
};

} // namespace korvex

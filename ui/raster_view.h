// The drawing area: shows a picture at its top-left corner, or nothing before the first one.
#pragma once

#include <QImage>
#include <QWidget>

namespace korvex {

class RasterView : public QWidget {
  public:
    using QWidget::QWidget;

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
};

} // namespace korvex

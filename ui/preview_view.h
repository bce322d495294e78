// The dialogs' preview widget: the core's outline preview at the widget's size, its texts written
// over it; the wheel zooms about the pointer, a drag pans, a double click fits again.
#pragma once

#include "view/outline_preview.h"
#include "view/raster.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace korvex {

// The font the preview writes its texts in, and its measure for the core's layout.
QFont previewFont();
int previewTextWidth(std::string_view text);

class OutlineView : public QWidget {
  public:
    explicit OutlineView(QWidget* parent = nullptr);

    // Shows `content` fitted to the widget.
    void setContent(PreviewContent content);
    bool hasContent() const { return content_.has_value(); }
    const PreviewView& view() const { return view_; }
    void setView(const PreviewView& view);
    void fit() { setView({}); }
    // A line in the top-right corner ("Last good preview"); empty for none.
    void setNote(const QString& note);
    const QString& note() const { return note_; }
    // The picture as drawn, without its texts (null before the first content).
    QImage image() const;
    // The texts written over it, where they are written.
    const std::vector<PreviewText>& texts() const { return texts_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void redraw();

    std::optional<PreviewContent> content_;
    PreviewView view_;
    Raster raster_{1, 1};
    std::vector<PreviewText> texts_;
    QString note_;
    std::optional<QPointF> dragFrom_;
};

} // namespace korvex

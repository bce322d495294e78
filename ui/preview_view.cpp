// The preview widget: the raster redrawn at the widget's size, texts in the window's font.
#include "ui/preview_view.h"

#include "qimage/raster_image.h"
#include "ui/ui_font.h"
#include "view/palette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace korvex {

namespace {

// Draws the outline preview in two layers: redraw puts the lines into a raster of the widget's
// size and keeps the texts it gets back, and paintEvent copies the raster and writes texts and
// note over it. Wheel, drag and double click only compute a new PreviewView and hand it to
// setView, which redraws. A new content, view or size needs redraw, while a new note needs only a
// repaint.
QString shown(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One wheel notch (120 eighths of a degree) zooms by a fifth.
constexpr double kNotchZoom = 1.2;
// Beyond these the picture is a blur of one line or a dot: further turns do nothing.
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 1e5;
constexpr int kSampleGap = 4; // pixels either side of the note

} // namespace

QFont previewFont() {
    return openSans(11);
}

// Must measure in the font that paintEvent writes with, or the layout would not fit the texts. The
// metrics are made at the first call, which needs a running QGuiApplication.
int previewTextWidth(std::string_view text) {
    static const QFontMetrics metrics(previewFont());
    return metrics.horizontalAdvance(shown(text));
}

OutlineView::OutlineView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setToolTip(QStringLiteral("Wheel: zoom about the pointer. Drag: move. Double click: fit."));
    // Qt then skips erasing the background, so paintEvent has to cover the whole widget, as the
    // raster does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize OutlineView::sizeHint() const {
    return {720, 280};
}

QSize OutlineView::minimumSizeHint() const {
    return {320, 160};
}

void OutlineView::setContent(PreviewContent content) {
    content_ = std::move(content);
    // A view panned or zoomed for the old content would mean nothing for the new one.
    view_ = {};
    redraw();
}

void OutlineView::setView(const PreviewView& view) {
    view_ = view;
    redraw();
}

void OutlineView::setNote(const QString& note) {
    note_ = note;
    update();
}

// The copy is needed because redraw draws into the same raster again, and the caller's picture
// must not change with it.
QImage OutlineView::image() const {
    return content_ ? imageOf(raster_).copy() : QImage();
}

void OutlineView::redraw() {
    texts_.clear();
    if (raster_.width() != width() || raster_.height() != height())
        raster_ = Raster(std::max(width(), 1), std::max(height(), 1));
    if (content_)
        texts_ = drawOutlinePreview(raster_, *content_, view_, previewTextWidth);
    else
        raster_.fillRect(0, 0, raster_.width(), raster_.height());
    update();
}

void OutlineView::resizeEvent(QResizeEvent*) {
    redraw();
}

void OutlineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, imageOf(raster_));
    painter.setFont(previewFont());
    for (const PreviewText& t : texts_) {
        painter.setPen(QColor::fromRgb(t.colour));
        painter.drawText(QRect(t.x, t.y, width(), kPreviewRow), Qt::AlignLeft | Qt::AlignVCenter,
                         shown(t.text));
    }
    if (!note_.isEmpty()) {
        // In the scale bar's row, right: clear of the legend and of the fitted outlines.
        const int w = painter.fontMetrics().horizontalAdvance(note_) + 2 * kSampleGap;
        // The box ends kPreviewMargin short of the right and bottom edges. A note 100 pixels wide
        // gets a box of 108.
        const QRect box(width() - kPreviewMargin - w, height() - kPreviewMargin - kPreviewRow, w,
                        kPreviewRow);
        painter.fillRect(box, Qt::white);
        painter.setPen(QColor::fromRgb(kNoteColour));
        painter.drawText(box, Qt::AlignCenter, note_);
    }
}

void OutlineView::wheelEvent(QWheelEvent* event) {
    if (!content_)
        return;
    // One notch forward gives 1.2, one back about 0.83, and half a notch from a fine wheel about
    // 1.1. A step that would pass a limit is dropped whole, not cut short.
    const double factor = std::pow(kNotchZoom, event->angleDelta().y() / 120.0);
    const double zoom = view_.zoom * factor;
    if (zoom >= kMinZoom && zoom <= kMaxZoom)
        setView(zoomedAbout(view_, factor, event->position().x(), event->position().y()));
    event->accept();
}

void OutlineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void OutlineView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF at = event->position();
    const QPointF by = at - *dragFrom_;
    // Each move pans by the distance since the last one: dragging x from 10 to 14 to 20 pans by 4,
    // then by 6.
    dragFrom_ = at;
    setView(pannedBy(view_, by.x(), by.y()));
}

void OutlineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragFrom_.reset();
    unsetCursor();
}

void OutlineView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        fit();
}

} // namespace korvex

// The 3D picture widget: the raster drawn by the core, mouse and keys turned into camera moves.
#include "ui/scene_view.h"

#include "qimage/raster_image.h"
#include "ui/preview_view.h"
#include "view/outline_preview.h"
#include "view/palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace korvex {

namespace {

// One wheel notch (120 eighths of a degree) zooms by a fifth, as the 2D previews do.
constexpr double kNotchZoom = 1.2;
// The legend's rows and margins are the 2D previews' own, so the two tabs of a dialog match.
constexpr int kLegendMargin = kPreviewMargin;
constexpr int kLegendRow = kPreviewRow;
// Serves both as the space between a legend sample and its label and as the padding inside the
// legend and note boxes.
constexpr int kTextGap = 6;

} // namespace

SceneView::SceneView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus); // keys 1-4 reach it once clicked
    // Qt no longer erases the background before a paint, so paintEvent() has to cover every pixel
    // itself. It does, because render() keeps the raster at the widget's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("Drag: turn. Wheel: zoom about the pointer. Right or middle drag: "
                              "move. 1 front, 2 top, 3 side, 4 iso. 0 or double click: fit. "
                              "P: perspective."));
}

QSize SceneView::sizeHint() const {
    return {900, 560};
}

QSize SceneView::minimumSizeHint() const {
    return {320, 200};
}

// The overlay goes with the old scene, so a caller that wants a wire over the new one calls
// setOverlay() after this, not before.
void SceneView::setScene(Scene3 scene) {
    scene_ = std::move(scene);
    overlay_.clear(); // the wire of another toolpath
    changed();
}

void SceneView::setOverlay(std::vector<Polyline3> overlay) {
    overlay_ = std::move(overlay);
    changed();
}

void SceneView::setCamera(const Camera& camera) {
    changeCamera(camera);
}

void SceneView::showStandardView(StandardView view) {
    Camera camera = standardView(view);
    // A standard camera comes with a projection of its own. Carrying the current one over keeps
    // keys 1-4 from changing the perspective setting.
    camera.projection = camera_.projection;
    changeCamera(camera);
}

void SceneView::setPerspective(bool perspective) {
    Camera camera = camera_;
    camera.projection = perspective ? Projection::Perspective : Projection::Orthographic;
    changeCamera(camera);
}

void SceneView::setNote(const QString& note) {
    note_ = note;
    update();
}

// Setters, drags, wheel and keys all change the camera through here, which is why cameraChanged()
// follows each of them. It is emitted even if the new camera equals the old one, and before the
// repaint, so a slot that sets the camera in return must stop once the two agree.
void SceneView::changeCamera(const Camera& camera) {
    camera_ = camera;
    changed();
    Q_EMIT cameraChanged();
}

void SceneView::changed() {
    stale_ = true;
    update();
}

void SceneView::render() const {
    // A widget squeezed to nothing still gets a raster of 1 by 1.
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    if (raster_.width() != w || raster_.height() != h) {
        raster_ = Raster(w, h);
        // A new raster holds no picture yet, so it must be drawn even if scene and camera are
        // unchanged. Checking the size here also serves image(), which may be called before any
        // paint.
        stale_ = true;
    }
    if (!stale_)
        return;
    drawScene(raster_, scene_, camera_, buffers_, overlay_);
    stale_ = false;
}

QImage SceneView::image() const {
    render();
    // The copy gives the caller pixels of its own, which the next render() into raster_ cannot
    // alter.
    return imageOf(raster_).copy();
}

std::vector<LegendEntry> SceneView::legend() const {
    std::vector<LegendEntry> entries = sceneLegend(scene_);
    // One entry stands for the whole overlay, however many lines it holds.
    if (!overlay_.empty())
        entries.push_back(kCurrentWireLegend);
    return entries;
}

void SceneView::resizeEvent(QResizeEvent*) {
    changed();
}

void SceneView::paintEvent(QPaintEvent*) {
    render();
    QPainter painter(this);
    painter.drawImage(0, 0, imageOf(raster_));
    painter.setFont(previewFont());
    const QFontMetrics metrics = painter.fontMetrics();
    // Without a scene the hint stands alone: the return skips the legend and also a note that may
    // be set.
    if (!hasScene()) {
        painter.setPen(QColor(96, 96, 96));
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("Nothing to show yet: open a cut file, import profiles or "
                                        "load a job."));
        return;
    }
    // The legend on a white ground, so that it reads over any line.
    const std::vector<LegendEntry> entries = legend();
    int textWidth = 0;
    for (const LegendEntry& e : entries)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(QString::fromUtf8(e.label)));
    // The width is padding, sample, gap, widest label, padding. Three entries give a height of
    // three rows plus 6 pixels; the first row starts 3 pixels down, which leaves 3 above and 3
    // below.
    const QRect box(kLegendMargin, kLegendMargin,
                    kLegendSample + kTextGap + textWidth + 2 * kTextGap,
                    static_cast<int>(entries.size()) * kLegendRow + kTextGap);
    painter.fillRect(box, QColor(255, 255, 255, 230));
    int y = kLegendMargin + kTextGap / 2;
    for (const LegendEntry& e : entries) {
        const int x = kLegendMargin + kTextGap;
        painter.setPen(QPen(QColor::fromRgb(e.colour), 2));
        painter.drawLine(x, y + kLegendRow / 2, x + kLegendSample, y + kLegendRow / 2);
        painter.setPen(QColor(32, 32, 32));
        painter.drawText(QRect(x + kLegendSample + kTextGap, y, textWidth + kTextGap, kLegendRow),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(e.label));
        y += kLegendRow;
    }
    if (!note_.isEmpty()) {
        const int w = metrics.horizontalAdvance(note_) + 2 * kTextGap;
        // Placed from the right edge: in a widget 900 wide, a text of 100 makes a box of 112 that
        // starts at 788 less the margin.
        const QRect noteBox(width() - kLegendMargin - w, kLegendMargin, w, kLegendRow);
        painter.fillRect(noteBox, Qt::white);
        painter.setPen(QColor::fromRgb(kNoteColour));
        painter.drawText(noteBox, Qt::AlignCenter, note_);
    }
}

void SceneView::wheelEvent(QWheelEvent* event) {
    Camera camera = camera_;
    // A full notch of 120 gives the factor 1.2, a half notch of 60 about 1.095, and a notch back
    // 1/1.2. Because the step is an exponent, fine touchpad steps add up to the same zoom as whole
    // notches, and a notch forth and back cancels out.
    zoomAbout(camera, std::pow(kNotchZoom, event->angleDelta().y() / 120.0), event->position().x(),
              event->position().y(), width(), height());
    changeCamera(camera);
    event->accept();
}

void SceneView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        drag_ = Drag::Orbit;
    else if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton)
        drag_ = Drag::Pan;
    else
        return;
    dragFrom_ = event->position().toPoint();
    setCursor(*drag_ == Drag::Orbit ? Qt::ClosedHandCursor : Qt::SizeAllCursor);
    event->accept();
}

// Turns or pans by the step since the previous move, not since the press. After a press at x =
// 100, moves to 110 and 115 give steps of 10 and 5; if dragFrom_ stayed at 100, the second would
// be 15 and count the first again.
void SceneView::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_)
        return;
    const QPoint at = event->position().toPoint();
    const QPoint by = at - dragFrom_;
    dragFrom_ = at;
    Camera camera = camera_;
    if (*drag_ == Drag::Orbit)
        orbit(camera, by.x(), by.y());
    else
        panBy(camera, by.x(), by.y());
    changeCamera(camera);
}

void SceneView::mouseReleaseEvent(QMouseEvent*) {
    // Any button ends the drag: a second button pressed during it has no drag of its own.
    drag_.reset();
    unsetCursor();
}

// Qt sends this in place of the second press, so no drag starts with it.
void SceneView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        changeCamera(fitted(camera_));
}

void SceneView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_1:
        showStandardView(StandardView::Front);
        break;
    case Qt::Key_2:
        showStandardView(StandardView::Top);
        break;
    case Qt::Key_3:
        showStandardView(StandardView::Side);
        break;
    case Qt::Key_4:
        showStandardView(StandardView::Iso);
        break;
    case Qt::Key_0:
        changeCamera(fitted(camera_));
        break;
    case Qt::Key_P:
        setPerspective(camera_.projection != Projection::Perspective);
        break;
    default:
        // The base class ignores the key, which lets it travel on to the parent widgets; Esc
        // reaches the window's closing filter this way.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace korvex

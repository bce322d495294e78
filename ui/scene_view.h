// The 3D picture widget: the core's scene drawing at the widget's size, its legend written over it;
// a drag turns the scene, the wheel zooms about the pointer, a right or middle drag pans, keys 1-4
// pick the front, top, side and iso views, 0 or a double click fits again, P switches perspective.
#pragma once

#include "view/camera.h"
#include "view/draw3d.h"
#include "view/raster.h"
#include "view/scene3d.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace korvex {

class SceneView : public QWidget {
    Q_OBJECT

  public:
    explicit SceneView(QWidget* parent = nullptr);

    // Shows `scene` as the camera stands: a new toolpath keeps the direction it is seen from.
    void setScene(Scene3 scene);
    const Scene3& scene() const { return scene_; }
    bool hasScene() const { return !scene_.polylines.empty(); }
    // Lines drawn over the scene in their own colours: the wire of the moment.
    void setOverlay(std::vector<Polyline3> overlay);
    const std::vector<Polyline3>& overlay() const { return overlay_; }

    const Camera& camera() const { return camera_; }
    void setCamera(const Camera& camera);
    // A standard view fitted to the widget, in the projection chosen.
    void showStandardView(StandardView view);
    void setPerspective(bool perspective);

    // A line in the top-right corner ("Last good preview"); empty for none.
    void setNote(const QString& note);
    const QString& note() const { return note_; }

    // The picture as it is shown now, without its texts.
    QImage image() const;
    // The legend's entries, as written in the top-left corner.
    std::vector<LegendEntry> legend() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    // After every change of the camera, by the mouse, a key or a call.
    void cameraChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    enum class Drag { Orbit, Pan };
    // Draws the scene into the raster if anything changed since it was last drawn.
    void render() const;
    void changed();
    void changeCamera(const Camera& camera);

    Scene3 scene_;
    std::vector<Polyline3> overlay_;
    Camera camera_ = standardView(StandardView::Iso);
    QString note_;
    // Drawn when painted or asked for, so that many changes between two paints draw once.
    mutable Raster raster_{1, 1};
    mutable SceneDrawBuffers buffers_;
    mutable bool stale_ = true;
    std::optional<Drag> drag_;
    QPoint dragFrom_;
};

} // namespace korvex

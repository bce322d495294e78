// View → 3D view: the current toolpath in 3D, turned with the mouse, following every new toolpath
// and the animation's wire.
#pragma once

#include "document/work_document.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvex {

class SceneView;

class View3dWindow : public QWidget {
    Q_OBJECT

  public:
    // A window of its own, kept by `owner` so it closes with the program, its title naming what
    // the owner's names; it shows `work`'s toolpath: a loaded job's scene with its block and
    // faces, else the tower paths with the G tower plane at the XG axis position.
    View3dWindow(const WorkDocument& work, QWidget& owner);

    SceneView* view;
    QPushButton* frontButton;
    QPushButton* topButton;
    QPushButton* sideButton;
    QPushButton* isoButton;
    QPushButton* fitButton;
    QCheckBox* perspective;
    QLabel* status; // what is shown, or why the last toolpath could not be

    // Builds the scene of the work's toolpath now.
    void showToolpath();
    // The G tower plane of the scene shown, where a wire drawn over it ends.
    double gTower() const { return gTower_; }

    // The animation's wire of the moment over the scene, none when it is nowhere.
    void showAnimatedWire(const std::optional<TVertex>& at);
    // The wire where the controller reports it, over the scene; none takes away the one drawn.
    void showControllerWire(const std::optional<TVertex>& at);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void createControls();
    void layoutControls();
    void connectControls();
    void toolpathChanged();
    void towerChanged();

    const WorkDocument& work_;
    WorkDocument::Watch watch_;
    double gTower_ = 0; // the G tower plane of the scene shown, for the animation's wire
    bool stale_ = true; // the toolpath changed while the window was hidden
    std::optional<TVertex> controllerWire_; // the controller's wire as drawn
};

} // namespace korvex

// View → 3D view: the current toolpath in 3D, turned with the mouse, following every new toolpath
// and the animation's wire.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvex {

class SceneView;
class TForm1;

class View3dWindow : public QWidget {
    Q_OBJECT

  public:
    // A window of its own, kept by `owner` so it closes with the program; it shows `form`'s
    // toolpath: a loaded job's scene with its block and faces, else the tower paths with the G
    // tower plane at the form's XG axis position.
    View3dWindow(TForm1& form, QWidget* owner);

    SceneView* view;
    QPushButton* frontButton;
    QPushButton* topButton;
    QPushButton* sideButton;
    QPushButton* isoButton;
    QPushButton* fitButton;
    QCheckBox* perspective;
    QLabel* status; // what is shown, or why the last toolpath could not be

    // Builds the scene of the form's toolpath now.
    void showToolpath();
    // The G tower plane of the scene shown, where a wire drawn over it ends.
    double gTower() const { return gTower_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void toolpathChanged();
    void towerChanged();
    void animationMoved();

    TForm1& form_;
    double gTower_ = 0; // the G tower plane of the scene shown, for the animation's wire
    bool stale_ = true; // the toolpath changed while the window was hidden
};

// Shows `owner`'s 3D window, made on first use, and brings it to the front.
View3dWindow& show3dView(TForm1& form, QWidget& owner);

} // namespace korvex

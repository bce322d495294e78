// View → 3D view: a scene view with buttons for the standard views, following the work at hand.
// hand.
#include "ui/view3d_window.h"

#include "job/job_scene.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "ui/scene_view.h"
#include "ui/window_habits.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvex {

// Keeps a 3D picture in step with a work document that it only reads. A change marks the scene
// stale; a visible window rebuilds it at once through showToolpath(), a hidden one when it is next
// shown. Only a successful build replaces the scene. The wires of the animation and of the
// controller share the view's one overlay, so the later call replaces the earlier wire. The
// document is held by reference and must outlive the window, and createControls() must run first
// because the two steps after it use its pointers.
View3dWindow::View3dWindow(const WorkDocument& work, QWidget& owner)
    : QWidget(&owner, Qt::Window), work_(work) {
    setWindowTitle(QStringLiteral("3D view"));
    createControls();
    layoutControls();
    connectControls();
    closeOnEsc(*this);
}

void View3dWindow::createControls() {
    view = new SceneView(this);
    auto button = [this](const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus); // the keys stay with the picture
        return b;
    };
    frontButton =
        button(QStringLiteral("Front (1)"),
               QStringLiteral("Along the wire from the G tower, as the drawing shows it"));
    topButton = button(QStringLiteral("Top (2)"), QStringLiteral("Down from above, G on the left"));
    sideButton =
        button(QStringLiteral("Side (3)"), QStringLiteral("Across the wire, G on the left"));
    isoButton = button(QStringLiteral("Iso (4)"),
                       QStringLiteral("From above the front corner on the G side"));
    fitButton = button(QStringLiteral("Fit (0)"),
                       QStringLiteral("The whole scene in the window, seen as it is now"));
    perspective = new QCheckBox(QStringLiteral("Perspective (P)"), this);
    perspective->setFocusPolicy(Qt::NoFocus);
    perspective->setToolTip(QStringLiteral(
        "Near things larger; without it the front view matches the drawing's scale everywhere"));
    status = new QLabel(this);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->setWordWrap(true);
}

void View3dWindow::layoutControls() {
    auto* buttons = new QHBoxLayout;
    // The casts give the list a single element type, since buttons and check box have different
    // classes. The order here is the order on screen.
    for (QWidget* w : {static_cast<QWidget*>(frontButton), static_cast<QWidget*>(topButton),
                       static_cast<QWidget*>(sideButton), static_cast<QWidget*>(isoButton),
                       static_cast<QWidget*>(fitButton), static_cast<QWidget*>(perspective)})
        buttons->addWidget(w);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    // The stretch of 1 hands all spare height to the picture; the buttons and the status keep
    // their own.
    layout->addWidget(view, 1);
    layout->addWidget(status);
    resize(fittedToScreen(*this, QSize(1000, 680)));
}

void View3dWindow::connectControls() {
    connect(frontButton, &QPushButton::clicked, this,
            [this] { view->showStandardView(StandardView::Front); });
    connect(topButton, &QPushButton::clicked, this,
            [this] { view->showStandardView(StandardView::Top); });
    connect(sideButton, &QPushButton::clicked, this,
            [this] { view->showStandardView(StandardView::Side); });
    connect(isoButton, &QPushButton::clicked, this,
            [this] { view->showStandardView(StandardView::Iso); });
    connect(fitButton, &QPushButton::clicked, this,
            [this] { view->setCamera(fitted(view->camera())); });
    connect(perspective, &QCheckBox::toggled, view, &SceneView::setPerspective);
    // P in the picture switches the projection too; the box shows it.
    connect(view, &SceneView::cameraChanged, this, [this] {
        // After P in the picture, setChecked() emits toggled, which calls setPerspective() and
        // brings cameraChanged() here once more. By then box and camera agree, and the round ends.
        const bool on = view->camera().projection == Projection::Perspective;
        if (perspective->isChecked() != on)
            perspective->setChecked(on);
    });
    watch_ = work_.watch([this](WorkChange change) {
        if (change == WorkChange::Toolpath)
            toolpathChanged();
        else
            towerChanged();
    });
}

void View3dWindow::showToolpath() {
    // Cleared before the attempt, so a toolpath that fails is not tried again at each showing,
    // only after the next change.
    stale_ = false;
    // The owner's title is read at each build, so a new title shows here with the next one.
    const QString caption = parentWidget()->windowTitle();
    setWindowTitle(QStringLiteral("3D view - ") + caption);
    const auto& job = work_.job();
    double gTower = 0;
    Scene3 scene;
    // The build fills only locals. A failure halfway leaves both the scene shown and gTower_ as
    // they were, and the two still fit each other.
    const auto failure = failureOf([&] {
        if (job) {
            gTower = job->job.setup.gTower;
            scene = jobScene(job->job.setup, job->plan);
            return;
        }
        gTower = withPlace({.field = "XG axis position"},
                           [&] { return readNumber(work_.xgAxisText()); });
        scene = toolpathScene(work_.toolpath(), gTower, work_.origin().heatOn);
    });
    if (failure) {
        // The last good scene stays, marked, while the entry is put right.
        view->setNote(view->hasScene() ? QStringLiteral("Last good view") : QString());
        status->setText(QString::fromStdString(*failure));
        return;
    }
    // Set together with the scene, because wires drawn over it end on this plane. setScene() also
    // clears the overlay, so no wire that ends on the old plane remains.
    gTower_ = gTower;
    view->setScene(std::move(scene));
    view->setNote({});
    const QString steps = QString::number(work_.toolpath().size());
    const QString tower = QString::fromStdString(numberText(gTower));
    status->setText(
        job ? QStringLiteral("Job: %1 steps, its block and faces; the G tower plane at %2")
                  .arg(steps, tower)
            : QStringLiteral("%1 steps; the D tower plane at 0, the G tower plane at "
                             "the XG axis position, %2")
                  .arg(steps, tower));
}

// Builds before the window's first paint. Showing it again with nothing changed costs no build.
void View3dWindow::showEvent(QShowEvent* event) {
    if (stale_)
        showToolpath();
    QWidget::showEvent(event);
}

// The mark is set even while hidden, so any number of changes in that time cost one build, in
// showEvent().
void View3dWindow::toolpathChanged() {
    stale_ = true;
    if (isVisible())
        showToolpath();
}

// The XG axis position and the origin enter the scene only when no job is loaded, so with a job
// there is nothing to rebuild.
void View3dWindow::towerChanged() {
    // A job brings its own towers.
    if (!work_.job())
        toolpathChanged();
}

// Skipped while the scene is stale, since gTower_ then belongs to an earlier toolpath. With no
// position an empty overlay is set, which takes the wire away.
void View3dWindow::showAnimatedWire(const std::optional<TVertex>& at) {
    if (!isVisible() || stale_)
        return;
    std::vector<Polyline3> overlay;
    if (at)
        overlay.push_back(wireOf(*at, gTower_));
    view->setOverlay(std::move(overlay));
}

namespace {

// Exact comparison is enough here: a wire that is off by a hair counts as moved and costs one more
// drawing.
bool sameWire(const TVertex& a, const TVertex& b) {
    return a.XG == b.XG && a.YG == b.YG && a.XD == b.XD && a.YD == b.YD;
}

} // namespace

// The end of the reports is handled before the test for visibility, so a hidden window drops its
// wire too. The overlay is cleared only if a controller wire was recorded; otherwise repeated
// empty reports would wipe the animation's wire.
void View3dWindow::showControllerWire(const std::optional<TVertex>& at) {
    if (!at) {
        if (controllerWire_) {
            controllerWire_.reset();
            view->setOverlay({});
        }
        return;
    }
    if (!isVisible() || (controllerWire_ && sameWire(*controllerWire_, *at)))
        return;
    // Recorded only past the test above, so a position reported while the window is hidden is not
    // taken as drawn.
    controllerWire_ = at;
    view->setOverlay({wireOf(*at, gTower_)});
}

} // namespace korvex

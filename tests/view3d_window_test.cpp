// View → 3D view and the job dialog's 3D tab on the offscreen platform: what they show of a job
// and of a cut file, following new toolpaths and the animation, and the mouse and keys.
#include "fake_dialogs.h"
#include "job/job_plan.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/job_dialog.h"
#include "ui/main_window.h"
#include "ui/platform_timer.h"
#include "ui/scene_view.h"
#include "ui/view3d_window.h"
#include "view/animation.h"
#include "view/camera.h"
#include "view/draw3d.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <memory>
#include <set>

using namespace korvex;
using korvex::test::data;
using korvex::test::example;
using korvex::test::FakeDialogs;

namespace {

// Whether `c` is `base` faded toward white by at most kFarFade, as the drawing fades far lines
// (a channel off by one for rounding).
bool isShadeOf(QRgb c, Colour base) {
    const int channels[3][2] = {{qRed(c), int((base >> 16) & 0xFF)},
                                {qGreen(c), int((base >> 8) & 0xFF)},
                                {qBlue(c), int(base & 0xFF)}};
    double fade = -1;
    for (const auto& [seen, own] : channels)
        if (own < 200) { // a channel with room to fade tells how far it faded
            fade = double(seen - own) / (255 - own);
            break;
        }
    if (fade < -0.01 || fade > kFarFade + 0.01)
        return false;
    for (const auto& [seen, own] : channels)
        if (std::abs(seen - (own + (255 - own) * fade)) > 1.5)
            return false;
    return true;
}

// Whether a pixel within `reach` of (x, y) is a shade of `base`.
bool shadeNear(const QImage& image, double x, double y, Colour base, int reach = 1) {
    const int cx = int(std::lrint(x)), cy = int(std::lrint(y));
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (image.valid(cx + dx, cy + dy) && isShadeOf(image.pixel(cx + dx, cy + dy), base))
                return true;
    return false;
}

std::size_t countLayer(const Scene3& scene, SceneLayer layer) {
    std::size_t n = 0;
    for (const Polyline3& line : scene.polylines)
        n += line.layer == layer ? 1 : 0;
    return n;
}

// The positions along the wire of a layer's polylines.
std::set<double> positionsOf(const Scene3& scene, SceneLayer layer) {
    std::set<double> at;
    for (const Polyline3& line : scene.polylines)
        if (line.layer == layer)
            at.insert(line.points.front().z);
    return at;
}

} // namespace

class View3dWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm2> help;
    std::unique_ptr<MainWindow> window;

    TForm1& form() { return window->form(); }

    void loadExampleJob() {
        dialogs->answers = {example("wing_panel.toml")};
        dialogs->modal = [](QDialog& d) {
            dynamic_cast<JobDialog&>(d).loadButton->click();
            return d.result() == QDialog::Accepted;
        };
        window->openJobAction->trigger();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        QVERIFY(form().loadedJob());
    }
    void openCutFile(const QString& path) {
        dialogs->answers = {path};
        form().Button1->click();
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
    }
    View3dWindow& open3d() {
        window->view3dAction->trigger();
        auto* w = window->findChild<View3dWindow*>();
        Q_ASSERT(w);
        return *w;
    }

  private Q_SLOTS:
    void initTestCase() { korvex::test::useTestSettings("korvex_view3d_window_tests"); }
    void init() {
        QSettings().clear();
        dialogs = std::make_unique<FakeDialogs>();
        help = std::make_unique<TForm2>();
        window = std::make_unique<MainWindow>(*dialogs, *help);
        window->show();
    }
    void cleanup() {
        window.reset();
        help.reset();
    }

    // The example job opened in the window and turned in 3D: the block, both designed faces and
    // the wire's sweep are in the scene and on the picture where the camera puts them.
    void job_in_the_3d_view_shows_the_block_and_both_faces() {
        loadExampleJob();
        QCOMPARE(window->view3dAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
        View3dWindow& w = open3d();
        QVERIFY(w.isVisible());
        QVERIFY(w.isWindow());
        QCOMPARE(w.windowTitle(), "3D view - " + example("wing_panel.toml"));
        const Scene3& scene = w.view->scene();
        const JobSetup& setup = form().loadedJob()->job.setup;
        QCOMPARE(countLayer(scene, SceneLayer::Block), std::size_t(6));
        QCOMPARE(positionsOf(scene, SceneLayer::Outline),
                 (std::set<double>{setup.block.dFace, setup.block.gFace}));
        QCOMPARE(positionsOf(scene, SceneLayer::Wire),
                 (std::set<double>{setup.block.dFace, setup.block.gFace}));
        QCOMPARE(countLayer(scene, SceneLayer::Ribbon), form().Vertex.size());
        QVERIFY(w.status->text().startsWith("Job: "));

        // Turned by a drag to a view from above the D side, the picture shows each in its place.
        QTest::mousePress(w.view, Qt::LeftButton, {}, QPoint(400, 300));
        QTest::mouseMove(w.view, QPoint(300, 340));
        QTest::mouseRelease(w.view, Qt::LeftButton, {}, QPoint(300, 340));
        const Camera camera = w.view->camera();
        QCOMPARE(camera.azimuth, standardView(StandardView::Iso).azimuth + 50);
        const QImage image = w.view->image();
        QCOMPARE(image.size(), w.view->size());
        const Projector p(camera, scene.box, image.width(), image.height());
        const JobBlock& b = setup.block;
        const double middle = (b.dFace + b.gFace) / 2;
        for (const Point3& edge : {Point3{b.front, b.bottom + b.height, middle},
                                   Point3{b.back, b.bottom + b.height, middle}}) {
            const ScreenPoint s = p.project(edge);
            QVERIFY2(shadeNear(image, s.x, s.y, kBlockColour),
                     qPrintable(QString("block edge at %1, %2").arg(s.x).arg(s.y)));
        }
        for (const Polyline3& line : scene.polylines) {
            if (line.layer != SceneLayer::Outline)
                continue;
            // The outline's leading edge: far from the kerf-grown path's, which runs outside it.
            const Point3& at = line.points[line.points.size() / 2];
            const ScreenPoint s = p.project(at);
            QVERIFY2(shadeNear(image, s.x, s.y, kDesignedFaceColour, 2),
                     qPrintable(QString("face at %1 near %2, %3").arg(at.z).arg(s.x).arg(s.y)));
        }
        // The legend names them.
        std::set<std::string> labels;
        for (const LegendEntry& e : w.view->legend())
            labels.insert(e.label);
        for (const char* name : {"block", "designed faces", "kerf-grown faces", "wire's sweep",
                                 "G tower path", "D tower path"})
            QVERIFY2(labels.count(name) == 1, name);
    }

    // A cut file has no block: its G tower plane is the XG axis position, which the view follows
    // as it is edited; a text that does not read keeps the last picture and says why. Every
    // command that changes the toolpath shows it, and a job's scene goes with its toolpath.
    void view_follows_the_toolpath_and_the_tower_position() {
        View3dWindow& w = open3d();
        QVERIFY(!w.view->hasScene());
        openCutFile(data("example.cut"));
        QCOMPARE(w.windowTitle(), "3D view - " + data("example.cut"));
        QCOMPARE(countLayer(w.view->scene(), SceneLayer::Block), std::size_t(0));
        QCOMPARE(positionsOf(w.view->scene(), SceneLayer::ToolpathG), (std::set<double>{1175}));
        QCOMPARE(positionsOf(w.view->scene(), SceneLayer::ToolpathD), (std::set<double>{0}));

        form().Edit11->setText("900");
        QCOMPARE(positionsOf(w.view->scene(), SceneLayer::ToolpathG), (std::set<double>{900}));
        QVERIFY(w.status->text().contains("900"));
        form().Edit11->setText("9o0");
        QCOMPARE(positionsOf(w.view->scene(), SceneLayer::ToolpathG), (std::set<double>{900}));
        QVERIFY2(w.status->text().startsWith("XG axis position: "), qPrintable(w.status->text()));
        QCOMPARE(w.view->note(), QString("Last good view"));
        form().Edit11->setText("1000");
        QCOMPARE(w.view->note(), QString());

        loadExampleJob();
        QCOMPARE(countLayer(w.view->scene(), SceneLayer::Block), std::size_t(6));
        form().Edit11->setText("1100"); // a job brings its own towers
        QCOMPARE(positionsOf(w.view->scene(), SceneLayer::ToolpathG),
                 (std::set<double>{form().loadedJob()->job.setup.gTower}));

        // .pcut process moves the toolpath: it is no longer the job's plan.
        const TVertexArray before = form().Vertex;
        form().Button9->click();
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
        QVERIFY(!form().loadedJob());
        QCOMPARE(countLayer(w.view->scene(), SceneLayer::Block), std::size_t(0));
        QCOMPARE(positionsOf(w.view->scene(), SceneLayer::ToolpathG), (std::set<double>{1100}));
        QVERIFY(form().Vertex[1].XG != before[1].XG);

        // Hidden, it builds nothing until shown again, then shows the newest toolpath.
        w.hide();
        openCutFile(data("example.cut"));
        QCOMPARE(positionsOf(w.view->scene(), SceneLayer::ToolpathG), (std::set<double>{1100}));
        QCOMPARE(&open3d(), &w);
        QCOMPARE(w.view->scene().polylines.size(),
                 toolpathScene(form().Vertex, 1100).polylines.size());
    }

    // Animate plays in the 3D view: the wire of the moment stands where the drawing was last
    // drawn to, moves with every tick, and is drawn over the scene in its own colour.
    void animate_moves_the_wire_in_the_3d_view() {
        openCutFile(data("example.cut"));
        View3dWindow& w = open3d();
        QVERIFY(w.view->overlay().empty());
        form().Button3->click();
        QVERIFY(form().Timer1->isActive());
        std::vector<Point3> seen;
        for (int tick = 0; tick < 4; ++tick) {
            const auto at = animatedPosition(form().Anim, form().Vertex);
            QVERIFY(at);
            QCOMPARE(w.view->overlay().size(), std::size_t(1));
            const Polyline3& wire = w.view->overlay()[0];
            QCOMPARE(wire.points[0], (Point3{at->XD, at->YD, 0}));
            QCOMPARE(wire.points[1], (Point3{at->XG, at->YG, 1175}));
            seen.push_back(wire.points[1]);
            const QImage image = w.view->image();
            const Projector p(w.view->camera(), w.view->scene().box, image.width(), image.height());
            const ScreenPoint mid =
                p.project({(wire.points[0].x + wire.points[1].x) / 2,
                           (wire.points[0].y + wire.points[1].y) / 2, 1175.0 / 2});
            QVERIFY(shadeNear(image, mid.x, mid.y, kCurrentWireColour));
            form().Timer1Timer();
        }
        QVERIFY2(seen.front() != seen.back(), "the wire moved");
        form().Timer2Timer(); // a sub-step moves it too, if the segment has any
        QCOMPARE(w.view->overlay()[0].points[1].x,
                 animatedPosition(form().Anim, form().Vertex)->XG);
        // A new toolpath takes the wire of the old one away.
        openCutFile(data("example.cut"));
        QVERIFY(w.view->overlay().empty());
    }

    // Drag turns, the wheel zooms about the pointer, a right or middle drag pans; keys 1-4 and
    // the buttons pick the standard views, 0 fits, P and the box switch perspective.
    void mouse_keys_and_buttons_move_the_camera() {
        openCutFile(data("example.cut"));
        View3dWindow& w = open3d();
        SceneView* v = w.view;
        const Box3 box = v->scene().box;
        const Point3 corner = box.max;
        Camera before = v->camera();
        const ScreenPoint under = Projector(before, box, v->width(), v->height()).project(corner);
        QWheelEvent wheel(QPointF(under.x, under.y), v->mapToGlobal(QPointF(under.x, under.y)), {},
                          QPoint(0, 240), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v, &wheel);
        QCOMPARE(v->camera().zoom, 1.44);
        const ScreenPoint after =
            Projector(v->camera(), box, v->width(), v->height()).project(corner);
        QVERIFY(std::abs(after.x - under.x) < 1e-6 && std::abs(after.y - under.y) < 1e-6);

        for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            before = v->camera();
            QTest::mousePress(v, button, {}, QPoint(100, 100));
            QTest::mouseMove(v, QPoint(130, 90));
            QTest::mouseRelease(v, button, {}, QPoint(130, 90));
            QCOMPARE(v->camera().panX, before.panX + 30);
            QCOMPARE(v->camera().panY, before.panY - 10);
            QCOMPARE(v->camera().azimuth, before.azimuth);
        }
        QTest::mouseDClick(v, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(v->camera().zoom, 1.0);
        QCOMPARE(v->camera().panX, 0.0);

        struct Key {
            Qt::Key key;
            StandardView view;
            QPushButton* button;
        };
        const Key keys[] = {{Qt::Key_1, StandardView::Front, w.frontButton},
                            {Qt::Key_2, StandardView::Top, w.topButton},
                            {Qt::Key_3, StandardView::Side, w.sideButton},
                            {Qt::Key_4, StandardView::Iso, w.isoButton}};
        for (const Key& k : keys) {
            v->setCamera({});
            QTest::keyClick(v, k.key);
            QCOMPARE(v->camera().azimuth, standardView(k.view).azimuth);
            QCOMPARE(v->camera().elevation, standardView(k.view).elevation);
            v->setCamera({});
            k.button->click();
            QCOMPARE(v->camera().azimuth, standardView(k.view).azimuth);
            QCOMPARE(v->camera().elevation, standardView(k.view).elevation);
        }
        QTest::keyClick(v, Qt::Key_P);
        QCOMPARE(v->camera().projection, Projection::Perspective);
        QVERIFY(w.perspective->isChecked());
        QTest::keyClick(v, Qt::Key_1);
        QCOMPARE(v->camera().projection, Projection::Perspective); // a standard view keeps it
        w.perspective->setChecked(false);
        QCOMPARE(v->camera().projection, Projection::Orthographic);
        Camera zoomed = v->camera();
        zoomed.zoom = 3;
        zoomed.panX = 12;
        v->setCamera(zoomed);
        QTest::keyClick(v, Qt::Key_0);
        QCOMPARE(v->camera().zoom, 1.0);
        QCOMPARE(v->camera().panX, 0.0);
        v->setCamera(zoomed);
        w.fitButton->click();
        QCOMPARE(v->camera().zoom, 1.0);
    }

    // The job dialog's preview has a 3D tab with the plan's scene; an error keeps the last good
    // one, marked as such.
    void job_dialog_preview_has_a_3d_tab() {
        dialogs->answers = {example("wing_panel.toml")};
        bool checked = false;
        dialogs->modal = [&](QDialog& d) {
            checkJobDialog3d(dynamic_cast<JobDialog&>(d));
            checked = true;
            return false;
        };
        window->openJobAction->trigger();
        QVERIFY(checked);
    }

  private:
    void checkJobDialog3d(JobDialog& dialog) {
        dialog.show();
        QCOMPARE(dialog.previewTabs->count(), 2);
        QCOMPARE(dialog.previewTabs->tabText(0), QString("2D"));
        QCOMPARE(dialog.previewTabs->tabText(1), QString("3D"));
        QVERIFY(!dialog.scene3d->hasScene());
        dialog.previewButton->click();
        QCOMPARE(countLayer(dialog.scene3d->scene(), SceneLayer::Block), std::size_t(6));
        const std::size_t lines = dialog.scene3d->scene().polylines.size();
        dialog.previewTabs->setCurrentIndex(1);
        QVERIFY(dialog.scene3d->isVisible());
        const QImage image = dialog.scene3d->image();
        QCOMPARE(image.size(), dialog.scene3d->size());
        QVERIFY(image.pixel(image.width() / 2, image.height() / 2) != qRgb(255, 255, 255) ||
                image.pixel(image.width() / 3, image.height() / 2) != qRgb(255, 255, 255));

        dialog.panelField("span")->setText("-3");
        dialog.previewButton->click();
        QCOMPARE(dialog.scene3d->scene().polylines.size(), lines);
        QCOMPARE(dialog.scene3d->note(), QString("Last good preview"));
        dialog.panelField("span")->setText("600");
        dialog.previewButton->click();
        QCOMPARE(dialog.scene3d->note(), QString());
    }
};

QTEST_MAIN(View3dWindowTest)
#include "view3d_window_test.moc"

// The windows of the menu bar and the guide on a small laptop's screen: each fits it, title bar
// included, and closes with Esc.
#include "fake_dialogs.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/guide_window.h"
#include "ui/job_dialog.h"
#include "ui/machine_panel.h"
#include "ui/main_window.h"
#include "ui/materials_window.h"
#include "ui/profile_import_dialog.h"
#include "ui/scene_view.h"
#include "ui/view3d_window.h"

#include <QAction>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTextBrowser>

#include <functional>
#include <memory>

using namespace korvex;
using korvex::test::FakeDialogs;

// Each case starts a new main window, opens one window or dialog through its command, and hands it
// to checkWindow with a control inside to receive Esc.
class WindowFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeDialogs> dialogs;
    // Main windows hold references to both helpers; they are locals of the test, so they are gone
    // before init() replaces either helper.
    std::unique_ptr<TForm2> help;

  private Q_SLOTS:
    void initTestCase() { korvex::test::useTestSettings("korvex_window_fit_tests"); }
    void init() {
        // Must come after useTestSettings, because clear() wipes whatever store a default
        // QSettings names; it runs before each test function, so no remembered entry reaches the
        // next one.
        QSettings().clear();
        dialogs = std::make_unique<FakeDialogs>();
        help = std::make_unique<TForm2>();
    }

    // Each window as its command opens it: its size and its smallest fit the screen with the
    // title bar round them, and Esc on a control inside closes it; the machine panel's Esc is
    // STOP, so it stays.
    void windows_fit_the_screen_and_close_with_esc() {
        // The limits below mean something only on this screen, so a run on any other size stops
        // here.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1366, 720));
        using Check = std::function<void(QWidget & window, QWidget & inside)>;
        // With closes false, the window passed to check must still be visible after Esc.
        struct Case {
            const char* name;
            std::function<void(MainWindow&, const Check&)> open;
            bool closes = true;
        };
        const Case cases[] = {
            {"Korvex guide",
             [](MainWindow& w, const Check& check) {
                 GuideWindow& guide = showGuide(w);
                 check(guide, *guide.browser);
             }},
            {"3D view",
             [](MainWindow& w, const Check& check) {
                 w.view3dAction->trigger();
                 // findChild searches the main window's children, so the command has to have made
                 // the view by now.
                 auto* view = w.findChild<View3dWindow*>();
                 check(*view, *view->view);
             }},
            {"Materials",
             [](MainWindow& w, const Check& check) {
                 w.materialsAction->trigger();
                 auto* materials = w.findChild<MaterialsWindow*>();
                 check(*materials, *materials->list);
             }},
            {"Machine panel",
             [](MainWindow& w, const Check& check) {
                 w.connectAction->trigger();
                 auto* panel = w.findChild<MachinePanel*>();
                 check(*panel, *panel->log);
             },
             false},
            {"Program report",
             [](MainWindow& w, const Check& check) {
                 // The signal is emitted directly, so no program file is needed. The window
                 // measured is the main window itself: Esc in the report must hide the dock and
                 // leave the main window open.
                 Q_EMIT w.form().programOpened("wing.ngc", "A report");
                 auto* dock = w.findChild<QDockWidget*>();
                 check(w, *dock->widget());
                 QVERIFY(w.isVisible());
                 QVERIFY(!dock->isVisible());
             },
             false},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            // A new main window for each case, so findChild can't return a window left by an
            // earlier one.
            MainWindow main(*dialogs, *help);
            main.show();
            c.open(main, [&](QWidget& w, QWidget& inside) { checkWindow(w, inside, c.closes); });
        }
        // The dialogs of the menu bar, run modally.
        struct Modal {
            const char* name;
            QAction* MainWindow::*command;
            std::function<QWidget&(QDialog&)> inside;
        };
        // The reference casts throw std::bad_cast if a command runs a different dialog than the
        // one named.
        const Modal modals[] = {
            {"New job", &MainWindow::newJobAction,
             [](QDialog& d) -> QWidget& { return *dynamic_cast<JobDialog&>(d).partName; }},
            {"Import profiles", &MainWindow::importAction,
             [](QDialog& d) -> QWidget& { return *dynamic_cast<ProfileImportDialog&>(d).gFile; }},
        };
        for (const Modal& m : modals) {
            qInfo() << m.name;
            MainWindow main(*dialogs, *help);
            main.show();
            // Shown without blocking, so the checks can run while the command waits. The form's
            // import and job commands return early when runModal gives false, so nothing is
            // imported or loaded.
            dialogs->modal = [&](QDialog& d) {
                d.show();
                checkWindow(d, m.inside(d), true);
                return false;
            };
            // Without this count, a command that ran no dialog would pass, since checkWindow would
            // never be called.
            const int runs = dialogs->modalRuns;
            (main.*m.command)->trigger();
            QCOMPARE(dialogs->modalRuns, runs + 1);
        }
    }

  private:
    // A failed check returns from here only, but is still recorded against the test. Sizes are
    // measured first, as Esc may hide the window.
    static void checkWindow(QWidget& window, QWidget& inside, bool closes) {
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        const QSize titleBar(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
        // boundedTo takes the smaller width and height, so the sum stays equal only if both fit:
        // with a 24 pixel title bar, 1094 x 1000 becomes 1094 x 1024, is cut to 1094 x 720, and
        // fails.
        for (const QSize size : {window.size(), window.minimumSizeHint(), window.minimumSize()})
            QVERIFY2((size + titleBar).boundedTo(screen) == size + titleBar,
                     qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
        QVERIFY(window.isVisible());
        // With KORVEX_UI_SHOTS set, the window as it first shows, for a person to look at.
        if (const QString shots = qEnvironmentVariable("KORVEX_UI_SHOTS"); !shots.isEmpty()) {
            QTest::qWait(100);
            // Named after the last word of the title, so "New job" gives fit_job.png.
            window.grab().save(shots + "/fit_" + window.windowTitle().section(' ', -1) + ".png");
        }
        // Sent to the inner control, not the window, so a control that swallows Esc makes the
        // check fail.
        QTest::keyClick(&inside, Qt::Key_Escape);
        QCOMPARE(window.isVisible(), !closes);
    }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"

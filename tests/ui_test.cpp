// The main window and the help window on the offscreen platform, with the dialogs answered here.
#include "fake_dialogs.h"
#include "files/cut_file.h"
#include "files/line_reader.h"
#include "job/job_file.h"
#include "job/job_keys.h"
#include "job/job_plan.h"
#include "job/job_scene.h"
#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"
#include "machine/program_reader.h"
#include "machine/program_report.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "picture_check.h"
#include "profiles/naca_section.h"
#include "test_support.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/error_box.h"
#include "ui/file_names.h"
#include "ui/gcode_export.h"
#include "ui/guide_window.h"
#include "ui/job_dialog.h"
#include "ui/main_window.h"
#include "ui/platform_timer.h"
#include "ui/preview_view.h"
#include "ui/profile_import_dialog.h"
#include "ui/raster_view.h"
#include "ui/recent_files.h"
#include "ui/settings.h"
#include "ui/view3d_window.h"
#include "view/draw.h"
#include "view/palette.h"
#include "view/raster.h"
#include "view/speed_profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QInputDialog>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QValueAxis>
#include <QWheelEvent>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace korvex;
using korvex::test::data;
using korvex::test::example;
using korvex::test::FakeDialogs;

namespace {

// Wraps a bare message in the words of the error box: "File not found" gets its full stop and the
// two lines on OK and Cancel. Tests compare `dialogs->errors` with this, but `dialogs->warnings`
// with the bare message, since a warning carries no such lines.
QString errorText(const char* message) {
    return QString::fromStdString(errorBoxText(message));
}

// A file that cannot be opened reads as no bytes here, so it is the comparison in the calling test
// that fails, showing an empty side.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// QVERIFY returns from the function it stands in, so a failure here is recorded but the calling
// test runs on. The file is opened without the Text flag, which keeps "\r\n" and "\n" exactly as
// the test spells them.
void writeFile(const QString& path, const std::string& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// Every file in a folder, hidden ones (a writer's temporary) included.
QStringList filesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The error box a core call's failure shows; empty when the call succeeds.
template <class Call> QString errorBoxOf(Call&& call) {
    const auto message = failureOf(call);
    return message ? QString::fromStdString(errorBoxText(*message)) : QString();
}

// A symmetric airfoil in Selig order, chord 1, and a closed 10 x 10 square as a DXF polyline.
struct ProfileFiles {
    // Must stay the first member: the two paths below are initialised from it in declaration
    // order. The folder is removed when the struct goes, so a test keeps its ProfileFiles alive as
    // long as a dialog may still read the files.
    QTemporaryDir dir;
    QString airfoil = dir.filePath("foil.dat");
    QString square = dir.filePath("square.dxf");
    ProfileFiles() {
        // Eleven points running from the trailing edge at (1, 0) along the upper side to the nose
        // at (0, 0) and back along the lower side to (1, 0). Imported at a chord of 100, the first
        // point therefore becomes (100, 0), which the import tests check.
        writeFile(airfoil, "TEST FOIL\n1 0\n0.75 0.04\n0.5 0.06\n0.25 0.055\n0.1 0.04\n"
                           "0 0\n0.1 -0.04\n0.25 -0.055\n0.5 -0.06\n0.75 -0.04\n1 0\n");
        // A DXF is pairs of lines, a group code and its value. Here 90 gives the 4 vertices, 70
        // with 1 closes the polyline, and each 10 and 20 hold an x and a y: (0, 0), (10, 0), (10,
        // 10), (0, 10). The closing side is not written as a fifth vertex.
        writeFile(square, "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n"
                          "20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n0\nENDSEC\n"
                          "0\nEOF\n");
    }
};

// The first part of a job, a panel.
PanelPart& panelOf(Job& job) {
    // Returns a reference into the job, so tests change a panel in place with `panelOf(job).span =
    // -3`. It throws if the job has no parts or if its first part is a shape.
    return std::get<PanelPart>(job.parts.at(0).kind);
}
// The same for a job that is only read; the overload lets tests pass a `const Job` such as the one
// they loaded from an example file.
const PanelPart& panelOf(const Job& job) {
    return std::get<PanelPart>(job.parts.at(0).kind);
}

// Every value of a job as its file says it, for comparing two jobs whole.
std::string jobText(const Job& job) {
    // Both sides of a comparison go through this with the same second argument, so a difference in
    // the texts comes from the jobs themselves.
    return jobToml(job, "/");
}

// How many pixels of each colour a picture holds, and the box round those that are not white.
// The first row under a preview's legend: its names are the black texts but the scale bar's.
int legendBottomOf(const std::vector<PreviewText>& texts) {
    // Starts at the margin, so a picture without legend texts is measured from there. Each black
    // text that is not the scale bar pushes the bottom to one row below its own `y`.
    int bottom = kPreviewMargin;
    for (const PreviewText& t : texts)
        if (t.colour == kBlack && !QString::fromStdString(t.text).endsWith(" mm"))
            bottom = std::max(bottom, t.y + kPreviewRow);
    // The pixel scans in the job preview tests start at this row, so that the coloured samples in
    // the legend are not taken for drawn outlines.
    return bottom;
}

// Colours are counted by their exact value, so a single blended pixel would add an entry to the
// map. That lets a test claim that a picture holds nothing but the colours it names by comparing
// `counts.size()`.
struct PictureCount {
    std::map<QRgb, int> counts;
    QRect drawn;
    explicit PictureCount(const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // White pixels are counted as well, so the background is one of the entries when a
                // test compares the number of colours.
                const QRgb p = image.pixel(x, y);
                ++counts[p];
                // `drawn` starts as a null rectangle, and uniting a null rectangle with a pixel
                // gives that pixel, so the first coloured pixel needs no special case.
                if (p != kWhite)
                    drawn |= QRect(x, y, 1, 1);
            }
    }
};

// The date the window writes in a program's header.
std::string todayText() {
    // Qt::ISODate writes the year, month and day as in 2024-05-31. The export tests pass this to
    // gcodeProgram() to build the very header the window should have written.
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

// The list the machine chooser should offer: the built-in machines in their own order, with the
// choice of a profile file last.
QStringList machineChoices() {
    QStringList choices;
    for (const std::string& name : builtInMachineNames())
        choices << QString::fromStdString(name);
    return choices << kProfileFileChoice;
}

// A toolpath of `steps` steps whose towers move unevenly, so both speed series vary.
TVertexArray unevenToolpath(int steps) {
    // Gives `steps` + 1 points, since a step is the way from one point to the next. The values of
    // a point are T, XG, YG, XD and YD, so at i = 4 the point is T 1, G (8, 1) and D (4, 0).
    TVertexArray path;
    for (int i = 0; i <= steps; ++i) {
        const double x = i;
        path.push_back({1.0, x * 2, (i % 3) * 1.0, x, (i % 2) * 0.5});
    }
    return path;
}

// The visible texts a chart's scene draws, with where they lie in the scene.
struct SceneText {
    QString text;
    QRectF box;
};
// Walks the items of the scene instead of asking the axes, so it reports what is really drawn,
// with the wording and place a user would see. The order of the list is that of the scene's items,
// so callers sort or search it.
QList<SceneText> sceneTexts(const QChartView& view) {
    QList<SceneText> texts;
    for (const QGraphicsItem* item : view.scene()->items()) {
        // Items can stay in the scene while hidden; their texts would count as labels that no one
        // sees.
        if (!item->isVisible())
            continue;
        // The scene may hold texts of two unrelated item classes, so both are tried. The boxes are
        // mapped to scene coordinates, because an item's own rectangle starts near its own origin.
        if (const auto* t = qgraphicsitem_cast<const QGraphicsTextItem*>(item))
            texts.append({t->toPlainText(), t->sceneBoundingRect()});
        else if (const auto* s = qgraphicsitem_cast<const QGraphicsSimpleTextItem*>(item))
            texts.append({s->text(), s->sceneBoundingRect()});
    }
    return texts;
}

// The guide page's anchors: the links it holds (href, the fragment's middle position) and the
// names its targets carry (name, the position of the text they mark).
struct GuideAnchors {
    // The middle of the fragment is kept, not its start, so that a click aimed at this position
    // lands inside the link and not on its edge.
    QList<std::pair<QString, int>> links;
    std::map<QString, int> targets;
};
GuideAnchors guideAnchors(const QTextDocument& page) {
    GuideAnchors anchors;
    // Two loops, since a text block is made of fragments of one format each, and links and anchor
    // names are properties of that format.
    for (QTextBlock b = page.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat format = f.charFormat();
            if (!format.anchorHref().isEmpty())
                anchors.links.append({format.anchorHref(), f.position() + f.length() / 2});
            // One fragment can carry several names. emplace() keeps the entry already there, so a
            // name spread over several fragments keeps the position of its first one.
            for (const QString& name : format.anchorNames())
                anchors.targets.emplace(name, f.position());
        }
    return anchors;
}

} // namespace

// What the next message box showed, once `answerNextBox` has answered it.
struct BoxSeen {
    // Stays false if the timer found no box or the box was never opened. Tests check it first,
    // because the other members would then hold their defaults.
    bool shown = false;
    QString text;
    QString title;
    QMessageBox::Icon icon{};
    QMessageBox::StandardButtons buttons;
};

// Answers the next modal message box with `answer` as soon as the event loop runs, noting what
// it showed. The note lives until the next call.
const BoxSeen& answerNextBox(QMessageBox::StandardButton answer) {
    // Static because the lambda below fills it after this function has returned and the caller
    // holds a reference to it. Assigning `{}` clears what the last box left, so a stale answer
    // cannot pass for a new one.
    static BoxSeen seen;
    seen = {};
    // A modal box blocks its caller in an event loop of its own, so the answer has to be queued
    // before the box is opened. The timer of 0 ms fires inside that loop, when the box is already
    // the active modal widget.
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Everything is noted before the click, since the click closes the box and the code that
        // opened it may then destroy it.
        seen = {true, box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
        box->button(answer)->click();
    });
    return seen;
}

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it, so each
// starts with empty settings, fresh windows and a new FakeDialogs. A test queues what the user
// would answer in `answers`, `machines` or `modal`, presses a button or triggers an action, and
// then reads what the fake recorded: `titles`, `offered`, `messages`, `errors` and `warnings`.
class UiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm2> help;
    // Built from both `dialogs` and `help`, and declared after them, so that it is also the first
    // of the three to be destroyed.
    std::unique_ptr<TForm1> form;

    // Numbered order, which start_state() relies on when it compares the edits with its list of
    // texts index by index.
    QList<QLineEdit*> edits() const {
        return {form->Edit1, form->Edit2, form->Edit3, form->Edit4,  form->Edit5, form->Edit6,
                form->Edit7, form->Edit8, form->Edit9, form->Edit10, form->Edit11};
    }
    // Counts the edits of the test's own form. All edits applied gives 11, and each text changed
    // since the last Set takes one off.
    int appliedCount() const { return appliedCount(*form); }
    // Takes the form as an argument so that tests with a MainWindow can count the edits of the
    // form inside that window.
    static int appliedCount(const TForm1& f) {
        int n = 0;
        for (auto* e : {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.Edit5, f.Edit6, f.Edit7, f.Edit8,
                        f.Edit9, f.Edit10, f.Edit11})
            n += TForm1::isApplied(e) ? 1 : 0;
        return n;
    }
  private Q_SLOTS:
    // Runs once, before the first init(). The order matters, because init() clears the whole of
    // QSettings, so the settings to use must have been chosen by then.
    void initTestCase() { korvex::test::useTestSettings("korvex_ui_tests"); }
    // Clearing the settings first matters: the machine, folders, dialog entries and recent files
    // remembered by one test would otherwise change what the next one is offered.
    // set_stops_at_a_bad_text() also calls this in its middle to begin again with a fresh form.
    void init() {
        QSettings().clear();
        dialogs = std::make_unique<FakeDialogs>();
        help = std::make_unique<TForm2>();
        form = std::make_unique<TForm1>(*dialogs, *help);
        form->show();
    }
    // The form goes before the help window it was built with. The FakeDialogs stays until the next
    // init() replaces it, so it outlives both.
    void cleanup() {
        form.reset();
        help.reset();
    }

    void start_state() {
        QCOMPARE(form->windowTitle(), QString("Korvex - Foam cutting"));
        QCOMPARE(form->size(), QSize(1094, 1000));
        // In the order Edit1 to Edit11: time scale, scale, x and y offset of the drawing, then two
        // more offsets, the speed, the timing choice and the three numbers of the projection.
        // Tests that expect "Scale 2" or "OffsetX 50" rest on these texts.
        const QStringList texts{"0.05", "2", "50", "200", "0", "0", "2", "XG", "50", "270", "1175"};
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(edits()[i]->text(), texts[i]);
            QVERIFY(TForm1::isApplied(edits()[i]));
        }
        // What the buttons do, as the tests below use them: 1 opens a cut file, 2 draws, 3
        // animates, 4 sets, 5 and 6 import the XG and XD drawings, 7 saves, 8 shows help, 9
        // projects, 10 autoscales and 11 shows the speed chart. Those disabled here need a
        // toolpath, a G profile or a first drawing.
        QVERIFY(form->Button1->isEnabled());
        QVERIFY(!form->Button2->isEnabled());
        QVERIFY(!form->Button3->isEnabled());
        QVERIFY(form->Button4->isEnabled());
        QVERIFY(form->Button5->isEnabled());
        QVERIFY(!form->Button6->isEnabled());
        QVERIFY(form->Button7->isEnabled());
        QVERIFY(form->Button8->isEnabled());
        QVERIFY(form->Button9->isEnabled());
        QVERIFY(!form->Button10->isEnabled());
        QVERIFY(form->Button11->isEnabled());
        // The one button that is hidden and not merely disabled. Tests reach its command by
        // calling Button12Click().
        QVERIFY(!form->Button12->isVisible());
        QVERIFY(form->Chart1 == nullptr); // made when first asked for
        QVERIFY(form->Image1->isVisible());
        // No raster yet, which is different from a blank one: the animation tests check that
        // clearing the area makes one.
        QVERIFY(form->Image1->raster() == nullptr);
        QVERIFY(!form->Timer1->isActive());
        QVERIFY(!form->Timer2->isActive());
        // The animation keeps timer states of its own apart from the Qt timers above, so both
        // layers are checked to be at rest.
        QVERIFY(!form->Anim.segmentTimer.enabled && !form->Anim.subStepTimer.enabled);
        QVERIFY(!help->isVisible());
    }

    void layout_and_fonts() {
        struct Expect {
            QWidget* w;
            QRect geometry;
        };
        // Positions are in the form's own coordinates, with the menu bar left out, so they hold
        // both for the form alone and for the form inside a MainWindow.
        const Expect cases[] = {
            {form->Image1, {24, 224, 1041, 705}},  {form->Button1, {24, 40, 100, 25}},
            {form->Button4, {976, 40, 75, 25}},    {form->Button8, {976, 72, 75, 25}},
            {form->Button11, {264, 128, 100, 25}}, {form->Button12, {24, 176, 97, 25}},
            {form->Edit1, {448, 40, 121, 23}},     {form->Edit11, {712, 152, 121, 23}},
        };
        for (const auto& c : cases)
            QCOMPARE(c.w->geometry(), c.geometry);
        QCOMPARE(form->Label8->pos(), QPoint(448, 80));
        QCOMPARE(form->Label8->text(), QString("Speed Calculation"));
        QCOMPARE(form->Label8->height(), 15);
        QCOMPARE(form->Button5->text(), QString("XG DXF "));
        QCOMPARE(form->Button1->font().family(), QString("Open Sans"));
        QCOMPARE(form->Button1->font().pixelSize(), 11);
        QCOMPARE(form->Edit3->font().family(), QString("Open Sans"));
        // With either flag set, Enter pressed in an edit could press a button instead of just
        // ending the typing.
        for (auto* b : {form->Button1, form->Button4, form->Button11})
            QVERIFY(!b->autoDefault() && !b->isDefault());
    }

    // Follows the focus chain as Tab does: disabled and hidden controls are passed over.
    static void checkFocusOrder(const TForm1& f) {
        // Eleven edits and seven buttons. Buttons 2, 3, 6 and 10 are missing because they are
        // disabled in the start state and Button12 because it is hidden, so this list fits a form
        // on which nothing has been loaded.
        const QList<QWidget*> expected{f.Button1, f.Edit1,   f.Edit2,   f.Edit3, f.Edit4,
                                       f.Button4, f.Button5, f.Edit5,   f.Edit6, f.Edit7,
                                       f.Button7, f.Edit8,   f.Button8, f.Edit9, f.Edit10,
                                       f.Edit11,  f.Button9, f.Button11};
        QList<QWidget*> seen{f.Button1};
        // The focus chain is a ring, so the walk ends when it comes back to Button1, with which
        // `seen` was started.
        for (QWidget* w = f.Button1->nextInFocusChain(); w != f.Button1;
             w = w->nextInFocusChain()) {
            // The chain also holds widgets that Tab does not stop at and inner parts of compound
            // controls. The parent check drops the latter, leaving the controls placed directly on
            // the form.
            if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) &&
                w->parentWidget() == &f)
                seen << w;
        }
        QCOMPARE(seen, expected);
    }

    // The same check runs on a form inside a MainWindow at the end of
    // menu_bar_sits_above_the_unchanged_client_area().
    void focus_order_skips_disabled_and_hidden() { checkFocusOrder(*form); }

    // The menu bar lies outside the client area: the form inside the window is the standalone
    // form, control for control, below the bar.
    void menu_bar_sits_above_the_unchanged_client_area() {
        MainWindow window(*dialogs, *help);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TForm1& client = window.form();
        QCOMPARE(window.centralWidget(), window.clientArea);
        QCOMPARE(window.clientArea->widget(), &client);
        // Large enough to show the form whole, as a screen of 1280 × 1100 gives it.
        window.resize(1094, 1000 + window.menuBar()->height());
        // The scroll area gets its final size when the layout has handled its events, hence a
        // check that is tried again for a while instead of one made at once.
        QTRY_COMPARE(window.clientArea->size(), QSize(1094, 1000));
        const QRect bar = window.menuBar()->geometry();
        QVERIFY(bar.height() > 0);
        QCOMPARE(bar, QRect(0, 0, 1094, bar.height()));
        QCOMPARE(client.size(), QSize(1094, 1000));
        // The form's corner lies exactly the bar's height below the window's corner: nothing else,
        // such as a frame or a margin, comes between them.
        QCOMPARE(client.mapTo(&window, QPoint(0, 0)), QPoint(0, bar.height()));
        // The area is as large as the form, 1094 by 1000, so neither bar has anything to scroll. A
        // bar that did show would take room and make the other one necessary too.
        QTRY_VERIFY(!window.clientArea->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(!window.clientArea->verticalScrollBar()->isVisible());
        QCOMPARE(window.windowTitle(), QString("Korvex - Foam cutting"));

        // Takes the direct children alone, in the order they were added. The inner widgets of a
        // control belong to its class and are not compared.
        const auto controls = [](const QWidget& w) {
            return w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        };
        const QList<QWidget*> inWindow = controls(client);
        const QList<QWidget*> alone = controls(*form);
        // Without this, two forms with no children would count as alike.
        QVERIFY(!alone.isEmpty());
        QCOMPARE(inWindow.size(), alone.size());
        // Compares position by position, so a control added to one form or created in another
        // order shows up as a difference in class or geometry. The form from init() is the
        // standard here; it has been shown too, which the check for visibility needs.
        for (qsizetype i = 0; i < alone.size(); ++i) {
            QCOMPARE(inWindow[i]->metaObject(), alone[i]->metaObject());
            QCOMPARE(inWindow[i]->geometry(), alone[i]->geometry());
            QCOMPARE(inWindow[i]->isVisible(), alone[i]->isVisible());
            QCOMPARE(inWindow[i]->isEnabled(), alone[i]->isEnabled());
        }
        // Being placed in a scroll area could add stops to the focus chain or reorder it, so the
        // order is walked again from inside the window.
        checkFocusOrder(client);
    }

    void menu_offers_export_and_quit() {
        MainWindow window(*dialogs, *help);
        window.show();
        const QList<QAction*> menus = window.menuBar()->actions();
        QCOMPARE(menus.size(), 4);
        QCOMPARE(menus[0]->text(), QString("&File"));
        QCOMPARE(menus[1]->text(), QString("&View"));
        // Compares the actions themselves and not their texts, which ties the menu entry to the
        // member that other tests trigger.
        QCOMPARE(menus[1]->menu()->actions(), QList<QAction*>{window.view3dAction});
        QCOMPARE(menus[2]->text(), QString("&Machine"));
        QCOMPARE(menus[2]->menu()->actions(),
                 (QList<QAction*>{window.connectAction, window.materialsAction}));
        QCOMPARE(window.connectAction->text(), QString("&Connect…"));
        QCOMPARE(window.materialsAction->text(), QString("&Materials…"));
        QCOMPARE(menus[3]->text(), QString("&Help"));
        // A separator is an action with an empty text, so the two "" in the expected list are the
        // lines between the groups.
        QStringList items;
        for (const QAction* a : menus[0]->menu()->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"&Export G-code…", "&Import profiles…", "&New job…",
                                     "&Open job…", "Open &program…", "Open &Recent", "",
                                     "Open .&cut file…", "&Save .cut file…", "", "&Quit"}));
        QCOMPARE(window.quitAction->shortcut(), QKeySequence("Ctrl+Q"));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The key goes to the form and not to the window. The shortcut has to work from there, as
        // that is where the focus is in use, and Qt only matches shortcuts in the active window,
        // hence the wait above.
        QTest::keyClick(&window.form(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
    }

    // Open .cut file names the file in the top-level window's caption.
    void window_caption_follows_the_opened_file() {
        MainWindow window(*dialogs, *help);
        window.show();
        dialogs->answers = {data("example.cut")};
        // The button is pressed on the inner form while the caption is read from the outer window,
        // so the title has to be passed on from one to the other.
        window.form().Button1->click();
        QCOMPARE(window.windowTitle(), data("example.cut"));
    }

    void set_applies_and_colours() {
        form->Edit2->setText("3.5");
        // Appends to the text already there: "50" becomes "500". Typing keys and setText() both
        // have to mark an edit as changed, and with Edit2 and Edit3 changed 11 - 2 = 9 are left as
        // applied.
        QTest::keyClicks(form->Edit3, "0"); // typed: 500
        QCOMPARE(appliedCount(), 9);
        QVERIFY(!TForm1::isApplied(form->Edit3));
        // Set takes a speed of 0 without complaint. It is the later import that fails on it, as
        // failed_import_keeps_toolpath_and_buttons() shows.
        form->Edit7->setText("0");
        form->Button4->click();
        QCOMPARE(appliedCount(), 11);
        QCOMPARE(form->Settings.Scale, 3.5);
        QCOMPARE(form->Settings.OffsetX, 500);
        QCOMPARE(form->Settings.Speed, 0.0);
        QVERIFY(dialogs->errors.isEmpty());
        // Typing a text back to its former value still counts as edited.
        form->Edit4->setText("201");
        form->Edit4->setText("200");
        // The mark says that the text was touched since the last Set, not that it differs from the
        // value in use.
        QVERIFY(!TForm1::isApplied(form->Edit4));
    }

    void set_stops_at_a_bad_text() {
        // Edit1 and Edit2 are good, Edit3 is not, and Edit7 is good but is read after Edit3. The
        // expectations below follow from that order.
        form->Edit1->setText("0.1");
        form->Edit2->setText("4");
        form->Edit3->setText("abc");
        form->Edit7->setText("9");
        form->Button4->click();
        QCOMPARE(dialogs->errors, QStringList{errorText("\"abc\" is an invalid integer")});
        // The values read before the bad text are in force and those after it are not: scale 4 and
        // time scale 0.1 are taken, while the x offset keeps 50 and the speed keeps 2.
        QCOMPARE(form->Settings.Scale, 4.0);
        QCOMPARE(form->Settings.TimeScale, 0.1);
        QCOMPARE(form->Settings.OffsetX, 50);
        QCOMPARE(form->Settings.Speed, 2.0);
        // Four edits were changed and 11 - 4 = 7 remain. The marks are cleared for all edits
        // together at the end of a Set that succeeds, so edits whose values were taken stay marked
        // as well.
        QCOMPARE(appliedCount(), 7); // no colour changed

        // The offsets are whole pixels, so a fraction is refused like a word is.
        form->Edit3->setText("50.5");
        form->Button4->click();
        QCOMPARE(dialogs->errors.last(), errorText("\"50.5\" is an invalid integer"));

        // Begins again with a new form and new dialogs, to find out which of the first two edits
        // is read first.
        init();
        form->Edit2->setText("x");
        form->Edit1->setText("0.2");
        form->Button4->click();
        // Edit1 holds a good 0.2, yet the time scale is still 0.05: Edit2 is read before Edit1, so
        // its bad text stops Set before the time scale is reached.
        QCOMPARE(form->Settings.Scale, 2.0);
        QCOMPARE(form->Settings.TimeScale, 0.05);
    }

    void open_cut_file_end_to_end() {
        // The queue is emptied from the front, one answer for each file dialog the form opens.
        dialogs->answers = {data("example.cut")};
        form->Button1->click();
        QCOMPARE(dialogs->titles, QStringList{"Open existing file"});
        QCOMPARE(form->windowTitle(), data("example.cut"));
        // The box with the total time appears after the file has been read, and its double blanks
        // are part of the text.
        QCOMPARE(dialogs->messages, QStringList{"Total time:  45  sec"});
        QCOMPARE(form->Vertex.size(), std::size_t{3});
        // Loading a cut file enables Draw and Animate but not the XD import, which needs a G
        // profile from an XG drawing to pair with.
        QVERIFY(form->Button2->isEnabled() && form->Button3->isEnabled());
        QVERIFY(!form->Button6->isEnabled());
    }

    void cancelled_dialogs_change_nothing() {
        // One refusal for each of the four commands pressed below. The same `std::nullopt` stands
        // for Cancel in the file dialogs and in the machine chooser.
        dialogs->answers = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        // Set directly, so there is something that a wrongly handled Cancel could lose. Doing so
        // does not enable the buttons, which makes the check on them below meaningful.
        form->Vertex = {{1, 2, 3, 4, 5}};
        form->Button1->click();
        form->Button5->click();
        // A click on a disabled button does nothing, so the XD import is enabled by hand to reach
        // its dialog.
        form->Button6->setEnabled(true);
        form->Button6->click();
        form->Button7->click();
        QCOMPARE(form->windowTitle(), QString("Korvex - Foam cutting"));
        QCOMPARE(form->Vertex.size(), std::size_t{1});
        QVERIFY(!form->Button2->isEnabled() && !form->Button3->isEnabled());
        QVERIFY(dialogs->messages.isEmpty() && dialogs->errors.isEmpty());
        // The title of the fourth dialog, which proves that all four commands got as far as
        // asking.
        QCOMPARE(dialogs->titles.last(), QString("Save file as"));
    }

    // korvex-cli and the newer dialogs say more; the window's Open keeps the words it has always
    // had for a folder and for a bad number.
    void open_keeps_its_words_for_a_folder_and_a_bad_number() {
        QTemporaryDir dir;
        const QString bad = dir.filePath("bad.cut");
        // The first line is good and the second has a comma for the decimal point, so the failure
        // comes in the middle of reading. The message quotes the bad text "1,5" as it stands.
        writeFile(bad, "T:1 XG:0 YG:0 XD:0 YD:0\r\nT:1 XG:1,5 YG:0 XD:0 YD:0\r\n");
        const std::pair<QString, const char*> cases[] = {{dir.path(), "Access denied"},
                                                         {bad, "\"1,5\" is an invalid float"}};
        // The same form is used for both answers, with the errors cleared in between, so each case
        // sees exactly the one message it caused.
        for (const auto& [answer, message] : cases) {
            dialogs->errors.clear();
            dialogs->answers = {answer};
            form->Button1->click();
            QCOMPARE(dialogs->errors, QStringList{errorText(message)});
        }
    }

    void open_missing_file_changes_caption_only() {
        const TVertexArray before = {{1, 2, 3, 4, 5}};
        // A toolpath of a known single point, so that the check below can tell "kept" from
        // "emptied" and from "replaced".
        form->Vertex = before;
        const QString missing = data("no_such_file.cut");
        dialogs->answers = {missing};
        form->Button1->click();
        // The caption takes the chosen name before the file is read, so it shows a file that was
        // not found while the toolpath is still the old one.
        QCOMPARE(form->windowTitle(), missing);
        QCOMPARE(dialogs->errors, QStringList{errorText("File not found")});
        QVERIFY(test::rows(form->Vertex) == test::rows(before));
        QVERIFY(!form->Button2->isEnabled());
        QVERIFY(dialogs->messages.isEmpty());
    }

    // A device that never ends, chosen by mistake in any of the window's open dialogs, ends
    // within the size limit in the error box (the import dialog shows it in place of the
    // preview) and leaves the toolpath as it was.
    void endless_device_ends_in_each_reader() {
        // A path that opens like a file and yields bytes without end, so a reader that waited for
        // the end of the file would hang the test.
        const QString zero = "/dev/zero";
        const QString tooLarge = errorText(kTextTooLarge);
        QString previewed;
        struct Case {
            const char* name;
            std::function<void()> open;
            QStringList errors;
            QString previewed;
            // Defaults to none, because most of the cases report in the error box or in the dialog
            // and leave this out.
            QStringList warnings = {};
        };
        // The three places where the refusal can show: the older buttons use the error box, Open
        // job a warning, and the import dialog its own message line. A job has a limit of its own,
        // 1 MiB, and so its own words.
        const Case cases[] = {
            {"Open .cut file", [&] { form->Button1->click(); }, {tooLarge}, ""},
            {"XG DXF", [&] { form->Button5->click(); }, {tooLarge}, ""},
            {"XD DXF", [&] { form->Button6->click(); }, {tooLarge}, ""},
            {"Open job",
             [&] { form->OpenJobClick(); },
             {},
             "",
             {"/dev/zero: Too large for a job file (over 1 MiB)"}},
            {"Import profiles",
             [&] {
                 // Stands in for the user while the dialog is open: it types the path, asks for
                 // the preview, keeps the message and cancels. The false it returns tells the form
                 // that the dialog was not accepted.
                 dialogs->modal = [&](QDialog& d) {
                     auto& dialog = static_cast<ProfileImportDialog&>(d);
                     dialog.gFile->setText(zero);
                     dialog.previewButton->click();
                     previewed = dialog.message->text();
                     dialog.cancelButton->click();
                     return false;
                 };
                 form->ImportProfilesClick();
             },
             {},
             "/dev/zero: " + QString(kTextTooLarge)},
        };
        QVERIFY(std::size(cases) > 0);
        // Gives the form a real toolpath of 3 points and enables the XD import. Without that, the
        // click in the third case would do nothing and the case would check nothing.
        dialogs->answers = {data("example_g.dxf")};
        form->Button5->click(); // XD DXF needs a G profile first
        const TVertexArray before = form->Vertex;
        QCOMPARE(before.size(), std::size_t{3});
        for (const Case& c : cases) {
            qInfo() << c.name;
            dialogs->errors.clear();
            dialogs->warnings.clear();
            // Renewed for each case. The import case types its path into the dialog and does not
            // use this answer, and the assignment in the next round drops whatever is left.
            dialogs->answers = {zero};
            previewed.clear();
            c.open();
            QCOMPARE(dialogs->errors, c.errors);
            QCOMPARE(dialogs->warnings, c.warnings);
            QCOMPARE(previewed, c.previewed);
            // Checked after each command, so a reader that emptied the toolpath before it failed
            // would be caught in its own case.
            QVERIFY(test::rows(form->Vertex) == test::rows(before));
        }
    }

    void dxf_imports_save_and_shared_open_dialog() {
        QTemporaryDir dir;
        const QString out = dir.filePath("out.cut");
        // One answer for each command in turn: the G drawing, the D drawing and the file to save.
        dialogs->answers = {data("example_g.dxf"), data("example_d.dxf"), out};
        form->Button5->click();
        QCOMPARE(dialogs->messages, QStringList{"Number of vertices: 3"});
        // The G drawing alone is enough to draw, animate and import the D side.
        QVERIFY(form->Button6->isEnabled() && form->Button2->isEnabled() &&
                form->Button3->isEnabled());
        form->Button6->click();
        form->Button7->click();
        // Byte for byte the example cut file: importing both drawings with the start settings and
        // saving them must give the same points, times, number format and line ends.
        QCOMPARE(bytesOf(out), bytesOf(data("example.cut")));
        // Neither an import nor a save renames the window, unlike opening a cut file.
        QCOMPARE(form->windowTitle(), QString("Korvex - Foam cutting"));
        // The second open offered the file chosen in the first; the save dialog is separate.
        QCOMPARE(dialogs->offered, (QStringList{"", data("example_g.dxf"), ""}));
        dialogs->answers = {std::nullopt};
        form->Button1->click();
        // Opening a cut file shares its dialog with the two imports, so it offers the D drawing,
        // the last file chosen there.
        QCOMPARE(dialogs->offered.last(), data("example_d.dxf"));
    }

    void bad_timing_and_unapplied_speed() {
        // In lower case and without Set. The import reads this text straight from the edit, and it
        // takes "XG" but not "xg".
        form->Edit8->setText("xg");
        dialogs->answers = {data("example_g.dxf")};
        form->Button5->click();
        // One complaint for each of the 3 points, and the import still finishes and reports its
        // count.
        QCOMPARE(dialogs->messages,
                 (QStringList{"BAD TIMING", "BAD TIMING", "BAD TIMING", "Number of vertices: 3"}));
        form->Edit8->setText("XG");
        form->Edit7->setText("4"); // not applied: the import uses Speed 2
        dialogs->answers = {data("example_g.dxf")};
        form->Button5->click();
        // 25 seconds at the speed of 2 in force. Had the typed 4 been used, the step would take
        // half of that, 12.5.
        QCOMPARE(form->Vertex[1].T, 25.0);
    }

    void failed_import_keeps_toolpath_and_buttons() {
        // A speed of 0 is accepted by Set and fails when the import divides a distance by it to
        // get the time of a step.
        form->Edit7->setText("0");
        form->Button4->click();
        const TVertexArray before = {{1, 2, 3, 4, 5}};
        form->Vertex = before;
        dialogs->answers = {data("example_g.dxf")};
        form->Button5->click();
        QCOMPARE(dialogs->errors, QStringList{errorText("Floating point division by zero")});
        // The failure comes while the times are being worked out, so the new points must not have
        // replaced the old ones yet.
        QVERIFY(test::rows(form->Vertex) == test::rows(before));
        QVERIFY(!form->Button6->isEnabled() && !form->Button2->isEnabled());
        // Once enabled, a later failure does not disable them.
        form->Edit7->setText("2");
        form->Button4->click();
        // The first import succeeds and enables the buttons, and the second asks for a file that
        // does not exist. The buttons stay, because the toolpath of the first is still there to be
        // drawn.
        dialogs->answers = {data("example_g.dxf"), data("no_such.dxf")};
        form->Button5->click();
        form->Button5->click();
        QVERIFY(form->Button6->isEnabled() && form->Button2->isEnabled());
    }

    void projection_uses_edited_texts_and_reports_errors() {
        // T 7, G (32, 64) and D (10, 20). The blank before the 50 below makes the edit count as
        // changed and has to be passed over when the number is read.
        form->Vertex = {{7, 32, 64, 10, 20}};
        form->Edit9->setText(" 50");
        QVERIFY(!TForm1::isApplied(form->Edit9));
        form->Button9->click();
        // The texts are 50, 270 and 1175. The straight wire through both points is carried on: XG
        // becomes 10 + (32 - 10) * (1175 - 50) / (270 - 50) = 122.5, and YD becomes 20 - (64 - 20)
        // * 50 / (270 - 50) = 10.
        QCOMPARE(form->Vertex[0].XG, 122.5);
        QCOMPARE(form->Vertex[0].YD, 10.0);
        // Now the second number equals the first, so the difference 50 - 50 that the projection
        // divides by is 0.
        form->Edit10->setText("50");
        form->Button9->click();
        QCOMPARE(dialogs->errors, QStringList{errorText("Floating point division by zero")});
        // Called directly because the button is hidden and cannot be clicked. The XG it leaves,
        // 292.5, lies 170 above the 122.5 the first projection gave.
        form->Button12Click();
        QCOMPARE(form->Vertex[0].XG, 292.5);
    }

    void draw_shows_the_toolpath_and_enables_autoscale() {
        dialogs->answers = {data("example.cut")};
        form->Button1->click();
        // At scale 9 the G point checked below would lie at x = 50 + 30 * 9 = 320 and not at 110.
        form->Edit2->setText("9"); // typed, not applied: no effect on the picture
        form->Button2->click();
        QVERIFY(dialogs->errors.isEmpty());
        const QImage image = form->Image1->image();
        QCOMPARE(image.size(), QSize(1041, 705));
        // With scale 2 and the offsets 50 and 200, x is 50 + 30 * 2 = 110, and y is counted from
        // the bottom of the 705 rows: 705 - 200 - 40 * 2 = 425. The D point follows in the same
        // way: 50 + 30 = 80 and 705 - 200 - 40 = 465.
        QCOMPARE(image.pixelColor(110, 425), QColor(0, 128, 0)); // G (30, 40)
        QCOMPARE(image.pixelColor(80, 465), QColor(0, 0, 0));    // D (15, 20)
        QCOMPARE(image.pixelColor(0, 0), QColor(255, 255, 255));
        // Autoscale becomes available with the first drawing, not with the file.
        QVERIFY(form->Button10->isEnabled());
    }

    void autoscale_fits_applies_and_redraws() {
        // The two sides together reach from -40 to 160 across and from -10 to 90 up, an extent of
        // 200 by 100. Neither side reaches that far alone, so both have to be taken into account.
        form->Vertex = {{0, -40, -10, 160, 90}, {0, 160, 90, -40, -10}};
        form->Button2Click(); // Draw is enabled by a load; the toolpath is set here directly
        form->Edit1->setText("0.1");
        form->Button10Click();
        QVERIFY(dialogs->errors.isEmpty());
        // The width decides: 1041 / 200 = 5.205, cut to 5.2, is less than 705 / 100 = 7.05. The x
        // offset is 40 * 5.2 = 208. The y offset is 10 * 5.2 = 52 plus half of the rows left over,
        // (705 - 520) / 2 = 92.5, which comes to 144 in whole pixels.
        QCOMPARE(form->Edit2->text(), QString("5.2"));
        QCOMPARE(form->Edit3->text(), QString("208"));
        QCOMPARE(form->Edit4->text(), QString("144"));
        // Autoscale runs a Set with the new texts, so the edit changed by hand, the time scale of
        // 0.1, is applied with them.
        QCOMPARE(appliedCount(), 11);
        QCOMPARE(form->Settings.Scale, 5.2);
        QCOMPARE(form->Settings.TimeScale, 0.1);
        // The first G point, (-40, -10), lands on the left edge: x = 208 - 40 * 5.2 = 0 and y =
        // 705 - 144 + 10 * 5.2 = 613.
        QCOMPARE(form->Image1->image().pixelColor(0, 613), QColor(0, 128, 0)); // G step 0
    }

    // The whole picture, against a reference that korvex-cli's render must give too.
    void autoscale_picture_matches_the_reference() {
        dialogs->answers = {data("example.cut")};
        form->Button1->click();
        form->Button2->click();
        // The order is needed: opening enables Draw, and drawing enables Autoscale. A click made
        // too early would do nothing and leave a different picture.
        form->Button10->click();
        const QString difference =
            test::pictureDifference(form->Image1->image(), data("example_autoscaled.png"));
        // The helper gives an empty text when the pictures agree, and otherwise the words that say
        // how they differ, which are printed with the failure.
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void autoscale_failures() {
        // Both sides stand on the same single point, so the extent is 0 in both directions and
        // there is no scale that would fit it.
        form->Vertex = {{0, 3, 5, 3, 5}};
        form->Button2Click(); // Draw is enabled by a load; the toolpath is set here directly
        // copy() takes the pixels themselves, so that later drawing on the area cannot change what
        // the comparison is made with.
        const QImage before = form->Image1->image().copy();
        form->Button10Click();
        QCOMPARE(dialogs->errors, QStringList{errorText("Invalid floating point operation")});
        // The scale could not be worked out, so the edits still hold the old texts and count as
        // applied.
        QCOMPARE(form->Edit2->text(), QString("2"));
        QCOMPARE(appliedCount(), 11);
        QCOMPARE(form->Image1->image(), before);

        // Set failing on another edit: the new texts stay, edited, and nothing is drawn.
        form->Vertex = {{0, -40, -10, 160, 90}};
        // Autoscale works out its numbers and writes them to the edits before it calls Set, and
        // Set then stops at this text. The extent is the 200 by 100 of the earlier test, hence 5.2
        // and 144 again.
        form->Edit5->setText("x");
        form->Button10Click();
        QCOMPARE(dialogs->errors.last(), errorText("\"x\" is an invalid integer"));
        QCOMPARE(form->Edit2->text(), QString("5.2"));
        QVERIFY(!TForm1::isApplied(form->Edit2));
        // The scale and the offsets are read before Edit5, so they are in force although Set
        // failed, while the picture is still the one drawn with the old values.
        QCOMPARE(form->Settings.Scale, 5.2);
        QCOMPARE(form->Settings.OffsetY, 144);
        QCOMPARE(form->Image1->image(), before);
    }

    // The timer layer against real QTimers.
    void platform_timer_follows_timer_state() {
        // The timer is told what to do through mirror(), which takes over the enabled flag and the
        // interval held by a TimerState. Changing the state alone does nothing until it is
        // mirrored.
        PlatformTimer timer;
        QSignalSpy ticks(&timer, &PlatformTimer::timeout);
        TimerState state;
        state.setEnabled(true); // interval 0: enabled but never ticking
        timer.mirror(state);
        QVERIFY(!timer.isActive());
        // Long enough for a timer of 0 ms to have fired many times if it had been started.
        QTest::qWait(30);
        QCOMPARE(ticks.count(), 0);

        state.setInterval(40);
        timer.mirror(state);
        QVERIFY(timer.isActive());
        // Waits for two ticks, not one, to see that the timer repeats. The limit is far above the
        // 80 ms needed, so a slow machine does not fail the test.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 2000);

        // The same values again: the countdown runs on undisturbed.
        QTest::qWait(25);
        state.setInterval(40);
        state.setEnabled(true);
        timer.mirror(state);
        QVERIFY(timer.interval() == 40);
        const int before = ticks.count();
        // Another tick after the state was mirrored unchanged: the timer must still be running.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() > before, 1000);

        // A new interval restarts the countdown at that moment.
        state.setInterval(300);
        timer.mirror(state);
        QCOMPARE(timer.interval(), 300);
        const int after = ticks.count();
        // Half of the new interval. If the old 40 ms countdown had carried on, ticks would have
        // arrived in this time.
        QTest::qWait(150);
        QCOMPARE(ticks.count(), after);

        state.setEnabled(false);
        timer.mirror(state);
        QVERIFY(!timer.isActive());
    }

    void animate_runs_to_the_end_in_the_window() {
        form->Vertex = {{0, 0, 0, 0, 50}, {5, 100, 0, 100, 50}, {10, 100, 100, 200, 50}};
        form->Edit1->setText("0.005"); // fast: 25 and 50 ms segments
        form->Button4Click();
        form->Button3Click();
        // Starting an animation draws as well, so it enables Autoscale just as Draw does.
        QVERIFY(form->Button10->isEnabled());
        QVERIFY(form->Timer1->isActive());
        // Both timers must have stopped, since one steps through the segments and the other
        // through the parts of a segment. Checking one alone could catch the moment between two
        // segments.
        QTRY_VERIFY_WITH_TIMEOUT(!form->Timer1->isActive() && !form->Timer2->isActive(), 3000);
        const QImage image = form->Image1->image();
        // The middle of the first G segment, (50, 0), at scale 2 with the offsets 50 and 200: x =
        // 50 + 100 = 150, y = 705 - 200 - 0 = 505. D's (50, 50) lies 100 pixels higher, at 405.
        QCOMPARE(image.pixelColor(150, 505), QColor(0, 128, 0));   // first segment, G: Draw's green
        QCOMPARE(image.pixelColor(150, 405), QColor(0, 0, 0));     // first segment, D: Draw's black
        // On the last segment these are G at (100, 25) and D at (150, 50). The colours differ from
        // those above because a segment is redrawn in Draw's colours when the next one starts, and
        // after the last one there is no next.
        QCOMPARE(image.pixelColor(250, 455), QColor(255, 0, 0));   // last segment, G: still red
        QCOMPARE(image.pixelColor(350, 405), QColor(255, 255, 0)); // last segment, D: yellow
        QVERIFY(dialogs->errors.isEmpty());
    }

    void tick_error_stops_the_animation_and_is_reported_once() {
        // The time of the middle point is not a number, so no interval can be worked out from it
        // when the animation gets there.
        form->Vertex = {{0, 0, 0, 0, 0}, {std::nan(""), 10, 10, 10, 10}, {1, 20, 20, 20, 20}};
        form->Button3Click();
        // The error comes from a timer tick and not from the click, so the test has to let the
        // event loop run until it arrives.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->errors.size(), 1, 2000);
        QCOMPARE(dialogs->errors[0], errorText("Invalid floating point operation"));
        QVERIFY(!form->Timer1->isActive() && !form->Timer2->isActive());
        // Time for further ticks. If the timers had gone on after the failure, the same error
        // would be reported again and again.
        QTest::qWait(100);
        QCOMPARE(dialogs->errors.size(), 1);
    }

    void animate_reports_no_timers_available() {
        // A negative T on the first point cannot become the interval of a timer, so the animation
        // ends before it begins.
        form->Vertex = {{-1, 0, 0, 0, 0}, {1, 10, 10, 10, 10}};
        form->Button3Click();
        QCOMPARE(dialogs->errors, QStringList{errorText("No timers available")});
        QVERIFY(!form->Timer1->isActive());
        // The start failed, so nothing has been drawn that Autoscale could fit.
        QVERIFY(!form->Button10->isEnabled());
        QVERIFY(form->Image1->raster() != nullptr); // the area was cleared first
    }

    void animate_on_an_empty_toolpath_only_clears() {
        // The handler is called directly, as the button is disabled while there is no toolpath.
        form->Button3Click();
        QVERIFY(!form->Button10->isEnabled());
        QVERIFY(!form->Timer1->isActive());
        QVERIFY(form->Image1->raster() != nullptr);
        // The area went from having no raster at all to a blank white one, which is what clearing
        // means here.
        QCOMPARE(form->Image1->image().pixelColor(5, 5), QColor(255, 255, 255));
        QVERIFY(dialogs->errors.isEmpty());
    }

    void speed_chart_toggles_and_keeps_points_before_a_failure() {
        // From the first point to the second G moves by (3, 4), a length of 5, and D by (6, 8), a
        // length of 10. With T 2 that gives speeds of 2.5 and 5. The last point repeats the
        // second, so both speeds there are 0.
        form->Vertex = {{0, 0, 0, 0, 0}, {2, 3, 4, 6, 8}, {1, 3, 4, 6, 8}};
        form->Button11->click();
        QVERIFY(form->Chart1->isVisible());
        QCOMPARE(form->Chart1->geometry(), QRect(24, 224, 1041, 257));
        // Series1 is the D side and Series2 the G side. The x of a point is the number of its
        // step, beginning with 1.
        QCOMPARE(form->Series1->points(), (QList<QPointF>{{1, 5}, {2, 0}}));
        QCOMPARE(form->Series2->points(), (QList<QPointF>{{1, 2.5}, {2, 0}}));
        QCOMPARE(form->Series1->color(), QColor(255, 0, 0));
        QCOMPARE(form->Series2->color(), QColor(0, 128, 0));
        QVERIFY(!form->Series1->pointsVisible() && !form->Series1->pointLabelsVisible());
        QVERIFY(form->Chart1->chart()->legend()->isVisible());
        // value(0) gives a null pointer when the chart has no such axis, so the check below fails
        // cleanly and nothing is read from an empty list.
        auto* axisX =
            qobject_cast<QValueAxis*>(form->Chart1->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axisX);
        QCOMPARE(axisX->min(), 1.0);
        QCOMPARE(axisX->max(), 2.0);

        form->Button11->click();
        QVERIFY(!form->Chart1->isVisible());
        // Only the view is hidden; the points are worked out anew when the chart is shown again,
        // as the rest of the test shows.
        QCOMPARE(form->Series1->count(), 2); // hiding keeps the points

        // A distance of 0 divided by a time of 0 has no value, which is the "invalid operation"
        // reported below. The step added after it would be fine but is not reached.
        form->Vertex[2].T = 0; // step 2: D does not move, T 0
        form->Vertex.push_back({1, 9, 9, 9, 9});
        form->Button11->click();
        // The chart is shown in spite of the error, with the one step that was worked out before
        // it.
        QVERIFY(form->Chart1->isVisible());
        QCOMPARE(dialogs->errors, QStringList{errorText("Invalid floating point operation")});
        QCOMPARE(form->Series1->points(), (QList<QPointF>{{1, 5}}));
        QCOMPARE(form->Series2->points(), (QList<QPointF>{{1, 2.5}}));
    }

    // Each x label is a whole step and stands where its step is plotted; both axes say what
    // they measure.
    void speed_chart_labels_whole_steps_under_titled_axes() {
        // From a single step to more than ten thousand, because the spacing of the labels has to
        // change with the length of the toolpath.
        struct Case {
            const char* name;
            int steps;
        };
        const Case cases[] = {
            {"one step", 1}, {"7 steps", 7}, {"300 steps", 300}, {"12345 steps", 12345}};
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            form->Vertex = unevenToolpath(c.steps);
            // The button toggles, so a chart still open from the last case is closed first. The
            // next click then shows it again with the points of the new toolpath.
            if (form->Chart1 != nullptr && form->Chart1->isVisible())
                form->Button11->click();
            form->Button11->click();
            QVERIFY(form->Chart1->isVisible());
            QVERIFY(dialogs->errors.isEmpty());
            form->Chart1->grab(); // lays the chart out as painting it would
            QChart* chart = form->Chart1->chart();
            auto* axisX = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
            auto* axisY = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
            QVERIFY(axisX && axisY);
            QCOMPARE(axisX->titleText(), QString("Step"));
            QCOMPARE(axisY->titleText(), QString("Speed (units/s)"));
            QVERIFY(axisX->isTitleVisible() && axisY->isTitleVisible());
            QCOMPARE(axisX->min(), 1.0);
            // With one step the axis would run from 1 to 1 and have no length, so it is stretched
            // to 2.
            QCOMPARE(axisX->max(), c.steps > 1 ? double(c.steps) : 2.0);

            // The rectangle inside the axes, which decides below whether a text is a label of the
            // x axis.
            const QRectF plot = chart->plotArea();
            QStringList titles;
            // Pairs, so that sorting orders the labels from left to right and keeps each number
            // with its place.
            QList<std::pair<double, int>> labels; // centre in the scene, step
            for (const SceneText& t : sceneTexts(*form->Chart1)) {
                // The axis titles also lie outside the plot, so they are taken out by their
                // wording before the labels are looked for by position.
                if (t.text == "Step" || t.text == "Speed (units/s)")
                    titles << t.text;
                else if (t.box.top() >= plot.bottom() - 1 &&
                         t.box.center().x() >= plot.left() - 1 &&
                         t.box.center().x() <= plot.right() + 1) {
                    // toInt() sets this to false for a text such as "1.5", which would be a label
                    // between two steps.
                    bool whole = false;
                    const int step = t.text.toInt(&whole);
                    QVERIFY2(whole, qPrintable("not a whole step: " + t.text));
                    labels.append({t.box.center().x(), step});
                }
            }
            titles.sort();
            QCOMPARE(titles, (QStringList{"Speed (units/s)", "Step"}));
            QVERIFY2(labels.size() >= 2, qPrintable(QString::number(labels.size())));
            // A handful of labels at most, however many steps there are, so that they do not run
            // into each other.
            QVERIFY(labels.size() <= 12);
            std::sort(labels.begin(), labels.end());
            for (qsizetype i = 0; i < labels.size(); ++i) {
                const auto [x, step] = labels[i];
                QVERIFY(step >= axisX->min() && step <= axisX->max());
                // Asks the chart where it would plot a point of this step and compares that with
                // the middle of the text. A label that was rounded to a whole number but left
                // where it was would fail here by more than the 2 pixels allowed.
                const QPointF at = chart->mapToPosition(QPointF(step, 0), form->Series1);
                QVERIFY2(
                    std::abs(at.x() - x) <= 2,
                    qPrintable(
                        QString("label %1 at %2, its step at %3").arg(step).arg(x).arg(at.x())));
                // The distance between each label and the one before it must equal that between
                // the first two, so that the steps are evenly numbered, as in 1, 51, 101.
                if (i > 0)
                    QCOMPARE(step - labels[i - 1].second,
                             labels.value(1).second - labels[0].second);
            }
        }
    }

    // The legend names each tower in the colour its series is drawn in, beside the plot.
    void speed_chart_legend_names_the_towers_in_their_colours() {
        // 20 steps are enough for real lines in the chart; what the legend says does not depend on
        // them.
        form->Vertex = unevenToolpath(20);
        form->Button11->click();
        // Makes the chart lay itself out. Before that, the geometry of the legend and the plot
        // area read below would not be final.
        form->Chart1->grab();
        QChart* chart = form->Chart1->chart();
        QVERIFY(chart->legend()->isVisible());
        struct Case {
            const char* name;
            QLineSeries* series;
            QString label;
            QColor colour;
        };
        // Series2 belongs to the G tower and Series1 to the D tower, the reverse of what their
        // numbers may suggest. The colours match those asserted for the series in the toggle test.
        const Case cases[] = {{"G", form->Series2, "G tower (left)", QColor(0, 128, 0)},
                              {"D", form->Series1, "D tower (right)", QColor(255, 0, 0)}};
        const QList<QLegendMarker*> markers = chart->legend()->markers();
        // No third marker: a helper series in the chart would otherwise show up in the legend with
        // a name of its own.
        QCOMPARE(markers.size(), qsizetype(std::size(cases)));
        QStringList shown;
        for (const SceneText& t : sceneTexts(*form->Chart1))
            shown << t.text;
        for (const Case& c : cases) {
            qInfo() << c.name;
            const QList<QLegendMarker*> own = chart->legend()->markers(c.series);
            QCOMPARE(own.size(), 1);
            QVERIFY(own[0]->isVisible());
            QCOMPARE(own[0]->label(), c.label);
            QCOMPARE(c.series->color(), c.colour);
            QCOMPARE(own[0]->brush().color(), c.colour);
            // The marker knows its label, but here the text is looked for among those really
            // drawn, so a legend that is too small to show it fails.
            QVERIFY(shown.contains(c.label));
        }
        // Beside the plot, not over it.
        const QRectF legend = chart->legend()->geometry();
        // An empty rectangle intersects nothing, so without this the next check would pass for a
        // legend that has no size.
        QVERIFY(legend.isValid());
        QVERIFY2(!legend.intersects(chart->plotArea()), "the legend covers the plot");
        // The picture holds both colours in the legend's area: the marker swatches.
        const QImage picture = form->Chart1->grab().toImage();
        for (const Case& c : cases) {
            qInfo() << c.name;
            // The legend's place is known in scene coordinates while the picture has pixels of the
            // view, so it is mapped and then cut to the picture to keep the loops inside it.
            const QRect area = form->Chart1->mapFromScene(legend).boundingRect() & picture.rect();
            int found = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    found += picture.pixelColor(x, y) == c.colour ? 1 : 0;
            // As many pixels as a square of 3 by 3, so a few stray ones do not count as a swatch.
            // The colour has to match exactly, which blended edge pixels do not.
            QVERIFY2(found >= 9, qPrintable(QString::number(found)));
        }
    }

    // ---------------------------------------------------------------- File → Export G-code…

    // Each dialect of the table through the menu: the file is the dialect's program for the
    // opened cut file, named in its first line, and the summary is shown.
    void export_with_a_built_in_profile_writes_its_dialect() {
        struct Case {
            const char* machine;
            QStringList firstLines;
        };
        // The two dialects differ in how they write a comment, in brackets or after a semicolon,
        // which the first line shows.
        const Case cases[] = {
            {"linuxcnc", {"(Korvex G-code from example.cut)"}},
            {"marlin", {"; Korvex G-code from example.cut"}},
        };
        QVERIFY(std::size(cases) > 0);
        QTemporaryDir dir;
        MainWindow window(*dialogs, *help);
        window.show();
        dialogs->answers = {data("example.cut")};
        // The toolpath is loaded once and exported by each case, which also shows that an export
        // leaves it as it was.
        window.form().Button1->click();
        for (const Case& c : cases) {
            const QString out = dir.filePath(QString(c.machine) + ".ngc");
            // The chooser is answered from `machines` and the file dialog from `answers`, so the
            // two queues do not get in each other's way.
            dialogs->machines = {QString(c.machine)};
            dialogs->answers = {out};
            dialogs->messages.clear();
            window.exportAction->trigger();
            QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
            // What the chooser was offered, recorded by the fake: the built-in machines and, at
            // the end, the profile file.
            QCOMPARE(dialogs->machineChoices, machineChoices());
            QCOMPARE(dialogs->titles.last(), QString("Export G-code"));
            const QByteArray bytes = bytesOf(out);
            const QStringList lines = QString::fromUtf8(bytes).split('\n');
            QCOMPARE(lines.mid(0, c.firstLines.size()), c.firstLines);
            // The expected program is made by the core from the same toolpath, with the name of
            // the file and not its path as the source. The test therefore covers what the window
            // adds: the right machine, source and date, and the bytes as they come.
            const GcodeProgram program =
                gcodeProgram(window.form().Vertex, builtInMachine(c.machine),
                             {.source = "example.cut", .date = todayText()});
            QCOMPARE(bytes, QByteArray::fromStdString(program.text));
            QCOMPARE(dialogs->reportTitles.last(), QString("Export G-code"));
            QCOMPARE(dialogs->messages,
                     QStringList{"Written to " + out + "\n" +
                                 QString::fromStdString(gcodeSummaryText(program.summary))});
        }
    }

    // The source line names the cut file the toolpath came from, and "toolpath" otherwise.
    void export_names_the_toolpath_source() {
        QTemporaryDir dir;
        const QString out = dir.filePath("out.ngc");
        // Exports to the same file each time and reads its first line back, so each call shows the
        // source as it is at that moment. Both queues are refilled here, since each export uses up
        // its answers.
        const auto firstLine = [&] {
            dialogs->machines = {QString("linuxcnc")};
            dialogs->answers = {out};
            form->ExportGcodeClick();
            return QString::fromUtf8(bytesOf(out)).section('\n', 0, 0);
        };
        // Points put in directly have no file behind them.
        form->Vertex = {{0, 0, 0, 0, 0}, {1, 10, 10, 10, 10}};
        QCOMPARE(firstLine(), QString("(Korvex G-code from toolpath)"));
        dialogs->answers = {data("example.cut")};
        form->Button1->click();
        QCOMPARE(firstLine(), QString("(Korvex G-code from example.cut)"));
        dialogs->answers = {data("no_such_file.cut")}; // a failed open keeps the toolpath
        // The failed open changes the caption but not the toolpath, and the source has to follow
        // the toolpath.
        form->Button1->click();
        QCOMPARE(firstLine(), QString("(Korvex G-code from example.cut)"));
        dialogs->answers = {data("example_g.dxf")};
        // The import replaces the toolpath, so the name of the cut file no longer applies.
        form->Button5->click();
        QCOMPARE(firstLine(), QString("(Korvex G-code from toolpath)"));
        // The one error comes from the missing cut file; the four exports have reported none.
        QCOMPARE(dialogs->errors, QStringList{errorText("File not found")});
    }

    // The output offered is named after the work at hand with the machine's usual extension.
    void export_offers_the_works_name_with_the_machines_extension() {
        // Works on a WorkDocument directly, without a window, as the name depends on nothing but
        // the origin of the toolpath and the machine.
        struct Case {
            const char* name;
            ToolpathOrigin origin;
            const char* machine;
            QString offered;
        };
        using Kind = ToolpathOrigin::Kind;
        // What is taken off is the known ending and not just whatever follows a dot:
        // "wing_v1.2.cut" keeps its "v1.2", and "wing.korvex.toml" loses both parts. A side adds
        // "-right", while both sides add nothing. A program gets the name of the machine, so that
        // "cut.ngc" does not become "cut.ngc" again.
        const Case cases[] = {
            {"a cut file", {Kind::CutFile, "wing.cut"}, "linuxcnc", "wing.ngc"},
            {"a dot of the name's own",
             {Kind::CutFile, "wing_v1.2.cut"},
             "marlin",
             "wing_v1.2.gcode"},
            {"a saved job", {Kind::Job, "wing.korvex.toml", Side::Both}, "grblhal", "wing.nc"},
            {"one side of a job",
             {Kind::Job, "cores.toml", Side::Right},
             "marlin",
             "cores-right.gcode"},
            {"a program, never offered over itself",
             {Kind::Program, "cut.ngc"},
             "linuxcnc",
             "cut-linuxcnc.ngc"},
            {"an import", {Kind::Import, ""}, "fluidnc", "toolpath.nc"},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            WorkDocument work;
            work.replace({{0, 0, 0, 0, 0}, {1, 10, 10, 10, 10}}, c.origin);
            QCOMPARE(programName(work, builtInMachine(c.machine)), c.offered);
        }
    }

    // A job whose block holds one side loads its left side; its export offers that side's name,
    // adds the machine's extension to a name typed without one, says which side and speed in
    // its header, and names the file written in the box titled "Export G-code".
    void export_of_a_jobs_side_names_it_and_adds_the_extension() {
        QTemporaryDir dir;
        MainWindow window(*dialogs, *help);
        dialogs->answers = {example("wing_cores.toml")};
        // Presses Load and reports how the dialog ended. The cast to a reference throws if some
        // other dialog was opened, so a wrong one cannot slip through.
        dialogs->modal = [](QDialog& d) {
            dynamic_cast<JobDialog&>(d).loadButton->click();
            return d.result() == QDialog::Accepted;
        };
        window.openJobAction->trigger();
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
        // The whole job does not fit its block, so the left side was loaded, and the origin
        // remembers that for the export.
        QCOMPARE(window.work().origin().side, Side::Left);
        dialogs->machines = {QString("grblhal")};
        // A name without an extension, as a user might type it; with grblhal it has to become
        // "cores.nc".
        dialogs->answers = {dir.filePath("cores")};
        dialogs->messages.clear();
        window.exportAction->trigger();
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
        QCOMPARE(dialogs->offered.last(), QString("wing_cores-left.nc"));
        const QString written = dir.filePath("cores.nc");
        QVERIFY(QFileInfo::exists(written));
        // The name as typed must not exist beside the one with the extension.
        QVERIFY(!QFileInfo::exists(dir.filePath("cores")));
        const QStringList header = QString::fromUtf8(bytesOf(written)).split('\n').mid(0, 8);
        // The material line can be followed by hand: kerf 0.4 + 1.2 / 3 = 0.8 mm at 3 mm/s. The
        // line after these five is not checked here, and the one after that is the date.
        QCOMPARE(
            header.mid(0, 5),
            (QStringList{"(Korvex G-code from wing_cores.toml)", "(Machine: grblhal)",
                         "(Side: left)", "(Speed: 3 mm/s at the root face)",
                         "(Material: EPS 20 kg/m3, kerf 0.4 + 1.2 / speed: 0.8 mm at 3 mm/s)"}));
        QCOMPARE(header[6], "(Date: " + QString::fromStdString(todayText()) + ")");
        QCOMPARE(dialogs->reportTitles.last(), QString("Export G-code"));
        QCOMPARE(dialogs->messages.size(), 1);
        // The path shown is that of the file written, with its extension, not the name typed.
        QVERIFY2(dialogs->messages[0].startsWith("Written to " + written + "\nMoves: "),
                 qPrintable(dialogs->messages[0]));
    }

    // An import's program names the speed it was timed at and where, as the dialog set them.
    void export_of_an_import_names_its_speed() {
        QTemporaryDir dir;
        MainWindow window(*dialogs, *help);
        dialogs->modal = [](QDialog& d) {
            auto& dialog = dynamic_cast<ProfileImportDialog&>(d);
            // This drawing holds several outlines, so the import succeeds only with the layer
            // named, as import_dialog_takes_a_layer() shows.
            dialog.gFile->setText(example("fuselage_G.dxf"));
            dialog.layer->setText("CUT");
            // Typed with a final zero, to see that the header writes the number and not the text:
            // "2.5". The timing picked by index 2 is the one that follows the faster side, which
            // the header spells out.
            dialog.speed->setText("2.50");
            dialog.timing->setCurrentIndex(2);
            dialog.importButton->click();
            return d.result() == QDialog::Accepted;
        };
        window.importAction->trigger();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        dialogs->machines = {QString("linuxcnc")};
        dialogs->answers = {dir.filePath("foil.ngc")};
        window.exportAction->trigger();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        const QStringList header = QString::fromUtf8(bytesOf(dir.filePath("foil.ngc"))).split('\n');
        // No line for a side or a material follows the machine, since an import has neither; the
        // speed comes straight after it.
        QCOMPARE(header.mid(0, 3),
                 (QStringList{"(Korvex G-code from toolpath)", "(Machine: linuxcnc)",
                              "(Speed: 2.5 mm/s at the faster of XG and XD)"}));
    }

    // Errors reach a warning titled "Export G-code" through the window's one edge; no file is
    // left, an existing one keeps its bytes, and a profile that does not read is not remembered.
    void failed_exports_show_the_error_and_leave_files_alone() {
        QTemporaryDir dir;
        const QString broken = dir.filePath("broken.toml");
        // The first key is a good one and the second is unknown, so the profile is refused for
        // what it holds and not because it is missing.
        writeFile(broken, "units = \"mm\"\nno_such_key = 1\n");
        const QString old = dir.filePath("old.ngc");
        writeFile(old, "old bytes\n");
        const TVertexArray good = {{0, 0, 0, 0, 0}, {1, 10, 10, 10, 10}};
        // The second point has a time of -1, which no program can express, so the failure comes
        // after the machine and the file have been chosen.
        const TVertexArray badTime = {{0, 0, 0, 0, 0}, {-1, 10, 10, 10, 10}};
        struct Case {
            const char* name;
            TVertexArray toolpath;
            QStringList answers; // the profile file, if any, then the output
            QString message;
        };
        // Gets the expected words by making the same core call fail here, so the test does not
        // repeat texts that belong to the core.
        const auto messageOf = [](auto&& call) {
            return QString::fromStdString(test::errorOf(call));
        };
        // Ordered by where the export stops: at the file to write, at the profile file, in the
        // profile's contents, and in the toolpath itself.
        const Case cases[] = {
            {"output folder missing", good, {dir.filePath("missing/out.ngc")}, "Invalid filename"},
            {"profile file missing",
             good,
             {dir.filePath("none.toml"), dir.filePath("out.ngc")},
             messageOf([&] { readMachineProfile(dir.filePath("none.toml").toStdString()); })},
            {"broken profile", good, {broken, dir.filePath("out.ngc")}, messageOf([&] {
                 readMachineProfile(broken.toStdString());
             })},
            {"bad step over an existing file", badTime, {old}, messageOf([&] {
                 gcodeProgram(badTime, builtInMachine("linuxcnc"), {});
             })},
        };
        QVERIFY(std::size(cases) > 0);
        // Includes hidden files, so a temporary file left behind by a failed write would show up
        // in the comparison below.
        const QStringList before = filesIn(dir);
        for (const Case& c : cases) {
            form->Vertex = c.toolpath;
            dialogs->warnings.clear();
            dialogs->warningTitles.clear();
            // Two answers mean that a profile file comes first, so the chooser is answered with
            // the file choice; with one answer it is a built-in machine.
            dialogs->machines = {c.answers.size() == 2 ? kProfileFileChoice : QString("linuxcnc")};
            for (const QString& answer : c.answers)
                dialogs->answers.push_back(answer);
            form->ExportGcodeClick();
            QVERIFY2(dialogs->warnings == QStringList{c.message}, c.name);
            QVERIFY2(dialogs->warningTitles == QStringList{"Export G-code"}, c.name);
            QVERIFY2(dialogs->errors.isEmpty(), c.name);
            // Guards the expectations themselves: an empty message would match a warning that says
            // nothing.
            QVERIFY2(!c.message.isEmpty(), c.name);
            QVERIFY2(dialogs->messages.isEmpty(), c.name);
            QVERIFY2(filesIn(dir) == before, c.name);
            // The last case aims at this file, so a writer that opened it before the program was
            // complete would have emptied it.
            QVERIFY2(bytesOf(old) == "old bytes\n", c.name);
        }
        // Only the built-in profile read.
        QCOMPARE(rememberedMachine(), QString("linuxcnc"));
    }

    // Cancel at each step: no file, no message, nothing remembered, the toolpath as it was.
    void cancelled_export_changes_nothing() {
        QTemporaryDir dir;
        const QString profile = dir.filePath("cutter.toml");
        // A complete and valid profile, so that the case which gets past it stops at the output
        // dialog and not at an error.
        writeFile(profile, builtInMachineToml("linuxcnc"));
        const QString out = dir.filePath("out.ngc");
        struct Case {
            const char* name;
            std::optional<QString> machine;
            std::deque<std::optional<QString>> files;
        };
        // `machine` answers the chooser and `files` the file dialogs after it; the Cancel is the
        // last answer of each case.
        const Case cases[] = {
            {"the machine", std::nullopt, {}},
            {"the profile file", kProfileFileChoice, {std::nullopt}},
            {"the output", QString("marlin"), {std::nullopt}},
            {"the output after a profile file", kProfileFileChoice, {profile, std::nullopt}},
        };
        QVERIFY(std::size(cases) > 0);
        const TVertexArray before = {{0, 0, 0, 0, 0}, {1, 10, 10, 10, 10}};
        form->Vertex = before;
        const QStringList files = filesIn(dir);
        for (const Case& c : cases) {
            dialogs->machines = {c.machine};
            dialogs->answers = c.files;
            const qsizetype shown = dialogs->titles.size();
            form->ExportGcodeClick();
            // Answers left over would mean that the export stopped before the step the case is
            // about.
            QVERIFY2(dialogs->answers.empty(), c.name); // every dialog of the case was shown
            // The fake notes a title for each file dialog but not for the machine chooser, so the
            // list grows by exactly the number of file answers.
            QVERIFY2(dialogs->titles.size() == shown + qsizetype(c.files.size()), c.name);
            QVERIFY2(filesIn(dir) == files, c.name);
            QVERIFY2(dialogs->messages.isEmpty() && dialogs->errors.isEmpty(), c.name);
            // Choosing a machine is not enough for it to be remembered when the export is given up
            // afterwards.
            QVERIFY2(rememberedMachine().isEmpty(), c.name);
            QVERIFY2(test::rows(form->Vertex) == test::rows(before), c.name);
        }
    }

    // The machine of the last export is offered first, also by a new window; a profile file is
    // offered as the file choice with its path in the file dialog.
    void export_remembers_the_machine() {
        QTemporaryDir dir;
        const QString out = dir.filePath("out.ngc");
        const QString profile = dir.filePath("my cutter.toml");
        // A profile in a file with a blank in its name, so that the path has to survive being
        // stored and offered again.
        writeFile(profile, builtInMachineToml("grblhal"));
        form->Vertex = {{0, 0, 0, 0, 0}, {1, 10, 10, 10, 10}};
        {
            // Each window lives in a block of its own and is gone before the next one opens, so
            // what the next one knows must come from the settings.
            MainWindow window(*dialogs, *help);
            dialogs->machines = {QString("marlin")};
            dialogs->answers = {out};
            window.form().Vertex = form->Vertex;
            window.exportAction->trigger();
        }
        // The first export has nothing to offer; the empty entry shows that the settings really
        // started out cleared.
        QCOMPARE(dialogs->machineOffered, QStringList{""});
        {
            MainWindow window(*dialogs, *help);
            dialogs->machines = {kProfileFileChoice};
            dialogs->answers = {profile, out};
            window.form().Vertex = form->Vertex;
            window.exportAction->trigger();
            // A new window's output dialog offers the work's name with the machine's extension.
            QCOMPARE(dialogs->offered.last(), QString("toolpath.nc"));
        }
        // The second chooser had marlin selected, although the window that used it no longer
        // exists.
        QCOMPARE(dialogs->machineOffered.last(), QString("marlin"));
        // The program equals the one made from the profile file as read here, so the file chosen
        // was really used and not a built-in machine.
        QCOMPARE(bytesOf(out),
                 QByteArray::fromStdString(gcodeProgram(form->Vertex,
                                                        readMachineProfile(profile.toStdString()),
                                                        {.source = "toolpath", .date = todayText()})
                                               .text));
        MainWindow window(*dialogs, *help);
        dialogs->machines = {kProfileFileChoice};
        dialogs->answers = {std::nullopt};
        window.exportAction->trigger();
        // For a profile file two things are remembered: the chooser selects the file choice, and
        // the file dialog after it offers the path.
        QCOMPARE(dialogs->machineOffered.last(), kProfileFileChoice);
        QCOMPARE(dialogs->offered.last(), profile);
        QCOMPARE(dialogs->titles.last(), QString("Open machine profile"));
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
    }

    // File → Import profiles…: the menu entry builds the dialog, offering the applied speed,
    // and its Import replaces the toolpath as XG DXF and XD DXF do.
    void import_profiles_replaces_the_toolpath() {
        // Keeps the two drawings on disk until the last case is done; the paths in the table point
        // into its folder.
        ProfileFiles files;
        struct Case {
            const char* name;
            // The texts go into the dialog's fields just as a user would type them. An empty
            // `speed` leaves the field as the dialog filled it.
            QString g, d, chordG, chordD, timing, speed;
            Point2 firstG, firstD; // the trailing edge of an airfoil, else the rightmost point
        };
        // Each timing reads differently here: D runs the longer way in the second case.
        const Case cases[] = {
            {"two airfoils, XD",
             files.airfoil,
             files.airfoil,
             "100",
             "50",
             "XD",
             "",
             {100, 0},
             {50, 0}},
            {"two airfoils, faster",
             files.airfoil,
             files.airfoil,
             "50",
             "100",
             "faster",
             "4",
             {50, 0},
             {100, 0}},
            {"square, D as G", files.square, "", "0", "0", "XG", "4", {10, 0}, {10, 0}},
            // Sections typed for files; the open edge's upper end 0.105 % of the chord up.
            {"NACA sections",
             "naca:2412",
             "naca:0010:open",
             "200",
             "150",
             "XG",
             "4",
             {200, 0},
             {150, 0.00105 * 150}},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            // Replaced together with the help window, so that the counters and offers recorded
            // below belong to this case alone. The window made next uses these new ones.
            dialogs = std::make_unique<FakeDialogs>();
            help = std::make_unique<TForm2>();
            MainWindow window(*dialogs, *help);
            TForm1& f = window.form();
            // The dialog offers the speed that Set has put in force, so Set is pressed before it
            // is opened.
            f.Edit7->setText("3");
            f.Button4->click();
            f.Vertex = {{1, 2, 3, 4, 5}};
            QString offeredSpeed;
            dialogs->modal = [&](QDialog& d) {
                // A null pointer here means that another dialog came up; returning false then
                // makes the test fail at its checks and not crash.
                auto* dialog = qobject_cast<ProfileImportDialog*>(&d);
                if (!dialog)
                    return false;
                offeredSpeed = dialog->speed->text();
                dialog->gFile->setText(c.g);
                dialog->dFile->setText(c.d);
                dialog->chordG->setText(c.chordG);
                dialog->chordD->setText(c.chordD);
                dialog->timing->setCurrentText(c.timing);
                if (!c.speed.isEmpty())
                    dialog->speed->setText(c.speed);
                dialog->importButton->click();
                return d.result() == QDialog::Accepted;
            };
            window.importAction->trigger();
            // One dialog for one command, so the checks on what it offered speak about the right
            // one.
            QCOMPARE(dialogs->modalRuns, 1);
            QCOMPARE(offeredSpeed, QString("3"));
            QVERIFY(dialogs->errors.isEmpty());

            ProfileImportOptions options;
            options.chordG = readNumber(c.chordG.toStdString());
            options.chordD = readNumber(c.chordD.toStdString());
            // An empty text stands for the 3 that the form offered, so this case also shows that
            // an offer left alone is used.
            options.speed = c.speed.isEmpty() ? 3 : readNumber(c.speed.toStdString());
            options.timing = c.timing == "faster" ? StepTiming::Faster
                             : c.timing == "XD"   ? StepTiming::D
                                                  : StepTiming::G;
            // The same import made through the core with the options read from the same texts; the
            // form's toolpath must match it point by point.
            const ProfileImport expected = importProfiles(pathText(c.g), pathText(c.d), options);
            QCOMPARE(f.Vertex.size(), expected.paired.g.size());
            QVERIFY(test::rows(f.Vertex) == test::rows(expected.toolpath));
            // The first points are checked against plain numbers as well, in case both sides above
            // share a mistake. For the open section the upper edge ends 0.00105 * 150 = 0.1575 mm
            // above the chord line.
            QCOMPARE(f.Vertex[0].XG, c.firstG.x);
            QCOMPARE(f.Vertex[0].YG, c.firstG.y);
            QCOMPARE(f.Vertex[0].XD, c.firstD.x);
            QCOMPARE(f.Vertex[0].YD, c.firstD.y);
            QVERIFY(f.Button6->isEnabled() && f.Button2->isEnabled() && f.Button3->isEnabled());
        }
    }

    // A failed preview shows the core's message in place of the picture; Import then stays in
    // the dialog and the toolpath and buttons are as they were.
    void import_profiles_failures_change_nothing() {
        ProfileFiles files;
        // A path in an existing folder, so the file is what is missing.
        const QString missing = files.dir.filePath("no_such.dat");
        const std::string missingMessage =
            test::errorOf([&] { importProfiles(pathText(missing), "", {}); });
        struct Case {
            const char* name;
            QString g;
            // Points to the field that gets the bad text. It is null where the G file itself is
            // what fails, and then nothing further is typed.
            QLineEdit* ProfileImportDialog::*field;
            QString text;
            QString message;
        };
        // The message begins with the label of the field as the dialog shows it, with the bounds
        // it has to keep: a chord may be 0, a speed may not, and a corner angle lies strictly
        // between 0 and 180.
        const Case cases[] = {
            {"missing G file", missing, nullptr, "", QString::fromStdString(missingMessage)},
            {"malformed section", "naca:2412:opn", nullptr, "",
             QString("naca:2412:opn: \":opn\" is not a trailing edge: ") + kNacaForms},
            {"bad tolerance", files.airfoil, &ProfileImportDialog::tolerance, "abc",
             "Tolerance (mm): \"abc\" is not a number"},
            {"bad speed", files.airfoil, &ProfileImportDialog::speed, "fast",
             "Speed (mm/s): \"fast\" is not a number"},
            {"empty chord", files.airfoil, &ProfileImportDialog::chordD, "",
             "D chord (mm; 0: as G): \"\" is not a number"},
            {"negative chord", files.airfoil, &ProfileImportDialog::chordG, "-50",
             "G chord (mm; 0: as in the file): must be 0 or more, not -50"},
            {"zero speed", files.airfoil, &ProfileImportDialog::speed, "0",
             "Speed (mm/s): must be above 0, not 0"},
            {"flat corner", files.airfoil, &ProfileImportDialog::cornerAngle, "180",
             "Corner angle (degrees): must be between 0 and 180 degrees, not 180"},
        };
        QVERIFY(std::size(cases) > 0);
        QVERIFY(missingMessage.find("no_such.dat") != std::string::npos);
        const TVertexArray before = {{1, 2, 3, 4, 5}};
        for (const Case& c : cases) {
            qInfo() << c.name;
            form->Vertex = before;
            QString shown;
            // Starts as true, so the check for "no picture" fails if the dialog was never run.
            bool pictured = true;
            dialogs->modal = [&](QDialog& d) {
                auto& dialog = static_cast<ProfileImportDialog&>(d);
                dialog.show();
                dialog.gFile->setText(c.g);
                if (c.field)
                    (dialog.*c.field)->setText(c.text);
                dialog.previewButton->click();
                shown = dialog.message->text();
                pictured = !dialog.previewImage().isNull();
                // Import is pressed although the preview has failed; the dialog must stay open, so
                // its result is not Accepted and the form takes nothing over.
                dialog.importButton->click();
                return d.result() == QDialog::Accepted;
            };
            form->ImportProfilesClick();
            QCOMPARE(shown, c.message);
            QVERIFY(!pictured);
            QVERIFY(test::rows(form->Vertex) == test::rows(before));
            // The three buttons an import enables are still as they were at the start.
            QVERIFY(!form->Button6->isEnabled() && !form->Button2->isEnabled() &&
                    !form->Button3->isEnabled());
            QVERIFY(dialogs->errors.isEmpty());
        }
    }

    void import_profiles_cancel_changes_nothing() {
        ProfileFiles files;
        const TVertexArray before = {{1, 2, 3, 4, 5}};
        form->Vertex = before;
        QString report;
        dialogs->modal = [&](QDialog& d) {
            auto& dialog = static_cast<ProfileImportDialog&>(d);
            dialog.gFile->setText(files.airfoil);
            // The preview succeeds here, so there is an import ready in the dialog that Cancel has
            // to throw away.
            dialog.previewButton->click();
            report = dialog.message->text();
            dialog.cancelButton->click();
            return d.result() == QDialog::Accepted;
        };
        form->ImportProfilesClick();
        // Proves that the preview really read the file, with its format recognised; otherwise
        // there would have been nothing to cancel.
        QVERIFY(report.startsWith("G: " + files.airfoil + " (Selig): "));
        QVERIFY(test::rows(form->Vertex) == test::rows(before));
        QVERIFY(!form->Button6->isEnabled() && !form->Button2->isEnabled());
    }

    // The drawing's unit chosen in the dialog overrides its header, and the report says so.
    void import_profiles_units_choice() {
        QTemporaryDir dir;
        const QString square = dir.filePath("metres.dxf");
        // The square in metres by its header.
        writeFile(square, "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n6\n0\nENDSEC\n0\nSECTION\n"
                          "2\nENTITIES\n0\nLWPOLYLINE\n90\n4\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n"
                          "10\n10\n20\n10\n10\n0\n20\n10\n0\nENDSEC\n0\nEOF\n");
        // Made directly, without a window: the second argument is the speed that the form would
        // pass along.
        ProfileImportDialog dialog(*dialogs, 2);
        dialog.gFile->setText(square);
        dialog.previewButton->click();
        QVERIFY(dialog.imported().has_value());
        // The first point is the rightmost, at x = 10. By the header that is 10 m, and 10 * 1000 =
        // 10000 mm.
        QCOMPARE(dialog.imported()->toolpath.front().XG, 10000.0);
        QVERIFY(dialog.message->text().contains("metres by $INSUNITS, ×1000"));
        // The choice goes before the header, so the same 10 is now taken as millimetres, and the
        // second preview has to replace the first result.
        dialog.units->setCurrentText("mm");
        dialog.previewButton->click();
        QVERIFY(dialog.imported().has_value());
        QCOMPARE(dialog.imported()->toolpath.front().XG, 10.0);
        QVERIFY(dialog.message->text().contains("millimetres as chosen"));
    }

    // The "…" buttons fill the file fields from the file dialogs; Cancel there keeps the text.
    void import_profiles_file_buttons() {
        ProfileImportDialog dialog(*dialogs, 2);
        // Three answers for three clicks: the G file, a Cancel on the second try, and the D file.
        dialogs->answers = {"/g.dat", std::nullopt, "/d.dxf"};
        dialog.gBrowse->click();
        dialog.gBrowse->click();
        dialog.dBrowse->click();
        QCOMPARE(dialog.gFile->text(), QString("/g.dat"));
        QCOMPARE(dialog.dFile->text(), QString("/d.dxf"));
        QCOMPARE(dialogs->titles,
                 (QStringList{"Open G profile", "Open G profile", "Open D profile"}));
        // The second dialog offers the file already in the G field. The D dialog offers nothing,
        // so the two sides do not share their choice.
        QCOMPARE(dialogs->offered, (QStringList{"", "/g.dat", ""}));
    }

    // The preview: both profiles fitted, G green, D black, grey lines joining paired points,
    // and nothing else on the white.
    void import_profiles_preview_picture() {
        ProfileFiles files;
        ProfileImportDialog dialog(*dialogs, 2);
        dialog.show();
        // Nothing is drawn until a preview is asked for.
        QVERIFY(dialog.previewImage().isNull());
        dialog.gFile->setText(files.airfoil);
        dialog.dFile->setText(files.airfoil);
        dialog.chordG->setText("100");
        dialog.chordD->setText("50");
        dialog.previewButton->click();
        QVERIFY(dialog.preview->isVisible());
        const QImage image = dialog.previewImage();
        // The picture is made at the size of the widget and not scaled to it, so a line stays one
        // clean colour and the pixels can be checked exactly.
        QCOMPARE(image.size(), dialog.preview->size());
        std::map<QRgb, int> counts;
        // The widest reach of anything drawn, starting from values that the first coloured pixel
        // is sure to replace.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                ++counts[p];
                if (p != kWhite) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        QVERIFY(counts[kGreen] > 0);
        QVERIFY(counts[kBlack] > 0);
        QVERIFY(counts[kPairJoinColour] > 0);
        // White, green, black and the grey of the joins. A line drawn with smoothed edges would
        // add more shades.
        QCOMPARE(counts.size(), std::size_t{4});
        // Fitted: the G chord (the wider) spans the picture but for the margins.
        QCOMPARE(left, 8);
        QCOMPARE(right, image.width() - 1 - 8);
        // The trailing edges (G at the right margin, D at the middle) are joined in grey.
        int teY = -1;
        // Looks down the rightmost column for green, which is the trailing edge of G, and so finds
        // the row on which both trailing edges lie.
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(right, y) == kGreen)
                teY = y;
        QVERIFY(teY >= 0);
        const int middle = (left + right) / 2;
        // G is 100 wide and D 50, both starting at 0, so the trailing edge of D is halfway across.
        // A point 20 pixels to the right of it lies on the line that joins the two trailing edges,
        // with neither outline there.
        QCOMPARE(image.pixel(middle + 20, teY), kPairJoinColour);
    }

    // The job preview's two tabs draw the same things in the same colours: the flat picture's
    // legend and the 3D view's, entry by entry.
    void job_preview_tabs_share_colours() {
        const Job job = readJob(pathText(example("wing_panel.toml")));
        const JobPlan plan = planJob(job);
        std::map<std::string, Colour> flat;
        // Lines without a legend text are skipped. Several lines may share one, and emplace()
        // keeps the colour of the first.
        for (const PreviewLine& line : jobPreview(job, plan).lines)
            if (!line.legend.empty())
                flat.emplace(line.legend, line.colour);
        std::map<std::string, Colour> deep;
        for (const LegendEntry& e : sceneLegend(jobScene(job.setup, plan)))
            deep.emplace(e.label, e.colour);
        // The two views name some things differently, so each pair gives the name in the flat
        // picture and the one in the 3D legend.
        const std::pair<const char*, const char*> same[] = {
            {"block", "block"},
            {"root", "designed faces"},
            {"kerf-grown faces", "kerf-grown faces"},
            {"wire at G", "G tower path"},
            {"wire at D", "D tower path"}};
        for (const auto& [flatName, deepName] : same) {
            // Checked before the colours are compared, because `flat[...]` on a name that is not
            // there would add an entry with an empty colour, and two such entries would agree.
            QVERIFY2(flat.count(flatName) && deep.count(deepName), flatName);
            QVERIFY2(flat[flatName] == deep[deepName], flatName);
        }
    }

    // File → Open job…: the example job fills the dialog; Preview draws its plan with the
    // summary under it, and Load gives the form exactly the plan's toolpath.
    void open_job_previews_and_loads() {
        const QString path = example("wing_panel.toml");
        // The job is read and planned here as well, to have something to hold the dialog's summary
        // and toolpath against.
        const Job job = readJob(pathText(path));
        const JobPlan plan = planJob(job);
        MainWindow window(*dialogs, *help);
        TForm1& f = window.form();
        dialogs->answers = {path};
        // What the dialog shows is copied out while it is open; it is gone by the time the checks
        // are made.
        QString title, summary;
        QStringList shown;
        bool entryFields = false;
        std::optional<PictureCount> picture;
        QImage image;
        std::vector<PreviewText> texts;
        dialogs->modal = [&](QDialog& d) {
            auto& dialog = dynamic_cast<JobDialog&>(d);
            dialog.show();
            title = dialog.windowTitle();
            shown = {dialog.panelField("span")->text(),
                     dialog.machine->currentText(),
                     dialog.rootFile->text(),
                     dialog.setupChoice("cut.speed_at")->currentText(),
                     dialog.material->text(),
                     dialog.parts->item(0)->text()};
            // The entry comes from above: the point fields are not read, whatever they hold.
            entryFields = dialog.setupField("entry.safe_height")->isEnabled() &&
                          !dialog.entryTipX->isEnabled();
            dialog.entryTipX->setText("not read");
            dialog.previewButton->click();
            // Read before Load is pressed, so that it is the answer to Preview and not to the
            // planning that Load may do.
            summary = dialog.message->text();
            image = dialog.previewImage();
            picture.emplace(image);
            texts = dialog.preview->texts();
            dialog.loadButton->click();
            return d.result() == QDialog::Accepted;
        };
        window.openJobAction->trigger();
        QCOMPARE(dialogs->modalRuns, 1);
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
        QCOMPARE(title, QString("wing_panel.toml - Job"));
        QCOMPARE(shown,
                 (QStringList{"600", "linuxcnc", QString::fromStdString(panelOf(job).root.file),
                              "root", "EPS 20 kg/m3", "Part 1 – panel, left"}));
        QVERIFY(entryFields);
        // The same words the core gives for this job and plan, so the dialog neither shortens nor
        // rearranges them.
        QCOMPARE(summary, QString::fromStdString(jobSummaryText(job, plan)));

        // Block, root and tip, wires and both tower planes, and nothing else on the white.
        QVERIFY(picture);
        for (const Colour c : {kBlockColour, kDesignedFaceColour, kDesignedTipColour, kKerfColour,
                               kGPathColour, kDPathColour})
            QVERIFY(picture->counts[c] > 0);
        // The six colours above and the white of the paper.
        QCOMPARE(picture->counts.size(), std::size_t{7});
        // Each named in the legend above the outlines, the faces labelled, and a scale bar.
        QStringList written;
        for (const PreviewText& t : texts)
            written << QString::fromStdString(t.text);
        QVERIFY(!written.isEmpty());
        // The scale bar's text is the last one added. It has to be a round length, 1, 2 or 5
        // followed by zeros, such as 100 mm.
        const QString bar = written.takeLast();
        QVERIFY2(QRegularExpression("^[125]0* mm$").match(bar).hasMatch(), qPrintable(bar));
        QCOMPARE(written, (QStringList{"root", "tip", "block", "root", "tip", "kerf-grown faces",
                                       "wire at G", "wire at D"}));
        // Below this row the picture holds outlines; above it are the legend and its samples,
        // which the box measured next must leave out.
        const int legendBottom = legendBottomOf(texts);
        // Fitted with one scale between the legend and the scale bar's row: one direction spans
        // that area.
        const int areaBottom = image.height() - 1 - kPreviewMargin - kPreviewRow;
        QRect d;
        for (int y = legendBottom; y <= areaBottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != kWhite)
                    d |= QRect(x, y, 1, 1);
        // A drawing that keeps its proportions fills its area in one direction at least. Either it
        // runs from column 8 to 8 columns before the right edge, or from the legend to the scale
        // bar's row.
        QVERIFY2((d.left() == 8 && d.right() == image.width() - 9) ||
                     (d.top() == legendBottom && d.bottom() == areaBottom),
                 (integerText(d.left()) + " " + integerText(d.top()) + " " +
                  integerText(d.right()) + " " + integerText(d.bottom()))
                     .c_str());

        QVERIFY(!plan.toolpath.empty());
        // Point for point the toolpath of the plan made above: nothing is rounded or timed again
        // on the way into the form.
        QVERIFY(test::rows(f.Vertex) == test::rows(plan.toolpath));
        QVERIFY(f.Button6->isEnabled() && f.Button2->isEnabled() && f.Button3->isEnabled());
        // Loading the job is enough to remember its machine, so the next export offers it.
        QCOMPARE(rememberedMachine(), QString("linuxcnc"));

        // The program's header names the job, as korvex-cli's does.
        QTemporaryDir dir;
        const QString out = dir.filePath("job.ngc");
        dialogs->machines = {QString("linuxcnc")};
        dialogs->answers = {out};
        f.ExportGcodeClick();
        QCOMPARE(QString::fromUtf8(bytesOf(out)).section('\n', 0, 0),
                 QString("(Korvex G-code from wing_panel.toml)"));
    }

    // A text that is no number, a value the core refuses and a missing profile: the message
    // replaces the summary, naming the field by its label; the last good picture and the
    // entries stay, Load stays and the form keeps its toolpath.
    void job_dialog_errors_change_nothing() {
        const Job good = readJob(pathText(example("wing_panel.toml")));
        // Copies of the good job with one wrong value each, so that the core can be asked for the
        // message which that value causes.
        Job negative = good;
        panelOf(negative).span = -3;
        Job missing = good;
        panelOf(missing).tip.file = "/no/such/tip.dat";
        Job badCut = good;
        // The flag says that the number is a percentage of the chord; cutting off 100 % would
        // leave nothing.
        panelOf(badCut).teCut = {100, true};
        struct Case {
            const char* name;
            // Finds the field in the dialog at hand, since each case opens a new one.
            std::function<QLineEdit*(JobDialog&)> field;
            QString text;
            QString message;
        };
        const auto span = [](JobDialog& d) { return d.panelField("span"); };
        // "6OO" is spelt with the letter O, and "5 mm" has a unit where a bare number or a
        // percentage is expected. These fail when the field is read, while a span of -3 is a
        // number and is refused by the core.
        const Case cases[] = {
            {"span below 0", span, "-3", "Part 1: Span (mm): must be above 0, not -3"},
            {"span no number", span, "6OO", "Part 1: Span (mm): \"6OO\" is not a number"},
            {"empty kerf", [](JobDialog& d) { return d.setupField("material.kerf_b"); }, "",
             "Kerf b (mm²/s): \"\" is not a number"},
            {"missing tip file", [](JobDialog& d) { return d.tipFile; }, "/no/such/tip.dat",
             QString::fromStdString(test::errorOf([&] { planJob(missing); }))},
            {"edge cut no length", [](JobDialog& d) { return d.leCut; }, "5 mm",
             "Part 1: Leading edge cut: \"5 mm\" is neither a length in mm nor a percentage "
             "of the chord (\"5%\")"},
            {"edge cut the whole chord", [](JobDialog& d) { return d.teCut; }, "100 %",
             "Part 1: Trailing edge cut: must be below 100%, not 100%"},
            {"malformed section", [](JobDialog& d) { return d.rootFile; }, "naca:24x2",
             QString("Part 1: naca:24x2: \"24x2\" is not four or five digits: ") + kNacaForms},
        };
        // The core's own words, which the dialog puts in the field's.
        QCOMPARE(QString::fromStdString(test::errorOf([&] { planJob(negative); })),
                 QString("Part 1: \"span\" must be above 0, not -3"));
        QCOMPARE(QString::fromStdString(test::errorOf([&] { planJob(badCut); })),
                 QString("Part 1: \"te_cut\" must be below 100%, not 100%"));
        // The index relies on the order of the table: the fourth case is the missing tip file,
        // whose message has to name the file to be of use.
        QVERIFY(cases[3].message.contains("tip.dat"));
        const TVertexArray before = {{1, 2, 3, 4, 5}};
        for (const Case& c : cases) {
            qInfo() << c.name;
            form->Vertex = before;
            QString shown, note, entry;
            QImage first, kept;
            // `planned` starts as true and `plannedFirst` as false, each the opposite of what the
            // checks expect, so a dialog that never ran cannot pass.
            bool planned = true, plannedFirst = false;
            dialogs->modal = [&](QDialog& d) {
                auto& dialog = dynamic_cast<JobDialog&>(d);
                dialog.show();
                dialog.previewButton->click(); // a picture first, for the error to keep
                plannedFirst = dialog.planned().has_value();
                first = dialog.previewImage();
                c.field(dialog)->setText(c.text);
                // The second preview fails. The message takes the place of the summary, but the
                // picture of the first is kept and marked with a note.
                dialog.previewButton->click();
                shown = dialog.message->text();
                kept = dialog.previewImage();
                note = dialog.preview->note();
                entry = c.field(dialog)->text();
                planned = dialog.planned().has_value();
                // Load is pressed on the bad entry and must not close the dialog.
                dialog.loadButton->click();
                return d.result() == QDialog::Accepted;
            };
            dialogs->answers = {example("wing_panel.toml")};
            form->OpenJobClick();
            QVERIFY(plannedFirst);
            QCOMPARE(shown, c.message);
            QVERIFY(!first.isNull());
            // Compared pixel by pixel, with the picture taken before the bad text was typed.
            QVERIFY(kept == first);
            QCOMPARE(note, QString("Last good preview"));
            QCOMPARE(entry, c.text);
            // Although a picture is still shown, there is no plan behind it any more, which is why
            // Load has nothing to hand over.
            QVERIFY(!planned);
            QVERIFY(test::rows(form->Vertex) == test::rows(before));
            QVERIFY(!form->Button2->isEnabled() && !form->Button3->isEnabled());
            QVERIFY(dialogs->errors.isEmpty());
        }
    }

    // Every key the job file holds has its field in the dialog, explained by the key's tooltip,
    // but for the few the file alone holds (a DXF's layer, nearest point and units).
    void every_key_of_a_job_is_shown_in_the_dialog() {
        JobDialog dialog(*dialogs, defaultJob());
        QSet<QString> tips;
        // Looks through all widgets and not at the labelled fields by name, so the test needs no
        // list of its own to be kept up to date.
        for (const QWidget* w : dialog.findChildren<QWidget*>())
            if (!w->toolTip().isEmpty())
                tips.insert(w->toolTip());
        // The headings of a table are items and not widgets, so findChildren() does not see them
        // and their tooltips are added here.
        for (int c = 0; c < dialog.slotTable->columnCount(); ++c)
            tips.insert(dialog.slotTable->horizontalHeaderItem(c)->toolTip());
        const std::vector<FileKey> keys = everyFileKey();
        QVERIFY(!keys.empty());
        int shown = 0;
        for (const FileKey& key : keys) {
            // Keys marked as not in the form live in the file alone; the dialog carries their
            // values along unseen.
            if (!key.inForm)
                continue;
            ++shown;
            QVERIFY2(tips.contains(QString::fromUtf8(key.tooltip.data(),
                                                     static_cast<qsizetype>(key.tooltip.size()))),
                     qPrintable(QString::fromStdString(key.path) + " is not in the dialog"));
        }
        // If the marks were lost and no key claimed to be in the form, the loop would check
        // nothing, so more than half of the keys have to have been looked for.
        QVERIFY(shown > static_cast<int>(keys.size()) / 2);
    }

    // Save job writes what the fields say, the values the form does not show (a DXF's layer
    // and nearest point) as they were; it reads back the same, and the next Save offers the file.
    void save_job_reads_back_the_same() {
        QTemporaryDir dir;
        const QString saved = dir.filePath("my job.toml");
        Job job = readJob(pathText(example("wing_panel.toml")));
        // Neither of these has a field in the dialog. They are set to see that a save does not
        // lose what the user could not see.
        panelOf(job).root.layer = "ROOT";
        panelOf(job).tip.near = Point2{12.5, -3};
        JobDialog dialog(*dialogs, job);
        QCOMPARE(dialog.windowTitle(), QString("Job"));
        dialog.panelField("sweep")->setText("35.25");
        dialog.setupChoice("cut.speed_at")->setCurrentText("faster");
        dialog.machine->setCurrentText("marlin");
        dialog.material->setText("XPS \"blue\"");
        dialog.setupChoice("entry.from")->setCurrentText("point");
        // With the entry from a point the safe height does not apply. Its field is disabled and
        // may hold any text, which the next line puts to the test.
        QLineEdit* safeHeight = dialog.setupField("entry.safe_height");
        QVERIFY(!safeHeight->isEnabled() && dialog.entryRootY->isEnabled());
        safeHeight->setText("not read");
        dialog.entryRootX->setText("330");
        dialog.entryRootY->setText("50");
        dialog.entryTipX->setText("330");
        // Written with an exponent: the field takes it as 100, which is what `expected` holds.
        dialog.entryTipY->setText("1e2");
        // With the sign it is a share of the chord, {4, true}; the plain 6.5 below is a length in
        // mm, {6.5, false}.
        dialog.leCut->setText("4 %");
        dialog.teCut->setText("6.5");
        dialog.addSlotButton->click();
        // Item 4 is the depth because the number columns come after the choice column. The other
        // cells keep what Add slot put there, which has to agree with a default SparSlot.
        dialog.slotTable->item(0, 4)->setText("4.5"); // depth
        // Built from the job as it was read, so whatever is not changed here has to come back from
        // the dialog untouched.
        Job expected = job;
        panelOf(expected).shape.sweep = 35.25;
        panelOf(expected).leCut = {4, true};
        panelOf(expected).teCut = {6.5, false};
        panelOf(expected).slots = {SparSlot{.depth = 4.5}};
        expected.setup.speedAt = SpeedFace::Faster;
        expected.setup.machine = "marlin";
        expected.setup.material = "XPS \"blue\"";
        expected.setup.entryFrom = EntryFrom::Point;
        expected.setup.entryRoot = {330, 50};
        expected.setup.entryTip = {330, 100};
        // Checked before saving, so that a mistake in reading the fields is told apart from one in
        // writing the file.
        QCOMPARE(jobText(dialog.job()), jobText(expected));

        dialogs->answers = {saved, std::nullopt};
        dialog.saveButton->click();
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialog.message->text()));
        QCOMPARE(dialogs->titles, QStringList{"Save job"});
        QCOMPARE(jobText(readJob(pathText(saved))), jobText(expected));
        QCOMPARE(dialog.windowTitle(), QString("my job.toml - Job"));
        dialog.saveButton->click(); // offers the file; cancelled
        // The first save had nothing to offer, the second offers the file just written, and
        // cancelling it leaves that file alone.
        QCOMPARE(dialogs->offered, (QStringList{"", saved}));

        // A job the reader would refuse is not saved, nor is a file asked for.
        dialog.setupField("block.height")->setText("0");
        dialog.saveButton->click();
        // Still two dialogs: the value is checked before a name is asked for.
        QCOMPARE(dialogs->offered.size(), 2);
        QCOMPARE(dialog.message->text(), QString("Block height (mm): must be above 0, not 0"));
        // The good file from before is unharmed by the refused save.
        QCOMPARE(jobText(readJob(pathText(saved))), jobText(expected));
    }

    // File → New job…: the starting wing, of NACA sections, plans as it is; a section typed in
    // a file field is taken as one, not looked for as a file.
    void new_job_plans_from_the_starting_wing() {
        MainWindow window(*dialogs, *help);
        // Set to a word that the dialog would not show, so an empty field can be told from a
        // dialog that never ran.
        QString title, rootFile = "unset", tipFile = "unset";
        dialogs->modal = [&](QDialog& d) {
            auto& dialog = dynamic_cast<JobDialog&>(d);
            title = dialog.windowTitle();
            rootFile = dialog.rootFile->text();
            tipFile = dialog.tipFile->text();
            dialog.tipFile->setText("naca:23012:open");
            // Loaded without a preview first, so Load has to plan the job by itself.
            dialog.loadButton->click();
            return d.result() == QDialog::Accepted;
        };
        window.newJobAction->trigger();
        QCOMPARE(title, QString("Job"));
        QCOMPARE(rootFile, QString("naca:2412"));
        QCOMPARE(tipFile, QString("naca:0010"));
        // Starts from the same wing the command offers, with the tip changed as it was typed in
        // the dialog.
        Job job = starterJob("wing");
        panelOf(job).tip.file = "naca:23012:open";
        const TVertexArray expected = planJob(job).toolpath;
        QVERIFY(!expected.empty());
        QVERIFY(test::rows(window.form().Vertex) == test::rows(expected));
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
    }

    // A panel of one airfoil: the tip file left empty is the root's, as Import takes an empty D.
    void job_dialog_takes_an_empty_tip_as_the_root() {
        Job job = defaultJob();
        // The tip is left as defaultJob() has it, and the check on the field below shows that this
        // means empty.
        panelOf(job).root.file = pathText(example("root_naca2412.dat"));
        JobDialog dialog(*dialogs, job);
        QCOMPARE(dialog.tipFile->text(), QString());
        // Called directly, which does the work of the button without a dialog on the screen.
        dialog.Preview();
        QVERIFY2(dialog.planned(), qPrintable(dialog.message->text()));
        Job both = job;
        panelOf(both).tip.file = panelOf(both).root.file;
        // The plan made with an empty tip equals the plan of a job that names the root's file
        // twice.
        QVERIFY(test::rows(dialog.planned()->plan.toolpath) == test::rows(planJob(both).toolpath));
    }

    // A wing cut `both` on a block for one half: as a whole job its right halves fall outside
    // the block, so Preview at "Whole job" shows the left side and selects it; the program of
    // each side previews and loads as korvex-cli writes it.
    void job_dialog_plans_either_side() {
        // Holds two parts, which are cut for both sides but on a block that has room for one.
        const Job job = readJob(pathText(example("wing_cores.toml")));
        JobDialog dialog(*dialogs, job);
        QCOMPARE(dialog.program->currentText(), QString("Whole job"));
        dialog.Preview();
        QVERIFY2(dialog.planned(), qPrintable(dialog.message->text()));
        // The choice in the dialog moved by itself, so that what is selected and what is shown
        // agree.
        QCOMPARE(dialog.program->currentText(), QString("Left side"));
        QVERIFY2(dialog.message->text().startsWith(
                     "The block holds one side of the wing at a time: the left side is shown; "
                     "choose Right side for the other\nPart 1 \"inner\": panel\n"),
                 qPrintable(dialog.message->text()));
        // The left side as the core makes it, not the whole job with the parts outside the block
        // left out.
        QVERIFY(test::rows(dialog.planned()->plan.toolpath) ==
                test::rows(planJob(sideOfJob(job, Side::Left)).toolpath));
        // The indices of the program list: 0 is the whole job, so the sides are 1 and 2.
        const struct {
            int index;
            Side side;
        } cases[] = {{1, Side::Left}, {2, Side::Right}};
        for (const auto& c : cases) {
            dialog.program->setCurrentIndex(c.index);
            dialog.Preview();
            QVERIFY2(dialog.planned(), qPrintable(dialog.message->text()));
            const JobPlan expected = planJob(sideOfJob(job, c.side));
            // Each side holds both parts, its own half of each.
            QCOMPARE(dialog.planned()->plan.parts.size(), 2u);
            QVERIFY(test::rows(dialog.planned()->plan.toolpath) == test::rows(expected.toolpath));
        }
        // What is saved is the job itself, both halves and all.
        QVERIFY(dialog.job() == job);
    }

    // A job file that does not read goes to a warning titled "Open job", naming the file once,
    // and no dialog opens; a cancelled Open does nothing.
    void open_job_failures_show_the_error_box() {
        QTemporaryDir dir;
        const QString missing = dir.filePath("none.toml");
        const QString broken = dir.filePath("broken.toml");
        // A key without a value, which fails on the first line, so the message begins with the
        // file and ":1:".
        writeFile(broken, "machine = \n");
        const QString brokenMessage =
            QString::fromStdString(test::errorOf([&] { readJob(pathText(broken)); }));
        QVERIFY(brokenMessage.startsWith(broken + ":1:"));
        struct Case {
            std::optional<QString> answer;
            QStringList warnings;
        };
        // The last case is the Cancel, which must give no warning at all.
        const Case cases[] = {
            {missing, {missing + ": File not found"}},
            {broken, {brokenMessage}},
            // The newer commands say more than the window's Open .cut file's "Access denied".
            {dir.path(), {dir.path() + ": Is a folder, not a file"}},
            {std::nullopt, {}},
        };
        for (const Case& c : cases) {
            // New for each case, so the titles and warnings compared below are those of one
            // command.
            dialogs = std::make_unique<FakeDialogs>();
            MainWindow window(*dialogs, *help);
            window.form().Vertex = {{1, 2, 3, 4, 5}};
            dialogs->answers = {c.answer};
            window.openJobAction->trigger();
            QCOMPARE(dialogs->titles, QStringList{"Open job"});
            QCOMPARE(dialogs->warnings, c.warnings);
            // A cancelled Open has no warning and therefore no title; otherwise there is one of
            // each.
            QCOMPARE(dialogs->warningTitles,
                     c.warnings.isEmpty() ? QStringList{} : QStringList{"Open job"});
            QVERIFY(dialogs->errors.isEmpty());
            // The job dialog is not opened for a file that could not be read, not even with an
            // empty job.
            QCOMPARE(dialogs->modalRuns, 0);
            QCOMPARE(window.form().Vertex.size(), std::size_t{1});
        }
    }

    // The "…" buttons fill the profile and machine fields from their file dialogs.
    void job_dialog_file_buttons() {
        JobDialog dialog(*dialogs, defaultJob());
        // In the order of the clicks below. The machine is asked for twice, and the first of these
        // is cancelled.
        dialogs->answers = {"/r.dat", "/t.dxf", std::nullopt, "/m.toml", "/g.dxf", "/d.dat"};
        dialog.rootBrowse->click();
        dialog.tipBrowse->click();
        dialog.machineBrowse->click();
        dialog.machineBrowse->click();
        // The outlines for the G and D faces belong to a shape, so one is added before their
        // buttons are pressed. It also becomes the part that is shown.
        dialog.addShapeButton->click();
        dialog.gBrowse->click();
        dialog.dBrowse->click();
        QCOMPARE(dialog.machine->currentText(), QString("/m.toml"));
        QCOMPARE(dialogs->titles, (QStringList{"Open root profile", "Open tip profile",
                                               "Open machine profile", "Open machine profile",
                                               "Open G face outline", "Open D face outline"}));
        // The files are read from the job and not from the fields, as the panel's fields are out
        // of sight once the shape is selected.
        const Job job = dialog.job();
        QCOMPARE(job.setup.machine, std::string("/m.toml"));
        QCOMPARE(job.parts.size(), std::size_t{2});
        QCOMPARE(std::get<PanelPart>(job.parts[0].kind).root.file, std::string("/r.dat"));
        QCOMPARE(std::get<PanelPart>(job.parts[0].kind).tip.file, std::string("/t.dxf"));
        QCOMPARE(std::get<ShapePart>(job.parts[1].kind).g.file, std::string("/g.dxf"));
        QCOMPARE(std::get<ShapePart>(job.parts[1].kind).d.file, std::string("/d.dat"));
    }

    // Parts added, edited, moved, copied, mirrored and removed in the list: job() gives them in
    // the list's order, each with the edits made while it was shown, a field that does not read
    // keeps its part shown, and the file saved reads back as the same job.
    void job_dialog_edits_a_list_of_parts() {
        QTemporaryDir dir;
        // Starts with one panel, which is named "inner" below.
        JobDialog dialog(*dialogs, defaultJob());
        // A block from 25 to 625 between towers at 0 and 650: mirrored parts stay inside it.
        dialog.setupField("towers.g_tower")->setText("650");
        dialog.setupField("block.d_face")->setText("25");
        dialog.setupField("block.g_face")->setText("625");
        dialog.partName->setText("inner");
        dialog.panelField("span")->setText("500");
        dialog.rootFile->setText(example("root_naca2412.dat"));
        dialog.tipFile->setText(example("tip_naca0010.dat"));
        // Adding a part selects it, and with it the page of fields for its kind. The edits made so
        // far have to be stored with the panel at this moment.
        dialog.addShapeButton->click();
        QCOMPARE(dialog.parts->currentRow(), 1);
        QCOMPARE(dialog.partForms->currentWidget(), dialog.shapePage);
        dialog.partName->setText("fin");
        dialog.gFile->setText(example("wing_root_G.dxf"));
        dialog.dFile->setText(example("wing_tip_D.dxf"));
        dialog.shapeField("d_face")->setText("50");
        dialog.shapeField("x")->setText("380");
        // The shape moves from row 1 to row 0, so the panel is now the second part, which the
        // error message below calls "Part 2".
        dialog.upButton->click(); // the shape first
        dialog.parts->setCurrentRow(1);
        QCOMPARE(dialog.partForms->currentWidget(), dialog.panelPage);
        QCOMPARE(dialog.panelField("span")->text(), QString("500"));

        // A number that does not read keeps its part shown, the error naming both.
        dialog.panelField("span")->setText("5OO");
        // The change of row is refused, because leaving the part would lose the text that cannot
        // be stored. The list goes back to row 1.
        dialog.parts->setCurrentRow(0);
        QCOMPARE(dialog.parts->currentRow(), 1);
        QCOMPARE(dialog.message->text(),
                 QString("Part 2 \"inner\": Span (mm): \"5OO\" is not a number"));
        // Put right, after which the list can be moved through again.
        dialog.panelField("span")->setText("500");

        dialog.duplicateButton->click(); // a copy after it, shown
        QCOMPARE(dialog.parts->currentRow(), 2);
        // Acts on the copy, which is the part shown, so "inner" now exists once as a left and once
        // as a right panel.
        dialog.mirrorButton->click();
        dialog.parts->setCurrentRow(0);
        dialog.mirrorButton->click();
        // A fourth part is added only to be removed again, to see which part is shown afterwards.
        dialog.addPanelButton->click();
        QCOMPARE(dialog.parts->count(), 4);
        dialog.removeButton->click();
        // The row of the last remaining part. It cannot move further down, so the Down button is
        // disabled.
        QCOMPARE(dialog.parts->currentRow(), 2);
        QVERIFY(!dialog.downButton->isEnabled() && dialog.upButton->isEnabled());

        PanelPart inner = defaultPanel();
        inner.span = 500;
        inner.root.file = pathText(example("root_naca2412.dat"));
        inner.tip.file = pathText(example("tip_naca0010.dat"));
        // Mirroring turns a position x between the towers into 650 - x. The root at 600 comes to
        // 50, and the tip, a span of 500 further on, lies at 550 and no longer at 100.
        PanelPart right = inner; // the root at 650 - 600, facing D; the tip at 50 + 500
        right.side = Side::Right;
        right.rootFace = 50;
        // For a shape the two outlines change places: the file for G now stands on the D side and
        // the other way round, each with its face reflected in the same way.
        ShapePart fin = defaultShape(); // mirrored: the D outline at 650 - 50, the G at 650 - 600
        fin.g.file = pathText(example("wing_tip_D.dxf"));
        fin.d.file = pathText(example("wing_root_G.dxf"));
        fin.gFace = 600;
        fin.dFace = 50;
        fin.offset.x = 380;
        Job expected = defaultJob();
        expected.setup.gTower = 650;
        expected.setup.block.dFace = 25;
        expected.setup.block.gFace = 625;
        expected.parts = {{"fin", fin}, {"inner", inner}, {"inner", right}};
        const Job job = dialog.job();
        QCOMPARE(jobText(job), jobText(expected));
        // The texts are compared first because they show what differs; this comparison also covers
        // whatever the text might leave out.
        QVERIFY(job == expected);
        QStringList items;
        for (int i = 0; i < dialog.parts->count(); ++i)
            items << dialog.parts->item(i)->text();
        QCOMPARE(items, (QStringList{"Part 1 \"fin\" – shape", "Part 2 \"inner\" – panel, left",
                                     "Part 3 \"inner\" – panel, right"}));

        const QString saved = dir.filePath("two parts.toml");
        dialogs->answers = {saved};
        dialog.saveButton->click();
        QCOMPARE(dialog.message->text(), "Saved " + saved);
        QCOMPARE(jobText(readJob(pathText(saved))), jobText(expected));
        // Reads back equal as a job, not just in its text, with parts in the same order and of the
        // same kind.
        QVERIFY(readJob(pathText(saved)) == expected);

        // Opened again, the dialog shows the same parts and gives the same job.
        JobDialog again(*dialogs, readJob(pathText(saved)));
        QCOMPARE(again.parts->count(), 3);
        // The dialog neither adds nor rounds values when a saved job is opened and asked for again
        // without a change.
        QVERIFY(again.job() == expected);
    }

    // The preview draws every part's outlines where the part lies in the block: a part left out
    // of the job leaves its place without the part colour.
    void job_preview_shows_every_part() {
        Job two = defaultJob();
        // The block is 760 deep from front to back, which is the number that blueBetween() below
        // scales by.
        two.setup.block = {
            .dFace = 0, .gFace = 600, .front = 0, .back = 760, .bottom = 0, .height = 150};
        two.setup.safeHeight = 200;
        two.setup.kerfA = 3; // the wire's path clear of the part's outline
        PanelPart& panel = panelOf(two);
        panel.root.file = pathText(example("root_naca2412.dat"));
        panel.tip.file = pathText(example("tip_naca0010.dat"));
        // The panel is placed at 20 from the front and the shape at 380, far enough apart that one
        // can be looked for without meeting the other.
        panel.position = {20, 40};
        ShapePart shape = defaultShape();
        shape.g.file = pathText(example("wing_root_G.dxf"));
        shape.d.file = pathText(example("wing_tip_D.dxf"));
        shape.offset = {380, 20};
        two.parts.push_back({"fin", shape});
        // Made after both parts have been placed, so each copy differs from `two` by exactly the
        // part taken out.
        Job panelOnly = two;
        panelOnly.parts.pop_back();
        Job shapeOnly = two;
        shapeOnly.parts.erase(shapeOnly.parts.begin());
        struct Case {
            const char* name;
            // References to the jobs above, which outlive the table.
            const Job& job;
            bool panelDrawn;
            bool shapeDrawn;
        };
        const Case cases[] = {
            {"both", two, true, true},
            {"panel only", panelOnly, true, false},
            {"shape only", shapeOnly, false, true},
        };
        for (const Case& c : cases) {
            qInfo() << c.name;
            JobDialog dialog(*dialogs, c.job);
            dialog.show(); // the preview is drawn at its size on the screen
            dialog.previewButton->click();
            QVERIFY2(dialog.planned(), qPrintable(dialog.message->text()));
            const QImage image = dialog.previewImage();
            // The block's front and back, as drawn under the legend, give the scale across the
            // wire.
            const int under = legendBottomOf(dialog.preview->texts());
            // Start outside the picture, so that a preview without a block leaves `back` below
            // `front` and fails the check after the loop.
            int front = image.width(), back = -1;
            for (int y = under; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) == kBlockColour) {
                        front = std::min(front, x);
                        back = std::max(back, x);
                    }
            QVERIFY(back > front);
            // Counts pixels in the colour of the designed faces between two distances from the
            // front. A distance x is at column front + x * (back - front) / 760, so 380 is halfway
            // along the block.
            const auto blueBetween = [&](double from, double to) {
                const auto column = [&](double x) {
                    return static_cast<int>(front + x * (back - front) / 760);
                };
                int n = 0;
                for (int y = under; y < image.height(); ++y)
                    for (int x = column(from); x <= column(to); ++x)
                        n += image.pixel(x, y) == kDesignedFaceColour ? 1 : 0;
                return n;
            };
            // The panel's chords lie from 20 to 220, the shape's from 380 to 715.
            const int panelBlue = blueBetween(30, 160);
            const int shapeBlue = blueBetween(420, 620);
            // A drawn outline crosses the range in a long line and gives far more than 20 pixels.
            QCOMPARE(panelBlue > 20, c.panelDrawn);
            QCOMPARE(shapeBlue > 20, c.shapeDrawn);
            // For a part left out not even one pixel may be found, which is stricter than the
            // limit of 20.
            if (!c.panelDrawn)
                QCOMPARE(panelBlue, 0);
            if (!c.shapeDrawn)
                QCOMPARE(shapeBlue, 0);
        }
    }

    // ---------------------------------------------------------------- the window's habits

    // Each menu command's failure: a warning titled with what failed, holding the message, and
    // never the error box.
    void menu_command_failures_warn_with_their_title() {
        ProfileFiles files;
        QTemporaryDir dir;
        const QString gone = dir.filePath("gone.toml");
        // A device that never ends: no cut file at all.
        const QString notCut = "/dev/zero";
        // The core's message for the same file, so that the last case can expect its exact words.
        const QString notCutMessage = QString::fromStdString(test::errorOf([&] {
            TVertexArray v;
            readCutFile(pathText(notCut), v);
        }));
        QVERIFY(notCutMessage.endsWith(kTextTooLarge));
        // An edit that Set refuses makes the fitted draw after a load fail.
        const auto badOffset = [](MainWindow& w) { w.form().Edit5->setText("x"); };
        const auto loadJob = [](QDialog& d) {
            auto& dialog = dynamic_cast<JobDialog&>(d);
            dialog.loadButton->click();
            return d.result() == QDialog::Accepted;
        };
        struct Case {
            const char* name;
            // Takes the window as an argument, because a new one is made for each case; the
            // lambdas reach the new FakeDialogs through the member `dialogs`.
            std::function<void(MainWindow&)> run;
            QString title;
            QString message;
        };
        // The title is that of the command the user gave, even where the failure comes from the
        // drawing that follows the load.
        const Case cases[] = {
            {"export to a missing folder",
             [&](MainWindow& w) {
                 w.form().Vertex = {{0, 0, 0, 0, 0}, {1, 10, 10, 10, 10}};
                 dialogs->machines = {QString("linuxcnc")};
                 dialogs->answers = {dir.filePath("missing/out.ngc")};
                 w.exportAction->trigger();
             },
             "Export G-code", "Invalid filename"},
            {"import, then the fitted draw",
             [&](MainWindow& w) {
                 badOffset(w);
                 dialogs->modal = [&](QDialog& d) {
                     auto& dialog = dynamic_cast<ProfileImportDialog&>(d);
                     dialog.gFile->setText(files.square);
                     dialog.importButton->click();
                     return d.result() == QDialog::Accepted;
                 };
                 w.importAction->trigger();
             },
             "Import profiles", "\"x\" is an invalid integer"},
            {"new job, then the fitted draw",
             [&](MainWindow& w) {
                 badOffset(w);
                 dialogs->modal = [&](QDialog& d) {
                     auto& dialog = dynamic_cast<JobDialog&>(d);
                     dialog.rootFile->setText(example("root_naca2412.dat"));
                     dialog.tipFile->setText(example("tip_naca0010.dat"));
                     return loadJob(d);
                 };
                 w.newJobAction->trigger();
             },
             "New job", "\"x\" is an invalid integer"},
            {"open job, then the fitted draw",
             [&](MainWindow& w) {
                 badOffset(w);
                 dialogs->modal = loadJob;
                 dialogs->answers = {example("wing_panel.toml")};
                 w.openJobAction->trigger();
             },
             "Open job", "\"x\" is an invalid integer"},
            {"open a missing job",
             [&](MainWindow& w) {
                 dialogs->answers = {gone};
                 w.openJobAction->trigger();
             },
             "Open job", gone + ": File not found"},
            {"open a recent cut file that does not read",
             [&](MainWindow& w) {
                 // The same kind of file opened with the button would end in the error box; from
                 // the recent files it gets a warning like the other menu commands.
                 w.form().OpenRecent({RecentFile::Kind::CutFile, notCut});
             },
             "Open .cut file", notCutMessage},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            dialogs = std::make_unique<FakeDialogs>();
            MainWindow window(*dialogs, *help);
            c.run(window);
            // Exactly one warning with its title: a failure that is caught in two places would be
            // shown twice.
            QCOMPARE(dialogs->warningTitles, QStringList{c.title});
            QCOMPARE(dialogs->warnings, QStringList{c.message});
            QVERIFY(dialogs->errors.isEmpty());
        }
    }

    // The original buttons' commands keep the error box, also when reached through the menu.
    void original_commands_keep_the_error_box() {
        QTemporaryDir dir;
        // The folder does not exist, so the file cannot be written.
        const QString unwritable = dir.filePath("missing/out.cut");
        const QString saveMessage = QString::fromStdString(test::errorOf([&] {
            writeCutFile(pathText(unwritable), {{0, 0, 0, 0, 0}});
        }));
        // errorOf() gives this text when the call succeeds, and then the expected message would be
        // meaningless.
        QVERIFY(saveMessage != "(no error)");
        struct Case {
            const char* name;
            std::function<void(MainWindow&)> run;
            QString error;
        };
        // The first two cases lead to the same command, by its button and by the menu, and have to
        // fail in the same way.
        const Case cases[] = {
            {"Open .cut file button",
             [&](MainWindow& w) {
                 dialogs->answers = {data("no_such_file.cut")};
                 w.form().Button1->click();
             },
             errorText("File not found")},
            {"File → Open .cut file",
             [&](MainWindow& w) {
                 dialogs->answers = {data("no_such_file.cut")};
                 w.openAction->trigger();
             },
             errorText("File not found")},
            {"File → Save .cut file",
             [&](MainWindow& w) {
                 dialogs->answers = {unwritable};
                 w.saveAction->trigger();
             },
             QString::fromStdString(errorBoxText(saveMessage.toStdString()))},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            dialogs = std::make_unique<FakeDialogs>();
            MainWindow window(*dialogs, *help);
            c.run(window);
            QCOMPARE(dialogs->errors, QStringList{c.error});
            // The same failure must not also go out as a warning.
            QVERIFY(dialogs->warnings.isEmpty());
        }
    }

    // Whether the drawing area shows the whole toolpath: drawn again with the same settings on a
    // raster three times as large, moved by one area, nothing lies outside the middle third and
    // the middle holds as many pixels as the area.
    static void checkWhollyOnTheCanvas(const TForm1& f) {
        // The image has to show the raster of the form itself, or counting on `Canvas` would say
        // nothing about what is on the screen.
        QCOMPARE(f.Image1->raster(), &f.Canvas);
        const int w = f.Canvas.width(), h = f.Canvas.height();
        // Three times the width and the height, so the area lies in the middle with room of its
        // own size on all sides for whatever would be cut off.
        Raster large(3 * w, 3 * h);
        ViewSettings moved = f.Settings;
        // Offsets count from the left and from the bottom, so adding one width and one height
        // moves the drawing into the middle third.
        moved.OffsetX += w;
        moved.OffsetY += h;
        drawToolpath(large, f.Vertex, moved);
        int onCanvas = 0, inside = 0, outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                onCanvas += f.Canvas.pixel(x, y) != kWhite ? 1 : 0;
        for (int y = 0; y < 3 * h; ++y)
            for (int x = 0; x < 3 * w; ++x) {
                if (large.pixel(x, y) == kWhite)
                    continue;
                const bool middle = x >= w && x < 2 * w && y >= h && y < 2 * h;
                ++(middle ? inside : outside);
            }
        // An empty canvas would satisfy both checks below, so something has to be drawn.
        QVERIFY(onCanvas > 100);
        QCOMPARE(outside, 0);
        // As many coloured pixels in the middle as on the canvas: the area shows the drawing made
        // with the present toolpath and settings, not an older one.
        QCOMPARE(inside, onCanvas);
    }

    // After Import profiles and a job's Load: the caption names what was loaded, the new
    // toolpath is fitted and drawn wholly on the canvas, and an open speed chart shows its
    // speeds.
    void load_gives_a_fresh_fitted_window() {
        ProfileFiles files;
        // A name with a blank in it, different from the G file, so the caption for two profiles
        // can be told from that for one.
        const QString tip = files.dir.filePath("tip foil.dat");
        QVERIFY(QFile::copy(files.airfoil, tip));
        // Returns the whole command as a function for the table. The names are captured by value,
        // since the arguments are gone when the case is run.
        const auto importOf = [&](QString g, QString d) {
            return [&, g, d](MainWindow& w) {
                dialogs->modal = [&, g, d](QDialog& dlg) {
                    auto& dialog = dynamic_cast<ProfileImportDialog&>(dlg);
                    dialog.gFile->setText(g);
                    dialog.dFile->setText(d);
                    dialog.chordG->setText("100");
                    dialog.importButton->click();
                    return dlg.result() == QDialog::Accepted;
                };
                w.importAction->trigger();
            };
        };
        struct Case {
            // The caption is a full path for a job file, and bare names with their sides for an
            // import, which may have two files.
            const char* name;
            std::function<void(MainWindow&)> load;
            QString caption;
        };
        const Case cases[] = {
            {"open job",
             [&](MainWindow& w) {
                 dialogs->answers = {example("wing_panel.toml")};
                 dialogs->modal = [](QDialog& d) {
                     dynamic_cast<JobDialog&>(d).loadButton->click();
                     return d.result() == QDialog::Accepted;
                 };
                 w.openJobAction->trigger();
             },
             example("wing_panel.toml")},
            {"new job",
             [&](MainWindow& w) {
                 dialogs->modal = [](QDialog& d) {
                     auto& dialog = dynamic_cast<JobDialog&>(d);
                     dialog.rootFile->setText(example("root_naca2412.dat"));
                     dialog.tipFile->setText(example("tip_naca0010.dat"));
                     dialog.loadButton->click();
                     return d.result() == QDialog::Accepted;
                 };
                 w.newJobAction->trigger();
             },
             "New job"},
            {"import two profiles", importOf(files.airfoil, tip), "foil.dat (G), tip foil.dat (D)"},
            {"import one profile for both", importOf(files.square, ""), "square.dxf (G and D)"},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            dialogs = std::make_unique<FakeDialogs>();
            MainWindow window(*dialogs, *help);
            TForm1& f = window.form();
            // A cut file drawn at a scale that puts a new toolpath far off the canvas, and the
            // speed chart open on it.
            dialogs->answers = {data("example.cut")};
            f.Button1->click();
            // A scale of 60 with the old offsets would draw a wing mostly outside the area, so the
            // picture is right only if the load fits it anew.
            f.Edit2->setText("60");
            f.Button4->click();
            f.Button2->click();
            f.Button11->click();
            // The window is not shown in this test, so isVisible() would be false in either case.
            // isHidden() tells whether the chart itself was closed.
            QVERIFY(!f.Chart1->isHidden());
            // The example has 3 points and therefore few steps; the count serves to see that the
            // chart was filled again.
            const qsizetype oldPoints = f.Series1->count();

            c.load(window);
            QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
            QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
            QVERIFY(f.Vertex.size() > 3);
            QCOMPARE(window.windowTitle(), c.caption);
            // Done before the counting of edits below, as it also needs the settings the fit has
            // just put in force.
            checkWhollyOnTheCanvas(f);
            QCOMPARE(appliedCount(f), 11);
            // Drawing after the load enables Autoscale, as a click on Draw would.
            QVERIFY(f.Button10->isEnabled());

            const SpeedProfile speeds = speedProfile(f.Vertex);
            QVERIFY(!f.Chart1->isHidden());
            // If the new toolpath had as many steps as the old, the comparison after this one
            // could not tell a refreshed chart from a stale one.
            QVERIFY(qsizetype(speeds.d.size()) != oldPoints);
            QCOMPARE(f.Series1->count(), qsizetype(speeds.d.size()));
            QCOMPARE(f.Series2->count(), qsizetype(speeds.g.size()));
        }
    }

    // Each command's keys in the File menu, and that pressing them in the window runs it.
    void shortcuts_run_the_file_commands() {
        MainWindow window(*dialogs, *help);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // With the focus on a control of the form, the keys have to reach the menu from where the
        // user normally is.
        window.form().Button1->setFocus();
        QStringList asked; // what each key press opened
        // Notes which dialog a key opened, by its class, and closes it as cancelled so that no
        // command runs on.
        dialogs->modal = [&](QDialog& d) {
            asked << d.metaObject()->className();
            return false;
        };
        // A command may open a file dialog, the machine chooser or a dialog of its own. This gives
        // whichever it was and clears the notes for the next key.
        const auto lastAsked = [&] {
            const QString file = dialogs->titles.isEmpty() ? QString() : dialogs->titles.last();
            const QString chooser = dialogs->machineOffered.isEmpty() ? QString() : "chooser";
            dialogs->titles.clear();
            dialogs->machineOffered.clear();
            return asked.isEmpty() ? (file.isEmpty() ? chooser : file) : asked.takeLast();
        };
        struct Case {
            QAction* action;
            QKeySequence keys;
            QString opens;
        };
        // The names with "korvex::" are the class names that the meta-object reports, with their
        // namespace.
        const Case cases[] = {
            {window.openAction, QKeySequence("Ctrl+O"), "Open existing file"},
            {window.saveAction, QKeySequence("Ctrl+S"), "Save file as"},
            {window.exportAction, QKeySequence("Ctrl+E"), "chooser"},
            {window.importAction, QKeySequence("Ctrl+I"), "korvex::ProfileImportDialog"},
            {window.newJobAction, QKeySequence("Ctrl+N"), "korvex::JobDialog"},
            {window.openJobAction, QKeySequence("Ctrl+J"), "Open job"},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.keys;
            QCOMPARE(c.action->shortcut(), c.keys);
            QSignalSpy triggered(c.action, &QAction::triggered);
            QTest::keySequence(&window, c.keys);
            // Once, not twice: a key bound in two places would either fire neither or run the
            // command again.
            QCOMPARE(triggered.count(), 1);
            QCOMPARE(lastAsked(), c.opens);
        }
        QVERIFY(dialogs->errors.isEmpty() && dialogs->warnings.isEmpty());
    }

    // The list: most recent first, each file once, at most eight; the window adds what it opens
    // and saves, and the menu lists it in that order.
    void recent_files_order_and_limit() {
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 10; ++i) {
            paths << dir.filePath(QString("file %1.cut").arg(i));
            writeFile(paths.last(), "");
        }
        // Ten files for a list of eight, added from 0 to 9, so that 9 is the most recent.
        for (const QString& path : paths)
            addRecentFile(RecentFile::Kind::CutFile, path);
        addRecentFile(RecentFile::Kind::Job, paths[5]); // again: moves up, now as a job
        QList<RecentFile> expected{{RecentFile::Kind::Job, paths[5]}};
        // After the job come 9, 8, 7, 6, 4, 3 and 2, which makes eight. File 5 is not listed
        // again, and 0 and 1 have fallen off the end.
        for (int i = 9; expected.size() < kRecentFilesMax; --i)
            if (i != 5)
                expected.append({RecentFile::Kind::CutFile, paths[i]});
        QCOMPARE(recentFiles(), expected);

        // A relative name is kept absolute; the window's own commands add to the front.
        QSettings().remove("recent");
        const QString job = example("wing_panel.toml");
        MainWindow window(*dialogs, *help);
        dialogs->answers = {data("example.cut"), job};
        window.form().Button1->click();
        // The file was read, which is when it enters the list; whether the job is then loaded does
        // not matter.
        window.openJobAction->trigger(); // cancelled in the job dialog, but it was opened
        QCOMPARE(recentFiles(),
                 (QList<RecentFile>{{RecentFile::Kind::Job, job},
                                    {RecentFile::Kind::CutFile, data("example.cut")}}));
        // Called by hand, as the menu is not opened in this test.
        window.fillRecentMenu();
        QStringList items;
        for (const QAction* a : window.recentMenu->actions())
            items << a->text();
        // The number after the "&" can be pressed as a key, and the words in brackets say how the
        // file will be opened.
        QCOMPARE(items, (QStringList{"&1 " + job + " (job)",
                                     "&2 " + data("example.cut") + " (cut file)"}));
        QVERIFY(window.recentMenu->isEnabled());
        QSettings().remove("recent");
        window.fillRecentMenu();
        // With no entries the menu is greyed out and cannot be opened as an empty box.
        QVERIFY(window.recentMenu->actions().isEmpty() && !window.recentMenu->isEnabled());
    }

    // Open Recent opens a cut file as Open .cut file does and a job as Open job does; a file
    // that has gone is taken off the list with a warning.
    // File → Open program… reads a program for the machine chosen: the toolpath drawn, its report
    // in the dock beside the picture, the caption naming it, and Open Recent reopening it for the
    // same machine without asking again.
    void open_program_draws_reports_and_remembers_its_machine() {
        QTemporaryDir dir;
        const QString program = dir.filePath("other tool.ngc");
        // A small program with a heated cut and a way back: M3 turns the heat on, G4 waits, two G1
        // moves cut, and M5 turns the heat off before the last G0. The comments in both styles and
        // the percent signs have to be read over.
        writeFile(program, "%\n(written by hand)\nG21 G90 G94\nG0 X0 Y0 Z0 A0\nM3 S1000\n"
                           "G4 P1\nG1 X10 Y0 Z10 A0 F600 ; into the foam\nG1 X10 Y10 Z10 A10\n"
                           "M5\nG0 X0 Y0 Z0 A0\nM2\n%\n");
        MainWindow window(*dialogs, *help);
        window.show();
        dialogs->answers = {program};
        // The same text means different things on different machines, so the program is read for
        // the one chosen here, which the caption then shows.
        dialogs->machines = {QString("grbl-mega-5x")};
        window.openProgramAction->trigger();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        QCOMPARE(window.windowTitle(), program + " (grbl-mega-5x)");
        const TVertexArray& steps = window.form().Vertex;
        QVERIFY(steps.size() >= 5);
        // The program ends with a move back to the origin, so the last point is at 0.
        QCOMPARE(steps[steps.size() - 1].XG, 0.0);
        const std::vector<bool>& heat = window.work().origin().heatOn;
        // One flag for each point of the toolpath, so the two lists can be walked side by side.
        QCOMPARE(heat.size(), steps.size());
        QVERIFY2(!heat.back(), "the way back comes after M5");
        // Found by its object name among the children of the window.
        auto* dock = window.findChild<QDockWidget*>("programReport");
        QVERIFY(dock && dock->isVisible());
        QCOMPARE(dock->windowTitle(), "Program report: other tool.ngc");
        QVERIFY(!dock->findChild<QPlainTextEdit*>()->toPlainText().isEmpty());
        // The entry holds the machine along with the path; without it, opening the file again
        // would have to ask.
        QCOMPARE(recentFiles().value(0),
                 (RecentFile{RecentFile::Kind::Program, program, "grbl-mega-5x"}));
        // Exported for LinuxCNC it keeps its times and its heat.
        const QString converted = dir.filePath("for linuxcnc.ngc");
        dialogs->machines = {QString("linuxcnc")};
        dialogs->answers = {converted};
        window.exportAction->trigger();
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
        const MachineProfile grbl = builtInMachine("grbl-mega-5x");
        const MachineProfile linuxcnc = builtInMachine("linuxcnc");
        // Both programs are read back by the reader for their own machine and reported, so the
        // comparison is between what the machines would do and not between texts.
        const ProgramReport before =
            reportProgram(readProgramFile(program.toStdString(), grbl), grbl, std::nullopt);
        const ProgramReport after = reportProgram(
            readProgramFile(converted.toStdString(), linuxcnc), linuxcnc, std::nullopt);
        // Relative to the length of the cut, since times are written with a limited number of
        // digits and are not equal to the last one.
        QVERIFY(std::abs(after.totalTime - before.totalTime) < 1e-6 * before.totalTime);
        QVERIFY(std::abs(after.heatOnTime - before.heatOnTime) < 1e-6 * before.heatOnTime);
        // The way back is made without heat, so the heated time has to be the shorter one. If both
        // were equal, the comparison above would not show that the heat was kept.
        QVERIFY(before.heatOnTime < before.totalTime);

        // With KORVEX_UI_SHOTS set, the window and the 3D view as they look, for a person.
        if (const QString shots = qEnvironmentVariable("KORVEX_UI_SHOTS"); !shots.isEmpty()) {
            dialogs->answers = {example("wing_cores-left.ngc")};
            dialogs->machines = {QString("linuxcnc")};
            window.openProgramAction->trigger();
            window.resize(1400, 800);
            QTest::qWait(100);
            window.grab().save(shots + "/program_window.png");
            window.view3dAction->trigger();
            QTest::qWait(200);
            if (auto* view = window.findChild<View3dWindow*>())
                view->grab().save(shots + "/program_3d.png");
            window.recentMenu->clear(); // the entries below are this test's program's
            addRecentFile(RecentFile::Kind::Program, program, "grbl-mega-5x");
        }

        // The list is read from the settings again, and the program is at its head.
        window.fillRecentMenu();
        const QAction* entry = window.recentMenu->actions().value(0);
        QCOMPARE(entry->text(), "&1 " + program + " (program for grbl-mega-5x)");
        window.form().Vertex.clear();
        const qsizetype asked = dialogs->machineOffered.size();
        window.recentMenu->actions().value(0)->trigger();
        QCOMPARE(window.form().Vertex.size(), steps.size());
        // The chooser was not shown, so the machine came from the entry.
        QCOMPARE(dialogs->machineOffered.size(), asked);

        // A program it cannot read: the warning names its line; the toolpath stays.
        writeFile(program, "G21\nG1 X1 Y1 Z1 A1 F100\nG38.2 X5\n");
        dialogs->answers = {program};
        dialogs->machines = {QString("grbl-mega-5x")};
        window.openProgramAction->trigger();
        // The new text fails on its third line, G38.2, which is not a move of a cut. The two lines
        // before it are good, so a part of the program has been read by then.
        QCOMPARE(dialogs->warningTitles, QStringList{"Open program"});
        QVERIFY2(dialogs->warnings.value(0).contains("3"),
                 qPrintable(dialogs->warnings.join('\n')));
        QCOMPARE(window.form().Vertex.size(), steps.size());
    }

    void open_recent_opens_or_drops_the_file() {
        QTemporaryDir dir;
        // An "&" in a menu text marks a key to press, so the menu has to double it to show the
        // name as it is.
        const QString cut = dir.filePath("a & b.cut");
        QFile::copy(data("example.cut"), cut);
        const QString gone = dir.filePath("gone.toml");
        const QString job = example("wing_panel.toml");
        // A file that was never written stands for one that has been deleted since. It is added
        // first and therefore listed last.
        addRecentFile(RecentFile::Kind::Job, gone);
        addRecentFile(RecentFile::Kind::Job, job);
        addRecentFile(RecentFile::Kind::CutFile, cut);
        MainWindow window(*dialogs, *help);
        window.fillRecentMenu();
        const QList<QAction*> entries = window.recentMenu->actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->text(), "&1 " + dir.filePath("a && b.cut") + " (cut file)");

        // Opens through the same path as the button: the caption, the toolpath and the box with
        // the total time are the same.
        entries[0]->trigger();
        QCOMPARE(window.form().Vertex.size(), std::size_t{3});
        QCOMPARE(window.windowTitle(), cut);
        QCOMPARE(dialogs->messages, QStringList{"Total time:  45  sec"});

        QString jobTitle;
        // Closes the job dialog at once; its title is enough to know that the right file was
        // opened as a job.
        dialogs->modal = [&](QDialog& d) {
            jobTitle = d.windowTitle();
            return false;
        };
        entries[1]->trigger();
        QCOMPARE(jobTitle, QString("wing_panel.toml - Job"));
        // The dialog of Open job takes over the file, as if it had been chosen there.
        QCOMPARE(window.form().OpenJobDialog.fileName, job); // Open job offers it next

        entries[2]->trigger();
        QCOMPARE(dialogs->warningTitles, QStringList{"Open Recent"});
        QCOMPARE(dialogs->warnings,
                 QStringList{gone + " is no longer there, so it has been taken off the list."});
        // The entry that failed is gone and the others keep their order: the job was opened after
        // the cut file and is first.
        QCOMPARE(recentFiles(), (QList<RecentFile>{{RecentFile::Kind::Job, job},
                                                   {RecentFile::Kind::CutFile, cut}}));
        // No file dialog was shown in the whole test, since the entries know their files.
        QVERIFY(dialogs->titles.isEmpty() && dialogs->errors.isEmpty());
    }

    // Save job… adds ".korvex.toml" to a name without an extension, and only then; both job
    // dialogs list Korvex's jobs and any TOML file.
    void save_job_adds_the_extension() {
        QTemporaryDir dir;
        struct Case {
            QString typed, saved;
        };
        // Whatever follows the last dot of the name counts as an extension, so "wing.v2" is left
        // alone. The dot in the folder "my.jobs" does not belong to the name, so that one gets its
        // extension.
        const Case cases[] = {
            {dir.filePath("plain"), dir.filePath("plain.korvex.toml")},
            {dir.filePath("named.toml"), dir.filePath("named.toml")},
            {dir.filePath("wing.v2"), dir.filePath("wing.v2")},
            {dir.filePath("my.jobs/wing"), dir.filePath("my.jobs/wing.korvex.toml")},
        };
        // The folder has to exist before the last case can be saved into it.
        QVERIFY(QDir(dir.path()).mkdir("my.jobs"));
        const Job job = readJob(pathText(example("wing_panel.toml")));
        for (const Case& c : cases) {
            qInfo() << c.typed;
            JobDialog dialog(*dialogs, job);
            dialogs->answers = {c.typed};
            dialog.saveButton->click();
            QCOMPARE(dialog.message->text(), "Saved " + c.saved);
            // The dialog remembers the name with its extension, so the next save offers the file
            // that really exists.
            QCOMPARE(dialog.saveDialog.fileName, c.saved);
            QVERIFY(jobText(readJob(pathText(c.saved))) == jobText(job));
            QCOMPARE(recentFiles().value(0), (RecentFile{RecentFile::Kind::Job, c.saved}));
        }
        // Lists the top folder alone. The job in "my.jobs" was read back above, and no file under
        // a typed name without its extension is left here.
        QCOMPARE(filesIn(dir), (QStringList{"named.toml", "plain.korvex.toml", "wing.v2"}));
        const QString jobs = "Jobs (*.korvex.toml *.toml);;All files (*)";
        QCOMPARE(JobDialog(*dialogs, job).saveDialog.filter, jobs);
        QCOMPARE(form->OpenJobDialog.filter, jobs);
    }

    // A job that cannot be saved names the file once, before the reason.
    void save_job_failure_names_the_file() {
        QTemporaryDir dir;
        const QString typed = dir.filePath("missing/wing.toml");
        JobDialog dialog(*dialogs, readJob(pathText(example("wing_panel.toml"))));
        dialogs->answers = {typed};
        dialog.saveButton->click();
        // The path comes once, in front: it is not repeated by the words of the failure.
        QCOMPARE(dialog.message->text(), typed + ": Invalid filename");
        // Not even a temporary file remains, as hidden ones are listed too.
        QVERIFY(filesIn(dir).isEmpty());
    }

    // The import dialog offers the entries of the last import made, not of one cancelled; a new
    // job starts with the machine of the last job loaded.
    void dialogs_remember_their_entries() {
        ProfileFiles files;
        QStringList shown;
        // The entries that are kept from one import to the next. The files, the layer and the
        // speed are not among those compared.
        const auto entries = [](const ProfileImportDialog& d) {
            return QStringList{d.chordG->text(),       d.chordD->text(),
                               d.tolerance->text(),    d.minStep->text(),
                               d.units->currentText(), d.cornerAngle->text(),
                               d.timing->currentText()};
        };
        // Each differs from what the dialog starts with, in the same order as entries() lists
        // them.
        const QStringList typed{"120", "80", "0.02", "0.5", "cm", "30", "XD"};
        dialogs->modal = [&](QDialog& d) {
            auto& dialog = dynamic_cast<ProfileImportDialog&>(d);
            // Taken before anything is typed, so it is what the dialog offered.
            shown = entries(dialog);
            dialog.gFile->setText(files.airfoil);
            dialog.chordG->setText(typed[0]);
            dialog.chordD->setText(typed[1]);
            dialog.tolerance->setText(typed[2]);
            dialog.minStep->setText(typed[3]);
            dialog.units->setCurrentText(typed[4]);
            dialog.cornerAngle->setText(typed[5]);
            dialog.timing->setCurrentText(typed[6]);
            dialog.importButton->click();
            return d.result() == QDialog::Accepted;
        };
        form->ImportProfilesClick();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        const QStringList defaults = shown;
        // The typed values must not happen to be the defaults, or the check that they are offered
        // again would prove nothing.
        QVERIFY(defaults != typed);
        dialogs->modal = [&](QDialog& d) {
            auto& dialog = dynamic_cast<ProfileImportDialog&>(d);
            shown = entries(dialog);
            // Changes a field and then cancels. The third opening has to show the 120 of the
            // import that was made.
            dialog.chordG->setText("5");
            return false;
        };
        form->ImportProfilesClick();
        QCOMPARE(shown, typed);
        form->ImportProfilesClick(); // the cancelled "5" is not kept
        QCOMPARE(shown, typed);

        QString machine;
        dialogs->modal = [&](QDialog& d) {
            auto& dialog = dynamic_cast<JobDialog&>(d);
            machine = dialog.machine->currentText();
            // The file says linuxcnc, the user picks marlin and loads. It is the machine loaded
            // that counts for the next new job, not the one in the file.
            dialog.machine->setCurrentText("marlin");
            dialog.loadButton->click();
            return d.result() == QDialog::Accepted;
        };
        dialogs->answers = {example("wing_panel.toml")};
        form->OpenJobClick();
        QCOMPARE(machine, QString("linuxcnc"));
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        dialogs->modal = [&](QDialog& d) {
            machine = dynamic_cast<JobDialog&>(d).machine->currentText();
            return false;
        };
        dialogs->choices = {1}; // Discard the job loaded with its machine changed
        form->NewJobClick();
        QCOMPARE(machine, QString("marlin"));
    }

    // The real file dialog opens in the folder last chosen in a dialog of the same title when it
    // offers no file.
    void qt_file_dialog_remembers_its_folder() {
        QTemporaryDir dir, elsewhere;
        const QString chosen = dir.filePath("chosen.cut");
        const QString later = elsewhere.filePath("later.cut");
        writeFile(chosen, "");
        writeFile(later, "");
        // The real dialogs, not the fake, so each call below blocks until a queued timer answers
        // it.
        QtDialogs real;
        QString opened;
        // Queues the answer for the next file dialog: it notes the folder shown and then picks the
        // file, or cancels for an empty name. `file` is captured by value, as the call returns
        // before the timer fires.
        const auto answer = [&](const QString& file) {
            QTimer::singleShot(0, [&, file] {
                auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(box);
                opened = box->directory().absolutePath();
                if (file.isEmpty()) {
                    box->reject();
                    return;
                }
                // Selecting and accepting are two steps, as they are for a user who clicks a file
                // and then the button.
                box->selectFile(file);
                static_cast<QDialog*>(box)->accept(); // QFileDialog keeps it protected
            });
        };
        // Made without a file name, so nothing but the remembered folder can decide where it
        // opens.
        FileDialog open{FileDialog::Kind::Open, "Open existing file", {}};
        answer(chosen);
        QVERIFY(real.execute(nullptr, open));
        QCOMPARE(open.fileName, chosen);
        // Another dialog's choice moves Qt's own last folder elsewhere.
        FileDialog save{FileDialog::Kind::Save, "Save file as", {}};
        answer(later);
        QVERIFY(real.execute(nullptr, save));
        QCOMPARE(save.fileName, later);

        const QString folder = QDir(dir.path()).absolutePath();
        FileDialog again{FileDialog::Kind::Open, "Open existing file", {}};
        answer({});
        // Cancelled, because the folder in which it opened is all that is of interest.
        QVERIFY(!real.execute(nullptr, again));
        QCOMPARE(opened, folder);
        // The folders are kept by title, so the save has not moved the one for opening, and a
        // title that was not used yet has none.
        QCOMPARE(rememberedFolder("Open existing file"), folder);
        QCOMPARE(rememberedFolder("Save file as"), QDir(elsewhere.path()).absolutePath());
        QCOMPARE(rememberedFolder("Open job"), QString());
    }

    // The real warning: the icon, OK alone, the title given and the text.
    void qt_warning_box_shows_title_and_text() {
        QtDialogs real;
        // Queued before the warning is opened, which blocks until it is answered.
        const BoxSeen& seen = answerNextBox(QMessageBox::Ok);
        real.warning(nullptr, "Open job", "/a/b.toml: File not found\r\nsecond line");
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QString("Open job"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The text comes with "\r\n" and is shown with "\n", as in the error box.
        QCOMPARE(seen.text, QString("/a/b.toml: File not found\nsecond line"));
    }

    // At 1366 × 768 the client area scrolls: the form keeps its size and layout, the vertical
    // bar reaches its bottom edge; a new window is no larger than the screen.
    void small_window_scrolls_the_client_area() {
        MainWindow window(*dialogs, *help);
        // The screen without the room that panels or a dock take up, which is what a window can
        // really use.
        const QSize available = window.screen()->availableGeometry().size();
        QVERIFY2(window.width() <= available.width() && window.height() <= available.height(),
                 qPrintable(QString("%1 x %2").arg(window.width()).arg(window.height())));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        struct Case {
            QSize window;
            bool horizontal, vertical;
        };
        // The form is 1094 by 1000 below the bar. A window 1366 wide has room for it and one 1000
        // wide has not; a height of 768 or 700 is too small, while 1100 leaves enough for the form
        // and the menu bar.
        const Case cases[] = {
            {{1366, 768}, false, true},
            {{1000, 700}, true, true},
            {{1366, 1100}, false, false},
        };
        TForm1& f = window.form();
        for (const Case& c : cases) {
            qInfo() << c.window;
            window.resize(c.window);
            QTRY_COMPARE(window.size(), c.window);
            QScrollArea* area = window.clientArea;
            QTRY_COMPARE(area->verticalScrollBar()->isVisible(), c.vertical);
            QTRY_COMPARE(area->horizontalScrollBar()->isVisible(), c.horizontal);
            // The form does not shrink with its window, so the places of the controls hold at each
            // size.
            QCOMPARE(f.size(), QSize(1094, 1000));
            QCOMPARE(f.Image1->geometry(), QRect(24, 224, 1041, 705));
            // Scrolled to the end, the form's bottom right corner is in view.
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
            // The last pixel is at width - 1 and height - 1. It has to lie within the visible part
            // once both bars are at their end.
            const QPoint corner = f.mapTo(area->viewport(), QPoint(f.width() - 1, f.height() - 1));
            QVERIFY(area->viewport()->rect().contains(corner));
        }
    }

    // A value the core refuses, or a text that is no number, is named by the field's label as
    // the form shows it, the part (and slot) it belongs to in front.
    void job_dialog_names_fields_by_their_labels() {
        Job job = readJob(pathText(example("wing_panel.toml")));
        // A copy of the first part, given a name and one slot, so the job has an unnamed panel, a
        // named panel and, below, an unnamed shape as parts 1, 2 and 3.
        JobPart inner = job.parts[0];
        inner.name = "inner";
        std::get<PanelPart>(inner.kind).slots = {SparSlot{}};
        job.parts.push_back(inner);
        job.parts.push_back({"", defaultShape()});
        using Set = std::function<void(JobDialog&, const QString&)>;
        // Makes a setter for a field from the key of that field, so the table can name fields by
        // the keys of the job file.
        const auto setup = [](const char* path) {
            return Set([path](JobDialog& d, const QString& t) { d.setupField(path)->setText(t); });
        };
        const auto panel = [](const char* path) {
            return Set([path](JobDialog& d, const QString& t) { d.panelField(path)->setText(t); });
        };
        // The slot table's number columns follow its choice columns, in the slot table's order.
        const auto slot = [](int number) {
            return Set([number](JobDialog& d, const QString& t) {
                d.slotTable->item(0, static_cast<int>(slotChoices().size()) + number)->setText(t);
            });
        };
        struct Case {
            const char* name;
            // Counts from 0, while the messages count from 1: row 1 is "Part 2".
            int part; // the row shown before the field is set
            Set set;
            QString text;
            QString message;
        };
        // Covers the forms a message can take: setup fields stand without a part, parts carry
        // their number and their name if they have one, and slots add their own number between the
        // part and the label.
        const Case cases[] = {
            {"setup below its range", 0, setup("block.height"), "-3",
             "Block height (mm): must be above 0, not -3"},
            {"setup corner", 0, setup("cut.corner"), "180",
             "Corner angle (degrees): must be between 0 and 180 degrees, not 180"},
            {"setup against another value", 0, setup("block.d_face"), "1200",
             "Block D face (mm): The block's D face at 1200 lies outside the towers (0 to 1000)"},
            {"named part's span", 1, panel("span"), "-3",
             "Part 2 \"inner\": Span (mm): must be above 0, not -3"},
            {"named part's fraction", 1, panel("pivot"), "2",
             "Part 2 \"inner\": Washout pivot: must be between 0 and 1, not 2"},
            {"part's number that does not read", 1, panel("root.chord"), "abc",
             "Part 2 \"inner\": Root chord (mm): \"abc\" is not a number"},
            {"first part's span", 0, panel("span"), "0",
             "Part 1: Span (mm): must be above 0, not 0"},
            {"slot depth", 1, slot(3), "-1",
             "Part 2 \"inner\": Slot 1: Depth (mm): must be above 0, not -1"},
            {"slot width that does not read", 1, slot(2), "x",
             "Part 2 \"inner\": Slot 1: Width (mm): \"x\" is not a number"},
            {"empty root file", 0, [](JobDialog& d, const QString& t) { d.rootFile->setText(t); },
             "", "Part 1: Root file: must not be empty"},
            {"named part's empty root file", 1,
             [](JobDialog& d, const QString& t) { d.rootFile->setText(t); }, "",
             "Part 2 \"inner\": Root file: must not be empty"},
            {"empty machine", 0,
             [](JobDialog& d, const QString& t) { d.machine->setCurrentText(t); }, "",
             "Machine: must not be empty"},
            {"leading edge cut below 0", 1,
             [](JobDialog& d, const QString& t) { d.leCut->setText(t); }, "-2",
             "Part 2 \"inner\": Leading edge cut: must be 0 or more, not -2"},
            {"shape's empty G face file", 2,
             [](JobDialog& d, const QString& t) { d.gFile->setText(t); }, "",
             "Part 3: G face file: must not be empty"},
        };
        QVERIFY(std::size(cases) > 0);
        // The table reaches the columns by number, so this makes sure that number 3 is still the
        // depth.
        QCOMPARE(QString::fromStdString(std::string(slotNumbers()[3].name)), QString("depth"));
        for (const Case& c : cases) {
            qInfo() << c.name;
            JobDialog dialog(*dialogs, job);
            // Selecting the part first puts its values in the fields; the setter works on whatever
            // part is shown.
            dialog.parts->setCurrentRow(c.part);
            c.set(dialog, c.text);
            dialog.previewButton->click();
            QCOMPARE(dialog.message->text(), c.message);
            QVERIFY(!dialog.planned());
            // Save job… refuses the same value in the same words, before asking for a file.
            const qsizetype asked = dialogs->titles.size();
            dialog.saveButton->click();
            QCOMPARE(dialog.message->text(), c.message);
            // The same number of dialogs as before: the save gave up before asking for a name.
            QCOMPARE(dialogs->titles.size(), asked);
        }
    }

    // A drawing of several outlines: the window's message points at its Layer field, never at
    // a command-line option, and the layer named there takes the one outline on it.
    void import_dialog_takes_a_layer() {
        ProfileImportDialog dialog(*dialogs, 2);
        dialog.gFile->setText(example("fuselage_G.dxf"));
        // The first preview is made without a layer, and with several outlines in the drawing
        // there is no telling which one is meant.
        dialog.previewButton->click();
        QVERIFY2(dialog.message->text().endsWith("choose one with its layer in the Layer field"),
                 qPrintable(dialog.message->text()));
        // Option names begin with two dashes, so none may appear in a message for the window.
        QVERIFY(!dialog.message->text().contains("--"));
        dialog.layer->setText("CUT");
        dialog.previewButton->click();
        QVERIFY2(dialog.message->text().startsWith("G: "), qPrintable(dialog.message->text()));
        // With the layer named there is a single path to take, and the dialog now holds an import.
        QVERIFY(dialog.imported().has_value());
        QVERIFY2(dialog.message->text().contains("1 path"), qPrintable(dialog.message->text()));
    }

    // After an error the import dialog keeps the last good picture, marked, and every entry.
    void import_dialog_error_keeps_the_picture_and_entries() {
        ProfileFiles files;
        ProfileImportDialog dialog(*dialogs, 2);
        dialog.show();
        dialog.gFile->setText(files.airfoil);
        dialog.chordG->setText("100");
        dialog.previewButton->click();
        QVERIFY2(dialog.imported(), qPrintable(dialog.message->text()));
        // The picture to be kept, taken while there is no error and so no note on it.
        const QImage good = dialog.previewImage();
        QVERIFY(!good.isNull());
        QVERIFY(dialog.preview->note().isEmpty());
        // All text fields of the dialog, found once. The lists made from them before and after the
        // failed preview have the same order.
        QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
        dialog.chordG->setText("-50");
        QStringList before;
        for (const QLineEdit* e : edits)
            before << e->text();
        dialog.previewButton->click();
        QCOMPARE(dialog.message->text(),
                 QString("G chord (mm; 0: as in the file): must be 0 or more, not -50"));
        QVERIFY(!dialog.imported());
        QVERIFY(dialog.previewImage() == good);
        QCOMPARE(dialog.preview->note(), QString("Last good preview"));
        QStringList after;
        for (const QLineEdit* e : edits)
            after << e->text();
        // The bad "-50" is still there as well, so the user can correct it and does not have to
        // type it anew.
        QCOMPARE(after, before);
        // Put right, the preview is current again.
        dialog.chordG->setText("100");
        // Adds a D profile while the chord is put right, so that the new picture has to differ
        // from the one that was kept.
        dialog.dFile->setText(files.airfoil);
        dialog.chordD->setText("50");
        dialog.previewButton->click();
        QVERIFY(dialog.imported());
        QVERIFY(dialog.preview->note().isEmpty());
        QVERIFY(dialog.previewImage() != good);
    }

    // Both previews take the room their dialog is given, the picture drawn at the widget's size.
    void previews_grow_with_their_dialog() {
        ProfileFiles files;
        const Job job = readJob(pathText(example("wing_panel.toml")));
        struct Case {
            const char* name;
            // Gives back the dialog and, through the reference, the view inside it. The view
            // belongs to the dialog and must not be used after it.
            std::function<std::unique_ptr<QDialog>(OutlineView*&)> make;
        };
        const Case cases[] = {
            {"job",
             [&](OutlineView*& view) {
                 auto d = std::make_unique<JobDialog>(*dialogs, job);
                 view = d->preview;
                 // A preview is made before the dialog is shown, so there is content for the view
                 // to draw at each of its sizes.
                 d->previewButton->click();
                 return std::unique_ptr<QDialog>(std::move(d));
             }},
            {"import",
             [&](OutlineView*& view) {
                 auto d = std::make_unique<ProfileImportDialog>(*dialogs, 2);
                 view = d->preview;
                 d->gFile->setText(files.airfoil);
                 d->previewButton->click();
                 return std::unique_ptr<QDialog>(std::move(d));
             }},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            OutlineView* view = nullptr;
            const std::unique_ptr<QDialog> dialog = c.make(view);
            dialog->show();
            dialog->resize(1000, 700);
            // Lets the layout and the resize events run; until then the view would still report
            // its old size.
            QApplication::processEvents();
            const QSize small = view->size();
            QCOMPARE(view->image().size(), small);
            dialog->resize(1400, 1000);
            QApplication::processEvents();
            const QSize large = view->size();
            // The dialog grew by 400 by 300, and the view has to get a good share of it, not just
            // a few pixels.
            QVERIFY2(large.width() > small.width() + 150 && large.height() > small.height() + 50,
                     qPrintable(QString("%1 x %2 to %3 x %4")
                                    .arg(small.width())
                                    .arg(small.height())
                                    .arg(large.width())
                                    .arg(large.height())));
            // Drawn anew at the larger size; a picture that was only stretched would keep the old
            // one.
            QCOMPARE(view->image().size(), large);
        }
    }

    // The wheel zooms about the pointer, a drag moves the picture by the drag, a double click
    // fits it again.
    void preview_wheel_zoom_drag_pan_and_double_click_fit() {
        constexpr Colour red = rgb(208, 0, 0);
        // A red square in the lower left quarter of a white frame: room to zoom it in place.
        PreviewContent square;
        // The frame is drawn in white, so it widens what has to be fitted without showing up as a
        // coloured pixel.
        square.lines.push_back({{{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}, kWhite, ""});
        square.lines.push_back({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, red, ""});
        // The box around the red pixels tells where the square lies and how large it is, which is
        // all that the gestures change.
        const auto redBox = [&](const QImage& image) {
            QRect box;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) == red)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        // Qt counts a wheel in eighths of a degree, and the usual notch of 15 degrees is 120. The
        // event goes straight to the widget, with no real pointer involved.
        const auto wheel = [](QWidget& w, QPoint at, int notches) {
            QWheelEvent e(at, w.mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&w, &e);
        };
        // `held` gives the buttons still pressed, which a move needs to count as a drag: the last
        // move of the third case has none.
        const auto mouse = [](QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(&w, &e);
        };
        OutlineView view;
        view.resize(300, 200);
        view.show();
        view.setContent(square);
        const QImage fitted = view.image();
        const QRect box = redBox(fitted);
        // Large enough that the rounding by one pixel allowed below is small against the change in
        // size.
        QVERIFY(box.width() > 40);
        struct Case {
            const char* name;
            std::function<void(OutlineView&)> gesture;
            std::function<QRect()> expected; // the square's pixels after it
        };
        // A corner of the square as the place of the pointer, since it must stay where it is while
        // the square grows away from it.
        const QPoint corner = box.bottomLeft();
        const Case cases[] = {
            {"wheel up at the bottom-left corner", [&](OutlineView& v) { wheel(v, corner, 1); },
             [&] {
                 // One notch enlarges by 1.2. The distance between the outer pixels is one less
                 // than the width, so that is what is scaled, and one is added again for the
                 // rectangle.
                 const int side = static_cast<int>(std::lround((box.width() - 1) * 1.2));
                 return QRect(corner.x(), corner.y() - side, side + 1, side + 1);
             }},
            {"two notches down at the middle", [&](OutlineView& v) { wheel(v, box.center(), -2); },
             [&] {
                 // Two notches down shrink by 1.2 * 1.2 = 1.44. An edge moves towards the pointer
                 // c by that factor: its new place is c - f * (c - left).
                 const double f = 1 / 1.44;
                 const int side = static_cast<int>(std::lround((box.width() - 1) * f));
                 const int left = static_cast<int>(
                     std::lround(box.center().x() - f * (box.center().x() - box.left())));
                 const int top = static_cast<int>(
                     std::lround(box.center().y() - f * (box.center().y() - box.top())));
                 return QRect(left, top, side + 1, side + 1);
             }},
            {"drag by 30 right and 10 up",
             [&](OutlineView& v) {
                 // From (100, 100) over (120, 95) to (130, 90), so the moves have to add up to 30
                 // and -10 and must not be counted twice.
                 mouse(v, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
                 mouse(v, QEvent::MouseMove, {120, 95}, Qt::LeftButton);
                 mouse(v, QEvent::MouseMove, {130, 90}, Qt::LeftButton);
                 mouse(v, QEvent::MouseButtonRelease, {130, 90}, Qt::NoButton);
                 mouse(v, QEvent::MouseMove, {200, 20}, Qt::NoButton); // released: no move
             },
             [&] { return box.translated(30, -10); }},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            c.gesture(view);
            const QRect moved = redBox(view.image());
            const QRect expected = c.expected();
            // Each edge may be off by one pixel, as the picture is drawn from exact positions and
            // the expected box was rounded once already.
            QVERIFY2(std::abs(moved.left() - expected.left()) <= 1 &&
                         std::abs(moved.right() - expected.right()) <= 1 &&
                         std::abs(moved.top() - expected.top()) <= 1 &&
                         std::abs(moved.bottom() - expected.bottom()) <= 1,
                     qPrintable(QString("%1 %2 %3 %4, expected %5 %6 %7 %8")
                                    .arg(moved.left())
                                    .arg(moved.top())
                                    .arg(moved.right())
                                    .arg(moved.bottom())
                                    .arg(expected.left())
                                    .arg(expected.top())
                                    .arg(expected.right())
                                    .arg(expected.bottom())));
            // The gesture has changed the stored view and not just the picture, so the double
            // click has something to put back.
            QVERIFY(!(view.view() == PreviewView{}));
            mouse(view, QEvent::MouseButtonDblClick, {5, 5}, Qt::LeftButton);
            // Ends the double click, so that the next case does not start with a button that still
            // counts as pressed.
            mouse(view, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
            QVERIFY(view.view() == PreviewView{});
            // The very picture of the start, which also gives the next case the same starting
            // point.
            QVERIFY(view.image() == fitted);
        }
    }

    void error_box_text_and_cancel() {
        QCOMPARE(QString::fromStdString(errorBoxText("File not found")),
                 QString("File not found.\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                         "Press Cancel to kill the program."));
        // A message that ends with a full stop does not get a second one. The first 17 characters
        // are its 16 and the "\r" of the line break after it.
        QCOMPARE(QString::fromStdString(errorBoxText("Ends with a dot.")).left(17),
                 QString("Ends with a dot.\r"));
        // The fake answers Cancel, and in place of ending the program it throws, which the test
        // can catch.
        dialogs->errorAnswer = false;
        form->Edit2->setText("bad");
        bool terminated = false;
        try {
            // Called directly and not through a click, so that the exception does not have to pass
            // through Qt's event handling.
            form->Button4Click();
        } catch (const FakeDialogs::Terminated&) {
            terminated = true;
        }
        QVERIFY(terminated);
    }

    void application_title_drops_the_extension() {
        // The folder goes and so does the last extension: "korvex.x86_64.exe" loses just ".exe". A
        // dot at the start of a name begins no extension, and one in a folder's name does not
        // count.
        const std::pair<QString, QString> cases[] = {
            {"/usr/bin/korvex", "korvex"},
            {"build/korvex.bin", "korvex"},
            {"korvex.x86_64.exe", "korvex.x86_64"},
            {"/opt/.korvex", ".korvex"},
            {"./k.o/korvex", "korvex"},
        };
        for (const auto& [path, title] : cases)
            QCOMPARE(applicationTitle(path), title);
    }

    // The real error box: icon, buttons, title and text.
    void qt_error_box_shows_the_text() {
        // The box takes its title from the name of the application, so it is set here to a known
        // one.
        QApplication::setApplicationName("korvex");
        QtDialogs real;
        const BoxSeen& seen = answerNextBox(QMessageBox::Cancel);
        const bool ok = real.error(nullptr, errorText("File not found"));
        // False stands for Cancel, which is the answer that ends the program.
        QVERIFY(!ok);
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QString("korvex"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // The message itself is joined with "\r\n"; the box shows plain line breaks.
        QCOMPARE(seen.text,
                 QString("File not found.\n\nPress OK to ignore and risk data corruption.\n"
                         "Press Cancel to kill the program."));
    }

    // The real machine chooser: a fixed list with the current choice selected; OK gives the
    // selected one, Cancel nothing.
    void qt_machine_chooser_offers_the_choices() {
        QtDialogs real;
        const QStringList choices{"linuxcnc", "marlin", kProfileFileChoice};
        QStringList items;
        QString selected;
        bool editable = true;
        // Queues the answer for the next chooser: it notes what the box offers, selects an entry
        // and presses the given button.
        const auto answer = [&](int index, QDialogButtonBox::StandardButton button) {
            QTimer::singleShot(0, [&, index, button] {
                auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                QVERIFY(box);
                auto* combo = box->findChild<QComboBox*>();
                QVERIFY(combo);
                // The lambda runs twice in this test, so the entries of the first box are dropped.
                items.clear();
                for (int i = 0; i < combo->count(); ++i)
                    items << combo->itemText(i);
                // Read before another entry is selected, as this is the choice the box opened
                // with.
                selected = combo->currentText();
                editable = combo->isEditable();
                combo->setCurrentIndex(index);
                box->findChild<QDialogButtonBox*>()->button(button)->click();
            });
        };
        answer(1, QDialogButtonBox::Ok);
        // Opens with the last entry selected, and the answer picks index 1, so "marlin" can only
        // come from the user's choice.
        QCOMPARE(real.chooseMachine(nullptr, choices, kProfileFileChoice), QString("marlin"));
        QCOMPARE(items, choices);
        QCOMPARE(selected, kProfileFileChoice);
        QVERIFY(!editable);
        answer(0, QDialogButtonBox::Cancel);
        // The first entry was selected before Cancel was pressed, and still nothing is returned.
        QCOMPARE(real.chooseMachine(nullptr, choices, "marlin"), std::nullopt);
        QCOMPARE(selected, QString("marlin"));
    }

    // The real modal run: true only when the dialog is accepted.
    void qt_run_modal_answers_the_dialog() {
        ProfileFiles files;
        QtDialogs real;
        ProfileImportDialog dialog(real, 2);
        dialog.gFile->setText(files.airfoil);
        // Cancel first, then Import, on the same dialog, so a result left over from the first run
        // would be noticed in the second.
        for (QPushButton* button : {dialog.cancelButton, dialog.importButton}) {
            QTimer::singleShot(0, [button] { button->click(); });
            QCOMPARE(real.runModal(dialog), button == dialog.importButton);
        }
        // The import was made by the second run and stays in the dialog after it has closed, where
        // the caller fetches it.
        QVERIFY(dialog.imported().has_value());
    }

    void help_window_shows_once_and_hides_on_clicks() {
        form->Button8->click();
        QVERIFY(help->isVisible());
        QCOMPARE(help->size(), QSize(800, 885));
        // Without a frame there is no button to close it, which is why it hides on a click.
        QVERIFY(help->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(help->palette().color(QPalette::Window), QColor(37, 64, 143));
        form->Button8->click();
        // A second click on Help leaves it open and does not toggle it.
        QVERIFY(help->isVisible());

        // Logo and title do nothing; background, picture and text hide.
        QTest::mouseClick(help->Image2, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(help->Label1, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(help->isVisible());
        // A place near the corner, where no picture or text covers the window.
        QTest::mouseClick(help.get(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!help->isVisible());
        form->Button8->click();
        QTest::mouseClick(help->Image1, Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(!help->isVisible());
        form->Button8->click();
        // A text area takes its mouse events on its viewport, so the click has to be sent there.
        QTest::mouseClick(help->Memo1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!help->isVisible());
        // Closing the main window ends the program even while this one is shown.
        QVERIFY(!help->testAttribute(Qt::WA_QuitOnClose));
        // Commands still work while it is shown.
        form->Button8->click();
        form->Edit2->setText("3");
        form->Button4->click();
        // The help window does not block the form: Set still works while it is open.
        QCOMPARE(form->Settings.Scale, 3.0);
    }

    void help_window_content() {
        QVERIFY(help->Memo1 == nullptr); // the content is made when first shown
        form->Button8->click();
        const QStringList lines = help->Memo1->toPlainText().split('\n');
        // The first line and the last are compared in full and a few in between by their ends,
        // with their odd wording and blanks, as the text has to stay as it is.
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines[0], QString("Open .cut  file: .The program opens the selected .cut file."));
        QVERIFY(lines[2].endsWith("number of "));
        QCOMPARE(lines[5], QString("Save: the opened DXF files are saved in .cut format "));
        // Two empty lines separate the parts of the text.
        QVERIFY(lines[7].isEmpty() && lines[8].isEmpty());
        QCOMPARE(
            lines[13],
            QString(
                "XD Offset,YD Offset: az XD the relative offset of the drawing compared to XG."));
        QVERIFY(help->Memo1->isReadOnly());
        QCOMPARE(help->Memo1->geometry(), QRect(50, 150, 700, 226));
        QCOMPARE(help->Image1->geometry(), QRect(50, 416, 700, 415));
        QCOMPARE(help->Image1->pixmap().size(), QSize(700, 415));
        QCOMPARE(help->Image2->geometry(), QRect(50, 50, 400, 50));
        // The logo is 212 wide in a label of 400, so it is shown at its own size and not
        // stretched.
        QCOMPARE(help->Image2->pixmap().size(), QSize(212, 50));
        QCOMPARE(help->Label1->text(), QString("HELP"));
        QVERIFY(help->Label1->font().bold());
        QCOMPARE(help->Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
        // The title keeps to the room of one line, with 2 pixels to spare for differences between
        // fonts.
        QVERIFY(help->Label1->height() <= 40 + 2);
    }

    // ---------------------------------------------------------------- Help → Korvex guide

    // The menu entry and F1 show the one guide window, with the page in it.
    void guide_opens_from_the_help_menu_and_f1() {
        // Both ways are run through the same checks. Each gets the window and the action and uses
        // the one it needs.
        struct Case {
            const char* name;
            std::function<void(MainWindow&, QAction&)> open;
        };
        const Case cases[] = {{"Help menu", [](MainWindow&, QAction& guide) { guide.trigger(); }},
                              {"F1", [](MainWindow& window, QAction&) {
                                   window.activateWindow();
                                   // A shortcut is matched in the active window alone, so the key
                                   // must wait until the window system has made it so.
                                   QVERIFY(QTest::qWaitForWindowActive(&window));
                                   QTest::keyClick(&window.form(), Qt::Key_F1);
                               }}};
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            MainWindow window(*dialogs, *help);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QList<QAction*> menus = window.menuBar()->actions();
            QCOMPARE(menus.size(), 4);
            QCOMPARE(menus.back()->text(), QString("&Help"));
            const QList<QAction*> items = menus.back()->menu()->actions();
            QCOMPARE(items.size(), 1);
            QAction& guide = *items[0];
            QCOMPARE(guide.text(), QString("Korvex &guide"));
            QCOMPARE(guide.shortcut(), QKeySequence(Qt::Key_F1));
            QVERIFY(window.findChild<GuideWindow*>() == nullptr); // made when first asked for

            // Twice, because the first time makes the window and the second has to find the one
            // that was closed and show it again.
            for (int time = 0; time < 2; ++time) {
                c.open(window, guide);
                const QList<GuideWindow*> shown = window.findChildren<GuideWindow*>();
                QCOMPARE(shown.size(), 1); // asked again, the same window comes forward
                QVERIFY(shown[0]->isVisible());
                // A child of the main window, as findChildren() shows, yet a window of its own
                // that can be moved beside it.
                QVERIFY(shown[0]->isWindow());
                QCOMPARE(shown[0]->windowTitle(), QString("Korvex guide"));
                // The length shows that the page was really loaded and is not just a title or a
                // message that it is missing.
                QVERIFY(shown[0]->browser->toPlainText().size() > 2000);
                shown[0]->close();
            }
            // Both are about help, and F1 must not open the wrong one.
            QVERIFY(!help->isVisible()); // the form's own help window stays apart
        }
    }

    // The page has its sections, and a click on each link of its contents brings that
    // section's heading to the top; every link leads to a target on the page.
    void guide_sections_and_links_navigate() {
        // Opened on the form directly, without a menu, as the test is about the page.
        GuideWindow& guide = showGuide(*form);
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        QTextBrowser& browser = *guide.browser;
        QStringList headings;
        // Level 2 marks the sections; the title of the page has another level and is not in the
        // list.
        for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next())
            if (b.blockFormat().headingLevel() == 2)
                headings << b.text().trimmed();
        QCOMPARE(headings, (QStringList{"1. A first cut: the example wing panel",
                                        "2. Importing profiles", "3. Jobs: a setup and its parts",
                                        "4. Panels: sheeting, slots and edge cuts", "5. Shapes",
                                        "6. Both sides of a wing", "7. Seeing the cut in 3D",
                                        "8. Exporting G-code", "9. Driving the machine",
                                        "10. Machines and acceleration", "11. The example files"}));
        const QString text = browser.toPlainText();
        // One fact from several of the sections, so a page with its headings but without its text
        // would fail.
        for (const char* fact : {"korvex-cli job JOB.toml -o OUT.ngc --each-side", "grbl-mega-5x",
                                 "Lednicer", "wing_cores.toml", "[acceleration]"})
            QVERIFY2(text.contains(fact), fact);

        const GuideAnchors anchors = guideAnchors(*browser.document());
        // Eleven links in the contents and at least one back from each of the eleven sections.
        QVERIFY(anchors.links.size() >= 11 + 11); // the contents, and a way back from each section
        for (const auto& [href, position] : anchors.links) {
            QVERIFY2(href.startsWith('#'), qPrintable(href));
            // The targets are stored without the "#" that a link carries in front.
            QVERIFY2(anchors.targets.count(href.mid(1)) == 1, qPrintable(href));
        }
        // The contents' links from the top of the page, then the last way back from its end.
        QScrollBar& bar = *browser.verticalScrollBar();
        // On a page that fits the view nothing would scroll, and the checks on the position below
        // would be empty.
        QVERIFY(bar.maximum() > browser.viewport()->height()); // the page is longer than the view
        // The contents come first on the page, so the first eleven links are theirs.
        QList<std::pair<QString, int>> clicked = anchors.links.mid(0, 11);
        clicked << anchors.links.last();
        QCOMPARE(clicked.last().first, QString("#contents"));
        for (const auto& [href, position] : clicked) {
            qInfo() << href;
            QTextCursor link(browser.document());
            link.setPosition(position);
            // Starts at the end away from the target: a link back to the contents is clicked at
            // the bottom and the others at the top. The page therefore has to move.
            bar.setValue(href == "#contents" ? bar.maximum() : 0);
            browser.setTextCursor(link);
            // Some links of the contents may lie below the first view, so the page is scrolled
            // just far enough to click them.
            browser.ensureCursorVisible();
            const int before = bar.value();
            // Taken after scrolling, since cursorRect() gives coordinates of the viewport as it
            // stands.
            const QPoint at = browser.cursorRect(link).center();
            QVERIFY(browser.viewport()->rect().contains(at));
            QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(browser.source().fragment(), href.mid(1));
            QVERIFY(bar.value() != before);
            // The target's line at the top of the view, or as near as the page's end allows.
            QTextCursor target(browser.document());
            target.setPosition(anchors.targets.at(href.mid(1)));
            const QRect line = browser.cursorRect(target);
            // The heading may lie up to 24 pixels below the upper edge, which leaves room for its
            // margin. The last sections are too short to be scrolled to the top, and there the bar
            // is at its end.
            QVERIFY2((line.top() >= 0 && line.top() <= 24) || bar.value() == bar.maximum(),
                     qPrintable(QString::number(line.top())));
            QVERIFY(browser.viewport()->rect().contains(line.center()));
        }
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the class. The line after
// it pulls in the code that moc makes for the Q_OBJECT class, because that class is defined in
// this .cpp and not in a header.
QTEST_MAIN(UiTest)
#include "ui_test.moc"

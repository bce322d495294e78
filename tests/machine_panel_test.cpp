// Machine → Connect… on the offscreen platform: the real panel driven through a fake grbl
// controller with a 128-byte receive buffer, from connecting to streaming, pausing, stopping
// and failing.
#include "fake_dialogs.h"
#include "machine/gcode_writer.h"
#include "machine/grbl_reports.h"
#include "machine/program_lines.h"
#include "machine/stream_engine.h"
#include "model/number_text.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/machine_panel.h"
#include "ui/main_window.h"
#include "ui/scene_view.h"
#include "ui/serial_link.h"
#include "ui/view3d_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <memory>

using namespace korvex;
using korvex::test::data;
using korvex::test::FakeDialogs;

namespace {

const char* const kMachine = "grbl-mega-5x";
const QByteArray kBanner = "\r\nGrbl 1.1h ['$' for help]\r\n";

// grbl as the panel meets it: real-time bytes answered at once, lines from a 128-byte buffer
// answered when the event loop next runs, so the panel fills the buffer before any ok comes.
class FakeGrbl : public SerialLink {
  public:
    using SerialLink::SerialLink;

    std::optional<QString> refusal; // what open() answers
    QString openedPort;
    qint32 openedBaud = 0;
    QByteArray got;              // every byte written to the controller
    QStringList lines;           // each line it took, in order
    std::size_t mostHeld = 0;    // the most bytes of lines it held unanswered
    bool overflowed = false;     // more than its buffer holds
    QByteArray state = "Idle";   // what its status reports say
    QByteArray mpos = "0,0,0,0"; // and where they say the axes are
    QString errorOn;             // a line answered with error:20
    bool mute = false;           // answers nothing: a controller that has hung
    bool muteAfterError = false; // after its error, takes lines and answers none
    bool banner = true;          // a reset prints its banner, which says the heat is off
    int noise = 0;               // lines of noise to send with its first answers
    int answerDelayMs = 0;       // how long the lines it holds wait for their answers

    std::optional<QString> open(const QString& port, qint32 baud) override {
        openedPort = port;
        openedBaud = baud;
        return refusal;
    }
    void close() override {}
    void write(const QByteArray& bytes) override {
        got += bytes;
        if (mute)
            return;
        for (const char c : bytes) {
            if (c == '?') {
                out += "<" + state + "|MPos:" + mpos + "|FS:0,0|WCO:0,0,0,0>\r\n";
            } else if (c == '!') {
                state = "Hold:0";
            } else if (c == '~') {
                state = "Idle";
            } else if (c == char(0x18)) {
                held = 0;
                waiting.clear();
                partial.clear();
                state = "Idle";
                if (banner)
                    out += kBanner;
            } else if (c == char(0x9E)) {
                // spindle stop in a hold: nothing to answer
            } else {
                // grbl's ring buffer holds one byte less than its size.
                if (++held > 127)
                    overflowed = true;
                mostHeld = std::max(mostHeld, held);
                partial += c;
                if (c == '\n') {
                    waiting.push_back(partial);
                    partial.clear();
                }
            }
        }
        QTimer::singleShot(answerDelayMs, this, [this] { answer(); });
    }

  private:
    void answer() {
        while (!waiting.empty()) {
            const QString line = QString::fromLatin1(waiting.front()).trimmed();
            held -= std::size_t(waiting.front().size());
            waiting.pop_front();
            lines << line;
            if (quiet)
                continue;
            for (; noise > 0; --noise)
                out += "garbage " + QByteArray::number(noise) + "\r\n";
            if (line == "$I") {
                out += "[OPT:V,15,128]\r\nok\r\n";
            } else if (!errorOn.isEmpty() && line == errorOn) {
                out += "error:20\r\n";
                quiet = muteAfterError;
            } else {
                out += "ok\r\n";
            }
        }
        if (!out.isEmpty())
            Q_EMIT received(std::exchange(out, {}));
    }

    bool quiet = false;
    std::size_t held = 0;
    std::deque<QByteArray> waiting;
    QByteArray partial;
    QByteArray out;
};

} // namespace

class MachinePanelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm2> help;
    std::unique_ptr<MainWindow> window;
    MachinePanel* panel = nullptr;
    FakeGrbl* grbl = nullptr;

    TForm1& form() { return window->form(); }
    const StreamEngine& engine() { return *panel->engine(); }

    void openPanel() {
        window->connectAction->trigger();
        panel = window->findChild<MachinePanel*>();
        QVERIFY(panel);
        grbl = new FakeGrbl;
        panel->setLink(grbl);
    }
    void connectPanel(const char* machine = kMachine) {
        panel->port->setCurrentText("ttyFAKE");
        panel->machine->setCurrentIndex(panel->machine->findData(QString(machine)));
        panel->connectButton->click();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(engine().idle(), 10000);
    }
    void loadExample(const QString& path = data("example.cut")) {
        dialogs->answers = {path};
        form().Button1->click();
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
        QVERIFY(!form().Vertex.empty());
    }
    std::vector<ProgramLine> exampleLines() {
        const MachineProfile profile = builtInMachine(kMachine);
        return programLines(gcodeProgram(form().Vertex, profile, {}).text, profile);
    }
    // With KORVEX_PANEL_SHOTS set, the panel as it looks now, for a person to judge.
    void look(const char* name) {
        const QString folder = qEnvironmentVariable("KORVEX_PANEL_SHOTS");
        if (folder.isEmpty())
            return;
        QTest::qWait(100); // the window's new size and heights, as the event loop gives them
        panel->grab().save(folder + "/" + name + ".png");
    }
    // What went to the controller since `from`, without the status queries.
    QByteArray sentSince(qsizetype from) {
        QByteArray bytes = grbl->got.mid(from);
        bytes.replace('?', QByteArray());
        return bytes;
    }

  private Q_SLOTS:
    void initTestCase() { korvex::test::useTestSettings("korvex_machine_panel_tests"); }
    void init() {
        QSettings().clear();
        dialogs = std::make_unique<FakeDialogs>();
        help = std::make_unique<TForm2>();
        window = std::make_unique<MainWindow>(*dialogs, *help);
        window->show();
        openPanel();
    }
    void cleanup() {
        if (grbl)
            QVERIFY2(!grbl->overflowed, "the receive buffer was overrun");
        window.reset();
        help.reset();
        panel = nullptr;
        grbl = nullptr;
    }

    // Connected, the panel shows the controller's state, the profile's axes under the towers'
    // names, and the receive buffer grbl reported of itself.
    void connect_shows_the_controller() {
        QCOMPARE(window->connectAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
        QVERIFY(panel->isWindow());
        QCOMPARE(panel->baud->currentText(), "115200");
        connectPanel();
        QCOMPARE(grbl->openedPort, "ttyFAKE");
        QCOMPARE(grbl->openedBaud, 115200);
        QCOMPARE(panel->state->text(), "ready: Idle");
        QStringList names;
        for (QLabel* l : panel->axisNames)
            names << l->text();
        QCOMPARE(names, QStringList({"XG (X)", "YG (Y)", "XD (Z)", "YD (A)"}));
        QCOMPARE(panel->positions[3]->text(), "0");
        QCOMPARE(panel->buffer->text(), "128-byte receive buffer");
        QCOMPARE(panel->connectButton->text(), "Disconnect");
        QVERIFY(!panel->port->isEnabled());
        QVERIFY(panel->sendButton->isEnabled());
        QVERIFY(panel->unlockButton->isVisibleTo(panel));
        QVERIFY(!panel->pauseButton->isEnabled());
    }

    // With Show in 3D view the 3D view draws the wire where the controller reports it, whichever
    // of the two windows was opened first, and takes it away when the box is cleared.
    void show_in_3d_view_draws_the_reported_wire_data() {
        QTest::addColumn<bool>("viewFirst");
        QTest::newRow("panel first") << false;
        QTest::newRow("3D view first") << true;
    }
    void show_in_3d_view_draws_the_reported_wire() {
        QFETCH(bool, viewFirst);
        if (viewFirst) {
            window = std::make_unique<MainWindow>(*dialogs, *help);
            window->show();
            window->view3dAction->trigger();
            openPanel();
        } else {
            window->view3dAction->trigger();
        }
        auto* view3d = window->findChild<View3dWindow*>();
        QVERIFY(view3d);
        loadExample();
        connectPanel();
        grbl->mpos = "10,20,30,40";
        panel->show3d->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(view3d->view->overlay().size(), std::size_t(1), 10000);
        const double g = view3d->gTower();
        QTRY_COMPARE_WITH_TIMEOUT(view3d->view->overlay()[0].points[1], (Point3{10, 20, g}), 10000);
        QCOMPARE(view3d->view->overlay()[0].points[0], (Point3{30, 40, 0}));
        panel->show3d->setChecked(false);
        QVERIFY(view3d->view->overlay().empty());
    }

    // The current toolpath goes whole and in order within grbl's 128 bytes, the controls that
    // would interfere are off meanwhile, and the progress reaches the total.
    void send_streams_the_toolpath_whole() {
        loadExample();
        connectPanel();
        const std::vector<ProgramLine> expected = exampleLines();
        const qsizetype before = grbl->lines.size();
        panel->sendButton->click();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        QCOMPARE(engine().phase(), StreamPhase::Streaming);
        for (QWidget* w : {(QWidget*)panel->sendButton, (QWidget*)panel->sendFileButton,
                           (QWidget*)panel->jogPlus[0], (QWidget*)panel->heatButton,
                           (QWidget*)panel->commandButton, (QWidget*)panel->unlockButton,
                           (QWidget*)panel->homeButton, (QWidget*)panel->connectButton})
            QVERIFY2(!w->isEnabled(), qPrintable(w->metaObject()->className()));
        QVERIFY(panel->pauseButton->isEnabled());
        QVERIFY(panel->stopButton->isEnabled());

        QTRY_COMPARE_WITH_TIMEOUT(engine().outcome(), StreamOutcome::Finished, 20000);
        QStringList sent = grbl->lines.mid(before);
        QStringList want;
        for (const ProgramLine& l : expected)
            want << QString::fromStdString(l.text);
        QCOMPARE(sent, want);
        QVERIFY(grbl->mostHeld > 100); // the buffer was kept full, not fed a line at a time
        const QString total = QString::fromStdString(integerText(std::int64_t(expected.size())));
        QCOMPARE(panel->progressBar->maximum(), int(expected.size()));
        QCOMPARE(panel->progressBar->value(), int(expected.size()));
        QCOMPARE(panel->progressText->text(), total + "/" + total + " of " + total);
        QCOMPARE(panel->remaining->text(), "0:00");
        QVERIFY(panel->sendButton->isEnabled());
        QVERIFY(panel->jogPlus[0]->isEnabled());
        QVERIFY(panel->connectButton->isEnabled()); // the program's M5 was answered
        QVERIFY(dialogs->warnings.isEmpty());
    }

    // Pause is a feed hold with the hot-wire warning; Resume a cycle start.
    void pause_holds_and_resume_starts_again() {
        loadExample();
        connectPanel();
        panel->sendButton->click();
        qsizetype from = grbl->got.size();
        panel->pauseButton->click();
        QCOMPARE(sentSince(from), QByteArray("!"));
        QCOMPARE(panel->pauseButton->text(), "Resume");
        QVERIFY(panel->pausedWarning->isVisibleTo(panel));
        QCOMPARE(panel->pausedWarning->text(), "Paused: the wire is hot and in the foam.");
        QTRY_COMPARE_WITH_TIMEOUT(panel->state->text(), "holding: Hold:0", 10000);
        look("paused");
        from = grbl->got.size();
        panel->pauseButton->click();
        QVERIFY(sentSince(from).startsWith("~"));
        QVERIFY(!panel->pausedWarning->isVisibleTo(panel));
        QTRY_COMPARE_WITH_TIMEOUT(engine().outcome(), StreamOutcome::Finished, 20000);
    }

    // Stop, by its button or by Esc anywhere in the panel: feed hold, then once grbl reports the
    // hold complete heat off and reset, then once it has started again M5.
    void stop_holds_then_resets_then_heat_off_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("button") << false;
        QTest::newRow("Esc") << true;
    }
    void stop_holds_then_resets_then_heat_off() {
        QFETCH(bool, escape);
        loadExample();
        connectPanel();
        panel->sendButton->click();
        const qsizetype from = grbl->got.size();
        if (escape) {
            panel->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(panel));
            QTest::keyClick(panel->jogFeed, Qt::Key_Escape);
        } else {
            panel->stopButton->click();
        }
        QCOMPARE(sentSince(from), QByteArray("!"));
        QTRY_COMPARE_WITH_TIMEOUT(engine().outcome(), StreamOutcome::Stopped, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(engine().phase(), StreamPhase::Ready, 10000);
        QCOMPARE(sentSince(from), QByteArray("!\x9E\x18M5\n"));
        QVERIFY(!engine().heatMayBeOn());
        QVERIFY(dialogs->warnings.isEmpty());
    }

    // An error ends the send: the panel and a box titled Machine name the line, and the stop
    // sequence leaves the heat off.
    void error_ends_the_send_naming_the_line() {
        loadExample();
        connectPanel();
        const std::vector<ProgramLine> lines = exampleLines();
        const ProgramLine& bad = lines[lines.size() / 2];
        grbl->errorOn = QString::fromStdString(bad.text);
        panel->sendButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->warnings.size(), qsizetype(1), 10000);
        const QString expected =
            QString::fromStdString("Line " + integerText(std::int64_t(bad.number)) + " (" +
                                   bad.text + "): error 20: " + grblErrorMeaning(20));
        QCOMPARE(dialogs->warningTitles, QStringList{"Machine"});
        QCOMPARE(dialogs->warnings, QStringList{expected});
        QCOMPARE(panel->failureText->text(), expected);
        QCOMPARE(engine().outcome(), StreamOutcome::Failed);
        QTRY_COMPARE_WITH_TIMEOUT(engine().phase(), StreamPhase::Ready, 10000);
        QVERIFY(!engine().heatMayBeOn());
        QCOMPARE(dialogs->warnings.size(), qsizetype(1));
    }

    // A controller that answers nothing after an error, its heat off after the reset neither:
    // the last word says the wire may be hot.
    void error_whose_heat_off_goes_unanswered_warns_the_wire_may_be_hot() {
        loadExample();
        connectPanel();
        const std::vector<ProgramLine> lines = exampleLines();
        // A line after the heat is on.
        const std::string heatOn = heatOnLine(builtInMachine(kMachine));
        const auto hot = std::find_if(lines.begin(), lines.end(),
                                      [&](const ProgramLine& l) { return l.text == heatOn; });
        QVERIFY(lines.end() - hot > 2);
        const ProgramLine& bad = *(hot + 2);
        grbl->errorOn = QString::fromStdString(bad.text);
        grbl->muteAfterError = true;
        grbl->banner = false;
        panel->sendButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(engine().phase(), StreamPhase::Ready, 20000);
        const QString expected = QString::fromStdString(
            "Line " + integerText(std::int64_t(bad.number)) + " (" + bad.text +
            "): error 20: " + grblErrorMeaning(20) +
            " Its heat off was not confirmed: the wire may still be hot; turn its heat off at the "
            "machine");
        QTRY_COMPARE_WITH_TIMEOUT(panel->failureText->text(), expected, 5000);
        QCOMPARE(dialogs->warnings.last(), expected);
        QVERIFY(engine().heatMayBeOn());
    }

    // Noise from the controller: a few lines in the log, then how many more there were.
    void noise_is_summarised_in_the_log() {
        loadExample();
        connectPanel();
        grbl->noise = 50;
        panel->sendButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(engine().outcome(), StreamOutcome::Finished, 20000);
        const QString log = panel->log->toPlainText();
        QCOMPARE(log.count("garbage"), 3);
        QVERIFY2(log.contains("\n47 more unrecognised lines"), qPrintable(log));
    }

    // A port that goes during a send: the panel is disconnected and warns that the wire may
    // still be hot.
    void lost_port_warns_the_wire_may_be_hot() {
        loadExample();
        connectPanel();
        panel->sendButton->click();
        Q_EMIT grbl->lost("ttyFAKE has gone (unplugged?)");
        const QString expected =
            "The port has gone: the wire may still be hot; turn its heat off at the machine";
        QCOMPARE(dialogs->warningTitles, QStringList{"Machine"});
        QCOMPARE(dialogs->warnings, QStringList{expected});
        QCOMPARE(panel->failureText->text(), expected);
        look("lost_port");
        QVERIFY(!panel->connected());
        QCOMPARE(panel->connectButton->text(), "Connect");
        QVERIFY(panel->connectButton->isEnabled());
        QVERIFY(!panel->stopButton->isEnabled());
    }

    // A jog on each tower's axis, by the step and feed chosen, in the profile's letters.
    void jog_moves_one_axis_by_the_step() {
        connectPanel();
        QCOMPARE(panel->jogFeed->text(), "600");
        qsizetype from = grbl->got.size();
        panel->jogPlus[0]->click();
        QCOMPARE(sentSince(from), QByteArray("$J=G91 G21 X1 F600\n"));
        QTRY_VERIFY_WITH_TIMEOUT(engine().idle(), 10000);
        panel->jogStep->setCurrentText("0.1");
        panel->jogFeed->setText("250");
        from = grbl->got.size();
        panel->jogMinus[3]->click();
        QCOMPARE(sentSince(from), QByteArray("$J=G91 G21 A-0.1 F250\n"));
        QVERIFY(!panel->jogPlus[0]->isEnabled()); // until it is answered
        QTRY_VERIFY_WITH_TIMEOUT(panel->jogPlus[0]->isEnabled(), 10000);
    }

    // The port, machine and baud rate of the last connection that opened come back with the
    // panel; a refused port warns and is not remembered.
    void remembers_the_port_machine_and_baud() {
        grbl->refusal = "ttyBUSY is busy: another program has it open";
        panel->port->setCurrentText("ttyBUSY");
        panel->connectButton->click();
        QCOMPARE(dialogs->warningTitles, QStringList{"Connect"});
        QCOMPARE(dialogs->warnings, QStringList{"ttyBUSY is busy: another program has it open"});
        QVERIFY(!panel->connected());
        QVERIFY(QSettings().value("connect/port").isNull());
        dialogs->warnings.clear();
        dialogs->warningTitles.clear();
        grbl->refusal.reset();
        panel->machine->setCurrentIndex(panel->machine->findData(QString("fluidnc")));
        panel->baud->setCurrentText("57600");
        panel->port->setCurrentText("ttyFAKE");
        panel->connectButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(engine().idle(), 10000);
        QCOMPARE(grbl->openedBaud, 57600);

        window = std::make_unique<MainWindow>(*dialogs, *help);
        openPanel();
        QCOMPARE(panel->port->currentText(), "ttyFAKE");
        QCOMPARE(panel->machine->currentData().toString(), "fluidnc");
        QCOMPARE(panel->machine->currentText(), "fluidnc");
        QCOMPARE(panel->baud->currentText(), "57600");
        // Another machine chosen brings its own rate.
        const int marlin = panel->machine->findData(QString("marlin"));
        panel->machine->setCurrentIndex(marlin);
        Q_EMIT panel->machine->activated(marlin); // as a choice in the list does
        QCOMPARE(panel->baud->currentText(), "250000");
    }

    // Quitting while a program runs would leave the wire where it is, hot: the window refuses,
    // and quits once the program has ended.
    void quit_waits_for_the_program_to_end() {
        loadExample();
        connectPanel();
        panel->sendButton->click();
        QCOMPARE(engine().phase(), StreamPhase::Streaming);
        window->quitAction->trigger();
        QVERIFY(window->isVisible());
        QCOMPARE(dialogs->warningTitles, QStringList{"Quit"});
        QCOMPARE(dialogs->warnings,
                 QStringList{"A program is running on the machine, or its heat may be on: stop it "
                             "with STOP in the machine panel before quitting."});
        QTRY_COMPARE_WITH_TIMEOUT(engine().outcome(), StreamOutcome::Finished, 20000);
        window->quitAction->trigger();
        QVERIFY(!window->isVisible());
    }

    // The panel's own close button under a running cut asks; keeping it open changes nothing,
    // stopping and closing runs the whole stop sequence while the panel is out of sight.
    void close_under_a_running_cut_asks_first() {
        loadExample();
        connectPanel();
        panel->sendButton->click();
        QCOMPARE(engine().phase(), StreamPhase::Streaming);
        dialogs->choices = {1};
        const qsizetype from = grbl->got.size();
        QVERIFY(!panel->close());
        QVERIFY(panel->isVisible());
        QCOMPARE(dialogs->questions.size(), 1);
        QVERIFY(dialogs->questions[0].startsWith("Close the machine panel: A program is running"));
        QVERIFY(!sentSince(from).contains('!'));
        QCOMPARE(engine().phase(), StreamPhase::Streaming);

        dialogs->choices = {0};
        QVERIFY(panel->close());
        QVERIFY(!panel->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(engine().outcome(), StreamOutcome::Stopped, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(engine().phase(), StreamPhase::Ready, 10000);
        QVERIFY(sentSince(from).startsWith("!\x9E\x18M5\n"));
        QVERIFY(!engine().heatMayBeOn());
        // Nothing runs and the wire is cold: it closes without a question.
        dialogs->choices.clear();
        window->connectAction->trigger();
        QVERIFY(panel->isVisible());
        QVERIFY(panel->close());
        QCOMPARE(dialogs->questions.size(), 2);
    }

    // The heat is shown beside STOP: on with the heat test's countdown, off once answered.
    void heat_shows_on_with_the_test_countdown_then_off() {
        connectPanel();
        QCOMPARE(panel->heat->text(), "Heat off");
        panel->heatSeconds->setText("2");
        panel->heatButton->click();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        QCOMPARE(panel->heat->text(), "HEAT ON\ntest, 2 s left");
        look("heat_test");
        QVERIFY(panel->heat->styleSheet().contains("#c00000"));
        QTRY_COMPARE_WITH_TIMEOUT(panel->heat->text(), "HEAT ON\ntest, 1 s left", 3000);
        QTRY_COMPARE_WITH_TIMEOUT(panel->heat->text(), "Heat off", 5000);
        QVERIFY(!engine().heatMayBeOn());
    }

    // A dry run: the program without its heat lines, said loudly while it runs.
    void dry_run_sends_no_heat_line() {
        loadExample();
        connectPanel();
        const MachineProfile profile = builtInMachine(kMachine);
        QStringList want;
        for (const ProgramLine& l : exampleLines())
            if (l.text != heatOnLine(profile) && l.text != profile.heatOff)
                want << QString::fromStdString(l.text);
        const qsizetype before = grbl->lines.size();
        panel->dryRun->setChecked(true);
        panel->sendButton->click();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        QVERIFY(panel->dryRunBanner->isVisibleTo(panel));
        QVERIFY(panel->dryRunBanner->text().startsWith("DRY RUN"));
        look("dry_run");
        QTRY_COMPARE_WITH_TIMEOUT(engine().outcome(), StreamOutcome::Finished, 20000);
        QCOMPARE(grbl->lines.mid(before), want);
        QVERIFY(!panel->dryRunBanner->isVisibleTo(panel));
        QCOMPARE(panel->heat->text(), "Heat off");
    }

    // After STOP the panel says where the cut stopped, where the wire stands and that the heat
    // is off, in place of the old progress; Continue from line N then heats the wire, goes back
    // along the cut to that line and sends the rest of the program once.
    void stop_reports_and_continue_goes_on_from_the_line() {
        loadExample(korvex::test::example("wing.cut"));
        connectPanel();
        const std::vector<ProgramLine> lines = exampleLines();
        const std::string heatOn = heatOnLine(builtInMachine(kMachine));
        const auto hot = std::find_if(lines.begin(), lines.end(),
                                      [&](const ProgramLine& l) { return l.text == heatOn; });
        QVERIFY(lines.end() - hot > 8);
        // The wire at the end of a move well inside the cut.
        const auto middle = hot + (lines.end() - hot) / 2;
        const ProgramLine& on = *middle;
        const ProgramLine& next = *(middle + 1);
        QByteArray at;
        for (const char letter : {'X', 'Y', 'Z', 'A'}) {
            const auto word = on.text.find(std::string(" ") + letter);
            QVERIFY(word != std::string::npos);
            const auto end = on.text.find(' ', word + 1);
            at += (at.isEmpty() ? "" : ",") +
                  QByteArray::fromStdString(on.text.substr(word + 2, end - word - 2));
        }
        panel->sendButton->click();
        grbl->mpos = at;
        panel->stopButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->endReport->text().isEmpty(), 10000);
        QVERIFY2(!panel->log->toPlainText().contains("no line waiting"),
                 qPrintable(panel->log->toPlainText()));
        look("stopped");
        const QString number = QString::number(next.number);
        const QString report = panel->endReport->text();
        QVERIFY2(report.contains("The wire stands on line " + number + " (" +
                                 QString::fromStdString(next.text) + ")") ||
                     report.contains("The wire stands on line " + QString::number(on.number)),
                 qPrintable(report));
        QVERIFY2(report.contains("The heat is off (confirmed by the controller)"),
                 qPrintable(report));
        QVERIFY2(report.contains("It can go on from line "), qPrintable(report));
        QVERIFY(panel->progressText->text().startsWith("Stopped at line "));
        QCOMPARE(panel->remaining->text(), "– (not finished)");
        QCOMPARE(panel->heat->text(), "Heat off");
        const int offered = panel->continueLine->value();
        QVERIFY(offered == int(on.number) || offered == int(next.number));
        QVERIFY(panel->log->toPlainText().contains("It can go on from line "));

        // Cancel sends nothing; Start sends the rebuilt state, then the rest once.
        const qsizetype before = grbl->lines.size();
        panel->continueButton->click();
        QCOMPARE(dialogs->questions.size(), 1);
        QVERIFY2(dialogs->questions[0].startsWith("Continue from line " + QString::number(offered)),
                 qPrintable(dialogs->questions[0]));
        QCOMPARE(grbl->lines.size(), before);
        dialogs->choices = {0};
        grbl->answerDelayMs = 5;
        panel->continueButton->click();
        look("cutting");
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        QTRY_COMPARE_WITH_TIMEOUT(engine().outcome(), StreamOutcome::Finished, 20000);
        const QStringList sent = grbl->lines.mid(before);
        QStringList rest;
        for (const ProgramLine& l : lines)
            if (l.number >= std::size_t(offered))
                rest << QString::fromStdString(l.text);
        QVERIFY(sent.size() > rest.size());
        QCOMPARE(sent.mid(sent.size() - rest.size()), rest);
        const QStringList rebuilt = sent.mid(0, sent.size() - rest.size());
        QVERIFY2(rebuilt.contains(QString::fromStdString(heatOn)), qPrintable(rebuilt.join('\n')));
        for (const QString& line : rebuilt)
            QVERIFY2(!line.startsWith("G0"), qPrintable(line));
    }

    // A controller that stops answering with the heat on is lost: the panel says the wire may
    // be hot, and lets the operator disconnect and quit, for nothing more can reach it.
    void silent_controller_can_be_left() {
        connectPanel();
        panel->heatButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(engine().idle(), 5000);
        QVERIFY(engine().heatMayBeOn());
        grbl->mute = true;
        QTRY_COMPARE_WITH_TIMEOUT(engine().phase(), StreamPhase::Lost, 15000);
        QVERIFY(dialogs->warnings.join('\n').contains("the wire may still be hot"));
        QVERIFY(panel->connectButton->isEnabled());
        QVERIFY(!panel->busy());
        panel->connectButton->click();
        QVERIFY(!panel->connected());
    }

    // QSerialPort's errors in plain words.
    void serial_errors_in_plain_words_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << int(QSerialPort::DeviceNotFoundError)
                                 << "ttyUSB0: no such port";
        QTest::newRow("busy") << int(QSerialPort::PermissionError)
                              << "ttyUSB0 is busy: another program has it open (or this user "
                                 "may not open it)";
        QTest::newRow("gone") << int(QSerialPort::ResourceError) << "ttyUSB0 has gone (unplugged?)";
        QTest::newRow("other") << int(QSerialPort::UnknownError) << "ttyUSB0: Unknown error";
    }
    void serial_errors_in_plain_words() {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(serialErrorText("ttyUSB0", QSerialPort::SerialPortError(error), "Unknown error"),
                 text);
    }

    // The real QSerialPort link on a pseudo-terminal, to the fake controller that speaks grbl
    // (a 128-byte buffer it checks) and Marlin (numbered lines, checksums, a resend): the example
    // wing's program arrives whole, each line once and in order, and ends finished; the panel's
    // positions follow the wire while it runs, on Marlin too (asked for between lines).
    void real_port_streams_to_grbl_and_marlin() {
        const QString fake = qEnvironmentVariable("KORVEX_FAKE_CONTROLLER");
        QVERIFY2(QFile::exists(fake), qPrintable("no fake controller at " + fake));
        dialogs->answers = {korvex::test::example("wing.cut")}; // the example wing panel
        form().Button1->click();
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
        QVERIFY(form().Vertex.size() > 100);
        struct Case {
            const char* machine;
            QStringList options;
        };
        const Case cases[] = {
            {"grbl-mega-5x", {"--protocol", "grbl", "--buffer", "128"}},
            {"marlin", {"--protocol", "marlin", "--corrupt", "5", "--line-ms", "5"}},
        };
        for (const Case& c : cases) {
            qInfo() << c.machine;
            QTemporaryDir dir;
            const QString log = dir.filePath("fake.log");
            QProcess controller;
            controller.start(fake, QStringList(c.options) << "--log" << log);
            QVERIFY(controller.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(controller.canReadLine(), 5000);
            const QString port = QString::fromUtf8(controller.readLine()).trimmed();
            panel->setLink(new QtSerialLink);
            grbl = nullptr; // the panel has let the fake link go
            panel->port->setCurrentText(port);
            panel->machine->setCurrentIndex(panel->machine->findData(QString(c.machine)));
            panel->connectButton->click();
            QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
            QTRY_VERIFY_WITH_TIMEOUT(engine().idle(), 10000);
            // The XG position the panel shows while the program runs, each change of it.
            QStringList shown;
            QTimer watch;
            connect(&watch, &QTimer::timeout, this, [&] {
                const QString now = panel->positions[0]->text();
                if (engine().phase() == StreamPhase::Streaming &&
                    (shown.isEmpty() || shown.back() != now))
                    shown << now;
            });
            watch.start(5);
            panel->sendButton->click();
            QTRY_COMPARE_WITH_TIMEOUT(engine().outcome(), StreamOutcome::Finished, 60000);
            watch.stop();
            QVERIFY2(shown.size() >= 3, qPrintable(shown.join(' ')));
            QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
            panel->connectButton->click(); // Disconnect: the fake ends with its port
            QVERIFY(!panel->connected());
            QVERIFY(controller.waitForFinished(10000));
            QCOMPARE(controller.exitCode(), 0); // 3 would be an overrun buffer
            QFile file(log);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QStringList took;
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QString text = QString::fromUtf8(line);
                // The engine's own lines (the position queries among them) and the real-time
                // bytes are not the program's.
                if (!text.isEmpty() && !text.startsWith('<') && text != "$I" && text != "M110 N0" &&
                    text != "M114" && text != "M114 R" && text != "M154 S1" && text != "M400")
                    took << text;
            }
            const MachineProfile profile = builtInMachine(c.machine);
            QStringList expected;
            for (const ProgramLine& l :
                 programLines(gcodeProgram(form().Vertex, profile, {}).text, profile))
                expected << QString::fromStdString(l.text);
            QCOMPARE(took, expected);
        }
    }
};

QTEST_MAIN(MachinePanelTest)
#include "machine_panel_test.moc"

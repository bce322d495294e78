// Machine → Connect…: the machine panel, which connects to a grbl-family or Marlin controller
// over a serial link, streams the toolpath or a G-code file, and shows what the controller says.
#pragma once

#include "document/work_document.h"
#include "machine/machine_profile.h"
#include "machine/program_lines.h"

#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace korvex {

class Dialogs;
class SerialLink;
class StreamEngine;
class StreamSession;
struct PreparedSend;
enum class StreamPhase;

class MachinePanel : public QWidget {
    Q_OBJECT

  public:
    // A window of its own, kept by `owner`; it sends `work`'s toolpath and reports through
    // `dialogs`.
    MachinePanel(const WorkDocument& work, Dialogs& dialogs, QWidget& owner);
    ~MachinePanel() override;

    // Replaces the serial link (tests give a fake one); the panel takes it. Only while
    // disconnected.
    void setLink(SerialLink* link);
    bool connected() const { return connected_; }
    // Whether closing now would leave the wire running or hot: a program runs, or the heat may
    // be on, and the controller still answers.
    bool busy() const;
    const StreamEngine* engine() const;
    const StreamSession* session() const { return session_.get(); }

    // Connect
    QComboBox* port;
    QComboBox* baud;
    QComboBox* machine;         // streamed built-ins, profile files chosen, and "Profile file…"
    QPushButton* connectButton; // Connect / Disconnect
    // What the controller reports
    QLabel* state;
    std::array<QLabel*, 4> axisNames{};     // "XG (X)", in Axis order
    std::array<QLabel*, 4> positions{};     // machine positions
    std::array<QLabel*, 4> workPositions{}; // less the work offset: the program's numbers
    QLabel* feed;
    QLabel* buffer;
    QProgressBar* progressBar;
    QLabel* progressText; // "sent/acknowledged of total"
    QLabel* elapsed;
    QLabel* remaining;
    QLabel* pausedWarning;
    QLabel* failureText; // why the last program ended, where it failed
    QLabel* endReport;   // the line, where the wire stopped, the heat, whether it can go on
    QLabel* heat;        // beside STOP: on, off, unknown, the heat test's countdown
    QLabel* dryRunBanner;
    // Commands
    QPushButton* sendButton;
    QPushButton* sendFileButton;
    QPushButton* pauseButton; // Pause / Resume
    QPushButton* stopButton;
    QCheckBox* dryRun;           // sends leave the heat lines out
    QSpinBox* continueLine;      // offered from the last stop
    QPushButton* continueButton; // "Continue from line N…"
    QPushButton* unlockButton;
    QPushButton* homeButton;
    QLineEdit* command;
    QPushButton* commandButton;
    QComboBox* jogStep;
    QLineEdit* jogFeed;
    std::array<QPushButton*, 4> jogMinus{};
    std::array<QPushButton*, 4> jogPlus{};
    QLineEdit* heatSeconds;
    QPushButton* heatButton;
    QCheckBox* show3d;
    QPlainTextEdit* log;

    void connectOrDisconnect();
    void sendToolpath();
    void sendFile();
    void continueCut();
    void pauseOrResume();
    void stop();
    void unlock();
    void home();
    void sendCommand();
    void jog(Axis axis, int direction);
    void heatTest();

  protected:
    // Closing under a running cut or a wire that may be hot asks first: stop the wire and
    // close, or keep the panel open.
    void closeEvent(QCloseEvent* event) override;

  Q_SIGNALS:
    // With Show in 3D view: where the controller reports the wire, in drawing units; none when
    // it is not followed or not known.
    void controllerWireMoved(const std::optional<korvex::TVertex>& at);

  private:
    QPushButton* makeButton(const QString& label);
    QLabel* makeValue(); // a value the controller reports, selectable to copy
    void createConnectionControls();
    void createReportControls();
    void createProgramControls();
    void createManualControls();
    QGroupBox* connectionGroup();
    QGroupBox* controllerGroup();
    QGroupBox* manualGroup();
    QGroupBox* programGroup();
    void layoutControls();
    void connectControls();
    void restoreLastConnection();
    double now() const;
    void machineChosen(int index);
    void showProfile(const MachineProfile& profile);
    void connectTo();
    void disconnect();
    void received(const QByteArray& bytes);
    void lost(const QString& why);
    void tick();
    // Runs an engine call at the handler's edge: writes what it returns, or warns with `title`.
    template <class F> void run(const QString& title, F&& call);
    void write(const std::string& bytes);
    void refresh();
    void showReports(const StreamEngine* e, StreamPhase phase);
    void showProgress(const StreamEngine* e, StreamPhase phase);
    // The commands the controller's state allows now.
    void enableCommands(const StreamEngine* e, StreamPhase phase);
    void reportFailure();
    void showHeat(const StreamEngine* e);
    static void fitHeight(QLabel& label);
    void showEnd();
    // Sends `program` under the panel's choices; `fromLine` goes on from a stopped cut after
    // showing what it will do.
    std::string startProgram(std::vector<ProgramLine> program, std::optional<std::size_t> fromLine);
    void followIn3d();
    void note(const QString& text);
    std::optional<MachineProfile> chosenProfile();

    const WorkDocument& work_;
    Dialogs& dialogs_;
    SerialLink* link_ = nullptr;
    std::unique_ptr<StreamSession> session_;
    MachineProfile profile_;
    bool connected_ = false;
    int machineIndex_ = -1; // the machine chosen before, for a cancelled profile file dialog
    QString sentFile_;      // the G-code file last sent, offered again
    QTimer* timer_;
    QElapsedTimer clock_;
    std::optional<std::string> reported_; // the failure already warned of
    bool endShown_ = false;               // the settled end's report is on show
    // The last program sent and the line offered to go on from, kept across connections: a cut
    // stopped by a lost port goes on after reconnecting.
    std::vector<ProgramLine> lastProgram_;
};

} // namespace korvex

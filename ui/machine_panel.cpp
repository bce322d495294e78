// The machine panel: controls wired to the core's streaming engine, a 20 ms timer for its clock,
// and a serial link carrying its bytes.
#include "ui/machine_panel.h"
#include "ui/file_names.h"

#include "machine/gcode_writer.h"
#include "machine/program_lines.h"
#include "machine/serial_settings.h"
#include "machine/stream_engine.h"
#include "machine/stream_report.h"
#include "machine/stream_session.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "ui/dialogs.h"
#include "ui/gcode_export.h"
#include "ui/scene_view.h"
#include "ui/serial_link.h"
#include "ui/settings.h"
#include "view/scene3d.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace korvex {

namespace {

// Given to timer_ when a connection opens, so tick() runs and the panel is redrawn about 50 times
// a second (1000 / 20) until the port closes.
constexpr int kTickMilliseconds = 20;
const QString kMachineTitle = QStringLiteral("Machine");
// Indexed by the same k as the profile's axes and the position labels; showProfile joins each to
// the controller's letter, so an axis sent as X reads "XG (X)".
constexpr std::array<const char*, 4> kTowerAxisNames{"XG", "YG", "XD", "YD"};

// Takes the core's std::string into Qt; fromStdString reads the bytes as UTF-8.
QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString countText(std::size_t n) {
    return text(integerText(static_cast<std::int64_t>(n)));
}

// Keeps built-in machines without a stream protocol out of the panel's list. A profile chosen from
// a file does not pass through this test.
bool streamed(const std::string& name) {
    return builtInMachine(name).stream.protocol != StreamProtocol::None;
}

} // namespace

// The order matters: the controls must exist before they are laid out, connected or filled. The
// first range of continueLine is set before its signal is connected, so no refresh runs on a
// half-built panel. restoreLastConnection writes into labels and buttons of several groups, and
// the closing refresh touches nearly all of them.
MachinePanel::MachinePanel(const WorkDocument& work, Dialogs& dialogs, QWidget& owner)
    : QWidget(&owner, Qt::Window), work_(work), dialogs_(dialogs), timer_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Machine"));
    // now() counts from here. The clock is not restarted on a new connection, so the times handed
    // to the sessions keep rising.
    clock_.start();
    createConnectionControls();
    createReportControls();
    createProgramControls();
    createManualControls();
    layoutControls();
    setLink(new QtSerialLink(this));
    connectControls();
    restoreLastConnection();
    refresh();
}

// The panel is the button's parent and Qt deletes it with the panel, so callers keep a plain
// pointer and never delete it.
QPushButton* MachinePanel::makeButton(const QString& label) {
    auto* b = new QPushButton(label, this);
    b->setAutoDefault(false);
    return b;
}

// For values the user may want to copy, hence the text that can be selected with the mouse.
QLabel* MachinePanel::makeValue() {
    auto* l = new QLabel(this);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Each machine item shows a name and carries as its data what chosenProfile hands to
// namedMachineProfile: a built-in name or the path of a profile file.
void MachinePanel::createConnectionControls() {
    port = new QComboBox(this);
    // Editable, so a port the system does not list can still be typed in; connectTo reads the
    // text, not the index.
    port->setEditable(true);
    port->setMinimumContentsLength(14);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        port->addItem(info.portName());
        port->setItemData(port->count() - 1, info.description(), Qt::ToolTipRole);
    }
    baud = new QComboBox(this);
    baud->setEditable(true);
    for (const BaudRate& rate : baudRates())
        if (rate.listed)
            baud->addItem(text(integerText(rate.rate)));
    machine = new QComboBox(this);
    for (const std::string& name : builtInMachineNames())
        if (streamed(name))
            machine->addItem(text(name), text(name));
    // A remembered machine that is not in the list yet is taken for a profile file: its file name
    // is shown and its whole path kept as data, so that restoreLastConnection can find it with
    // findData.
    const QString rememberedMachine = rememberedStreamMachine();
    if (!rememberedMachine.isEmpty() && machine->findData(rememberedMachine) < 0)
        machine->addItem(QFileInfo(rememberedMachine).fileName(), rememberedMachine);
    // The empty data marks this item as the way to the file dialog, not a machine. It must stay
    // last, because machineChosen inserts new files at count() - 1.
    machine->addItem(kProfileFileChoice, QString());
    connectButton = makeButton(QStringLiteral("Connect"));
    connectButton->setDefault(true);
}

void MachinePanel::createReportControls() {
    state = new QLabel(this);
    feed = makeValue();
    buffer = makeValue();
    // The index k runs over the same four axes here, in the controller's status and in the jog
    // buttons, so one row of the grid speaks of one axis.
    for (std::size_t k = 0; k < 4; ++k) {
        axisNames[k] = new QLabel(this);
        positions[k] = makeValue();
        workPositions[k] = makeValue();
        positions[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        workPositions[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        positions[k]->setMinimumWidth(80);
        workPositions[k]->setMinimumWidth(80);
    }
}

void MachinePanel::createProgramControls() {
    progressBar = new QProgressBar(this);
    progressBar->setTextVisible(false);
    progressText = makeValue();
    elapsed = makeValue();
    remaining = makeValue();
    // This text is the starting one; showProgress rewrites it from the heat's state and decides
    // when the label is visible.
    pausedWarning = new QLabel(QStringLiteral("Paused: the wire is hot and in the foam."), this);
    pausedWarning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    failureText = new QLabel(this);
    failureText->setWordWrap(true);
    failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failureText->setStyleSheet(QStringLiteral("color: #b00000;"));
    endReport = new QLabel(this);
    endReport->setWordWrap(true);
    endReport->setTextInteractionFlags(Qt::TextSelectableByMouse);
    heat = new QLabel(this);
    heat->setAlignment(Qt::AlignCenter);
    heat->setMinimumWidth(230);
    dryRunBanner = new QLabel(QStringLiteral("DRY RUN: no heat, the wire stays cold"), this);
    dryRunBanner->setAlignment(Qt::AlignCenter);
    dryRunBanner->setStyleSheet(QStringLiteral("color: white; background: #1f5fbf; "
                                               "font-weight: bold; font-size: 13pt; "
                                               "padding: 4px;"));
    dryRun = new QCheckBox(QStringLiteral("Dry run (no heat)"), this);
    dryRun->setToolTip(QStringLiteral("Sends the program with its heat lines left out, for "
                                      "checking travel and clearances without foam"));
    continueLine = new QSpinBox(this);
    continueLine->setRange(1, 1);
    continueLine->setToolTip(QStringLiteral("The program's line to go on from; the last stop "
                                            "offers the line the wire stands on"));
    continueButton = makeButton(QStringLiteral("Continue from line 1…"));
    continueButton->setToolTip(QStringLiteral("Heat on, back along the cut from where the wire "
                                              "stands to this line at the cutting speed, then "
                                              "the rest of the program"));
    sendButton = makeButton(QStringLiteral("Send toolpath"));
    sendButton->setToolTip(QStringLiteral("The current toolpath, as Export G-code writes it for "
                                          "this machine"));
    sendFileButton = makeButton(QStringLiteral("Send file…"));
    pauseButton = makeButton(QStringLiteral("Pause"));
    stopButton = makeButton(QStringLiteral("STOP (Esc)"));
    stopButton->setToolTip(QStringLiteral("Feed hold, heat off, reset"));
    stopButton->setMinimumHeight(56);
    stopButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: #c00000; font-weight: bold; font-size: 18pt; padding: 6px 24px; }"
        "QPushButton:disabled { color: #d8a0a0; }"));
}

void MachinePanel::createManualControls() {
    unlockButton = makeButton(QStringLiteral("Unlock ($X)"));
    homeButton = makeButton(QStringLiteral("Home"));
    command = new QLineEdit(this);
    command->setPlaceholderText(QStringLiteral("A line for the controller"));
    commandButton = makeButton(QStringLiteral("Send line"));
    // Not editable, so jog() reads one of these three texts as its number; index 1 starts it at
    // "1".
    jogStep = new QComboBox(this);
    jogStep->addItems({QStringLiteral("0.1"), QStringLiteral("1"), QStringLiteral("10")});
    jogStep->setCurrentIndex(1);
    jogFeed = new QLineEdit(this);
    jogFeed->setMaximumWidth(80);
    heatSeconds = new QLineEdit(QStringLiteral("3"), this);
    heatSeconds->setMaximumWidth(60);
    heatButton = makeButton(QStringLiteral("Heat test"));
    heatButton->setToolTip(QStringLiteral("Heat on for the seconds given, then off"));
    for (std::size_t k = 0; k < 4; ++k) {
        jogMinus[k] = makeButton(QStringLiteral("−"));
        jogPlus[k] = makeButton(QStringLiteral("+"));
        jogMinus[k]->setMaximumWidth(40);
        jogPlus[k]->setMaximumWidth(40);
    }
    show3d = new QCheckBox(QStringLiteral("Show in 3D view"), this);
    show3d->setToolTip(QStringLiteral("The wire where the controller reports it, in the 3D view"));
    log = new QPlainTextEdit(this);
    log->setReadOnly(true);
    // Past 500 lines the log drops its oldest ones, so a long session does not grow it without
    // limit.
    log->setMaximumBlockCount(500);
}

// The four group functions only place controls made earlier. Adding a control to the group's
// layout makes the group its Qt parent, but the panel still owns it through the group.
QGroupBox* MachinePanel::connectionGroup() {
    auto* connection = new QGroupBox(QStringLiteral("Connection"), this);
    auto* connectionForm = new QFormLayout(connection);
    connectionForm->addRow(QStringLiteral("Port"), port);
    connectionForm->addRow(QStringLiteral("Baud"), baud);
    connectionForm->addRow(QStringLiteral("Machine"), machine);
    connectionForm->addRow(QString(), connectButton);
    return connection;
}

QGroupBox* MachinePanel::controllerGroup() {
    auto* controller = new QGroupBox(QStringLiteral("Controller"), this);
    auto* controllerGrid = new QGridLayout(controller);
    controllerGrid->addWidget(new QLabel(QStringLiteral("State"), this), 0, 0);
    controllerGrid->addWidget(state, 0, 1, 1, 2);
    controllerGrid->addWidget(new QLabel(QStringLiteral("Machine"), this), 1, 1, Qt::AlignRight);
    controllerGrid->addWidget(new QLabel(QStringLiteral("Work"), this), 1, 2, Qt::AlignRight);
    for (std::size_t k = 0; k < 4; ++k) {
        // Rows 0 and 1 hold the state and the headings, so the axes take rows 2 to 5 (k = 3 gives
        // 5) and the feed starts at row 6. Another axis or heading means moving the fixed rows
        // below.
        const int row = 2 + static_cast<int>(k);
        controllerGrid->addWidget(axisNames[k], row, 0);
        controllerGrid->addWidget(positions[k], row, 1);
        controllerGrid->addWidget(workPositions[k], row, 2);
        controllerGrid->addWidget(jogMinus[k], row, 3);
        controllerGrid->addWidget(jogPlus[k], row, 4);
    }
    controllerGrid->addWidget(new QLabel(QStringLiteral("Feed"), this), 6, 0);
    controllerGrid->addWidget(feed, 6, 1, 1, 4);
    controllerGrid->addWidget(new QLabel(QStringLiteral("Buffer"), this), 7, 0);
    controllerGrid->addWidget(buffer, 7, 1, 1, 4);
    auto* jogRow = new QHBoxLayout;
    jogRow->addWidget(new QLabel(QStringLiteral("Jog step"), this));
    jogRow->addWidget(jogStep);
    jogRow->addWidget(new QLabel(QStringLiteral("at feed"), this));
    jogRow->addWidget(jogFeed);
    jogRow->addStretch();
    controllerGrid->addLayout(jogRow, 8, 0, 1, 5);
    controllerGrid->setColumnStretch(1, 1);
    controllerGrid->setColumnStretch(2, 1);
    return controller;
}

QGroupBox* MachinePanel::manualGroup() {
    auto* manual = new QGroupBox(QStringLiteral("By hand"), this);
    auto* manualGrid = new QGridLayout(manual);
    manualGrid->addWidget(unlockButton, 0, 0);
    manualGrid->addWidget(homeButton, 0, 1);
    auto* heatRow = new QHBoxLayout;
    heatRow->addWidget(heatButton);
    heatRow->addWidget(heatSeconds);
    heatRow->addWidget(new QLabel(QStringLiteral("s"), this));
    heatRow->addStretch();
    manualGrid->addLayout(heatRow, 0, 2);
    manualGrid->addWidget(command, 1, 0, 1, 2);
    manualGrid->addWidget(commandButton, 1, 2);
    return manual;
}

QGroupBox* MachinePanel::programGroup() {
    auto* program = new QGroupBox(QStringLiteral("Program"), this);
    auto* programGrid = new QGridLayout(program);
    programGrid->addWidget(sendButton, 0, 0);
    programGrid->addWidget(sendFileButton, 0, 1);
    programGrid->addWidget(pauseButton, 0, 2);
    programGrid->addWidget(dryRun, 1, 0);
    auto* continueRow = new QHBoxLayout;
    continueRow->addWidget(continueButton);
    continueRow->addWidget(continueLine);
    programGrid->addLayout(continueRow, 1, 1, 1, 2);
    programGrid->addWidget(progressBar, 2, 0, 1, 3);
    auto* progressRow = new QFormLayout;
    progressRow->addRow(QStringLiteral("Sent/acknowledged"), progressText);
    progressRow->addRow(QStringLiteral("Elapsed"), elapsed);
    progressRow->addRow(QStringLiteral("Remaining"), remaining);
    programGrid->addLayout(progressRow, 3, 0, 1, 3);
    auto* stopRow = new QHBoxLayout;
    stopRow->addWidget(stopButton, 1);
    stopRow->addWidget(heat);
    programGrid->addLayout(stopRow, 4, 0, 1, 3);
    // Rows 5 to 8 hold what shows now and then. A hidden banner or warning takes no room in the
    // layout, and the two report labels shrink to nothing through fitHeight when their text is
    // empty.
    programGrid->addWidget(dryRunBanner, 5, 0, 1, 3);
    programGrid->addWidget(pausedWarning, 6, 0, 1, 3);
    programGrid->addWidget(failureText, 7, 0, 1, 3);
    programGrid->addWidget(endReport, 8, 0, 1, 3);
    programGrid->addWidget(show3d, 9, 0, 1, 3);
    return program;
}

// Connection and reports on the left, the program and the log on the right.
void MachinePanel::layoutControls() {
    QGroupBox* connection = connectionGroup();
    QGroupBox* controller = controllerGroup();
    QGroupBox* manual = manualGroup();
    QGroupBox* program = programGroup();
    auto* left = new QVBoxLayout;
    left->addWidget(connection);
    left->addWidget(controller);
    left->addWidget(manual);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(program);
    right->addWidget(new QLabel(QStringLiteral("Log"), this));
    right->addWidget(log, 1);
    // The stretch of 1 gives spare width to the right column, and within it spare height goes to
    // the log, so the controls on the left keep their size when the window grows.
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
}

void MachinePanel::connectControls() {
    connect(connectButton, &QPushButton::clicked, this, &MachinePanel::connectOrDisconnect);
    // activated comes from the user's choice and not from setCurrentIndex, so
    // restoreLastConnection and machineChosen can set the index without starting machineChosen
    // again.
    connect(machine, &QComboBox::activated, this, &MachinePanel::machineChosen);
    connect(sendButton, &QPushButton::clicked, this, &MachinePanel::sendToolpath);
    connect(sendFileButton, &QPushButton::clicked, this, &MachinePanel::sendFile);
    connect(continueButton, &QPushButton::clicked, this, &MachinePanel::continueCut);
    // The continue button names the line in its text, which enableCommands rewrites on refresh.
    // The signal also fires when showEnd sets the value, so refresh can run inside refresh.
    connect(continueLine, &QSpinBox::valueChanged, this, [this] { refresh(); });
    connect(pauseButton, &QPushButton::clicked, this, &MachinePanel::pauseOrResume);
    connect(stopButton, &QPushButton::clicked, this, &MachinePanel::stop);
    connect(unlockButton, &QPushButton::clicked, this, &MachinePanel::unlock);
    connect(homeButton, &QPushButton::clicked, this, &MachinePanel::home);
    connect(commandButton, &QPushButton::clicked, this, &MachinePanel::sendCommand);
    connect(command, &QLineEdit::returnPressed, this, &MachinePanel::sendCommand);
    connect(heatButton, &QPushButton::clicked, this, &MachinePanel::heatTest);
    for (std::size_t k = 0; k < 4; ++k) {
        // The cast ties Axis's values 0 to 3 to the rows of the grid; the two must keep the same
        // order or a button would move another axis.
        const auto axis = static_cast<Axis>(k);
        connect(jogMinus[k], &QPushButton::clicked, this, [this, axis] { jog(axis, -1); });
        connect(jogPlus[k], &QPushButton::clicked, this, [this, axis] { jog(axis, 1); });
    }
    connect(show3d, &QCheckBox::toggled, this, &MachinePanel::followIn3d);
    // Esc stops wherever the focus is in the panel.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // enableCommands greys the STOP button but leaves this shortcut alone, so stop() may be called
    // in a phase where the button is disabled. Without a connection run() drops the call.
    connect(escape, &QShortcut::activated, this, &MachinePanel::stop);
    connect(timer_, &QTimer::timeout, this, &MachinePanel::tick);
}

// The port, the machine and the rate of the last connection, offered again.
void MachinePanel::restoreLastConnection() {
    const QString rememberedMachine = rememberedStreamMachine();
    const QString rememberedPortName = rememberedPort();
    if (!rememberedPortName.isEmpty()) {
        // A port that is not plugged in now is still offered, at the top, so the last connection
        // can be repeated once it is back.
        if (port->findText(rememberedPortName) < 0)
            port->insertItem(0, rememberedPortName);
        port->setCurrentText(rememberedPortName);
    }
    // findData gives -1 for a machine that is not in the list. The first item is then taken, and
    // the test on chosen below keeps the remembered rate from being applied to a machine it was
    // not used with.
    const int chosen = rememberedMachine.isEmpty() ? 0 : machine->findData(rememberedMachine);
    machine->setCurrentIndex(chosen < 0 ? 0 : chosen);
    machineIndex_ = machine->currentIndex();
    // showProfile writes the profile's own rate into the baud field, so it must run before the
    // remembered rate is put there, or that rate would be overwritten.
    if (const auto profile = chosenProfile())
        showProfile(*profile);
    // The rate that worked last time, for the machine it worked with.
    if (const qint32 rate = rememberedBaud();
        rate > 0 && !rememberedMachine.isEmpty() && chosen >= 0)
        baud->setCurrentText(text(integerText(rate)));
}

MachinePanel::~MachinePanel() {
    // Whatever still runs is told to stop before the port closes.
    if (connected_ && session_)
        write(session_->stop(now()));
    if (link_ != nullptr)
        link_->close();
}

// Asks first when the session is busy; an idle or disconnected panel closes at once and its
// connection, if any, is left open.
void MachinePanel::closeEvent(QCloseEvent* event) {
    if (busy()) {
        const int choice = dialogs_.ask(
            this, QStringLiteral("Close the machine panel"),
            QStringLiteral("A program is running on the machine, or its heat may be on. Closing "
                           "the panel takes STOP out of sight while the wire runs on."),
            {QStringLiteral("Stop the wire and close"), QStringLiteral("Keep it open")});
        // The answer is the index of the chosen button. Anything but 0, "Stop the wire and close",
        // keeps the window, and ignoring the event is what tells Qt not to close it.
        if (choice != 0) {
            event->ignore();
            return;
        }
        // The panel only hides: its clock runs on and sees the stop through to the heat off.
        stop();
    }
    QWidget::closeEvent(event);
}

// Replaces the link and takes ownership of the new one. While connected the call does nothing and
// the given link stays with its caller, since the running session's bytes go through the old one.
// Deleting the old link also drops its signal connections.
void MachinePanel::setLink(SerialLink* link) {
    if (connected_)
        return;
    delete link_;
    link_ = link;
    link_->setParent(this);
    connect(link_, &SerialLink::received, this, &MachinePanel::received);
    connect(link_, &SerialLink::lost, this, &MachinePanel::lost);
}

// The session outlives its connection so that its reports stay readable; connected_ must therefore
// be tested too, or a session cut off while running would still count as busy.
bool MachinePanel::busy() const {
    return connected_ && session_ && session_->busy();
}

// Null only until the first connection. After a disconnect it still gives the last session's
// engine, so callers that mean a live machine must look at connected_ as well.
const StreamEngine* MachinePanel::engine() const {
    return session_ ? &session_->engine() : nullptr;
}

// Seconds as a fraction, the unit the session gets everywhere: 1,500,000,000 ns become 1.5.
double MachinePanel::now() const {
    return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
}

// ---------------------------------------------------------------- the machine

std::optional<MachineProfile> MachinePanel::chosenProfile() {
    const QString chosen = machine->currentData().toString();
    // The file choice carries no profile, so the result is empty without a warning. Callers treat
    // an empty result as nothing to do, since a real failure has already been shown here.
    if (chosen.isEmpty())
        return std::nullopt;
    std::optional<MachineProfile> profile;
    // A throw comes before the assignment, so a profile that cannot be read leaves the result
    // empty.
    const auto failure =
        detailedFailureOf([&] { profile = namedMachineProfile(pathText(chosen)); });
    if (failure)
        dialogs_.warning(this, kMachineTitle, text(*failure));
    return profile;
}

void MachinePanel::machineChosen(int index) {
    // Empty data means the file choice was picked. The dialog then supplies the path, and the
    // combo box ends on a real machine or back on the one before.
    if (machine->itemData(index).toString().isEmpty()) {
        FileDialog dialog{FileDialog::Kind::Open, QStringLiteral("Machine profile"), QString(),
                          QStringLiteral("Machine profiles (*.toml)")};
        if (!dialogs_.execute(this, dialog)) {
            // The combo box already stands on the file choice, so a cancelled dialog has to put
            // back the last real choice from machineIndex_.
            machine->setCurrentIndex(machineIndex_);
            return;
        }
        // A file that is already in the list is selected again, not added twice; the whole path is
        // compared, so two files of the same name in different folders both get an item.
        int at = machine->findData(dialog.fileName);
        if (at < 0) {
            // With two machines and the file choice, count() is 3 and the new item goes to index
            // 2, which pushes the file choice to 3 and keeps it last.
            at = machine->count() - 1; // before "Profile file…"
            machine->insertItem(at, QFileInfo(dialog.fileName).fileName(), dialog.fileName);
        }
        machine->setCurrentIndex(at);
    }
    machineIndex_ = machine->currentIndex();
    if (const auto profile = chosenProfile())
        showProfile(*profile);
}

// Fills the fields that follow from a profile and keeps a copy in profile_, which sending, the
// feed's unit and the 3D view read later. The machine box is disabled while connected, so profile_
// stays the one the session was made with.
void MachinePanel::showProfile(const MachineProfile& profile) {
    // A profile without a stream protocol leaves the baud field as it was.
    if (profile.stream.protocol != StreamProtocol::None)
        baud->setCurrentText(text(integerText(profile.stream.baud)));
    for (std::size_t k = 0; k < 4; ++k)
        axisNames[k]->setText(QStringLiteral("%1 (%2)").arg(QLatin1String(kTowerAxisNames[k]),
                                                            QChar(profile.axes[k])));
    // The profile's travel feed is just the starting value; jog() reads whatever the field holds
    // when a jog button is pressed.
    jogFeed->setText(text(numberText(profile.travelFeed)));
    unlockButton->setVisible(profile.stream.protocol == StreamProtocol::Grbl &&
                             profile.stream.unlock);
    homeButton->setVisible(profile.stream.home);
    homeButton->setText(profile.stream.protocol == StreamProtocol::Grbl
                            ? QStringLiteral("Home ($H)")
                            : QStringLiteral("Home (G28)"));
    profile_ = profile;
}

// ---------------------------------------------------------------- the connection

void MachinePanel::connectOrDisconnect() {
    if (connected_)
        disconnect();
    else
        connectTo();
}

// Does what can fail first, in local variables: the profile, the rate, the session and the port.
// Only when the port is open are session_ and the remembered settings replaced, so a refused
// attempt leaves the last session and its reports on show.
void MachinePanel::connectTo() {
    const auto profile = chosenProfile();
    if (!profile)
        return;
    std::unique_ptr<StreamSession> session;
    qint32 rate = 0;
    const QString portName = port->currentText().trimmed();
    // An empty port, an unreadable rate and a profile the session refuses all arrive as a throw,
    // and failureOf turns each into the text of the one warning below.
    auto failure = failureOf([&] {
        if (portName.isEmpty())
            throw Error("Choose the controller's port");
        rate = readBaudRate(baud->currentText().toStdString());
        session = std::make_unique<StreamSession>(*profile);
    });
    // open() hands back the reason when it is refused and nothing when it works. It is tried last,
    // so a wrong rate or profile never leaves the port open.
    if (!failure)
        if (const auto refused = link_->open(portName, rate))
            failure = refused->toStdString();
    if (failure) {
        dialogs_.warning(this, QStringLiteral("Connect"), text(*failure));
        return;
    }
    showProfile(*profile);
    rememberPort(portName);
    rememberStreamMachine(machine->currentData().toString());
    rememberBaud(rate);
    session_ = std::move(session);
    connected_ = true;
    // These two remember what has already been shown. They are cleared with the labels so that the
    // new session's failure and end report are not taken for the old one's.
    reported_.reset();
    endShown_ = false;
    failureText->clear();
    endReport->clear();
    fitHeight(*failureText);
    fitHeight(*endReport);
    note(QStringLiteral("Connected to %1 at %2 baud as %3")
             .arg(portName, text(integerText(rate)), text(profile->name)));
    // connected_ has to be set by now, because write() drops bytes without it and the session's
    // opening bytes would be lost.
    write(session_->open(now()));
    timer_->start(kTickMilliseconds);
    refresh();
}

// Inside the class this hides QObject::disconnect. It sends no stop: enableCommands leaves the
// button enabled on a live connection only when the engine allows Disconnect. session_ is kept, so
// the last state stays readable.
void MachinePanel::disconnect() {
    timer_->stop();
    link_->close();
    connected_ = false;
    note(QStringLiteral("Disconnected"));
    refresh();
}

// The bytes go in with their length, as they come from the port, and the view lasts only for this
// call. Whatever the session answers is written at once and does not wait for the next tick.
void MachinePanel::received(const QByteArray& bytes) {
    if (!connected_ || !session_)
        return;
    write(
        session_->received(std::string_view(bytes.constData(), std::size_t(bytes.size())), now()));
    refresh();
}

// The port is gone, so the session is told and nothing is written. The timer stops and connected_
// is cleared before the refresh, which then shows the loss as the session reports it.
void MachinePanel::lost(const QString& why) {
    if (!connected_ || !session_)
        return;
    note(why);
    session_->portLost(now());
    timer_->stop();
    link_->close();
    connected_ = false;
    refresh();
}

// Gives the session the time even when the controller is silent, so that what it does by the clock
// still happens, and sends what it returns.
void MachinePanel::tick() {
    if (!connected_ || !session_)
        return;
    write(session_->tick(now()));
    refresh();
}

// The one place where bytes reach the link. An empty string, which a tick or a cancelled start may
// give, is skipped, and the size is passed along so that a zero byte does not end the text early.
void MachinePanel::write(const std::string& bytes) {
    if (connected_ && !bytes.empty())
        link_->write(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// ---------------------------------------------------------------- commands

template <class F> void MachinePanel::run(const QString& title, F&& call) {
    // The way in for the commands: `call` asks the session and returns the bytes to send. Without
    // a connection it is not called at all, so the callers need no check of their own.
    if (!connected_ || !session_)
        return;
    std::string out;
    // When the call throws, out is still empty, so nothing is sent and the user gets the reason
    // under the command's title.
    const auto failure = failureOf([&] { out = call(); });
    write(out);
    if (failure)
        dialogs_.warning(this, title, text(*failure));
    refresh();
}

// The toolpath is written as G-code text and split into lines again with the same profile, so from
// startProgram on it takes the same path as a file. No start line is given, so it runs from the
// beginning without asking.
void MachinePanel::sendToolpath() {
    run(QStringLiteral("Send"), [this] {
        const std::string program =
            gcodeProgram(work_.toolpath(), profile_, {.source = {}, .heat = work_.origin().heatOn})
                .text;
        return startProgram(programLines(program, profile_), std::nullopt);
    });
}

void MachinePanel::sendFile() {
    // run() tests this too, but only after the dialog; here it spares the user choosing a file in
    // vain. The later test still matters, since the connection can go while the dialog is open.
    if (!connected_ || !session_)
        return;
    FileDialog dialog{FileDialog::Kind::Open, QStringLiteral("Send G-code file"), sentFile_,
                      QStringLiteral("G-code (*.ngc *.nc *.gcode *.gc *.tap);;All files (*)")};
    if (!dialogs_.execute(this, dialog))
        return;
    // Kept before the file is read, so the next dialog offers it again even when reading or
    // sending it fails.
    sentFile_ = dialog.fileName;
    run(QStringLiteral("Send file"), [this] {
        return startProgram(readProgramLines(pathText(sentFile_), profile_), std::nullopt);
    });
}

// startProgram takes the program by value, so it works on a copy here and lastProgram_ stays whole
// when the user cancels or the session refuses.
void MachinePanel::continueCut() {
    if (lastProgram_.empty())
        return;
    const auto from = static_cast<std::size_t>(continueLine->value());
    run(QStringLiteral("Continue from line %1").arg(from),
        [this, from] { return startProgram(lastProgram_, from); });
}

std::string MachinePanel::startProgram(std::vector<ProgramLine> program,
                                       std::optional<std::size_t> fromLine) {
    // prepare comes first and changes nothing in the panel: if it throws, the last program, its
    // report and its line to continue from are all still there.
    const PreparedSend prepared =
        session_->prepare(program, {.dryRun = dryRun->isChecked(), .fromLine = fromLine});
    // Only a continued cut is confirmed, because it heats the wire and moves it back along the cut
    // first; the steps are shown before anything is sent. Any answer but Start returns no bytes
    // and leaves the panel as it was.
    if (fromLine) {
        QString steps;
        for (const std::string& step : prepared.steps)
            steps += QStringLiteral("• ") + text(step) + QLatin1Char('\n');
        const QString title = QStringLiteral("Continue from line %1").arg(*fromLine);
        if (dialogs_.ask(this, title, steps.trimmed(),
                         {QStringLiteral("Start"), QStringLiteral("Cancel")}) != 0)
            return {};
    }
    // The time is taken afresh here, as the question above may have stood open for long.
    std::string out = session_->send(program, prepared, now());
    for (const std::string& step : prepared.steps)
        note(text(step));
    // The whole program is kept even when only its rest was sent, so line numbers mean the same at
    // the next stop and a cut can be continued more than once. The move must come after send,
    // which still reads the program.
    lastProgram_ = std::move(program);
    reported_.reset();
    endShown_ = false;
    failureText->clear();
    endReport->clear();
    fitHeight(*failureText);
    fitHeight(*endReport);
    return out;
}

// One button for both: a holding engine is resumed, any other phase is asked to hold.
// enableCommands names the button by the same test.
void MachinePanel::pauseOrResume() {
    run(QStringLiteral("Pause"), [this] {
        return session_->engine().phase() == StreamPhase::Holding ? session_->resume(now())
                                                                  : session_->hold(now());
    });
}

// Shared by the button, Esc and closing the window. The bytes returned here may be just the
// beginning of the stop, so the timer must go on ticking after it.
void MachinePanel::stop() {
    run(QStringLiteral("Stop"), [this] { return session_->stop(now()); });
}

void MachinePanel::unlock() {
    run(QStringLiteral("Unlock"), [this] { return session_->unlock(now()); });
}

void MachinePanel::home() {
    run(QStringLiteral("Home"), [this] { return session_->home(now()); });
}

// Serves the button and the Enter key; a line of blanks is ignored without a warning.
void MachinePanel::sendCommand() {
    const std::string line = command->text().trimmed().toStdString();
    if (line.empty())
        return;
    run(QStringLiteral("Command"), [this, &line] {
        // If the session refuses the line, the throw skips the two steps below, so nothing is
        // logged as sent and the text stays in the field to be corrected.
        std::string out = session_->command(line, now());
        note(QStringLiteral("> ") + text(line));
        command->clear();
        return out;
    });
}

// direction is -1 or 1 and gives the step its sign: a step of 10 with the minus button asks for
// -10.
void MachinePanel::jog(Axis axis, int direction) {
    run(QStringLiteral("Jog"), [this, axis, direction] {
        const double step = readNumber(jogStep->currentText().toStdString());
        // withPlace puts the field's name into the error of a number that cannot be read. The step
        // above needs none, as it comes from a fixed list.
        double speed = 0;
        withPlace({.field = "Jog feed"},
                  [&] { speed = readNumber(jogFeed->text().toStdString()); });
        return session_->jog(axis, direction * step, speed, now());
    });
}

// Checks just that the field holds a number; whether that many seconds are allowed is left to the
// session, whose refusal is shown by run().
void MachinePanel::heatTest() {
    run(QStringLiteral("Heat test"), [this] {
        double seconds = 0;
        withPlace({.field = "Heat test seconds"},
                  [&] { seconds = readNumber(heatSeconds->text().toStdString()); });
        return session_->heatTest(seconds, now());
    });
}

// ---------------------------------------------------------------- what is shown

void MachinePanel::note(const QString& line) {
    log->appendPlainText(line);
}

// Brings the whole panel in line with the session. It runs on each tick, on received bytes and
// after each command, so its parts must be cheap to repeat, and those that log or open a box
// remember what they have already shown.
void MachinePanel::refresh() {
    const StreamEngine* e = engine();
    const StreamPhase phase = e ? e->phase() : StreamPhase::Lost;
    if (session_)
        for (const std::string& message : session_->takeMessages())
            note(text(message));
    showReports(e, phase);
    showProgress(e, phase);
    showHeat(e);
    enableCommands(e, phase);
    // The warning box in here runs an event loop in which the panel goes on, so e and phase may be
    // out of date afterwards. The two calls that follow fetch the session's state for themselves.
    reportFailure();
    showEnd();
    followIn3d();
}

void MachinePanel::showReports(const StreamEngine* e, StreamPhase phase) {
    if (!e) {
        state->setText(QStringLiteral("Not connected"));
    } else {
        QString shown = text(streamPhaseName(phase));
        // The last session is still there after a disconnect and its phase would read as if the
        // machine were listening. A lost port keeps its own word.
        if (!connected_ && phase != StreamPhase::Lost)
            shown = QStringLiteral("disconnected");
        if (!e->status().stateWord.empty())
            shown += QStringLiteral(": ") + text(e->status().stateWord);
        state->setText(shown);
    }
    const ControllerStatus* status = e ? &e->status() : nullptr;
    for (std::size_t k = 0; k < 4; ++k) {
        // Before the controller has reported a position the fields show a dash, so that a zero is
        // not taken for a measured place.
        const bool has = status && status->hasPosition;
        positions[k]->setText(has ? text(fixedText(status->machine[k], 3)) : QStringLiteral("–"));
        workPositions[k]->setText(has ? text(fixedText(status->work[k], 3)) : QStringLiteral("–"));
    }
    const QString units =
        profile_.units == Units::Inches ? QStringLiteral("in/min") : QStringLiteral("mm/min");
    feed->setText(status && status->hasPosition ? text(numberText(status->feed)) + " " + units
                                                : QStringLiteral("–"));
    QStringList free;
    // A negative count means the controller has not reported one, while 0 is a real value: a full
    // planner.
    if (status && status->plannerFree >= 0)
        free << QStringLiteral("planner %1 blocks free").arg(status->plannerFree);
    // The size of the receive buffer is shown for Grbl alone. With 100 free out of 128 it reads
    // "100 of 128 bytes free", another protocol gets "?" for the size, and a Grbl controller that
    // reports no free count shows the size by itself.
    const bool grbl = e && profile_.stream.protocol == StreamProtocol::Grbl;
    if (status && status->bufferFree >= 0)
        free << QStringLiteral("%1 of %2 bytes free")
                    .arg(text(integerText(status->bufferFree)),
                         grbl ? countText(e->receiveBuffer()) : QStringLiteral("?"));
    else if (grbl)
        free << QStringLiteral("%1-byte receive buffer").arg(countText(e->receiveBuffer()));
    buffer->setText(free.isEmpty() ? QStringLiteral("–") : free.join(QStringLiteral(", ")));
}

void MachinePanel::showProgress(const StreamEngine* e, StreamPhase phase) {
    const StreamProgress progress = e ? e->progress(now()) : StreamProgress{};
    // A QProgressBar whose minimum and maximum are both 0 shows a busy animation, so with no
    // program the maximum is held at 1.
    progressBar->setMaximum(static_cast<int>(std::max<std::size_t>(progress.total, 1)));
    progressBar->setValue(static_cast<int>(progress.acknowledged));
    elapsed->setText(text(durationText(progress.elapsed)));
    // Choosing between a report and nullopt makes a temporary, which the reference keeps alive to
    // the end of the function.
    const auto& report = session_ ? session_->endReport() : std::nullopt;
    if (report) {
        // The stopped state, not the counts of a program that no longer runs.
        QString at;
        if (report->line)
            at = QStringLiteral(" at line %1").arg(countText(report->line->number));
        QString ended = QStringLiteral("Failed");
        if (report->outcome == StreamOutcome::Stopped)
            ended = QStringLiteral("Stopped");
        else if (phase == StreamPhase::Lost)
            ended = QStringLiteral("Lost");
        progressText->setText(ended + at +
                              QStringLiteral(" (%1/%2 of %3)")
                                  .arg(countText(progress.sent), countText(progress.acknowledged),
                                       countText(progress.total)));
        remaining->setText(QStringLiteral("– (not finished)"));
    } else {
        progressText->setText(QStringLiteral("%1/%2 of %3")
                                  .arg(countText(progress.sent), countText(progress.acknowledged),
                                       countText(progress.total)));
        remaining->setText(text(durationText(session_ ? session_->remaining(now()) : 0)));
    }
    pausedWarning->setVisible(e && phase == StreamPhase::Holding);
    // Only a heat known to be off changes the words; on and unknown both warn of a hot wire.
    pausedWarning->setText(e && e->heat() == HeatState::Off
                               ? QStringLiteral("Paused: the wire is in the foam, its heat off.")
                               : QStringLiteral("Paused: the wire is hot and in the foam."));
    // The session stays in dry run after its program has ended, so the phase is tested too and the
    // banner goes when nothing is being run.
    dryRunBanner->setVisible(session_ && session_->dryRun() &&
                             (phase == StreamPhase::Streaming || phase == StreamPhase::Holding ||
                              phase == StreamPhase::Stopping));
}

// A wrapped label's height for the width it has: the window's layout asks only for the height
// of one line.
void MachinePanel::fitHeight(QLabel& label) {
    // To be called after each change of the text, since the height is fixed at that moment. The
    // width counts as at least 320, because a label not laid out yet may be very narrow and would
    // ask for far too many lines; a width of 200 is measured as 320, one of 500 as 500.
    label.setMinimumHeight(
        label.text().isEmpty() ? 0 : label.heightForWidth(std::max(label.width(), 320)));
}

// Big and in colour beside STOP: red while hot, amber while not known, grey when off.
void MachinePanel::showHeat(const StreamEngine* e) {
    QString colours = QStringLiteral("color: #404040; background: #e4e4e4;");
    // Without a connection the last heat heard of proves nothing any more, unless it was off. On
    // and unknown both become HEAT UNKNOWN in amber, and the grey dash is left for heat that was
    // off or no session at all.
    if (!e || !connected_) {
        heat->setText(e && e->heat() != HeatState::Off ? QStringLiteral("HEAT UNKNOWN\nmay be hot")
                                                       : QStringLiteral("Heat: –"));
        if (e && e->heat() != HeatState::Off)
            colours = QStringLiteral("color: black; background: #ffb000;");
    } else {
        // The state big on its first line, what qualifies it below.
        heat->setText(
            text(session_->heatText(now())).replace(QStringLiteral(": "), QStringLiteral("\n")));
        // A heat that is off keeps the grey set at the top.
        if (e->heat() == HeatState::On)
            colours = QStringLiteral("color: white; background: #c00000;");
        else if (e->heat() == HeatState::Unknown)
            colours = QStringLiteral("color: black; background: #ffb000;");
    }
    heat->setStyleSheet(colours + QStringLiteral(" font-weight: bold; font-size: 14pt; "
                                                 "padding: 6px 12px; border-radius: 4px;"));
}

// How the last program ended, once the controller has said where the wire came to rest: in
// the panel and the log, once; its line offered to go on from.
void MachinePanel::showEnd() {
    const auto& report = session_ ? session_->endReport() : std::nullopt;
    if (!report || endShown_)
        return;
    // Set before anything below: setRange and setValue can change the line number, whose signal
    // calls refresh and so this function again, which must then return at once.
    endShown_ = true;
    // A stop's reason goes into the log ahead of the report's lines. A failure's reason was logged
    // by reportFailure, so it is not repeated.
    if (report->outcome == StreamOutcome::Stopped)
        note(text(report->reason));
    QStringList lines;
    for (const std::string& line : session_->endReportLines())
        lines << text(line);
    for (const QString& line : lines)
        note(line);
    // A failure's reason is already on show above, in red; a stop's is said here.
    if (report->outcome == StreamOutcome::Stopped)
        lines.prepend(text(report->reason));
    endReport->setText(lines.join(QLatin1Char('\n')));
    fitHeight(*endReport);
    // The range comes before the value, since a spin box clamps what it is given: with the first
    // range of 1 to 1, setting 57 would leave 1. A last line numbered 240 gives 1 to 240, and no
    // program gives 1 to 1.
    continueLine->setRange(1, static_cast<int>(std::max<std::size_t>(
                                  lastProgram_.empty() ? 1 : lastProgram_.back().number, 1)));
    // The session's own proposal goes first; the line of the stop is the fallback, and without
    // either the number stays as it is within the new range.
    if (report->continueFrom)
        continueLine->setValue(static_cast<int>(*report->continueFrom));
    else if (report->line)
        continueLine->setValue(static_cast<int>(report->line->number));
}

void MachinePanel::enableCommands(const StreamEngine* e, StreamPhase phase) {
    // An engine alone is not enough, as it stays after a disconnect. Testing live first in allows
    // also keeps a null engine from being used.
    const bool live = connected_ && e;
    auto allows = [&](StreamAction action) { return live && e->allows(action); };
    for (QWidget* w : {static_cast<QWidget*>(sendButton), static_cast<QWidget*>(sendFileButton)})
        w->setEnabled(allows(StreamAction::Send));
    command->setEnabled(allows(StreamAction::Command));
    commandButton->setEnabled(allows(StreamAction::Command));
    heatButton->setEnabled(allows(StreamAction::HeatTest));
    for (std::size_t k = 0; k < 4; ++k) {
        jogMinus[k]->setEnabled(allows(StreamAction::Jog));
        jogPlus[k]->setEnabled(allows(StreamAction::Jog));
    }
    continueButton->setText(QStringLiteral("Continue from line %1…").arg(continueLine->value()));
    // Besides an engine that accepts a program there must be one to continue; lastProgram_ is
    // filled by the first successful send.
    continueButton->setEnabled(allows(StreamAction::Send) && !lastProgram_.empty());
    continueLine->setEnabled(allows(StreamAction::Send) && !lastProgram_.empty());
    // Can also be set before connecting. During a program it is locked, because startProgram has
    // already read it and a change would have no effect on what runs.
    dryRun->setEnabled(allows(StreamAction::Send) || !live);
    unlockButton->setEnabled(allows(StreamAction::Unlock));
    homeButton->setEnabled(allows(StreamAction::Home));
    pauseButton->setEnabled(allows(StreamAction::Pause) || allows(StreamAction::Resume));
    pauseButton->setText(live && phase == StreamPhase::Holding ? QStringLiteral("Resume")
                                                               : QStringLiteral("Pause"));
    stopButton->setEnabled(allows(StreamAction::Stop));
    connectButton->setText(connected_ ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    // While connected the engine decides, so the link cannot be dropped by this button in a phase
    // where it forbids that. Without a connection the button connects and is enabled.
    connectButton->setEnabled(!connected_ || !e || e->allows(StreamAction::Disconnect));
    // The port, rate and machine belong to the open connection and are locked for its length;
    // profile_ must go on matching the session.
    port->setEnabled(!connected_);
    baud->setEnabled(!connected_);
    machine->setEnabled(!connected_);
}

void MachinePanel::reportFailure() {
    const StreamEngine* e = engine();
    if (!e)
        return;
    const auto& failure = e->failure();
    const bool failed = e->outcome() == StreamOutcome::Failed || e->phase() == StreamPhase::Lost;
    // refresh comes here many times a second, so a failure equal to the one reported last is
    // passed over. connectTo and startProgram clear reported_, after which the same text is shown
    // again.
    if (!failure || !failed || failure == reported_)
        return;
    reported_ = failure; // before the box: its event loop runs the panel meanwhile
    failureText->setText(text(*failure));
    fitHeight(*failureText);
    note(text(*failure));
    dialogs_.warning(this, kMachineTitle, text(*failure));
}

// Sends the wire's place on each refresh, or nothing at all when the box is unticked, the port
// closed or no position reported. The empty signal is what lets the view take the wire away.
void MachinePanel::followIn3d() {
    const ControllerStatus* status = engine() ? &engine()->status() : nullptr;
    if (!show3d->isChecked() || !connected_ || !status || !status->hasPosition) {
        Q_EMIT controllerWireMoved(std::nullopt);
        return;
    }
    // The program's positions are work positions; the drawing's are them over the scale.
    const std::array<double, 4>& at = status->work;
    // Undoes the profile's scale: with a scale of 1.02 a reported 102 is drawn at 100, where the
    // unscaled toolpath has it.
    const double s = profile_.scale;
    Q_EMIT controllerWireMoved(TVertex{0, at[0] / s, at[1] / s, at[2] / s, at[3] / s});
}

} // namespace korvex

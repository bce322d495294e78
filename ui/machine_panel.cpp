// The machine panel: controls wired to the core's streaming engine, a 20 ms timer for its clock,
// and a serial link carrying its bytes.
#include "ui/machine_panel.h"
#include "ui/file_names.h"

#include "machine/gcode_writer.h"
#include "machine/program_lines.h"
#include "machine/stream_engine.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "ui/dialogs.h"
#include "ui/gcode_export.h"
#include "ui/scene_view.h"
#include "ui/serial_link.h"
#include "ui/settings.h"
#include "view/scene3d.h"

#include <QCheckBox>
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
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace korvex {

namespace {

constexpr int kTickMilliseconds = 20;
const QString kMachineTitle = QStringLiteral("Machine");
constexpr std::array<const char*, 4> kTowerAxisNames{"XG", "YG", "XD", "YD"};
constexpr std::array<int, 9> kBaudRates{9600,   19200,  38400,  57600, 115200,
                                        230400, 250000, 460800, 921600};

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// "1:05" or "1:02:05".
QString durationText(double seconds) {
    const auto total = static_cast<std::int64_t>(std::llround(std::max(0.0, seconds)));
    const std::int64_t h = total / 3600, m = total / 60 % 60, s = total % 60;
    auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + integerText(v); };
    return text(h > 0 ? integerText(h) + ":" + two(m) + ":" + two(s)
                      : integerText(m) + ":" + two(s));
}

QString countText(std::size_t n) {
    return text(integerText(static_cast<std::int64_t>(n)));
}

bool streamed(const std::string& name) {
    return builtInMachine(name).stream.protocol != StreamProtocol::None;
}

qint32 baudOf(const QString& entry) {
    const auto rate = decimalNumber(entry.trimmed().toStdString());
    if (!rate || *rate < 1 || *rate > 10000000 || *rate != std::floor(*rate))
        throw Error("Baud rate: \"" + entry.toStdString() + "\" is not a rate in bits a second");
    return static_cast<qint32>(*rate);
}

} // namespace

MachinePanel::MachinePanel(const WorkDocument& work, Dialogs& dialogs, QWidget& owner)
    : QWidget(&owner, Qt::Window), work_(work), dialogs_(dialogs), timer_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Machine"));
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

QPushButton* MachinePanel::makeButton(const QString& label) {
    auto* b = new QPushButton(label, this);
    b->setAutoDefault(false);
    return b;
}

QLabel* MachinePanel::makeValue() {
    auto* l = new QLabel(this);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

void MachinePanel::createConnectionControls() {
    port = new QComboBox(this);
    port->setEditable(true);
    port->setMinimumContentsLength(14);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        port->addItem(info.portName());
        port->setItemData(port->count() - 1, info.description(), Qt::ToolTipRole);
    }
    baud = new QComboBox(this);
    baud->setEditable(true);
    for (int rate : kBaudRates)
        baud->addItem(text(integerText(rate)));
    machine = new QComboBox(this);
    for (const std::string& name : builtInMachineNames())
        if (streamed(name))
            machine->addItem(text(name), text(name));
    const QString rememberedMachine = rememberedStreamMachine();
    if (!rememberedMachine.isEmpty() && machine->findData(rememberedMachine) < 0)
        machine->addItem(QFileInfo(rememberedMachine).fileName(), rememberedMachine);
    machine->addItem(kProfileFileChoice, QString());
    connectButton = makeButton(QStringLiteral("Connect"));
    connectButton->setDefault(true);
}

void MachinePanel::createReportControls() {
    state = new QLabel(this);
    feed = makeValue();
    buffer = makeValue();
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
    pausedWarning = new QLabel(QStringLiteral("Paused: the wire is hot and in the foam."), this);
    pausedWarning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    failureText = new QLabel(this);
    failureText->setWordWrap(true);
    failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failureText->setStyleSheet(QStringLiteral("color: #b00000;"));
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
    log->setMaximumBlockCount(500);
}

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
    programGrid->addWidget(progressBar, 1, 0, 1, 3);
    auto* progressRow = new QFormLayout;
    progressRow->addRow(QStringLiteral("Sent/acknowledged"), progressText);
    progressRow->addRow(QStringLiteral("Elapsed"), elapsed);
    progressRow->addRow(QStringLiteral("Remaining"), remaining);
    programGrid->addLayout(progressRow, 2, 0, 1, 3);
    programGrid->addWidget(stopButton, 3, 0, 1, 3);
    programGrid->addWidget(pausedWarning, 4, 0, 1, 3);
    programGrid->addWidget(failureText, 5, 0, 1, 3);
    programGrid->addWidget(show3d, 6, 0, 1, 3);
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
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
}

void MachinePanel::connectControls() {
    connect(connectButton, &QPushButton::clicked, this, &MachinePanel::connectOrDisconnect);
    connect(machine, &QComboBox::activated, this, &MachinePanel::machineChosen);
    connect(sendButton, &QPushButton::clicked, this, &MachinePanel::sendToolpath);
    connect(sendFileButton, &QPushButton::clicked, this, &MachinePanel::sendFile);
    connect(pauseButton, &QPushButton::clicked, this, &MachinePanel::pauseOrResume);
    connect(stopButton, &QPushButton::clicked, this, &MachinePanel::stop);
    connect(unlockButton, &QPushButton::clicked, this, &MachinePanel::unlock);
    connect(homeButton, &QPushButton::clicked, this, &MachinePanel::home);
    connect(commandButton, &QPushButton::clicked, this, &MachinePanel::sendCommand);
    connect(command, &QLineEdit::returnPressed, this, &MachinePanel::sendCommand);
    connect(heatButton, &QPushButton::clicked, this, &MachinePanel::heatTest);
    for (std::size_t k = 0; k < 4; ++k) {
        const auto axis = static_cast<Axis>(k);
        connect(jogMinus[k], &QPushButton::clicked, this, [this, axis] { jog(axis, -1); });
        connect(jogPlus[k], &QPushButton::clicked, this, [this, axis] { jog(axis, 1); });
    }
    connect(show3d, &QCheckBox::toggled, this, &MachinePanel::followIn3d);
    // Esc stops wherever the focus is in the panel.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &MachinePanel::stop);
    connect(timer_, &QTimer::timeout, this, &MachinePanel::tick);
}

// The port, the machine and the rate of the last connection, offered again.
void MachinePanel::restoreLastConnection() {
    const QString rememberedMachine = rememberedStreamMachine();
    const QString rememberedPortName = rememberedPort();
    if (!rememberedPortName.isEmpty()) {
        if (port->findText(rememberedPortName) < 0)
            port->insertItem(0, rememberedPortName);
        port->setCurrentText(rememberedPortName);
    }
    const int chosen = rememberedMachine.isEmpty() ? 0 : machine->findData(rememberedMachine);
    machine->setCurrentIndex(chosen < 0 ? 0 : chosen);
    machineIndex_ = machine->currentIndex();
    if (const auto profile = chosenProfile())
        showProfile(*profile);
    // The rate that worked last time, for the machine it worked with.
    if (const qint32 rate = rememberedBaud();
        rate > 0 && !rememberedMachine.isEmpty() && chosen >= 0)
        baud->setCurrentText(text(integerText(rate)));
}

MachinePanel::~MachinePanel() {
    // Whatever still runs is told to stop before the port closes.
    if (connected_ && engine_)
        write(engine_->stop(now()));
    if (link_ != nullptr)
        link_->close();
}

void MachinePanel::setLink(SerialLink* link) {
    if (connected_)
        return;
    delete link_;
    link_ = link;
    link_->setParent(this);
    connect(link_, &SerialLink::received, this, &MachinePanel::received);
    connect(link_, &SerialLink::lost, this, &MachinePanel::lost);
}

bool MachinePanel::busy() const {
    if (!connected_ || !engine_)
        return false;
    const StreamPhase phase = engine_->phase();
    if (phase == StreamPhase::Lost)
        return false; // nothing reaches it any more; its message said to turn the heat off
    return phase == StreamPhase::Streaming || phase == StreamPhase::Holding ||
           phase == StreamPhase::Stopping || engine_->heatMayBeOn();
}

double MachinePanel::now() const {
    return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
}

// ---------------------------------------------------------------- the machine

std::optional<MachineProfile> MachinePanel::chosenProfile() {
    const QString chosen = machine->currentData().toString();
    if (chosen.isEmpty())
        return std::nullopt;
    std::optional<MachineProfile> profile;
    const auto failure =
        detailedFailureOf([&] { profile = namedMachineProfile(pathText(chosen)); });
    if (failure)
        dialogs_.warning(this, kMachineTitle, text(*failure));
    return profile;
}

void MachinePanel::machineChosen(int index) {
    if (machine->itemData(index).toString().isEmpty()) {
        FileDialog dialog{FileDialog::Kind::Open, QStringLiteral("Machine profile"), QString(),
                          QStringLiteral("Machine profiles (*.toml)")};
        if (!dialogs_.execute(this, dialog)) {
            machine->setCurrentIndex(machineIndex_);
            return;
        }
        int at = machine->findData(dialog.fileName);
        if (at < 0) {
            at = machine->count() - 1; // before "Profile file…"
            machine->insertItem(at, QFileInfo(dialog.fileName).fileName(), dialog.fileName);
        }
        machine->setCurrentIndex(at);
    }
    machineIndex_ = machine->currentIndex();
    if (const auto profile = chosenProfile())
        showProfile(*profile);
}

void MachinePanel::showProfile(const MachineProfile& profile) {
    if (profile.stream.protocol != StreamProtocol::None)
        baud->setCurrentText(text(integerText(profile.stream.baud)));
    for (std::size_t k = 0; k < 4; ++k)
        axisNames[k]->setText(QStringLiteral("%1 (%2)").arg(QLatin1String(kTowerAxisNames[k]),
                                                            QChar(profile.axes[k])));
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

void MachinePanel::connectTo() {
    const auto profile = chosenProfile();
    if (!profile)
        return;
    std::unique_ptr<StreamEngine> engine;
    qint32 rate = 0;
    const QString portName = port->currentText().trimmed();
    auto failure = failureOf([&] {
        if (portName.isEmpty())
            throw Error("Choose the controller's port");
        rate = baudOf(baud->currentText());
        engine = std::make_unique<StreamEngine>(*profile);
    });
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
    engine_ = std::move(engine);
    connected_ = true;
    reported_.reset();
    failureText->clear();
    note(QStringLiteral("Connected to %1 at %2 baud as %3")
             .arg(portName, text(integerText(rate)), text(profile->name)));
    write(engine_->open(now()));
    timer_->start(kTickMilliseconds);
    refresh();
}

void MachinePanel::disconnect() {
    timer_->stop();
    link_->close();
    connected_ = false;
    note(QStringLiteral("Disconnected"));
    refresh();
}

void MachinePanel::received(const QByteArray& bytes) {
    if (!connected_ || !engine_)
        return;
    write(engine_->received(std::string_view(bytes.constData(), std::size_t(bytes.size())), now()));
    refresh();
}

void MachinePanel::lost(const QString& why) {
    if (!connected_ || !engine_)
        return;
    note(why);
    engine_->portLost(now());
    timer_->stop();
    link_->close();
    connected_ = false;
    refresh();
}

void MachinePanel::tick() {
    if (!connected_ || !engine_)
        return;
    write(engine_->tick(now()));
    refresh();
}

void MachinePanel::write(const std::string& bytes) {
    if (connected_ && !bytes.empty())
        link_->write(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// ---------------------------------------------------------------- commands

template <class F> void MachinePanel::run(const QString& title, F&& call) {
    if (!connected_ || !engine_)
        return;
    std::string out;
    const auto failure = failureOf([&] { out = call(); });
    write(out);
    if (failure)
        dialogs_.warning(this, title, text(*failure));
    refresh();
}

void MachinePanel::sendToolpath() {
    run(QStringLiteral("Send"), [this] {
        const std::string program = gcodeProgram(work_.toolpath(), profile_, {}).text;
        std::vector<ProgramLine> lines = programLines(program, profile_);
        std::string out = engine_->send(std::move(lines), now());
        reported_.reset();
        failureText->clear();
        return out;
    });
}

void MachinePanel::sendFile() {
    if (!connected_ || !engine_)
        return;
    FileDialog dialog{FileDialog::Kind::Open, QStringLiteral("Send G-code file"), sentFile_,
                      QStringLiteral("G-code (*.ngc *.nc *.gcode *.gc *.tap);;All files (*)")};
    if (!dialogs_.execute(this, dialog))
        return;
    sentFile_ = dialog.fileName;
    run(QStringLiteral("Send file"), [this] {
        std::vector<ProgramLine> lines = readProgramLines(pathText(sentFile_), profile_);
        std::string out = engine_->send(std::move(lines), now());
        reported_.reset();
        failureText->clear();
        return out;
    });
}

void MachinePanel::pauseOrResume() {
    run(QStringLiteral("Pause"), [this] {
        return engine_->phase() == StreamPhase::Holding ? engine_->resume(now())
                                                        : engine_->hold(now());
    });
}

void MachinePanel::stop() {
    run(QStringLiteral("Stop"), [this] { return engine_->stop(now()); });
}

void MachinePanel::unlock() {
    run(QStringLiteral("Unlock"), [this] { return engine_->unlock(now()); });
}

void MachinePanel::home() {
    run(QStringLiteral("Home"), [this] { return engine_->home(now()); });
}

void MachinePanel::sendCommand() {
    const std::string line = command->text().trimmed().toStdString();
    if (line.empty())
        return;
    run(QStringLiteral("Command"), [this, &line] {
        std::string out = engine_->command(line, now());
        note(QStringLiteral("> ") + text(line));
        command->clear();
        return out;
    });
}

void MachinePanel::jog(Axis axis, int direction) {
    run(QStringLiteral("Jog"), [this, axis, direction] {
        const double step = readNumber(jogStep->currentText().toStdString());
        double speed = 0;
        withPlace({.field = "Jog feed"},
                  [&] { speed = readNumber(jogFeed->text().toStdString()); });
        return engine_->jog(axis, direction * step, speed, now());
    });
}

void MachinePanel::heatTest() {
    run(QStringLiteral("Heat test"), [this] {
        double seconds = 0;
        withPlace({.field = "Heat test seconds"},
                  [&] { seconds = readNumber(heatSeconds->text().toStdString()); });
        return engine_->heatTest(seconds, now());
    });
}

// ---------------------------------------------------------------- what is shown

void MachinePanel::note(const QString& line) {
    log->appendPlainText(line);
}

void MachinePanel::refresh() {
    const StreamEngine* e = engine_.get();
    const StreamPhase phase = e ? e->phase() : StreamPhase::Lost;
    if (engine_)
        for (const std::string& message : engine_->takeMessages())
            note(text(message));
    showReports(e, phase);
    showProgress(e, phase);
    enableCommands(e, phase);
    reportFailure();
    followIn3d();
}

void MachinePanel::showReports(const StreamEngine* e, StreamPhase phase) {
    if (!e) {
        state->setText(QStringLiteral("Not connected"));
    } else {
        QString shown = text(streamPhaseName(phase));
        if (!connected_ && phase != StreamPhase::Lost)
            shown = QStringLiteral("disconnected");
        if (!e->status().stateWord.empty())
            shown += QStringLiteral(": ") + text(e->status().stateWord);
        state->setText(shown);
    }
    const ControllerStatus* status = e ? &e->status() : nullptr;
    for (std::size_t k = 0; k < 4; ++k) {
        const bool has = status && status->hasPosition;
        positions[k]->setText(has ? text(fixedText(status->machine[k], 3)) : QStringLiteral("–"));
        workPositions[k]->setText(has ? text(fixedText(status->work[k], 3)) : QStringLiteral("–"));
    }
    const QString units =
        profile_.units == Units::Inches ? QStringLiteral("in/min") : QStringLiteral("mm/min");
    feed->setText(status && status->hasPosition ? text(numberText(status->feed)) + " " + units
                                                : QStringLiteral("–"));
    QStringList free;
    if (status && status->plannerFree >= 0)
        free << QStringLiteral("planner %1 blocks free").arg(status->plannerFree);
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
    progressBar->setMaximum(static_cast<int>(std::max<std::size_t>(progress.total, 1)));
    progressBar->setValue(static_cast<int>(progress.acknowledged));
    progressText->setText(QStringLiteral("%1/%2 of %3")
                              .arg(countText(progress.sent), countText(progress.acknowledged),
                                   countText(progress.total)));
    elapsed->setText(durationText(progress.elapsed));
    remaining->setText(durationText(progress.remaining));
    pausedWarning->setVisible(e && phase == StreamPhase::Holding);
}

void MachinePanel::enableCommands(const StreamEngine* e, StreamPhase phase) {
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
    unlockButton->setEnabled(allows(StreamAction::Unlock));
    homeButton->setEnabled(allows(StreamAction::Home));
    pauseButton->setEnabled(allows(StreamAction::Pause) || allows(StreamAction::Resume));
    pauseButton->setText(live && phase == StreamPhase::Holding ? QStringLiteral("Resume")
                                                               : QStringLiteral("Pause"));
    stopButton->setEnabled(allows(StreamAction::Stop));
    connectButton->setText(connected_ ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    connectButton->setEnabled(!connected_ || !e || e->allows(StreamAction::Disconnect));
    port->setEnabled(!connected_);
    baud->setEnabled(!connected_);
    machine->setEnabled(!connected_);
}

void MachinePanel::reportFailure() {
    if (!engine_)
        return;
    const auto& failure = engine_->failure();
    const bool failed =
        engine_->outcome() == StreamOutcome::Failed || engine_->phase() == StreamPhase::Lost;
    if (!failure || !failed || failure == reported_)
        return;
    reported_ = failure; // before the box: its event loop runs the panel meanwhile
    failureText->setText(text(*failure));
    note(text(*failure));
    dialogs_.warning(this, kMachineTitle, text(*failure));
}

void MachinePanel::followIn3d() {
    const ControllerStatus* status = engine_ ? &engine_->status() : nullptr;
    if (!show3d->isChecked() || !connected_ || !status || !status->hasPosition) {
        Q_EMIT controllerWireMoved(std::nullopt);
        return;
    }
    // The program's positions are work positions; the drawing's are them over the scale.
    const std::array<double, 4>& at = status->work;
    const double s = profile_.scale;
    Q_EMIT controllerWireMoved(TVertex{0, at[0] / s, at[1] / s, at[2] / s, at[3] / s});
}

} // namespace korvex

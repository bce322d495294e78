// The main window: its controls, the Set command, the edit colours, enabling and the file commands.
#include "ui/Unit1.h"

#include "files/cut_file.h"
#include "geometry/projection.h"
#include "job/job_file.h"
#include "machine/machine_profile.h"
#include "machine/program_reader.h"
#include "machine/program_report.h"
#include "model/error.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "ui/Unit2.h"
#include "ui/error_box.h"
#include "ui/file_names.h"
#include "ui/job_dialog.h"
#include "ui/platform_timer.h"
#include "ui/profile_import_dialog.h"
#include "ui/raster_view.h"
#include "ui/settings.h"
#include "ui/ui_font.h"
#include "view/auto_scale.h"
#include "view/draw.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>

#include <cmath>

namespace korvex {

namespace {

const QColor kApplied(255, 255, 0);
const QColor kEdited(255, 255, 255);

std::string textOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// A chosen file's name as the file system spells it.
std::string pathOf(const FileDialog& dialog) {
    return pathText(dialog.fileName);
}

// The menu commands' warning titles: what failed.
const QString kOpenCutFileTitle = QStringLiteral("Open .cut file");
const QString kExportTitle = QStringLiteral("Export G-code");
const QString kImportTitle = QStringLiteral("Import profiles");
const QString kNewJobTitle = QStringLiteral("New job");
const QString kOpenJobTitle = QStringLiteral("Open job");
const QString kOpenRecentTitle = QStringLiteral("Open Recent");
const QString kOpenProgramTitle = QStringLiteral("Open program");

// The side whose program a job dialog planned: the whole job, or one of its sides.
Side plannedSide(const JobDialog& dialog) {
    constexpr Side kSides[] = {Side::Both, Side::Left, Side::Right};
    const int chosen = dialog.program->currentIndex();
    return chosen > 0 && chosen < 3 ? kSides[chosen] : Side::Both;
}

// The caption after Import profiles: both profiles' file names, or one for both faces.
QString profilesCaption(const QString& g, const QString& d) {
    const QString gName = QFileInfo(g).fileName();
    if (d.isEmpty())
        return gName + QStringLiteral(" (G and D)");
    return gName + QStringLiteral(" (G), ") + QFileInfo(d).fileName() + QStringLiteral(" (D)");
}

} // namespace

TForm1::TForm1(Dialogs& dialogs, TForm2& help, QWidget* parent)
    : TForm1(std::make_unique<WorkDocument>(), dialogs, help, parent) {}

TForm1::TForm1(std::unique_ptr<WorkDocument> own, Dialogs& dialogs, TForm2& help, QWidget* parent)
    : TForm1(*own, dialogs, help, parent) {
    ownWork_ = std::move(own);
}

TForm1::TForm1(WorkDocument& work, Dialogs& dialogs, TForm2& help, QWidget* parent)
    : QWidget(parent), Vertex(work.toolpath()), Canvas(kImageWidth, kImageHeight), work_(work),
      dialogs_(dialogs), help_(help) {
    setWindowTitle(QStringLiteral("Korvex - Foam cutting"));
    resize(1094, 1000);
    // The window's own font; only the hidden Translate button keeps it.
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    createControls();
    work_.setXgAxisText(textOf(Edit11));
    // Handlers are connected only now, so the default texts placed above are no change.
    connectHandlers();
    setTabOrder();
}

QPushButton* TForm1::makeButton(const QString& caption, int x, int y, int w, int h) {
    auto* button = new QPushButton(caption, this);
    button->setGeometry(x, y, w, h);
    button->setFont(openSans(11));
    button->setAutoDefault(false); // Enter or Escape in an edit runs no command
    button->setDefault(false);
    return button;
}

QLineEdit* TForm1::makeEdit(const QString& text, int x, int y) {
    auto* edit = new QLineEdit(text, this);
    edit->setGeometry(x, y, 121, 23);
    edit->setFont(openSans(11));
    edit->setAutoFillBackground(true);
    setApplied(edit, true);
    return edit;
}

QLabel* TForm1::makeLabel(const QString& caption, int x, int y) {
    auto* label = new QLabel(caption, this);
    label->setFont(openSans(11));
    label->move(x, y);
    label->adjustSize();
    label->resize(label->width(), 15);
    return label;
}

void TForm1::createControls() {
    Image1 = new RasterView(this);
    Image1->setGeometry(24, 224, kImageWidth, kImageHeight);

    Label1 = makeLabel(QStringLiteral("TimeScale"), 448, 24);
    Label2 = makeLabel(QStringLiteral("Scale"), 576, 24);
    Label3 = makeLabel(QStringLiteral("OffsetX"), 712, 24);
    Label4 = makeLabel(QStringLiteral("OffsetY"), 840, 24);
    Label5 = makeLabel(QStringLiteral("XD Offset"), 712, 80);
    Label6 = makeLabel(QStringLiteral("YD Offset"), 840, 80);
    Label7 = makeLabel(QStringLiteral("Speed"), 576, 80);
    Label8 = makeLabel(QStringLiteral("Speed Calculation"), 448, 80);
    // The numbers do not follow the columns: Label9 captions Edit11 (x 712), Label11 Edit9 (x 448).
    Label9 = makeLabel(QStringLiteral("XG axis position"), 712, 136);
    Label10 = makeLabel(QStringLiteral("XG position"), 576, 136);
    Label11 = makeLabel(QStringLiteral("XD position"), 448, 136);

    Button1 = makeButton(QStringLiteral("Open .cut file"), 24, 40, 100, 25);
    Button2 = makeButton(QStringLiteral("Draw"), 144, 40, 100, 25);
    Button3 = makeButton(QStringLiteral("Animate"), 264, 40, 100, 25);
    Edit1 = makeEdit(QStringLiteral("0.05"), 448, 40);
    Edit2 = makeEdit(QStringLiteral("2"), 576, 40);
    Edit3 = makeEdit(QStringLiteral("50"), 712, 40);
    Edit4 = makeEdit(QStringLiteral("200"), 840, 40);
    Button4 = makeButton(QStringLiteral("Set"), 976, 40, 75, 25);
    Button5 = makeButton(QStringLiteral("XG DXF "), 24, 84, 100, 25);
    Edit5 = makeEdit(QStringLiteral("0"), 712, 96);
    Edit6 = makeEdit(QStringLiteral("0"), 840, 96);
    Button6 = makeButton(QStringLiteral("XD DXF "), 144, 84, 100, 25);
    Edit7 = makeEdit(QStringLiteral("2"), 576, 96);
    Button7 = makeButton(QStringLiteral("Save"), 264, 84, 100, 25);
    Edit8 = makeEdit(QStringLiteral("XG"), 448, 96);
    Button8 = makeButton(QStringLiteral("Help"), 976, 72, 75, 25);
    Edit9 = makeEdit(QStringLiteral("50"), 448, 152);
    Edit10 = makeEdit(QStringLiteral("270"), 576, 152);
    Edit11 = makeEdit(QStringLiteral("1175"), 712, 152);
    Button9 = makeButton(QStringLiteral(".pcut process"), 24, 128, 100, 25);
    Button10 = makeButton(QStringLiteral("AutoScale"), 144, 128, 100, 25);
    Button11 = makeButton(QStringLiteral("Get Speed Profile"), 264, 128, 100, 25);
    Button12 = new QPushButton(QStringLiteral("Translate"), this);
    Button12->setGeometry(24, 176, 97, 25);
    Button12->setAutoDefault(false);
    Button12->hide(); // never shown

    Button2->setEnabled(false);
    Button3->setEnabled(false);
    Button6->setEnabled(false);
    Button10->setEnabled(false);

    Timer1 = new PlatformTimer(this);
    Timer2 = new PlatformTimer(this); // each timer gets its interval before it is enabled

    edits_ = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11};
}

// Qt Charts takes a good part of a start-up to set up, so the chart is made on its first use.
void TForm1::createChart() {
    if (Chart1 != nullptr)
        return;
    auto* chart = new QChart;
    // Beside the plot, where the chart's long side leaves room, so the plot keeps its height.
    chart->legend()->setAlignment(Qt::AlignRight);
    auto* axisX = new QValueAxis;
    auto* axisY = new QValueAxis;
    for (QValueAxis* axis : {axisX, axisY})
        axis->setMinorTickCount(0);
    axisX->setTitleText(QStringLiteral("Step"));
    axisY->setTitleText(QStringLiteral("Speed (units/s)"));
    // Whole steps only: ticks at multiples of a whole interval set with the range.
    axisX->setTickType(QValueAxis::TicksDynamic);
    axisX->setTickAnchor(0);
    axisX->setTickInterval(1); // with none, Qt Charts lays out no x axis at all
    axisX->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    Series1 = new QLineSeries;
    Series1->setColor(QColor(255, 0, 0));
    Series1->setName(QStringLiteral("D tower (right)"));
    Series2 = new QLineSeries;
    Series2->setColor(QColor(0, 128, 0));
    Series2->setName(QStringLiteral("G tower (left)"));
    for (QLineSeries* series : {Series1, Series2}) {
        series->setPointsVisible(false);
        series->setPointLabelsVisible(false);
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }
    Chart1 = new QChartView(chart, this);
    Chart1->setGeometry(24, 224, 1041, 257);
    Chart1->hide();
    Chart1->raise(); // over the drawing area, as it would be had it been made with the form
}

void TForm1::connectHandlers() {
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
    connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
    connect(Timer1, &PlatformTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &PlatformTimer::timeout, this, &TForm1::Timer2Timer);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm1::Edit2Change);
    connect(Edit3, &QLineEdit::textChanged, this, &TForm1::Edit3Change);
    connect(Edit4, &QLineEdit::textChanged, this, &TForm1::Edit4Change);
    connect(Edit5, &QLineEdit::textChanged, this, &TForm1::Edit5Change);
    connect(Edit6, &QLineEdit::textChanged, this, &TForm1::Edit6Change);
    connect(Edit7, &QLineEdit::textChanged, this, &TForm1::Edit7Change);
    connect(Edit8, &QLineEdit::textChanged, this, &TForm1::Edit8Change);
    connect(Edit9, &QLineEdit::textChanged, this, &TForm1::Edit9Change);
    connect(Edit10, &QLineEdit::textChanged, this, &TForm1::Edit10Change);
    connect(Edit11, &QLineEdit::textChanged, this, &TForm1::Edit11Change);
}

void TForm1::setTabOrder() {
    QWidget* const order[] = {Button1, Button2, Button3,  Edit1,    Edit2,   Edit3,
                              Edit4,   Button4, Button5,  Edit5,    Edit6,   Button6,
                              Edit7,   Button7, Edit8,    Button8,  Edit9,   Edit10,
                              Edit11,  Button9, Button10, Button11, Button12};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

// ---------------------------------------------------------------- edits and Set

void TForm1::setApplied(QLineEdit* edit, bool applied) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, applied ? kApplied : kEdited);
    edit->setPalette(palette);
}

bool TForm1::isApplied(const QLineEdit* edit) {
    return edit->palette().color(QPalette::Base) == kApplied;
}

void TForm1::Edit1Change() {
    setApplied(Edit1, false);
}
void TForm1::Edit2Change() {
    setApplied(Edit2, false);
}
void TForm1::Edit3Change() {
    setApplied(Edit3, false);
}
void TForm1::Edit4Change() {
    setApplied(Edit4, false);
}
void TForm1::Edit5Change() {
    setApplied(Edit5, false);
}
void TForm1::Edit6Change() {
    setApplied(Edit6, false);
}
void TForm1::Edit7Change() {
    setApplied(Edit7, false);
}
void TForm1::Edit8Change() {
    setApplied(Edit8, false);
}
void TForm1::Edit9Change() {
    setApplied(Edit9, false);
}
void TForm1::Edit10Change() {
    setApplied(Edit10, false);
}
void TForm1::Edit11Change() {
    setApplied(Edit11, false);
    work_.setXgAxisText(textOf(Edit11));
}

void TForm1::Set() {
    // The texts live until the end of the call, which is all the settings need of them.
    applySettingsTexts({.TimeScale = textOf(Edit1),
                        .Scale = textOf(Edit2),
                        .OffsetX = textOf(Edit3),
                        .OffsetY = textOf(Edit4),
                        .XDOffset = textOf(Edit5),
                        .YDOffset = textOf(Edit6),
                        .Speed = textOf(Edit7)},
                       Settings);
    for (QLineEdit* edit : edits_)
        setApplied(edit, true);
}

void TForm1::Button4Click() {
    run([&] { Set(); });
}

// ---------------------------------------------------------------- drawing

void TForm1::Draw() {
    // The area shows the canvas from the first use on; lines drawn before an error stay.
    Image1->setRaster(&Canvas);
    drawToolpath(Canvas, Vertex, Settings);
    Button10->setEnabled(true);
}

void TForm1::Button2Click() {
    run([&] { Draw(); });
}

void TForm1::AutoScale(const TVertexArray& toolpath) {
    // Everything is worked out before the first edit is written.
    showScaled(autoScaleTexts(toolpath, Image1->width(), Image1->height()));
}

void TForm1::showScaled(const AutoScaleTexts& texts) {
    Edit2->setText(QString::fromStdString(texts.scale));
    Edit3->setText(QString::fromStdString(texts.offsetX));
    Edit4->setText(QString::fromStdString(texts.offsetY));
    Set();
    Draw();
}

void TForm1::Button10Click() {
    run([&] { AutoScale(Vertex); });
}

// ---------------------------------------------------------------- animation

void TForm1::mirrorTimers() {
    Timer1->mirror(Anim.segmentTimer);
    Timer2->mirror(Anim.subStepTimer);
}

void TForm1::Button3Click() {
    run([&] {
        Image1->setRaster(&Canvas);
        bool started = false;
        try {
            started = animate(Anim, Canvas, Vertex, Settings);
        } catch (...) {
            mirrorTimers(); // a timer that failed to start must not tick
            throw;
        }
        mirrorTimers();
        if (started)
            Button10->setEnabled(true);
        tellAnimation();
    });
}

template <class Step> void TForm1::tick(Step&& step) {
    const auto message = failureOf(step);
    if (message) {
        // Stopped before the error box opens, so the failure is reported once.
        stop(Anim);
    }
    mirrorTimers();
    Image1->update();
    tellAnimation();
    if (message)
        reportError(*message);
}

void TForm1::tellAnimation() {
    Q_EMIT animationMoved(animatedPosition(Anim, Vertex));
}

void TForm1::Timer1Timer() {
    tick([&] { segmentStep(Anim, Canvas, Vertex, Settings); });
}

void TForm1::Timer2Timer() {
    tick([&] { subStep(Anim, Canvas, Settings); });
}

// ---------------------------------------------------------------- speed chart

namespace {

// About as many step labels as fit the chart's width without crowding.
constexpr double kMostStepTicks = 10;

// The x axis's tick interval over `span` steps: 1, 2 or 5 times a power of ten, so every tick is
// a whole step and the labels read as round numbers.
double stepTickInterval(double span) {
    if (!std::isfinite(span) || span <= 0)
        return 1;
    for (double power = 1;; power *= 10)
        for (const double factor : {1.0, 2.0, 5.0})
            if (span / (factor * power) <= kMostStepTicks)
                return factor * power;
}

} // namespace

void TForm1::showSpeeds(const SpeedProfile& speeds) {
    // The axes are set before the points arrive, so the long series are laid out once, in
    // their final range.
    const SpeedChartRange range = speedChartRange(speeds);
    const auto axes = Chart1->chart()->axes();
    auto* axisX = static_cast<QValueAxis*>(axes.value(0));
    // The interval first: Qt Charts lays out the ticks again on a change of range, not of
    // interval.
    axisX->setTickInterval(stepTickInterval(range.maxX - range.minX));
    axisX->setRange(range.minX, range.maxX);
    axes.value(1)->setRange(range.minY, range.maxY);
    // One replace per series: Qt Charts' fast path for long series.
    auto points = [](const std::vector<SpeedPoint>& speeds) {
        QList<QPointF> list;
        list.reserve(static_cast<qsizetype>(speeds.size()));
        for (const SpeedPoint& p : speeds)
            list.append(QPointF(p.x, p.y));
        return list;
    };
    Series1->replace(points(speeds.d));
    Series2->replace(points(speeds.g));
}

void TForm1::redrawSpeedChart() {
    if (Chart1 == nullptr || Chart1->isHidden())
        return;
    Series1->clear();
    Series2->clear();
    const SpeedProfile speeds = speedProfile(Vertex);
    showSpeeds(speeds);
    if (speeds.failure)
        throw Error(*speeds.failure);
}

void TForm1::Button11Click() {
    createChart();
    if (Chart1->isVisible()) {
        Chart1->hide(); // the series keep their points
        return;
    }
    Series1->clear();
    Series2->clear();
    Chart1->show();
    run([&] {
        const SpeedProfile speeds = speedProfile(Vertex);
        showSpeeds(speeds); // with a failure: the points of the steps before the failing one
        if (speeds.failure)
            throw Error(*speeds.failure);
    });
}

// ---------------------------------------------------------------- commands

template <class Command> void TForm1::run(Command&& command) {
    if (const auto message = failureOf(command))
        reportError(*message);
}

template <class Command> void TForm1::runMenu(const QString& title, Command&& command) {
    if (const auto message = detailedFailureOf(command))
        dialogs_.warning(this, title, QString::fromStdString(*message));
}

void TForm1::reportError(const std::string& message) {
    if (!dialogs_.error(this, QString::fromStdString(errorBoxText(message))))
        dialogs_.terminate();
}

ImportContext TForm1::importContext() {
    // The timing reference is read anew at every point, the speed as last applied by Set.
    return {[this] { return textOf(Edit8); },
            [this] { dialogs_.information(this, QString::fromLatin1(kBadTiming)); },
            Settings.Speed};
}

void TForm1::Button1Click() {
    if (!dialogs_.execute(this, OpenDialog1))
        return;
    setWindowTitle(OpenDialog1.fileName); // before opening, so it changes even if that fails
    run([&] { openCutFile(); });
}

void TForm1::openCutFile() {
    TVertexArray read;
    const double total = readCutFile(pathOf(OpenDialog1), read);
    work_.replace(std::move(read), {ToolpathOrigin::Kind::CutFile,
                                    QFileInfo(OpenDialog1.fileName).fileName().toStdString()});
    addRecentFile(RecentFile::Kind::CutFile, OpenDialog1.fileName);
    dialogs_.information(this, QString::fromStdString(totalTimeMessage(total)));
    Button2->setEnabled(true);
    Button3->setEnabled(true);
}

void TForm1::Button5Click() {
    if (!dialogs_.execute(this, OpenDialog1))
        return;
    run([&] {
        TVertexArray imported;
        const std::size_t count = importXG(pathOf(OpenDialog1), importContext(), imported);
        work_.replace(std::move(imported),
                      {.kind = ToolpathOrigin::Kind::Import,
                       .file = {},
                       .speed = importSpeedText(Settings.Speed, timingReferenceOf(textOf(Edit8)))});
        dialogs_.information(this, QString::fromStdString(vertexCountMessage(count)));
        Button6->setEnabled(true);
        Button2->setEnabled(true);
        Button3->setEnabled(true);
    });
}

void TForm1::Button6Click() {
    if (!dialogs_.execute(this, OpenDialog1))
        return;
    run([&] {
        work_.edit([&](TVertexArray& toolpath) {
            importXD(pathOf(OpenDialog1), importContext(), toolpath);
        });
    });
}

void TForm1::Button7Click() {
    if (!dialogs_.execute(this, SaveDialog1))
        return;
    run([&] {
        writeCutFile(pathOf(SaveDialog1), Vertex);
        addRecentFile(RecentFile::Kind::CutFile, SaveDialog1.fileName);
    });
}

void TForm1::Button8Click() {
    // Shown already: nothing, not even raising it.
    if (!help_.isVisible())
        help_.showCentred();
}

void TForm1::Button9Click() {
    run([&] {
        work_.edit([&](TVertexArray& toolpath) {
            projectToTowerPlanes(toolpath, textOf(Edit9), textOf(Edit10), textOf(Edit11));
        });
    });
}

void TForm1::Button12Click() {
    run([&] { work_.edit([](TVertexArray& toolpath) { translate(toolpath); }); });
}

void TForm1::ExportGcodeClick() {
    const auto request = ExportDialogs.ask(dialogs_, this, work_);
    if (!request)
        return;
    runMenu(kExportTitle,
            [&] { dialogs_.report(this, kExportTitle, exportGcode(*request, work_)); });
}

// The dialog is made only when asked for, with the entries of the last import; its Import
// leaves the toolpath as XG DXF and XD DXF do, fitted and drawn.
void TForm1::ImportProfilesClick() {
    importProfiles({});
}

void TForm1::importProfiles(const QStringList& files) {
    ProfileImportDialog dialog(dialogs_, Settings.Speed, this);
    restoreImportEntries(dialog);
    if (!files.isEmpty()) {
        dialog.gFile->setText(files.value(0));
        dialog.dFile->setText(files.value(1));
        dialog.Preview();
    }
    if (!dialogs_.runModal(dialog) || !dialog.imported())
        return;
    rememberImportEntries(dialog);
    runMenu(kImportTitle, [&] {
        enableToolpathCommands();
        setWindowTitle(profilesCaption(dialog.gFile->text(), dialog.dFile->text()));
        work_.replace(
            dialog.imported()->toolpath,
            {.kind = ToolpathOrigin::Kind::Import, .file = {}, .speed = dialog.imported()->speed});
        showNewToolpath();
    });
}

void TForm1::showNewToolpath() {
    showScaled(fittedTexts(Vertex, Image1->width(), Image1->height()));
    redrawSpeedChart();
}

// A job's Load leaves the toolpath as Import profiles does, and its machine becomes the one
// Export G-code offers, since the plan has just read that machine's profile.
void TForm1::runJobDialog(JobDialog& dialog, const QString& title) {
    if (!dialogs_.runModal(dialog) || !dialog.planned())
        return;
    runMenu(title, [&] {
        const QString path = dialog.saveDialog.fileName;
        enableToolpathCommands();
        const QString machine =
            QFile::decodeName(QByteArray::fromStdString(dialog.planned()->job.setup.machine));
        rememberMachine(machine);
        rememberJobMachine(machine);
        setWindowTitle(path.isEmpty() ? QStringLiteral("New job") : path);
        // A job not saved yet has no name to give.
        work_.load(*dialog.planned(),
                   {ToolpathOrigin::Kind::Job, QFileInfo(path).fileName().toStdString(),
                    plannedSide(dialog)});
        work_.setEditedJob({dialog.job(), pathText(path), dialog.changed()});
        showNewToolpath();
    });
}

bool TForm1::mayDropEditedJob(const QString& title, const QString& doing) {
    const std::optional<EditedJob>& edited = work_.editedJob();
    if (!edited || !edited->unsaved)
        return true;
    const QString path = pathShown(edited->path);
    const UnsavedChoice choice = askToSave(dialogs_, this, title, unsavedJobQuestion(path, doing));
    if (choice != UnsavedChoice::Save)
        return choice == UnsavedChoice::Discard;
    FileDialog dialog = saveJobDialog(path);
    const JobSaving saving = saveJob(dialogs_, this, dialog, edited->job);
    if (saving.outcome == JobSaving::Outcome::Failed)
        dialogs_.warning(this, dialog.title, QString::fromStdString(saving.failure));
    if (saving.outcome != JobSaving::Outcome::Saved)
        return false;
    work_.editedJobSaved(pathText(dialog.fileName));
    return true;
}

void TForm1::enableToolpathCommands() {
    Button6->setEnabled(true);
    Button2->setEnabled(true);
    Button3->setEnabled(true);
}

void TForm1::NewJobClick() {
    if (!mayDropEditedJob(kNewJobTitle, QStringLiteral("starting a new job")))
        return;
    // The starting wing's profiles are sections made from their names: it previews at once.
    Job job = starterJob("wing");
    if (const QString machine = rememberedJobMachine(); !machine.isEmpty())
        job.setup.machine = pathText(machine);
    JobDialog dialog(dialogs_, job, {}, this);
    runJobDialog(dialog, kNewJobTitle);
}

void TForm1::OpenJobClick() {
    if (dialogs_.execute(this, OpenJobDialog))
        openJob(OpenJobDialog.fileName);
}

void TForm1::openJob(const QString& path) {
    Job job;
    if (const auto failure = detailedFailureOf([&] { job = readJob(pathText(path)); })) {
        dialogs_.warning(this, kOpenJobTitle,
                         QString::fromStdString(*failure)); // it names the file
        return;
    }
    if (!mayDropEditedJob(kOpenJobTitle, QStringLiteral("opening another job")))
        return;
    addRecentFile(RecentFile::Kind::Job, path);
    JobDialog dialog(dialogs_, job, path, this);
    runJobDialog(dialog, kOpenJobTitle);
}

void TForm1::OpenProgramClick() {
    if (dialogs_.execute(this, OpenProgramDialog))
        openProgramAsking(OpenProgramDialog.fileName);
}

void TForm1::openProgramAsking(const QString& path) {
    // The machine it was written for: its axis letters, feed rules, units and limits.
    QStringList choices;
    for (const std::string& name : builtInMachineNames())
        choices << QString::fromStdString(name);
    choices << kProfileFileChoice;
    const QString remembered = rememberedMachine();
    auto machine = dialogs_.chooseMachine(
        this, choices, choices.contains(remembered) ? remembered : choices.value(0));
    if (!machine)
        return;
    if (*machine == kProfileFileChoice) {
        if (!dialogs_.execute(this, OpenProgramProfileDialog))
            return;
        machine = OpenProgramProfileDialog.fileName;
    }
    openProgram(path, *machine);
}

void TForm1::openProgram(const QString& path, const QString& machine) {
    runMenu(kOpenProgramTitle, [&] {
        const MachineProfile profile = namedMachineProfile(pathText(machine));
        ReadProgram read = readProgramFile(pathText(path), profile);
        const std::string report = reportText(reportProgram(read, profile, std::nullopt));
        ToolpathOrigin origin{ToolpathOrigin::Kind::Program,
                              QFileInfo(path).fileName().toStdString()};
        origin.heatOn = read.heatOn;
        work_.replace(std::move(read.toolpath), std::move(origin));
        showNewToolpath();
        addRecentFile(RecentFile::Kind::Program, path, machine);
        setWindowTitle(QStringLiteral("%1 (%2)").arg(path, machine));
        Button2->setEnabled(true);
        Button3->setEnabled(true);
        Q_EMIT programOpened(QFileInfo(path).fileName(), QString::fromStdString(report));
    });
}

void TForm1::OpenRecent(const RecentFile& file) {
    if (!QFileInfo::exists(file.path)) {
        removeRecentFile(file.path);
        dialogs_.warning(
            this, kOpenRecentTitle,
            file.path + QStringLiteral(" is no longer there, so it has been taken off the list."));
        return;
    }
    if (file.kind == RecentFile::Kind::Job) {
        OpenJobDialog.fileName = file.path;
        openJob(file.path);
        return;
    }
    if (file.kind == RecentFile::Kind::Program) {
        OpenProgramDialog.fileName = file.path;
        openProgram(file.path, file.machine);
        return;
    }
    openCutFileNamed(file.path);
}

void TForm1::openCutFileNamed(const QString& path) {
    OpenDialog1.fileName = path; // Open .cut file offers it next, as if chosen there
    setWindowTitle(path);
    runMenu(kOpenCutFileTitle, [&] { openCutFile(); });
}

} // namespace korvex

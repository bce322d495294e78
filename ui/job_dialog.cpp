// File → New job / Open job: the job's fields, the preview of its plan, saving and loading.
#include "ui/job_dialog.h"

#include "job/job_file.h"
#include "machine/machine_profile.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "ui/raster_view.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvex {

namespace {

constexpr int kMargin = 8; // pixels kept free around the fitted picture

std::string pathText(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

QString pathShown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString numberShown(double value) {
    return QString::fromStdString(numberText(value));
}

// Drawing units to preview pixels: one scale for both axes, y upwards, centred.
class Fit {
  public:
    void include(Point2 p) {
        min_.x = std::min(min_.x, p.x);
        min_.y = std::min(min_.y, p.y);
        max_.x = std::max(max_.x, p.x);
        max_.y = std::max(max_.y, p.y);
    }
    void fitTo(int width, int height) {
        const double w = width - 1 - 2 * kMargin, h = height - 1 - 2 * kMargin;
        const double dx = max_.x - min_.x, dy = max_.y - min_.y;
        constexpr double none = std::numeric_limits<double>::infinity();
        scale_ = std::min(dx > 0 ? w / dx : none, dy > 0 ? h / dy : none);
        if (!std::isfinite(scale_))
            scale_ = 1; // a single point, or nothing finite to fit
        left_ = kMargin + (w - dx * scale_) / 2;
        bottom_ = height - 1 - kMargin - (h - dy * scale_) / 2;
    }
    std::int32_t x(Point2 p) const { return pixel(left_ + (p.x - min_.x) * scale_); }
    std::int32_t y(Point2 p) const { return pixel(bottom_ - (p.y - min_.y) * scale_); }

  private:
    static std::int32_t pixel(double v) {
        // The raster clips whatever lies outside; only keep the number within its type.
        return static_cast<std::int32_t>(std::lround(std::clamp(v, -1e9, 1e9)));
    }

    static constexpr double kInf = std::numeric_limits<double>::infinity();
    Point2 min_{kInf, kInf};
    Point2 max_{-kInf, -kInf};
    double scale_ = 1, left_ = 0, bottom_ = 0;
};

void drawLine(Raster& raster, const Fit& fit, const std::vector<Point2>& points) {
    if (points.empty())
        return;
    raster.moveTo(fit.x(points[0]), fit.y(points[0]));
    for (const Point2& p : points)
        raster.lineTo(fit.x(p), fit.y(p));
    // lineTo leaves out its end pixel; the last point is drawn too.
    const Point2 last = points.back();
    raster.lineTo(fit.x(last) + 1, fit.y(last));
}

std::vector<Point2> blockOutline(const JobBlock& b) {
    const double top = b.bottom + b.height;
    return {{b.front, b.bottom},
            {b.back, b.bottom},
            {b.back, top},
            {b.front, top},
            {b.front, b.bottom}};
}

} // namespace

void drawJobPlan(Raster& raster, const Job& job, const JobPlan& plan) {
    raster.fillRect(0, 0, raster.width(), raster.height());
    std::vector<Point2> g, d;
    g.reserve(plan.toolpath.size());
    d.reserve(plan.toolpath.size());
    for (const TVertex& v : plan.toolpath) {
        g.push_back({v.XG, v.YG});
        d.push_back({v.XD, v.YD});
    }
    const std::vector<Point2> block = blockOutline(job.block);
    const std::vector<Point2>* lines[] = {&block,
                                          &plan.root.part.path.points,
                                          &plan.tip.part.path.points,
                                          &plan.root.wire.points,
                                          &plan.tip.wire.points,
                                          &g,
                                          &d};
    Fit fit;
    for (const auto* line : lines)
        for (const Point2& p : *line)
            if (std::isfinite(p.x) && std::isfinite(p.y))
                fit.include(p);
    fit.fitTo(raster.width(), raster.height());
    const Colour colours[] = {kBlockGrey, kPartBlue, kPartBlue, kWireRed, kWireRed, kGreen, kBlack};
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        raster.setPenColour(colours[i]);
        drawLine(raster, fit, *lines[i]);
    }
}

JobDialog::JobDialog(Dialogs& dialogs, const Job& job, const QString& path, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), picture_(kJobPreviewWidth, kJobPreviewHeight) {
    saveDialog.fileName = path;
    auto group = [this](const char* title) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        return std::pair{box, new QFormLayout(box)};
    };
    // A number's row: the edit under the name its errors carry, and the value it stands for,
    // read only while the entry is of the kind `usedBy` when that is given.
    using Value = double& (*)(Job&);
    auto numberEdit = [this](const char* name, QLineEdit*& field, Value value,
                             std::optional<EntryFrom> usedBy = {}) {
        field = new QLineEdit(this);
        numbers_.push_back({QString::fromUtf8(name), field, value, usedBy});
        return field;
    };
    auto number = [&](QFormLayout* form, const char* name, QLineEdit*& field, Value value) {
        form->addRow(QString::fromUtf8(name), numberEdit(name, field, value));
    };
    auto point = [&](QFormLayout* form, const char* name, QLineEdit*& x, QLineEdit*& y,
                     Value xValue, Value yValue) {
        auto* row = new QHBoxLayout;
        const std::string label = name;
        row->addWidget(numberEdit((label + " x").c_str(), x, xValue, EntryFrom::Point));
        row->addWidget(numberEdit((label + " y").c_str(), y, yValue, EntryFrom::Point));
        form->addRow(QString::fromUtf8(name), row);
    };
    auto file = [this](QFormLayout* form, const char* name, QLineEdit*& field,
                       QPushButton*& button) {
        auto* row = new QHBoxLayout;
        field = new QLineEdit(this);
        field->setMinimumWidth(200);
        button = new QPushButton(QStringLiteral("…"), this);
        button->setAutoDefault(false);
        row->addWidget(field);
        row->addWidget(button);
        form->addRow(QString::fromUtf8(name), row);
    };
    auto choice = [this](QFormLayout* form, const char* name, const QStringList& items) {
        auto* box = new QComboBox(this);
        box->addItems(items);
        form->addRow(QString::fromUtf8(name), box);
        return box;
    };

    auto [profiles, profilesForm] = group("Profiles");
    file(profilesForm, "Root file", rootFile, rootBrowse);
    number(profilesForm, "Root chord", rootChord,
           [](Job& j) -> double& { return j.shape.rootChord; });
    file(profilesForm, "Tip file", tipFile, tipBrowse);
    number(profilesForm, "Tip chord", tipChord, [](Job& j) -> double& { return j.shape.tipChord; });

    auto [machineBox, machineForm] = group("Machine");
    machine = new QComboBox(this);
    machine->setEditable(true);
    machine->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : builtInMachineNames())
        machine->addItem(QString::fromStdString(name));
    machineBrowse = new QPushButton(QStringLiteral("…"), this);
    machineBrowse->setAutoDefault(false);
    auto* machineRow = new QHBoxLayout;
    machineRow->addWidget(machine, 1);
    machineRow->addWidget(machineBrowse);
    machineForm->addRow(QStringLiteral("Machine"), machineRow);

    auto [towers, towersForm] = group("Towers");
    number(towersForm, "G tower position", gTower, [](Job& j) -> double& { return j.gTower; });

    auto [materialBox, materialForm] = group("Material");
    material = new QLineEdit(this);
    materialForm->addRow(QStringLiteral("Name"), material);
    number(materialForm, "Kerf a", kerfA, [](Job& j) -> double& { return j.kerfA; });
    number(materialForm, "Kerf b", kerfB, [](Job& j) -> double& { return j.kerfB; });
    materialForm->addRow(new QLabel(QStringLiteral("kerf = a + b / speed"), this));

    auto [panel, panelForm] = group("Panel");
    number(panelForm, "Span", span, [](Job& j) -> double& { return j.span; });
    number(panelForm, "Root face", rootFace, [](Job& j) -> double& { return j.rootFace; });
    rootTower = choice(panelForm, "Root tower", {QStringLiteral("G"), QStringLiteral("D")});
    number(panelForm, "Root LE x", panelX, [](Job& j) -> double& { return j.position.x; });
    number(panelForm, "Root LE y", panelY, [](Job& j) -> double& { return j.position.y; });
    number(panelForm, "Sweep", sweep, [](Job& j) -> double& { return j.shape.sweep; });
    number(panelForm, "Washout (degrees)", washout,
           [](Job& j) -> double& { return j.shape.washoutDegrees; });
    number(panelForm, "Pivot (of the chord)", pivot,
           [](Job& j) -> double& { return j.shape.pivot; });
    number(panelForm, "Tip offset", tipOffset, [](Job& j) -> double& { return j.shape.tipOffset; });

    auto [entry, entryForm] = group("Entry");
    entryFrom = choice(entryForm, "From", {QStringLiteral("above"), QStringLiteral("point")});
    entryForm->addRow(QStringLiteral("Safe height"),
                      numberEdit(
                          "Safe height", safeHeight, [](Job& j) -> double& { return j.safeHeight; },
                          EntryFrom::Above));
    point(
        entryForm, "Root point", entryRootX, entryRootY,
        [](Job& j) -> double& { return j.entryRoot.x; },
        [](Job& j) -> double& { return j.entryRoot.y; });
    point(
        entryForm, "Tip point", entryTipX, entryTipY,
        [](Job& j) -> double& { return j.entryTip.x; },
        [](Job& j) -> double& { return j.entryTip.y; });

    auto [block, blockForm] = group("Block");
    number(blockForm, "D face", dFace, [](Job& j) -> double& { return j.block.dFace; });
    number(blockForm, "G face", gFace, [](Job& j) -> double& { return j.block.gFace; });
    number(blockForm, "Front", blockFront, [](Job& j) -> double& { return j.block.front; });
    number(blockForm, "Back", blockBack, [](Job& j) -> double& { return j.block.back; });
    number(blockForm, "Bottom", blockBottom, [](Job& j) -> double& { return j.block.bottom; });
    number(blockForm, "Height", blockHeight, [](Job& j) -> double& { return j.block.height; });

    auto [cut, cutForm] = group("Cut");
    number(cutForm, "Speed", speed, [](Job& j) -> double& { return j.speed; });
    speedAt = choice(cutForm, "Speed at",
                     {QStringLiteral("root"), QStringLiteral("tip"), QStringLiteral("faster")});
    number(cutForm, "Tolerance", tolerance, [](Job& j) -> double& { return j.tolerance; });
    number(cutForm, "Corner (degrees)", corner, [](Job& j) -> double& { return j.cornerDegrees; });

    auto* groups = new QGridLayout;
    auto column = [&](int at, std::initializer_list<QGroupBox*> boxes) {
        auto* stack = new QVBoxLayout;
        for (QGroupBox* box : boxes)
            stack->addWidget(box);
        stack->addStretch();
        groups->addLayout(stack, 0, at);
    };
    column(0, {profiles, machineBox, towers, materialBox});
    column(1, {panel, entry});
    column(2, {block, cut});

    previewButton = new QPushButton(QStringLiteral("Preview"), this);
    previewButton->setAutoDefault(false);
    preview = new RasterView(this);
    preview->setFixedSize(kJobPreviewWidth, kJobPreviewHeight);
    message = new QLabel(this);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    saveButton = new QPushButton(QStringLiteral("Save job…"), this);
    saveButton->setAutoDefault(false);
    loadButton = new QPushButton(QStringLiteral("Load"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton);
    buttons->addWidget(saveButton);
    buttons->addStretch();
    buttons->addWidget(loadButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(preview, 0, Qt::AlignHCenter);
    layout->addWidget(message);
    layout->addLayout(buttons);

    connect(rootBrowse, &QPushButton::clicked, this, [this] { browse(rootDialog, rootFile); });
    connect(tipBrowse, &QPushButton::clicked, this, [this] { browse(tipDialog, tipFile); });
    connect(machineBrowse, &QPushButton::clicked, this, &JobDialog::browseMachine);
    connect(entryFrom, &QComboBox::currentIndexChanged, this, &JobDialog::showEntryFields);
    connect(previewButton, &QPushButton::clicked, this, &JobDialog::Preview);
    connect(saveButton, &QPushButton::clicked, this, &JobDialog::Save);
    connect(loadButton, &QPushButton::clicked, this, &JobDialog::Load);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setJob(job);
    showTitle();
}

void JobDialog::setJob(const Job& job) {
    base_ = job;
    Job values = job;
    for (const NumberField& field : numbers_)
        field.edit->setText(numberShown(field.value(values)));
    rootFile->setText(pathShown(job.root.file));
    tipFile->setText(pathShown(job.tip.file));
    machine->setCurrentText(pathShown(job.machine));
    material->setText(QString::fromStdString(job.material));
    rootTower->setCurrentIndex(job.rootTower == Tower::G ? 0 : 1);
    speedAt->setCurrentIndex(job.speedAt == SpeedFace::Root  ? 0
                             : job.speedAt == SpeedFace::Tip ? 1
                                                             : 2);
    entryFrom->setCurrentIndex(job.entryFrom == EntryFrom::Above ? 0 : 1);
    showEntryFields();
}

Job JobDialog::job() const {
    Job job = base_;
    job.entryFrom = entryFrom->currentIndex() == 1 ? EntryFrom::Point : EntryFrom::Above;
    for (const NumberField& field : numbers_) {
        // A field the chosen entry does not use keeps its value, whatever its text.
        if (field.usedBy && *field.usedBy != job.entryFrom)
            continue;
        if (const auto failure =
                failureOf([&] { field.value(job) = readNumber(field.edit->text().toStdString()); }))
            throw Error(field.name.toStdString() + ": " + *failure);
    }
    job.root.file = pathText(rootFile->text());
    job.tip.file = pathText(tipFile->text());
    job.machine = pathText(machine->currentText());
    job.material = material->text().toStdString();
    job.rootTower = rootTower->currentIndex() == 1 ? Tower::D : Tower::G;
    const SpeedFace faces[] = {SpeedFace::Root, SpeedFace::Tip, SpeedFace::Faster};
    job.speedAt = faces[std::clamp(speedAt->currentIndex(), 0, 2)];
    return job;
}

QImage JobDialog::previewImage() const {
    return preview->image();
}

void JobDialog::browse(FileDialog& dialog, QLineEdit* edit) {
    if (dialog.fileName.isEmpty())
        dialog.fileName = edit->text();
    if (dialogs_.execute(this, dialog))
        edit->setText(dialog.fileName);
}

void JobDialog::browseMachine() {
    if (machineDialog.fileName.isEmpty() && machine->findText(machine->currentText()) < 0)
        machineDialog.fileName = machine->currentText();
    if (dialogs_.execute(this, machineDialog))
        machine->setCurrentText(machineDialog.fileName);
}

void JobDialog::showEntryFields() {
    const bool above = entryFrom->currentIndex() == 0;
    safeHeight->setEnabled(above);
    for (QLineEdit* e : {entryRootX, entryRootY, entryTipX, entryTipY})
        e->setEnabled(!above);
}

void JobDialog::showTitle() {
    const QString title = QStringLiteral("Wing panel job");
    setWindowTitle(saveDialog.fileName.isEmpty()
                       ? title
                       : QFileInfo(saveDialog.fileName).fileName() + QStringLiteral(" - ") + title);
}

void JobDialog::showError(const std::string& text) {
    picture_.fillRect(0, 0, picture_.width(), picture_.height());
    preview->setRaster(&picture_);
    preview->update();
    // Our messages break lines with CR LF; a label breaks at LF alone.
    message->setText(
        QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

bool JobDialog::attempt() {
    planned_.reset();
    std::optional<PlannedJob> made;
    const auto failure = failureOf([&] {
        // The fields first: a bad number stops before any file is read.
        Job job = this->job();
        JobPlan plan = planJob(job);
        made = PlannedJob{std::move(job), std::move(plan)};
    });
    if (failure) {
        showError(*failure);
        return false;
    }
    const std::optional<std::string> drawn = failureOf([&] {
        drawJobPlan(picture_, made->job, made->plan);
        message->setText(QString::fromStdString(jobSummaryText(made->job, made->plan))
                             .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    });
    if (drawn) {
        showError(*drawn);
        return false;
    }
    preview->setRaster(&picture_);
    preview->update();
    planned_ = std::move(made);
    return true;
}

void JobDialog::Preview() {
    attempt();
}

void JobDialog::Load() {
    if (attempt())
        accept();
}

void JobDialog::Save() {
    // Only a job that reads back is saved: the reader checks every value as checkJob does.
    std::optional<Job> job;
    if (const auto failure = failureOf([&] {
            job = this->job();
            checkJob(*job);
        })) {
        message->setText(QString::fromStdString(*failure));
        return;
    }
    if (!dialogs_.execute(this, saveDialog))
        return;
    if (const auto failure =
            failureOf([&] { writeJobFile(pathText(saveDialog.fileName), *job); })) {
        // The writer's own messages do not name the file.
        const QString text = QString::fromStdString(*failure);
        message->setText(text.startsWith(saveDialog.fileName + QStringLiteral(":"))
                             ? text
                             : saveDialog.fileName + QStringLiteral(": ") + text);
        return;
    }
    showTitle();
    message->setText(QStringLiteral("Saved ") + saveDialog.fileName);
}

} // namespace korvex

// File → Import profiles: the dialog's controls, the preview picture and the import.
#include "ui/profile_import_dialog.h"

#include "model/failure.h"
#include "model/number_text.h"
#include "ui/raster_view.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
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

// The units offered after "As its header says", in this order.
constexpr DrawingUnit kUnitChoices[] = {DrawingUnit::Millimetres, DrawingUnit::Centimetres,
                                        DrawingUnit::Metres, DrawingUnit::Inches,
                                        DrawingUnit::Feet};

constexpr int kMargin = 8; // pixels kept free around the fitted profiles

double numberOf(const QLineEdit* edit) {
    return readNumber(edit->text().toStdString());
}

std::string pathOf(const QLineEdit* edit) {
    return QFile::encodeName(edit->text()).toStdString();
}

// Drawing units to preview pixels: one scale for both axes, y upwards, centred.
struct Fit {
    double minX, minY, scale, left, bottom;

    Fit(const PairedProfiles& paired, int width, int height) {
        double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
        minX = minY = std::numeric_limits<double>::infinity();
        for (const auto* side : {&paired.g, &paired.d})
            for (const Point2& p : *side) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        // From the first to the last pixel inside the margins.
        const double w = width - 1 - 2 * kMargin, h = height - 1 - 2 * kMargin;
        const double dx = maxX - minX, dy = maxY - minY;
        scale = std::min(dx > 0 ? w / dx : std::numeric_limits<double>::infinity(),
                         dy > 0 ? h / dy : std::numeric_limits<double>::infinity());
        if (!std::isfinite(scale))
            scale = 1; // a single point
        left = kMargin + (w - dx * scale) / 2;
        bottom = height - 1 - kMargin - (h - dy * scale) / 2;
    }
    std::int32_t x(Point2 p) const {
        return static_cast<std::int32_t>(std::lround(left + (p.x - minX) * scale));
    }
    std::int32_t y(Point2 p) const {
        return static_cast<std::int32_t>(std::lround(bottom - (p.y - minY) * scale));
    }
};

void drawProfile(Raster& raster, const Fit& fit, const std::vector<Point2>& points) {
    if (points.empty())
        return;
    raster.moveTo(fit.x(points[0]), fit.y(points[0]));
    for (const Point2& p : points)
        raster.lineTo(fit.x(p), fit.y(p));
    // lineTo leaves out its end pixel; the last point is drawn too.
    const Point2 last = points.back();
    raster.lineTo(fit.x(last) + 1, fit.y(last));
}

} // namespace

void drawPairing(Raster& raster, const PairedProfiles& paired, std::size_t joins) {
    raster.fillRect(0, 0, raster.width(), raster.height());
    const std::size_t n = std::min(paired.g.size(), paired.d.size());
    if (n == 0)
        return;
    const Fit fit(paired, raster.width(), raster.height());
    raster.setPenColour(kJoinGrey);
    const std::size_t every = std::max<std::size_t>(1, n / std::max<std::size_t>(1, joins));
    for (std::size_t i = 0; i < n; i += every) {
        raster.moveTo(fit.x(paired.g[i]), fit.y(paired.g[i]));
        raster.lineTo(fit.x(paired.d[i]), fit.y(paired.d[i]));
    }
    raster.setPenColour(kGreen);
    drawProfile(raster, fit, paired.g);
    raster.setPenColour(kBlack);
    drawProfile(raster, fit, paired.d);
}

ProfileImportDialog::ProfileImportDialog(Dialogs& dialogs, double speedValue, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), picture_(kPairingPreviewWidth, kPairingPreviewHeight) {
    setWindowTitle(QStringLiteral("Import profiles"));
    auto fileRow = [this](QLineEdit*& edit, QPushButton*& button) {
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("…"), this);
        button->setAutoDefault(false);
        row->addWidget(edit);
        row->addWidget(button);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("G file"), fileRow(gFile, gBrowse));
    form->addRow(QStringLiteral("D file (empty: as G)"), fileRow(dFile, dBrowse));
    chordG = new QLineEdit(QStringLiteral("0"), this);
    chordD = new QLineEdit(QStringLiteral("0"), this);
    tolerance = new QLineEdit(QStringLiteral("0.01"), this);
    minStep = new QLineEdit(QString::fromStdString(numberText(kDefaultMinStep)), this);
    units = new QComboBox(this);
    units->addItem(QStringLiteral("As its header says"));
    for (const DrawingUnit u : kUnitChoices)
        units->addItem(QString::fromUtf8(drawingUnitName(u).data(),
                                         static_cast<qsizetype>(drawingUnitName(u).size())));
    cornerAngle = new QLineEdit(QStringLiteral("30"), this);
    timing = new QComboBox(this);
    timing->addItems({QStringLiteral("XG"), QStringLiteral("XD"), QStringLiteral("faster")});
    speed = new QLineEdit(QString::fromStdString(numberText(speedValue)), this);
    form->addRow(QStringLiteral("G chord (0: as in the file)"), chordG);
    form->addRow(QStringLiteral("D chord (0: as G)"), chordD);
    form->addRow(QStringLiteral("Tolerance"), tolerance);
    form->addRow(QStringLiteral("Minimum step"), minStep);
    form->addRow(QStringLiteral("Drawing units"), units);
    form->addRow(QStringLiteral("Corner angle"), cornerAngle);
    form->addRow(QStringLiteral("Timing reference"), timing);
    form->addRow(QStringLiteral("Speed"), speed);

    previewButton = new QPushButton(QStringLiteral("Preview"), this);
    previewButton->setAutoDefault(false);
    preview = new RasterView(this);
    preview->setFixedSize(kPairingPreviewWidth, kPairingPreviewHeight);
    message = new QLabel(this);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    importButton = new QPushButton(QStringLiteral("Import"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton);
    buttons->addStretch();
    buttons->addWidget(importButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(preview);
    layout->addWidget(message);
    layout->addLayout(buttons);

    connect(gBrowse, &QPushButton::clicked, this, [this] { browse(gDialog, gFile); });
    connect(dBrowse, &QPushButton::clicked, this, [this] { browse(dDialog, dFile); });
    connect(previewButton, &QPushButton::clicked, this, &ProfileImportDialog::Preview);
    connect(importButton, &QPushButton::clicked, this, &ProfileImportDialog::Import);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QImage ProfileImportDialog::previewImage() const {
    return preview->image();
}

void ProfileImportDialog::browse(FileDialog& dialog, QLineEdit* edit) {
    if (dialog.fileName.isEmpty())
        dialog.fileName = edit->text();
    if (dialogs_.execute(this, dialog))
        edit->setText(dialog.fileName);
}

ProfileImportOptions ProfileImportDialog::options() const {
    ProfileImportOptions o;
    o.chordG = numberOf(chordG);
    o.chordD = numberOf(chordD);
    o.tolerance = numberOf(tolerance);
    o.minStep = numberOf(minStep);
    const int unit = units->currentIndex();
    if (unit > 0 && unit <= static_cast<int>(std::size(kUnitChoices)))
        o.units = kUnitChoices[unit - 1];
    o.cornerDegrees = numberOf(cornerAngle);
    o.speed = numberOf(speed);
    const StepTiming timings[] = {StepTiming::G, StepTiming::D, StepTiming::Faster};
    o.timing = timings[std::clamp(timing->currentIndex(), 0, 2)];
    return o;
}

void ProfileImportDialog::showError(const std::string& text) {
    preview->hide();
    // Our messages break lines with CR LF; a label breaks at LF alone.
    message->setText(
        QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

bool ProfileImportDialog::attempt() {
    imported_.reset();
    const auto failure = failureOf([&] {
        // Options first: a bad number stops before any file is read.
        const ProfileImportOptions o = options();
        imported_ = importProfiles(pathOf(gFile), pathOf(dFile), o);
    });
    if (failure) {
        imported_.reset();
        showError(*failure);
        return false;
    }
    drawPairing(picture_, imported_->paired);
    preview->setRaster(&picture_);
    preview->show();
    preview->update();
    message->setText(QString::fromStdString(profileImportReport(*imported_)));
    return true;
}

void ProfileImportDialog::Preview() {
    attempt();
}

void ProfileImportDialog::Import() {
    if (attempt())
        accept();
}

} // namespace korvex

// File → Import profiles: the dialog's controls, the preview picture and the import.
#include "ui/profile_import_dialog.h"

#include "model/failure.h"
#include "model/number_text.h"
#include "ui/preview_view.h"
#include "ui/window_habits.h"
#include "view/palette.h"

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

// Encodes the name as the system's file functions expect it; an empty field gives an empty path.
std::string pathOf(const QLineEdit* edit) {
    return QFile::encodeName(edit->text()).toStdString();
}

} // namespace

// Point i of G is paired with point i of D. Only the joins are thinned out; both profiles keep all
// their points.
PreviewContent pairingPreview(const PairedProfiles& paired, std::size_t joins) {
    PreviewContent content;
    // The shorter profile sets the count, so neither is read past its end.
    const std::size_t n = std::min(paired.g.size(), paired.d.size());
    if (n == 0)
        return content;
    PreviewLine joined{{}, kPairJoinColour, "paired points", true};
    // 400 points and 40 joins give a step of 10, and 100 points a step of 2, so 50 joins. The
    // inner max keeps a joins of 0 from dividing by zero; the outer one keeps the step from being
    // 0, which would never end the loop.
    const std::size_t every = std::max<std::size_t>(1, n / std::max<std::size_t>(1, joins));
    for (std::size_t i = 0; i < n; i += every) {
        joined.points.push_back(paired.g[i]);
        joined.points.push_back(paired.d[i]);
    }
    // The joins go in first so that they lie under the two profiles.
    content.lines.push_back(std::move(joined));
    content.lines.push_back({paired.g, kGPathColour, "G profile"});
    content.lines.push_back({paired.d, kDPathColour, "D profile"});
    return content;
}

// The texts that drawOutlinePreview returns are dropped here, so the raster holds the picture
// without them.
void drawPairing(Raster& raster, const PairedProfiles& paired, std::size_t joins) {
    drawOutlinePreview(raster, pairingPreview(paired, joins), {}, previewTextWidth);
}

// The dialog keeps a reference to dialogs, which must outlive it. Both buttons lead to attempt,
// which reads the fields, imports and shows the result or the error.
ProfileImportDialog::ProfileImportDialog(Dialogs& dialogs, double speedValue, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setWindowTitle(QStringLiteral("Import profiles"));
    // In this order, which is also the order Tab moves in.
    makeOptions(speedValue);
    // makeCommands runs first, as the argument, and creates the preview and message that arrange
    // places; the form must already exist from makeOptions.
    arrange(makeCommands());
    resize(fittedToScreen(*this, QSize(960, 480)));

    // Each file has its own FileDialog, so G and D remember their last choice separately.
    connect(gBrowse, &QPushButton::clicked, this, [this] { browse(gDialog, gFile); });
    connect(dBrowse, &QPushButton::clicked, this, [this] { browse(dDialog, dFile); });
    connect(previewButton, &QPushButton::clicked, this, &ProfileImportDialog::Preview);
    connect(importButton, &QPushButton::clicked, this, &ProfileImportDialog::Import);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Sets the caller's two member pointers through the references. The row has no parent until the
// form takes it.
QHBoxLayout* ProfileImportDialog::fileRow(QLineEdit*& edit, QPushButton*& button) {
    auto* row = new QHBoxLayout;
    edit = new QLineEdit(this);
    edit->setMinimumWidth(220); // room for a file's name at the end of its folder
    button = new QPushButton(QStringLiteral("…"), this);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
    // press this one.
    button->setAutoDefault(false);
    // Only as wide as its text: the width goes to the preview.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An ellipsis 10 pixels wide allows a button of 46.
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3 + 16);
    row->addWidget(edit);
    row->addWidget(button);
    return row;
}

void ProfileImportDialog::makeOptions(double speedValue) {
    form = new QFormLayout;
    // Keeps the fields from stretching, which would take width from the preview.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("G file"), fileRow(gFile, gBrowse));
    form->addRow(QStringLiteral("D file (empty: as G)"), fileRow(dFile, dBrowse));
    chordG = new QLineEdit(QStringLiteral("0"), this);
    chordD = new QLineEdit(QStringLiteral("0"), this);
    tolerance = new QLineEdit(QStringLiteral("0.01"), this);
    minStep = new QLineEdit(QString::fromStdString(numberText(kDefaultMinStep)), this);
    units = new QComboBox(this);
    // This entry takes index 0, so kUnitChoices[i] stands at index i + 1; options() subtracts that
    // 1 again.
    units->addItem(QStringLiteral("As its header says"));
    for (const DrawingUnit u : kUnitChoices)
        units->addItem(QString::fromUtf8(drawingUnitName(u).data(),
                                         static_cast<qsizetype>(drawingUnitName(u).size())));
    cornerAngle = new QLineEdit(QStringLiteral("30"), this);
    timing = new QComboBox(this);
    // The order must match the timings array in options(), which is read by index.
    timing->addItems({QStringLiteral("XG"), QStringLiteral("XD"), QStringLiteral("faster")});
    speed = new QLineEdit(QString::fromStdString(numberText(speedValue)), this);
    layer = new QLineEdit(this);
    // Each row: its label with the unit it is read in, and a line saying what it means.
    const struct {
        const char* label;
        QWidget* field;
        const char* tooltip;
    } rows[] = {
        {"G chord (mm; 0: as in the file)", chordG,
         "An airfoil's length from leading to trailing edge at the G tower; 0 keeps the file's"},
        {"D chord (mm; 0: as G)", chordD,
         "The airfoil's length at the D tower; 0 takes the G chord"},
        {"Tolerance (mm)", tolerance, "How far flattened curves may stray from the drawn ones"},
        {"Minimum step (mm)", minStep,
         "A point of one profile this close to the other's next point is paired with it"},
        {"Drawing units", units, "The unit a drawing's numbers are in, over what its header says"},
        {"Layer (drawings)", layer,
         "Only the outlines on this layer: for a drawing of several outlines; empty: all"},
        {"Corner angle (degrees)", cornerAngle,
         "A turn sharper than this is a corner, which both towers reach together"},
        {"Timing reference", timing,
         "The tower whose path the speed is measured along, or whichever moves farther"},
        {"Speed (mm/s)", speed, "The cutting speed at the timing reference"},
    };
    for (const auto& row : rows) {
        row.field->setToolTip(QString::fromUtf8(row.tooltip));
        // The label does more than show: labelOf reads it back to name the field in an error.
        form->addRow(QString::fromUtf8(row.label), row.field);
    }
    gFile->setToolTip(QStringLiteral("The profile at the G tower: an airfoil table or a DXF "
                                     "drawing"));
    dFile->setToolTip(QStringLiteral("The profile at the D tower; empty: the same as G"));
}

// The buttons in a row, and between Preview and Import the preview and its report.
QHBoxLayout* ProfileImportDialog::makeCommands() {
    previewButton = new QPushButton(QStringLiteral("Preview"), this);
    previewButton->setAutoDefault(false);
    preview = new OutlineView(this);
    message = new QLabel(this);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The one button left auto-default, so Enter in a field imports.
    importButton = new QPushButton(QStringLiteral("Import"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton);
    buttons->addStretch();
    buttons->addWidget(importButton);
    buttons->addWidget(cancelButton);
    return buttons;
}

void ProfileImportDialog::arrange(QHBoxLayout* buttons) {
    // The options on the left; the preview, which takes the room the dialog is given, on the
    // right with the report or the error under it.
    auto* results = new QVBoxLayout;
    // The stretch gives spare height to the preview; the message takes only what its text needs.
    results->addWidget(preview, 1);
    results->addWidget(message);
    auto* columns = new QHBoxLayout;
    columns->addLayout(form);
    columns->addLayout(results, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
}

QImage ProfileImportDialog::previewImage() const {
    return preview->image();
}

// The field's text seeds the dialog only while the dialog holds no name of its own. Cancelling
// leaves the field as it was.
void ProfileImportDialog::browse(FileDialog& dialog, QLineEdit* edit) {
    if (dialog.fileName.isEmpty())
        dialog.fileName = edit->text();
    if (dialogs_.execute(this, dialog))
        edit->setText(dialog.fileName);
}

QString ProfileImportDialog::labelOf(const QLineEdit* edit) const {
    // labelForField takes a non-const widget, hence the cast; the field is not changed.
    const auto* label =
        qobject_cast<const QLabel*>(form->labelForField(const_cast<QLineEdit*>(edit)));
    return label ? label->text() : QString();
}

// Reading and range check are separate steps, and both name the field. "abc" as the tolerance
// fails with: Tolerance (mm): "abc" is not a number.
double ProfileImportDialog::numberOf(const QLineEdit* edit, ImportNumber kind) const {
    const std::string text = edit->text().toStdString();
    const std::string label = labelOf(edit).toStdString();
    double value = 0;
    if (failureOf([&] { value = readNumber(text); }))
        throw Error(label + ": \"" + text + "\" is not a number");
    return checkedImportNumber(value, kind, label);
}

// Throws at the first field that fails, in the order read here, so one error is reported at a
// time.
ProfileImportOptions ProfileImportDialog::options() const {
    ProfileImportOptions o;
    o.chordG = numberOf(chordG, ImportNumber::Chord);
    o.chordD = numberOf(chordD, ImportNumber::Chord);
    o.tolerance = numberOf(tolerance, ImportNumber::Tolerance);
    o.minStep = numberOf(minStep, ImportNumber::MinStep);
    const int unit = units->currentIndex();
    // Index 4 gives kUnitChoices[3], inches. Index 0, or -1 for no selection, leaves o.units at
    // its default.
    if (unit > 0 && unit <= static_cast<int>(std::size(kUnitChoices)))
        o.units = kUnitChoices[unit - 1];
    o.cornerDegrees = numberOf(cornerAngle, ImportNumber::Corner);
    o.speed = numberOf(speed, ImportNumber::Speed);
    o.layer = layer->text().toStdString();
    o.chooseOutline = "its layer in the Layer field";
    const StepTiming timings[] = {StepTiming::G, StepTiming::D, StepTiming::Faster};
    // The clamp turns -1, no selection, into the first entry, G.
    o.timing = timings[std::clamp(timing->currentIndex(), 0, 2)];
    return o;
}

void ProfileImportDialog::showError(const std::string& text) {
    // The last good picture stays, marked as such, beside the error.
    preview->setNote(preview->hasContent() ? QStringLiteral("Last good preview") : QString());
    // Our messages break lines with CR LF; a label breaks at LF alone.
    message->setText(
        QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Preview and Import both run this afresh, so what is imported comes from the fields as they now
// stand and not from an earlier preview.
bool ProfileImportDialog::attempt() {
    // Cleared before anything can fail, so that an old result never passes for the new one.
    imported_.reset();
    const auto failure = detailedFailureOf([&] {
        // Options first: a bad number stops before any file is read.
        const ProfileImportOptions o = options();
        imported_ = importProfiles(pathOf(gFile), pathOf(dFile), o);
    });
    if (failure) {
        imported_.reset();
        showError(*failure);
        return false;
    }
    // Also fits the view again, so an earlier zoom or pan is lost with each good preview.
    preview->setContent(pairingPreview(imported_->paired));
    // Takes away the mark that an earlier failure may have left.
    preview->setNote({});
    message->setText(QString::fromStdString(profileImportReport(*imported_)));
    return true;
}

void ProfileImportDialog::Preview() {
    // The result can be ignored, since attempt has already shown the report or the error.
    attempt();
}

void ProfileImportDialog::Import() {
    // A failure leaves the dialog open with its error; once accepted, imported() holds the result.
    if (attempt())
        accept();
}

} // namespace korvex

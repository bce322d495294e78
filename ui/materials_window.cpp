// The Materials window: controls wired to the core's kerf fit and material library; the plot of
// the measured kerf and the fitted curve on Qt Charts.
#include "ui/materials_window.h"

#include "files/safe_file_writer.h"
#include "job/job_file.h"
#include "machine/machine_profile.h"
#include "materials/material_library.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "ui/dialogs.h"
#include "ui/file_names.h"
#include "ui/window_habits.h"

#include <QChart>
#include <QChartView>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace korvex {

namespace {

// Lets the user pick a stored material, type or load the measured widths of cut strips, fit a kerf
// curve to them and save the result. Choosing in the list loads a material into the fields and the
// table; Fit and Save go the other way, reading the typed text back into numbers. The text fields
// and the table are the working copy, and only the latest fit is kept beside them. Both ways end
// in one display step that fills the computed columns, the text and the plot. Errors thrown by the
// core are caught at each command and shown as a warning.
const QString kTitle = QStringLiteral("Materials");
// The order carries meaning: the first three columns are typed and the rest computed. The loops
// run from kSpeed to kTip and from kKerf up to kColumns, which is the column count, and kSpeed
// must stay 0 because the reading of a row uses the column as an array index.
enum Column { kSpeed, kRoot, kTip, kKerf, kPredicted, kResidual, kColumns };

// The core's strings are taken as UTF-8, and toStdString writes UTF-8 on the way back, so names
// with accents survive the round trip.
QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString number(double value, int decimals) {
    return text(fixedText(value, decimals));
}

// The number in a field, or none for an empty one; throws the number rules' Error naming it.
std::optional<double> optionalNumber(const QLineEdit& field, const char* what) {
    // Trimmed first, so a field holding only spaces counts as empty and gives no value instead of
    // an error.
    const std::string typed = field.text().trimmed().toStdString();
    if (typed.empty())
        return std::nullopt;
    double value = 0;
    withPlace({.field = what}, [&] { value = readNumber(typed); });
    return value;
}

// A fit of strips measured over a range of speeds, not a starting material's values.
bool measured(const KerfFit& fit) {
    // A maxSpeed of 0 marks starting values. The answer decides the wording of the fit text and
    // the speeds over which the curve is drawn.
    return fit.maxSpeed > 0;
}

// For the computed cells: clearing the one flag stops typing but leaves the text selectable. The
// item belongs to the table once setItem has taken it.
QTableWidgetItem* readOnly(const QString& shown) {
    auto* item = new QTableWidgetItem(shown);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// Qt::Window keeps this a separate window although it has a parent, and the parent deletes it. The
// controls must be made before anything else uses their pointers, and the list is filled last
// because choosing its first material writes to nearly all of them.
MaterialsWindow::MaterialsWindow(Dialogs& dialogs, QWidget& owner)
    : QWidget(&owner, Qt::Window), dialogs_(dialogs) {
    setWindowTitle(kTitle);
    createControls();
    layoutControls();
    connectControls();
    refreshList();
    closeOnEsc(*this);
}

void MaterialsWindow::createControls() {
    list = new QListWidget(this);
    list->setMinimumWidth(200);
    renameButton = new QPushButton(QStringLiteral("Rename…"), this);
    deleteButton = new QPushButton(QStringLiteral("Delete"), this);
    newCalibrationButton = new QPushButton(QStringLiteral("New calibration job…"), this);
    newCalibrationButton->setToolTip(QStringLiteral(
        "Strips cut at several speeds, to measure with a caliper and fit the kerf from"));
    name = new QLineEdit(this);
    foam = new QLineEdit(this);
    foam->setPlaceholderText(QStringLiteral("EPS, XPS, EPP…"));
    density = new QLineEdit(this);
    density->setPlaceholderText(QStringLiteral("kg/m³"));
    wire = new QLineEdit(this);
    wire->setPlaceholderText(QStringLiteral("mm"));
    heat = new QLineEdit(this);
    heat->setPlaceholderText(QStringLiteral("as you set it: 12 V 2.1 A, 40 %, dial 6"));
    // Starts without rows. The labels below must stay in the order of Column, since cells are
    // reached by that number.
    table = new QTableWidget(0, kColumns, this);
    table->setHorizontalHeaderLabels({QStringLiteral("Speed (mm/s)"), QStringLiteral("Root (mm)"),
                                      QStringLiteral("Tip (mm)"), QStringLiteral("Kerf (mm)"),
                                      QStringLiteral("Predicted"), QStringLiteral("Residual")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->verticalHeader()->setVisible(false);
    addRowButton = new QPushButton(QStringLiteral("Add strip"), this);
    removeRowButton = new QPushButton(QStringLiteral("Remove strip"), this);
    openCsvButton = new QPushButton(QStringLiteral("Open measurements…"), this);
    width = new QLineEdit(QStringLiteral("10"), this);
    width->setMaximumWidth(80);
    width->setToolTip(QStringLiteral("The strips' programmed width"));
    fitButton = new QPushButton(QStringLiteral("Fit"), this);
    fitButton->setDefault(true);
    fitText = new QLabel(this);
    fitText->setWordWrap(true);
    fitText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    saveButton = new QPushButton(QStringLiteral("Save material"), this);
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    // The view takes ownership of the chart, which is why the chart is made without a parent.
    chartView = new QChartView(chart, this);
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(420, 300);
}

// The nested layouts need no parent of their own: adding them to the outer layout hands them over.
// The spare width goes to the measurements and the plot, while the library column has no stretch.
void MaterialsWindow::layoutControls() {
    auto* libraryButtons = new QHBoxLayout;
    libraryButtons->addWidget(renameButton);
    libraryButtons->addWidget(deleteButton);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Library"), this));
    left->addWidget(list, 1);
    left->addLayout(libraryButtons);
    left->addWidget(newCalibrationButton);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), name);
    form->addRow(QStringLiteral("Foam"), foam);
    form->addRow(QStringLiteral("Density"), density);
    form->addRow(QStringLiteral("Wire diameter"), wire);
    form->addRow(QStringLiteral("Heat setting"), heat);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(addRowButton);
    rowButtons->addWidget(removeRowButton);
    rowButtons->addWidget(openCsvButton);
    rowButtons->addStretch();
    rowButtons->addWidget(new QLabel(QStringLiteral("Programmed width (mm)"), this));
    rowButtons->addWidget(width);
    rowButtons->addWidget(fitButton);
    auto* middle = new QVBoxLayout;
    middle->addLayout(form);
    middle->addWidget(new QLabel(QStringLiteral("Measured widths of the strips"), this));
    middle->addWidget(table, 1);
    middle->addLayout(rowButtons);
    middle->addWidget(fitText);
    middle->addWidget(saveButton, 0, Qt::AlignRight);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(middle, 1);
    layout->addWidget(chartView, 1);
}

// The signals' arguments, a row number or a checked state, are dropped, so each slot reads what it
// needs from the controls and can also be called directly.
void MaterialsWindow::connectControls() {
    connect(list, &QListWidget::currentRowChanged, this, &MaterialsWindow::materialChosen);
    connect(renameButton, &QPushButton::clicked, this, &MaterialsWindow::renameMaterial);
    connect(deleteButton, &QPushButton::clicked, this, &MaterialsWindow::deleteMaterial);
    connect(newCalibrationButton, &QPushButton::clicked, this, &MaterialsWindow::newCalibrationJob);
    connect(addRowButton, &QPushButton::clicked, this, &MaterialsWindow::addRow);
    connect(removeRowButton, &QPushButton::clicked, this, &MaterialsWindow::removeRow);
    connect(openCsvButton, &QPushButton::clicked, this, &MaterialsWindow::openMeasurements);
    connect(fitButton, &QPushButton::clicked, this, &MaterialsWindow::fit);
    connect(saveButton, &QPushButton::clicked, this, &MaterialsWindow::save);
}

// ---------------------------------------------------------------- the library

void MaterialsWindow::refreshList(const QString& select) {
    std::vector<Material> materials;
    // When the library can't be read, the vector stays empty and the list is rebuilt empty after
    // the warning.
    if (const auto failure = detailedFailureOf([&] { materials = listMaterials(); }))
        dialogs_.warning(this, kTitle, text(*failure));
    // Clearing the list and choosing an item would each emit currentRowChanged and load a material
    // over the fields midway. The signals stay blocked until the method returns, and
    // materialChosen is called once by hand at the end.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const Material& m : materials) {
        auto* item = new QListWidgetItem(
            text(m.name) + (m.calibrated ? QString() : QStringLiteral(" (uncalibrated)")), list);
        // The plain name is stored apart from the label, which may end in " (uncalibrated)" and so
        // can't serve for looking the material up.
        item->setData(Qt::UserRole, text(m.name));
        item->setData(Qt::UserRole + 1, !m.calibrated);
        if (text(m.name) == select)
            list->setCurrentItem(item);
    }
    // Always one chosen: a list that gains the focus with none would choose one itself, and
    // replace the strips being typed.
    if (!list->currentItem() && list->count() > 0)
        list->setCurrentRow(0);
    // Called for an empty list too, so that Rename and Delete are disabled there.
    materialChosen();
}

QString MaterialsWindow::chosenName() const {
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void MaterialsWindow::materialChosen() {
    const QListWidgetItem* item = list->currentItem();
    // Built-in here means not calibrated. The flag is kept because renaming and deleting check it
    // again, even though their buttons are disabled for such a material.
    chosenIsBuiltIn_ = item && item->data(Qt::UserRole + 1).toBool();
    renameButton->setEnabled(item && !chosenIsBuiltIn_);
    deleteButton->setEnabled(item && !chosenIsBuiltIn_);
    // With nothing chosen the fields keep their contents.
    if (!item)
        return;
    // Looked up by name at each choice instead of being kept from the listing. If the lookup
    // throws or finds nothing, the fields still show what they did before.
    std::optional<Material> material;
    if (const auto failure = detailedFailureOf(
            [&] { material = findMaterial(item->data(Qt::UserRole).toString().toStdString()); }))
        dialogs_.warning(this, kTitle, text(*failure));
    if (material)
        showMaterial(*material);
}

// The width and the rows go in before showFit, because the plot reads the width field and the
// table, not the material.
void MaterialsWindow::showMaterial(const Material& m) {
    name->setText(text(m.name));
    foam->setText(text(m.foam));
    // A missing density or wire diameter becomes an empty field, which optionalNumber turns back
    // into no value on saving.
    density->setText(m.density ? text(numberText(*m.density)) : QString());
    wire->setText(m.wireDiameter ? text(numberText(*m.wireDiameter)) : QString());
    heat->setText(text(m.heat));
    width->setText(text(numberText(m.width)));
    showMeasurements(m.measurements);
    fit_ = m.fit;
    showFit(fit_);
}

void MaterialsWindow::renameMaterial() {
    const QString from = chosenName();
    if (from.isEmpty() || chosenIsBuiltIn_)
        return;
    const auto to =
        dialogs_.askText(this, QStringLiteral("Rename material"), QStringLiteral("New name"), from);
    if (!to || to->trimmed().isEmpty() || *to == from)
        return;
    // The korvex:: prefix is needed: without it the name would find this member function and not
    // the library's function.
    if (const auto failure = detailedFailureOf(
            [&] { korvex::renameMaterial(from.toStdString(), to->trimmed().toStdString()); })) {
        dialogs_.warning(this, QStringLiteral("Rename material"), text(*failure));
        return;
    }
    // The new name is passed so that the renamed material stays chosen; otherwise the choice would
    // fall to the first in the list.
    refreshList(to->trimmed());
}

void MaterialsWindow::deleteMaterial() {
    const QString chosen = chosenName();
    if (chosen.isEmpty() || chosenIsBuiltIn_)
        return;
    // Only the answer 0 goes on to the deletion, and Delete stands first in the list of buttons,
    // so the order of the two matters.
    if (dialogs_.ask(this, QStringLiteral("Delete material"),
                     QStringLiteral("Delete the material \"%1\" and its measurements?").arg(chosen),
                     {QStringLiteral("Delete"), QStringLiteral("Cancel")}) != 0)
        return;
    if (const auto failure =
            detailedFailureOf([&] { korvex::deleteMaterial(chosen.toStdString()); })) {
        dialogs_.warning(this, QStringLiteral("Delete material"), text(*failure));
        return;
    }
    // No name is passed, so the first remaining material is chosen and shown.
    refreshList();
}

void MaterialsWindow::newCalibrationJob() {
    QStringList machines;
    for (const std::string& m : builtInMachineNames())
        machines << text(m);
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    const auto machine = dialogs_.chooseMachine(this, machines, machines.value(0));
    if (!machine)
        return;
    FileDialog dialog{FileDialog::Kind::Save, QStringLiteral("New calibration job"),
                      QStringLiteral("calibration.toml"), QStringLiteral("Korvex jobs (*.toml)")};
    if (!dialogs_.execute(this, dialog))
        return;
    // The job text is made before writeWholeFile is entered, so a failure in making it leaves the
    // chosen file untouched. Either failure ends in the same warning.
    const auto failure = detailedFailureOf([&] {
        writeWholeFile(pathText(dialog.fileName), calibrationJobText(machine->toStdString()));
    });
    if (failure) {
        dialogs_.warning(this, QStringLiteral("New calibration job"), text(*failure));
        return;
    }
    dialogs_.information(
        this, QStringLiteral("Saved %1. Edit its block, width and speeds, open it with File → "
                             "Open job… or plan it with korvex-cli job, cut it, then type each "
                             "strip's widths here and Fit.")
                  .arg(dialog.fileName));
}

// ---------------------------------------------------------------- measurements and the fit

void MaterialsWindow::showMeasurements(const std::vector<KerfMeasurement>& rows) {
    // Drops the old rows together with their items. Only the typed columns are filled here; the
    // computed ones have no items until showFit runs, so callers call it afterwards.
    table->setRowCount(0);
    for (const KerfMeasurement& m : rows) {
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, kSpeed, new QTableWidgetItem(text(numberText(m.speed))));
        table->setItem(row, kRoot, new QTableWidgetItem(text(numberText(m.root))));
        table->setItem(row, kTip, new QTableWidgetItem(text(numberText(m.tip))));
    }
}

// A new row has no items at all, so code reading the table must expect null from item(). The
// current cell moves to the speed, ready for typing.
void MaterialsWindow::addRow() {
    table->insertRow(table->rowCount());
    table->setCurrentCell(table->rowCount() - 1, kSpeed);
}

void MaterialsWindow::removeRow() {
    // currentRow is -1 when no cell is current, and then nothing is removed.
    if (table->currentRow() >= 0)
        table->removeRow(table->currentRow());
}

void MaterialsWindow::openMeasurements() {
    FileDialog dialog{FileDialog::Kind::Open, QStringLiteral("Open measurements"), QString(),
                      QStringLiteral("Measurements (*.csv);;All files (*)")};
    if (!dialogs_.execute(this, dialog))
        return;
    // The file is read completely before the table is touched, so a bad file leaves the typed
    // strips in place.
    std::vector<KerfMeasurement> rows;
    if (const auto failure =
            detailedFailureOf([&] { rows = readMeasurements(pathText(dialog.fileName)); })) {
        dialogs_.warning(this, QStringLiteral("Open measurements"), text(*failure));
        return;
    }
    showMeasurements(rows);
    // The old fit belongs to the strips just replaced. Showing an empty one draws the new points
    // without a curve until Fit is pressed.
    fit_.reset();
    showFit(fit_);
}

// The table's rows, empty ones left out; throws naming the row and column of a bad number.
std::vector<KerfMeasurement> MaterialsWindow::measurements() const {
    std::vector<KerfMeasurement> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        std::array<std::string, 3> cells;
        bool any = false;
        for (int c = kSpeed; c <= kTip; ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            // A cell never typed in has no item and counts as empty text.
            cells[std::size_t(c)] = item ? item->text().trimmed().toStdString() : std::string();
            any = any || !cells[std::size_t(c)].empty();
        }
        // Only a row with all three cells empty is left out; a partly filled one goes on to be
        // read as numbers.
        if (!any)
            continue;
        KerfMeasurement m;
        // Counted from 1 over all the table's rows, empty ones included: with rows 1 and 3 filled
        // and row 2 empty, the lines are 1 and 3, and an error says "Strip 3".
        m.line = std::size_t(r + 1);
        const char* names[] = {"Speed", "Root", "Tip"};
        // Names, targets and cells share one order, so a single loop reads the three numbers and
        // names the right column when one is bad.
        double* values[] = {&m.speed, &m.root, &m.tip};
        for (std::size_t c = 0; c < 3; ++c)
            withPlace({.field = std::string("Strip ") + integerText(r + 1) + " " + names[c]},
                      [&] { *values[c] = readNumber(cells[c]); });
        rows.push_back(m);
    }
    return rows;
}

// Throws on a bad width. Fit and Save show that as a warning, while the plot ignores it and uses a
// default.
double MaterialsWindow::programmedWidth() const {
    double value = 0;
    withPlace({.field = "Programmed width"},
              [&] { value = readNumber(width->text().trimmed().toStdString()); });
    return value;
}

void MaterialsWindow::fit() {
    std::optional<KerfFit> result;
    // The table and the width are read inside the guarded call, so a mistyped number is reported
    // the same way as strips that can't be fitted.
    if (const auto failure =
            detailedFailureOf([&] { result = fitKerf(measurements(), programmedWidth()); })) {
        // Cleared and redrawn before the warning opens, so no earlier result stands beside strips
        // it doesn't describe.
        fit_.reset();
        showFit(fit_);
        dialogs_.warning(this, QStringLiteral("Fit"), text(*failure));
        return;
    }
    fit_ = result;
    showFit(fit_);
}

void MaterialsWindow::showFit(const std::optional<KerfFit>& fit) {
    // Read again from the table for the plot's points. A bad number throws before the assignment,
    // so the rows stay empty.
    std::vector<KerfMeasurement> rows;
    (void)detailedFailureOf([&] { rows = measurements(); }); // a half-typed table plots nothing
    // Blanks the computed cells of every row first, which removes values of an earlier fit and
    // makes those cells read-only in newly added rows. setItem deletes the item it replaces.
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = kKerf; c < kColumns; ++c)
            table->setItem(r, c, readOnly(QString()));
    if (!fit) {
        fitText->setText(QStringLiteral("Type each strip's speed and its widths at the root and "
                                        "the tip, then Fit."));
        plot(rows, fit);
        return;
    }
    QStringList lines;
    if (measured(*fit)) {
        lines << QStringLiteral("kerf = a + b / speed: a = %1 ± %2 mm, b = %3 ± %4 mm²/s, R² = %5")
                     .arg(number(fit->a, 3), number(fit->aError, 3), number(fit->b, 3),
                          number(fit->bError, 3), number(fit->r2, 4));
        lines << QStringLiteral("Measured from %1 to %2 mm/s")
                     .arg(text(numberText(fit->minSpeed)), text(numberText(fit->maxSpeed)));
    } else {
        lines << QStringLiteral("Starting values, measured by nobody: kerf = %1 + %2 / speed. "
                                "Cut a calibration job and type its strips' widths to measure "
                                "your own.")
                     .arg(number(fit->a, 3), number(fit->b, 3));
    }
    for (const std::string& warning : fit->warnings)
        lines << QStringLiteral("⚠ ") + text(warning);
    fitText->setText(lines.join(QLatin1Char('\n')));
    // The fit's values line up with the rows it was given, in order.
    int shown = 0;
    // Table rows and fit values are counted apart because empty rows have no value: with rows 1
    // and 3 filled, kerf[0] goes to row 1 and kerf[1] to row 3. The second condition stops the
    // loop when the fit has fewer values than the table has strips, and a fit without any leaves
    // the cells blank.
    for (int r = 0; r < table->rowCount() && std::size_t(shown) < fit->kerf.size(); ++r) {
        const QTableWidgetItem* speed = table->item(r, kSpeed);
        if (!speed || speed->text().trimmed().isEmpty())
            continue;
        const auto k = std::size_t(shown++);
        table->setItem(r, kKerf, readOnly(number(fit->kerf[k], 3)));
        table->setItem(r, kPredicted, readOnly(number(fit->predicted[k], 3)));
        table->setItem(r, kResidual, readOnly(number(fit->residuals[k], 3)));
    }
    plot(rows, fit);
}

// Kerf (mm) against speed (mm/s): each strip's root and tip, and the fitted curve over the
// measured range.
void MaterialsWindow::plot(const std::vector<KerfMeasurement>& rows,
                           const std::optional<KerfFit>& fit) {
    QChart* chart = chartView->chart();
    // Deletes the series of the last drawing; each call builds the chart anew, and they would pile
    // up otherwise.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    // Stays at 10, the field's initial text, when the width can't be read, so the points can still
    // be drawn.
    double w = 10;
    (void)detailedFailureOf([&] { w = programmedWidth(); });
    auto* root = new QScatterSeries;
    root->setName(QStringLiteral("Root face"));
    root->setMarkerSize(9);
    auto* tip = new QScatterSeries;
    tip->setName(QStringLiteral("Tip face"));
    tip->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    tip->setMarkerSize(8);
    // Least extents of the axes, so that a plot without points still has a usable range.
    double top = 0.5, right = 1;
    for (const KerfMeasurement& m : rows) {
        // The kerf is what the strip lost against its programmed width: 10 mm programmed and 8.9
        // mm measured give 1.1 mm.
        root->append(m.speed, w - m.root);
        tip->append(m.speed, w - m.tip);
        top = std::max({top, w - m.root, w - m.tip});
        right = std::max(right, m.speed);
    }
    chart->addSeries(root);
    chart->addSeries(tip);
    if (fit) {
        auto* curve = new QLineSeries;
        curve->setName((measured(*fit) ? QStringLiteral("Fitted: %1 + %2 / speed")
                                       : QStringLiteral("Starting values: %1 + %2 / speed"))
                           .arg(number(fit->a, 3), number(fit->b, 3)));
        // Over the speeds measured, or a foam cutter's usual ones for values measured by nobody.
        const double from = measured(*fit) ? fit->minSpeed * 0.8 : 1;
        // Strips measured from 2 to 8 mm/s give a curve from 1.6 to 8.8. Starting values are drawn
        // from 1 to 6, and beginning above 0 keeps b / v finite.
        const double to = measured(*fit) ? fit->maxSpeed * 1.1 : 6;
        // Sixty steps make 61 points, with both ends included; from 1 to 6 mm/s a step is about
        // 0.083.
        for (int i = 0; i <= 60; ++i) {
            const double v = from + (to - from) * i / 60;
            curve->append(v, fit->a + fit->b / v);
        }
        // Where b is positive the kerf falls as speed grows, so the curve's highest point is at
        // its slow end.
        top = std::max(top, fit->a + fit->b / from);
        right = std::max(right, to);
        chart->addSeries(curve);
    }
    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("Speed (mm/s)"));
    x->setRange(0, right * 1.05);
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("Kerf (mm)"));
    y->setRange(0, top * 1.15);
    // Widens the range to round tick values, so it must follow setRange.
    x->applyNiceNumbers();
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A series can be attached only to an axis already in the chart, hence the order. All the
    // series share one pair of axes, which keeps the points and the curve on the same scale.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    chart->setTitle(QStringLiteral("Kerf against speed"));
}

void MaterialsWindow::save() {
    // Declared outside the guarded call because its name is needed afterwards to choose the saved
    // material in the list.
    Material m;
    // Any throw in here skips saveMaterial, so a material with a bad number, no name or strips
    // that can't be fitted is never handed to the library.
    const auto failure = detailedFailureOf([&] {
        m.name = name->text().trimmed().toStdString();
        if (m.name.empty())
            throw Error("Name the material");
        m.foam = foam->text().trimmed().toStdString();
        // Density and wire diameter may be left empty, unlike the name.
        m.density = optionalNumber(*density, "Density");
        m.wireDiameter = optionalNumber(*wire, "Wire diameter");
        m.heat = heat->text().trimmed().toStdString();
        m.date = QDate::currentDate().toString(Qt::ISODate).toStdString();
        m.width = programmedWidth();
        m.measurements = measurements();
        // Fitted again: the table may have changed since the last Fit.
        fit_ = fitKerf(m.measurements, m.width);
        m.fit = fit_;
        saveMaterial(m);
    });
    if (failure) {
        dialogs_.warning(this, QStringLiteral("Save material"), text(*failure));
        return;
    }
    showFit(fit_);
    // Reads the library again, so a new material appears in the list, and choosing it reloads the
    // fields from the stored copy.
    refreshList(text(m.name));
}

} // namespace korvex

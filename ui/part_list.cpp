// The job dialog's list of parts and its buttons.
#include "ui/part_list.h"

#include "job/job_keys.h"
#include "ui/job_form.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvex {

using namespace fields;

// Shows a job's parts as a list, one row for each part, above a grid of buttons that act on them.
// The widget connects no signals itself: its owner listens to the public list and buttons, changes
// the job, then calls showParts and showButtons. Row i is part i, so the index passed here must be
// below the number of parts.
QString partItemText(const Job& job, std::size_t index) {
    const JobPart& part = job.parts[index];
    std::string kind = "shape";
    // The side's enum value indexes the options of the first panel choice, so both must keep the
    // same order.
    if (const auto* panel = std::get_if<PanelPart>(&part.kind))
        kind = "panel, " + std::string(panelChoices()[0].options[static_cast<int>(panel->side)]);
    return QString::fromStdString(partTitle(job, index)) + QStringLiteral(" – ") +
           QString::fromStdString(kind);
}

PartList::PartList(QWidget* parent) : QGroupBox(QStringLiteral("Parts, in cutting order"), parent) {
    auto* layout = new QVBoxLayout(this);
    parts = new QListWidget(this);
    parts->setMinimumWidth(240);
    // The stretch of 1 gives spare height to the list, not to the buttons.
    layout->addWidget(parts, 1);
    auto* grid = new QGridLayout;
    addPanelButton = button(this, "Add panel");
    addShapeButton = button(this, "Add shape");
    removeButton = button(this, "Remove");
    duplicateButton = button(this, "Duplicate");
    upButton = button(this, "Up");
    downButton = button(this, "Down");
    mirrorButton = button(this, "Mirror");
    mirrorButton->setToolTip(QStringLiteral(
        "The part seen from the other side of the machine's middle: a panel's left and right "
        "half exchanged, a shape's G and D outlines exchanged"));
    grid->addWidget(addPanelButton, 0, 0);
    grid->addWidget(addShapeButton, 0, 1);
    grid->addWidget(duplicateButton, 1, 0);
    grid->addWidget(removeButton, 1, 1);
    grid->addWidget(upButton, 2, 0);
    grid->addWidget(downButton, 2, 1);
    grid->addWidget(mirrorButton, 3, 0);
    layout->addLayout(grid);
}

void PartList::showParts(const Job& job, int select) {
    // Clearing and refilling would otherwise signal row changes as if the user had picked them.
    const QSignalBlocker quiet(parts);
    parts->clear();
    for (std::size_t i = 0; i < job.parts.size(); ++i)
        parts->addItem(partItemText(job, i));
    parts->setCurrentRow(select);
}

void PartList::selectQuietly(int row) {
    const QSignalBlocker quiet(parts);
    parts->setCurrentRow(row);
}

// With three parts and row 2 selected, Up is on and Down is off, as 2 + 1 is not below 3. With -1,
// Down needs the test of any, since 0 is below 3.
void PartList::showButtons(int selected, int count) {
    const bool any = selected >= 0;
    removeButton->setEnabled(any);
    duplicateButton->setEnabled(any);
    mirrorButton->setEnabled(any);
    upButton->setEnabled(any && selected > 0);
    downButton->setEnabled(any && selected + 1 < count);
}

} // namespace korvex

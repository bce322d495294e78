// File → New job / Open job: the setup's and the parts' forms (ui/job_form), the part list
// (ui/part_list), the preview of the plan (job/job_preview, job/job_scene), saving and loading.
#include "ui/job_dialog.h"

#include "job/job_file.h"
#include "job/job_keys.h"
#include "job/job_scene.h"
#include "machine/machine_profile.h"
#include "model/failure.h"
#include "ui/preview_view.h"
#include "ui/recent_files.h"
#include "ui/scene_view.h"
#include "ui/settings.h"
#include "ui/window_habits.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korvex {

using namespace fields;

namespace {

// Forms scroll up and down only: wide enough for their fields, as tall as the window allows.
QScrollArea* scrolled(QWidget* parent, QWidget* inside) {
    // Call this with a finished page: the minimum width is measured once, from what the page holds
    // at that moment.
    auto* area = new QScrollArea(parent);
    area->setWidget(inside);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar's width is included, since with no horizontal bar a field pushed out by it
    // could not be reached.
    area->setMinimumWidth(inside->minimumSizeHint().width() +
                          area->verticalScrollBar()->sizeHint().width());
    return area;
}

// The form of each of a value's tables, for KeyForm's adds.
FormOf formIn(QFormLayout* form) {
    // Ignores table and index and gives every key the same form. The pointer is captured by value,
    // so the function stays usable after this call returns.
    return [form](std::string_view, std::size_t) { return form; };
}

} // namespace

// Draws the content that attempt gives the 2D view, but into a raster and without a dialog. The
// plan must be the one made from this job.
void drawJobPlan(Raster& raster, const Job& job, const JobPlan& plan) {
    drawOutlinePreview(raster, jobPreview(job, plan), {}, previewTextWidth);
}

// Builds all widgets first, then connects them, then fills them. The connect methods use pointers
// that the make methods set, so they cannot move up; setJob comes after them and needs both the
// widgets and the forms.
JobDialog::JobDialog(Dialogs& dialogs, const Job& job, const QString& path, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    // An empty path means a job not saved yet. The title, the save dialog and the question on
    // closing all take the name from here.
    saveDialog.fileName = path;

    auto* tabs = new QTabWidget(this);
    tabs->addTab(scrolled(this, makeSetup()), QStringLiteral("Setup"));
    QWidget* partsTab = makePartsTab();
    tabs->addTab(partsTab, QStringLiteral("Parts"));
    // Setup comes first in the tab order, but the dialog opens on the parts.
    tabs->setCurrentWidget(partsTab);

    // The preview with its summary or error beside it, under the forms; the splitter gives
    // either more room.
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(tabs);
    splitter->addWidget(makeResults());
    // Neither half can be dragged shut, so the message with the errors cannot vanish from view.
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(makeButtons());

    // Room for the setup's groups and a panel's form with the preview under them, on screens
    // that have it.
    resize(fittedToScreen(*this, QSize(1040, 900)));

    connectFiles();
    connectParts();
    connectCommands();
    setJob(job);
    showTitle();
}

QWidget* JobDialog::makePartsTab() {
    auto* partsTab = new QWidget(this);
    auto* partsLayout = new QHBoxLayout(partsTab);
    partList_ = new PartList(this);
    // These members are second names for the list's own widgets, so that the handlers here can be
    // connected to them; PartList makes them.
    parts = partList_->parts;
    addPanelButton = partList_->addPanelButton;
    addShapeButton = partList_->addShapeButton;
    removeButton = partList_->removeButton;
    upButton = partList_->upButton;
    downButton = partList_->downButton;
    duplicateButton = partList_->duplicateButton;
    mirrorButton = partList_->mirrorButton;
    partsLayout->addWidget(partList_);
    auto* partBox = new QWidget(this);
    auto* partLayout = new QVBoxLayout(partBox);
    partLayout->setContentsMargins(0, 0, 0, 0);
    auto* nameForm = new QFormLayout;
    partName = new QLineEdit(this);
    partName->setToolTip(shown(partNameKey().tooltip));
    nameForm->addRow(shown(partNameKey().label), partName);
    partLayout->addLayout(nameForm);
    // One page for each kind of part and one for no part at all; showPart picks the page, and the
    // name field above serves both kinds.
    partForms = new QStackedWidget(this);
    noPartPage = new QLabel(QStringLiteral("No parts: add a panel or a shape."), this);
    partForms->addWidget(makePanelPage());
    partForms->addWidget(makeShapePage());
    partForms->addWidget(noPartPage);
    partLayout->addWidget(partForms);
    partsLayout->addWidget(scrolled(this, partBox), 1);
    return partsTab;
}

QWidget* JobDialog::makeResults() {
    preview = new OutlineView(this);
    scene3d = new SceneView(this);
    previewTabs = new QTabWidget(this);
    previewTabs->addTab(preview, QStringLiteral("2D"));
    previewTabs->addTab(scene3d, QStringLiteral("3D"));
    previewTabs->setTabToolTip(0, QStringLiteral("The faces and the toolpath at both towers"));
    previewTabs->setTabToolTip(
        1, QStringLiteral("The block, the faces and the wire between the towers; drag to turn"));
    message = new QLabel(this);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* messageArea = scrolled(this, message);
    messageArea->setFrameShape(QFrame::StyledPanel);
    // Replaces the width scrolled measured, which came from a label that had no text yet.
    messageArea->setMinimumWidth(240);
    auto* results = new QWidget(this);
    auto* resultsLayout = new QHBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addWidget(previewTabs, 3);
    resultsLayout->addWidget(messageArea, 2);
    return results;
}

QLayout* JobDialog::makeButtons() {
    previewButton = button(this, "Preview");
    // A wing cut `both` is often two programs, one a side: the preview and Load can take either.
    program = new QComboBox(this);
    // The order is a contract with attempt, which takes index 0 for the whole job, 1 for the left
    // side and 2 for the right, and sets index 1 itself.
    program->addItems(
        {QStringLiteral("Whole job"), QStringLiteral("Left side"), QStringLiteral("Right side")});
    program->setToolTip(QStringLiteral(
        "What Preview and Load plan: the whole job, or the program of one side (panels cut both "
        "as their left halves, or the job's mirror image for the right)"));
    saveButton = button(this, "Save job…");
    loadButton = new QPushButton(QStringLiteral("Load"), this);
    cancelButton = button(this, "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton);
    buttons->addWidget(program);
    buttons->addWidget(saveButton);
    buttons->addStretch();
    buttons->addWidget(loadButton);
    buttons->addWidget(cancelButton);
    return buttons;
}

// The four profile buttons differ only in their dialog and field and share browse. The machine has
// its own method because its field is a combo box that also holds names.
void JobDialog::connectFiles() {
    connect(machineBrowse, &QPushButton::clicked, this, &JobDialog::browseMachine);
    connect(rootBrowse, &QPushButton::clicked, this, [this] { browse(rootDialog, rootFile); });
    connect(tipBrowse, &QPushButton::clicked, this, [this] { browse(tipDialog, tipFile); });
    connect(gBrowse, &QPushButton::clicked, this, [this] { browse(gDialog, gFile); });
    connect(dBrowse, &QPushButton::clicked, this, [this] { browse(dDialog, dFile); });
}

void JobDialog::connectParts() {
    connect(parts, &QListWidget::currentRowChanged, this, &JobDialog::selectionChanged);
    connect(addPanelButton, &QPushButton::clicked, this, &JobDialog::AddPanel);
    connect(addShapeButton, &QPushButton::clicked, this, &JobDialog::AddShape);
    connect(removeButton, &QPushButton::clicked, this, &JobDialog::RemovePart);
    connect(upButton, &QPushButton::clicked, this, &JobDialog::MoveUp);
    connect(downButton, &QPushButton::clicked, this, &JobDialog::MoveDown);
    connect(duplicateButton, &QPushButton::clicked, this, &JobDialog::Duplicate);
    connect(mirrorButton, &QPushButton::clicked, this, &JobDialog::Mirror);
    // textEdited reports typing only, not setText, so filling the form in showPart does not come
    // back through showItemText.
    connect(partName, &QLineEdit::textEdited, this, &JobDialog::showItemText);
    for (QComboBox* box : panel_.choices())
        connect(box, &QComboBox::currentIndexChanged, this, &JobDialog::showItemText);
    connect(addSlotButton, &QPushButton::clicked, this,
            [this] { addSlotRow(slotTable, SparSlot{}); });
    connect(removeSlotButton, &QPushButton::clicked, this, [this] {
        const int row = slotTable->currentRow();
        // Without a current row the last slot goes. With an empty table the row is -1, which Qt
        // ignores.
        slotTable->removeRow(row >= 0 ? row : slotTable->rowCount() - 1);
    });
}

void JobDialog::connectCommands() {
    connect(previewButton, &QPushButton::clicked, this, &JobDialog::Preview);
    connect(saveButton, &QPushButton::clicked, this, &JobDialog::Save);
    connect(loadButton, &QPushButton::clicked, this, &JobDialog::Load);
    // reject is virtual, so Cancel reaches JobDialog::reject and its question about unsaved
    // changes, as Esc and the window's close button do.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Lays out the setup from the tables of keys in job/job_keys.h. formOf sends each key to the group
// of its table, so a new table needs an entry in groups, while a new key in a known table finds
// its place by itself.
QWidget* JobDialog::makeSetup() {
    auto* page = new QWidget(this);
    auto* columns = new QHBoxLayout(page);
    QVBoxLayout* stacks[] = {new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout* stack : stacks)
        columns->addLayout(stack, 1);
    // The setup's tables, as the job file orders them, and the column each group sits in; the
    // top level's keys (the machine) go with the towers.
    struct Group {
        std::string_view table;
        const char* title;
        int column;
        QFormLayout* form = nullptr;
    };
    Group groups[] = {{"towers", "Machine", 0},
                      {"block", "Block", 0},
                      {"cut", "Cut", 1},
                      {"material", "Material", 1},
                      {"entry", "Entry", 1}};
    // By reference, because the form made here is stored in the group for formOf to find.
    for (Group& g : groups) {
        auto* box = new QGroupBox(QString::fromUtf8(g.title), page);
        g.form = new QFormLayout(box);
        stacks[g.column]->addWidget(box);
    }
    for (QVBoxLayout* stack : stacks)
        stack->addStretch();
    // Holds groups by reference, so it may be called only while makeSetup runs.
    const FormOf formOf = [&groups](std::string_view table, std::size_t) {
        for (const Group& g : groups)
            if (g.table == table)
                return g.form;
        // The empty table name is the job file's top level, which falls to the first group,
        // Machine. Any other unknown name stops a debug build here.
        Q_ASSERT_X(table.empty(), "JobDialog", "a setup table without a group");
        return groups[0].form;
    };

    // The machine is a name or a file: a list to choose from, and a file to browse for.
    const TextKey<JobSetup>& machineKey = setupTexts()[0];
    machine = new QComboBox(page);
    machine->setEditable(true);
    // A typed path is taken as the machine without being added to the list, which keeps built-in
    // names alone.
    machine->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : builtInMachineNames())
        machine->addItem(QString::fromStdString(name));
    machineBrowse = browseButton(page);
    auto* machineRow = new QHBoxLayout;
    machineRow->addWidget(machine, 1);
    machineRow->addWidget(machineBrowse);
    machine->setToolTip(shown(machineKey.tooltip));
    formOf(machineKey.table, 0)->addRow(shown(machineKey.label), machineRow);

    // Skips the first text key, the machine, which has got its row above; this and setupTexts()[0]
    // rely on the machine staying first in that table.
    setup_.addTexts(setupTexts().subspan(1), page, formOf);
    setup_.addChoices(setupChoices(), page, formOf);
    setup_.addNumbers(setupNumbers(), page, formOf);
    setup_.addPoints(setupPoints(), page, formOf);
    // The lookups by path work only after the adds above have made the fields.
    material = setup_.text("material.name");
    std::tie(entryRootX, entryRootY) = setup_.point("entry.root");
    std::tie(entryTipX, entryTipY) = setup_.point("entry.tip");
    for (QComboBox* box : setup_.choices())
        connect(box, &QComboBox::currentIndexChanged, this, &JobDialog::showEntryFields);
    return page;
}

// Fills the page from the key tables, as makeSetup does, but the slots are a list of any length
// and so have a table of their own, which readPart and showPart handle beside panel_.
QWidget* JobDialog::makePanelPage() {
    panelPage = new QWidget(this);
    auto* layout = new QVBoxLayout(panelPage);
    layout->setContentsMargins(0, 0, 0, 0);
    // The files across the page, the numbers in two columns under them: half the numbers under
    // the files, the rest beside them.
    auto* files = new QFormLayout;
    layout->addLayout(files);
    auto* columns = new QHBoxLayout;
    QFormLayout* forms[] = {new QFormLayout, new QFormLayout};
    for (QFormLayout* form : forms)
        columns->addLayout(form, 1);
    layout->addLayout(columns);
    panel_.addProfileFiles(panelProfiles(), panelPage, files);
    panel_.addChoices(panelChoices(), panelPage, formIn(forms[0]));
    // Rounded down, so an odd count puts the extra field on the right: of 9 numbers, 0 to 3 go
    // left and 4 to 8 right.
    const std::size_t half = panelNumbers().size() / 2;
    panel_.addNumbers(panelNumbers(), panelPage, [&forms, half](std::string_view, std::size_t i) {
        return forms[i < half ? 0 : 1];
    });
    panel_.addChordLengths(panelChordLengths(), panelPage, formIn(forms[1]));
    rootFile = panel_.file("root");
    rootBrowse = panel_.browse("root");
    tipFile = panel_.file("tip");
    tipBrowse = panel_.browse("tip");
    leCut = panel_.chordLength("le_cut");
    teCut = panel_.chordLength("te_cut");

    auto* slotBox = new QGroupBox(QStringLiteral("Spar slots"), panelPage);
    auto* slotLayout = new QHBoxLayout(slotBox);
    slotTable = makeSlotTable(slotBox);
    slotLayout->addWidget(slotTable, 1);
    auto* slotButtons = new QVBoxLayout;
    addSlotButton = button(slotBox, "Add slot");
    removeSlotButton = button(slotBox, "Remove slot");
    slotButtons->addWidget(addSlotButton);
    slotButtons->addWidget(removeSlotButton);
    slotButtons->addStretch();
    slotLayout->addLayout(slotButtons);
    layout->addWidget(slotBox);
    layout->addStretch();
    return panelPage;
}

QWidget* JobDialog::makeShapePage() {
    shapePage = new QWidget(this);
    auto* form = new QFormLayout(shapePage);
    form->setContentsMargins(0, 0, 0, 0);
    shape_.addProfileFiles(shapeProfiles(), shapePage, form);
    shape_.addNumbers(shapeNumbers(), shapePage, formIn(form));
    gFile = shape_.file("g");
    gBrowse = shape_.browse("g");
    dFile = shape_.file("d");
    dBrowse = shape_.browse("d");
    return shapePage;
}

// These lookups go by the key's path in its form. The machine's combo box is not among setup_'s
// fields, since makeSetup lays it out apart.
QLineEdit* JobDialog::setupField(std::string_view path) const {
    return setup_.field(path);
}
QComboBox* JobDialog::setupChoice(std::string_view path) const {
    return setup_.choice(path);
}
QLineEdit* JobDialog::panelField(std::string_view path) const {
    return panel_.field(path);
}
QComboBox* JobDialog::panelChoice(std::string_view path) const {
    return panel_.choice(path);
}
QLineEdit* JobDialog::shapeField(std::string_view path) const {
    return shape_.field(path);
}

void JobDialog::setJob(const Job& job) {
    // First, because showEntryFields starts from job_.setup and refreshList from job_.parts.
    job_ = job;
    setup_.show(job.setup);
    machine->setCurrentText(pathShown(job.setup.machine));
    showEntryFields();
    shown_ = -1; // nothing of the old job to keep
    refreshList(job_.parts.empty() ? -1 : 0);
    // As the fields read it, which is what a later reading is compared with.
    saved_ = job_;
    // A field may show a value less exactly than the job holds it. Comparing later with what the
    // fields gave at the start keeps an untouched job from counting as changed. If they do not
    // read, the job as given remains the reference.
    failureOf([this] { saved_ = this->job(); });
}

// Starts from the kept setup, so a value without a field passes through unchanged. Throws when a
// field does not read; the callers turn that into a message.
JobSetup JobDialog::readSetup() const {
    JobSetup s = job_.setup;
    setup_.read(s, "");
    s.machine = pathText(machine->currentText());
    return s;
}

// Works on a copy and returns the part, so an exception halfway leaves the dialog's job alone. The
// index must be that of the part in the form.
JobPart JobDialog::readPart(const Job& job, std::size_t index) const {
    Job named = job;
    JobPart& part = named.parts[index];
    // The typed name goes in before the title is made, so that errors name the part as the
    // operator now sees it.
    part.name = partName->text().toStdString();
    const std::string title = partTitle(named, index) + ": ";
    if (auto* panel = std::get_if<PanelPart>(&part.kind)) {
        panel_.read(*panel, title);
        panel->slots = readSlots(slotTable, title);
    } else {
        shape_.read(std::get<ShapePart>(part.kind), title);
    }
    return part;
}

// The job as the dialog stands: job_ with the setup's fields and the shown part's form laid over
// it. The other parts are already up to date in job_, because keepPart stores each one before the
// form moves on. Changes nothing and throws at the first field that does not read, the setup's
// before the part's.
Job JobDialog::job() const {
    Job job = job_;
    job.setup = readSetup();
    if (shown_ >= 0)
        job.parts[static_cast<std::size_t>(shown_)] =
            readPart(job, static_cast<std::size_t>(shown_));
    return job;
}

// Overwrites the form without reading it. Callers must have stored its part with keepPart, or have
// given it up by setting shown_ to -1. The row must be a part of job_ or -1.
void JobDialog::showPart(int row) {
    shown_ = row;
    if (row < 0) {
        partName->clear();
        partName->setEnabled(false);
        partForms->setCurrentWidget(noPartPage);
        return;
    }
    const JobPart& part = job_.parts[static_cast<std::size_t>(row)];
    partName->setEnabled(true);
    partName->setText(QString::fromStdString(part.name));
    if (const auto* panel = std::get_if<PanelPart>(&part.kind)) {
        panel_.show(*panel); // its choices quietly: the list shows the kept part
        showSlots(slotTable, panel->slots);
        partForms->setCurrentWidget(panelPage);
    } else {
        shape_.show(std::get<ShapePart>(part.kind));
        partForms->setCurrentWidget(shapePage);
    }
}

// Stores the form in job_, true also when no part is shown. readPart finishes before the
// assignment starts, so a field that does not read leaves the stored part as it was, and the false
// tells the caller to stay on it.
bool JobDialog::keepPart() {
    if (shown_ < 0)
        return true;
    const auto at = static_cast<std::size_t>(shown_);
    if (const auto failure = failureOf([&] { job_.parts[at] = readPart(job_, at); })) {
        message->setText(QString::fromStdString(*failure));
        return false;
    }
    return true;
}

void JobDialog::selectionChanged(int row) {
    // Nothing moves when the list reports the part already in the form; going on would read and
    // refill it for nothing.
    if (row == shown_)
        return;
    // A part whose fields do not read stays selected, its error shown.
    if (!keepPart()) {
        // The list has already moved on by now, so it is put back to the part whose fields are
        // still in the form.
        partList_->selectQuietly(shown_);
        return;
    }
    // Written from the stored part, now that keepPart has taken in its fields.
    if (shown_ >= 0)
        parts->item(shown_)->setText(partItemText(job_, static_cast<std::size_t>(shown_)));
    showPart(row);
    showButtons();
}

// Renews the list's line while the operator types. It works on a copy of the job and reads just
// the name and the choices, so a half-typed number neither raises an error nor reaches job_.
void JobDialog::showItemText() {
    if (shown_ < 0)
        return;
    Job named = job_;
    const auto at = static_cast<std::size_t>(shown_);
    named.parts[at].name = partName->text().toStdString();
    if (auto* panel = std::get_if<PanelPart>(&named.parts[at].kind))
        panel_.readChoices(*panel);
    parts->item(shown_)->setText(partItemText(named, at));
}

void JobDialog::showButtons() {
    partList_->showButtons(shown_, static_cast<int>(job_.parts.size()));
}

// The list first, then the form, then the buttons, which go by the shown_ that showPart sets.
// select is an index into job_.parts, or -1 for none.
void JobDialog::refreshList(int select) {
    partList_->showParts(job_, select);
    showPart(select);
    showButtons();
}

// The frame of every change to the part list: store the form, let change alter job_.parts and
// return the index to select, then rebuild list and form. If the form does not read, change is not
// called. shown_ is reset only after change, which may still use it as the index of the part it
// acts on.
template <class Change> void JobDialog::changeParts(Change&& change) {
    if (!keepPart())
        return;
    const int select = change();
    shown_ = -1; // its form has been kept; the part may have moved
    refreshList(select);
}

void JobDialog::AddPanel() {
    changeParts([this] {
        // Goes in without a name, at the end: after two parts the new one is selected at index 2.
        job_.parts.push_back({"", defaultPanel()});
        return static_cast<int>(job_.parts.size()) - 1;
    });
}

void JobDialog::AddShape() {
    changeParts([this] {
        job_.parts.push_back({"", defaultShape()});
        return static_cast<int>(job_.parts.size()) - 1;
    });
}

void JobDialog::RemovePart() {
    if (shown_ < 0)
        return;
    changeParts([this] {
        const int at = shown_;
        job_.parts.erase(job_.parts.begin() + at);
        // Selects the part that moves into the gap, or the new last one: removing index 2 of three
        // gives min(2, 1) = 1. Removing the only part gives min(0, -1) = -1, the page for no part.
        return std::min(at, static_cast<int>(job_.parts.size()) - 1);
    });
}

void JobDialog::MoveUp() {
    // Covers both no part (-1) and the first one (0), which has nothing above it.
    if (shown_ <= 0)
        return;
    changeParts([this] {
        std::swap(job_.parts[static_cast<std::size_t>(shown_)],
                  job_.parts[static_cast<std::size_t>(shown_ - 1)]);
        return shown_ - 1;
    });
}

void JobDialog::MoveDown() {
    // The last part has nothing below it: with three parts and shown_ 2, 3 >= 3 returns.
    if (shown_ < 0 || shown_ + 1 >= static_cast<int>(job_.parts.size()))
        return;
    changeParts([this] {
        std::swap(job_.parts[static_cast<std::size_t>(shown_)],
                  job_.parts[static_cast<std::size_t>(shown_ + 1)]);
        return shown_ + 1;
    });
}

void JobDialog::Duplicate() {
    if (shown_ < 0)
        return;
    changeParts([this] {
        // changeParts has stored the form by now, so the copy carries the fields as they stand,
        // the name included. It lands right after the original and becomes the selected part.
        const JobPart copy = job_.parts[static_cast<std::size_t>(shown_)];
        job_.parts.insert(job_.parts.begin() + shown_ + 1, copy);
        return shown_ + 1;
    });
}

void JobDialog::Mirror() {
    if (shown_ < 0)
        return;
    // The middle between the towers is the setup's, as the fields stand.
    std::optional<JobSetup> setup;
    // Read before changeParts, so a setup that does not read stops the command with the parts
    // untouched. The setup read here serves the mirroring only and is not stored in job_.
    if (const auto failure = failureOf([&] { setup = readSetup(); })) {
        message->setText(QString::fromStdString(*failure));
        return;
    }
    changeParts([&] {
        JobPart& part = job_.parts[static_cast<std::size_t>(shown_)];
        part = mirroredPart(part, setup->gTower);
        // The part is replaced where it stands, so the row stays; refreshList refills the form
        // with the mirrored values.
        return shown_;
    });
}

QImage JobDialog::previewImage() const {
    return preview->image();
}

// The field's path is offered at the first browse only. After that the dialog keeps its own last
// choice, whatever is typed into the field. A cancel leaves the field alone.
void JobDialog::browse(FileDialog& dialog, QLineEdit* edit) {
    if (dialog.fileName.isEmpty())
        dialog.fileName = edit->text();
    if (dialogs_.execute(this, dialog))
        edit->setText(dialog.fileName);
}

void JobDialog::browseMachine() {
    // A text found in the list is a built-in name, not a file, and is not offered as one.
    if (machineDialog.fileName.isEmpty() && machine->findText(machine->currentText()) < 0)
        machineDialog.fileName = machine->currentText();
    if (dialogs_.execute(this, machineDialog))
        machine->setCurrentText(machineDialog.fileName);
}

// Only the fields of the keys the setup's choices use can be edited (the safe height only for an
// entry from above).
void JobDialog::showEntryFields() {
    // Reads just the choices over a copy of the kept setup, so this works while numbers are half
    // typed.
    JobSetup s = job_.setup;
    setup_.readChoices(s);
    setup_.enableUsed(s);
}

void JobDialog::showTitle() {
    const QString title = QStringLiteral("Job");
    // A saved job shows as "wing.korvex.toml - Job", one without a file as "Job".
    setWindowTitle(saveDialog.fileName.isEmpty()
                       ? title
                       : QFileInfo(saveDialog.fileName).fileName() + QStringLiteral(" - ") + title);
}

// For attempt's failures. The views keep their content and only get a note; a view that has shown
// nothing yet gets an empty one, as there is no good picture to speak of.
void JobDialog::showError(const std::string& text) {
    // The last good picture stays, marked as such: the entries that made it are still there to
    // be put right.
    preview->setNote(preview->hasContent() ? QStringLiteral("Last good preview") : QString());
    scene3d->setNote(scene3d->hasScene() ? QStringLiteral("Last good preview") : QString());
    // Our messages break lines with CR LF; a label breaks at LF alone.
    message->setText(
        QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Reads the fields, narrows the job to a side if asked, plans it, then shows it. All that may
// throw runs before the views are touched, so they change together or not at all.
bool JobDialog::attempt() {
    // Dropped at the start, so after a failed attempt planned_ holds nothing rather than a plan of
    // older entries.
    planned_.reset();
    std::optional<PlannedJob> made;
    QString note;
    const auto failure = detailedFailureOf([&] {
        // The fields first: a bad number stops before any file is read.
        Job job = this->job();
        // Such a job has no whole plan: its left side is what there is to show, and the choice
        // says so.
        if (program->currentIndex() == 0 && blockHoldsOneSide(job)) {
            // The combo box is really moved, so the choice is visible, and the test below then
            // reads 1 and takes the left side.
            program->setCurrentIndex(1);
            note = QStringLiteral("The block holds one side of the wing at a time: the left side "
                                  "is shown; choose Right side for the other\n");
        }
        if (program->currentIndex() > 0)
            job = sideOfJob(job, program->currentIndex() == 1 ? Side::Left : Side::Right);
        // The inner try stands where the job is still at hand: fieldError needs the very job that
        // was planned, after any narrowing to a side. detailedFailureOf then turns the Error into
        // the text to show.
        try {
            JobPlan plan = planJob(job);
            made = PlannedJob{std::move(job), std::move(plan)};
        } catch (const JobValueError& e) {
            throw Error(fieldError(job, e));
        }
    });
    if (failure) {
        showError(*failure);
        return false;
    }
    std::optional<PreviewContent> content;
    Scene3 scene;
    const std::optional<std::string> drawn = failureOf([&] {
        content = jobPreview(made->job, made->plan);
        scene = jobScene(made->job.setup, made->plan);
        // The replacement applies to the summary alone, as the note already breaks with LF. The
        // message comes last here, so a preview or scene that cannot be made does not leave a
        // summary beside an old picture.
        message->setText(note + QString::fromStdString(jobSummaryText(made->job, made->plan))
                                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    });
    if (drawn) {
        showError(*drawn);
        return false;
    }
    preview->setContent(std::move(*content));
    preview->setNote({});
    scene3d->setScene(std::move(scene));
    scene3d->setNote({});
    // Set last, when everything has been shown. The job in it is the one planned, so with a side
    // chosen it is that side's job and not the whole one.
    planned_ = std::move(made);
    return true;
}

void JobDialog::Preview() {
    attempt();
}

// Always plans afresh, even right after Preview, since fields may have changed in between. The
// dialog is accepted only with planned_ filled.
void JobDialog::Load() {
    if (attempt())
        accept();
}

void JobDialog::Save() {
    save();
}

// Saves the whole job as the fields give it, whichever side the combo box has chosen, and without
// planning it. True only when the file was written, which reject relies on.
bool JobDialog::save() {
    std::optional<Job> job;
    // A field that does not read stops before any file is asked for.
    if (const auto failure = detailedFailureOf([&] { job = this->job(); })) {
        message->setText(QString::fromStdString(*failure));
        return false;
    }
    const JobSaving saving = saveJob(dialogs_, this, saveDialog, *job);
    // A cancel needs no message, because the operator chose it; a failure shows its text.
    if (saving.outcome != JobSaving::Outcome::Saved) {
        if (saving.outcome == JobSaving::Outcome::Failed)
            message->setText(QString::fromStdString(saving.failure));
        return false;
    }
    // The new reference for changed, moved only after a successful write so that a failed save
    // still leads to the question on closing.
    saved_ = *job;
    // saveJob may have put a new name, with its extension, into saveDialog.
    showTitle();
    message->setText(QStringLiteral("Saved ") + saveDialog.fileName);
    return true;
}

bool JobDialog::changed() const {
    std::optional<Job> now;
    // Fields that do not read count as a change: there are entries that closing would lose, even
    // if they make no job yet.
    if (failureOf([&] { now = job(); }))
        return true;
    return *now != saved_;
}

void JobDialog::reject() {
    if (changed()) {
        const UnsavedChoice choice = askToSave(
            dialogs_, this, windowTitle(),
            unsavedJobQuestion(saveDialog.fileName, QStringLiteral("closing the job dialog")));
        // Save closes the dialog only if save succeeds. A cancelled file dialog, a bad field or a
        // failed write keeps it open with the entries. Discard goes straight on.
        if (choice == UnsavedChoice::Cancel || (choice == UnsavedChoice::Save && !save()))
            return;
    }
    // The base's version by name; a plain reject() would call this method again.
    QDialog::reject();
}

FileDialog saveJobDialog(const QString& path) {
    return {FileDialog::Kind::Save, QStringLiteral("Save job"), path,
            QStringLiteral("Jobs (*.korvex.toml *.toml);;All files (*)")};
}

// Checks, asks for the name, writes, then records, each step only if the one before succeeded. An
// invalid job thus fails before a file is asked for. The dialog's fileName may change even when
// the write fails, so the next attempt offers the same name.
JobSaving saveJob(Dialogs& dialogs, QWidget* parent, FileDialog& dialog, const Job& job) {
    // Only a job that reads back is saved: the reader checks every value as checkJob does.
    if (const auto failure = detailedFailureOf([&] {
            try {
                checkJob(job);
            } catch (const JobValueError& e) {
                throw Error(fieldError(job, e));
            }
        }))
        return {JobSaving::Outcome::Failed, *failure};
    if (!dialogs.execute(parent, dialog))
        return {JobSaving::Outcome::Cancelled};
    // A name typed without an extension gets Korvex's own double one, by which the desktop
    // knows a job from any other TOML file.
    if (QFileInfo(dialog.fileName).suffix().isEmpty())
        dialog.fileName += QStringLiteral(".korvex.toml");
    // Taken after the extension is added, so the file written and the recent entry agree: "wing"
    // is written as "wing.korvex.toml", while "wing.toml" stays.
    const std::string path = pathText(dialog.fileName);
    if (const auto failure =
            detailedFailureOf([&] { withPlace({.file = path}, [&] { writeJobFile(path, job); }); }))
        return {JobSaving::Outcome::Failed, *failure};
    // Only a job that has been written enters the recent files and has its machine remembered.
    addRecentFile(RecentFile::Kind::Job, dialog.fileName);
    rememberJobMachine(pathShown(job.setup.machine));
    return {JobSaving::Outcome::Saved};
}

QString unsavedJobQuestion(const QString& path, const QString& doing) {
    const QString job = path.isEmpty() ? QStringLiteral("the new job") : QFileInfo(path).fileName();
    // Both texts go in with one arg call, so a file name that itself contains %2 is not filled in
    // by the second.
    return QStringLiteral("Save the changes to %1 before %2?").arg(job, doing);
}

} // namespace korvex

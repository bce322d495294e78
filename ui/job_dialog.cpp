// File → New job / Open job: the setup's and the parts' fields, made from the job's key tables,
// the preview of the plan, saving and loading.
#include "ui/job_dialog.h"

#include "job/job_file.h"
#include "job/job_keys.h"
#include "job/job_scene.h"
#include "machine/machine_profile.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "ui/preview_view.h"
#include "ui/recent_files.h"
#include "ui/scene_view.h"
#include "ui/settings.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>

namespace korvex {

namespace {

std::string pathText(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

QString pathShown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString numberShown(double value) {
    return QString::fromStdString(numberText(value));
}

QString shown(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A number's label as the form shows it: "Span (mm)", or the label alone for a plain number.
QString labelOf(std::string_view label, KeyUnit unit) {
    const std::string_view unitName = unitText(unit);
    return unitName.empty() ? shown(label)
                            : shown(label) + QStringLiteral(" (") + shown(unitName) + ")";
}

// The number in `text`, or an Error naming the field (and the part, by `title`).
double readText(const QString& text, const QString& label, const std::string& title) {
    double value = 0;
    if (failureOf([&] { value = readNumber(text.toStdString()); }))
        throw Error(title + label.toStdString() + ": \"" + text.toStdString() +
                    "\" is not a number");
    return value;
}

// A slot column's heading: the key's label without the table's "Slot " ("Width").
QString slotHeading(std::string_view label) {
    constexpr std::string_view prefix = "Slot ";
    if (label.starts_with(prefix))
        label.remove_prefix(prefix.size());
    QString text = shown(label);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The label the form shows for `path` among `numbers` and `choices`, then the other keys; "" for
// none.
template <class T> QString labelIn(std::span<const NumberKey<T>> numbers, std::string_view path) {
    for (const NumberKey<T>& key : numbers)
        if (key.path() == path)
            return labelOf(key.label, key.unit);
    return {};
}
template <class T> QString labelIn(std::span<const ChoiceKey<T>> choices, std::string_view path) {
    for (const ChoiceKey<T>& key : choices)
        if (key.path() == path)
            return shown(key.label);
    return {};
}

// A slot's number as its column is headed ("Depth (mm)").
QString slotLabel(std::string_view path) {
    for (const NumberKey<SparSlot>& key : slotNumbers())
        if (key.path() == path) {
            const std::string_view unit = unitText(key.unit);
            return slotHeading(key.label) +
                   (unit.empty() ? QString() : QStringLiteral(" (") + shown(unit) + ")");
        }
    return labelIn(slotChoices(), path);
}

// Reads "NAME[N]." off the front of `key`: N, or none when the key does not start so.
std::optional<std::size_t> indexPrefix(std::string_view& key, std::string_view name) {
    if (!key.starts_with(name) || key.size() <= name.size() || key[name.size()] != '[')
        return std::nullopt;
    const std::size_t close = key.find("].", name.size());
    if (close == std::string_view::npos)
        return std::nullopt;
    std::size_t index = 0;
    const char* first = key.data() + name.size() + 1;
    const auto [end, ec] = std::from_chars(first, key.data() + close, index);
    if (ec != std::errc() || end != key.data() + close)
        return std::nullopt;
    key.remove_prefix(close + 2);
    return index;
}

// A value the core refuses, worded by the field that holds it as the form labels it:
// `Part 2 "inner": Span (mm): must be above 0, not -3`. The core's message names the part
// (`title`) and quotes the key; other messages keep their words after the label.
std::string fieldError(const Job& job, const JobValueError& error) {
    std::string_view key = error.key();
    std::string title, coreTitle;
    QString label;
    if (const std::optional<std::size_t> part = indexPrefix(key, "part")) {
        if (*part >= job.parts.size())
            return error.message();
        title = coreTitle = partTitle(job, *part) + ": ";
        if (const std::optional<std::size_t> slot = indexPrefix(key, "slot")) {
            const std::string number = std::to_string(*slot + 1);
            coreTitle += "slot " + number + ": ";
            title += "Slot " + number + ": ";
            label = slotLabel(key);
        } else if (std::holds_alternative<PanelPart>(job.parts[*part].kind)) {
            label = labelIn(panelNumbers(), key);
            if (label.isEmpty())
                label = labelIn(panelChoices(), key);
        } else {
            label = labelIn(shapeNumbers(), key);
        }
    } else {
        label = labelIn(setupNumbers(), key);
        if (label.isEmpty())
            label = labelIn(setupChoices(), key);
    }
    if (label.isEmpty())
        label = shown(keyText(key).label);
    std::string_view rest = error.message();
    if (label.isEmpty() || !rest.starts_with(coreTitle))
        return error.message();
    rest.remove_prefix(coreTitle.size());
    const std::string quoted = "\"" + std::string(key) + "\" ";
    if (rest.starts_with(quoted))
        rest.remove_prefix(quoted.size());
    return title + label.toStdString() + ": " + std::string(rest);
}

double readField(const QLineEdit* edit, const QString& label, const std::string& title) {
    return readText(edit->text(), label, title);
}

ChordLength readCut(const QLineEdit* edit, std::string_view label, const std::string& title) {
    const std::string text = edit->text().toStdString();
    if (const std::optional<ChordLength> length = readChordLength(text))
        return *length;
    throw Error(title + std::string(label) + ": \"" + text + "\"" +
                " is neither a length in mm nor a percentage of the chord (\"5%\")");
}

// The safe height is only read for an entry from above, as the job file's reader reads it.
bool readNow(const NumberKey<JobSetup>& key, const JobSetup& setup) {
    return key.path() != "entry.safe_height" || setup.entryFrom == EntryFrom::Above;
}

// "Part 2 "spar" - panel, left"
QString itemText(const Job& job, std::size_t index) {
    const JobPart& part = job.parts[index];
    std::string kind = "shape";
    if (const auto* panel = std::get_if<PanelPart>(&part.kind))
        kind = "panel, " + std::string(panelChoices()[0].options[static_cast<int>(panel->side)]);
    return QString::fromStdString(partTitle(job, index)) + QStringLiteral(" – ") +
           QString::fromStdString(kind);
}

template <class T>
QLineEdit* fieldOf(std::span<const NumberKey<T>> keys, const std::vector<QLineEdit*>& edits,
                   std::string_view path) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].path() == path)
            return edits[i];
    return nullptr;
}

template <class T>
QComboBox* choiceOf(std::span<const ChoiceKey<T>> keys, const std::vector<QComboBox*>& boxes,
                    std::string_view path) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].path() == path)
            return boxes[i];
    return nullptr;
}

QPushButton* button(QWidget* parent, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setAutoDefault(false);
    return b;
}

// The "…" beside a file's field: only as wide as its text.
QPushButton* browseButton(QWidget* parent) {
    QPushButton* b = button(parent, "…");
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3 + 16);
    return b;
}

} // namespace

void drawJobPlan(Raster& raster, const Job& job, const JobPlan& plan) {
    drawOutlinePreview(raster, jobPreview(job, plan), {}, previewTextWidth);
}

JobDialog::JobDialog(Dialogs& dialogs, const Job& job, const QString& path, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    saveDialog.fileName = path;

    auto* tabs = new QTabWidget(this);
    // Forms scroll up and down only: wide enough for their fields, as tall as the window allows.
    auto scrolled = [this](QWidget* inside) {
        auto* area = new QScrollArea(this);
        area->setWidget(inside);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setMinimumWidth(inside->minimumSizeHint().width() +
                              area->verticalScrollBar()->sizeHint().width());
        return area;
    };
    tabs->addTab(scrolled(makeSetup()), QStringLiteral("Setup"));
    auto* partsTab = new QWidget(this);
    auto* partsLayout = new QHBoxLayout(partsTab);
    partsLayout->addWidget(makePartList());
    auto* partBox = new QWidget(this);
    auto* partLayout = new QVBoxLayout(partBox);
    partLayout->setContentsMargins(0, 0, 0, 0);
    auto* nameForm = new QFormLayout;
    partName = new QLineEdit(this);
    partName->setToolTip(shown(keyText("name").tooltip));
    nameForm->addRow(shown(keyText("name").label), partName);
    partLayout->addLayout(nameForm);
    partForms = new QStackedWidget(this);
    noPartPage = new QLabel(QStringLiteral("No parts: add a panel or a shape."), this);
    partForms->addWidget(makePanelPage());
    partForms->addWidget(makeShapePage());
    partForms->addWidget(noPartPage);
    partLayout->addWidget(partForms);
    partsLayout->addWidget(scrolled(partBox), 1);
    tabs->addTab(partsTab, QStringLiteral("Parts"));
    tabs->setCurrentWidget(partsTab);

    previewButton = button(this, "Preview");
    // A wing cut `both` is often two programs, one a side: the preview and Load can take either.
    program = new QComboBox(this);
    program->addItems(
        {QStringLiteral("Whole job"), QStringLiteral("Left side"), QStringLiteral("Right side")});
    program->setToolTip(QStringLiteral(
        "What Preview and Load plan: the whole job, or the program of one side (panels cut both "
        "as their left halves, or the job's mirror image for the right)"));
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
    auto* messageArea = scrolled(message);
    messageArea->setFrameShape(QFrame::StyledPanel);
    messageArea->setMinimumWidth(240);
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

    // The preview with its summary or error beside it, under the forms; the splitter gives
    // either more room.
    auto* results = new QWidget(this);
    auto* resultsLayout = new QHBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addWidget(previewTabs, 3);
    resultsLayout->addWidget(messageArea, 2);
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(tabs);
    splitter->addWidget(results);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // Room for the setup's groups and a panel's form with the preview under them, on screens
    // that have it.
    const QRect screen = this->screen()->availableGeometry();
    resize(std::min(1040, screen.width()), std::min(900, screen.height()));

    connect(machineBrowse, &QPushButton::clicked, this, &JobDialog::browseMachine);
    connect(rootBrowse, &QPushButton::clicked, this, [this] { browse(rootDialog, rootFile); });
    connect(tipBrowse, &QPushButton::clicked, this, [this] { browse(tipDialog, tipFile); });
    connect(gBrowse, &QPushButton::clicked, this, [this] { browse(gDialog, gFile); });
    connect(dBrowse, &QPushButton::clicked, this, [this] { browse(dDialog, dFile); });
    connect(parts, &QListWidget::currentRowChanged, this, &JobDialog::selectionChanged);
    connect(addPanelButton, &QPushButton::clicked, this, &JobDialog::AddPanel);
    connect(addShapeButton, &QPushButton::clicked, this, &JobDialog::AddShape);
    connect(removeButton, &QPushButton::clicked, this, &JobDialog::RemovePart);
    connect(upButton, &QPushButton::clicked, this, &JobDialog::MoveUp);
    connect(downButton, &QPushButton::clicked, this, &JobDialog::MoveDown);
    connect(duplicateButton, &QPushButton::clicked, this, &JobDialog::Duplicate);
    connect(mirrorButton, &QPushButton::clicked, this, &JobDialog::Mirror);
    connect(partName, &QLineEdit::textEdited, this, &JobDialog::showItemText);
    for (QComboBox* box : panel_.choices)
        connect(box, &QComboBox::currentIndexChanged, this, &JobDialog::showItemText);
    connect(addSlotButton, &QPushButton::clicked, this, [this] { addSlotRow(SparSlot{}); });
    connect(removeSlotButton, &QPushButton::clicked, this, [this] {
        const int row = slotTable->currentRow();
        slotTable->removeRow(row >= 0 ? row : slotTable->rowCount() - 1);
    });
    connect(previewButton, &QPushButton::clicked, this, &JobDialog::Preview);
    connect(saveButton, &QPushButton::clicked, this, &JobDialog::Save);
    connect(loadButton, &QPushButton::clicked, this, &JobDialog::Load);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setJob(job);
    showTitle();
}

QWidget* JobDialog::makeSetup() {
    auto* page = new QWidget(this);
    auto* columns = new QHBoxLayout(page);
    QVBoxLayout* stacks[] = {new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout* stack : stacks)
        columns->addLayout(stack, 1);
    // The setup's tables, as the job file orders them, and the column each group sits in.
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
    for (Group& g : groups) {
        auto* box = new QGroupBox(QString::fromUtf8(g.title), page);
        g.form = new QFormLayout(box);
        stacks[g.column]->addWidget(box);
    }
    for (QVBoxLayout* stack : stacks)
        stack->addStretch();
    auto formOf = [&](std::string_view table) {
        for (const Group& g : groups)
            if (g.table == table)
                return g.form;
        Q_ASSERT_X(false, "JobDialog", "a setup table without a group");
        return groups[0].form;
    };
    auto other = [&](std::string_view path, QWidget* field, QLayout* row = nullptr) {
        const KeyText& key = keyText(path);
        field->setToolTip(shown(key.tooltip));
        if (row)
            formOf(path.substr(0, path.find('.')))->addRow(shown(key.label), row);
        else
            formOf(path.substr(0, path.find('.')))->addRow(shown(key.label), field);
    };

    machine = new QComboBox(page);
    machine->setEditable(true);
    machine->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : builtInMachineNames())
        machine->addItem(QString::fromStdString(name));
    machineBrowse = browseButton(page);
    auto* machineRow = new QHBoxLayout;
    machineRow->addWidget(machine, 1);
    machineRow->addWidget(machineBrowse);
    const KeyText& machineKey = keyText("machine");
    machine->setToolTip(shown(machineKey.tooltip));
    formOf("towers")->addRow(shown(machineKey.label), machineRow);
    material = new QLineEdit(page);
    other("material.name", material);

    for (const ChoiceKey<JobSetup>& key : setupChoices()) {
        auto* box = new QComboBox(page);
        for (std::string_view option : key.options)
            box->addItem(shown(option));
        box->setToolTip(shown(key.tooltip));
        formOf(key.table)->addRow(shown(key.label), box);
        setup_.choices.push_back(box);
    }
    for (const NumberKey<JobSetup>& key : setupNumbers()) {
        auto* edit = new QLineEdit(page);
        edit->setToolTip(shown(key.tooltip));
        formOf(key.table)->addRow(labelOf(key.label, key.unit), edit);
        setup_.numbers.push_back(edit);
    }
    auto point = [&](std::string_view path, QLineEdit*& x, QLineEdit*& y) {
        auto* row = new QHBoxLayout;
        x = new QLineEdit(page);
        y = new QLineEdit(page);
        x->setPlaceholderText(QStringLiteral("x"));
        y->setPlaceholderText(QStringLiteral("y"));
        row->addWidget(x);
        row->addWidget(y);
        y->setToolTip(shown(keyText(path).tooltip));
        other(path, x, row);
    };
    point("entry.root", entryRootX, entryRootY);
    point("entry.tip", entryTipX, entryTipY);
    if (QComboBox* entry = setupChoice("entry.from"))
        connect(entry, &QComboBox::currentIndexChanged, this, &JobDialog::showEntryFields);
    return page;
}

QWidget* JobDialog::makePartList() {
    auto* box = new QGroupBox(QStringLiteral("Parts, in cutting order"), this);
    auto* layout = new QVBoxLayout(box);
    parts = new QListWidget(box);
    parts->setMinimumWidth(240);
    layout->addWidget(parts, 1);
    auto* grid = new QGridLayout;
    addPanelButton = button(box, "Add panel");
    addShapeButton = button(box, "Add shape");
    removeButton = button(box, "Remove");
    duplicateButton = button(box, "Duplicate");
    upButton = button(box, "Up");
    downButton = button(box, "Down");
    mirrorButton = button(box, "Mirror");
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
    return box;
}

QWidget* JobDialog::makePanelPage() {
    panelPage = new QWidget(this);
    auto* layout = new QVBoxLayout(panelPage);
    layout->setContentsMargins(0, 0, 0, 0);
    // The files across the page, the numbers in two columns under them.
    auto* files = new QFormLayout;
    layout->addLayout(files);
    auto* columns = new QHBoxLayout;
    QFormLayout* forms[] = {new QFormLayout, new QFormLayout};
    for (QFormLayout* form : forms)
        columns->addLayout(form, 1);
    layout->addLayout(columns);
    auto file = [&](const char* label, QLineEdit*& edit, QPushButton*& browser) {
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(panelPage);
        edit->setMinimumWidth(180);
        edit->setToolTip(shown(keyText("file").tooltip));
        browser = browseButton(panelPage);
        row->addWidget(edit, 1);
        row->addWidget(browser);
        files->addRow(QString::fromUtf8(label), row);
    };
    file("Root file", rootFile, rootBrowse);
    file("Tip file", tipFile, tipBrowse);
    for (const ChoiceKey<PanelPart>& key : panelChoices()) {
        auto* box = new QComboBox(panelPage);
        for (std::string_view option : key.options)
            box->addItem(shown(option));
        box->setToolTip(shown(key.tooltip));
        forms[0]->addRow(shown(key.label), box);
        panel_.choices.push_back(box);
    }
    // Half the numbers under the files, the rest beside them.
    const std::span<const NumberKey<PanelPart>> keys = panelNumbers();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto* edit = new QLineEdit(panelPage);
        edit->setToolTip(shown(keys[i].tooltip));
        forms[i < keys.size() / 2 ? 0 : 1]->addRow(labelOf(keys[i].label, keys[i].unit), edit);
        panel_.numbers.push_back(edit);
    }
    for (auto [path, edit] : {std::pair{"le_cut", &leCut}, std::pair{"te_cut", &teCut}}) {
        *edit = new QLineEdit(panelPage);
        (*edit)->setToolTip(shown(keyText(path).tooltip));
        (*edit)->setPlaceholderText(QStringLiteral("mm, or % of chord"));
        forms[1]->addRow(shown(keyText(path).label), *edit);
    }

    auto* slotBox = new QGroupBox(QStringLiteral("Spar slots"), panelPage);
    auto* slotLayout = new QHBoxLayout(slotBox);
    slotTable = new QTableWidget(0, 0, slotBox);
    QStringList headings;
    QStringList tips;
    for (const ChoiceKey<SparSlot>& key : slotChoices()) {
        headings << slotHeading(key.label);
        tips << shown(key.tooltip);
    }
    for (const NumberKey<SparSlot>& key : slotNumbers()) {
        const std::string_view unit = unitText(key.unit);
        headings << slotHeading(key.label) +
                        (unit.empty() ? QString() : QStringLiteral("\n(") + shown(unit) + ")");
        tips << shown(key.tooltip);
    }
    slotTable->setColumnCount(static_cast<int>(headings.size()));
    for (int c = 0; c < headings.size(); ++c) {
        auto* item = new QTableWidgetItem(headings[c]);
        item->setToolTip(tips[c]);
        slotTable->setHorizontalHeaderItem(c, item);
    }
    slotTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    slotTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    slotTable->setMinimumHeight(110);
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
    auto file = [&](const char* label, QLineEdit*& edit, QPushButton*& browser) {
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(shapePage);
        edit->setMinimumWidth(180);
        edit->setToolTip(shown(keyText("file").tooltip));
        browser = browseButton(shapePage);
        row->addWidget(edit, 1);
        row->addWidget(browser);
        form->addRow(QString::fromUtf8(label), row);
    };
    file("G face file", gFile, gBrowse);
    file("D face file", dFile, dBrowse);
    for (const NumberKey<ShapePart>& key : shapeNumbers()) {
        auto* edit = new QLineEdit(shapePage);
        edit->setToolTip(shown(key.tooltip));
        form->addRow(labelOf(key.label, key.unit), edit);
        shape_.numbers.push_back(edit);
    }
    return shapePage;
}

QLineEdit* JobDialog::setupField(std::string_view path) const {
    return fieldOf(setupNumbers(), setup_.numbers, path);
}
QComboBox* JobDialog::setupChoice(std::string_view path) const {
    return choiceOf(setupChoices(), setup_.choices, path);
}
QLineEdit* JobDialog::panelField(std::string_view path) const {
    return fieldOf(panelNumbers(), panel_.numbers, path);
}
QComboBox* JobDialog::panelChoice(std::string_view path) const {
    return choiceOf(panelChoices(), panel_.choices, path);
}
QLineEdit* JobDialog::shapeField(std::string_view path) const {
    return fieldOf(shapeNumbers(), shape_.numbers, path);
}

void JobDialog::setJob(const Job& job) {
    job_ = job;
    const JobSetup& s = job.setup;
    for (std::size_t i = 0; i < setupNumbers().size(); ++i)
        setup_.numbers[i]->setText(numberShown(setupNumbers()[i].get(s)));
    for (std::size_t i = 0; i < setupChoices().size(); ++i)
        setup_.choices[i]->setCurrentIndex(setupChoices()[i].get(s));
    machine->setCurrentText(pathShown(s.machine));
    material->setText(QString::fromStdString(s.material));
    entryRootX->setText(numberShown(s.entryRoot.x));
    entryRootY->setText(numberShown(s.entryRoot.y));
    entryTipX->setText(numberShown(s.entryTip.x));
    entryTipY->setText(numberShown(s.entryTip.y));
    showEntryFields();
    shown_ = -1; // nothing of the old job to keep
    refreshList(job_.parts.empty() ? -1 : 0);
}

JobSetup JobDialog::readSetup() const {
    JobSetup s = job_.setup;
    for (std::size_t i = 0; i < setupChoices().size(); ++i)
        setupChoices()[i].set(s, std::max(0, setup_.choices[i]->currentIndex()));
    for (std::size_t i = 0; i < setupNumbers().size(); ++i) {
        const NumberKey<JobSetup>& key = setupNumbers()[i];
        // A field the chosen entry does not use keeps its value, whatever its text.
        if (readNow(key, s))
            key.field(s) = readField(setup_.numbers[i], labelOf(key.label, key.unit), "");
    }
    if (s.entryFrom == EntryFrom::Point) {
        const QString root = shown(keyText("entry.root").label);
        const QString tip = shown(keyText("entry.tip").label);
        s.entryRoot = {readField(entryRootX, root + " x", ""),
                       readField(entryRootY, root + " y", "")};
        s.entryTip = {readField(entryTipX, tip + " x", ""), readField(entryTipY, tip + " y", "")};
    }
    s.machine = pathText(machine->currentText());
    s.material = material->text().toStdString();
    return s;
}

JobPart JobDialog::readPart(const Job& job, std::size_t index) const {
    Job named = job;
    JobPart& part = named.parts[index];
    part.name = partName->text().toStdString();
    const std::string title = partTitle(named, index) + ": ";
    if (auto* panel = std::get_if<PanelPart>(&part.kind)) {
        panel->root.file = pathText(rootFile->text());
        panel->tip.file = pathText(tipFile->text());
        for (std::size_t i = 0; i < panelChoices().size(); ++i)
            panelChoices()[i].set(*panel, std::max(0, panel_.choices[i]->currentIndex()));
        for (std::size_t i = 0; i < panelNumbers().size(); ++i) {
            const NumberKey<PanelPart>& key = panelNumbers()[i];
            key.field(*panel) = readField(panel_.numbers[i], labelOf(key.label, key.unit), title);
        }
        panel->leCut = readCut(leCut, keyText("le_cut").label, title);
        panel->teCut = readCut(teCut, keyText("te_cut").label, title);
        panel->slots.clear();
        const int choices = static_cast<int>(slotChoices().size());
        for (int row = 0; row < slotTable->rowCount(); ++row) {
            SparSlot slot;
            for (int c = 0; c < choices; ++c) {
                const auto* box = qobject_cast<QComboBox*>(slotTable->cellWidget(row, c));
                slotChoices()[c].set(slot, box ? std::max(0, box->currentIndex()) : 0);
            }
            const std::string where = title + "Slot " + std::to_string(row + 1) + ": ";
            for (std::size_t i = 0; i < slotNumbers().size(); ++i) {
                const int column = choices + static_cast<int>(i);
                const QTableWidgetItem* item = slotTable->item(row, column);
                const QString heading =
                    slotTable->horizontalHeaderItem(column)->text().replace('\n', ' ');
                slotNumbers()[i].field(slot) =
                    readText(item ? item->text() : QString(), heading, where);
            }
            panel->slots.push_back(slot);
        }
    } else {
        auto& shape = std::get<ShapePart>(part.kind);
        shape.g.file = pathText(gFile->text());
        shape.d.file = pathText(dFile->text());
        for (std::size_t i = 0; i < shapeNumbers().size(); ++i) {
            const NumberKey<ShapePart>& key = shapeNumbers()[i];
            key.field(shape) = readField(shape_.numbers[i], labelOf(key.label, key.unit), title);
        }
    }
    return part;
}

Job JobDialog::job() const {
    Job job = job_;
    job.setup = readSetup();
    if (shown_ >= 0)
        job.parts[static_cast<std::size_t>(shown_)] =
            readPart(job, static_cast<std::size_t>(shown_));
    return job;
}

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
        rootFile->setText(pathShown(panel->root.file));
        tipFile->setText(pathShown(panel->tip.file));
        for (std::size_t i = 0; i < panelNumbers().size(); ++i)
            panel_.numbers[i]->setText(numberShown(panelNumbers()[i].get(*panel)));
        for (std::size_t i = 0; i < panelChoices().size(); ++i) {
            const QSignalBlocker quiet(panel_.choices[i]); // the list shows the kept part
            panel_.choices[i]->setCurrentIndex(panelChoices()[i].get(*panel));
        }
        leCut->setText(QString::fromStdString(chordLengthText(panel->leCut)));
        teCut->setText(QString::fromStdString(chordLengthText(panel->teCut)));
        showSlots(panel->slots);
        partForms->setCurrentWidget(panelPage);
    } else {
        const auto& shape = std::get<ShapePart>(part.kind);
        gFile->setText(pathShown(shape.g.file));
        dFile->setText(pathShown(shape.d.file));
        for (std::size_t i = 0; i < shapeNumbers().size(); ++i)
            shape_.numbers[i]->setText(numberShown(shapeNumbers()[i].get(shape)));
        partForms->setCurrentWidget(shapePage);
    }
}

void JobDialog::showSlots(const std::vector<SparSlot>& slots) {
    slotTable->setRowCount(0);
    for (const SparSlot& slot : slots)
        addSlotRow(slot);
}

void JobDialog::addSlotRow(const SparSlot& slot) {
    const int row = slotTable->rowCount();
    slotTable->insertRow(row);
    int column = 0;
    for (const ChoiceKey<SparSlot>& key : slotChoices()) {
        auto* box = new QComboBox(slotTable);
        for (std::string_view option : key.options)
            box->addItem(shown(option));
        box->setCurrentIndex(key.get(slot));
        slotTable->setCellWidget(row, column++, box);
    }
    for (const NumberKey<SparSlot>& key : slotNumbers())
        slotTable->setItem(row, column++, new QTableWidgetItem(numberShown(key.get(slot))));
}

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
    if (row == shown_)
        return;
    // A part whose fields do not read stays selected, its error shown.
    if (!keepPart()) {
        const QSignalBlocker quiet(parts);
        parts->setCurrentRow(shown_);
        return;
    }
    if (shown_ >= 0)
        parts->item(shown_)->setText(itemText(job_, static_cast<std::size_t>(shown_)));
    showPart(row);
    showButtons();
}

void JobDialog::showItemText() {
    if (shown_ < 0)
        return;
    Job named = job_;
    const auto at = static_cast<std::size_t>(shown_);
    named.parts[at].name = partName->text().toStdString();
    if (auto* panel = std::get_if<PanelPart>(&named.parts[at].kind))
        for (std::size_t i = 0; i < panelChoices().size(); ++i)
            panelChoices()[i].set(*panel, std::max(0, panel_.choices[i]->currentIndex()));
    parts->item(shown_)->setText(itemText(named, at));
}

void JobDialog::showButtons() {
    const int count = static_cast<int>(job_.parts.size());
    const bool any = shown_ >= 0;
    removeButton->setEnabled(any);
    duplicateButton->setEnabled(any);
    mirrorButton->setEnabled(any);
    upButton->setEnabled(any && shown_ > 0);
    downButton->setEnabled(any && shown_ + 1 < count);
}

void JobDialog::refreshList(int select) {
    {
        const QSignalBlocker quiet(parts);
        parts->clear();
        for (std::size_t i = 0; i < job_.parts.size(); ++i)
            parts->addItem(itemText(job_, i));
        parts->setCurrentRow(select);
    }
    showPart(select);
    showButtons();
}

template <class Change> void JobDialog::changeParts(Change&& change) {
    if (!keepPart())
        return;
    const int select = change();
    shown_ = -1; // its form has been kept; the part may have moved
    refreshList(select);
}

void JobDialog::AddPanel() {
    changeParts([this] {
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
        return std::min(at, static_cast<int>(job_.parts.size()) - 1);
    });
}

void JobDialog::MoveUp() {
    if (shown_ <= 0)
        return;
    changeParts([this] {
        std::swap(job_.parts[static_cast<std::size_t>(shown_)],
                  job_.parts[static_cast<std::size_t>(shown_ - 1)]);
        return shown_ - 1;
    });
}

void JobDialog::MoveDown() {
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
    if (const auto failure = failureOf([&] { setup = readSetup(); })) {
        message->setText(QString::fromStdString(*failure));
        return;
    }
    changeParts([&] {
        JobPart& part = job_.parts[static_cast<std::size_t>(shown_)];
        part = mirroredPart(part, setup->gTower);
        return shown_;
    });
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
    const QComboBox* entry = setupChoice("entry.from");
    const bool above = !entry || entry->currentIndex() == static_cast<int>(EntryFrom::Above);
    if (QLineEdit* safeHeight = setupField("entry.safe_height"))
        safeHeight->setEnabled(above);
    for (QLineEdit* e : {entryRootX, entryRootY, entryTipX, entryTipY})
        e->setEnabled(!above);
}

void JobDialog::showTitle() {
    const QString title = QStringLiteral("Job");
    setWindowTitle(saveDialog.fileName.isEmpty()
                       ? title
                       : QFileInfo(saveDialog.fileName).fileName() + QStringLiteral(" - ") + title);
}

void JobDialog::showError(const std::string& text) {
    // The last good picture stays, marked as such: the entries that made it are still there to
    // be put right.
    preview->setNote(preview->hasContent() ? QStringLiteral("Last good preview") : QString());
    scene3d->setNote(scene3d->hasScene() ? QStringLiteral("Last good preview") : QString());
    // Our messages break lines with CR LF; a label breaks at LF alone.
    message->setText(
        QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

bool JobDialog::attempt() {
    planned_.reset();
    std::optional<PlannedJob> made;
    const auto failure = detailedFailureOf([&] {
        // The fields first: a bad number stops before any file is read.
        Job job = this->job();
        if (program->currentIndex() > 0)
            job = sideOfJob(job, program->currentIndex() == 1 ? Side::Left : Side::Right);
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
        message->setText(QString::fromStdString(jobSummaryText(made->job, made->plan))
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
    if (const auto failure = detailedFailureOf([&] {
            job = this->job();
            try {
                checkJob(*job);
            } catch (const JobValueError& e) {
                throw Error(fieldError(*job, e));
            }
        })) {
        message->setText(QString::fromStdString(*failure));
        return;
    }
    if (!dialogs_.execute(this, saveDialog))
        return;
    // A name typed without an extension gets the one the Open job dialog lists.
    if (QFileInfo(saveDialog.fileName).suffix().isEmpty())
        saveDialog.fileName += QStringLiteral(".toml");
    if (const auto failure =
            detailedFailureOf([&] { writeJobFile(pathText(saveDialog.fileName), *job); })) {
        // The writer's own messages do not name the file.
        const QString text = QString::fromStdString(*failure);
        message->setText(text.startsWith(saveDialog.fileName + QStringLiteral(":"))
                             ? text
                             : saveDialog.fileName + QStringLiteral(": ") + text);
        return;
    }
    addRecentFile(RecentFile::Kind::Job, saveDialog.fileName);
    rememberJobMachine(machine->currentText());
    showTitle();
    message->setText(QStringLiteral("Saved ") + saveDialog.fileName);
}

} // namespace korvex

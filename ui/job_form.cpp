// The form binder: a job's fields made from the key tables, shown, read back and named in errors.
#include "ui/job_form.h"

#include "model/failure.h"
#include "model/number_text.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <optional>

namespace korvex {

using namespace fields;

namespace {

// Field text for a number is made here both for the form's edits and for the slot table's cells,
// so the two show a value alike. On the way back the text goes through readText.
QString numberShown(double value) {
    return QString::fromStdString(numberText(value));
}

// The number in `text`, or an Error naming the field (and the part, by `title`).
double readText(const QString& text, const QString& label, const std::string& title) {
    double value = 0;
    // The parser sees only the text, so its own failure is replaced by one that says where the
    // text stands. With title "Part 2: ", label "Span (mm)" and text "abc" the error reads: Part
    // 2: Span (mm): "abc" is not a number.
    if (failureOf([&] { value = readNumber(text.toStdString()); }))
        throw Error(title + label.toStdString() + ": \"" + text.toStdString() +
                    "\" is not a number");
    return value;
}

double readField(const QLineEdit* edit, const QString& label, const std::string& title) {
    return readText(edit->text(), label, title);
}

// The label carries no unit here because the text itself decides it: "12" is a length in mm, "5%"
// a share of the chord. Text that is neither throws, with the part's title in front.
ChordLength readCut(const QLineEdit* edit, std::string_view label, const std::string& title) {
    const std::string text = edit->text().toStdString();
    if (const std::optional<ChordLength> length = readChordLength(text))
        return *length;
    throw Error(title + std::string(label) + ": \"" + text + "\"" +
                " is neither a length in mm nor a percentage of the chord (\"5%\")");
}

// A slot column's heading: the key's label without the table's "Slot " ("Width").
QString slotHeading(std::string_view label) {
    constexpr std::string_view prefix = "Slot ";
    if (label.starts_with(prefix))
        label.remove_prefix(prefix.size());
    // Labels without the prefix pass through whole, and only their first letter changes.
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
    // An empty label is how the callers learn that the path is not in this table and go on to the
    // next one, so a key with an empty label counts as not found.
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
            // The unit goes in parentheses after a space, where makeSlotTable breaks the line;
            // readSlots turns that break into a space, so both kinds of error name a column the
            // same way.
            const std::string_view unit = unitText(key.unit);
            return slotHeading(key.label) +
                   (unit.empty() ? QString() : QStringLiteral(" (") + shown(unit) + ")");
        }
    return labelIn(slotChoices(), path);
}

// A profile's file by its key ("root.file"), as its field is labelled ("Root file").
template <class T>
QString fileLabelIn(std::span<const ProfileKey<T>> profiles, std::string_view path) {
    // The path is put together from the profile's name and the first entry of profileTexts(), so
    // that entry has to stay the file's key. addProfileFiles takes its tooltip by the same
    // position.
    for (const ProfileKey<T>& key : profiles)
        if (path == keyPath(key.name, profileTexts()[0].name))
            return shown(key.label);
    return {};
}

// The label of a part's own key (not a slot's), as its form shows it.
QString partLabel(const JobPart& part, std::string_view key) {
    // A part that is not a panel is looked up in the shape's tables.
    if (!std::holds_alternative<PanelPart>(part.kind)) {
        const QString label = labelIn(shapeNumbers(), key);
        return label.isEmpty() ? fileLabelIn(shapeProfiles(), key) : label;
    }
    // The lookups run in this order and the first label that is not empty wins: numbers, choices,
    // then profile files.
    for (const QString& label : {labelIn(panelNumbers(), key), labelIn(panelChoices(), key),
                                 fileLabelIn(panelProfiles(), key)})
        if (!label.isEmpty())
            return label;
    return {};
}

// Finds a widget by its key's position: edits[i] must belong to keys[i], which holds because the
// add methods store one widget, or one pair, for each key in table order. An unknown path gives
// null.
template <class Key, class Edit>
Edit* byPath(std::span<const Key> keys, const std::vector<Edit*>& edits, std::string_view path) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].path() == path)
            return edits[i];
    return nullptr;
}

} // namespace

namespace fields {

QString shown(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Rows are labelled with this and read() names fields in errors with it, so a message quotes the
// label the user sees. "Span" in mm becomes "Span (mm)"; a key without a unit keeps its bare
// label.
QString labelOf(std::string_view label, KeyUnit unit) {
    const std::string_view unitName = unitText(unit);
    return unitName.empty() ? shown(label)
                            : shown(label) + QStringLiteral(" (") + shown(unitName) + ")";
}

QPushButton* button(QWidget* parent, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    // Push buttons in a QDialog are auto-default, so Enter typed in a line edit could press one of
    // them. Turning this off keeps Enter from, say, opening a file dialog.
    b->setAutoDefault(false);
    return b;
}

QPushButton* browseButton(QWidget* parent) {
    QPushButton* b = button(parent, "…");
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Caps the width at three ellipses plus 16 pixels, following the font: an ellipsis 12 pixels
    // wide gives 12 * 3 + 16 = 52.
    b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3 + 16);
    return b;
}

} // namespace fields

// Like the other add methods, this keeps a view of the key table and appends the widgets to a
// parallel vector. The table must outlive the form, and the method is to be called at most once
// for a form: a second call would replace the keys but append to the widgets, and the indexes
// would no longer match. formOf picks the layout for a key from its table and index.
template <class T>
void KeyForm<T>::addTexts(std::span<const TextKey<T>> keys, QWidget* parent, const FormOf& formOf) {
    textKeys_ = keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto* edit = new QLineEdit(parent);
        edit->setToolTip(shown(keys[i].tooltip));
        formOf(keys[i].table, i)->addRow(shown(keys[i].label), edit);
        texts_.push_back(edit);
    }
}

template <class T>
void KeyForm<T>::addChoices(std::span<const ChoiceKey<T>> keys, QWidget* parent,
                            const FormOf& formOf) {
    choiceKeys_ = keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto* box = new QComboBox(parent);
        // Options go in by table order, because the box's index is itself the value that the key's
        // get and set exchange.
        for (std::string_view option : keys[i].options)
            box->addItem(shown(option));
        box->setToolTip(shown(keys[i].tooltip));
        formOf(keys[i].table, i)->addRow(shown(keys[i].label), box);
        choices_.push_back(box);
    }
}

template <class T>
void KeyForm<T>::addNumbers(std::span<const NumberKey<T>> keys, QWidget* parent,
                            const FormOf& formOf) {
    numberKeys_ = keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto* edit = new QLineEdit(parent);
        edit->setToolTip(shown(keys[i].tooltip));
        // The unit stands in the label, so the edit holds the bare number that readText expects.
        formOf(keys[i].table, i)->addRow(labelOf(keys[i].label, keys[i].unit), edit);
        numbers_.push_back(edit);
    }
}

template <class T>
void KeyForm<T>::addPoints(std::span<const PointKey<T>> keys, QWidget* parent,
                           const FormOf& formOf) {
    pointKeys_ = keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The row is made without a parent; addRow hands it to the form layout, which then owns
        // it. Both edits share one label, so the placeholders tell x from y.
        auto* row = new QHBoxLayout;
        auto* x = new QLineEdit(parent);
        auto* y = new QLineEdit(parent);
        x->setPlaceholderText(QStringLiteral("x"));
        y->setPlaceholderText(QStringLiteral("y"));
        row->addWidget(x);
        row->addWidget(y);
        for (QLineEdit* edit : {x, y})
            edit->setToolTip(shown(keys[i].tooltip));
        formOf(keys[i].table, i)->addRow(shown(keys[i].label), row);
        points_.emplace_back(x, y);
    }
}

template <class T>
void KeyForm<T>::addChordLengths(std::span<const ChordKey<T>> keys, QWidget* parent,
                                 const FormOf& formOf) {
    chordKeys_ = keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto* edit = new QLineEdit(parent);
        edit->setToolTip(shown(keys[i].tooltip));
        edit->setPlaceholderText(QStringLiteral("mm, or % of chord"));
        // No table name is passed for these keys, so formOf has only the index to tell them apart.
        formOf("", i)->addRow(shown(keys[i].label), edit);
        chords_.push_back(edit);
    }
}

template <class T>
void KeyForm<T>::addProfileFiles(std::span<const ProfileKey<T>> keys, QWidget* parent,
                                 QFormLayout* form) {
    profileKeys_ = keys;
    for (const ProfileKey<T>& key : keys) {
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit(parent);
        edit->setMinimumWidth(180);
        edit->setToolTip(shown(profileTexts()[0].tooltip));
        QPushButton* browser = browseButton(parent);
        // The stretch gives the row's spare width to the path, while the button keeps its fixed
        // size.
        row->addWidget(edit, 1);
        row->addWidget(browser);
        form->addRow(shown(key.label), row);
        files_.push_back(edit);
        // The button is not connected here; browse() hands it out by the profile's name.
        browsers_.push_back(browser);
    }
}

// Only the combo boxes are kept quiet. The line edits still emit textChanged while they are
// filled, so whatever listens to them can run with the form half filled. Which fields are enabled
// is not touched; that is enableUsed's work.
template <class T> void KeyForm<T>::show(const T& value) {
    for (std::size_t i = 0; i < textKeys_.size(); ++i)
        texts_[i]->setText(QString::fromStdString(textKeys_[i].get(value)));
    for (std::size_t i = 0; i < choiceKeys_.size(); ++i) {
        const QSignalBlocker quiet(choices_[i]); // the value shown is the one kept
        choices_[i]->setCurrentIndex(choiceKeys_[i].get(value));
    }
    for (std::size_t i = 0; i < numberKeys_.size(); ++i)
        numbers_[i]->setText(numberShown(numberKeys_[i].get(value)));
    for (std::size_t i = 0; i < pointKeys_.size(); ++i) {
        points_[i].first->setText(numberShown(pointKeys_[i].get(value).x));
        points_[i].second->setText(numberShown(pointKeys_[i].get(value).y));
    }
    for (std::size_t i = 0; i < chordKeys_.size(); ++i)
        chords_[i]->setText(QString::fromStdString(chordLengthText(chordKeys_[i].get(value))));
    // Just the file is shown; the profile's other values stay with the part.
    for (std::size_t i = 0; i < profileKeys_.size(); ++i)
        files_[i]->setText(pathShown(profileKeys_[i].get(value).file));
}

// A box with nothing selected has index -1, which is read as 0, the first option.
template <class T> void KeyForm<T>::readChoices(T& value) const {
    for (std::size_t i = 0; i < choiceKeys_.size(); ++i)
        choiceKeys_[i].set(value, std::max(0, choices_[i]->currentIndex()));
}

// Throws at the first field that does not read, with `value` already partly overwritten, so a
// caller that must keep its old value should read into a copy.
template <class T> void KeyForm<T>::read(T& value, const std::string& title) const {
    // Only the file member is replaced, so the profile's other values survive in `value`.
    for (std::size_t i = 0; i < profileKeys_.size(); ++i)
        profileKeys_[i].field(value).file = pathText(files_[i]->text());
    // The choices come before the numbers and points because used() is asked of `value`, and must
    // see what the boxes say now.
    readChoices(value);
    // A field the chosen values do not use keeps its value, whatever its text.
    for (std::size_t i = 0; i < numberKeys_.size(); ++i)
        if (numberKeys_[i].used(value))
            numberKeys_[i].field(value) =
                readField(numbers_[i], labelOf(numberKeys_[i].label, numberKeys_[i].unit), title);
    for (std::size_t i = 0; i < pointKeys_.size(); ++i) {
        if (!pointKeys_[i].used(value))
            continue;
        const QString label = shown(pointKeys_[i].label);
        // Both coordinates are read before the point is assigned, so a bad y leaves the old x in
        // place too. When both are bad, x is the one reported.
        pointKeys_[i].field(value) = {readField(points_[i].first, label + " x", title),
                                      readField(points_[i].second, label + " y", title)};
    }
    // Cuts have no condition: each must read, whatever the choices.
    for (std::size_t i = 0; i < chordKeys_.size(); ++i)
        chordKeys_[i].field(value) = readCut(chords_[i], chordKeys_[i].label, title);
    for (std::size_t i = 0; i < textKeys_.size(); ++i)
        textKeys_[i].field(value) = texts_[i]->text().toStdString();
}

// Disables the conditional fields that read() would skip for the same `value`, so its choices must
// be current. Fields without a condition are left as they are.
template <class T> void KeyForm<T>::enableUsed(const T& value) {
    for (std::size_t i = 0; i < numberKeys_.size(); ++i)
        if (numberKeys_[i].when)
            numbers_[i]->setEnabled(numberKeys_[i].used(value));
    for (std::size_t i = 0; i < pointKeys_.size(); ++i)
        if (pointKeys_[i].when)
            for (QLineEdit* edit : {points_[i].first, points_[i].second})
                edit->setEnabled(pointKeys_[i].used(value));
}

template <class T> QLineEdit* KeyForm<T>::field(std::string_view path) const {
    return byPath(numberKeys_, numbers_, path);
}
template <class T> QComboBox* KeyForm<T>::choice(std::string_view path) const {
    return byPath(choiceKeys_, choices_, path);
}
template <class T> QLineEdit* KeyForm<T>::text(std::string_view path) const {
    return byPath(textKeys_, texts_, path);
}
// Cuts are found by their bare name, not by a path.
template <class T> QLineEdit* KeyForm<T>::chordLength(std::string_view name) const {
    for (std::size_t i = 0; i < chordKeys_.size(); ++i)
        if (chordKeys_[i].name == name)
            return chords_[i];
    return nullptr;
}
template <class T>
std::pair<QLineEdit*, QLineEdit*> KeyForm<T>::point(std::string_view path) const {
    for (std::size_t i = 0; i < pointKeys_.size(); ++i)
        if (pointKeys_[i].path() == path)
            return points_[i];
    return {nullptr, nullptr};
}
// Takes the profile's name ("root"), not the path of its file key ("root.file").
template <class T> QLineEdit* KeyForm<T>::file(std::string_view table) const {
    for (std::size_t i = 0; i < profileKeys_.size(); ++i)
        if (profileKeys_[i].name == table)
            return files_[i];
    return nullptr;
}
template <class T> QPushButton* KeyForm<T>::browse(std::string_view table) const {
    for (std::size_t i = 0; i < profileKeys_.size(); ++i)
        if (profileKeys_[i].name == table)
            return browsers_[i];
    return nullptr;
}

// The member templates are defined in this source file, so other files can link only against the
// types instantiated here. A form for another type needs its own line.
template class KeyForm<JobSetup>;
template class KeyForm<PanelPart>;
template class KeyForm<ShapePart>;

// Sets the column order that addSlotRow and readSlots count on: the choices first, then the
// numbers, each in its table's order.
QTableWidget* makeSlotTable(QWidget* parent) {
    auto* table = new QTableWidget(0, 0, parent);
    QStringList headings;
    QStringList tips;
    for (const ChoiceKey<SparSlot>& key : slotChoices()) {
        headings << slotHeading(key.label);
        tips << shown(key.tooltip);
    }
    for (const NumberKey<SparSlot>& key : slotNumbers()) {
        const std::string_view unit = unitText(key.unit);
        // The unit goes on a second line to keep the column narrow.
        headings << slotHeading(key.label) +
                        (unit.empty() ? QString() : QStringLiteral("\n(") + shown(unit) + ")");
        tips << shown(key.tooltip);
    }
    // The columns must exist before header items can be set in them.
    table->setColumnCount(static_cast<int>(headings.size()));
    for (int c = 0; c < headings.size(); ++c) {
        auto* item = new QTableWidgetItem(headings[c]);
        item->setToolTip(tips[c]);
        table->setHorizontalHeaderItem(c, item);
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setMinimumHeight(110);
    return table;
}

void showSlots(QTableWidget* table, const std::vector<SparSlot>& slots) {
    // Dropping the old rows first, with their combo boxes, makes this a replacement and not an
    // addition; an empty list leaves an empty table.
    table->setRowCount(0);
    for (const SparSlot& slot : slots)
        addSlotRow(table, slot);
}

void addSlotRow(QTableWidget* table, const SparSlot& slot) {
    // The row count before the insertion is the index of the new last row.
    const int row = table->rowCount();
    table->insertRow(row);
    int column = 0;
    for (const ChoiceKey<SparSlot>& key : slotChoices()) {
        auto* box = new QComboBox(table);
        for (std::string_view option : key.options)
            box->addItem(shown(option));
        box->setCurrentIndex(key.get(slot));
        // The box is a cell widget that the table owns, and the cell gets no item, so readSlots
        // has to fetch it through cellWidget.
        table->setCellWidget(row, column++, box);
    }
    // The column carries on from the last choice: after one choice the first number lands in
    // column 1.
    for (const NumberKey<SparSlot>& key : slotNumbers())
        table->setItem(row, column++, new QTableWidgetItem(numberShown(key.get(slot))));
}

// Builds the list afresh in row order and throws at the first cell that does not read, so a caller
// gets either the whole table or an error.
std::vector<SparSlot> readSlots(const QTableWidget* table, const std::string& title) {
    std::vector<SparSlot> slots;
    const int choices = static_cast<int>(slotChoices().size());
    for (int row = 0; row < table->rowCount(); ++row) {
        SparSlot slot;
        for (int c = 0; c < choices; ++c) {
            const auto* box = qobject_cast<QComboBox*>(table->cellWidget(row, c));
            // A cell without a combo box, or a box with nothing selected, reads as the first
            // option.
            slotChoices()[c].set(slot, box ? std::max(0, box->currentIndex()) : 0);
        }
        // Rows are counted from 1 for the user: title "Part 1: " and row index 1 give "Part 1:
        // Slot 2: ".
        const std::string where = title + "Slot " + std::to_string(row + 1) + ": ";
        for (std::size_t i = 0; i < slotNumbers().size(); ++i) {
            const int column = choices + static_cast<int>(i);
            const QTableWidgetItem* item = table->item(row, column);
            // The heading's line break would split the message, so "Depth\n(mm)" is named as
            // "Depth (mm)".
            const QString heading = table->horizontalHeaderItem(column)->text().replace('\n', ' ');
            // A cell may have no item at all; it is then read as empty text and goes through the
            // same check as a typed one.
            slotNumbers()[i].field(slot) =
                readText(item ? item->text() : QString(), heading, where);
        }
        slots.push_back(slot);
    }
    return slots;
}

// Rewords an error about a job's value with the label its field has in the form. Wherever no field
// can be named, the error's own message is returned unchanged.
std::string fieldError(const Job& job, const JobValueError& error) {
    const Place& at = error.place();
    // A value read from a file is named by where it stands there, not by a field.
    if (!at.file.empty() && !at.fileOfPart)
        return error.message();
    QString label;
    if (at.part) {
        // The part's index comes from the error, so it is checked against this job before it is
        // used.
        if (*at.part >= job.parts.size())
            return error.message();
        // Slot keys and the part's own keys live in separate tables, so the place decides which is
        // searched.
        label = at.slot ? slotLabel(at.key) : partLabel(job.parts[*at.part], at.key);
    } else {
        label = labelIn(setupNumbers(), at.key);
        if (label.isEmpty())
            label = labelIn(setupChoices(), at.key);
    }
    // The lookups above leave out text, point and cut keys, among others; for those the label
    // comes from the general key table.
    if (label.isEmpty())
        label = shown(keyText(at.key).label);
    if (label.isEmpty())
        return error.message();
    return formText(error, label.toStdString());
}

} // namespace korvex

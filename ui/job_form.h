// The form binder: the fields of a job's keys, made from the key tables, filled from a value and
// read back into it, and the core's refusals worded by the fields that hold the values.
#pragma once

#include "job/job.h"
#include "job/job_keys.h"
#include "ui/file_names.h"

#include <QString>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace korvex {

// The form's texts, in a namespace of their own: other windows keep helpers of these names.
namespace fields {

QString shown(std::string_view text);
// A number's label as the form shows it: "Span (mm)", or the label alone for a plain number.
QString labelOf(std::string_view label, KeyUnit unit);

// A push button that is never the dialog's default, and the "…" beside a file's field.
QPushButton* button(QWidget* parent, const char* text);
QPushButton* browseButton(QWidget* parent);

} // namespace fields

// The form a key's field goes in, by the key's table ("block", "" for the value's own) and its
// place among the keys added together.
using FormOf = std::function<QFormLayout*(std::string_view table, std::size_t index)>;

// The fields of T's keys. Each add makes one field a key, labelled and explained by its table,
// in the form `formOf` names; show and read then go key by key.
template <class T> class KeyForm {
  public:
    void addTexts(std::span<const TextKey<T>> keys, QWidget* parent, const FormOf& formOf);
    void addChoices(std::span<const ChoiceKey<T>> keys, QWidget* parent, const FormOf& formOf);
    void addNumbers(std::span<const NumberKey<T>> keys, QWidget* parent, const FormOf& formOf);
    // Two fields a row, x and y.
    void addPoints(std::span<const PointKey<T>> keys, QWidget* parent, const FormOf& formOf);
    // "12" (mm) or "5%" (of the chord).
    void addChordLengths(std::span<const ChordKey<T>> keys, QWidget* parent, const FormOf& formOf);
    // A file's field and its browse button for each profile table.
    void addProfileFiles(std::span<const ProfileKey<T>> keys, QWidget* parent, QFormLayout* form);

    // Fills every field from `value`, the choices without signalling.
    void show(const T& value);
    // The choices as they stand, into `value`.
    void readChoices(T& value) const;
    // Every field into `value`, the keys `value` does not use (by the choices read first) left
    // as they are. Throws Error naming the field, after `title` ("Part 2: ").
    void read(T& value, const std::string& title) const;
    // Lets only the fields of the keys `value` uses be edited.
    void enableUsed(const T& value);

    QLineEdit* field(std::string_view path) const;
    QComboBox* choice(std::string_view path) const;
    QLineEdit* text(std::string_view path) const;
    QLineEdit* chordLength(std::string_view name) const;
    // The point's x and y.
    std::pair<QLineEdit*, QLineEdit*> point(std::string_view path) const;
    QLineEdit* file(std::string_view table) const;
    QPushButton* browse(std::string_view table) const;
    const std::vector<QComboBox*>& choices() const { return choices_; }

  private:
    std::span<const TextKey<T>> textKeys_;
    std::span<const ChoiceKey<T>> choiceKeys_;
    std::span<const NumberKey<T>> numberKeys_;
    std::span<const PointKey<T>> pointKeys_;
    std::span<const ChordKey<T>> chordKeys_;
    std::span<const ProfileKey<T>> profileKeys_;
    std::vector<QLineEdit*> texts_;
    std::vector<QComboBox*> choices_;
    std::vector<QLineEdit*> numbers_;
    std::vector<std::pair<QLineEdit*, QLineEdit*>> points_;
    std::vector<QLineEdit*> chords_;
    std::vector<QLineEdit*> files_;
    std::vector<QPushButton*> browsers_;
};

// A panel's slots, one row each: the slot's choices as combo boxes, then its numbers, in the
// slot table's order, headed by their labels.
QTableWidget* makeSlotTable(QWidget* parent);
void showSlots(QTableWidget* table, const std::vector<SparSlot>& slots);
void addSlotRow(QTableWidget* table, const SparSlot& slot);
// Throws Error naming the slot and its column, after `title` ("Part 2: Slot 1: Depth (mm): ...").
std::vector<SparSlot> readSlots(const QTableWidget* table, const std::string& title);

// A value the core refuses, worded by the field that holds it as the form labels it:
// `Part 2 "inner": Span (mm): must be above 0, not -3`. The core's message names the part and
// quotes the key; other messages keep their words after the label.
std::string fieldError(const Job& job, const JobValueError& error);

} // namespace korvex

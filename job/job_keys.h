// The job file's keys, one table for each table of the file: each key's name, type, default,
// range, unit, label and tooltip, read by the job file's reader and writer, the checks and the
// dialog alike, so that the four cannot drift apart.
#pragma once

#include "job/job.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvex {

// What a number measures, for the dialog's label and the file's comment.
enum class KeyUnit { None, Length, Speed, Degrees, Percent, Fraction };

// "mm", "mm/s", "degrees", "% of chord", "" for none and fractions.
std::string_view unitText(KeyUnit unit);

enum class KeyRange {
    Any,         // any finite number
    Positive,    // above 0
    NonNegative, // 0 or more
    Fraction,    // 0 to 1
    Corner,      // strictly between 0 and 180 degrees
    Percent,     // 0 to 100
};

// One number of a table of the job file. `T` is the value the table fills (the setup, a panel, a
// shape, a slot); `field` reaches the number in it.
template <class T> struct NumberKey {
    std::string_view table; // the TOML table it sits in within T's table ("block", "root"), or ""
    std::string_view name;  // the key
    double& (*field)(T&);
    std::optional<double> fallback; // taken when the key is left out; none: the key is required
    KeyRange range;
    KeyUnit unit;
    std::string_view label;   // as the dialog shows it, before its unit
    std::string_view tooltip; // one line: what it is and how it is measured; the file's comment

    double get(const T& value) const { return field(const_cast<T&>(value)); }
    // "block.height", "root.chord", "span"
    std::string path() const;
};

// One choice: the texts the file and the dialog offer, in the enum's order.
template <class T> struct ChoiceKey {
    std::string_view table;
    std::string_view name;
    std::span<const std::string_view> options;
    int (*get)(const T&);
    void (*set)(T&, int);
    std::optional<int> fallback;
    std::string_view label;
    std::string_view tooltip;

    std::string path() const;
};

std::span<const NumberKey<JobSetup>> setupNumbers();
std::span<const ChoiceKey<JobSetup>> setupChoices();
std::span<const NumberKey<PanelPart>> panelNumbers();
std::span<const ChoiceKey<PanelPart>> panelChoices();
std::span<const NumberKey<SparSlot>> slotNumbers();
std::span<const ChoiceKey<SparSlot>> slotChoices();
std::span<const NumberKey<ShapePart>> shapeNumbers();

// The kinds of part, as `kind` names them, in the variant's order.
inline constexpr std::string_view kPartKinds[] = {"panel", "shape"};

// Throws JobValueError at the key's path within `at` (its part and slot) when `value` is outside
// the key's range: `"block.height" must be above 0, not -3`.
template <class T> void checkRange(const NumberKey<T>& key, double value, const Place& at);

// A chord length (le_cut, te_cut) as the file writes it: a number of mm, or "8%".
std::string chordLengthText(const ChordLength& length);
// Reads "12", "12.5", "8%" or "8 %"; none for anything else.
std::optional<ChordLength> readChordLength(std::string_view text);

// The labels and tooltips of the keys that are neither numbers nor choices, for the dialog.
struct KeyText {
    std::string_view path;
    std::string_view label;
    std::string_view tooltip;
};
std::span<const KeyText> otherKeys();
// The label and tooltip of `path` ("machine", "root.file", "le_cut") among every table's keys.
const KeyText& keyText(std::string_view path);

} // namespace korvex

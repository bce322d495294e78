// The job file's keys, one table for each kind of value: each key's name, type, default, range,
// unit, label, tooltip and when it is used, read by the job file's reader and writer, the checks,
// the dialog and the starting jobs alike, so that they cannot drift apart.
#pragma once

#include "job/job.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// "block.height", "root.chord", "span": a key's table and name as messages and the dialog name
// it.
std::string keyPath(std::string_view table, std::string_view name);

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
    // Whether the value's other keys use this one; none: always. An unused key is neither read,
    // written, checked nor editable.
    bool (*when)(const T&) = nullptr;
    // The starting job's commented-out line for a key it leaves out: "% of chord: ..."; "" for
    // none.
    std::string_view starter = {};
    // The table of the older one-panel form that holds it ("panel", "root"); "" for a key that
    // form lacks.
    std::string_view older = {};

    double get(const T& value) const { return field(const_cast<T&>(value)); }
    bool used(const T& value) const { return !when || when(value); }
    // "block.height", "root.chord", "span"
    std::string path() const { return keyPath(table, name); }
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
    std::string_view starter = {}; // as NumberKey's

    std::string path() const { return keyPath(table, name); }
};

// A point, [x, y].
template <class T> struct PointKey {
    std::string_view table;
    std::string_view name;
    Point2& (*field)(T&);
    std::string_view label;
    std::string_view tooltip;
    bool (*when)(const T&) = nullptr; // as NumberKey's

    Point2 get(const T& value) const { return field(const_cast<T&>(value)); }
    bool used(const T& value) const { return !when || when(value); }
    std::string path() const { return keyPath(table, name); }
};

// A length along the chord: a number of mm, or a text "8%"; 0 when left out.
template <class T> struct ChordKey {
    std::string_view name;
    ChordLength& (*field)(T&);
    std::string_view label;
    std::string_view tooltip;

    ChordLength get(const T& value) const { return field(const_cast<T&>(value)); }
};

// A text. A required one must not be empty; an optional one is written only when it is not.
template <class T> struct TextKey {
    std::string_view table;
    std::string_view name;
    std::string& (*field)(T&);
    bool required;
    std::string_view label;
    std::string_view tooltip;

    const std::string& get(const T& value) const { return field(const_cast<T&>(value)); }
    std::string path() const { return keyPath(table, name); }
};

// A table holding a profile's keys (profileTexts, the near point, the units), and the numbers of
// T's table that sit in it (a panel's chords).
template <class T> struct ProfileKey {
    std::string_view name; // "root": [part.root]
    JobProfile& (*field)(T&);
    std::string_view label; // its file's field: "Root file"

    const JobProfile& get(const T& value) const { return field(const_cast<T&>(value)); }
};

// A list of numbers, [1, 1.5, 2], each in the key's range; the value's own default when left
// out.
template <class T> struct ListKey {
    std::string_view table;
    std::string_view name;
    std::vector<double>& (*field)(T&);
    std::size_t fewest; // numbers it must hold
    KeyRange range;     // of each
    KeyUnit unit;
    std::string_view label;
    std::string_view tooltip;

    const std::vector<double>& get(const T& value) const { return field(const_cast<T&>(value)); }
    std::string path() const { return keyPath(table, name); }
    // "calibration.speeds[2]": the number at `index`, as messages and the reader name it.
    std::string path(std::size_t index) const;
};

std::span<const NumberKey<JobSetup>> setupNumbers();
std::span<const ChoiceKey<JobSetup>> setupChoices();
std::span<const NumberKey<PanelPart>> panelNumbers();
std::span<const ChoiceKey<PanelPart>> panelChoices();
std::span<const NumberKey<SparSlot>> slotNumbers();
std::span<const ChoiceKey<SparSlot>> slotChoices();
std::span<const NumberKey<ShapePart>> shapeNumbers();
std::span<const PointKey<JobSetup>> setupPoints();
std::span<const TextKey<JobSetup>> setupTexts();
std::span<const ChordKey<PanelPart>> panelChordLengths();
std::span<const ProfileKey<PanelPart>> panelProfiles();
std::span<const ProfileKey<ShapePart>> shapeProfiles();
// The [calibration] table's numbers, and its list of speeds.
std::span<const NumberKey<CalibrationCut>> calibrationNumbers();
const ListKey<CalibrationCut>& calibrationSpeeds();
// A profile table's texts: its file, then the DXF layer.
std::span<const TextKey<JobProfile>> profileTexts();
// The part's own name, on every kind.
const TextKey<JobPart>& partNameKey();

// The rules of "used when": the safe height only with an entry from above, the entry points only
// with an entry from points.
bool entryFromAbove(const JobSetup& setup);
bool entryFromPoint(const JobSetup& setup);

// The key at `path` ("entry.safe_height") of a table; asserts that it is there.
const NumberKey<JobSetup>& setupNumber(std::string_view path);

// The kinds of part, as `kind` names them, in the variant's order.
inline constexpr std::string_view kPartKinds[] = {"panel", "shape"};

// Throws JobValueError at the key's path within `at` (its part and slot) when `value` is outside
// the key's range: `"block.height" must be above 0, not -3`.
template <class T> void checkRange(const NumberKey<T>& key, double value, const Place& at);

// A chord length (le_cut, te_cut) as the file writes it: a number of mm, or "8%".
std::string chordLengthText(const ChordLength& length);
// Reads "12", "12.5", "8%" or "8 %"; none for anything else.
std::optional<ChordLength> readChordLength(std::string_view text);

// Every key a job file holds, as its file spells it ("entry.safe_height", "part.root.chord",
// "part.slot.depth"), with the dialog's label and tooltip: `inForm` false for the keys with no
// field of their own: those only the file holds (a DXF's layer, nearest point and units, kept by
// the dialog as they were read), the sheeting of both surfaces at once, and a part's kind.
struct FileKey {
    std::string path;
    std::string_view label;
    std::string_view tooltip;
    bool inForm;
};
std::vector<FileKey> everyFileKey();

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

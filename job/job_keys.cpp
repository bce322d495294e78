// The job file's key tables and the range rules they name.
#include "job/job_keys.h"

#include "model/number_text.h"
#include "model/size_limits.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>

namespace korvex {
namespace {

using Setup = JobSetup;
using Panel = PanelPart;
using Shape = ShapePart;

// clang-format off
const NumberKey<Setup> kSetupNumbers[] = {
    {"towers", "g_tower", [](Setup& s) -> double& { return s.gTower; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Length, "G tower",
     "Position of the G tower plane, measured from the D tower plane"},
    {"block", "d_face", [](Setup& s) -> double& { return s.block.dFace; }, std::nullopt,
     KeyRange::Any, KeyUnit::Length, "Block D face",
     "Position of the block's end face toward the D tower, measured from the D tower plane"},
    {"block", "g_face", [](Setup& s) -> double& { return s.block.gFace; }, std::nullopt,
     KeyRange::Any, KeyUnit::Length, "Block G face",
     "Position of the block's end face toward the G tower, measured from the D tower plane"},
    {"block", "front", [](Setup& s) -> double& { return s.block.front; }, std::nullopt,
     KeyRange::Any, KeyUnit::Length, "Block front", "x of the block's front face"},
    {"block", "back", [](Setup& s) -> double& { return s.block.back; }, std::nullopt,
     KeyRange::Any, KeyUnit::Length, "Block back", "x of the block's back face"},
    {"block", "bottom", [](Setup& s) -> double& { return s.block.bottom; }, std::nullopt,
     KeyRange::Any, KeyUnit::Length, "Block bottom", "y of the block's bottom face"},
    {"block", "height", [](Setup& s) -> double& { return s.block.height; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Length, "Block height", "The block's height above its bottom"},
    {"cut", "speed", [](Setup& s) -> double& { return s.speed; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Speed, "Speed",
     "Cutting speed of the wire, measured at the face \"Speed at\" names"},
    {"cut", "tolerance", [](Setup& s) -> double& { return s.tolerance; }, 0.01,
     KeyRange::Positive, KeyUnit::Length, "Tolerance",
     "How far flattened curves may stray from the drawn ones"},
    {"cut", "corner", [](Setup& s) -> double& { return s.cornerDegrees; }, 30.0,
     KeyRange::Corner, KeyUnit::Degrees, "Corner angle",
     "A turn sharper than this is a corner, which both faces reach together"},
    {"material", "kerf_a", [](Setup& s) -> double& { return s.kerfA; }, std::nullopt,
     KeyRange::NonNegative, KeyUnit::Length, "Kerf a",
     "The kerf's constant part: kerf = kerf a + kerf b / speed, at each face's speed"},
    {"material", "kerf_b", [](Setup& s) -> double& { return s.kerfB; }, 0.0,
     KeyRange::NonNegative, KeyUnit::None, "Kerf b (mm²/s)",
     "The kerf's part that grows as the wire slows: kerf b / speed, in mm² per second"},
    {"entry", "safe_height", [](Setup& s) -> double& { return s.safeHeight; }, std::nullopt,
     KeyRange::Any, KeyUnit::Length, "Safe height",
     "The y the wire comes down from above each part, and travels at between parts",
     entryFromAbove},
};

// The position of a text here is the number cast to SpeedFace, both ways, by the cut.speed_at row
// below: "tip" is index 1, so it is stored as static_cast<SpeedFace>(1). Reordering or inserting a
// text without the same change to the enum makes files select another face.
constexpr std::string_view kSpeedFaces[] = {"root", "tip", "faster"};
// In the order of EntryFrom, as kSpeedFaces follows SpeedFace. The choice matters beyond its own
// key: entryFromAbove and entryFromPoint test the stored value to decide which other entry keys
// are in use.
constexpr std::string_view kEntries[] = {"above", "point"};

// Both choices have no fallback, so a job must state them. The setters cast whatever index they
// are given, so the caller has to pass a position within the options. entry.from must be set in
// the JobSetup before used() is asked of safe_height or of the entry points, because their answer
// depends on it.
const ChoiceKey<Setup> kSetupChoices[] = {
    {"cut", "speed_at", kSpeedFaces,
     [](const Setup& s) { return static_cast<int>(s.speedAt); },
     [](Setup& s, int v) { s.speedAt = static_cast<SpeedFace>(v); }, std::nullopt, "Speed at",
     "The face the speed is measured at (a shape's G face counts as its root), or whichever "
     "face moves faster"},
    {"entry", "from", kEntries,
     [](const Setup& s) { return static_cast<int>(s.entryFrom); },
     [](Setup& s, int v) { s.entryFrom = static_cast<EntryFrom>(v); }, std::nullopt, "Entry",
     "The wire comes straight down from the safe height, or from a point at each face"},
};

// The rows are filled by position, so the nullptr and {} after a tooltip stand for "no condition"
// and "no starter line", just to reach the last field, the table of the older form. The sheeting
// rows stop at the tooltip and so have an empty older table: that form lacks them. The chords sit
// in the file's root and tip tables, but their numbers live in the panel's shape, not in its
// JobProfile.
const NumberKey<Panel> kPanelNumbers[] = {
    {"root", "chord", [](Panel& p) -> double& { return p.shape.rootChord; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Length, "Root chord",
     "Length of the root airfoil from leading to trailing edge", nullptr, {}, "root"},
    {"tip", "chord", [](Panel& p) -> double& { return p.shape.tipChord; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Length, "Tip chord",
     "Length of the tip airfoil from leading to trailing edge", nullptr, {}, "tip"},
    {"", "span", [](Panel& p) -> double& { return p.span; }, std::nullopt, KeyRange::Positive,
     KeyUnit::Length, "Span", "Distance from the root face to the tip face, along the wire",
     nullptr, {}, "panel"},
    {"", "root_face", [](Panel& p) -> double& { return p.rootFace; }, std::nullopt,
     KeyRange::Any, KeyUnit::Length, "Root face",
     "Position of the root face along the wire, measured from the D tower plane (the left "
     "half's, when both are cut)", nullptr, {}, "panel"},
    {"", "x", [](Panel& p) -> double& { return p.position.x; }, std::nullopt, KeyRange::Any,
     KeyUnit::Length, "Leading edge x", "Where the root's leading edge sits across the wire",
     nullptr, {}, "panel"},
    {"", "y", [](Panel& p) -> double& { return p.position.y; }, std::nullopt, KeyRange::Any,
     KeyUnit::Length, "Leading edge y", "Height of the root's leading edge", nullptr, {}, "panel"},
    {"", "sweep", [](Panel& p) -> double& { return p.shape.sweep; }, 0.0, KeyRange::Any,
     KeyUnit::Length, "Sweep", "How far the tip's leading edge lies aft of the root's",
     nullptr, {}, "panel"},
    {"", "washout", [](Panel& p) -> double& { return p.shape.washoutDegrees; }, 0.0,
     KeyRange::Any, KeyUnit::Degrees, "Washout", "The tip's twist, nose-down",
     nullptr, {}, "panel"},
    {"", "pivot", [](Panel& p) -> double& { return p.shape.pivot; }, 0.25, KeyRange::Fraction,
     KeyUnit::Fraction, "Washout pivot",
     "The twist's centre on the tip's chord line, as a fraction of the chord from its leading "
     "edge", nullptr, {}, "panel"},
    {"", "tip_offset", [](Panel& p) -> double& { return p.shape.tipOffset; }, 0.0,
     KeyRange::Any, KeyUnit::Length, "Tip offset", "How far the tip is raised (dihedral)",
     nullptr, {}, "panel"},
    {"", "sheeting_top", [](Panel& p) -> double& { return p.sheetingTop; }, 0.0,
     KeyRange::NonNegative, KeyUnit::Length, "Sheeting top",
     "Thickness of the skin on the upper surface: the core is that much smaller there"},
    {"", "sheeting_bottom", [](Panel& p) -> double& { return p.sheetingBottom; }, 0.0,
     KeyRange::NonNegative, KeyUnit::Length, "Sheeting bottom",
     "Thickness of the skin on the lower surface: the core is that much smaller there"},
};

// Indexed by Side's values, so the order must match that enum; the first text is also the default,
// through the fallback 0 in the row below.
constexpr std::string_view kSides[] = {"left", "right", "both"};

// The fallback is an index into kSides, not a text: 0 is "left". Putting another text first would
// silently change the meaning of files that leave the side out.
const ChoiceKey<Panel> kPanelChoices[] = {
    {"", "side", kSides, [](const Panel& p) { return static_cast<int>(p.side); },
     [](Panel& p, int v) { p.side = static_cast<Side>(v); }, 0, "Side",
     "Left: root toward the G tower; right: its mirror image, root toward D; both: the two"},
};

// The last text of each row is its starter line, with nullptr before it for "no condition". A
// fallback can only be a constant, so tip_at, whose default is another key's value (the root's),
// has none in its row. The positions are percentages, where the washout pivot is a fraction: a
// quarter of the chord is 25 here and 0.25 there.
const NumberKey<SparSlot> kSlotNumbers[] = {
    {"", "at", [](SparSlot& s) -> double& { return s.rootAt; }, std::nullopt,
     KeyRange::Percent, KeyUnit::Percent, "Slot at root",
     "The slot's centre at the root, in % of the chord from the leading edge", nullptr,
     "% of chord: the slot's centre at the root"},
    {"", "tip_at", [](SparSlot& s) -> double& { return s.tipAt; }, std::nullopt,
     KeyRange::Percent, KeyUnit::Percent, "Slot at tip",
     "The slot's centre at the tip, in % of the chord from the leading edge (the root's when "
     "left out)", nullptr, "and at the tip"},
    {"", "width", [](SparSlot& s) -> double& { return s.width; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Length, "Slot width", "The slot's width along the chord",
     nullptr, "mm, along the chord"},
    {"", "depth", [](SparSlot& s) -> double& { return s.depth; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Length, "Slot depth",
     "How deep the slot goes from the surface, square to the chord", nullptr,
     "mm, from the surface"},
};

// Cast to and from SlotSurface by index, so the order must be the enum's.
constexpr std::string_view kSurfaces[] = {"upper", "lower"};

// A ChoiceKey has no condition field, so the starter text follows the tooltip directly, without
// the nullptr that the slot's numbers need.
const ChoiceKey<SparSlot> kSlotChoices[] = {
    {"", "surface", kSurfaces, [](const SparSlot& s) { return static_cast<int>(s.surface); },
     [](SparSlot& s, int v) { s.surface = static_cast<SlotSurface>(v); }, std::nullopt,
     "Slot surface", "The surface the slot is cut into", "\"upper\" or \"lower\""},
};

// The two faces are required, while the offsets default to 0, which leaves the outlines where
// their own coordinates put them. The names x and y are also used by the panel's table, with other
// meanings.
const NumberKey<Shape> kShapeNumbers[] = {
    {"", "g_face", [](Shape& s) -> double& { return s.gFace; }, std::nullopt, KeyRange::Any,
     KeyUnit::Length, "G face",
     "Position of the face toward the G tower, measured from the D tower plane"},
    {"", "d_face", [](Shape& s) -> double& { return s.dFace; }, std::nullopt, KeyRange::Any,
     KeyUnit::Length, "D face",
     "Position of the face toward the D tower, measured from the D tower plane"},
    {"", "x", [](Shape& s) -> double& { return s.offset.x; }, 0.0, KeyRange::Any,
     KeyUnit::Length, "Offset x", "Added to the outlines' own x"},
    {"", "y", [](Shape& s) -> double& { return s.offset.y; }, 0.0, KeyRange::Any,
     KeyUnit::Length, "Offset y", "Added to the outlines' own y"},
};

// Both points share one condition, the opposite of safe_height's: a job uses either the height or
// the points. textKeys spells out the paths "entry.root" and "entry.tip" for these two rows, so a
// change of name or a third row needs a change there too.
const PointKey<Setup> kSetupPoints[] = {
    {"entry", "root", [](Setup& s) -> Point2& { return s.entryRoot; }, "Entry at root",
     "Where the wire starts at each part's root face (a shape's G face)", entryFromPoint},
    {"entry", "tip", [](Setup& s) -> Point2& { return s.entryTip; }, "Entry at tip",
     "Where the wire starts at each part's tip face (a shape's D face)", entryFromPoint},
};

// An empty table puts "machine" at the top level of the file. textKeys takes any row with a table
// to be material.name, so another such row needs its own path there.
const TextKey<Setup> kSetupTexts[] = {
    {"", "machine", [](Setup& s) -> std::string& { return s.machine; }, true, "Machine",
     "A built-in controller, or a machine profile file"},
    {"material", "name", [](Setup& s) -> std::string& { return s.material; }, false,
     "Material", "The foam's name, shown in the summary"},
};

// These rows carry no KeyRange and no unit, since a value may be in mm or in percent. checkRange
// accepts NumberKey rows only, so no limit for these lengths is set here.
const ChordKey<Panel> kPanelChordLengths[] = {
    {"le_cut", [](Panel& p) -> ChordLength& { return p.leCut; }, "Leading edge cut",
     "The core stops this far behind the leading edge: mm, or % of the chord (\"5%\")"},
    {"te_cut", [](Panel& p) -> ChordLength& { return p.teCut; }, "Trailing edge cut",
     "The core stops this far ahead of the trailing edge: mm, or % of the chord (\"5%\")"},
};

// The names are those of the file's tables, and the chord rows of kPanelNumbers name the same
// tables. "root" therefore gives part.root.file from here and part.root.chord from there; renaming
// one without the other would split the table in two.
const ProfileKey<Panel> kPanelProfiles[] = {
    {"root", [](Panel& p) -> JobProfile& { return p.root; }, "Root file"},
    {"tip", [](Panel& p) -> JobProfile& { return p.tip; }, "Tip file"},
};

// The tables are g and d, giving part.g.file and part.d.file; the faces' positions are separate
// numbers, part.g_face and part.d_face, in the shape's own table.
const ProfileKey<Shape> kShapeProfiles[] = {
    {"g", [](Shape& s) -> JobProfile& { return s.g; }, "G face file"},
    {"d", [](Shape& s) -> JobProfile& { return s.d; }, "D face file"},
};

using Calibration = CalibrationCut;

// The fallbacks are read from a default CalibrationCut, so the struct's initializers are the one
// place to change a default. All four must be above 0: even a zero margin or lead-in is refused.
const NumberKey<Calibration> kCalibrationNumbers[] = {
    {"calibration", "width", [](Calibration& c) -> double& { return c.width; },
     Calibration{}.width, KeyRange::Positive, KeyUnit::Length, "Strip width",
     "Programmed width of each strip: its two passes this far apart, no kerf applied"},
    {"calibration", "margin", [](Calibration& c) -> double& { return c.margin; },
     Calibration{}.margin, KeyRange::Positive, KeyUnit::Length, "Top margin",
     "How far below the block's top the first strip's upper pass runs: more than half the "
     "widest kerf, so that the pass cuts the strip's upper face"},
    {"calibration", "gap", [](Calibration& c) -> double& { return c.gap; },
     Calibration{}.gap, KeyRange::Positive, KeyUnit::Length, "Gap",
     "Foam left between one strip and the next: more than the widest kerf"},
    {"calibration", "lead_in", [](Calibration& c) -> double& { return c.leadIn; },
     Calibration{}.leadIn, KeyRange::Positive, KeyUnit::Length, "Lead-in",
     "How far outside the block each pass starts and ends: the wire is at speed before the "
     "foam and clear of it after"},
};

// A single key rather than an array, as it is the one list. The range and the unit describe each
// number in it, and kFewestStrips is how many it must hold. There is no fallback field: a list
// left out keeps what the CalibrationCut already has.
const ListKey<Calibration> kCalibrationSpeeds{
    "calibration", "speeds", [](Calibration& c) -> std::vector<double>& { return c.speeds; },
    kFewestStrips, KeyRange::Positive, KeyUnit::Speed, "Speeds",
    "One strip at each speed, in this order from the top: spread them over the useful range"};

// addProfile passes `required` on as "has a field in the form", which holds while the file is both
// the only required text and the only one with a field. A new row has to fit that pairing, or
// addProfile must change.
const TextKey<JobProfile> kProfileTexts[] = {
    {"", "file", [](JobProfile& p) -> std::string& { return p.file; }, true, "File",
     "An airfoil table (.dat) or a DXF drawing"},
    {"", "layer", [](JobProfile& p) -> std::string& { return p.layer; }, false, "Layer",
     "DXF: only the outlines on this layer"},
};

// The field is reached through JobPart, not through a panel or a shape, so one key serves both
// kinds.
const TextKey<JobPart> kPartName{"", "name", [](JobPart& p) -> std::string& { return p.name; },
                                 false, "Name",
                                 "The part's name, shown in the summary and in errors"};

// The keys of no table of their own kind.
const KeyText kOtherKeys[] = {
    {"kind", "Kind", "A wing panel, or a shape from any two outlines"},
    {"near", "Near", "DXF with several outlines: the one nearest this point"},
    {"units", "Drawing units", "DXF: the unit of its numbers, over its header's"},
    {"sheeting", "Sheeting", "The skin's thickness on both surfaces"},
};
// clang-format on

} // namespace

// An empty table gives the bare name, with no leading dot: ("", "span") is "span" and ("block",
// "height") is "block.height". The result is a new string, so a string_view of it must not outlive
// it.
std::string keyPath(std::string_view table, std::string_view name) {
    return table.empty() ? std::string(name) : std::string(table) + "." + std::string(name);
}

// The switch has no default, so a compiler can warn when a new unit is not handled. None and
// Fraction fall through to the empty text, which is why the label of kerf_b carries its own unit
// in brackets.
std::string_view unitText(KeyUnit unit) {
    switch (unit) {
    case KeyUnit::Length:
        return "mm";
    case KeyUnit::Speed:
        return "mm/s";
    case KeyUnit::Degrees:
        return "degrees";
    case KeyUnit::Percent:
        return "% of chord";
    case KeyUnit::None:
    case KeyUnit::Fraction:
        break;
    }
    return "";
}

// This and the accessors after it hand out views of the constant tables above, not copies. The
// tables live as long as the program, so the spans and references to their rows may be kept.
std::span<const NumberKey<JobSetup>> setupNumbers() {
    return kSetupNumbers;
}
std::span<const ChoiceKey<JobSetup>> setupChoices() {
    return kSetupChoices;
}
std::span<const NumberKey<PanelPart>> panelNumbers() {
    return kPanelNumbers;
}
std::span<const ChoiceKey<PanelPart>> panelChoices() {
    return kPanelChoices;
}
std::span<const NumberKey<SparSlot>> slotNumbers() {
    return kSlotNumbers;
}
std::span<const ChoiceKey<SparSlot>> slotChoices() {
    return kSlotChoices;
}
std::span<const NumberKey<ShapePart>> shapeNumbers() {
    return kShapeNumbers;
}
std::span<const PointKey<JobSetup>> setupPoints() {
    return kSetupPoints;
}
std::span<const TextKey<JobSetup>> setupTexts() {
    return kSetupTexts;
}
std::span<const ChordKey<PanelPart>> panelChordLengths() {
    return kPanelChordLengths;
}
std::span<const ProfileKey<PanelPart>> panelProfiles() {
    return kPanelProfiles;
}
std::span<const ProfileKey<ShapePart>> shapeProfiles() {
    return kShapeProfiles;
}
std::span<const NumberKey<CalibrationCut>> calibrationNumbers() {
    return kCalibrationNumbers;
}
const ListKey<CalibrationCut>& calibrationSpeeds() {
    return kCalibrationSpeeds;
}
// The index is written as passed, counting from 0: the third speed is "calibration.speeds[2]".
template <class T> std::string ListKey<T>::path(std::size_t index) const {
    return path() + "[" + std::to_string(index) + "]";
}
// The member is defined in this source file, so other files can link to it only for the types
// instantiated here. A ListKey for another type needs its own line.
template std::string ListKey<CalibrationCut>::path(std::size_t) const;
std::span<const TextKey<JobProfile>> profileTexts() {
    return kProfileTexts;
}
const TextKey<JobPart>& partNameKey() {
    return kPartName;
}
std::span<const KeyText> otherKeys() {
    return kOtherKeys;
}

// Serves as the `when` of the safe_height row: with entry from points that key counts as unused,
// so used() is false for it.
bool entryFromAbove(const JobSetup& setup) {
    return setup.entryFrom == EntryFrom::Above;
}
bool entryFromPoint(const JobSetup& setup) {
    return setup.entryFrom == EntryFrom::Point;
}

// Compares the full path, table included, so "height" alone finds nothing while "block.height"
// does. The reference is to a row of the constant table and stays valid.
const NumberKey<JobSetup>& setupNumber(std::string_view path) {
    for (const NumberKey<JobSetup>& key : kSetupNumbers)
        if (key.path() == path)
            return key;
    // An unknown path is a programming error, not bad input. The return below serves builds with
    // assertions disabled, where the caller gets the first row, towers.g_tower.
    assert(!"no such key of the setup");
    return kSetupNumbers[0];
}

namespace {

// The texts of the keys of every kind but numbers and choices, by their paths within their
// table ("entry.root", "le_cut", "file").
std::vector<KeyText> textKeys() {
    // KeyText holds views, not strings, so each path stored in this list must refer to text that
    // outlives it: a literal or a name from the constant tables.
    std::vector<KeyText> keys(std::begin(kOtherKeys), std::end(kOtherKeys));
    // key.path() would build a temporary string and leave the stored view dangling, so the one
    // path with a table is written as a literal.
    for (const TextKey<Setup>& key : kSetupTexts)
        keys.push_back({key.table.empty() ? key.name : "material.name", key.label, key.tooltip});
    // Literals again, for the same lifetime reason. Any row not named "root" is taken to be
    // "entry.tip".
    for (const PointKey<Setup>& key : kSetupPoints)
        keys.push_back({key.name == "root" ? "entry.root" : "entry.tip", key.label, key.tooltip});
    for (const ChordKey<Panel>& key : kPanelChordLengths)
        keys.push_back({key.name, key.label, key.tooltip});
    // Stored as the bare "name", which does not clash with the material's, kept as
    // "material.name".
    keys.push_back({kPartName.name, kPartName.label, kPartName.tooltip});
    for (const TextKey<JobProfile>& key : kProfileTexts)
        keys.push_back({key.name, key.label, key.tooltip});
    return keys;
}

// The prefix must bring its own final dot: "part." and the key's path "root.chord" make
// "part.root.chord". Every key added this way is marked as having a field in the form. Callers
// name T explicitly because it cannot be deduced from a plain array passed as a span.
template <class T>
void addNumbers(std::vector<FileKey>& out, const std::string& prefix,
                std::span<const NumberKey<T>> keys) {
    for (const NumberKey<T>& key : keys)
        out.push_back({prefix + key.path(), key.label, key.tooltip, true});
}

template <class T>
void addChoices(std::vector<FileKey>& out, const std::string& prefix,
                std::span<const ChoiceKey<T>> keys) {
    for (const ChoiceKey<T>& key : keys)
        out.push_back({prefix + key.path(), key.label, key.tooltip, true});
}

// A profile table's own keys, under `prefix` ("part.root.").
void addProfile(std::vector<FileKey>& out, const std::string& prefix) {
    // `required` doubles as the inForm flag here: true for the file, false for the layer.
    for (const TextKey<JobProfile>& key : kProfileTexts)
        out.push_back({prefix + std::string(key.name), key.label, key.tooltip, key.required});
    // near and units are in no table of their own kind, so their texts come from kOtherKeys by way
    // of keyText. Both names must stay there, or the entries would get empty labels.
    for (const std::string_view name : {"near", "units"})
        out.push_back(
            {prefix + std::string(name), keyText(name).label, keyText(name).tooltip, false});
}

} // namespace

// Builds the list from the same tables that the accessors hand out, so a row added to a table
// listed here appears by itself; a new table needs its own call. Conditions are ignored:
// safe_height and the entry points are both listed, whichever entry a job uses. The order is
// setup, part, slot, shape, calibration.
std::vector<FileKey> everyFileKey() {
    std::vector<FileKey> out;
    for (const TextKey<Setup>& key : kSetupTexts)
        out.push_back({key.path(), key.label, key.tooltip, true});
    addChoices<Setup>(out, "", kSetupChoices);
    addNumbers<Setup>(out, "", kSetupNumbers);
    for (const PointKey<Setup>& key : kSetupPoints)
        out.push_back({key.path(), key.label, key.tooltip, true});
    out.push_back({"part.name", kPartName.label, kPartName.tooltip, true});
    // A part's kind is chosen when it is added, and shown by its form's page, not in a field.
    out.push_back({"part.kind", keyText("kind").label, keyText("kind").tooltip, false});
    addChoices<Panel>(out, "part.", kPanelChoices);
    addNumbers<Panel>(out, "part.", kPanelNumbers);
    // Sheeting the same on both surfaces is written once; the form shows the two.
    out.push_back({"part.sheeting", keyText("sheeting").label, keyText("sheeting").tooltip, false});
    for (const ChordKey<Panel>& key : kPanelChordLengths)
        out.push_back({"part." + std::string(key.name), key.label, key.tooltip, true});
    for (const ProfileKey<Panel>& key : kPanelProfiles)
        addProfile(out, "part." + std::string(key.name) + ".");
    addChoices<SparSlot>(out, "part.slot.", kSlotChoices);
    addNumbers<SparSlot>(out, "part.slot.", kSlotNumbers);
    // x and y are in both the panel's and the shape's tables, so part.x and part.y appear twice in
    // the result, with different labels. A path alone does not identify one entry: a search from
    // the front finds the panel's first.
    addNumbers<Shape>(out, "part.", kShapeNumbers);
    for (const ProfileKey<Shape>& key : kShapeProfiles)
        addProfile(out, "part." + std::string(key.name) + ".");
    // A calibration job is written by korvex-cli and edited as text; the dialog edits parts.
    for (const NumberKey<Calibration>& key : kCalibrationNumbers)
        out.push_back({key.path(), key.label, key.tooltip, false});
    out.push_back(
        {kCalibrationSpeeds.path(), kCalibrationSpeeds.label, kCalibrationSpeeds.tooltip, false});
    return out;
}

const KeyText& keyText(std::string_view path) {
    // Built on the first call and never changed afterwards, so the references returned stay valid.
    static const std::vector<KeyText> keys = textKeys();
    for (const KeyText& key : keys)
        if (key.path == path)
            return key;
    // A path that is not found gives empty texts rather than an error, so a misspelled path shows
    // up as a blank label. Numbers and choices are not in this list and also end here.
    static const KeyText none{"", "", ""};
    return none;
}

// The tests run in order and the first to fail throws: the key's range, then finiteness, then the
// limits of its unit. A corner of 180 fails the strict upper bound and reads "must be between 0
// and 180 degrees, not 180". A speed of 0 is reported as "above 0", before the slowest speed is
// considered. Conditions are not looked at, so callers must ask used() first.
template <class T> void checkRange(const NumberKey<T>& key, double value, const Place& at) {
    // Works on a copy of the caller's place, so `at` keeps its part and slot and only the copy
    // gets the key's path. It always throws, so the code after a failed test is not reached.
    const auto fail = [&](const std::string& rule) {
        Place place = at;
        place.key = key.path();
        place.keyOpens = true;
        throw JobValueError(std::move(place), "must be " + rule + ", not " + numberText(value));
    };
    // Each test is written so that NaN fails it.
    switch (key.range) {
    case KeyRange::Positive:
        if (!(value > 0))
            fail("above 0");
        break;
    case KeyRange::NonNegative:
        if (!(value >= 0))
            fail("0 or more");
        break;
    // Both ends are allowed: a washout pivot of 0 is the leading edge and 1 the trailing edge.
    case KeyRange::Fraction:
        if (!(value >= 0 && value <= 1))
            fail("between 0 and 1");
        break;
    // Both ends are excluded, unlike Fraction and Percent.
    case KeyRange::Corner:
        if (!(value > 0 && value < 180))
            fail("between 0 and 180 degrees");
        break;
    case KeyRange::Percent:
        if (!(value >= 0 && value <= 100))
            fail("between 0 and 100 %");
        break;
    // Nothing to test yet: NaN and the infinities are refused by the finiteness test after the
    // switch.
    case KeyRange::Any:
        break;
    }
    // Needed for more than Any: positive infinity passes the tests of Positive and NonNegative.
    if (!std::isfinite(value))
        fail("a finite number");
    // Sizes and speeds beyond these leave lengths, fractions and times neither finite nor
    // distinct (model/size_limits.h).
    const std::string unit = " " + std::string(unitText(key.unit));
    // The wording follows the range. An Any length may be negative, so both bounds are named; the
    // other lengths have already been refused below 0, so only the upper one is.
    if (key.unit == KeyUnit::Length && !withinLargestLength(value))
        fail(key.range == KeyRange::Any ? "between -" + numberText(kLargestLength) + " and " +
                                              numberText(kLargestLength) + unit
                                        : "at most " + numberText(kLargestLength) + unit);
    // Applies after the Positive test, so it catches speeds that are above 0 but still too slow.
    // The limit itself is accepted.
    if (key.unit == KeyUnit::Speed && value < kSlowestSpeed)
        fail("at least " + numberText(kSlowestSpeed) + unit);
    if (key.unit == KeyUnit::Speed && value > kFastestSpeed)
        fail("at most " + numberText(kFastestSpeed) + unit);
    // The kerf's speed part, mm²/s: at the slowest speed it still adds at most a kilometre.
    if (key.unit == KeyUnit::None && value > kLargestLength * kSlowestSpeed)
        fail("at most " + numberText(kLargestLength * kSlowestSpeed));
}

// The template's body is in this file, so each table type that other files check needs a line
// here; without one, a new type's calls compile but fail to link.
template void checkRange(const NumberKey<JobSetup>&, double, const Place&);
template void checkRange(const NumberKey<PanelPart>&, double, const Place&);
template void checkRange(const NumberKey<ShapePart>&, double, const Place&);
template void checkRange(const NumberKey<SparSlot>&, double, const Place&);
template void checkRange(const NumberKey<CalibrationCut>&, double, const Place&);

// The unit mm is never written: a bare number means mm, and only a percentage has a sign. 8
// percent gives "8%" and 12.5 mm gives "12.5", forms that readChordLength takes back.
std::string chordLengthText(const ChordLength& length) {
    return length.percent ? numberText(length.value) + "%" : numberText(length.value);
}

// Only the form is read here, not whether the length makes sense for a chord. For "8 %" the last
// character sets percent and is dropped, the space before it goes too, and "8" is left as the
// number. A % anywhere but at the end stays in the text given to readNumber.
std::optional<ChordLength> readChordLength(std::string_view text) {
    // Only plain spaces are trimmed; a tab is left in the text for readNumber to judge.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    ChordLength length;
    if (!text.empty() && text.back() == '%') {
        length.percent = true;
        text.remove_suffix(1);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
    }
    // readNumber reports a bad number by throwing Error, which becomes "none" here so that the
    // caller can word its own message. Exceptions of other types pass through.
    try {
        length.value = readNumber(text);
    } catch (const Error&) {
        return std::nullopt;
    }
    return length;
}

} // namespace korvex

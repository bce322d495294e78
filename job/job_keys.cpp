// The job file's key tables and the range rules they name.
#include "job/job_keys.h"

#include "model/number_text.h"
#include "model/size_limits.h"

#include <algorithm>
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
     "The y the wire comes down from above each part, and travels at between parts"},
};

constexpr std::string_view kSpeedFaces[] = {"root", "tip", "faster"};
constexpr std::string_view kEntries[] = {"above", "point"};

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

const NumberKey<Panel> kPanelNumbers[] = {
    {"root", "chord", [](Panel& p) -> double& { return p.shape.rootChord; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Length, "Root chord",
     "Length of the root airfoil from leading to trailing edge"},
    {"tip", "chord", [](Panel& p) -> double& { return p.shape.tipChord; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Length, "Tip chord",
     "Length of the tip airfoil from leading to trailing edge"},
    {"", "span", [](Panel& p) -> double& { return p.span; }, std::nullopt, KeyRange::Positive,
     KeyUnit::Length, "Span", "Distance from the root face to the tip face, along the wire"},
    {"", "root_face", [](Panel& p) -> double& { return p.rootFace; }, std::nullopt,
     KeyRange::Any, KeyUnit::Length, "Root face",
     "Position of the root face along the wire, measured from the D tower plane (the left "
     "half's, when both are cut)"},
    {"", "x", [](Panel& p) -> double& { return p.position.x; }, std::nullopt, KeyRange::Any,
     KeyUnit::Length, "Leading edge x", "Where the root's leading edge sits across the wire"},
    {"", "y", [](Panel& p) -> double& { return p.position.y; }, std::nullopt, KeyRange::Any,
     KeyUnit::Length, "Leading edge y", "Height of the root's leading edge"},
    {"", "sweep", [](Panel& p) -> double& { return p.shape.sweep; }, 0.0, KeyRange::Any,
     KeyUnit::Length, "Sweep", "How far the tip's leading edge lies aft of the root's"},
    {"", "washout", [](Panel& p) -> double& { return p.shape.washoutDegrees; }, 0.0,
     KeyRange::Any, KeyUnit::Degrees, "Washout", "The tip's twist, nose-down"},
    {"", "pivot", [](Panel& p) -> double& { return p.shape.pivot; }, 0.25, KeyRange::Fraction,
     KeyUnit::Fraction, "Washout pivot",
     "The twist's centre on the tip's chord line, as a fraction of the chord from its leading "
     "edge"},
    {"", "tip_offset", [](Panel& p) -> double& { return p.shape.tipOffset; }, 0.0,
     KeyRange::Any, KeyUnit::Length, "Tip offset", "How far the tip is raised (dihedral)"},
    {"", "sheeting_top", [](Panel& p) -> double& { return p.sheetingTop; }, 0.0,
     KeyRange::NonNegative, KeyUnit::Length, "Sheeting top",
     "Thickness of the skin on the upper surface: the core is that much smaller there"},
    {"", "sheeting_bottom", [](Panel& p) -> double& { return p.sheetingBottom; }, 0.0,
     KeyRange::NonNegative, KeyUnit::Length, "Sheeting bottom",
     "Thickness of the skin on the lower surface: the core is that much smaller there"},
};

constexpr std::string_view kSides[] = {"left", "right", "both"};

const ChoiceKey<Panel> kPanelChoices[] = {
    {"", "side", kSides, [](const Panel& p) { return static_cast<int>(p.side); },
     [](Panel& p, int v) { p.side = static_cast<Side>(v); }, 0, "Side",
     "Left: root toward the G tower; right: its mirror image, root toward D; both: the two"},
};

const NumberKey<SparSlot> kSlotNumbers[] = {
    {"", "at", [](SparSlot& s) -> double& { return s.rootAt; }, std::nullopt,
     KeyRange::Percent, KeyUnit::Percent, "Slot at root",
     "The slot's centre at the root, in % of the chord from the leading edge"},
    {"", "tip_at", [](SparSlot& s) -> double& { return s.tipAt; }, std::nullopt,
     KeyRange::Percent, KeyUnit::Percent, "Slot at tip",
     "The slot's centre at the tip, in % of the chord from the leading edge (the root's when "
     "left out)"},
    {"", "width", [](SparSlot& s) -> double& { return s.width; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Length, "Slot width", "The slot's width along the chord"},
    {"", "depth", [](SparSlot& s) -> double& { return s.depth; }, std::nullopt,
     KeyRange::Positive, KeyUnit::Length, "Slot depth",
     "How deep the slot goes from the surface, square to the chord"},
};

constexpr std::string_view kSurfaces[] = {"upper", "lower"};

const ChoiceKey<SparSlot> kSlotChoices[] = {
    {"", "surface", kSurfaces, [](const SparSlot& s) { return static_cast<int>(s.surface); },
     [](SparSlot& s, int v) { s.surface = static_cast<SlotSurface>(v); }, std::nullopt,
     "Slot surface", "The surface the slot is cut into"},
};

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

const KeyText kOtherKeys[] = {
    {"machine", "Machine", "A built-in controller, or a machine profile file"},
    {"material.name", "Material", "The foam's name, shown in the summary"},
    {"entry.root", "Entry at root",
     "Where the wire starts at each part's root face (a shape's G face)"},
    {"entry.tip", "Entry at tip",
     "Where the wire starts at each part's tip face (a shape's D face)"},
    {"name", "Name", "The part's name, shown in the summary and in errors"},
    {"kind", "Kind", "A wing panel, or a shape from any two outlines"},
    {"file", "File", "An airfoil table (.dat) or a DXF drawing"},
    {"layer", "Layer", "DXF: only the outlines on this layer"},
    {"near", "Near", "DXF with several outlines: the one nearest this point"},
    {"units", "Drawing units", "DXF: the unit of its numbers, over its header's"},
    {"sheeting", "Sheeting", "The skin's thickness on both surfaces"},
    {"le_cut", "Leading edge cut",
     "The core stops this far behind the leading edge: mm, or % of the chord (\"5%\")"},
    {"te_cut", "Trailing edge cut",
     "The core stops this far ahead of the trailing edge: mm, or % of the chord (\"5%\")"},
};
// clang-format on

std::string joined(std::string_view table, std::string_view name) {
    return table.empty() ? std::string(name) : std::string(table) + "." + std::string(name);
}

} // namespace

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

template <class T> std::string NumberKey<T>::path() const {
    return joined(table, name);
}
template <class T> std::string ChoiceKey<T>::path() const {
    return joined(table, name);
}
template struct NumberKey<JobSetup>;
template struct NumberKey<PanelPart>;
template struct NumberKey<ShapePart>;
template struct NumberKey<SparSlot>;
template struct ChoiceKey<JobSetup>;
template struct ChoiceKey<PanelPart>;
template struct ChoiceKey<SparSlot>;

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
std::span<const KeyText> otherKeys() {
    return kOtherKeys;
}

const KeyText& keyText(std::string_view path) {
    for (const KeyText& key : kOtherKeys)
        if (key.path == path)
            return key;
    static const KeyText none{"", "", ""};
    return none;
}

template <class T> void checkRange(const NumberKey<T>& key, double value, const Place& at) {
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
    case KeyRange::Fraction:
        if (!(value >= 0 && value <= 1))
            fail("between 0 and 1");
        break;
    case KeyRange::Corner:
        if (!(value > 0 && value < 180))
            fail("between 0 and 180 degrees");
        break;
    case KeyRange::Percent:
        if (!(value >= 0 && value <= 100))
            fail("between 0 and 100 %");
        break;
    case KeyRange::Any:
        break;
    }
    if (!std::isfinite(value))
        fail("a finite number");
    // Sizes and speeds beyond these leave lengths, fractions and times neither finite nor
    // distinct (model/size_limits.h).
    const std::string unit = " " + std::string(unitText(key.unit));
    if (key.unit == KeyUnit::Length && !withinLargestLength(value))
        fail(key.range == KeyRange::Any ? "between -" + numberText(kLargestLength) + " and " +
                                              numberText(kLargestLength) + unit
                                        : "at most " + numberText(kLargestLength) + unit);
    if (key.unit == KeyUnit::Speed && value < kSlowestSpeed)
        fail("at least " + numberText(kSlowestSpeed) + unit);
    if (key.unit == KeyUnit::Speed && value > kFastestSpeed)
        fail("at most " + numberText(kFastestSpeed) + unit);
    // The kerf's speed part, mm²/s: at the slowest speed it still adds at most a kilometre.
    if (key.unit == KeyUnit::None && value > kLargestLength * kSlowestSpeed)
        fail("at most " + numberText(kLargestLength * kSlowestSpeed));
}

template void checkRange(const NumberKey<JobSetup>&, double, const Place&);
template void checkRange(const NumberKey<PanelPart>&, double, const Place&);
template void checkRange(const NumberKey<ShapePart>&, double, const Place&);
template void checkRange(const NumberKey<SparSlot>&, double, const Place&);

std::string chordLengthText(const ChordLength& length) {
    return length.percent ? numberText(length.value) + "%" : numberText(length.value);
}

std::optional<ChordLength> readChordLength(std::string_view text) {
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
    try {
        length.value = readNumber(text);
    } catch (const Error&) {
        return std::nullopt;
    }
    return length;
}

} // namespace korvex

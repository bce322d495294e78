// The rules a job's values keep, alone and together.
#include "job/job.h"

#include "job/job_keys.h"
#include "model/number_text.h"
#include "model/size_limits.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

namespace korvex {
namespace {

std::string quoted(const std::string& key) {
    return "\"" + key + "\"";
}

// Where a value sits: the part and the slot, as a failure names them.
struct KeyPlace {
    // Holds the part and slot only; the key is filled in at the moment of failure, so one KeyPlace
    // serves many checks.
    Place at;

    // `what` in its own words, about `key`.
    [[noreturn]] void fail(const std::string& key, const std::string& what) const {
        // The place is copied because these methods are const and `at` stays in use for other
        // keys.
        Place place = at;
        place.key = key;
        throw JobValueError(std::move(place), what);
    }
    // `rule` read after the quoted key: "\"span\" must be above 0".
    [[noreturn]] void failKey(const std::string& key, const std::string& rule) const {
        Place place = at;
        place.key = key;
        // Marks the message as one that begins with the key, so `rule` is written to read on from
        // it.
        place.keyOpens = true;
        throw JobValueError(std::move(place), rule);
    }
    // NaN compares false with everything, so tests written as "below or above the limit" would let
    // it through. Those checks call this first.
    void finite(const std::string& key, double value) const {
        if (!std::isfinite(value))
            failKey(key, "must be a finite number, not " + numberText(value));
    }
    // A point's coordinate: finite, and within the largest length (model/size_limits.h).
    void coordinate(const std::string& key, double value) const {
        finite(key, value);
        if (!withinLargestLength(value))
            failKey(key, "must lie between -" + numberText(kLargestLength) + " and " +
                             numberText(kLargestLength) + " mm, not " + numberText(value));
    }
    void named(const std::string& key, const std::string& text) const {
        if (text.empty())
            failKey(key, "must not be empty");
    }
    // Both tower planes count as inside, so a face at exactly 0 or at `gTower` passes.
    void betweenTowers(const std::string& key, const std::string& what, double position,
                       double gTower) const {
        finite(key, position);
        if (position < 0 || position > gTower)
            fail(key, what + " at " + numberText(position) + " lies outside the towers (0 to " +
                          numberText(gTower) + ")");
    }
    // A part is cut from the block: a face outside it would be cut in air.
    void inBlock(const std::string& key, const std::string& what, double position,
                 const JobBlock& b) const {
        // An empty text means the face is within the block; otherwise the text completes the
        // sentence begun by `what`.
        if (const std::string outside = outsideBlockText(position, b); !outside.empty())
            fail(key, what + outside);
    }
    // Keys that do not apply to this value are skipped, so an unused setting cannot fail the job.
    // The first value out of range throws.
    template <class T> void numbers(std::span<const NumberKey<T>> keys, const T& value) const {
        for (const NumberKey<T>& key : keys)
            if (key.used(value))
                checkRange(key, key.get(value), at);
    }
    template <class T> void texts(std::span<const TextKey<T>> keys, const T& value) const {
        for (const TextKey<T>& key : keys)
            if (key.required)
                named(key.path(), key.get(value));
    }
};

// Each value is checked alone before it is compared with others, so the comparisons below work on
// values already within their own ranges.
void checkSetup(const JobSetup& s) {
    const KeyPlace top{};
    top.texts(setupTexts(), s);
    top.numbers(setupNumbers(), s);
    const JobBlock& b = s.block;
    top.betweenTowers("block.d_face", "The block's D face", b.dFace, s.gTower);
    top.betweenTowers("block.g_face", "The block's G face", b.gFace, s.gTower);
    // Written as a negation so that equal faces fail too: the block needs some length along the
    // wire.
    if (!(b.gFace > b.dFace))
        top.fail("block.g_face", "The block's G face at " + numberText(b.gFace) +
                                     " must lie beyond its D face at " + numberText(b.dFace));
    if (!(b.back > b.front))
        top.fail("block.back", "The block's back at " + numberText(b.back) +
                                   " must lie beyond its front at " + numberText(b.front));
    const NumberKey<JobSetup>& safeHeight = setupNumber("entry.safe_height");
    const double blockTop = b.bottom + b.height;
    // Only checked when the entry uses a safe height. The height must be strictly above the top:
    // bottom 20 and height 60 put the top at 80, so 80 fails and 100 passes.
    if (safeHeight.used(s) && !(s.safeHeight > blockTop))
        top.fail(safeHeight.path(), "The safe height " + numberText(s.safeHeight) +
                                        " must lie above the block's top at " +
                                        numberText(blockTop));
    // Both coordinates of a point are reported under the point's one key.
    for (const PointKey<JobSetup>& key : setupPoints())
        if (key.used(s))
            for (const double v : {key.get(s).x, key.get(s).y})
                top.coordinate(key.path(), v);
}

// A trim in millimetres on a chord of `chord`.
double trimLength(const ChordLength& cut, double chord) {
    // A trim of 10% on a chord of 200 is 20 mm, while a trim of 10 mm is 10 on any chord.
    return cut.percent ? cut.value / 100 * chord : cut.value;
}

// Each trim is checked alone first, then the two together on each chord, since percentages and
// millimetres can be mixed.
void checkTrims(const KeyPlace& at, const PanelPart& p) {
    for (const ChordKey<PanelPart>& chordKey : panelChordLengths()) {
        const std::string key(chordKey.name);
        const ChordLength cut = chordKey.get(p);
        at.finite(key, cut.value);
        if (!(cut.value >= 0))
            at.failKey(key, "must be 0 or more, not " + chordLengthText(cut));
        // A percentage can be refused without knowing the chord. A trim in millimetres has to wait
        // for the chord test below.
        if (cut.percent && cut.value >= 100)
            at.failKey(key, "must be below 100%, not " + chordLengthText(cut));
    }
    for (const auto& [face, chord] :
         {std::pair{"root", p.shape.rootChord}, std::pair{"tip", p.shape.tipChord}}) {
        // The root can pass where the tip fails. With 10% and 140 mm, a root chord of 200 keeps
        // 200 - 20 - 140 = 40, but a tip chord of 150 keeps 150 - 15 - 140 = -5. Either way the
        // failure is placed at `te_cut`.
        const double kept = chord - trimLength(p.leCut, chord) - trimLength(p.teCut, chord);
        if (!(kept > 0))
            at.fail("te_cut", std::string("The leading and trailing edge cuts (") +
                                  chordLengthText(p.leCut) + ", " + chordLengthText(p.teCut) +
                                  ") leave nothing of the " + face + " chord of " +
                                  numberText(chord));
    }
}

void checkSlots(const KeyPlace& at, const PanelPart& p) {
    for (std::size_t i = 0; i < p.slots.size(); ++i) {
        const SparSlot& slot = p.slots[i];
        // A copy of the part's place with the slot's index added, so failures name the slot as
        // well as the part.
        KeyPlace place = at;
        place.at.slot = i;
        place.numbers(slotNumbers(), slot);
        // The slot may sit at different percentages at root and tip, so each face is tested on its
        // own chord and reported under its own key.
        for (const auto& [face, key, percent, chord] :
             {std::tuple{"root", "at", slot.rootAt, p.shape.rootChord},
              std::tuple{"tip", "tip_at", slot.tipAt, p.shape.tipChord}}) {
            // The position is the slot's centre, so half the width must fit on either side. A slot
            // 6 wide at 30% of 200 spans 57 to 63; at 1% of 150 it would begin at -1.5 and fail.
            // Touching the chord's end is allowed.
            const double centre = percent / 100 * chord;
            if (centre - slot.width / 2 < 0 || centre + slot.width / 2 > chord)
                place.fail(key, std::string("The slot, ") + numberText(slot.width) + " wide at " +
                                    numberText(percent) + "% of the " + face + " chord of " +
                                    numberText(chord) + ", does not lie within the chord");
        }
    }
}

void checkPanel(const KeyPlace& at, const PanelPart& p, const JobSetup& s) {
    // An empty tip file is the root's: a panel of one airfoil names it once.
    at.named(std::string(panelProfiles()[0].name) + "." + std::string(profileTexts()[0].name),
             p.root.file);
    at.numbers(panelNumbers(), p);
    checkTrims(at, p);
    checkSlots(at, p);
    // A panel for both sides is checked as two halves, each with its own root tower and faces.
    std::vector<Side> halves{p.side};
    if (p.side == Side::Both)
        halves = {Side::Left, Side::Right};
    for (const Side half : halves) {
        const Tower tower = rootTowerOf(half);
        // The right half of `both` is the left one mirrored about the middle between the towers.
        const double root =
            p.side == Side::Both && half == Side::Right ? s.gTower - p.rootFace : p.rootFace;
        // tipFace reads the root face from the panel, so the mirrored position goes into a copy.
        // With the towers 1175 apart and root and span both 600, the left half runs from 600 to 0
        // and the right from 575 to 1175.
        PanelPart placed = p;
        placed.rootFace = root;
        const double tip = tipFace(placed, tower);
        const std::string which =
            p.side == Side::Both ? (half == Side::Left ? " (left)" : " (right)") : "";
        at.betweenTowers("root_face", "The root face" + which, root, s.gTower);
        // The tip face has no key of its own; it follows from the root face and the span, so its
        // failures are placed at `span`.
        at.betweenTowers("span", "The tip face" + which, tip, s.gTower);
        // A span lost in the root face's rounding leaves no panel to project across.
        if (tip == root)
            at.fail("span", "The tip face coincides with the root face at " + numberText(root) +
                                ": \"span\" of " + numberText(p.span) + " is too small");
        // The right half of `both` is checked against the block when it is planned: cut on its
        // own (korvex-cli job --each-side), its block is the mirror image of this one.
        if (half == Side::Right && p.side == Side::Both)
            continue;
        at.inBlock("root_face", "The root face" + which, root, s.block);
        at.inBlock("span", "The tip face" + which, tip, s.block);
    }
}

void checkShape(const KeyPlace& at, const ShapePart& p, const JobSetup& s) {
    // Both outlines need a file here, as a shape has no fallback from one face to the other.
    for (const ProfileKey<ShapePart>& key : shapeProfiles())
        at.named(std::string(key.name) + "." + std::string(profileTexts()[0].name),
                 key.get(p).file);
    at.numbers(shapeNumbers(), p);
    at.betweenTowers("g_face", "The G face", p.gFace, s.gTower);
    at.betweenTowers("d_face", "The D face", p.dFace, s.gTower);
    // Tested after both faces are known to be finite and between the towers. Equal faces fail, as
    // they leave no length between them.
    if (!(p.gFace > p.dFace))
        at.fail("g_face", "The G face at " + numberText(p.gFace) +
                              " must lie beyond the D face at " + numberText(p.dFace));
    at.inBlock("g_face", "The G face", p.gFace, s.block);
    at.inBlock("d_face", "The D face", p.dFace, s.block);
}

std::string count(std::size_t n) {
    return integerText(static_cast<std::int64_t>(n));
}

// The strips are cut from the block: every pass within its height, the notch within its depth.
void checkCalibration(const KeyPlace& top, const CalibrationCut& cut, const JobBlock& block) {
    top.numbers(calibrationNumbers(), cut);
    const ListKey<CalibrationCut>& speeds = calibrationSpeeds();
    // The count comes before the fit test, so a list that is too short is reported as such.
    if (cut.speeds.size() < speeds.fewest)
        top.failKey(speeds.path(), "must hold at least " + count(speeds.fewest) +
                                       " speeds, one a strip, not " + count(cut.speeds.size()));
    for (std::size_t i = 0; i < cut.speeds.size(); ++i) {
        const std::string name = std::string(speeds.name) + "[" + std::to_string(i) + "]";
        // The list has one key for all its speeds, so a key is made for each entry to let
        // checkRange name it with its index. Its getter is null because the value is passed in
        // directly; it must not be read through `get`.
        const NumberKey<CalibrationCut> each{speeds.table, name,          nullptr,
                                             std::nullopt, speeds.range,  speeds.unit,
                                             speeds.label, speeds.tooltip};
        checkRange(each, cut.speeds[i], top.at);
    }
    const double depth = stackDepth(cut);
    // A stack exactly as deep as the block is high fails too, so some foam is left beneath the
    // lowest strip.
    if (!(depth < block.height))
        top.fail(speeds.path(),
                 "The strips do not fit the block: " + count(cut.speeds.size()) + " strips " +
                     numberText(cut.width) + " wide, " + numberText(cut.gap) + " apart, from " +
                     numberText(cut.margin) + " below its top, reach " + numberText(depth) +
                     " down, and the block is " + numberText(block.height) + " high");
    // A block no deeper than the notch would be cut through from front to back.
    if (!(block.back - block.front > kNotchDepth))
        top.fail("block.back", "The block's depth from front to back, " +
                                   numberText(block.back - block.front) +
                                   ", must exceed the strips' notch of " + numberText(kNotchDepth));
}

} // namespace

JobSetup defaultSetup() {
    JobSetup setup;
    // These values pass checkSetup together: the top is 20 + 60 = 80, below the safe height of
    // 100, and the faces at 0 and 600 lie between the default towers. Changing one means checking
    // the others.
    setup.block = {.dFace = 0, .gFace = 600, .front = 20, .back = 320, .bottom = 20, .height = 60};
    setup.safeHeight = 100;
    return setup;
}

// The profile files stay empty, so checkJob refuses this panel until the root's file is named.
PanelPart defaultPanel() {
    PanelPart panel;
    panel.shape.rootChord = 200;
    panel.shape.tipChord = 150;
    panel.span = 600;
    panel.rootFace = 600; // the root at the block's G face, the tip at its D face
    // With a root chord of 200, the root starts at x 40 and reaches 240, within the default
    // block's 20 to 320.
    panel.position = {40, 40};
    return panel;
}

// The faces match the default block's ends. Both outline files are still to be named before
// checkJob accepts the shape.
ShapePart defaultShape() {
    ShapePart shape;
    shape.gFace = 600;
    shape.dFace = 0;
    shape.offset = {40, 40};
    return shape;
}

Job defaultJob() {
    return {defaultSetup(), {JobPart{"", defaultPanel()}}, std::nullopt};
}

// Only the file name decides: with it empty, the tip's layer, units and nearest point are ignored
// too. The reference points into `panel`, which must outlive it.
const JobProfile& tipProfile(const PanelPart& panel) {
    return panel.tip.file.empty() ? panel.root : panel.tip;
}

// `Both` gives G, as for a left half. Callers that need the right half must ask for it by name, as
// checkPanel does.
Tower rootTowerOf(Side side) {
    return side == Side::Right ? Tower::D : Tower::G;
}

// The text starts with a space so it can be joined straight to the face's name. Faces exactly on
// the block's ends count as inside.
std::string outsideBlockText(double position, const JobBlock& block) {
    if (position >= block.dFace && position <= block.gFace)
        return "";
    return " at " + numberText(position) + " lies outside the block (" + numberText(block.dFace) +
           " to " + numberText(block.gFace) + ")";
}

// The tower is passed in and not taken from the panel's side, so each half of `both` can be worked
// out separately. A span of 600 from a root at 600 facing G ends at 0.
double tipFace(const PanelPart& panel, Tower rootTower) {
    return rootTower == Tower::G ? panel.rootFace - panel.span : panel.rootFace + panel.span;
}

JobPart mirroredPart(JobPart part, double gTower) {
    if (auto* panel = std::get_if<PanelPart>(&part.kind)) {
        if (panel->side == Side::Both)
            return part;
        panel->side = panel->side == Side::Left ? Side::Right : Side::Left;
        // Only the root face is mirrored; the span stays, and the changed side turns its
        // direction. With towers 1175 apart, 600 becomes 575, and mirroring again gives 600 back.
        panel->rootFace = gTower - panel->rootFace;
        return part;
    }
    auto& shape = std::get<ShapePart>(part.kind);
    std::swap(shape.g, shape.d);
    // The old G face is saved because the next line overwrites it. With towers 1000 apart, faces
    // at G 600 and D 100 become G 900 and D 400, so G still lies beyond D.
    const double g = shape.gFace;
    shape.gFace = gTower - shape.dFace;
    shape.dFace = gTower - g;
    return part;
}

JobValueError::JobValueError(Place place, std::string reason)
    : Error(std::move(place), std::move(reason)) {
    // The parameter has been moved into the base, so the place is read back from there. `this->`
    // is needed because the parameter hides the method of the same name.
    const Place& p = this->place();
    if (p.part)
        key_ = "part[" + std::to_string(*p.part) + "].";
    // A slot is named only within a part. Part 1, slot 0 and key "width" give
    // "part[1].slot[0].width".
    if (p.part && p.slot)
        key_ += "slot[" + std::to_string(*p.slot) + "].";
    key_ += p.key;
}

// Titles count from 1 and keys from 0, so index 1 reads "Part 2". An index past the last part
// still gives a title, just without a name.
std::string partTitle(const Job& job, std::size_t index) {
    std::string title = "Part " + std::to_string(index + 1);
    if (index < job.parts.size() && !job.parts[index].name.empty())
        title += " " + quoted(job.parts[index].name);
    return title;
}

void checkJob(const Job& job) {
    checkSetup(job.setup);
    // A calibration is checked against the block and ends the checks here, so any parts in the job
    // are neither required nor looked at.
    if (job.calibration) {
        checkCalibration(KeyPlace{}, *job.calibration, job.setup.block);
        return;
    }
    if (job.parts.empty())
        throw JobValueError({.key = "part"}, "The job has no parts to cut");
    for (std::size_t i = 0; i < job.parts.size(); ++i) {
        // The title is made once per part and travels with its place, so every failure in that
        // part can name it.
        const KeyPlace at{{.part = i, .partTitle = partTitle(job, i)}};
        if (const auto* panel = std::get_if<PanelPart>(&job.parts[i].kind))
            checkPanel(at, *panel, job.setup);
        else
            checkShape(at, std::get<ShapePart>(job.parts[i].kind), job.setup);
    }
}

} // namespace korvex

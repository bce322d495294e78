// Job files: read with the strict TOML table reader, written key by key with comments.
#include "job/job_file.h"

#include "files/safe_file_writer.h"
#include "files/toml_table.h"
#include "job/job_keys.h"
#include "machine/machine_profile.h"
#include "profiles/naca_section.h"
#include "materials/material_library.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <span>

namespace korvex {
namespace {

// The setup's tables, in the order the file holds them.
constexpr std::string_view kSetupTables[] = {"towers", "block", "cut", "material", "entry"};

// A relative path in a job is relative to the job's folder; a section's name is no path.
std::string fromFolder(const std::string& folder, const std::string& path) {
    // An empty path comes back empty, so an optional file that was left out does not turn into the
    // job's folder. With no folder, paths are left as written and so count from the current
    // directory.
    if (folder.empty() || path.empty() || path.front() == '/' || namesNacaSection(path))
        return path;
    // This works on the text alone: "jobs" and "../foils/a.dat" give "foils/a.dat". The file need
    // not exist, and symbolic links are not followed.
    return (std::filesystem::path(folder) / path).lexically_normal().string();
}

Point2 pointOf(const TomlTable& t, std::string_view key) {
    const toml::array& a = t.array(key);
    // The length is tested before a[0] and a[1] are touched, so [1] or [1, 2, 3] ends in a message
    // about the key. The return below counts on fail() not coming back.
    if (a.size() != 2)
        t.fail(t.node(key), t.name(key) + " must be [x, y], two numbers");
    return {t.numberOf(a[0], t.name(key) + "'s x"), t.numberOf(a[1], t.name(key) + "'s y")};
}

// The keys a table takes: its numbers' and choices' from the key tables, and `others`.
template <class T>
std::vector<std::string_view> keysOf(std::string_view table, std::span<const NumberKey<T>> numbers,
                                     std::span<const ChoiceKey<T>> choices,
                                     std::vector<std::string_view> keys) {
    // Key tables may mix the keys of several TOML tables, so the table name filters them: ""
    // stands for the value's own table and "root", say, for a table inside it.
    for (const auto& key : numbers)
        if (key.table == table)
            keys.push_back(key.name);
    for (const auto& key : choices)
        if (key.table == table)
            keys.push_back(key.name);
    // The order is the caller's keys, then numbers, then choices. It matters because suggestions
    // for a mistyped key search the names in this order.
    return keys;
}

// The tables of one value (the setup, a part) by the name the key tables give them.
using Tables = std::map<std::string_view, const TomlTable*, std::less<>>;

// Fills the numbers of `value` from whichever tables the caller has. A key in `skip` is left for
// the caller to settle, and a key whose table is not in `tables` is passed over without an error.
template <class T>
void readNumbers(std::span<const NumberKey<T>> keys, const Tables& tables, T& value,
                 std::initializer_list<std::string_view> skip = {}) {
    for (const NumberKey<T>& key : keys) {
        const auto found = tables.find(key.table);
        // used() is asked about the value as filled so far, so whatever decides it must have been
        // read before this call. A number that is given but not used is ignored: it is not read,
        // and the field keeps what it held.
        if (found == tables.end() || std::find(skip.begin(), skip.end(), key.name) != skip.end() ||
            !key.used(value))
            continue;
        const TomlTable& t = *found->second;
        // There are three outcomes: the job's own number, the key's fallback, or an error for a
        // required key. Asking for the node of a missing key is what raises that error, so nothing
        // has to be returned here.
        if (t.has(key.name))
            key.field(value) = t.number(key.name);
        else if (key.fallback)
            key.field(value) = *key.fallback;
        else
            t.node(key.name); // throws: the key is missing
    }
}

// Stores a choice as its position among the key's options, which choicesToml later turns back into
// text. Unlike readNumbers, this needs the table of each key to be in `tables`, since at() throws
// for one that is not.
template <class T>
void readChoices(std::span<const ChoiceKey<T>> keys, const Tables& tables, T& value) {
    for (const ChoiceKey<T>& key : keys) {
        const TomlTable& t = *tables.at(key.table);
        // A missing key without a fallback goes on to text(), so it is treated as a required one.
        if (!t.has(key.name) && key.fallback) {
            key.set(value, *key.fallback);
            continue;
        }
        const std::string text = t.text(key.name);
        const auto at = std::find(key.options.begin(), key.options.end(), text);
        if (at == key.options.end()) {
            std::string list;
            // Builds the list for the message: one option stands alone, two read "a" or "b", three
            // read "a", "b" or "c". Testing i == 0 first keeps a single option from starting with
            // " or ".
            for (std::size_t i = 0; i < key.options.size(); ++i)
                list += (i == 0                        ? ""
                         : i + 1 == key.options.size() ? " or "
                                                       : ", ") +
                        inQuotes(key.options[i]);
            t.fail(t.node(key.name),
                   t.name(key.name) + " must be " + list + ", not " + inQuotes(text));
        }
        // The distance from the first option is the stored number: with options "a", "b" and "c",
        // the text "b" gives 1. Reordering a key's options therefore changes what the number
        // means.
        key.set(value, static_cast<int>(at - key.options.begin()));
    }
}

// A text key: a required one must be there, an optional one is left empty.
template <class T> void readTexts(std::span<const TextKey<T>> keys, const TomlTable& t, T& value) {
    // key.table is not looked at here, so the keys passed in must all belong to the table `t`. A
    // field whose optional key is missing is not written to and keeps what it held.
    for (const TextKey<T>& key : keys)
        if (key.required || t.has(key.name))
            key.field(value) = t.text(key.name);
}

// Reads one profile's table, whether it belongs to a panel or a shape. Keys that are left out keep
// the defaults of JobProfile, so `near` stays unset unless the job gives a point.
JobProfile profileOf(const TomlTable& side, const std::string& folder) {
    JobProfile p;
    readTexts(profileTexts(), side, p);
    // This has to follow readTexts, which fills p.file with the text as written. A NACA name
    // passes through unchanged.
    p.file = fromFolder(folder, p.file);
    if (side.has("near"))
        p.near = pointOf(side, "near");
    if (side.has("units")) {
        const std::string text = side.text("units");
        const std::optional<DrawingUnit> unit = drawingUnitOf(text);
        if (!unit)
            side.fail(side.node("units"), side.name("units") +
                                              " must be \"mm\", \"cm\", \"m\", \"in\", "
                                              "\"ft\" or \"drawing\", not " +
                                              inQuotes(text));
        p.units = *unit;
    }
    return p;
}

// A chord length has two spellings. The string "5%" goes through readChordLength, while the bare
// number 5 means 5 mm and is never a percentage. A missing key gives a default ChordLength.
ChordLength chordLengthOf(const TomlTable& t, std::string_view key) {
    if (!t.has(key))
        return {};
    const toml::node& n = t.node(key);
    if (n.is_string()) {
        const std::optional<ChordLength> length = readChordLength(n.as_string()->get());
        if (!length)
            t.fail(n, t.name(key) +
                          " must be a length in mm or a percentage of the chord "
                          "(\"5%\"), not " +
                          inQuotes(n.as_string()->get()));
        return *length;
    }
    return {t.numberOf(n, t.name(key)), false};
}

// Sheeting on both surfaces, or on each on its own; not both ways at once.
void readSheeting(const TomlTable& t, PanelPart& panel) {
    // With no `sheeting`, both surfaces keep what readNumbers gave them from sheeting_top and
    // sheeting_bottom.
    if (!t.has("sheeting"))
        return;
    // The test is whether the keys are present, not what they hold, so `sheeting` beside an equal
    // sheeting_top is refused too. The table must be asked, because the panel's fields no longer
    // tell a given number from a fallback.
    for (const std::string_view own : {"sheeting_top", "sheeting_bottom"})
        if (t.has(own))
            t.fail(t.node(own),
                   t.name(own) + " and " + t.name("sheeting") + " cannot both be given");
    panel.sheetingTop = panel.sheetingBottom = t.number("sheeting");
}

// The keys of a profile's table: its file, `numbers`' in it, its layer, near point and units.
template <class T>
std::vector<std::string_view> profileKeysOf(std::string_view table,
                                            std::span<const NumberKey<T>> numbers) {
    // The first profile text must be the file: it is placed by position, here and in profileToml.
    // The names follow the order in which profileToml writes them.
    std::vector<std::string_view> keys{profileTexts()[0].name};
    for (const auto& key : numbers)
        if (key.table == table)
            keys.push_back(key.name);
    for (const TextKey<JobProfile>& key : profileTexts().subspan(1))
        keys.push_back(key.name);
    keys.push_back("near");
    keys.push_back("units");
    return keys;
}

// Serves both forms of the job. The root and tip tables come in from outside because the newer
// form keeps them under the part and the older one at the top level.
PanelPart panelOf(const TomlTable& part, const TomlTable& root, const TomlTable& tip,
                  std::string_view source, const std::string& folder) {
    PanelPart panel;
    panel.root = profileOf(root, folder);
    panel.tip = profileOf(tip, folder);
    // These names must match the `table` of the panel's number keys: "" is the part itself, and a
    // key marked "root" is read from the root's table.
    const Tables tables{{"", &part}, {"root", &root}, {"tip", &tip}};
    readNumbers(panelNumbers(), tables, panel);
    readChoices(panelChoices(), tables, panel);
    // Must come after readNumbers, which would otherwise overwrite the common sheeting with the
    // two surfaces' own numbers or fallbacks.
    readSheeting(part, panel);
    for (const ChordKey<PanelPart>& key : panelChordLengths())
        key.field(panel) = chordLengthOf(part, key.name);
    if (!part.has("slot"))
        return panel;
    const toml::node& slots = part.node("slot");
    // The test also fails for an empty array, so `slot = []` is refused; a panel without slots
    // leaves the key out. Once it has passed, the loop can dereference as_array() and as_table()
    // without checks.
    if (!slots.is_array_of_tables())
        part.fail(slots, part.name("slot") + " must be tables: [[part.slot]]");
    const std::vector<std::string_view> slotKeys =
        keysOf<SparSlot>("", slotNumbers(), slotChoices(), {});
    std::size_t i = 0;
    for (const toml::node& node : *slots.as_array()) {
        // The count starts at 0, so keys of the first slot are named "slot[0]." in messages.
        const TomlTable t(*node.as_table(), "slot[" + std::to_string(i++) + "].", source, slotKeys);
        SparSlot slot;
        const Tables slotTables{{"", &t}};
        // tip_at is held back because its default is not a fixed number but the slot's own root
        // position. The next line can fill it only once rootAt is known: a rootAt of 30 with no
        // tip_at gives a tipAt of 30.
        readNumbers(slotNumbers(), slotTables, slot, {"tip_at"});
        slot.tipAt = t.has("tip_at") ? t.number("tip_at") : slot.rootAt;
        readChoices(slotChoices(), slotTables, slot);
        panel.slots.push_back(slot);
    }
    return panel;
}

ShapePart shapeOf(const TomlTable& part, std::string_view source, const std::string& folder) {
    ShapePart shape;
    // The table object lives only until this statement ends, which is long enough because
    // profileOf returns its result by value.
    for (const ProfileKey<ShapePart>& key : shapeProfiles())
        key.field(shape) = profileOf(TomlTable(part.table(key.name), std::string(key.name) + ".",
                                               source, profileKeysOf(key.name, shapeNumbers())),
                                     folder);
    readNumbers(shapeNumbers(), Tables{{"", &part}}, shape);
    return shape;
}

// The names of the keys of `table` of the setup, `others` first.
std::vector<std::string_view> setupKeysOf(std::string_view table) {
    // Texts and points are gathered here because keysOf knows only numbers and choices. A name
    // missing from this list would be refused as an unknown key even if setupOf reads it.
    std::vector<std::string_view> keys;
    for (const TextKey<JobSetup>& key : setupTexts())
        if (key.table == table)
            keys.push_back(key.name);
    for (const PointKey<JobSetup>& key : setupPoints())
        if (key.table == table)
            keys.push_back(key.name);
    std::vector<std::string_view> more =
        keysOf<JobSetup>(table, setupNumbers(), setupChoices(), {});
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// The kerf of the library's material that the job names; refused, naming the material and the
// folder, where the library has none.
void kerfFromLibrary(JobSetup& s, const TomlTable& material) {
    // Expects s.material to be filled already and the table to hold `name`, since the error points
    // at that key. Both kerf numbers are taken together or not at all.
    const std::optional<Material> found = findMaterial(s.material);
    if (found && found->fit) {
        s.kerfA = found->fit->a;
        s.kerfB = found->fit->b;
        return;
    }
    // One message covers two cases: the library has no such material, or it has the material but
    // without a fitted kerf. Both name the two keys that would make the lookup unnecessary.
    material.fail(material.node("name"),
                  std::string(found ? "The material " : "No material ") + inQuotes(s.material) +
                      (found ? " has no fitted kerf" : "") + " in the library (" +
                      materialFolder() + "), and the job gives no " + material.name("kerf_a") +
                      " and " + material.name("kerf_b") +
                      ": give them, or save the material there (korvex-cli calibrate --fit "
                      "MEASUREMENTS.csv --save NAME)");
}

// Reads the setup in steps that lean on one another: top-level texts, then the tables, the
// choices, the numbers that those choices call for, the remaining texts, the library's kerf, and
// last the points.
JobSetup setupOf(const TomlTable& top, std::string_view source, const std::string& folder) {
    JobSetup s;
    // The top level's texts before its tables', so that errors come in the file's order.
    const auto texts = [&](const Tables& tables, bool topLevel) {
        // The comparison with topLevel comes first for a reason: on the first call `tables` holds
        // only "", and at() would throw for a text of any other table.
        for (const TextKey<JobSetup>& key : setupTexts())
            if (key.table.empty() == topLevel &&
                (key.required || tables.at(key.table)->has(key.name)))
                key.field(s) = tables.at(key.table)->text(key.name);
    };
    Tables tables{{"", &top}};
    texts(tables, true);
    // A built-in name stays a name; anything else is a profile file beside the job.
    if (!isBuiltInMachine(s.machine))
        s.machine = fromFolder(folder, s.machine);
    // `tables` keeps pointers to the objects in this map. A std::map does not move its elements
    // when more are added, so the pointers stay good; a vector that grows would break them.
    std::map<std::string_view, TomlTable, std::less<>> read;
    for (const std::string_view name : kSetupTables)
        tables[name] = &read.try_emplace(name, top.table(name), std::string(name) + ".", source,
                                         setupKeysOf(name))
                            .first->second;
    // The choices come before the numbers and points because used() looks at them. In the other
    // order it would be judging by the defaults.
    readChoices(setupChoices(), tables, s);
    // A named material without a kerf of the job's own takes the library's.
    const TomlTable& material = *tables.at("material");
    // The library is asked only if the job gives neither kerf number. With kerf_a alone, both keys
    // are read in the usual way, and kerf_b gets its fallback or is reported as missing, so a kerf
    // is not mixed from job and library.
    const bool fromLibrary =
        material.has("name") && !material.has("kerf_a") && !material.has("kerf_b");
    // The choices decide which keys are used (an entry from points needs no safe height).
    if (fromLibrary)
        readNumbers(setupNumbers(), tables, s, {"kerf_a", "kerf_b"});
    else
        readNumbers(setupNumbers(), tables, s);
    // kerfFromLibrary looks up s.material, so the tables' texts have to be in before it runs.
    texts(tables, false);
    if (fromLibrary)
        kerfFromLibrary(s, material);
    for (const PointKey<JobSetup>& key : setupPoints())
        if (key.used(s))
            key.field(s) = pointOf(*tables.at(key.table), key.name);
    return s;
}

// The job's parts from its [[part]] tables.
template <class Keys> void addNames(std::vector<std::string_view>& names, const Keys& keys) {
    // Takes every key whatever its table, so it suits lists whose keys all sit in one table. Panel
    // numbers, which also cover the root and tip, go through keysOf instead.
    for (const auto& key : keys)
        names.push_back(key.name);
}

// A panel's keys that are neither numbers nor choices, but for its profile tables.
void addPanelOwnKeys(std::vector<std::string_view>& names) {
    names.push_back("sheeting");
    addNames(names, panelChordLengths());
    names.push_back("slot");
}

// The keys of a part's table, in the order "did you mean" looks for the key a typo meant.
std::vector<std::string_view> panelKeys() {
    // This is the strict list for a part known to be a panel, so a key that only shapes have is
    // refused here although everyPartKey lets it through.
    std::vector<std::string_view> names{partNameKey().name, "kind"};
    addPanelOwnKeys(names);
    addNames(names, panelProfiles());
    return keysOf<PanelPart>("", panelNumbers(), panelChoices(), names);
}

std::vector<std::string_view> shapeKeys() {
    std::vector<std::string_view> names{partNameKey().name, "kind"};
    addNames(names, shapeProfiles());
    addNames(names, shapeNumbers());
    return names;
}

// The keys of every kind, among which the kind itself is read.
std::vector<std::string_view> everyPartKey() {
    // Used only to get at `name` and `kind`. The list has to be wide, or a valid shape key would
    // be refused before the kind is known; the narrower list of the kind is applied right after.
    std::vector<std::string_view> names{partNameKey().name, "kind"};
    addNames(names, panelProfiles());
    addPanelOwnKeys(names);
    addNames(names, shapeProfiles());
    const auto panelNumber = [](std::string_view name) {
        return std::any_of(panelNumbers().begin(), panelNumbers().end(),
                           [&](const auto& key) { return key.name == name; });
    };
    // A shape number that shares its name with a panel number is not added a second time.
    for (const NumberKey<ShapePart>& key : shapeNumbers())
        if (!panelNumber(key.name))
            names.push_back(key.name);
    return keysOf<PanelPart>("", panelNumbers(), panelChoices(), names);
}

// The tables of a panel's root and tip within `holder`, their keys named under `prefix`. The
// tip's keys are refused before the root's, as they always have been: a job with a typo in both
// is told of the tip's.
std::deque<TomlTable> panelProfileTables(const TomlTable& holder, const std::string& prefix,
                                         std::string_view source) {
    std::deque<TomlTable> tables;
    const auto keys = panelProfiles();
    // Walking backwards builds the tip's table first, so its key errors come first, while
    // emplace_front still leaves the result in key order: sides[0] is the root and sides[1] the
    // tip. Callers rely on those positions.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        tables.emplace_front(holder.table(key->name), prefix + std::string(key->name) + ".", source,
                             profileKeysOf(key->name, panelNumbers()));
    return tables;
}

// The job's parts from its [[part]] tables.
std::vector<JobPart> partsOf(const TomlTable& top, std::string_view source,
                             const std::string& folder) {
    // A job with no parts in either form stops here, because node() throws for a missing key.
    const toml::node& list = top.node("part");
    // As with slots, an empty array does not pass, so a job read this way has at least one part.
    if (!list.is_array_of_tables())
        top.fail(list, "\"part\" must be tables: [[part]]");
    std::vector<JobPart> parts;
    std::size_t i = 0;
    for (const toml::node& node : *list.as_array()) {
        const toml::table& table = *node.as_table();
        // Parts count from 0, the same form ("part[0].") that parseJob meets in the keys of value
        // errors.
        const std::string prefix = "part[" + std::to_string(i++) + "].";
        JobPart part;
        // The kind decides the other keys, so it is read first, among the keys of every kind.
        const TomlTable head(table, prefix, source, everyPartKey());
        readTexts(std::span(&partNameKey(), 1), head, part);
        const std::string kindText = head.text("kind");
        // The order of kPartKinds is tied to the alternatives of part.kind: 0 is the panel and 1
        // the shape. jobToml picks the name by the variant's index, so the two orders must change
        // together.
        if (kindText == kPartKinds[0]) {
            const TomlTable t(table, prefix, source, panelKeys());
            const std::deque<TomlTable> sides = panelProfileTables(t, prefix, source);
            part.kind = panelOf(t, sides[0], sides[1], source, folder);
        } else if (kindText == kPartKinds[1]) {
            const TomlTable t(table, prefix, source, shapeKeys());
            part.kind = shapeOf(t, source, folder);
        } else {
            head.fail(head.node("kind"), head.name("kind") +
                                             " must be \"panel\" or \"shape\", not " +
                                             inQuotes(kindText));
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// The older form: one panel in [root], [tip] and [panel], its root's tower in root_tower.
PanelPart olderPanelOf(const TomlTable& top, std::string_view source, const std::string& folder) {
    // Its root's tower stands where the side now does, after the root face.
    std::vector<std::string_view> keys;
    // Only numbers marked as belonging to the older [panel] are accepted, so newer keys such as
    // `slot` are refused in that form. root_tower is no number key and has to be added by name.
    for (const NumberKey<PanelPart>& key : panelNumbers())
        if (key.older == "panel") {
            keys.push_back(key.name);
            if (key.name == "root_face")
                keys.push_back("root_tower");
        }
    const TomlTable panel(top.table("panel"), "panel.", source, keys);
    // The empty prefix fits tables at the top level: messages say "root." and not "part[0].root.".
    const std::deque<TomlTable> sides = panelProfileTables(top, "", source);
    PanelPart part = panelOf(panel, sides[0], sides[1], source, folder);
    // Set after panelOf, which has already filled the side from the newer form's choice; the other
    // way round root_tower would be overwritten.
    part.side = panel.choice<Side>("root_tower", {{"G", Side::Left}, {"D", Side::Right}});
    return part;
}

// The [calibration] table: its numbers, and its speeds as a list of numbers.
CalibrationCut calibrationOf(const TomlTable& top, std::string_view source) {
    const ListKey<CalibrationCut>& speeds = calibrationSpeeds();
    const std::span<const NumberKey<CalibrationCut>> numbers = calibrationNumbers();
    const TomlTable t(top.table("calibration"), "calibration.", source,
                      keysOf<CalibrationCut>("calibration", numbers, {}, {speeds.name}));
    CalibrationCut cut;
    readNumbers(numbers, Tables{{"calibration", &t}}, cut);
    if (t.has(speeds.name)) {
        const toml::array& list = t.array(speeds.name);
        std::vector<double>& out = speeds.field(cut);
        // `out` refers to the list inside `cut`. Clearing it makes the job's speeds replace the
        // ones a new CalibrationCut starts with; without the key those are kept, and an empty list
        // leaves none.
        out.clear();
        for (std::size_t i = 0; i < list.size(); ++i)
            out.push_back(t.numberOf(list[i], inQuotes(speeds.path(i))));
    }
    return cut;
}

// Decides which of three forms the file has and reads it. `older` is reported back because
// parseJob needs it to find the place of a value that turns out wrong later.
Job jobFrom(const toml::table& root, std::string_view source, const std::string& folder,
            bool& older) {
    // Tested first, so a [calibration] table settles the form whatever else the file holds. A part
    // beside it gets its own message, placed at the part, instead of the one for an unknown key.
    if (root.contains("calibration")) {
        older = false;
        if (const toml::node* part = root.get("part"))
            throw Error(tomlPlace(source, part->source().begin),
                        "A calibration job cuts its strips and no parts: give [calibration] "
                        "or [[part]], not both");
        const TomlTable top(
            root, "", source,
            {"machine", "towers", "block", "cut", "material", "entry", "calibration"});
        Job job;
        job.setup = setupOf(top, source, folder);
        job.calibration = calibrationOf(top, source);
        return job;
    }
    // Any `part` makes the job a newer one, and a stray [panel] beside it is then refused as an
    // unknown key. [tip] alone does not mark the older form.
    older = !root.contains("part") && (root.contains("panel") || root.contains("root"));
    const TomlTable top(root, "", source,
                        older ? std::vector<std::string_view>{"machine", "towers", "block", "cut",
                                                              "material", "entry", "root", "tip",
                                                              "panel"}
                              : std::vector<std::string_view>{"machine", "towers", "block", "cut",
                                                              "material", "entry", "part"});
    Job job;
    job.setup = setupOf(top, source, folder);
    // The older form has no name for its panel, so the single part gets an empty one.
    if (older)
        job.parts.push_back({"", olderPanelOf(top, source, folder)});
    else
        job.parts = partsOf(top, source, folder);
    return job;
}

std::string pointToml(Point2 p) {
    return "[" + tomlNumber(p.x) + ", " + tomlNumber(p.y) + "]";
}

// Relative to the job's folder, as reading takes it, so the job and its profiles can move
// together; absolute where no relative path leads there.
std::string toFolder(const std::string& folder, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // An empty folder stands for the current directory, as it does when a job's path is a bare
    // file name.
    const fs::path base = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), error);
    const fs::path file = fs::absolute(path, error);
    if (error)
        return path;
    // Both sides are made absolute and normal first, so the comparison is of text only: from
    // /jobs/wing, the file /jobs/foils/a.dat becomes "../foils/a.dat".
    const fs::path relative = file.lexically_normal().lexically_relative(base.lexically_normal());
    // The result is empty when the two paths have different roots, such as two Windows drives; the
    // absolute path is written then.
    return relative.empty() ? file.lexically_normal().string() : relative.string();
}

// A key's line: `name = value    # unit: tooltip`.
std::string keyLine(std::string_view name, const std::string& value, std::string_view unit,
                    std::string_view tooltip) {
    // The unit appears only in front of a tooltip, so a key without a tooltip gets no comment at
    // all.
    std::string line = std::string(name) + " = " + value;
    if (!tooltip.empty()) {
        line += "    # ";
        if (!unit.empty())
            line += std::string(unit) + ": ";
        line += tooltip;
    }
    return line + "\n";
}

// Writes the numbers of one table, leaving out those that used() rules out for this value.
// readNumbers applies the same test, so a number left out here is not missed on reading.
template <class T>
std::string numbersToml(std::span<const NumberKey<T>> keys, std::string_view table, const T& value,
                        std::string_view skip = {}) {
    std::string t;
    for (const NumberKey<T>& key : keys)
        if (key.table == table && key.name != skip && key.used(value))
            t += keyLine(key.name, tomlNumber(key.get(value)), unitText(key.unit), key.tooltip);
    return t;
}

template <class T>
std::string choicesToml(std::span<const ChoiceKey<T>> keys, std::string_view table,
                        const T& value) {
    std::string t;
    for (const ChoiceKey<T>& key : keys) {
        if (key.table != table)
            continue;
        std::string options;
        for (std::size_t i = 0; i < key.options.size(); ++i)
            options += (i == 0                        ? ""
                        : i + 1 == key.options.size() ? " or "
                                                      : ", ") +
                       inQuotes(key.options[static_cast<std::size_t>(i)]);
        // get() gives the position that readChoices stored, and the option there is the text
        // written. The allowed options follow the tooltip in brackets, so the file shows what else
        // could be put.
        t += keyLine(key.name, tomlString(key.options[static_cast<std::size_t>(key.get(value))]),
                     "", std::string(key.tooltip) + " (" + options + ")");
    }
    return t;
}

// An optional text is written only when it is given.
template <class T>
std::string textsToml(std::span<const TextKey<T>> keys, std::string_view table, const T& value) {
    std::string t;
    for (const TextKey<T>& key : keys)
        if (key.table == table && (key.required || !key.get(value).empty()))
            t += keyLine(key.name, tomlString(key.get(value)), "", key.tooltip);
    return t;
}

// Writes one profile's table. `chordLine` holds the table's number lines ready made, because the
// numbers' key type differs between panels and shapes; it goes between the file and the other
// texts.
std::string profileToml(const std::string& table, const JobProfile& p, const std::string& folder,
                        std::string chordLine) {
    std::string t = "\n[" + table + "]\n";
    // The path is changed on a copy, so writing a job does not alter the job in memory.
    JobProfile relative = p;
    // A section's name is no path.
    if (!namesNacaSection(p.file))
        relative.file = toFolder(folder, p.file);
    const auto texts = profileTexts();
    t += textsToml(texts.first(1), "", relative);
    t += chordLine;
    t += textsToml(texts.subspan(1), "", relative);
    if (p.near)
        t += keyLine("near", pointToml(*p.near), "", keyText("near").tooltip);
    if (p.units != DrawingUnit::Header)
        t += keyLine("units", tomlString(std::string(drawingUnitName(p.units))), "",
                     keyText("units").tooltip);
    return t;
}

std::string setupToml(const JobSetup& s, const std::string& folder) {
    JobSetup relative = s;
    // Only the top-level texts are written from the copy with the changed path; the tables below
    // use the setup itself.
    if (!isBuiltInMachine(s.machine))
        relative.machine = toFolder(folder, s.machine);
    std::string t = textsToml(setupTexts(), "", relative);
    for (const std::string_view table : kSetupTables) {
        t += "\n[" + std::string(table) + "]\n";
        t += textsToml(setupTexts(), table, s);
        t += choicesToml(setupChoices(), table, s);
        // A kerf that came from the library is written like any other number in use. Read back,
        // such a job has a kerf of its own and no longer asks the library.
        t += numbersToml(setupNumbers(), table, s);
        for (const PointKey<JobSetup>& key : setupPoints())
            if (key.table == table && key.used(s))
                t += keyLine(key.name, pointToml(key.get(s)), "", key.tooltip);
    }
    return t;
}

std::string panelToml(const PanelPart& p, const std::string& folder) {
    const auto numbers = panelNumbers();
    std::string t = choicesToml(panelChoices(), "", p);
    std::string sheeting;
    // Equal surfaces are written as one `sheeting` key and unequal ones as sheeting_top and
    // sheeting_bottom, since readSheeting refuses both ways at once. With 1.5 and 1.5 the file
    // says sheeting = 1.5; with 1.5 and 2 it has the two keys.
    if (p.sheetingTop == p.sheetingBottom)
        sheeting =
            keyLine("sheeting", tomlNumber(p.sheetingTop), "mm", keyText("sheeting").tooltip);
    for (const NumberKey<PanelPart>& key : numbers) {
        if (key.table != "" || (!sheeting.empty() && key.name.starts_with("sheeting_")))
            continue;
        t += keyLine(key.name, tomlNumber(key.get(p)), unitText(key.unit), key.tooltip);
    }
    t += sheeting;
    for (const ChordKey<PanelPart>& key : panelChordLengths()) {
        // The two spellings mirror chordLengthOf: a percentage must be a quoted string such as
        // "5%", or it would be read back as millimetres.
        const ChordLength cut = key.get(p);
        t += keyLine(key.name,
                     cut.percent ? tomlString(tomlNumber(cut.value) + "%") : tomlNumber(cut.value),
                     "", key.tooltip);
    }
    // The part's own keys have to be written before this. In TOML a key belongs to the last table
    // header above it, so a panel key after [part.root] would be taken for one of the root's.
    for (const ProfileKey<PanelPart>& key : panelProfiles())
        t += profileToml("part." + std::string(key.name), key.get(p), folder,
                         numbersToml(numbers, key.name, p));
    // [[part.slot]] attaches to the latest [[part]], so a panel's slots must be written before the
    // next part begins.
    for (const SparSlot& slot : p.slots) {
        t += "\n[[part.slot]]\n";
        t += choicesToml(slotChoices(), "", slot);
        t += numbersToml(slotNumbers(), "", slot);
    }
    return t;
}

std::string shapeToml(const ShapePart& p, const std::string& folder) {
    // The numbers of the shape itself come before its profile tables, whose headers would
    // otherwise claim them.
    std::string t = numbersToml(shapeNumbers(), "", p);
    for (const ProfileKey<ShapePart>& key : shapeProfiles())
        t += profileToml("part." + std::string(key.name), key.get(p), folder,
                         numbersToml(shapeNumbers(), key.name, p));
    return t;
}

std::string calibrationToml(const CalibrationCut& cut) {
    std::string t = "\n[calibration]\n";
    const ListKey<CalibrationCut>& speeds = calibrationSpeeds();
    std::string list;
    // The separator is added before every speed but the first, so 2 and 4 give [2, 4] and no
    // speeds give [].
    for (const double speed : speeds.get(cut))
        list += (list.empty() ? "" : ", ") + tomlNumber(speed);
    t += keyLine(speeds.name, "[" + list + "]", unitText(speeds.unit), speeds.tooltip);
    t += numbersToml(calibrationNumbers(), "calibration", cut);
    return t;
}

// A slot's keys as the starting job shows them, commented out: a choice's comment after the
// writer's spacing, the numbers' comments in one column.
std::string starterSlotToml() {
    constexpr std::size_t kNumberColumn = 22;
    // The values shown come from a default slot, so the example follows the defaults when they
    // change.
    const SparSlot slot;
    std::string t;
    for (const ChoiceKey<SparSlot>& key : slotChoices())
        t += "# " + std::string(key.name) + " = " +
             tomlString(key.options[static_cast<std::size_t>(key.get(slot))]) + "    # " +
             std::string(key.starter) + "\n";
    for (const NumberKey<SparSlot>& key : slotNumbers()) {
        const std::string line = std::string(key.name) + " = " + tomlNumber(key.get(slot));
        t += "# " + line + std::string(std::max<std::size_t>(kNumberColumn - line.size(), 4), ' ') +
             "# " + std::string(key.starter) + "\n";
    }
    return t;
}

// A panel's key as the older form places it: "span" in [panel], "root.chord" in [root]. A key
// that form lacks is left to its default, and so is pointed at by [panel].
std::string olderKey(const std::string& key) {
    // Works on the key without its "part[0]." and looks for a number first, as only numbers record
    // where the older form kept them.
    for (const NumberKey<PanelPart>& number : panelNumbers())
        if (number.path() == key && !number.older.empty())
            return std::string(number.older) + "." + std::string(number.name);
    const auto profiles = panelProfiles();
    // The dot in the comparison matters: "root.file" lies in [root], but "root_face" must not
    // match and is left to the other rules.
    if (std::any_of(profiles.begin(), profiles.end(), [&](const auto& profile) {
            return key.starts_with(std::string(profile.name) + ".");
        }))
        return key;
    return "panel." + key;
}

} // namespace

// Parses, builds and then checks the job. Errors in the tables get their place while they are
// read; a value that checkJob refuses is known only by its key, so its place is looked up here.
Job parseJob(std::string_view toml, std::string_view source, const std::string& folder) {
    const toml::table root = parseToml(toml, source);
    bool older = false;
    Job job = jobFrom(root, source, folder, older);
    try {
        checkJob(job);
    } catch (JobValueError& e) {
        // Point at the value at fault, or at its table when it was left to its default.
        std::string key = e.key();
        // The older form's one panel is part 0 in memory, but its file has no such path. The 8 is
        // the length of "part[0].", so "part[0].root.chord" is passed on as "root.chord".
        if (older && key.starts_with("part[0]."))
            key = olderKey(key.substr(8));
        const toml::node* at = nullptr;
        // Shortens the path until something in the file matches: "part[1].slot[0].depth", then
        // "part[1].slot[0]", "part[1].slot", "part[1]" and "part". If nothing does, the place is
        // the start of the whole document.
        for (std::string path = key; !at && !path.empty();) {
            at = root.at_path(path).node();
            const std::size_t cut = path.find_last_of(".[");
            path = cut == std::string::npos ? "" : path.substr(0, cut);
        }
        e.withPlace(tomlPlace(source, (at ? at : &root)->source().begin));
        // The exception is caught by reference and thrown again bare, so the caller gets the same
        // object with the place added.
        throw;
    }
    return job;
}

Job readJob(const std::string& path) {
    // A bare file name has no parent, which gives "" and leaves the job's relative paths counting
    // from the current directory.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::string text;
    try {
        // Only the reading is inside the try. Errors from parseJob already carry a line in the
        // file, which a place with just the file name would replace.
        text = readTomlFile(path, kMaxJobFileSize, kJobFileTooLarge);
    } catch (Error& e) {
        e.withPlace({.file = path});
        throw;
    }
    return parseJob(text, path, folder);
}

// Writes the job as it stands, without checking it. Calibration and parts are meant to exclude
// each other: a file with both would be refused by jobFrom.
std::string jobToml(const Job& job, const std::string& folder) {
    std::string t = job.calibration
                        ? "# Korvex calibration job: straight strips cut at several speeds, "
                          "whose widths measure the kerf.\n"
                        : "# Korvex job: a setup and the parts cut from its block, in order.\n";
    t += "# Lengths in mm; positions along the wire from the D tower plane.\n\n";
    t += setupToml(job.setup, folder);
    if (job.calibration)
        t += calibrationToml(*job.calibration);
    for (const JobPart& part : job.parts) {
        t += "\n[[part]]\n";
        t += textsToml(std::span(&partNameKey(), 1), "", part);
        t += keyLine("kind", tomlString(std::string(kPartKinds[part.kind.index()])), "",
                     keyText("kind").tooltip);
        if (const auto* panel = std::get_if<PanelPart>(&part.kind))
            t += panelToml(*panel, folder);
        else
            t += shapeToml(std::get<ShapePart>(part.kind), folder);
    }
    return t;
}

// Any kind other than "shape" gives the panel. NACA names are no paths, so that job needs no
// profile files, while the shape names two drawings expected beside it.
Job starterJob(std::string_view kind) {
    Job job = defaultJob();
    if (kind == "shape") {
        ShapePart shape = defaultShape();
        shape.g.file = "g_face.dxf";
        shape.d.file = "d_face.dxf";
        job.parts = {JobPart{"shape", shape}};
    } else {
        PanelPart panel = defaultPanel();
        panel.root.file = "naca:2412";
        panel.tip.file = "naca:0010";
        job.parts = {JobPart{"panel", panel}};
    }
    return job;
}

std::string starterJobToml(std::string_view kind) {
    std::string more;
    if (kind == "shape")
        more = "\n# A drawing of several outlines takes one by its layer or the point it lies "
               "nearest:\n"
               "# [part.g]\n# layer = \"CUT\"\n# near = [100.0, 50.0]\n";
    else
        more = "\n# A profile is an airfoil table, a DXF drawing or a NACA section made from its "
               "digits:\n# naca:2412 (four), naca:23012 (five), naca:2412:open (the classic open "
               "trailing edge).\n"
               "\n# A spar slot, one table for each:\n# [[part.slot]]\n" +
               starterSlotToml();
    // The hints go at the very end, after the last table, so that a [[part.slot]] or [part.g] with
    // its marks removed belongs to the part above it.
    return jobToml(starterJob(kind), "") + more;
}

std::string calibrationJobText(std::string_view machine) {
    Job job;
    job.setup = defaultSetup();
    job.setup.machine = std::string(machine);
    // A block of scrap: tall enough for the default strips, its front clear of the machine's
    // x = 0 by more than the lead-in.
    job.setup.block = {
        .dFace = 100, .gFace = 500, .front = 40, .back = 190, .bottom = 20, .height = 100};
    job.setup.safeHeight = 140;
    // Giving `calibration` a value is what makes jobToml write the calibration heading and table.
    job.calibration = CalibrationCut{};
    // The edits to make follow the file's own opening lines.
    std::string text = jobToml(job, "");
    // jobToml ends its two opening lines with an empty one. The position found is the first of the
    // two line breaks, and adding 1 puts the new lines straight below the opening ones, with the
    // empty line after them.
    const std::size_t body = text.find("\n\n") + 1;
    return text.insert(body,
                       "# Edit the machine, the block (where the scrap foam sits), the strips' "
                       "width and\n"
                       "# their speeds. [cut] speed is the wire's on its way in, from one strip "
                       "to the next\n"
                       "# and out. The kerf keys are not used: the passes are cut at the "
                       "programmed width,\n"
                       "# so each strip's measured width tells its kerf.\n");
}

void writeJobFile(const std::string& path, const Job& job) {
    // Paths are written relative to the folder the file goes to, which may differ from the one the
    // job was read from. The text is complete before writeWholeFile is called, so an error in
    // making it leaves an existing file alone.
    const std::string text = jobToml(job, std::filesystem::path(path).parent_path().string());
    writeWholeFile(path, text);
}

} // namespace korvex

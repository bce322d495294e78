// Job files: read with the strict TOML table reader, written key by key with comments.
#include "job/job_file.h"

#include "files/safe_file_writer.h"
#include "files/toml_table.h"

#include <charconv>
#include <cstring>
#include <filesystem>

namespace korvex {
namespace {

// A relative path in a job is relative to the job's folder.
std::string fromFolder(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.empty() || path.front() == '/')
        return path;
    return (std::filesystem::path(folder) / path).lexically_normal().string();
}

Point2 pointOf(const TomlTable& t, std::string_view key) {
    const toml::array& a = t.array(key);
    if (a.size() != 2)
        t.fail(t.node(key), t.name(key) + " must be [x, y], two numbers");
    return {t.numberOf(a[0], t.name(key) + "'s x"), t.numberOf(a[1], t.name(key) + "'s y")};
}

double numberOr(const TomlTable& t, std::string_view key, double otherwise) {
    return t.has(key) ? t.number(key) : otherwise;
}

JobProfile profileOf(const TomlTable& side, const std::string& folder, double& chord) {
    JobProfile p;
    p.file = fromFolder(folder, side.text("file"));
    chord = side.number("chord");
    if (side.has("layer"))
        p.layer = side.text("layer");
    if (side.has("near"))
        p.near = pointOf(side, "near");
    if (side.has("units"))
        p.units = side.choice<DrawingUnit>("units", {{"mm", DrawingUnit::Millimetres},
                                                     {"cm", DrawingUnit::Centimetres},
                                                     {"m", DrawingUnit::Metres},
                                                     {"in", DrawingUnit::Inches},
                                                     {"ft", DrawingUnit::Feet},
                                                     {"drawing", DrawingUnit::Millimetres}});
    return p;
}

Job jobFrom(const toml::table& root, std::string_view source, const std::string& folder) {
    const TomlTable top(
        root, "", source,
        {"machine", "root", "tip", "panel", "towers", "block", "cut", "material", "entry"});
    Job job;
    const std::string machine = top.text("machine");
    // A built-in name stays a name; anything else is a profile file beside the job.
    job.machine = machine.find('/') == std::string::npos && !machine.ends_with(".toml")
                      ? machine
                      : fromFolder(folder, machine);

    const std::vector<std::string_view> sideKeys{"file", "chord", "layer", "near", "units"};
    job.root = profileOf(TomlTable(top.table("root"), "root.", source, sideKeys), folder,
                         job.shape.rootChord);
    job.tip = profileOf(TomlTable(top.table("tip"), "tip.", source, sideKeys), folder,
                        job.shape.tipChord);

    const TomlTable panel(
        top.table("panel"), "panel.", source,
        {"span", "root_face", "root_tower", "x", "y", "sweep", "washout", "pivot", "tip_offset"});
    job.span = panel.number("span");
    job.rootFace = panel.number("root_face");
    job.rootTower = panel.choice<Tower>("root_tower", {{"G", Tower::G}, {"D", Tower::D}});
    job.position = {panel.number("x"), panel.number("y")};
    job.shape.sweep = numberOr(panel, "sweep", 0);
    job.shape.washoutDegrees = numberOr(panel, "washout", 0);
    job.shape.pivot = numberOr(panel, "pivot", 0.25);
    job.shape.tipOffset = numberOr(panel, "tip_offset", 0);

    const TomlTable towers(top.table("towers"), "towers.", source, {"g_tower"});
    job.gTower = towers.number("g_tower");

    const TomlTable block(top.table("block"), "block.", source,
                          {"d_face", "g_face", "front", "back", "bottom", "height"});
    job.block = {block.number("d_face"), block.number("g_face"), block.number("front"),
                 block.number("back"),   block.number("bottom"), block.number("height")};

    const TomlTable cut(top.table("cut"), "cut.", source,
                        {"speed", "speed_at", "tolerance", "corner"});
    job.speed = cut.number("speed");
    job.speedAt = cut.choice<SpeedFace>(
        "speed_at",
        {{"root", SpeedFace::Root}, {"tip", SpeedFace::Tip}, {"faster", SpeedFace::Faster}});
    job.tolerance = numberOr(cut, "tolerance", 0.01);
    job.cornerDegrees = numberOr(cut, "corner", 30);

    const TomlTable material(top.table("material"), "material.", source,
                             {"name", "kerf_a", "kerf_b"});
    if (material.has("name"))
        job.material = material.text("name");
    job.kerfA = material.number("kerf_a");
    job.kerfB = numberOr(material, "kerf_b", 0);

    const TomlTable entry(top.table("entry"), "entry.", source,
                          {"from", "safe_height", "root", "tip"});
    job.entryFrom =
        entry.choice<EntryFrom>("from", {{"above", EntryFrom::Above}, {"point", EntryFrom::Point}});
    if (job.entryFrom == EntryFrom::Above) {
        job.safeHeight = entry.number("safe_height");
    } else {
        job.entryRoot = pointOf(entry, "root");
        job.entryTip = pointOf(entry, "tip");
    }
    return job;
}

// Shortest text that reads back to the same double, always as a TOML float: the shortest text of
// a large whole number is its digits (1e20 is "100000000000000000000"), which TOML would read as
// an integer beyond 64 bits.
std::string tomlNumber(double value) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    std::string text(buf, end);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string tomlString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(1, '"');
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string pointToml(Point2 p) {
    return "[" + tomlNumber(p.x) + ", " + tomlNumber(p.y) + "]";
}

// Relative to the job's folder, as reading takes it, so the job and its profiles can move
// together; absolute where no relative path leads there.
std::string toFolder(const std::string& folder, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), error);
    const fs::path file = fs::absolute(path, error);
    if (error)
        return path;
    const fs::path relative = file.lexically_normal().lexically_relative(base.lexically_normal());
    return relative.empty() ? file.lexically_normal().string() : relative.string();
}

std::string sideToml(const char* name, const JobProfile& p, double chord,
                     const std::string& folder) {
    std::string t = std::string("\n[") + name + "]\n";
    t += "file = " + tomlString(toFolder(folder, p.file)) +
         "    # an airfoil table or a DXF drawing\n";
    t += "chord = " + tomlNumber(chord) + "\n";
    if (!p.layer.empty())
        t += "layer = " + tomlString(p.layer) + "    # DXF: only this layer\n";
    if (p.near)
        t += "near = " + pointToml(*p.near) + "    # DXF: the outline nearest this point\n";
    if (p.units != DrawingUnit::Header)
        t += "units = " + tomlString(std::string(drawingUnitName(p.units))) +
             "    # DXF: the unit of its numbers, over its header's\n";
    return t;
}

} // namespace

Job parseJob(std::string_view toml, std::string_view source, const std::string& folder) {
    const toml::table root = parseToml(toml, source);
    Job job = jobFrom(root, source, folder);
    try {
        checkJob(job);
    } catch (const JobValueError& e) {
        // Point at the value at fault, or at its table when it was left to its default.
        const toml::node_view<const toml::node> at = root.at_path(e.key());
        const std::string table = e.key().substr(0, e.key().find('.'));
        const toml::source_position position =
            at ? at.node()->source().begin
               : (root.contains(table) ? root.at_path(table).node()->source().begin
                                       : root.source().begin);
        throw Error(tomlPosition(source, position) + e.what());
    }
    return job;
}

Job readJob(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::string text;
    try {
        text = readTomlFile(path, kMaxJobFileSize, kJobFileTooLarge);
    } catch (const Error& e) {
        throw Error(path + ": " + e.message());
    }
    return parseJob(text, path, folder);
}

std::string jobToml(const Job& job, const std::string& folder) {
    const bool builtIn =
        job.machine.find('/') == std::string::npos && !job.machine.ends_with(".toml");
    std::string t = "# Korvex job: one wing panel cut from a block.\n"
                    "# Lengths in drawing units; positions along the wire from the D tower plane.\n"
                    "\nmachine = " +
                    tomlString(builtIn ? job.machine : toFolder(folder, job.machine)) +
                    "    # a built-in controller, or a machine profile file\n";
    t += sideToml("root", job.root, job.shape.rootChord, folder);
    t += sideToml("tip", job.tip, job.shape.tipChord, folder);

    t += "\n[panel]\n";
    t += "span = " + tomlNumber(job.span) + "\n";
    t += "root_face = " + tomlNumber(job.rootFace) + "    # position of the root face\n";
    t += "root_tower = " + tomlString(job.rootTower == Tower::G ? "G" : "D") +
         "    # the tower the root faces\n";
    t += "x = " + tomlNumber(job.position.x) + "    # where the root's leading edge sits\n";
    t += "y = " + tomlNumber(job.position.y) + "\n";
    t += "sweep = " + tomlNumber(job.shape.sweep) +
         "    # the tip's leading edge, aft of the root's\n";
    t += "washout = " + tomlNumber(job.shape.washoutDegrees) +
         "    # degrees, nose-down at the tip\n";
    t += "pivot = " + tomlNumber(job.shape.pivot) +
         "    # the twist's centre, fraction of the chord\n";
    t += "tip_offset = " + tomlNumber(job.shape.tipOffset) + "    # the tip raised (dihedral)\n";

    t += "\n[towers]\n";
    t += "g_tower = " + tomlNumber(job.gTower) + "    # position of the G tower plane\n";

    const JobBlock& b = job.block;
    t += "\n[block]\n";
    t += "d_face = " + tomlNumber(b.dFace) + "    # positions of its end faces\n";
    t += "g_face = " + tomlNumber(b.gFace) + "\n";
    t += "front = " + tomlNumber(b.front) + "    # x of its front and back\n";
    t += "back = " + tomlNumber(b.back) + "\n";
    t += "bottom = " + tomlNumber(b.bottom) + "\n";
    t += "height = " + tomlNumber(b.height) + "\n";

    t += "\n[cut]\n";
    t += "speed = " + tomlNumber(job.speed) + "    # drawing units per second\n";
    t += "speed_at = " +
         tomlString(job.speedAt == SpeedFace::Root  ? "root"
                    : job.speedAt == SpeedFace::Tip ? "tip"
                                                    : "faster") +
         "    # \"root\", \"tip\" or \"faster\"\n";
    t += "tolerance = " + tomlNumber(job.tolerance) + "\n";
    t +=
        "corner = " + tomlNumber(job.cornerDegrees) + "    # degrees: a sharper turn is a corner\n";

    t += "\n[material]\n";
    if (!job.material.empty())
        t += "name = " + tomlString(job.material) + "\n";
    t += "kerf_a = " + tomlNumber(job.kerfA) + "    # kerf = kerf_a + kerf_b / speed\n";
    t += "kerf_b = " + tomlNumber(job.kerfB) + "\n";

    t += "\n[entry]\n";
    if (job.entryFrom == EntryFrom::Above) {
        t += "from = \"above\"    # straight down above the trailing edge, or \"point\"\n";
        t += "safe_height = " + tomlNumber(job.safeHeight) + "\n";
    } else {
        t += "from = \"point\"    # from these points at each face, or \"above\"\n";
        t += "root = " + pointToml(job.entryRoot) + "\n";
        t += "tip = " + pointToml(job.entryTip) + "\n";
    }
    return t;
}

void writeJobFile(const std::string& path, const Job& job) {
    const std::string text = jobToml(job, std::filesystem::path(path).parent_path().string());
    SafeFileWriter file(path);
    std::memcpy(file.reserve(text.size()), text.data(), text.size());
    file.advance(text.size());
    file.commit();
}

} // namespace korvex

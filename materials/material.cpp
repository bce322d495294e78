// Material files: written key by key with comments, read back strictly.
#include "materials/material.h"

#include "files/toml_table.h"
#include "model/number_text.h"

#include <cctype>

namespace korvex {

namespace {

// `name = value    # comment`
std::string line(std::string_view name, const std::string& value, std::string_view comment) {
    // The comment column starts at character 24: `calibrated = true` has 17 characters, so 7
    // spaces follow. Text of 24 characters or more still gets one space before the `#`. With no
    // comment, the line ends at the value, without trailing spaces.
    std::string text = std::string(name) + " = " + value;
    if (!comment.empty()) {
        text.append(text.size() < 24 ? 24 - text.size() : 1, ' ');
        text += "# " + std::string(comment);
    }
    return text + "\n";
}

// Keys a and b are written for every fit. The rest is skipped only when all five other values are
// 0, as in the built-in material, and fitOf reads those missing keys back as 0.
std::string fitToml(const KerfFit& fit) {
    std::string t = "\n[fit]\n# kerf = kerf_a + kerf_b / speed, fitted by least squares on 1 / "
                    "speed to both faces of every strip\n";
    t += line("kerf_a", tomlNumber(fit.a), "mm: the wire and its melt skin");
    t += line("kerf_b", tomlNumber(fit.b), "mm²/s: the heat per length over the foam's density");
    // A starting value was never measured: it has no errors, R² or speeds to show.
    if (fit.aError == 0 && fit.bError == 0 && fit.r2 == 0 && fit.minSpeed == 0 && fit.maxSpeed == 0)
        return t;
    t += line("kerf_a_error", tomlNumber(fit.aError), "mm: standard errors of kerf_a and kerf_b");
    t += line("kerf_b_error", tomlNumber(fit.bError), "");
    t += line("r2", tomlNumber(fit.r2), "R²: 1 where every strip lies on the curve");
    t += line("min_speed", tomlNumber(fit.minSpeed), "mm/s: the speeds measured, between which");
    t += line("max_speed", tomlNumber(fit.maxSpeed), "the fit holds");
    // Warnings go out as TOML comments, so reading ignores them. parseMaterial gets them again
    // from completeFit, and storing them as a key would give them two sources.
    for (const std::string& warning : fit.warnings)
        t += "# Warning: " + warning + "\n";
    return t;
}

// No strips means no key at all, which measurementsOf reads back as an empty list. Each row ends
// with a comma, the last one too, which TOML allows in arrays.
std::string measurementsToml(const std::vector<KerfMeasurement>& ms) {
    if (ms.empty())
        return {};
    std::string t = "\n# One row a strip: its speed (mm/s), its width at the root and at the tip "
                    "(mm)\nmeasurements = [\n";
    for (const KerfMeasurement& m : ms)
        t += "  [" + tomlNumber(m.speed) + ", " + tomlNumber(m.root) + ", " + tomlNumber(m.tip) +
             "],\n";
    return t + "]\n";
}

// "2024-05-31": four digits, two, two, with a real month and day.
bool isDate(std::string_view text) {
    // The length is tested first, so that every fixed index below lies within the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // Positions 4 and 7 are left out because they hold the dashes. The cast matters where char is
    // signed: std::isdigit is undefined for negative values other than EOF, which bytes of UTF-8
    // text would give.
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    // Subtracting '0' gives a digit's value only because the loop above has refused everything
    // else: "05" becomes 0 * 10 + 5 = 5.
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    const int day = (text[8] - '0') * 10 + (text[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string optionalText(const TomlTable& t, std::string_view key) {
    return t.has(key) ? t.text(key) : std::string();
}

KerfFit fitOf(const TomlTable& t) {
    KerfFit fit;
    fit.a = t.nonNegative("kerf_a");
    fit.b = t.nonNegative("kerf_b");
    // An absent key reads as 0, the value fitToml takes as not measured. Changing this default
    // would stop a starting material from round-tripping.
    const auto optional = [&](std::string_view key) { return t.has(key) ? t.nonNegative(key) : 0; };
    fit.aError = optional("kerf_a_error");
    fit.bError = optional("kerf_b_error");
    // Read with number and not nonNegative, so a negative R² is not refused by that check.
    fit.r2 = t.has("r2") ? t.number("r2") : 0;
    fit.minSpeed = optional("min_speed");
    fit.maxSpeed = optional("max_speed");
    // Equal speeds pass, which also lets through a fit that gives neither key (0 and 0).
    if (fit.maxSpeed < fit.minSpeed)
        t.fail(t.node("max_speed"), t.name("max_speed") + " must be " + t.name("min_speed") +
                                        " or more, not " + numberText(fit.maxSpeed));
    return fit;
}

// Rows keep their file order, which completeFit's per-strip columns follow. An absent key is an
// empty list and no error.
std::vector<KerfMeasurement> measurementsOf(const TomlTable& top) {
    std::vector<KerfMeasurement> ms;
    if (!top.has("measurements"))
        return ms;
    std::size_t i = 0;
    for (const toml::node& row : top.array("measurements")) {
        // The counter goes up before use, so messages count rows from 1.
        const std::string what =
            top.name("measurements") + " row " + integerText(static_cast<std::int64_t>(++i));
        const toml::array* values = row.as_array();
        // as_array gives null for a row that is not an array, so that is tested before the size.
        // The indexing below relies on fail not returning.
        if (!values || values->size() != 3)
            top.fail(row, what + " must be [speed, root, tip], three numbers");
        KerfMeasurement m;
        m.speed = top.numberOf((*values)[0], what + "'s speed");
        m.root = top.numberOf((*values)[1], what + "'s root");
        m.tip = top.numberOf((*values)[2], what + "'s tip");
        // Written as a negated "all above 0" so that NaN, for which every comparison is false, is
        // refused along with zero and negatives.
        if (!(m.speed > 0 && m.root > 0 && m.tip > 0))
            top.fail(row, what + " must hold numbers above 0");
        // The strip's `line` stays 0, so messages call it "strip N" and a saved material compares
        // equal after reading.
        ms.push_back(m);
    }
    return ms;
}

} // namespace

// Density and wire diameter are written only where they are set, while foam, heat and date are
// written even when empty. parseMaterial therefore has to accept an empty date.
std::string materialToml(const Material& m) {
    std::string t = "# Korvex material: one foam cut at one heat setting, and the kerf measured "
                    "in it.\n";
    t += line("name", tomlString(m.name), "");
    t += line("foam", tomlString(m.foam), "the kind of foam");
    if (m.density)
        t += line("density", tomlNumber(*m.density), "kg/m3");
    if (m.wireDiameter)
        t += line("wire_diameter", tomlNumber(*m.wireDiameter), "mm");
    t += line("heat", tomlString(m.heat), "the heat setting, as the controller shows it");
    t += line("date", tomlString(m.date), "YYYY-MM-DD: when the strips were cut");
    t += line("width", tomlNumber(m.width), "mm: the strips' programmed width");
    t += line("calibrated", m.calibrated ? "true" : "false",
              "false: a starting value nobody measured");
    // The measurements' key before the [fit] table, which would otherwise hold it.
    t += measurementsToml(m.measurements);
    return m.fit ? t + fitToml(*m.fit) : t;
}

Material parseMaterial(std::string_view text, std::string_view source) {
    const toml::table root = parseToml(text, source);
    // These names match the keys materialToml writes. A key added to the writer belongs here too,
    // and in the reading code below.
    const TomlTable top(root, "", source,
                        {"name", "foam", "density", "wire_diameter", "heat", "date", "width",
                         "calibrated", "fit", "measurements"});
    Material m;
    m.name = top.text("name");
    m.foam = optionalText(top, "foam");
    if (top.has("density"))
        m.density = top.positive("density");
    if (top.has("wire_diameter"))
        m.wireDiameter = top.positive("wire_diameter");
    m.heat = optionalText(top, "heat");
    m.date = optionalText(top, "date");
    if (!m.date.empty() && !isDate(m.date))
        top.fail(top.node("date"),
                 top.name("date") + " must be a date YYYY-MM-DD, not " + inQuotes(m.date));
    // Without this key the member's default stands: kDefaultStripWidth here, and true for
    // `calibrated` below.
    if (top.has("width"))
        m.width = top.positive("width");
    if (top.has("calibrated"))
        m.calibrated = top.boolean("calibrated");
    m.measurements = measurementsOf(top);
    if (top.has("fit")) {
        const TomlTable fit(
            top.table("fit"), "fit.", source,
            {"kerf_a", "kerf_b", "kerf_a_error", "kerf_b_error", "r2", "min_speed", "max_speed"});
        m.fit = fitOf(fit);
        // This comes last because it needs the strips and the programmed width, both read above,
        // besides a and b.
        completeFit(*m.fit, m.measurements, m.width);
    }
    return m;
}

Material readMaterial(const std::string& path) {
    std::string text;
    try {
        // Only the reading is inside the try, because parseMaterial gets the path as its source.
        // Catching by non-const reference lets the bare throw pass on the same error with the file
        // added.
        text = readTomlFile(path, kMaxMaterialFileSize, kMaterialFileTooLarge);
    } catch (Error& e) {
        e.withPlace({.file = path});
        throw;
    }
    return parseMaterial(text, path);
}

std::string materialLabel(const Material& m) {
    return m.calibrated ? m.name : m.name + " (uncalibrated)";
}

bool hasSpeedRange(const Material& m) {
    // The comparison is strict: a fit with both speeds at 3 has no range, nor has one whose speeds
    // were absent and read as 0.
    return m.fit && m.fit->minSpeed > 0 && m.fit->maxSpeed > m.fit->minSpeed;
}

} // namespace korvex

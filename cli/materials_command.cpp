// korvex-cli materials: the library of materials, and one material's file.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/toml_table.h"
#include "materials/material_library.h"
#include "model/error.h"
#include "model/number_text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvex::cli {

namespace {

// "kerf_a 0.4123, kerf_b 1.19, 1 to 6 mm/s, EPS": what a list shows of a material.
std::string detailsOf(const korvex::Material& m) {
    std::string text;
    // A material without a fit has no coefficients or speeds, so m.fit is dereferenced only inside
    // this branch.
    if (m.fit) {
        text = "kerf_a " + korvex::fixedText(m.fit->a, 4) + ", kerf_b " +
               korvex::fixedText(m.fit->b, 4);
        // The speed range is optional within a fit; without one the text runs from kerf_b straight
        // to the foam.
        if (korvex::hasSpeedRange(m))
            text += ", " + korvex::numberText(m.fit->minSpeed) + " to " +
                    korvex::numberText(m.fit->maxSpeed) + " mm/s";
    } else {
        text = "no fit";
    }
    // Foam and date bring their own comma and are left out when empty: no fit, foam EPS and no
    // date gives "no fit, EPS".
    if (!m.foam.empty())
        text += ", " + m.foam;
    if (!m.date.empty())
        text += ", " + m.date;
    return text;
}

// Each material's label and what it holds, the details in one column.
void listAll() {
    const std::vector<korvex::Material> materials = korvex::listMaterials();
    std::size_t width = 0;
    for (const korvex::Material& m : materials)
        width = std::max(width, korvex::materialLabel(m).size());
    std::string out;
    for (const korvex::Material& m : materials) {
        const std::string label = korvex::materialLabel(m);
        // The width is the maximum over this same list, so the unsigned subtraction cannot wrap.
        // With a width of 10, a label of 6 characters is followed by 6 spaces.
        out += label + std::string(width - label.size() + 2, ' ') + detailsOf(m) + "\n";
    }
    writeOut(out);
}

} // namespace

int runMaterials(CommandArgs argv) {
    CommandOptions options(commandNamed("materials"));
    options.parse(argv);
    options.rejectUnknown();
    if (options.files().size() > 1)
        throw UsageError{"materials takes one material's name at most"};
    if (options.files().empty()) {
        listAll();
        return 0;
    }
    const std::string& name = options.files()[0];
    const std::optional<korvex::Material> found = korvex::findMaterial(name);
    // An unknown material is an Error and not a UsageError, so main prints the message and exits
    // with 1, without the usage text that goes with status 2.
    if (!found)
        throw korvex::Error("No material " + korvex::inQuotes(name) + " in the library (" +
                            korvex::materialFolder() + ")");
    writeOut(korvex::materialToml(*found));
    return 0;
}

} // namespace korvex::cli

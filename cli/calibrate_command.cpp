// korvex-cli calibrate: a material fitted from the widths of a calibration cut's strips.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "job/job_file.h"
#include "materials/kerf_fit.h"
#include "materials/material.h"
#include "materials/material_library.h"
#include "model/number_text.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korvex::cli {

namespace {

// --fit: the measurements read, fitted, printed (TOML on standard output, the fit's table on
// standard error) and, with --save, stored in the library.
int fitMeasurements(const std::string& path, double width, const std::string& saveAs) {
    const std::vector<korvex::KerfMeasurement> read = korvex::readMeasurements(path);
    korvex::KerfFit fit;
    onFile(path, [&] { fit = korvex::fitKerf(read, width); });
    // Our own words and numbers only: nothing of the file's bytes reaches the terminal.
    std::string table = korvex::kerfFitTable(fit, read, width);
    table.pop_back();
    printLine(stderr, table);
    korvex::Material material;
    material.name = saveAs.empty() ? std::filesystem::path(path).stem().string() : saveAs;
    material.date = today();
    material.width = width;
    // A material's strips are its own, not lines of this file.
    for (korvex::KerfMeasurement m : read) {
        m.line = 0;
        material.measurements.push_back(m);
    }
    material.fit = korvex::fitKerf(material.measurements, width);
    if (!saveAs.empty())
        korvex::saveMaterial(material);
    writeOut(korvex::materialToml(material));
    return 0;
}

} // namespace

int runCalibrate(CommandArgs argv) {
    std::string fitPath, widthText, saveAs, machine = "grbl-mega-5x";
    bool fresh = false;
    CommandOptions options(commandNamed("calibrate"));
    options.flag("--new", fresh);
    const CLI::Option* machineGiven = options.value("--machine", machine);
    const CLI::Option* fit = options.value("--fit", fitPath);
    const CLI::Option* width = options.value("--width", widthText);
    const CLI::Option* save = options.value("--save", saveAs);
    options.parse(argv);
    options.rejectUnknown();
    if (!options.files().empty())
        throw UsageError{"calibrate takes its measurement file after --fit"};
    // The two halves of one command: the cut, and its measuring.
    if (fresh) {
        if (fit->count() > 0 || width->count() > 0 || save->count() > 0)
            throw UsageError{"calibrate --new prints a calibration job and takes only --machine"};
        machineFor(machine); // a machine that does not exist is refused before anything prints
        writeOut(korvex::calibrationJobText(machine));
        return 0;
    }
    if (machineGiven->count() > 0)
        throw UsageError{"--machine goes with calibrate --new"};
    if (fit->count() == 0)
        throw UsageError{"calibrate needs --new or --fit MEASUREMENTS.csv"};
    if (save->count() > 0) {
        const std::string why = korvex::unsafeNameReason(saveAs);
        if (!why.empty())
            throw UsageError{"--save " + saveAs + ": a material's name " + why};
    }
    return fitMeasurements(fitPath, numberOption(width, widthText, korvex::kDefaultStripWidth),
                           saveAs);
}

} // namespace korvex::cli

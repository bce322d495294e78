// Profile import: read the G and D files (any DXF text, or airfoil .dat), choose the outline,
// normalise, pair and time them into a toolpath. The one step korvex-cli and the window share.
#pragma once

#include "files/dxf_drawing.h"
#include "files/dxf_import.h"
#include "geometry/pairing.h"
#include "model/vertex.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvex {

struct ProfileImportOptions {
    double chordG = 0;       // airfoils: scale to this chord (drawing units); 0 keeps the file's
    double chordD = 0;       // 0: the same as chordG
    double tolerance = 0.01; // flattening curves, drawing units
    double minStep = kDefaultMinStep; // pairing: see PairingOptions
    double joinTolerance = 0.01;      // loose DXF entities closer than this are joined
    double cornerDegrees = 30;
    std::vector<std::pair<Point2, Point2>> pins;
    double speed = 2; // drawing units per second
    StepTiming timing = StepTiming::G;
    std::string layer;                       // DXF: only this layer ("" all)
    DrawingUnit units = DrawingUnit::Header; // DXF: the unit its numbers are in
    std::optional<Point2> nearG; // DXF with several outlines: the one nearest this point
    std::optional<Point2> nearD;
    std::optional<Point2> start; // outlines: start at the point nearest this (default rightmost)
    // How a drawing of several outlines tells the operator to choose one, in the words of
    // wherever the choice is made.
    std::string chooseOutline = "--layer NAME or a point near it";
};

// What was read and made, for the operator.
struct ProfileSideReport {
    std::string format;         // "DXF", "Selig", "Lednicer" or "NACA"
    std::string units;          // DXF: the unit applied and why ("inches by $INSUNITS, ×25.4")
    std::string unitWarning;    // DXF: the header's unit makes an implausible size ("" if fine):
                                // "200000 mm wide: is the unit right?"
    std::string plausibleUnit;  // with a warning, the first unit that makes the size plausible
                                // ("mm"), or ""
    std::size_t entities = 0;   // DXF entities used
    std::size_t paths = 0;      // outlines they chained into, degenerate pieces left out
    std::size_t degenerate = 0; // pieces that are no shape: points, zero-length lines, slivers
    std::size_t points = 0;     // points of the chosen outline before pairing
    double width = 0;           // the outline's extent as read (and scaled to its chord)
    double height = 0;
    bool airfoil = false; // an airfoil's features known: its trailing and leading edge
};

// One profile file read into its outline: a drawing's outline chosen by options.layer and `near`
// (pieces that are no shape dropped), in options.units; normalised with options.start; an
// outline starting at a sharp trailing edge taken for an airfoil; an airfoil table scaled to
// `chord` (0 keeps the file's). A `path` that names a NACA section ("naca:2412", see
// profiles/naca_section.h) is no file: the section is made, in chord units as a table holds it.
struct ProfileRead {
    Profile profile;
    ProfileSideReport report;
};

// Throws Error naming the file `path` (or the section, "naca:24x2: ...").
ProfileRead readProfile(const std::string& path, double chord, const ProfileImportOptions& options,
                        std::optional<Point2> near);

struct ProfileImport {
    std::string gPath;
    std::string dPath; // the G file's when D is a copy of G
    TVertexArray toolpath;
    PairedProfiles paired;
    ProfileSideReport g;
    ProfileSideReport d;
    std::string speed; // importSpeedText of its options, for the header of a program made of it
};

// "2 mm/s at XG", "2 mm/s at XD", "2 mm/s at the faster of XG and XD": an import's speed and
// where it is measured, as a program's header names them.
std::string importSpeedText(double speed, StepTiming timing);
// The same for XG DXF's timing reference; nothing for none, whose steps are not timed.
std::string importSpeedText(double speed, TimingReference reference);

// What each number of the import may be: a chord 0 or more up to the largest length, a
// tolerance above 0, a minimum step 0 or more, a corner between 0 and 180 degrees, a speed from
// the slowest to the fastest (model/size_limits.h), a point within the largest coordinate.
enum class ImportNumber { Chord, Tolerance, MinStep, Corner, Speed, Coordinate };

// `value`, or Error "LABEL: must be above 0, not -1" (or "0 or more", "between 0 and 180
// degrees", "at most 1000000", ...): the one check of the dialog's fields and korvex-cli's
// options.
double checkedImportNumber(double value, ImportNumber kind, std::string_view label);

// Every number of `options` checked as above, each named as what it is: importProfiles refuses
// them so before it reads a file.
void checkImportOptions(const ProfileImportOptions& options);

// What the reports say of a drawn outline that is taken for no airfoil.
inline constexpr const char* kNotAnAirfoil = "not an airfoil (no sharp trailing edge)";

// "DXF, inches by $INSUNITS, ×25.4", "Selig": what a side was read from, for reports.
std::string profileSourceText(const ProfileSideReport& report);

// Reads `gPath` and `dPath` (empty: D is a copy of G) and pairs them. Throws Error, naming the
// file where one is at fault; nothing outside is changed.
ProfileImport importProfiles(const std::string& gPath, const std::string& dPath,
                             const ProfileImportOptions& options);

// How the operator chooses a drawing's unit, in the words of the edge that shows a report, given
// the unit that would make the size plausible ("" for none): the window's field by default,
// korvex-cli its option.
using UnitAdvice = std::string (*)(std::string_view plausibleUnit);
std::string chooseUnitInForm(std::string_view plausibleUnit);

// The warning with its advice: "200000 mm wide: is the unit right? Choose it with the drawing's
// units"; "" when there is none.
std::string unitWarningText(const ProfileSideReport& report, UnitAdvice advice);

// The lines korvex-cli prints and the window shows.
std::string profileImportReport(const ProfileImport& result, UnitAdvice advice = chooseUnitInForm);

} // namespace korvex

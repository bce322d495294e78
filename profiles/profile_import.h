// Profile import: read the G and D files (any DXF text, or airfoil .dat), choose the outline,
// normalise, pair and time them into a toolpath. The one step korvex-cli and the window share.
#pragma once

#include "geometry/pairing.h"
#include "model/vertex.h"

#include <cstddef>
#include <optional>
#include <string>

namespace korvex {

struct ProfileImportOptions {
    double chordG = 0;       // airfoils: scale to this chord (drawing units); 0 keeps the file's
    double chordD = 0;       // 0: the same as chordG
    double tolerance = 0.01; // flattening and resampling, drawing units
    double joinTolerance = 0.01; // loose DXF entities closer than this are joined
    double cornerDegrees = 30;
    std::vector<std::pair<Point2, Point2>> pins;
    double speed = 2; // drawing units per second
    StepTiming timing = StepTiming::G;
    std::string layer;           // DXF: only this layer ("" all)
    std::optional<Point2> nearG; // DXF with several outlines: the one nearest this point
    std::optional<Point2> nearD;
    std::optional<Point2> start; // outlines: start at the point nearest this (default rightmost)
};

// What was read and made, for the operator.
struct ProfileSideReport {
    std::string format;       // "DXF", "Selig" or "Lednicer"
    std::size_t entities = 0; // DXF entities used
    std::size_t paths = 0;    // paths they chained into
    std::size_t points = 0;   // points of the chosen outline before pairing
};

// One profile file read into its outline: an airfoil scaled to `chord` (0 keeps the file's), a
// drawing's outline chosen by options.layer and `near`; normalised with options.start.
struct ProfileRead {
    Profile profile;
    ProfileSideReport report;
};

// Throws Error prefixed with "PATH: ".
ProfileRead readProfile(const std::string& path, double chord, const ProfileImportOptions& options,
                        std::optional<Point2> near);

struct ProfileImport {
    std::string gPath;
    std::string dPath; // the G file's when D is a copy of G
    TVertexArray toolpath;
    PairedProfiles paired;
    ProfileSideReport g;
    ProfileSideReport d;
};

// Reads `gPath` and `dPath` (empty: D is a copy of G) and pairs them. Throws Error, naming the
// file where one is at fault; nothing outside is changed.
ProfileImport importProfiles(const std::string& gPath, const std::string& dPath,
                             const ProfileImportOptions& options);

// The lines korvex-cli prints and the window shows.
std::string profileImportReport(const ProfileImport& result);

} // namespace korvex

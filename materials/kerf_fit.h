// The kerf a foam melts, fitted from strips cut at several speeds: kerf = a + b / speed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// One strip of a calibration cut: the speed it was cut at (mm/s) and its width measured at the
// root and tip faces (mm). `line` is its line in the measurement file, 0 where it came from
// elsewhere (a table in the window, a material file): messages then name it "strip N".
struct KerfMeasurement {
    double speed = 0;
    double root = 0;
    double tip = 0;
    std::size_t line = 0;

    bool operator==(const KerfMeasurement&) const = default;
};

// A measurement file: a header line `speed,root,tip`, then one row of three numbers a strip.
// Blank lines and `#` comments (whole lines or after a row) are skipped. Errors read
// "SOURCE: line N: what is wrong" (no "SOURCE: " where it is empty).
std::vector<KerfMeasurement> parseMeasurements(std::string_view csv, std::string_view source);
std::vector<KerfMeasurement> readMeasurements(const std::string& path);

struct KerfFit {
    double a = 0; // mm: the wire and its melt skin
    double b = 0; // mm²/s: the heat per length over the foam's density
    double r2 = 0;
    double aError = 0; // standard errors of a and b
    double bError = 0;
    // Per strip, in the measurements' order: width less mean(root, tip), a + b / speed, and
    // the first less the second.
    std::vector<double> kerf, predicted, residuals;
    double minSpeed = 0; // the speeds measured: the model holds between them
    double maxSpeed = 0;
    std::vector<std::string> warnings;

    bool operator==(const KerfFit&) const = default;
};

inline constexpr double kDefaultStripWidth = 10; // mm, as the calibration cut programs it
// Root and tip of one strip differing by more than this show the wire leaning or sagging.
inline constexpr double kMostRootTipDifference = 0.1; // mm
// A caliper reads foam to about ±0.05 mm under light pressure: a strip measured wider than
// programmed by more than twice that is no slip but a wrong width or a wrong row.
inline constexpr double kMeasuringSlip = 0.1; // mm

// Fits kerf = a + b / speed to the strips cut `width` wide. Throws Error in plain words for
// fewer than three distinct speeds, a speed or width not above 0, a measured width not above 0
// or above `width` by more than kMeasuringSlip, and a fit whose a or b comes out below zero.
// Warns (KerfFit::warnings) of root and tip differing by more than kMostRootTipDifference and of
// a face whose residual is far larger than the rest.
KerfFit fitKerf(const std::vector<KerfMeasurement>& measurements,
                double width = kDefaultStripWidth);

// The fit's per-strip columns and warnings from its a and b: what fitKerf fills in after
// solving, and what a material file's reader rebuilds from the stored a and b.
void completeFit(KerfFit& fit, const std::vector<KerfMeasurement>& measurements, double width);

// The table korvex-cli prints and the window shows: a and b with their errors, R², then each
// strip's speed, measured kerf at root and tip, predicted kerf and residual; the warnings last.
std::string kerfFitTable(const KerfFit& fit, const std::vector<KerfMeasurement>& measurements,
                         double width);

} // namespace korvex

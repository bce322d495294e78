// Measurement files read on the line reader, and the least-squares fit of a + b / speed.
#include "materials/kerf_fit.h"

#include "files/line_reader.h"
#include "files/toml_table.h"
#include "model/error.h"
#include "model/failure.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace korvex {

namespace {

// Longest line kept for a message; a row of three numbers is far shorter.
constexpr std::size_t kLineKept = 200;
// A calibration cut has a handful of strips; this bounds a file that is no measurement file.
constexpr std::size_t kMostRows = 10'000;

std::string lineWord(std::size_t number) {
    return "line " + integerText(static_cast<std::int64_t>(number));
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// The fields of a row between its commas, each trimmed.
std::vector<std::string_view> fieldsOf(std::string_view row) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = row.find(',');
        fields.push_back(trimmed(row.substr(0, comma)));
        if (comma == std::string_view::npos)
            return fields;
        row.remove_prefix(comma + 1);
    }
}

double fieldNumber(std::string_view field, std::string_view name, std::size_t line) {
    // A comma separates the fields, so no number of one holds a thousands separator.
    double value = 0;
    try {
        value = readNumber(field, ',');
    } catch (const Error& e) {
        throw Error(lineWord(line) + ": " + std::string(name) + ": " + e.reason());
    }
    if (!std::isfinite(value))
        throw Error(lineWord(line) + ": " + std::string(name) + " must be a finite number, not " +
                    inQuotes(field));
    return value;
}

std::vector<KerfMeasurement> measurementsOf(LineReader& lines) {
    std::vector<KerfMeasurement> rows;
    bool header = false;
    std::size_t number = 0;
    while (!lines.atEnd()) {
        ++number;
        std::string text(lines.readLine());
        bool cut = false;
        while (lines.lineContinues()) {
            const std::string_view more = lines.readMore();
            cut = true;
            if (text.size() < kLineKept)
                text.append(more.substr(0, kLineKept - text.size()));
        }
        if (cut || text.size() > kLineKept)
            throw Error(lineWord(number) + ": too long for a row of speed, root and tip");
        const std::string_view row = trimmed(std::string_view(text).substr(0, text.find('#')));
        if (row.empty())
            continue;
        const std::vector<std::string_view> fields = fieldsOf(row);
        if (!header) {
            if (fields.size() != 3 || fields[0] != "speed" || fields[1] != "root" ||
                fields[2] != "tip")
                throw Error(lineWord(number) + ": the header must be \"speed,root,tip\", not " +
                            inQuotes(row));
            header = true;
            continue;
        }
        if (fields.size() != 3)
            throw Error(
                lineWord(number) + ": " + integerText(static_cast<std::int64_t>(fields.size())) +
                (fields.size() == 1 ? " value" : " values") + ", not the 3 of speed, root and tip");
        if (rows.size() == kMostRows)
            throw Error(lineWord(number) + ": more than " +
                        integerText(static_cast<std::int64_t>(kMostRows)) +
                        " strips, too many for a calibration cut");
        rows.push_back({fieldNumber(fields[0], "speed", number),
                        fieldNumber(fields[1], "root", number),
                        fieldNumber(fields[2], "tip", number), number});
    }
    if (!header)
        throw Error("no header line \"speed,root,tip\"");
    if (rows.empty())
        throw Error("no strips after the header line");
    return rows;
}

// "line 4" from a file, "strip 3" from a table.
std::string stripName(const KerfMeasurement& m, std::size_t index) {
    return m.line > 0 ? lineWord(m.line)
                      : "strip " + integerText(static_cast<std::int64_t>(index + 1));
}

std::string mm(double value) {
    return fixedText(value, 3) + " mm";
}

// The refusals of values no calibration cut gives, before anything is fitted.
void checkValues(const std::vector<KerfMeasurement>& ms, double width) {
    if (!(width > 0) || !std::isfinite(width))
        throw Error("The programmed width must be above 0 mm, not " + numberText(width));
    for (std::size_t i = 0; i < ms.size(); ++i) {
        const KerfMeasurement& m = ms[i];
        const std::string at = stripName(m, i) + ": ";
        if (!(m.speed > 0) || !std::isfinite(m.speed))
            throw Error(at + "the speed must be above 0 mm/s, not " + numberText(m.speed));
        for (const auto& [face, value] : {std::pair{"root", m.root}, std::pair{"tip", m.tip}}) {
            if (!(value > 0) || !std::isfinite(value))
                throw Error(at + "the " + face + " width must be above 0 mm, not " +
                            numberText(value));
            if (value > width + kMeasuringSlip)
                throw Error(at + "the " + face + " width " + numberText(value) +
                            " mm is wider than the " + numberText(width) +
                            " mm programmed by more than a measuring slip (" +
                            numberText(kMeasuringSlip) +
                            " mm): the wire cannot add foam; check the width and the row");
        }
    }
    std::set<double> speeds;
    for (const KerfMeasurement& m : ms)
        speeds.insert(m.speed);
    if (speeds.size() < 3)
        throw Error("A fit needs strips cut at three different speeds at least, not " +
                    integerText(static_cast<std::int64_t>(speeds.size())) +
                    ": a and b cannot be told apart from noise with fewer");
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A residual this many times the median absolute one, and above kSlipResidual, stands out of
// the rest: the median is not moved by the one slip itself, as the mean or the standard
// deviation would be, and the floor keeps a clean fit's hundredths from being called slips.
constexpr double kSlipFactor = 3;
constexpr double kSlipResidual = 0.05; // mm

} // namespace

std::vector<KerfMeasurement> parseMeasurements(std::string_view csv, std::string_view source) {
    LineReader lines = LineReader::fromMemory(csv);
    try {
        return measurementsOf(lines);
    } catch (Error& e) {
        if (!source.empty())
            e.withPlace({.file = std::string(source)});
        throw;
    }
}

std::vector<KerfMeasurement> readMeasurements(const std::string& path) {
    return withPlace({.file = path}, [&] {
        LineReader lines(path);
        return measurementsOf(lines);
    });
}

void completeFit(KerfFit& fit, const std::vector<KerfMeasurement>& ms, double width) {
    fit.kerf.clear();
    fit.predicted.clear();
    fit.residuals.clear();
    fit.warnings.clear();
    std::vector<double> faceResiduals;
    for (const KerfMeasurement& m : ms) {
        const double predicted = fit.a + fit.b / m.speed;
        fit.kerf.push_back(width - (m.root + m.tip) / 2);
        fit.predicted.push_back(predicted);
        fit.residuals.push_back(fit.kerf.back() - predicted);
        faceResiduals.push_back(width - m.root - predicted);
        faceResiduals.push_back(width - m.tip - predicted);
    }
    for (std::size_t i = 0; i < ms.size(); ++i) {
        const double difference = std::fabs(ms[i].root - ms[i].tip);
        // A hair over the limit from rounding the typed widths is no lean.
        if (difference > kMostRootTipDifference + 1e-9)
            fit.warnings.push_back(stripName(ms[i], i) + " (" + numberText(ms[i].speed) +
                                   " mm/s): root and tip differ by " + mm(difference) +
                                   ", more than " + numberText(kMostRootTipDifference) +
                                   " mm: wire tension or lean");
    }
    std::vector<double> sizes;
    for (const double r : faceResiduals)
        sizes.push_back(std::fabs(r));
    if (sizes.empty())
        return;
    const double typical = median(sizes);
    for (std::size_t j = 0; j < faceResiduals.size(); ++j) {
        if (!(sizes[j] > kSlipFactor * typical && sizes[j] > kSlipResidual))
            continue;
        const std::size_t i = j / 2;
        fit.warnings.push_back(stripName(ms[i], i) + " (" + numberText(ms[i].speed) +
                               " mm/s): the " + (j % 2 ? "tip" : "root") + "'s residual " +
                               mm(faceResiduals[j]) + " is far larger than the rest (median " +
                               mm(typical) + "): a measuring slip?");
    }
}

KerfFit fitKerf(const std::vector<KerfMeasurement>& ms, double width) {
    checkValues(ms, width);
    // Both faces of every strip are observations of equal weight: each is one caliper reading
    // of the same accuracy whatever the speed, so the kerf's scatter is the same at every 1/v
    // and plain least squares on x = 1/v is the best linear fit. Two faces count twice, as two
    // readings; their difference is the lean warned of, not a reason to weigh a strip less.
    std::vector<double> x, y;
    for (const KerfMeasurement& m : ms)
        for (const double face : {m.root, m.tip}) {
            x.push_back(1 / m.speed);
            y.push_back(width - face);
        }
    const double n = static_cast<double>(x.size());
    double xMean = 0, yMean = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        xMean += x[i] / n;
        yMean += y[i] / n;
    }
    double sxx = 0, sxy = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - xMean) * (x[i] - xMean);
        sxy += (x[i] - xMean) * (y[i] - yMean);
        syy += (y[i] - yMean) * (y[i] - yMean);
    }
    KerfFit fit;
    fit.b = sxy / sxx;
    fit.a = yMean - fit.b * xMean;
    // Exact data of a or b 0 comes out a rounding error either side of it.
    constexpr double kRounding = 1e-9;
    if (fit.a < -kRounding)
        throw Error("The fit's a (the kerf at any speed) comes out below zero, " + mm(fit.a) +
                    ": the kerf shrinks too fast as the wire slows for a + b / speed; check the "
                    "widths and the speeds");
    if (fit.b < -kRounding)
        throw Error("The fit's b comes out below zero, " + fixedText(fit.b, 3) +
                    " mm²/s: the kerf grows with speed, which a hot wire's does not; check "
                    "the widths and the speeds");
    fit.a = std::max(fit.a, 0.0);
    fit.b = std::max(fit.b, 0.0);
    double ssr = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double r = y[i] - fit.a - fit.b * x[i];
        ssr += r * r;
    }
    fit.r2 = syy > 0 ? 1 - ssr / syy : 1;
    const double s2 = ssr / (n - 2);
    fit.bError = std::sqrt(s2 / sxx);
    fit.aError = std::sqrt(s2 * (1 / n + xMean * xMean / sxx));
    fit.minSpeed = fit.maxSpeed = ms.front().speed;
    for (const KerfMeasurement& m : ms) {
        fit.minSpeed = std::min(fit.minSpeed, m.speed);
        fit.maxSpeed = std::max(fit.maxSpeed, m.speed);
    }
    completeFit(fit, ms, width);
    return fit;
}

std::string kerfFitTable(const KerfFit& fit, const std::vector<KerfMeasurement>& ms, double width) {
    std::string t = "kerf = a + b / speed, strips " + numberText(width) + " mm wide\n";
    t += "a = " + fixedText(fit.a, 4) + " ± " + fixedText(fit.aError, 4) + " mm\n";
    t += "b = " + fixedText(fit.b, 4) + " ± " + fixedText(fit.bError, 4) + " mm²/s\n";
    t += "R² = " + fixedText(fit.r2, 4) + "\n";
    t += "speed (mm/s)  kerf root  kerf tip  predicted  residual\n";
    const auto column = [](const std::string& text, std::size_t width) {
        return std::string(text.size() < width ? width - text.size() : 1, ' ') + text;
    };
    for (std::size_t i = 0; i < ms.size() && i < fit.predicted.size(); ++i) {
        t += column(numberText(ms[i].speed), 12) + column(fixedText(width - ms[i].root, 3), 11) +
             column(fixedText(width - ms[i].tip, 3), 10) +
             column(fixedText(fit.predicted[i], 3), 11) +
             column(fixedText(fit.residuals[i], 3), 10) + "\n";
    }
    for (const std::string& warning : fit.warnings)
        t += "Warning: " + warning + "\n";
    return t;
}

} // namespace korvex

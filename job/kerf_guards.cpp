// What a plan does against its material's measurements: face speeds outside the measured range,
// dwells and slow-downs in the foam that the kerf model says widen the kerf too far.
#include "job/job_plan.h"

#include "files/toml_table.h"
#include "model/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvex {

namespace {

// A face's designed speed this close to a measured end is at it: the speeds come back from the
// projected toolpath with rounding.
constexpr double kSpeedRounding = 1e-6;

struct Face {
    const char* name; // "root", "tip", "G", "D"
    double position;
};

// How far a face at `position` along the wire moves over step i: the wire is straight from the
// D tower plane (0) to the G tower plane.
double faceMove(const TVertexArray& path, std::size_t i, double position, double gTower) {
    const double t = position / gTower;
    const TVertex& a = path[i - 1];
    const TVertex& b = path[i];
    const double dx = (b.XD - a.XD) + ((b.XG - a.XG) - (b.XD - a.XD)) * t;
    const double dy = (b.YD - a.YD) + ((b.YG - a.YG) - (b.YD - a.YD)) * t;
    return std::hypot(dx, dy);
}

std::string speedsText(double slowest, double fastest) {
    return fixedText(slowest, 2) + " to " + fixedText(fastest, 2) + " mm/s";
}

void speedGuard(const PartPlan& part, const Face& face, const Job& job, const KerfFit& fit,
                const std::string& material, const TVertexArray& designed,
                std::vector<std::string>& out) {
    double slowest = 0, fastest = 0;
    bool any = false;
    for (std::size_t i = part.cutFirst + 1; i <= part.cutLast && i < designed.size(); ++i) {
        const double move = faceMove(designed, i, face.position, job.setup.gTower);
        if (!(designed[i].T > 0) || move < kShortestMove)
            continue;
        const double speed = move / designed[i].T;
        slowest = any ? std::min(slowest, speed) : speed;
        fastest = any ? std::max(fastest, speed) : speed;
        any = true;
    }
    if (!any || (slowest >= fit.minSpeed * (1 - kSpeedRounding) &&
                 fastest <= fit.maxSpeed * (1 + kSpeedRounding)))
        return;
    out.push_back(part.title + ": the " + face.name + " face's speeds " +
                  speedsText(slowest, fastest) + " reach outside the " +
                  speedsText(fit.minSpeed, fit.maxSpeed) + " " + material +
                  " was measured at: its kerf there is a guess");
}

// Dwells and slow-downs of the cut's moves, the kept times against the designed ones.
void wideningGuard(const PartPlan& part, const Face (&faces)[2], const JobPlan& plan,
                   const Job& job, const TVertexArray& designed, std::vector<std::string>& out) {
    std::size_t dwells = 0, firstDwell = 0, widened = 0, worstStep = 0;
    double worst = 0;
    const char* worstFace = "";
    const TVertexArray& kept = plan.toolpath;
    for (std::size_t i = part.cutFirst + 1; i <= part.cutLast && i < kept.size(); ++i) {
        const double moves[2] = {faceMove(kept, i, faces[0].position, job.setup.gTower),
                                 faceMove(kept, i, faces[1].position, job.setup.gTower)};
        if (kept[i].T > 0 && moves[0] < kShortestMove && moves[1] < kShortestMove) {
            if (dwells++ == 0)
                firstDwell = i;
            continue;
        }
        const double added = kept[i].T - designed[i].T;
        if (!(added > 0))
            continue;
        double most = 0;
        for (int f = 0; f < 2; ++f) {
            if (moves[f] < kShortestMove)
                continue;
            // b / v_kept - b / v_designed, each v the face's move over the step's time.
            const double wider = job.setup.kerfB * added / moves[f];
            most = std::max(most, wider);
            if (wider > worst) {
                worst = wider;
                worstStep = i;
                worstFace = faces[f].name;
            }
        }
        if (most > kMostKerfWidening)
            ++widened;
    }
    if (dwells > 0)
        out.push_back(part.title + ": " + integerText(static_cast<std::int64_t>(dwells)) +
                      (dwells == 1 ? " dwell" : " dwells") + " in the foam, the first at step " +
                      integerText(static_cast<std::int64_t>(firstDwell)) + " (" +
                      fixedText(kept[firstDwell].T, 2) +
                      " s): the kerf model widens the kerf without bound where the wire stands");
    if (widened > 0)
        out.push_back(part.title + ": " + integerText(static_cast<std::int64_t>(widened)) +
                      (widened == 1 ? " slow-down of the machine widens"
                                    : " slow-downs of the machine widen") +
                      " the kerf more than " + numberText(kMostKerfWidening) +
                      " mm; the most at step " + integerText(static_cast<std::int64_t>(worstStep)) +
                      ", " + fixedText(worst, 3) + " mm wider at the " + worstFace + " face");
}

} // namespace

std::vector<std::string> kerfGuards(const Job& job, const JobPlan& plan,
                                    const TVertexArray& designed) {
    std::vector<std::string> out;
    if (!plan.material || !hasSpeedRange(*plan.material))
        return out;
    const KerfFit& fit = *plan.material->fit;
    const std::string material = inQuotes(plan.material->name);
    for (const PartPlan& part : plan.parts) {
        const Face faces[2] = {{part.isPanel ? "root" : "G", part.root().position},
                               {part.isPanel ? "tip" : "D", part.tip().position}};
        for (const Face& face : faces)
            speedGuard(part, face, job, fit, material, designed, out);
        wideningGuard(part, faces, plan, job, designed, out);
    }
    return out;
}

std::string materialText(const Job& job, const JobPlan& plan) {
    if (!plan.material || !plan.material->fit)
        return {};
    const Material& m = *plan.material;
    const KerfFit& fit = *m.fit;
    const JobSetup& s = job.setup;
    std::string t = "Material: " + materialLabel(m);
    if (s.kerfA != fit.a || s.kerfB != fit.b)
        t += ": the job's kerf_a " + numberText(s.kerfA) + ", kerf_b " + numberText(s.kerfB) +
             " used, not the library's kerf_a " + fixedText(fit.a, 4) + ", kerf_b " +
             fixedText(fit.b, 4);
    else if (!m.calibrated)
        return {}; // each part's kerf line marks it uncalibrated already
    else
        t += " from the library: kerf_a " + fixedText(fit.a, 4) + ", kerf_b " +
             fixedText(fit.b, 4) +
             (hasSpeedRange(m) ? ", measured at " + speedsText(fit.minSpeed, fit.maxSpeed) : "");
    for (const std::string& guard : plan.kerfGuards)
        t += "\nWarning: " + guard;
    return t;
}

} // namespace korvex

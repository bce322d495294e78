// The rules a job's values keep, alone and together.
#include "job/job.h"

#include "model/number_text.h"

#include <cmath>
#include <string>
#include <tuple>

namespace korvex {
namespace {

std::string quoted(const std::string& key) {
    std::string text(1, '"');
    text += key;
    text += '"';
    return text;
}

void finite(const std::string& key, double value) {
    if (!std::isfinite(value))
        throw JobValueError(key,
                            quoted(key) + " must be a finite number, not " + numberText(value));
}

// Written so that NaN fails too.
void positive(const std::string& key, double value) {
    if (!(value > 0))
        throw JobValueError(key, quoted(key) + " must be above 0, not " + numberText(value));
    finite(key, value);
}

void nonNegative(const std::string& key, double value) {
    if (!(value >= 0))
        throw JobValueError(key, quoted(key) + " must be 0 or more, not " + numberText(value));
    finite(key, value);
}

void betweenTowers(const std::string& key, const char* what, double position, double gTower) {
    finite(key, position);
    if (position < 0 || position > gTower)
        throw JobValueError(key, std::string(what) + " at " + numberText(position) +
                                     " lies outside the towers (0 to " + numberText(gTower) + ")");
}

void named(const std::string& key, const std::string& text) {
    if (text.empty())
        throw JobValueError(key, quoted(key) + " must not be empty");
}

} // namespace

Job defaultJob() {
    Job job;
    job.shape.rootChord = 200;
    job.shape.tipChord = 150;
    job.span = 600;
    job.rootFace = 600; // the root at the block's G face, the tip at its D face
    job.position = {40, 40};
    job.block = {.dFace = 0, .gFace = 600, .front = 20, .back = 320, .bottom = 20, .height = 60};
    job.safeHeight = 100;
    return job;
}

double tipFace(const Job& job) {
    return job.rootTower == Tower::G ? job.rootFace - job.span : job.rootFace + job.span;
}

void checkJob(const Job& job) {
    named("machine", job.machine);
    named("root.file", job.root.file);
    named("tip.file", job.tip.file);
    positive("root.chord", job.shape.rootChord);
    positive("tip.chord", job.shape.tipChord);
    finite("panel.sweep", job.shape.sweep);
    finite("panel.washout", job.shape.washoutDegrees);
    finite("panel.tip_offset", job.shape.tipOffset);
    if (!(job.shape.pivot >= 0 && job.shape.pivot <= 1))
        throw JobValueError("panel.pivot", "\"panel.pivot\" must be between 0 and 1, not " +
                                               numberText(job.shape.pivot));
    finite("panel.x", job.position.x);
    finite("panel.y", job.position.y);
    positive("towers.g_tower", job.gTower);
    positive("panel.span", job.span);
    betweenTowers("panel.root_face", "The root face", job.rootFace, job.gTower);
    betweenTowers("panel.span", "The tip face", tipFace(job), job.gTower);
    // A span lost in the root face's rounding leaves no panel to project across.
    if (tipFace(job) == job.rootFace)
        throw JobValueError("panel.span", "The tip face coincides with the root face at " +
                                              numberText(job.rootFace) + ": \"panel.span\" of " +
                                              numberText(job.span) + " is too small");

    const JobBlock& b = job.block;
    betweenTowers("block.d_face", "The block's D face", b.dFace, job.gTower);
    betweenTowers("block.g_face", "The block's G face", b.gFace, job.gTower);
    if (!(b.gFace > b.dFace))
        throw JobValueError("block.g_face", "The block's G face at " + numberText(b.gFace) +
                                                " must lie beyond its D face at " +
                                                numberText(b.dFace));
    finite("block.front", b.front);
    finite("block.back", b.back);
    if (!(b.back > b.front))
        throw JobValueError("block.back", "The block's back at " + numberText(b.back) +
                                              " must lie beyond its front at " +
                                              numberText(b.front));
    finite("block.bottom", b.bottom);
    positive("block.height", b.height);
    // The panel is cut from the block: a face outside it would be cut in air.
    for (const auto& [key, what, position] :
         {std::tuple{"panel.root_face", "The root face", job.rootFace},
          std::tuple{"panel.span", "The tip face", tipFace(job)}}) {
        if (position < b.dFace || position > b.gFace)
            throw JobValueError(key, std::string(what) + " at " + numberText(position) +
                                         " lies outside the block (" + numberText(b.dFace) +
                                         " to " + numberText(b.gFace) + ")");
    }

    positive("cut.speed", job.speed);
    positive("cut.tolerance", job.tolerance);
    if (!(job.cornerDegrees > 0 && job.cornerDegrees < 180))
        throw JobValueError("cut.corner", "\"cut.corner\" must be between 0 and 180 degrees, not " +
                                              numberText(job.cornerDegrees));
    nonNegative("material.kerf_a", job.kerfA);
    nonNegative("material.kerf_b", job.kerfB);

    if (job.entryFrom == EntryFrom::Above) {
        finite("entry.safe_height", job.safeHeight);
        const double top = b.bottom + b.height;
        if (!(job.safeHeight > top))
            throw JobValueError("entry.safe_height",
                                "The safe height " + numberText(job.safeHeight) +
                                    " must lie above the block's top at " + numberText(top));
    } else {
        finite("entry.root", job.entryRoot.x);
        finite("entry.root", job.entryRoot.y);
        finite("entry.tip", job.entryTip.x);
        finite("entry.tip", job.entryTip.y);
    }
}

} // namespace korvex

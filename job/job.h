// A job: one wing panel cut from a block, described completely enough to make its toolpath.
#pragma once

#include "files/dxf_drawing.h"
#include "geometry/path.h"
#include "geometry/placement.h"
#include "model/error.h"

#include <optional>
#include <string>
#include <utility>

namespace korvex {

// Positions along the wire are measured from the D tower plane (0) toward the G tower plane, as
// the tower-plane projection measures them. x and y are the machine's horizontal and vertical.

enum class Tower { G, D };

// Where the cutting speed is measured: at the root face, the tip face, or at whichever face
// moves farther in each step, so that neither face is cut faster than the speed.
enum class SpeedFace { Root, Tip, Faster };

// How the wire gets to the profile's start (its trailing edge) and back out: straight down from
// a safe height above it, or from a point the operator gives for each face.
enum class EntryFrom { Above, Point };

struct JobProfile {
    std::string file;           // an airfoil table or a DXF drawing
    std::string layer;          // DXF: only this layer ("" all)
    std::optional<Point2> near; // DXF with several outlines: the one nearest this point
    DrawingUnit units = DrawingUnit::Header; // DXF: the unit of its numbers

    bool operator==(const JobProfile&) const = default;
};

struct JobBlock {
    double dFace = 0; // positions of its end faces
    double gFace = 0;
    double front = 0; // x of its faces across the wire
    double back = 0;
    double bottom = 0; // y
    double height = 0;

    bool operator==(const JobBlock&) const = default;
};

struct Job {
    std::string machine = "linuxcnc"; // a built-in name, or a machine profile file

    JobProfile root;
    JobProfile tip;
    PanelShape shape; // chords, sweep, washout about the pivot, tip offset
    double span = 0;
    double rootFace = 0;        // position of the root face
    Tower rootTower = Tower::G; // the tower the root faces; the tip lies `span` toward the other
    Point2 position;            // where the root's leading edge sits on the machine
    double gTower = 1175;       // position of the G tower plane

    JobBlock block;

    double speed = 2; // drawing units per second, at speedAt
    SpeedFace speedAt = SpeedFace::Root;
    double tolerance = 0.01; // flattening and pairing, drawing units
    double cornerDegrees = 30;

    std::string material; // named in the summary only
    double kerfA = 0;     // kerf = kerfA + kerfB / speed, in drawing units, at each face's speed
    double kerfB = 0;

    EntryFrom entryFrom = EntryFrom::Above;
    double safeHeight = 0; // Above: the y the wire comes down from
    Point2 entryRoot;      // Point: where the wire starts at each face
    Point2 entryTip;

    bool operator==(const Job&) const = default;
};

// A job to start from: what Job gives plus a block, panel, speed and safe height that work
// together, the profile files left to the operator.
Job defaultJob();

// A job value out of range, with the key that holds it in the job file ("panel.span"), so the
// reader can point at it.
class JobValueError : public Error {
  public:
    JobValueError(std::string key, const std::string& what) : Error(what), key_(std::move(key)) {}
    const std::string& key() const { return key_; }

  private:
    std::string key_;
};

// Every value on its own and against the others: positive chords, span, speed and block size;
// the pivot within the chord; both faces and the block between the towers and the panel inside
// the block; the safe height above the block. Throws JobValueError naming the first key at fault.
void checkJob(const Job& job);

// The position of the tip face: `span` from the root face, toward the tower the root does not
// face.
double tipFace(const Job& job);

} // namespace korvex

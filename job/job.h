// A job: a setup (machine, towers, block, cut, material, entry) and the parts cut from its block,
// in order, described completely enough to make the toolpath.
#pragma once

#include "calibration/calibration_cut.h"
#include "files/dxf_drawing.h"
#include "geometry/placement.h"
#include "model/error.h"
#include "model/path.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace korvex {

// Positions along the wire are measured from the D tower plane (0) toward the G tower plane, as
// the tower-plane projection measures them. x and y are the machine's horizontal and vertical.

enum class Tower { G, D };

// Where the cutting speed is measured: at the root face, the tip face, or at whichever face
// moves farther in each step, so that neither face is cut faster than the speed. A shape's G
// face counts as its root.
enum class SpeedFace { Root, Tip, Faster };

// How the wire gets to each part's start (its trailing edge) and back out: straight down from a
// safe height above it, or from a point the operator gives for each face.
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

// What every part of the job shares.
struct JobSetup {
    std::string machine = "linuxcnc"; // a built-in name, or a machine profile file
    double gTower = 1175;             // position of the G tower plane
    JobBlock block;

    double speed = 2; // drawing units per second, at speedAt
    SpeedFace speedAt = SpeedFace::Root;
    double tolerance = 0.01; // flattening and pairing, drawing units
    double cornerDegrees = 30;

    std::string material; // named in the summary only
    double kerfA = 0;     // kerf = kerfA + kerfB / speed, in drawing units, at each face's speed
    double kerfB = 0;

    EntryFrom entryFrom = EntryFrom::Above;
    double safeHeight = 0; // Above: the y the wire comes down from, and travels at between parts
    Point2 entryRoot;      // Point: where the wire starts at each face (a shape's G face: root)
    Point2 entryTip;

    bool operator==(const JobSetup&) const = default;
};

// Which half of a wing a panel is. Seen from ahead with the leading edge toward the operator,
// the left half's root lies toward the G tower and its tip toward D; the right half is its mirror
// image, root toward D. `Both` cuts the two, the right half mirrored about the middle between the
// towers.
enum class Side { Left, Right, Both };

// A length along the chord: millimetres (drawing units), or a percentage of the chord.
struct ChordLength {
    double value = 0;
    bool percent = false;

    bool operator==(const ChordLength&) const = default;
};

enum class SlotSurface { Upper, Lower };

// A spar slot: a rectangular notch the wire cuts down into a surface and out of again.
struct SparSlot {
    SlotSurface surface = SlotSurface::Upper;
    double rootAt = 30; // the slot's centre, % of the chord from the leading edge, at the root
    double tipAt = 30;  // and at the tip
    double width = 6;   // along the chord
    double depth = 6;   // from the surface at the slot's centre, square to the chord

    bool operator==(const SparSlot&) const = default;
};

// A wing panel: root and tip airfoils scaled to their chords, swept, twisted and placed, and the
// core a builder sheets: shrunk by the skins, trimmed at either edge, slotted for spars.
struct PanelPart {
    JobProfile root;
    JobProfile tip;   // an empty file: the root's profile
    PanelShape shape; // chords, sweep, washout about the pivot, tip offset
    double span = 0;
    double rootFace = 0; // position of the root face (of the left half, for Both)
    Side side = Side::Left;
    Point2 position; // where the root's leading edge sits on the machine

    double sheetingTop = 0; // skin thickness on the upper and lower surface
    double sheetingBottom = 0;
    ChordLength leCut; // the core stops this far behind the leading edge
    ChordLength teCut; // and this far ahead of the trailing edge
    std::vector<SparSlot> slots;

    bool operator==(const PanelPart&) const = default;
};

// Any two outlines (drawings or tables) as the part's two end faces, placed by their own
// coordinates shifted by `offset`.
struct ShapePart {
    JobProfile g; // the outline at the face toward the G tower
    JobProfile d;
    double gFace = 0; // positions of the two faces
    double dFace = 0;
    Point2 offset;

    bool operator==(const ShapePart&) const = default;
};

struct JobPart {
    std::string name; // shown in the summary and in errors; may be empty
    std::variant<PanelPart, ShapePart> kind;

    bool operator==(const JobPart&) const = default;
};

struct Job {
    JobSetup setup;
    std::vector<JobPart> parts; // cut in this order
    // Given: the job cuts these strips from its block, and no parts, to measure the kerf.
    std::optional<CalibrationCut> calibration;

    bool operator==(const Job&) const = default;
};

// A job to start from: a setup whose block, speed and safe height work together, and one part
// of the kind asked for, its profile files left to the operator.
JobSetup defaultSetup();
PanelPart defaultPanel();
ShapePart defaultShape();
Job defaultJob(); // the default setup and one default panel

// A job value out of range, with the key that holds it in the job file ("block.height",
// "part[1].span", "part[0].slot[2].depth") so the reader can point at it. Its message names the
// part, when the key is a part's, and the key as the part's table spells it.
// A value of a job at fault: its place names the part (index and title), the slot and the key
// within them, so a form can find the field without reading the message.
class JobValueError : public Error {
  public:
    JobValueError(Place place, std::string reason);
    // The key's path in the job file: "part[1].slot[0].width", "block.height".
    const std::string& key() const { return key_; }

  private:
    std::string key_;
};

// "Part 2" or "Part 2 \"inner panel\"": how messages name the part at `index`.
std::string partTitle(const Job& job, std::size_t index);

// Every value on its own and against the others: ranges of each key (job/job_keys.h); faces
// between the towers and inside the block; cuts and slots within the chord; the safe height
// above the block; a calibration's strips, at least kFewestStrips of them, within the block's
// height. Throws JobValueError naming the first key at fault.
void checkJob(const Job& job);

// Nothing for a face at `position` along the wire between the block's D and G faces, else the
// words that follow the face's name: " at 900 lies outside the block (100 to 850)".
std::string outsideBlockText(double position, const JobBlock& block);

// A panel's tip face: `span` from the root face, toward the tower the root does not face.
double tipFace(const PanelPart& panel, Tower rootTower);

// The profile a panel's tip is cut from: its own, or the root's when its file is left empty.
const JobProfile& tipProfile(const PanelPart& panel);

// The tower a half's root faces.
Tower rootTowerOf(Side side);

// The part's mirror image about the middle between the towers: a panel's root at the other tower
// (left and right exchanged; `both` is the same two halves mirrored, so stays as it is), a
// shape's two outlines exchanged, every position p at gTower - p.
JobPart mirroredPart(JobPart part, double gTower);

} // namespace korvex

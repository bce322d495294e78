#!/usr/bin/python3
# Checks the LinuxCNC timing harness against moves whose times follow from speed and acceleration
# alone, paths whose deviations follow from the blending mode, and its exit statuses.
#
# Usage: linuxcnc_motion_test.py HARNESS
import json
import math
import os
import subprocess
import sys
import tempfile

ACCELERATION = 50  # mm/s^2, the harness's machine
CYCLE = 0.001  # s, one servo cycle: a move's end may count for the next move

# G61.1 stops at every point, so each move is a trapezoid (or a triangle) of its own:
# L / v + v / a when it reaches v, else 2 sqrt(L / a). Its acceleration a along its length L is
# the largest that keeps every axis within its own.
PROGRAM = """(moves whose times follow from speed and acceleration alone)
G21 G90 G61.1 G94
G1 X1 Y0 U0 V0 F600
G1 X11 F300
G4 P0.5
G93 G1 X21 U10 F15
G1 Y-5 V-5 F10
G94 G1 U20 V-2 F120
G4 P0.25
G1 X31 F600
G1 X41 U30
M2
"""
# G94's length is X's alone on line 11, where U moves as far.
PLANNED = 2 + 0.5 + 4 + 6 + math.sqrt(109) / 2 + 0.25 + 1 + 1


def trapezoid(length, speed, farthest):
    """A move along `length` at `speed` whose farthest-moving axis travels `farthest`."""
    a = ACCELERATION * length / farthest
    return length / speed + speed / a


MOVES = [  # name, line, kind, seconds
    ("a short first move never reaches its speed", 3, "from start", 2 * math.sqrt(1 / 50)),
    ("G94 along X at 5 mm/s", 4, "G94", trapezoid(10, 5, 10)),
    ("G93 on X and U, 4 s", 6, "G93", trapezoid(10, 2.5, 10)),
    ("G93 on Y and V, 6 s", 7, "G93", trapezoid(5, 5 / 6, 5)),
    ("G94 on U and V alone, along their length", 8, "G94", trapezoid(math.sqrt(109), 2, 10)),
    ("G94 along X at the top speed", 10, "G94", trapezoid(10, 10, 10)),
    ("G94 on X and U, along X", 11, "G94", trapezoid(10, 10, 10)),
]
DWELLS = [  # name, line, seconds; LinuxCNC's task ends a dwell some milliseconds late
    ("half a second", 5, 0.5),
    ("a quarter", 9, 0.25),
]
DWELL_LATE = 0.05

# A corner of 90 degrees under G64 P0.05, each tower's path the other's at half the scale: the
# G tower cuts the corner by up to the tolerance (LinuxCNC's blend overshoots it by about 1 %),
# the D tower by half as much, and the wire a quarter of the way from D to G by a quarter of the
# way from the D tower's deviation to the G tower's.
CORNER = """G21 G90 G64 P0.05 G94
G1 X0 Y0 U0 V0 F600
G1 X20 U10
G1 Y20 V10
G1 X0 U0
M2
"""
BLEND_OVERSHOOT = 1.02
PRINTED = 1e-5  # halsampler prints positions to 1e-6 mm
NOT_HERE = 4  # the harness's status for a run this computer cannot give

passed = failed = 0


def check(name, ok, detail):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAIL %s: %s" % (name, detail))


def run(harness, program, *options, path=None):
    # The harness's own folder goes beside the program, where the test can see it is removed.
    env = dict(os.environ, TMPDIR=os.path.dirname(program))
    if path:
        env["PATH"] = path + os.pathsep + env["PATH"]
    out = subprocess.run(["/usr/bin/python3", harness, program] + list(options),
                         capture_output=True, text=True, env=env)
    return out.returncode, out.stdout + out.stderr


def check_times(what, summary):
    lines = {e["line"]: e for e in summary["lines"]}
    check(what + ": cases", len(MOVES) > 0 and len(DWELLS) > 0, "empty tables")
    for name, line, kind, seconds in MOVES:
        e = lines.get(line, {})
        check("%s: %s" % (what, name), e.get("kind") == kind
              and abs(e.get("actual", -1) - seconds) <= CYCLE + 1e-6,
              "line %d took %s (%s), expected %.4f s (%s)" % (line, e.get("actual"),
                                                              e.get("kind"), seconds, kind))
    for name, line, seconds in DWELLS:
        took = lines.get(line, {}).get("actual", -1)
        check("%s: dwell of %s" % (what, name), seconds <= took <= seconds + DWELL_LATE,
              "line %d took %s s, expected %g s" % (line, took, seconds))
    check(what + ": planned total", abs(summary["planned_total"] - PLANNED) < 1e-9,
          "%s, expected %s" % (summary["planned_total"], PLANNED))
    spent = sum(s for _, _, k, s in MOVES if k != "from start") + sum(s for _, _, s in DWELLS)
    check(what + ": actual total", abs(summary["actual_total"] - spent) <= 0.02 + DWELL_LATE,
          "%s s, expected about %.3f s" % (summary["actual_total"], spent))
    # Exact stops: every move passes through its end point, at the towers and on both faces.
    places = [p["place"] for p in summary["positions"]]
    worst = [p["worst"] for p in summary["positions"]]
    check(what + ": positions at exact stops",
          places == ["G tower", "D tower", "face at 250", "face at 750"]
          and all(w is not None and w <= PRINTED for w in worst), summary["positions"])


def check_corner(harness, work):
    """The deviations of a blended corner, and the targets on them and on the times."""
    program = os.path.join(work, "corner.ngc")
    report = os.path.join(work, "corner.json")
    with open(program, "w") as f:
        f.write(CORNER)
    status, output = run(harness, program, "--speedup", "10", "--faces", "250", "--towers",
                         "1000", "--tolerance", "100", "--max-deviation", "0.03",
                         "--min-within", "50", "--json", report)
    check("targets missed: status", status == 1, "%d\n%s" % (status, output))
    for message in ("FAIL: 0.0 % of the moves and dwells keep their time within 1 %, fewer "
                    "than 50 %", "end point at the face at 250, more than 0.03 mm"):
        check("targets missed: %r" % message, message in output, output)
    if not os.path.exists(report):
        return
    with open(report) as f:
        corner = {e["line"]: e for e in json.load(f)["lines"]}[3]["deviation"] or {}
    g, d, face = (corner.get(k, -1) for k in ("G tower", "D tower", "face at 250"))
    check("a blended corner: the G tower cuts it within the tolerance",
          0.02 < g <= 0.05 * BLEND_OVERSHOOT, corner)
    check("a blended corner: the D tower by half", abs(d - g / 2) <= PRINTED, corner)
    check("a blended corner: the wire a quarter of the way from D",
          abs(face - (0.75 * d + 0.25 * g)) <= PRINTED, corner)


def check_without_namespaces(harness, work, program):
    """Where unshare cannot make namespaces, the run is in real time, or not measured when
    another LinuxCNC runs beside it; never a failure."""
    fake = os.path.join(work, "fake")
    os.mkdir(fake)
    with open(os.path.join(fake, "unshare"), "w") as f:
        f.write("#!/bin/sh\nexit 1\n")
    os.chmod(os.path.join(fake, "unshare"), 0o755)
    report = os.path.join(work, "alone.json")
    status, output = run(harness, program, "--tolerance", "4", "--speedup", "10", "--faces",
                         "250,750", "--towers", "1000", "--json", report, path=fake)
    check("no namespaces: status", status in (0, NOT_HERE), "%d\n%s" % (status, output))
    check("no namespaces: says so", "no private namespaces here (root and unshare): running "
          "in real time, without the speed-up" in output, output)
    if status == NOT_HERE:
        check("no namespaces, beside another LinuxCNC: says so", "not measured: another "
              "LinuxCNC seems to run here" in output, output)
    elif os.path.exists(report):
        with open(report) as f:
            check_times("without namespaces", json.load(f))


def main():
    harness = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o711)  # rtapi_app's user reaches its socket in the harness's folder
        program = os.path.join(work, "moves.ngc")
        with open(program, "w") as f:
            f.write(PROGRAM)
        report = os.path.join(work, "moves.json")

        # The totals differ by about 3.1 %: beyond a tolerance of 2 %, within one of 4 %.
        faces = ["--faces", "250,750", "--towers", "1000"]
        status, output = run(harness, program, "--tolerance", "2", "--json", report, *faces)
        if status == NOT_HERE:
            print("SKIP: no namespaces here and another LinuxCNC runs\n" + output)
            return NOT_HERE
        check("beyond the tolerance: status", status == 1, "%d\n%s" % (status, output))
        if os.path.exists(report):
            with open(report) as f:
                check_times("real time", json.load(f))
            os.remove(report)
        status, output = run(harness, program, "--tolerance", "4", "--speedup", "10",
                             "--json", report, *faces)
        check("within the tolerance: status", status == 0, "%d\n%s" % (status, output))
        if os.path.exists(report):
            with open(report) as f:
                check_times("ten times faster", json.load(f))
            os.remove(report)
        check_without_namespaces(harness, work, program)
        check_corner(harness, work)

        # LinuxCNC refuses a move beyond its soft limits: the harness names it and fails.
        with open(program, "w") as f:
            f.write("G21 G90 G94\nG1 X10 F600\nG93 G1 X200000 F1\nM2\n")
        status, output = run(harness, program)
        check("LinuxCNC's error: status", status == 2, "%d\n%s" % (status, output))
        check("LinuxCNC's error: message",
              "Linear move on line 3 would exceed X's positive limit" in output, output)

        # An arc has a planned time the harness does not compute: refused before LinuxCNC runs.
        with open(program, "w") as f:
            f.write("G21 G90 G94\nG1 X10 F600\nG2 X20 R5 F600\nM2\n")
        status, output = run(harness, program)
        check("an arc: status", status == 2, "%d\n%s" % (status, output))
        check("an arc: message", "line 3: G2 cannot be timed" in output, output)

        leftovers = [n for n in os.listdir(work) if n.startswith("korvex-motion-")]
        check("no folder left behind", not leftovers, leftovers)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

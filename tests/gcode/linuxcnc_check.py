#!/usr/bin/python3
# Runs a G-code program through LinuxCNC's own interpreter and checks it cuts the expected steps
# in their times.
#
# Usage: linuxcnc_check.py PROGRAM.ngc EXPECTED.txt
# EXPECTED holds "units mm|in", "decimals N", "start X Y U V", optionally "preheat SECONDS" (the
# dwell after heat on), one "step T X Y U V" per step
# written (G1 or G4), optionally "park X Y U V", and "total SECONDS"; positions in machine
# units. Exits 0 when every check passes, else prints what failed and exits 1.
import math
import os
import sys
import tempfile

try:
    import gcode
except ImportError:
    print("LinuxCNC's Python module 'gcode' is missing: run scripts/install-deps "
          "(package linuxcnc-uspace) and use /usr/bin/python3", file=sys.stderr)
    sys.exit(3)

REL = 1e-9


class Canon:
    """The interpreter's callbacks: answers the few it asks and records everything else."""

    def __init__(self, parameter_file):
        self.parameter_file = parameter_file
        self.calls = []

    def get_axis_mask(self):
        return 1 | 2 | 4 | 64 | 128  # X Y Z U V

    def get_external_length_units(self):
        return 1 / 25.4

    def get_external_angular_units(self):
        return 1.0

    def get_tool(self, pocket):
        return (pocket,) + (0,) * 13

    def get_block_delete(self):
        return 0

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)

        def record(*args):
            self.calls.append((name, args))

        return record


def read_expected(path):
    exp = {"steps": [], "park": None, "preheat": None}
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] in ("units",):
                exp["units"] = w[1]
            elif w[0] == "decimals":
                exp["decimals"] = int(w[1])
            elif w[0] in ("start", "park"):
                exp[w[0]] = [float(x) for x in w[1:5]]
            elif w[0] == "step":
                exp["steps"].append((float(w[1]), [float(x) for x in w[2:6]]))
            elif w[0] == "preheat":
                exp["preheat"] = float(w[1])
            elif w[0] == "total":
                exp["total"] = float(w[1])
    return exp


def linuxcnc_length(a, b):
    """XYZ length when X, Y or Z move, else UVW length (positions x y z a b c u v w)."""
    xyz = math.dist(a[0:3], b[0:3])
    return xyz if xyz > 0 else math.dist(a[6:9], b[6:9])


def main():
    program, expected_path = sys.argv[1], sys.argv[2]
    exp = read_expected(expected_path)
    to_units = 25.4 if exp["units"] == "mm" else 1.0
    tol = 0.5 * 10 ** -exp["decimals"] * (1 + 1e-6) + 1e-9
    errors = []

    with tempfile.TemporaryDirectory() as d:
        params = os.path.join(d, "params.var")
        open(params, "w").close()
        canon = Canon(params)
        result = gcode.parse(program, canon, "G21", "")
    status = result[0]
    if status >= gcode.MIN_ERROR:
        print("interpreter error %d on line %s: %s" % (status, result[1], gcode.strerror(status)))
        return 1

    # The cutting events in order: feeds with the rate in force, and dwells.
    events = []
    rate = None
    for name, args in canon.calls:
        if name == "set_feed_rate":
            rate = args[0]
        elif name == "straight_feed":
            events.append(("feed", list(args), rate))
        elif name == "dwell":
            events.append(("dwell", args[0], None))
        elif name in ("straight_traverse", "arc_feed", "straight_probe"):
            errors.append("unexpected %s %s" % (name, args))

    if exp["preheat"] is not None:
        if len(events) < 2 or events[1][0] != "dwell" or events[1][1] != exp["preheat"]:
            errors.append("no preheat dwell of %s s after the approach" % exp["preheat"])
        else:
            del events[1]
    wanted = 1 + len(exp["steps"]) + (1 if exp["park"] else 0)
    if len(events) != wanted:
        errors.append("%d moves and dwells, expected %d" % (len(events), wanted))
        print("\n".join(errors))
        return 1

    def check_position(what, pos, target):
        got = [pos[0] * to_units, pos[1] * to_units, pos[6] * to_units, pos[7] * to_units]
        if any(abs(g - t) > tol for g, t in zip(got, target)):
            errors.append("%s ends at %s, expected %s" % (what, got, target))

    if events[0][0] != "feed":
        errors.append("the program does not start with the approach move")
    else:
        check_position("the approach", events[0][1], exp["start"])
    at = events[0][1]
    total = 0.0
    for i, ((t, target), (kind, arg, r)) in enumerate(zip(exp["steps"], events[1:]), 1):
        if kind == "dwell":
            took = arg
        else:
            check_position("move %d" % i, arg, target)
            took = linuxcnc_length(at, arg) / r * 60
            at = arg
        total += took
        if abs(took - t) > REL * t:
            errors.append("move %d takes %.17g s, expected %.17g s" % (i, took, t))
    if exp["park"]:
        check_position("the park move", events[-1][1], exp["park"])
    if abs(total - exp["total"]) > REL * exp["total"]:
        errors.append("the moves take %.17g s, expected %.17g s" % (total, exp["total"]))

    if errors:
        print("\n".join(errors[:20]))
        if len(errors) > 20:
            print("... and %d more" % (len(errors) - 20))
        return 1
    print("%d moves checked, %.6f s in all" % (len(exp["steps"]), total))
    return 0


if __name__ == "__main__":
    sys.exit(main())

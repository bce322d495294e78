#!/usr/bin/python3
# Runs a calibration job's G-code through LinuxCNC's own interpreter and checks its strips: each
# a pair of straight passes through the block at the strip's speed on both towers, the programmed
# width apart, marked by one shallow notch no faster than the strip; the dwells, lead-ins and
# moves between outside; no turn inside the block but at a notch's tip.
#
# Usage: calibration_check.py PROGRAM.ngc EXPECTED.txt
# EXPECTED holds "units mm|in", "decimals N", "block FRONT BACK BOTTOM TOP", "width W",
# "gap G" (the least foam between strips), "notch DEPTH" (the deepest a notch may go) and one
# "speed V" per strip, top strip first; lengths in machine units, speeds per second. Exits 0
# when every check passes, else prints what failed and exits 1.
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from linuxcnc_check import Canon, gcode  # noqa: E402

REL = 1e-6


def read_expected(path):
    exp = {"speeds": []}
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "units":
                exp["units"] = w[1]
            elif w[0] == "decimals":
                exp["decimals"] = int(w[1])
            elif w[0] == "block":
                exp["block"] = [float(x) for x in w[1:5]]
            elif w[0] == "speed":
                exp["speeds"].append(float(w[1]))
            else:
                exp[w[0]] = float(w[1])
    return exp


def main():
    program, expected_path = sys.argv[1], sys.argv[2]
    exp = read_expected(expected_path)
    to_units = 25.4 if exp["units"] == "mm" else 1.0
    tol = 0.5 * 10 ** -exp["decimals"] * (1 + 1e-6) + 1e-9
    front, back, bottom, top = exp["block"]
    errors = []

    with tempfile.TemporaryDirectory() as d:
        params = os.path.join(d, "params.var")
        open(params, "w").close()
        canon = Canon(params)
        result = gcode.parse(program, canon, "G21", "")
    if result[0] >= gcode.MIN_ERROR:
        print("interpreter error %d on line %s: %s" % (result[0], result[1],
                                                       gcode.strerror(result[0])))
        return 1

    # Moves as (from, to) at each tower, (x, y) in machine units, with their seconds.
    moves, dwells = [], []
    rate, at = None, None
    for name, args in canon.calls:
        if name == "set_feed_rate":
            rate = args[0]
        elif name == "straight_feed":
            pos = [v * to_units for v in args]
            to = ((pos[0], pos[1]), (pos[6], pos[7]))
            if at is not None:
                xyz = math.dist(at[0], to[0])
                length = xyz if xyz > 0 else math.dist(at[1], to[1])
                moves.append({"from": at, "to": to, "time": length / (rate * to_units) * 60})
            at = to
        elif name == "dwell":
            dwells.append(at)
        elif name in ("straight_traverse", "arc_feed", "straight_probe"):
            errors.append("unexpected %s %s" % (name, args))

    def inside(p):
        return front + tol < p[0] < back - tol and bottom + tol < p[1] < top - tol

    def meets_block(a, b):
        # The segment against the open rectangle, by clipping it (Liang-Barsky).
        t0, t1 = 0.0, 1.0
        dx, dy = b[0] - a[0], b[1] - a[1]
        for p, q in ((-dx, a[0] - front - tol), (dx, back - tol - a[0]),
                     (-dy, a[1] - bottom - tol), (dy, top - tol - a[1])):
            if p == 0:
                if q <= 0:
                    return False
                continue
            r = q / p
            if p < 0:
                t0 = max(t0, r)
            else:
                t1 = min(t1, r)
        return t0 < t1

    def speed(m, tower):
        return math.dist(m["from"][tower], m["to"][tower]) / m["time"]

    if not dwells or dwells[0] is None or inside(dwells[0][0]) or inside(dwells[0][1]):
        errors.append("no preheat dwell outside the block: %s" % (dwells[:1],))
    for p in dwells:
        if p is None or inside(p[0]) or inside(p[1]):
            errors.append("a dwell at %s, inside the block" % (p,))

    passes, notches = [], []
    for i, m in enumerate(moves, 1):
        a, b = m["from"], m["to"]
        if not any(meets_block(a[t], b[t]) for t in (0, 1)):
            continue
        if any(abs(p - q) > tol for t in (0, 1) for p, q in zip(a[0] + b[0], a[1] + b[1])):
            errors.append("move %d cuts the block with the faces apart: %s" % (i, m))
            continue
        g, d = speed(m, 0), speed(m, 1)
        if abs(g - d) > REL * g:
            errors.append("move %d: the towers move at %.9g and %.9g" % (i, g, d))
        (x0, y0), (x1, y1) = a[0], b[0]
        if abs(y1 - y0) > tol:
            errors.append("move %d runs into the block not level: %s" % (i, m))
        elif min(x0, x1) < front - tol and max(x0, x1) > back + tol:
            passes.append((i, y0, g))
        elif x0 < front - tol and x1 - front <= exp["notch"] + tol:
            notches.append((i, y0, g, "in"))
        elif x1 < front - tol and x0 - front <= exp["notch"] + tol:
            notches.append((i, y0, g, "out"))
        else:
            errors.append("move %d is neither a pass nor a notch: %s" % (i, m))
        # A move that ends in the foam turns there: only a notch's tip may.
        if inside(b[0]) and not (notches and notches[-1][0] == i and notches[-1][3] == "in"):
            errors.append("move %d turns inside the block at %s" % (i, b[0]))
    for i, y, _, way in notches:
        if way == "in" and (i >= len(moves) or moves[i]["to"][0][1] != y or
                            not moves[i]["to"][0][0] < front - tol):
            errors.append("the notch of move %d does not come straight back out" % i)

    speeds = exp["speeds"]
    if len(passes) != 2 * len(speeds):
        errors.append("%d passes, expected two for each of %d strips" % (len(passes), len(speeds)))
    if len(notches) != 2 * len(speeds):
        errors.append("%d notch moves, expected in and out for each of %d strips"
                      % (len(notches), len(speeds)))
    if not errors:
        below = None
        for k, v in enumerate(speeds):
            (i1, upper, v1), (i2, lower, v2) = passes[2 * k], passes[2 * k + 1]
            _, notch, vn, _ = notches[2 * k]
            for i, got in ((i1, v1), (i2, v2)):
                if abs(got - v) > REL * v:
                    errors.append("strip %d: pass %d at %.9g, expected %.9g" % (k + 1, i, got, v))
            # The wire stops where it turns back at the notch's tip, and slows for it.
            if not vn <= v * (1 + REL):
                errors.append("strip %d: its notch at %.9g, faster than %.9g" % (k + 1, vn, v))
            if abs(upper - lower - exp["width"]) > 2 * tol:
                errors.append("strip %d: passes at %g and %g, not %g apart"
                              % (k + 1, upper, lower, exp["width"]))
            if not lower < notch < (upper + lower) / 2:
                errors.append("strip %d: notch at %g, not nearer its lower pass" % (k + 1, notch))
            if below is not None and below - upper < exp["gap"] - tol:
                errors.append("strip %d lies within %g of the strip above" % (k + 1, exp["gap"]))
            if not (bottom < lower and upper < top):
                errors.append("strip %d: passes at %g and %g outside the block" % (k + 1, upper,
                                                                                   lower))
            below = lower
    if moves and (inside(moves[-1]["to"][0]) or inside(moves[-1]["to"][1])):
        errors.append("the program ends inside the block")

    if errors:
        print("\n".join(errors[:20]))
        return 1
    print("%d strips checked: %d passes, %d notch moves" % (len(speeds), len(passes),
                                                             len(notches)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

# Generates the example tapered wing panel: a NACA 2412 root (G) and tip (D) profile as DXF files.
"""Write examples/wing_root_G.dxf and examples/wing_tip_D.dxf next to this script.

Both files carry the same number of points in the same order, because the two
towers' profiles are paired point by point: point i of G is cut together with
point i of D.  Standard library only, so a newcomer can run it anywhere.

Usage: python3 make_wing.py [--washout DEG] [--points N]
"""

import argparse
import math
import os
import sys

# NACA 2412: 2 % camber at 40 % chord, 12 % thickness.
CAMBER = 0.02
CAMBER_POS = 0.4
THICKNESS = 0.12

ROOT_CHORD = 300.0
TIP_CHORD = 180.0
# Root leading edge and chord line chosen so the profile fits the default view
# (pixel x = round(X*2)+50, pixel y = 705-(round(Y*2)+200), area 1041 x 705).
ROOT_LE_X = 20.0
CHORD_Y = 60.0
TIP_SWEEP = 40.0        # tip leading edge lies this far aft of the root's
DEFAULT_WASHOUT = 1.5   # degrees, tip nose-down about its quarter chord
LEAD_LENGTH = 15.0      # lead-in start lies this far behind the trailing edge
DEFAULT_POINTS = 301


def thickness(x):
    # Closed trailing-edge variant (-0.1036) so both surfaces end at one point.
    return 5.0 * THICKNESS * (0.2969 * math.sqrt(x) - 0.1260 * x - 0.3516 * x ** 2
                              + 0.2843 * x ** 3 - 0.1036 * x ** 4)


def camber(x):
    """Mean-line height and slope at chord fraction x."""
    m, p = CAMBER, CAMBER_POS
    if x < p:
        return m / p ** 2 * (2 * p * x - x * x), 2 * m / p ** 2 * (p - x)
    return (m / (1 - p) ** 2 * ((1 - 2 * p) + 2 * p * x - x * x),
            2 * m / (1 - p) ** 2 * (p - x))


def unit_airfoil(stations):
    """Closed loop TE -> upper -> LE -> lower -> TE on a unit chord.

    Returns 2*stations-1 points: the leading edge appears once, the trailing
    edge at both ends (it is where the wire enters and leaves the profile).
    """
    # Cosine spacing crowds stations near both edges, where curvature is high.
    xs = [0.5 * (1.0 - math.cos(math.pi * i / (stations - 1))) for i in range(stations)]
    upper, lower = [], []
    for x in xs:
        yt = thickness(x)
        yc, slope = camber(x)
        th = math.atan(slope)
        upper.append((x - yt * math.sin(th), yc + yt * math.cos(th)))
        lower.append((x + yt * math.sin(th), yc - yt * math.cos(th)))
    # Pin the ends exactly so upper and lower share one LE and one TE point.
    upper[0] = lower[0] = (0.0, 0.0)
    upper[-1] = lower[-1] = (1.0, 0.0)
    return list(reversed(upper)) + lower[1:]


def place(loop, chord, le_x, chord_y, twist_deg):
    """Scale to chord, put the LE at (le_x, chord_y), twist about quarter chord."""
    # Positive twist lifts the trailing edge (X grows aft, Y up): nose-down.
    a = math.radians(twist_deg)
    ca, sa = math.cos(a), math.sin(a)
    px, py = le_x + 0.25 * chord, chord_y
    out = []
    for u, v in loop:
        dx, dy = le_x + u * chord - px, chord_y + v * chord - py
        out.append((px + dx * ca - dy * sa, py + dx * sa + dy * ca))
    return out


def with_lead(profile):
    """Add a straight lead-in/out from a point behind the trailing edge."""
    te_x, te_y = profile[0]
    # Horizontal so the wire enters at the same height as the trailing edge.
    start = (te_x + LEAD_LENGTH, te_y)
    return [start] + profile + [start]


def fmt(v):
    s = f"{v:.6f}".rstrip("0").rstrip(".")
    if s in ("", "-", "-0"):
        return "0"
    return s


def write_dxf(path, points):
    lines = ["  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1009",
             "  0", "ENDSEC",
             "  0", "SECTION", "  2", "ENTITIES",
             "  0", "POLYLINE", "  8", "0", " 66", "1",
             " 10", "0.0", " 20", "0.0", " 30", "0.0", " 70", "0"]
    for x, y in points:
        lines += ["  0", "VERTEX", "  8", "0", " 10", fmt(x), " 20", fmt(y), " 30", "0.0"]
    lines += ["  0", "SEQEND", "  8", "0", "  0", "ENDSEC", "  0", "EOF"]
    # The reader expects CR LF on every line, whatever the host platform.
    with open(path, "w", newline="", encoding="ascii") as f:
        f.write("".join(line + "\r\n" for line in lines))


def main(argv=None):
    ap = argparse.ArgumentParser(description="Write the example wing panel DXF profiles.")
    ap.add_argument("--washout", type=float, default=DEFAULT_WASHOUT,
                    help="tip twist in degrees, nose-down (0 for none; default %(default)s)")
    ap.add_argument("--points", type=int, default=DEFAULT_POINTS,
                    help="points per file, odd, at least 9 (default %(default)s)")
    args = ap.parse_args(argv)
    # Total = lead-in start + (2*stations-1) airfoil points + lead-out end.
    if args.points < 9 or args.points % 2 == 0:
        ap.error("--points must be odd and at least 9")
    stations = (args.points - 1) // 2

    loop = unit_airfoil(stations)
    root = with_lead(place(loop, ROOT_CHORD, ROOT_LE_X, CHORD_Y, 0.0))
    tip = with_lead(place(loop, TIP_CHORD, ROOT_LE_X + TIP_SWEEP, CHORD_Y, args.washout))
    assert len(root) == len(tip) == args.points

    here = os.path.dirname(os.path.abspath(__file__))
    for name, pts in (("wing_root_G.dxf", root), ("wing_tip_D.dxf", tip)):
        path = os.path.join(here, name)
        write_dxf(path, pts)
        print(f"wrote {path}: {len(pts)} points")
    return 0


if __name__ == "__main__":
    sys.exit(main())

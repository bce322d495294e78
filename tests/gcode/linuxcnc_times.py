#!/usr/bin/python3
# Runs a G-code program through LinuxCNC's own interpreter and prints each move and dwell with
# its end in machine coordinates (mm, X Y U V) and the seconds LinuxCNC's feed rules give it.
#
# Usage: linuxcnc_times.py PROGRAM.ngc
# One line an event: "feed SECONDS X Y U V", "arc SECONDS X Y U V", "rapid X Y U V" (rapids run
# at the machine's own rate, which the interpreter does not know) or "dwell SECONDS". Exits 1
# with the interpreter's message on an error.
import math
import os
import sys
import tempfile

from linuxcnc_check import Canon, gcode

MM = 25.4  # the canon calls come in inches: the check's Canon asks for them


def xyz_first(a, b):
    """LinuxCNC's length: XYZ when X, Y or Z move, else UVW (positions x y z a b c u v w)."""
    xyz = math.dist(a[0:3], b[0:3])
    return xyz if xyz > 0 else math.dist(a[6:9], b[6:9])


def arc_length(at, args, plane):
    """The length of an arc_feed of the XY plane (G17), the helix's with its Z, else UVW."""
    first_end, second_end, first_axis, second_axis, rotation, axis_end = args[0:6]
    if plane != 1:
        raise SystemExit("only arcs in the XY plane are timed here")
    r = math.hypot(at[0] - first_axis, at[1] - second_axis)
    a0 = math.atan2(at[1] - second_axis, at[0] - first_axis)
    a1 = math.atan2(second_end - second_axis, first_end - first_axis)
    sweep = a1 - a0
    if rotation > 0:
        while sweep <= 0:
            sweep += 2 * math.pi
        sweep += 2 * math.pi * (rotation - 1)
    else:
        while sweep >= 0:
            sweep -= 2 * math.pi
        sweep -= 2 * math.pi * (-rotation - 1)
    return math.hypot(r * abs(sweep), axis_end - at[2])


def main():
    with tempfile.TemporaryDirectory() as d:
        params = os.path.join(d, "params.var")
        open(params, "w").close()
        canon = Canon(params)
        result = gcode.parse(sys.argv[1], canon, "G21", "")
    if result[0] >= gcode.MIN_ERROR:
        print("interpreter error %d on line %s: %s" % (result[0], result[1],
                                                       gcode.strerror(result[0])))
        return 1
    at = [0.0] * 9
    g5x = [0.0] * 9
    g92 = [0.0] * 9
    rate = None
    plane = 1
    out = []

    # The canon calls give program coordinates; lengths are taken between machine positions,
    # which stay put when G92 or G10 move the origin.
    def machine(pos):
        return [p + a + b for p, a, b in zip(pos, g5x, g92)]

    def program(pos):
        return [p - a - b for p, a, b in zip(pos, g5x, g92)]

    def where(m):
        return "%.12g %.12g %.12g %.12g" % (m[0] * MM, m[1] * MM, m[6] * MM, m[7] * MM)

    for name, args in canon.calls:
        if name == "set_feed_rate":
            rate = args[0]
        elif name == "set_plane":
            plane = args[0]
        elif name == "set_g5x_offset":
            g5x = list(args[1:10])
        elif name == "set_g92_offset":
            g92 = list(args[0:9])
        elif name == "straight_traverse":
            at = machine(list(args))
            out.append("rapid " + where(at))
        elif name == "straight_feed":
            end = machine(list(args))
            out.append("feed %.17g %s" % (60 * xyz_first(at, end) / rate, where(end)))
            at = end
        elif name == "arc_feed":
            length = arc_length(program(at), args, plane)
            end = machine([args[0], args[1], args[5]] + list(args[6:12]))
            if length == 0:
                length = math.dist(at[6:9], end[6:9])
            out.append("arc %.17g %s" % (60 * length / rate, where(end)))
            at = end
        elif name == "dwell":
            out.append("dwell %.17g" % args[0])
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())

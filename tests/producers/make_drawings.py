# Writes the drawings the DXF reader's tests read, with ezdxf as the producer, into the folder given.
# Run with /usr/bin/python3: Debian's python3-ezdxf lives there.
import math
import sys

try:
    import ezdxf
    from ezdxf import units
except ImportError:
    sys.exit("python3-ezdxf is missing: run scripts/install-deps")

# A 100 x 40 rectangle with corners of radius 5, counter-clockwise from (5, 0): (x, y, bulge),
# the bulge turning a quarter circle counter-clockwise on the edge that leaves the vertex.
QUARTER = math.tan(math.pi / 8)
ROUNDED = [(5, 0, 0), (95, 0, QUARTER), (100, 5, 0), (100, 35, QUARTER),
           (95, 40, 0), (5, 40, QUARTER), (0, 35, 0), (0, 5, QUARTER)]


def naca0012(per_side=11):
    """Selig order: trailing edge over the upper side to the leading edge and back below."""
    def half(x):
        return 0.6 * (0.2969 * math.sqrt(x) - 0.1260 * x - 0.3516 * x ** 2
                      + 0.2843 * x ** 3 - 0.1015 * x ** 4)
    xs = [0.5 * (1 + math.cos(math.pi * i / (per_side - 1))) for i in range(per_side)]
    upper = [(x, half(x)) for x in xs]
    lower = [(x, -half(x)) for x in reversed(xs[:-1])]
    return upper + lower


def naca2412(per_side=31, chord=200.0, at=(0.0, 0.0)):
    """NACA 2412 with a closed (sharp) trailing edge, Selig order, scaled and moved so that its
    leading edge sits at `at`; the trailing edge point is repeated at the end, closing it."""
    m, p, t = 0.02, 0.4, 0.12

    def camber(x):
        if x < p:
            return m / p ** 2 * (2 * p * x - x * x), 2 * m / p ** 2 * (p - x)
        return m / (1 - p) ** 2 * (1 - 2 * p + 2 * p * x - x * x), 2 * m / (1 - p) ** 2 * (p - x)

    def thickness(x):
        return 5 * t * (0.2969 * math.sqrt(x) - 0.1260 * x - 0.3516 * x ** 2
                        + 0.2843 * x ** 3 - 0.1036 * x ** 4)

    def side(x, sign):
        yc, slope = camber(x)
        th = math.atan(slope)
        yt = thickness(x)
        return x - sign * yt * math.sin(th), yc + sign * yt * math.cos(th)

    xs = [0.5 * (1 + math.cos(math.pi * i / (per_side - 1))) for i in range(per_side)]
    upper = [side(x, 1) for x in xs]
    lower = [side(x, -1) for x in reversed(xs[:-1])]
    return [(at[0] + chord * x, at[1] + chord * y) for x, y in upper + lower]


def new_mm(release):
    """ezdxf's new drawings say metres ($INSUNITS 6) unless told otherwise."""
    doc = ezdxf.new(release)
    doc.units = units.MM
    return doc


def main(folder):
    doc = ezdxf.new("R12")
    doc.modelspace().add_polyline2d([(x, y, 0, 0, b) for x, y, b in ROUNDED], format="xyseb",
                                    close=True, dxfattribs={"layer": "OUTLINE"})
    doc.saveas(f"{folder}/rounded_r12.dxf")

    doc = new_mm("R2000")
    doc.modelspace().add_lwpolyline(ROUNDED, format="xyb", close=True,
                                    dxfattribs={"layer": "OUTLINE"})
    doc.saveas(f"{folder}/rounded_r2000.dxf")

    # The same outline as lines and arcs, in inches.
    doc = ezdxf.new("R2000")
    doc.units = units.IN
    msp = doc.modelspace()
    for (x0, y0, b), (x1, y1, _) in zip(ROUNDED, ROUNDED[1:] + ROUNDED[:1]):
        if b == 0:
            msp.add_line((x0, y0), (x1, y1))
    for cx, cy, start in [(95, 5, 270), (95, 35, 0), (5, 35, 90), (5, 5, 180)]:
        msp.add_arc((cx, cy), 5, start, start + 90)
    doc.saveas(f"{folder}/rounded_lines_arcs_inches.dxf")

    points = naca0012()
    weights = [1 + 0.25 * (i % 3) for i in range(len(points))]
    doc = new_mm("R2000")
    msp = doc.modelspace()
    msp.add_spline(fit_points=[(x, y) for x, y in points], dxfattribs={"layer": "FIT"})
    msp.add_rational_spline([(x, y) for x, y in points], weights, degree=3,
                            dxfattribs={"layer": "CONTROL"})
    doc.saveas(f"{folder}/airfoil_splines.dxf")
    with open(f"{folder}/airfoil.txt", "w") as out:
        for (x, y), w in zip(points, weights):
            out.write(f"{x!r} {y!r} {w!r}\n")

    # What producers write around a real outline, each checked to come out as one airfoil.
    foil = naca2412(chord=200.0, at=(15.0, 7.0))
    with open(f"{folder}/naca2412_table.dat", "w") as out:
        out.write("NACA 2412 from the drawing's points\n")
        for x, y in naca2412(chord=1.0):
            out.write(f"{x!r} {y!r}\n")
    # ezdxf's own default header says metres, GDAL's inches: the numbers are millimetres all
    # the same.
    doc = ezdxf.new("R2000")
    doc.modelspace().add_lwpolyline(foil[:-1], close=True)
    doc.saveas(f"{folder}/airfoil_header_metres.dxf")
    doc = ezdxf.new("R2000")
    doc.units = units.IN
    doc.modelspace().add_lwpolyline(foil[:-1], close=True)
    doc.saveas(f"{folder}/airfoil_header_inches.dxf")
    # A sketcher's outline: loose lines, a trailing-edge line 6.6e-15 long where the two sides
    # meet, a zero-length line at the start point, a POINT and a degenerate circle beside it.
    doc = new_mm("R2000")
    msp = doc.modelspace()
    msp.add_line(foil[0], foil[0])
    for a, b in zip(foil, foil[1:-1]):
        msp.add_line(a, b)
    end = (foil[-2][0], foil[-2][1])
    msp.add_line(end, (foil[0][0], foil[0][1] + 6.6e-15))
    msp.add_line((foil[0][0], foil[0][1] + 6.6e-15), foil[0])
    msp.add_point((300.0, 300.0))
    msp.add_circle((300.0, 310.0), 0.0)
    doc.saveas(f"{folder}/airfoil_sketch_lines.dxf")
    # The same points as a table's, drawn: pairs with the table itself.
    doc = new_mm("R2000")
    doc.modelspace().add_lwpolyline(naca2412(chord=1.0)[:-1], close=True)
    doc.saveas(f"{folder}/naca2412_drawn.dxf")
    # A job's root drawn with its leading edge at (15, 7).
    doc = new_mm("R2000")
    doc.modelspace().add_lwpolyline(foil[:-1], close=True)
    doc.saveas(f"{folder}/naca2412_at_15_7.dxf")

    # Object coordinates: an arc seen from below, a circle standing across the drawing's
    # plane, and what the reader passes over: text, and a block's insert (whose line is not
    # part of the drawing's own entities).
    doc = new_mm("R2000")
    block = doc.blocks.new(name="MARK")
    block.add_line((0, 0), (1, 1))
    msp = doc.modelspace()
    msp.add_arc((10, 0), 2, 0, 90, dxfattribs={"extrusion": (0, 0, -1), "layer": "BELOW"})
    msp.add_circle((0, 0), 3, dxfattribs={"extrusion": (1, 0, 0)})
    msp.add_text("label")
    msp.add_blockref("MARK", (50, 50))
    doc.saveas(f"{folder}/object_coordinates.dxf")


if __name__ == "__main__":
    main(sys.argv[1])

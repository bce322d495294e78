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

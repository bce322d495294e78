# Generates the example tapered shape's two faces: a fuselage section as DXF drawings made by ezdxf.
"""Write examples/fuselage_G.dxf and examples/fuselage_D.dxf next to this script.

Each face is a rounded rectangle on layer CUT, drawn where it is to be cut (millimetres,
$INSUNITS 4); the G face's drawing also holds a frame on layer NOTES, which the job leaves out
by naming the layer. The D face is the smaller end, so the block tapers towards the D tower.

Usage: /usr/bin/python3 make_shape.py   (needs ezdxf: Debian python3-ezdxf)
"""

import math
import os

import ezdxf
from ezdxf import units


def rounded_rectangle(cx, cy, width, height, radius):
    """Corners rounded by quarter arcs: LWPOLYLINE points with bulges, counter-clockwise."""
    bulge = math.tan(math.pi / 8)  # a quarter circle
    x0, x1 = cx - width / 2, cx + width / 2
    y0, y1 = cy - height / 2, cy + height / 2
    r = radius
    return [
        (x1, y0 + r, 0), (x1, y1 - r, bulge), (x1 - r, y1, 0), (x0 + r, y1, bulge),
        (x0, y1 - r, 0), (x0, y0 + r, bulge), (x0 + r, y0, 0), (x1 - r, y0, bulge),
    ]


def face(path, width, height, radius, frame):
    doc = ezdxf.new("R2000")
    doc.units = units.MM
    msp = doc.modelspace()
    msp.add_lwpolyline(rounded_rectangle(150.0, 50.0, width, height, radius), format="xyb",
                       close=True, dxfattribs={"layer": "CUT"})
    if frame:
        msp.add_lwpolyline([(0, 0), (300, 0), (300, 100), (0, 100)], close=True,
                           dxfattribs={"layer": "NOTES"})
    doc.saveas(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    face(os.path.join(here, "fuselage_G.dxf"), 120.0, 70.0, 20.0, frame=True)
    face(os.path.join(here, "fuselage_D.dxf"), 80.0, 50.0, 12.0, frame=False)


if __name__ == "__main__":
    main()

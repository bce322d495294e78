#!/usr/bin/python3
"""Has Debian's xfoil write NACA 2412 in Selig form, then writes the same points as Lednicer.

Usage: make_airfoils.py FOLDER  ->  FOLDER/naca2412_selig.dat, FOLDER/naca2412_lednicer.dat
"""
import os
import shutil
import subprocess
import sys


def main():
    folder = sys.argv[1]
    xfoil = shutil.which("xfoil") or "/usr/bin/xfoil"
    if not os.access(xfoil, os.X_OK):
        sys.exit("xfoil is missing: run scripts/install-deps")
    selig = os.path.join(folder, "naca2412_selig.dat")
    # Plotting off (PLOP, G F) so that xfoil needs no display; the blank line leaves PLOP.
    commands = "PLOP\nG F\n\nNACA 2412\nSAVE naca2412_selig.dat\n\nQUIT\n"
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    run = subprocess.run([xfoil], input=commands, text=True, cwd=folder, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    if run.returncode != 0 or not os.path.exists(selig):
        sys.exit("xfoil wrote no airfoil:\n" + run.stdout[-2000:])

    with open(selig) as f:
        lines = [l for l in f.read().splitlines() if l.strip()]
    name, rows = lines[0].strip(), [l.split() for l in lines[1:]]
    # The leading edge is the point of least x; Lednicer lists both sides from it, and both
    # sides repeat it.
    le = min(range(len(rows)), key=lambda i: float(rows[i][0]))
    upper = rows[:le + 1][::-1]
    lower = rows[le:]
    with open(os.path.join(folder, "naca2412_lednicer.dat"), "w") as f:
        f.write(name + "\n")
        f.write("%d.       %d.\n\n" % (len(upper), len(lower)))
        for side in (upper, lower):
            for x, y in side:
                f.write(" %s\t%s\n" % (x, y))
            f.write("\n")


if __name__ == "__main__":
    main()

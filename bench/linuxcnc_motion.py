#!/usr/bin/python3
# How well LinuxCNC's own motion controller keeps the example jobs' plans: time and path.
"""Usage: linuxcnc_motion.py KORVEX_CLI [--speedup FACTOR (10)]

Plans examples/wing_panel.toml and each side of examples/wing_cores.toml with korvex-cli, runs
the programs at once (each in namespaces of its own) through tests/gcode/linuxcnc_motion.py on
a machine of 10 mm/s and 50 mm/s^2 per axis, the wire traced at the block's faces, and prints per
program the steps within 1 % of their planned time, the totals' difference and the worst
deviation from the planned end points on both faces, against the targets. Exits 1 when a target
is missed, 2 when a program could not be planned or measured.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import tomllib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HARNESS = os.path.join(ROOT, "tests", "gcode", "linuxcnc_motion.py")
EXAMPLES = os.path.join(ROOT, "examples")
VELOCITY, ACCELERATION = 10, 50  # a realistic foam cutter's axes
TARGET_WITHIN, TARGET_TOTAL, TARGET_PATH = 99.0, 0.5, 0.05  # %, %, mm


def faces_of(job, side):
    """The block's faces and the towers' distance, from the D tower, for the side planned."""
    with open(os.path.join(EXAMPLES, job), "rb") as f:
        t = tomllib.load(f)
    towers = t["towers"]["g_tower"]
    d, g = t["block"]["d_face"], t["block"]["g_face"]
    if side == "right":  # the right half's block is the left's mirror between the towers
        d, g = towers - g, towers - d
    return d, g, towers


def plan(cli, work):
    """The programs to measure: name, path and faces."""
    runs = [("wing_panel.toml", [], "wing_panel.ngc", None),
            ("wing_cores.toml", ["--each-side"], "wing_cores-left.ngc", "left"),
            ("wing_cores.toml", ["--each-side"], "wing_cores-right.ngc", "right")]
    programs, done = [], set()
    for job, options, program, side in runs:
        out = os.path.join(work, job.replace(".toml", ".ngc"))
        if (job, out) not in done:
            subprocess.run([cli, "job", job, "-o", out] + options, cwd=EXAMPLES, check=True,
                           stdout=subprocess.DEVNULL)
            done.add((job, out))
        programs.append((program, os.path.join(work, program), faces_of(job, side)))
    return programs


def start(program, path, faces, speedup):
    d, g, towers = faces
    report = path + ".json"
    command = ["/usr/bin/python3", HARNESS, path, "--velocity", str(VELOCITY),
               "--acceleration", str(ACCELERATION), "--speedup", str(speedup),
               "--faces", "%g,%g" % (d, g), "--towers", str(towers),
               "--tolerance", str(TARGET_TOTAL), "--min-within", str(TARGET_WITHIN),
               "--max-deviation", str(TARGET_PATH), "--json", report]
    log = open(path + ".log", "w")
    return subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT), report, log


def line_of(program, report):
    with open(report) as f:
        s = json.load(f)
    share = 100 * s["within_1_percent"] / s["compared"]
    faces = [p for p in s["positions"] if p["place"].startswith("face")]
    path = max(p["worst"] for p in faces)
    print("%-22s %6.1f %%  %+7.3f %%  %s" % (
        program, share, s["difference_percent"],
        "  ".join("%s %.4f mm" % (p["place"], p["worst"]) for p in faces)))
    return share >= TARGET_WITHIN and abs(s["difference_percent"]) <= TARGET_TOTAL \
        and path <= TARGET_PATH


def main(argv):
    p = argparse.ArgumentParser(description="LinuxCNC's motion controller on the examples.")
    p.add_argument("cli", metavar="KORVEX_CLI")
    # Ten times faster gives the same figures as real time on these programs, in a minute.
    p.add_argument("--speedup", type=float, default=10, metavar="FACTOR",
                   help="the harness's --speedup (10; 1 is real time, about seven minutes)")
    args = p.parse_args(argv)
    args.cli = os.path.abspath(args.cli)  # the jobs are planned beside their airfoil files
    with tempfile.TemporaryDirectory() as work:
        try:
            programs = plan(args.cli, work)
        except (OSError, subprocess.CalledProcessError) as e:
            print("linuxcnc_motion: korvex-cli failed: %s" % e, file=sys.stderr)
            return 2
        running = [(name,) + start(name, path, faces, args.speedup)
                   for name, path, faces in programs]
        print("LinuxCNC, %g mm/s and %g mm/s^2 per axis; targets: %g %% of the steps within "
              "1 %% of their time, the total within %g %%, both faces within %g mm"
              % (VELOCITY, ACCELERATION, TARGET_WITHIN, TARGET_TOTAL, TARGET_PATH))
        print("%-22s %8s  %9s  %s" % ("program", "in 1 %", "total", "worst off the plan"))
        status = 0
        for name, proc, report, log in running:
            code = proc.wait()
            log.close()
            if code not in (0, 1) or not os.path.exists(report):
                with open(log.name) as f:
                    print("%s: not measured (status %d)\n%s" % (name, code, f.read()[-3000:]))
                status = 2
                continue
            if not line_of(name, report):
                status = max(status, 1)
    print("PASS" if status == 0 else "FAIL: a target is missed" if status == 1 else "FAIL")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

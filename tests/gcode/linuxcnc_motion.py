#!/usr/bin/python3
# Runs a G-code program in LinuxCNC's own motion controller and compares the time each move
# really takes, counted in servo cycles, with the time the program plans for it.
"""Usage: linuxcnc_motion.py PROGRAM.ngc [--velocity MM_S] [--acceleration MM_S2]
                          [--tolerance PERCENT] [--timeout SECONDS] [--speedup FACTOR]
                          [--faces AT,... --towers MM] [--min-within PERCENT]
                          [--max-deviation MM] [--json FILE] [--no-namespace] [--keep DIR]

Starts LinuxCNC without a screen: a four-axis machine (trivkins, coordinates XYUV, joints 0 to 3,
each joint's commanded position looped back as its feedback) whose axes and joints all have the
given top speed and acceleration, homes it where it stands (every position 0) and runs the
program in AUTO mode to its end. A sampler on the servo thread records the line motion is
executing in every servo cycle, so a move's time is the motion controller's own count of
cycles, however busy this computer is, and the four joints' commanded positions, so the path
traced is the one motion commands.

Planned times come from the program text: G93 moves take 60 / F, G94 moves LinuxCNC's length
(along X, Y and Z when any of them moves, else along U, V and W) over F, and G4 dwells P seconds.
A G94 move of an axis the program has not placed yet starts wherever the machine stood, so it
has no planned time and is left out, as are G0 moves. A dwell is timed by LinuxCNC's task, not
by motion, and is measured as the pause between the moves around it.

Positions: for every compared move whose end point the text fixes, how near the traced path
passes that point (from the move's start to the next move's end), at the G tower's wire end
(X, Y), the D tower's (U, V) and where the straight wire crosses each plane --faces names.

Prints the planned and the actual total, their difference in %, the share of moves and dwells
within 1 % of their planned time and the worst of them, and the worst deviation at each place.
Exits 0 when the totals differ by no more than --tolerance % (default 1) and the targets
--min-within and --max-deviation (when given) are met, 1 when one is missed, 2 when the program could not
be measured (a LinuxCNC error, the timeout, lost samples, a construct the harness cannot time),
3 when LinuxCNC (or faketime, for --speedup) is not installed and 4 when another LinuxCNC runs
beside a run that cannot have namespaces of its own. Without private namespaces (not root, or
unshare cannot make them, as in many containers) it runs in real time, whatever --speedup says.
"""
import argparse
import fcntl
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SERVO_PERIOD_NS = 1000000  # LinuxCNC's usual servo period, 1 ms
# Enough samples for 4.4 minutes: the FIFO only has to hold what halsampler has not yet copied.
SAMPLER_DEPTH = 262144
WITHIN = 0.01  # a move counts as on time within 1 % of its planned time
WORST = 10
CLEANUP_SECONDS = 60  # for LinuxCNC's own shutdown after the program ends or is aborted
AXES = "XYZABCUVW"
XYZ, ABC, UVW = "XYZ", "ABC", "UVW"
JOINTS = "XYUV"  # joints 0 to 3: the G tower's wire end (X, Y), then the D tower's (U, V)


class ProgramError(Exception):
    """A line the harness cannot time; the message names it."""


class RunError(Exception):
    """LinuxCNC could not run the program to its end; the message says why."""


# --- Planned times from the program text ---------------------------------------------------


WORD = re.compile(r"\s*([A-Z])\s*([-+]?(?:\d+\.?\d*|\.\d+))\s*")


def words_of(text, number):
    """The letter-number words of one line, comments removed."""
    text = re.sub(r"\([^)]*\)", " ", text).split(";", 1)[0].strip().upper()
    if text.startswith("/") or text.startswith("%"):
        text = text[1:]
    if any(c in text for c in "#[]<>") or re.match(r"\s*(N\s*\d+\s*)?O", text):
        raise ProgramError("line %d: parameters, expressions and subroutines cannot be timed"
                           % number)
    words, at = [], 0
    while at < len(text):
        m = WORD.match(text, at)
        if not m:
            raise ProgramError("line %d: cannot read %r" % (number, text[at:].strip()))
        words.append((m.group(1), float(m.group(2))))
        at = m.end()
    return words


def length_of(start, end):
    """LinuxCNC's feed length: along X, Y and Z when any moves, else U, V and W, else A, B, C."""
    for group in (XYZ, UVW, ABC):
        d = [end[a] - start[a] for a in group if end[a] != start[a]]
        if d:
            return math.sqrt(sum(x * x for x in d))
    return 0.0


class Entry:
    """One line that moves or dwells: what it is, how long it plans to take, what it took."""

    def __init__(self, line, kind, planned, estimate):
        self.line = line
        self.kind = kind  # "G93", "G94", "dwell", "G0" or "from start"
        self.planned = planned  # seconds, None when the program text does not fix it
        self.estimate = estimate  # seconds, for the timeout: the planned time or a guess
        self.cycles = 0
        self.first = None  # sample index of the first cycle it was measured in
        self.last = None  # and of the last
        self.end = None  # the planned end point (X, Y, U, V) where the text fixes it

    def compared(self):
        return self.planned is not None


def read_program(path, velocity):
    """The program's moves and dwells in order, each with its planned time."""
    pos = {a: None for a in AXES}  # None: where the machine stood before the program
    guess = {a: 0.0 for a in AXES}  # the harness's machine starts at 0
    motion, inverse, absolute, feed = None, False, True, None
    entries = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, text in enumerate(f, 1):
            words = words_of(text, number)
            g = [v for k, v in words if k == "G"]
            values = {k: v for k, v in words if k != "G" and k != "M"}
            for code in g:
                if code in (0, 1):
                    motion = int(code)
                elif code in (2, 3, 28, 30, 53, 92, 92.1, 92.2, 92.3, 38.2, 38.3, 38.4, 38.5):
                    raise ProgramError("line %d: G%g cannot be timed" % (number, code))
                elif code == 93:
                    inverse = True
                elif code == 94:
                    inverse = False
                elif code == 95:
                    raise ProgramError("line %d: G95 (feed per revolution) cannot be timed"
                                       % number)
                elif code in (90, 91):
                    absolute = code == 90
            if "F" in values:
                feed = values["F"]
            if 4 in g:
                if "P" not in values:
                    raise ProgramError("line %d: G4 without P" % number)
                entries.append(Entry(number, "dwell", values["P"], values["P"]))
                continue
            moved = [a for a in AXES if a in values]
            if not moved:
                continue
            if motion is None:
                raise ProgramError("line %d: an axis word without G0 or G1" % number)
            end, end_guess = dict(pos), dict(guess)
            for a in moved:
                if absolute:
                    end[a] = end_guess[a] = values[a]
                else:
                    end[a] = None if pos[a] is None else pos[a] + values[a]
                    end_guess[a] = guess[a] + values[a]
            if motion == 0:
                far = max(abs(end_guess[a] - guess[a]) for a in moved)
                entries.append(Entry(number, "G0", None, far / velocity))
            elif inverse:
                if "F" not in values or values["F"] <= 0:
                    raise ProgramError("line %d: G93 move without a positive F" % number)
                entries.append(Entry(number, "G93", 60 / values["F"], 60 / values["F"]))
            else:
                if feed is None or feed <= 0:
                    raise ProgramError("line %d: G94 move without a positive F" % number)
                est = 60 * length_of(guess, end_guess) / feed
                if any(pos[a] is None for a in moved):
                    entries.append(Entry(number, "from start", None, est))
                else:
                    entries.append(Entry(number, "G94", 60 * length_of(pos, end) / feed, est))
            if entries[-1].compared() and all(end[a] is not None for a in JOINTS):
                entries[-1].end = tuple(end[a] for a in JOINTS)
            if inverse and "F" in values:
                feed = None  # G93's F is only for its own line
            pos, guess = end, end_guess
    if not any(e.compared() for e in entries):
        raise ProgramError("no move or dwell with a planned time")
    return entries


# --- The machine LinuxCNC runs ---------------------------------------------------------------


def write_machine(work, velocity, acceleration):
    """The INI and HAL files of a four-axis XYUV machine with simulated feedback."""
    # The vector limits must never be the ones that bind: the per-axis limits are the machine's.
    vector = 2  # sqrt(4 axes)
    ini = """[EMC]
VERSION = 1.1
MACHINE = korvex-motion-timing

[DISPLAY]
DISPLAY = ./drive

[TASK]
TASK = milltask
CYCLE_TIME = 0.001

[RS274NGC]
PARAMETER_FILE = params.var

[EMCMOT]
EMCMOT = motmod
SERVO_PERIOD = {period}
COMM_TIMEOUT = 1.0

[EMCIO]
EMCIO = io
CYCLE_TIME = 0.100
TOOL_TABLE = tool.tbl

[HAL]
HALFILE = machine.hal

[KINS]
JOINTS = 4
KINEMATICS = trivkins coordinates=XYUV

[TRAJ]
COORDINATES = XYUV
LINEAR_UNITS = mm
ANGULAR_UNITS = degree
DEFAULT_LINEAR_VELOCITY = {v}
MAX_LINEAR_VELOCITY = {vv}
DEFAULT_LINEAR_ACCELERATION = {a}
MAX_LINEAR_ACCELERATION = {va}
""".format(period=SERVO_PERIOD_NS, v=velocity, vv=velocity * vector, a=acceleration,
           va=acceleration * vector)
    for joint, axis in enumerate("XYUV"):
        limits = """MAX_VELOCITY = {v}
MAX_ACCELERATION = {a}
MIN_LIMIT = -100000
MAX_LIMIT = 100000
""".format(v=velocity, a=acceleration)
        # Search velocity 0: homing sets the joint's position where it stands, at once.
        ini += """
[AXIS_{axis}]
{limits}
[JOINT_{joint}]
TYPE = LINEAR
{limits}FERROR = 1
MIN_FERROR = 1
HOME = 0
HOME_OFFSET = 0
HOME_SEARCH_VEL = 0
HOME_LATCH_VEL = 0
HOME_SEQUENCE = 0
""".format(axis=axis, joint=joint, limits=limits)
    with open(os.path.join(work, "machine.ini"), "w") as f:
        f.write(ini)
    with open(os.path.join(work, "machine.hal"), "w") as f:
        f.write(machine_hal())
    for empty in ("params.var", "tool.tbl"):
        open(os.path.join(work, empty), "w").close()


def machine_hal():
    """The HAL file: motion and the sampler on the servo thread, feedback looped back."""
    hal = """loadrt [KINS]KINEMATICS
loadrt [EMCMOT]EMCMOT servo_period_nsec=[EMCMOT]SERVO_PERIOD num_joints=[KINS]JOINTS
loadrt sampler depth={depth} cfg=sffff
addf motion-command-handler servo-thread
addf motion-controller servo-thread
addf sampler.0 servo-thread
net line motion.program-line => sampler.0.pin.0
net estop-loop iocontrol.0.user-enable-out => iocontrol.0.emc-enable-in
net tool-prepare-loop iocontrol.0.tool-prepare => iocontrol.0.tool-prepared
net tool-change-loop iocontrol.0.tool-change => iocontrol.0.tool-changed
""".format(depth=SAMPLER_DEPTH)
    for joint in range(4):
        hal += ("net j{0} joint.{0}.motor-pos-cmd => joint.{0}.motor-pos-fb sampler.0.pin.{1}\n"
                .format(joint, joint + 1))
    return hal


# --- Inside LinuxCNC: the screen that runs the program ---------------------------------------


def drive(settings_path):
    """LinuxCNC's DISPLAY program: homes, runs the program, stops the sampler, reports."""
    with open(settings_path) as f:
        settings = json.load(f)
    report = {"errors": [], "messages": [], "finished": False, "overruns": None, "stopped": ""}
    sampler = subprocess.Popen(["halsampler", "-t", "samples.txt"], stderr=subprocess.PIPE)
    try:
        run_program(settings, report)
    except RunError as e:
        report["stopped"] = str(e)
    except Exception as e:  # reported to the harness outside, which fails with it
        report["errors"].append("%s: %s" % (type(e).__name__, e))
    finally:
        stop_sampler(sampler, report)
        with open("drive.json", "w") as f:
            json.dump(report, f)
    return 0


def run_program(settings, report):
    import linuxcnc

    stat, command, errors = linuxcnc.stat(), linuxcnc.command(), linuxcnc.error_channel()
    # Under a faster clock every time here runs faster too.
    deadline = time.time() + settings["seconds"] * settings["speedup"]

    def collect():
        while True:
            e = errors.poll()
            if not e:
                return
            kind, text = e
            if kind in (linuxcnc.NML_ERROR, linuxcnc.OPERATOR_ERROR):
                report["errors"].append(text)
            else:
                report["messages"].append(text)

    def wait(what, done):
        while True:
            stat.poll()
            collect()
            if report["errors"]:
                raise RunError("stopped while %s" % what)
            if done():
                return
            if time.time() > deadline:
                raise RunError("timed out while %s" % what)
            time.sleep(0.05)

    def do(what, action, *args):
        getattr(command, action)(*args)
        command.wait_complete(10)
        wait(what, lambda: True)

    wait("starting", lambda: stat.task_state != 0)
    do("leaving E-stop", "state", linuxcnc.STATE_ESTOP_RESET)
    do("switching on", "state", linuxcnc.STATE_ON)
    do("changing to manual", "mode", linuxcnc.MODE_MANUAL)
    do("homing", "home", -1)
    wait("homing", lambda: all(stat.homed[:4]))
    do("changing to auto", "mode", linuxcnc.MODE_AUTO)
    do("opening the program", "program_open", settings["program"])
    command.auto(linuxcnc.AUTO_RUN, 0)
    command.wait_complete(10)
    try:
        wait("running the program", lambda: stat.interp_state == linuxcnc.INTERP_IDLE
             and stat.exec_state == linuxcnc.EXEC_DONE and stat.queue == 0
             and stat.inpos and stat.state == linuxcnc.RCS_DONE)
    except RunError:
        command.abort()
        raise
    report["finished"] = True


def stop_sampler(sampler, report):
    """Copies what is left in the sampler's FIFO, then stops halsampler."""
    def pin(name):
        out = subprocess.run(["halcmd", "getp", name], capture_output=True, text=True)
        return int(out.stdout.strip() or -1)

    try:
        subprocess.run(["halcmd", "setp", "sampler.0.enable", "0"], check=False)
        end = time.time() + 10
        while pin("sampler.0.curr-depth") > 0 and time.time() < end:
            time.sleep(0.05)
        report["overruns"] = pin("sampler.0.overruns")
    finally:
        sampler.terminate()
        try:
            err = sampler.communicate(timeout=10)[1]
        except subprocess.TimeoutExpired:
            sampler.kill()
            err = sampler.communicate()[1]
        if sampler.returncode != 0:
            report["errors"].append("halsampler: %s" % err.decode(errors="replace").strip())


# --- Outside: starting LinuxCNC in a private place and cleaning up -----------------------------


def die_with_parent():
    """Runs in the child before exec: killed when the harness dies, however it dies."""
    import ctypes
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def namespaces_work():
    try:
        return subprocess.run(["unshare", "--ipc", "--mount", "--pid", "--fork", "true"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


HAL_KEYS = ("0x48414c32", "0x90280a48", "0x48484c34")  # HAL, RTAPI and UUID shared memory


def linuxcnc_running():
    """What shows that a LinuxCNC runs on this computer already, if anything does."""
    if os.path.exists("/tmp/linuxcnc.lock"):
        return "/tmp/linuxcnc.lock exists"
    for name in ("rtapi_app", "milltask", "linuxcncsvr"):
        if subprocess.run(["pidof", name], stdout=subprocess.DEVNULL).returncode == 0:
            return "%s is running" % name
    keys = subprocess.run(["ipcs", "-m"], capture_output=True, text=True).stdout.lower()
    if any(k in keys for k in HAL_KEYS):
        return "HAL's shared memory exists"
    return None


def force_cleanup(env):
    """What LinuxCNC's own shutdown does, for when it could not run: HAL, RTAPI, NML, lock."""
    subprocess.run(["halrun", "-U"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    with open("/usr/share/linuxcnc/linuxcnc.nml") as f:
        for line in f:
            w = line.split()
            if len(w) > 9 and w[0] == "B" and w[2] == "SHMEM":
                subprocess.run(["ipcrm", "-M", w[9]], stderr=subprocess.DEVNULL)
    if os.path.exists("/tmp/linuxcnc.lock"):
        os.remove("/tmp/linuxcnc.lock")


def run_linuxcnc(work, seconds, speedup, private, log):
    """Runs LinuxCNC with the driver as its screen; returns the driver's report."""
    inside = "/tmp" if private else work  # in the private mount namespace, work is /tmp
    settings = {"program": os.path.join(inside, "program.ngc"),
                "seconds": seconds - CLEANUP_SECONDS, "speedup": speedup}
    with open(os.path.join(work, "settings.json"), "w") as f:
        json.dump(settings, f)
    with open(os.path.join(work, "drive"), "w") as f:
        f.write("#!/bin/sh\nexec /usr/bin/python3 %s --drive %s\n" % (
            os.path.join(inside, "linuxcnc_motion.py"), os.path.join(inside, "settings.json")))
    os.chmod(os.path.join(work, "drive"), 0o755)

    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}  # no X server
    env["HOME"] = os.path.join(inside, "home")  # LinuxCNC's logs on failure land here
    os.mkdir(os.path.join(work, "home"))
    if os.getuid() == 0:
        # rtapi_app refuses to run as root without a user to drop to; that user makes the
        # socket other LinuxCNC programs reach it by, so it needs a folder of its own.
        uid = 65534
        try:
            import pwd
            uid = pwd.getpwnam("nobody").pw_uid
        except KeyError:
            pass
        os.chmod(work, 0o711)
        os.mkdir(os.path.join(work, "rtapi"))
        os.chown(os.path.join(work, "rtapi"), uid, -1)
        env["RTAPI_UID"] = str(uid)
        env["RTAPI_FIFO_PATH"] = os.path.join(inside, "rtapi", "fifo")

    ini = os.path.join(inside, "machine.ini")
    command = ["linuxcnc", "-r", ini]
    if speedup != 1:
        # libfaketime runs every clock of LinuxCNC, the driver and halsampler faster.
        command = ["faketime", "-f", "+0 x%g" % speedup] + command
    if private:
        # Private shared memory, process ids, /tmp and /dev/shm: LinuxCNC's lock file, its
        # cleanup by process name and its fixed shared-memory keys cannot meet another
        # LinuxCNC, and the kernel removes whatever is left when the last process in them ends.
        command = ["unshare", "--ipc", "--mount", "--pid", "--fork", "--kill-child",
                   "--mount-proc", "sh", "-c",
                   'mount --bind "$1" /tmp && mount -t tmpfs tmpfs /dev/shm && cd /tmp && '
                   'shift && exec "$@"', "sh", work] + command
    proc = subprocess.Popen(command, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT, start_new_session=True,
                            preexec_fn=die_with_parent)
    try:
        proc.wait(timeout=seconds)
    except BaseException as e:
        # The driver did not end it in time, or the harness is being stopped: ask the whole
        # group to stop (LinuxCNC cleans up on SIGTERM), then kill what is left.
        os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        if not private:
            force_cleanup(env)
        if isinstance(e, subprocess.TimeoutExpired):
            raise RunError("LinuxCNC did not stop by itself and was stopped")
        raise
    if not private and linuxcnc_running():
        force_cleanup(env)
    report_path = os.path.join(work, "drive.json")
    if not os.path.exists(report_path):
        raise RunError("LinuxCNC ended (status %d) before its screen reported" % proc.returncode)
    with open(report_path) as f:
        return json.load(f)


# --- Measuring ---------------------------------------------------------------------------------


def read_samples(path):
    """The program line motion was executing and the joints' commanded positions, one a servo
    cycle, checking none were lost."""
    lines, points = [], []
    with open(path) as f:
        for n, text in enumerate(f):
            w = text.split()
            if w == ["overrun"] or len(w) != 2 + len(JOINTS) or int(w[0]) != n:
                raise RunError("samples were lost (halsampler could not keep up)")
            lines.append(int(w[1]))
            points.append(tuple(float(x) for x in w[2:]))
    return lines, points


def measure(entries, samples):
    """Gives every entry its cycles; returns the cycles from the first compared one's start to
    the last one's end less those of the moves left out, and the cycles of pauses no dwell
    explains."""
    by_line = {e.line: e for e in entries if e.kind != "dwell"}
    dwells = [e for e in entries if e.kind == "dwell"]
    runs = []  # [line, first sample, cycles]
    for i, line in enumerate(samples):
        if runs and runs[-1][0] == line:
            runs[-1][2] += 1
        else:
            runs.append([line, i, 1])
    waits = 0
    spans, left_out = [], []
    for k, (line, first, count) in enumerate(runs):
        if line:
            e = by_line.get(line)
            if e is None:
                raise RunError("motion executed line %d, which is no move" % line)
            e.cycles += count
            if e.first is None:
                e.first = first
            e.last = first + count - 1
            (spans if e.compared() else left_out).append((first, first + count))
            continue
        if k == 0 or k == len(runs) - 1:
            continue  # before the program and after it
        before, after = runs[k - 1][0], runs[k + 1][0]
        between = [d for d in dwells if before < d.line < after]
        if not between:
            waits += count
            continue
        # Dwells with no move between them share the one pause in proportion to their plan.
        whole = sum(d.planned for d in between) or 1
        for d in between:
            d.cycles += round(count * d.planned / whole) if len(between) > 1 else count
            d.first = first
        spans.append((first, first + count))
    unmeasured = [d for d in dwells if d.first is None]
    for d in unmeasured:
        d.planned = None  # no move on one side of it: its pause cannot be told apart
    if not spans:
        raise RunError("no compared move was executed")
    start, end = min(a for a, b in spans), max(b for a, b in spans)
    inside = sum(b - a for a, b in left_out if start <= a < end)
    return end - start - inside, waits, unmeasured


def wire_point(joints, at, towers):
    """Where the straight wire between the towers crosses the plane `at` from the D tower."""
    x, y, u, v = joints
    t = at / towers
    return (u + (x - u) * t, v + (y - v) * t)


def passes(path, target):
    """How near the path, a polyline through the servo cycles' points, passes the target."""
    tx, ty = target
    best = math.hypot(path[0][0] - tx, path[0][1] - ty)
    for (ax, ay), (bx, by) in zip(path, path[1:]):
        dx, dy = bx - ax, by - ay
        d2 = dx * dx + dy * dy
        t = 0.0 if d2 == 0 else max(0.0, min(1.0, ((tx - ax) * dx + (ty - ay) * dy) / d2))
        best = min(best, math.hypot(ax + t * dx - tx, ay + t * dy - ty))
    return best


def deviations(entries, points, places):
    """For every compared move with a planned end point, how near the machine's path passes it
    at each place (a name and a function of the four joints). The path is searched from the
    move's first cycle to the end of the next move, and one cycle on: under blending the corner
    is cut while motion already counts the next line, and a move's last cycle is counted before
    its position is reached."""
    moves = sorted((e for e in entries if e.kind != "dwell" and e.first is not None),
                   key=lambda e: e.first)
    for k, e in enumerate(moves):
        if not e.compared() or e.end is None:
            continue
        last = moves[k + 1].last if k + 1 < len(moves) else e.last
        window = points[e.first:last + 2]
        e.deviation = {name: passes([at(p) for p in window], at(e.end)) for name, at in places}


def places_of(args):
    """The G tower's wire end, the D tower's, and the faces named on the command line."""
    places = [("G tower", lambda p: (p[0], p[1])), ("D tower", lambda p: (p[2], p[3]))]
    for at in args.faces:
        places.append(("face at %g" % at, lambda p, at=at: wire_point(p, at, args.towers)))
    return places


# --- Report ------------------------------------------------------------------------------------


def percent(actual, planned):
    return 100 * (actual - planned) / planned if planned else float("inf")


def worst_positions(entries, places):
    """The worst deviation at each place, with its line; None where no move has an end point."""
    placed = [e for e in entries if getattr(e, "deviation", None)]
    worst = []
    for name, _ in places:
        e = max(placed, key=lambda e: e.deviation[name], default=None)
        worst.append({"place": name, "worst": e.deviation[name] if e else None,
                      "line": e.line if e else None})
    return worst


def summarize(entries, span_cycles, waits, unmeasured, args, places):
    period = SERVO_PERIOD_NS / 1e9
    compared = [e for e in entries if e.compared()]
    for e in entries:
        e.actual = e.cycles * period
    planned = sum(e.planned for e in compared)
    actual = span_cycles * period
    # The cycles times the period are a few ulps off whole milliseconds.
    on_time = [e for e in compared if abs(e.actual - e.planned) <= WITHIN * e.planned + 1e-9]
    # A move's cycles may be one more or one less than its true time: the cycle in which one
    # move ends and the next begins counts for one of them.
    near = [e for e in compared
            if abs(e.actual - e.planned) <= WITHIN * e.planned + period + 1e-9]
    worst = sorted(compared, key=lambda e: -abs(percent(e.actual, e.planned)))[:WORST]
    kinds = {}
    for e in compared:
        k = kinds.setdefault(e.kind, [0, 0.0, 0.0])
        k[0] += 1
        k[1] += e.planned
        k[2] += e.actual
    left_out = [e for e in entries if not e.compared()]
    return {
        "program": args.program,
        "velocity": args.velocity,
        "acceleration": args.acceleration,
        "servo_period": period,
        "planned_total": planned,
        "actual_total": actual,
        "difference_percent": percent(actual, planned),
        "compared": len(compared),
        "within_1_percent": len(on_time),
        "within_1_percent_and_a_cycle": len(near),
        "waiting": waits * period,
        "kinds": {k: {"count": v[0], "planned": v[1], "actual": v[2]} for k, v in kinds.items()},
        "left_out": [{"line": e.line, "kind": e.kind, "actual": e.actual} for e in left_out],
        "unmeasured_dwells": [d.line for d in unmeasured],
        "positions": worst_positions(entries, places),
        "worst": [{"line": e.line, "kind": e.kind, "planned": e.planned, "actual": e.actual}
                  for e in worst],
        "lines": [{"line": e.line, "kind": e.kind, "planned": e.planned, "actual": e.actual,
                   "deviation": getattr(e, "deviation", None)} for e in entries],
    }


def print_summary(s):
    n = s["compared"]
    print("Program: %s" % s["program"])
    print("Machine: XYUV, %g mm/s and %g mm/s^2 per axis, servo period %g ms"
          % (s["velocity"], s["acceleration"], s["servo_period"] * 1000))
    for kind, k in sorted(s["kinds"].items()):
        print("  %-6s %5d   planned %10.3f s   actual %10.3f s   %+8.3f %%" % (
            kind, k["count"], k["planned"], k["actual"], percent(k["actual"], k["planned"])))
    for e in s["left_out"]:
        print("  line %d (%s) not compared, took %.3f s" % (e["line"], e["kind"], e["actual"]))
    if s["unmeasured_dwells"]:
        print("  dwells with no move after or before them, not measured: lines %s"
              % ", ".join(str(x) for x in s["unmeasured_dwells"]))
    print("Planned total: %.3f s" % s["planned_total"])
    print("Actual total:  %.3f s (pauses between moves that no dwell explains: %.3f s)"
          % (s["actual_total"], s["waiting"]))
    print("Difference:    %+.3f %%" % s["difference_percent"])
    print("Within 1 %%:    %d of %d moves and dwells (%.1f %%); %d (%.1f %%) within 1 %% and "
          "a servo cycle" % (s["within_1_percent"], n, 100 * s["within_1_percent"] / n,
                            s["within_1_percent_and_a_cycle"],
                            100 * s["within_1_percent_and_a_cycle"] / n))
    for p in s["positions"]:
        if p["worst"] is not None:
            print("Path off the planned end points, %-13s %.4f mm at worst (line %d)"
                  % (p["place"] + ":", p["worst"], p["line"]))
    print("Worst:   line  kind      planned s   actual s   difference")
    for e in s["worst"]:
        print("       %6d  %-6s %11.4f %10.4f   %+8.2f %%" % (
            e["line"], e["kind"], e["planned"], e["actual"], percent(e["actual"], e["planned"])))


# --- Main --------------------------------------------------------------------------------------


def parse_args(argv):
    p = argparse.ArgumentParser(
        description="Times a G-code program in LinuxCNC's motion controller.")
    p.add_argument("program")
    p.add_argument("--velocity", type=float, default=10, metavar="MM_S",
                   help="top speed of every axis in mm/s (10)")
    p.add_argument("--acceleration", type=float, default=50, metavar="MM_S2",
                   help="acceleration of every axis in mm/s^2 (50)")
    p.add_argument("--tolerance", type=float, default=1, metavar="PERCENT",
                   help="allowed difference of the totals in %% (1)")
    p.add_argument("--timeout", type=float, metavar="SECONDS",
                   help="seconds for the whole run (60 + 3 times the program's time, "
                   "over the speed-up)")
    p.add_argument("--speedup", type=float, default=1, metavar="FACTOR",
                   help="run LinuxCNC's clocks this many times faster with libfaketime (1); "
                   "the moves' cycles stay the same, a dwell lasts a few task cycles longer, "
                   "and the moves right after a wait may blend differently")
    p.add_argument("--faces", type=positions, default=[], metavar="AT[,AT...]",
                   help="also trace the wire where it crosses these planes, in mm from the D "
                   "tower (needs --towers)")
    p.add_argument("--towers", type=float, metavar="MM", help="distance between the towers")
    p.add_argument("--min-within", type=float, metavar="PERCENT",
                   help="fail when fewer moves and dwells than this keep their time within 1 %%")
    p.add_argument("--max-deviation", type=float, metavar="MM",
                   help="fail when the path passes a planned end point farther than this on a "
                   "face (on either tower when no face is given)")
    p.add_argument("--json", metavar="FILE", help="also write every line's times to this file")
    p.add_argument("--no-namespace", action="store_true",
                   help="run without private namespaces (no other LinuxCNC may run)")
    p.add_argument("--keep", metavar="DIR", help="keep LinuxCNC's files and log in this new folder")
    args = p.parse_args(argv)
    if not (args.velocity > 0 and args.acceleration > 0 and args.tolerance >= 0
            and args.speedup >= 1 and (args.timeout is None or args.timeout > CLEANUP_SECONDS)):
        p.error("velocity and acceleration must be above 0, tolerance at least 0, speed-up at "
                "least 1 and the timeout above %d s" % CLEANUP_SECONDS)
    if args.faces and not (args.towers and args.towers > 0):
        p.error("--faces needs the towers' distance, --towers, above 0")
    return args


def positions(text):
    return [float(x) for x in text.split(",")]


NOT_HERE = 4  # the status of a run this computer cannot give, for a test to skip


def stop_on_signal(number, frame):
    raise KeyboardInterrupt("signal %d" % number)


def measure_program(args, entries, private):
    """Runs the program in LinuxCNC and measures it; returns the summary."""
    timeout = args.timeout or 60 + 3 * sum(e.estimate for e in entries) / args.speedup
    work = tempfile.mkdtemp(prefix="korvex-motion-")
    output = ""
    try:
        shutil.copy(args.program, os.path.join(work, "program.ngc"))
        shutil.copy(os.path.abspath(__file__), os.path.join(work, "linuxcnc_motion.py"))
        write_machine(work, args.velocity, args.acceleration)
        with open(os.path.join(work, "linuxcnc.log"), "w") as log:
            try:
                report = run_linuxcnc(work, timeout, args.speedup, private, log)
            finally:
                log.flush()
                with open(log.name, errors="replace") as f:
                    output = f.read()
        for m in report["messages"]:
            print("LinuxCNC: %s" % m)
        if report["errors"] or not report["finished"]:
            raise RunError("; ".join(report["errors"] + [report["stopped"]])
                           or "the program did not finish")
        if report["overruns"]:
            raise RunError("the sampler lost %d samples" % report["overruns"])
        samples, points = read_samples(os.path.join(work, "samples.txt"))
        span, waits, unmeasured = measure(entries, samples)
        places = places_of(args)
        deviations(entries, points, places)
        return summarize(entries, span, waits, unmeasured, args, places)
    except RunError as e:
        raise RunError("%s\nLinuxCNC's output:\n%s" % (e, output[-4000:]))
    finally:
        if args.keep:
            shutil.copytree(work, args.keep, symlinks=True)
        shutil.rmtree(work, ignore_errors=True)


def main(argv):
    if len(argv) == 2 and argv[0] == "--drive":
        return drive(argv[1])
    args = parse_args(argv)
    if not shutil.which("linuxcnc") or not shutil.which("halsampler"):
        print("LinuxCNC is missing: run scripts/install-deps (package linuxcnc-uspace)",
              file=sys.stderr)
        return 3
    if args.speedup != 1 and not shutil.which("faketime"):
        print("faketime is missing: run scripts/install-deps (package faketime)",
              file=sys.stderr)
        return 3
    try:
        entries = read_program(args.program, args.velocity)
    except (OSError, ProgramError) as e:
        print("linuxcnc_motion: %s: %s" % (args.program, e), file=sys.stderr)
        return 2
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, stop_on_signal)

    private = not args.no_namespace and os.getuid() == 0 and namespaces_work()
    if not private and args.speedup != 1:
        # A faster clock could leave a LinuxCNC's remains behind where others would meet them.
        print("linuxcnc_motion: no private namespaces here (%s): running in real time, without "
              "the speed-up" % ("--no-namespace" if args.no_namespace else "root and unshare"),
              file=sys.stderr)
        args.speedup = 1
    try:
        if private:
            summary = measure_program(args, entries, private)
        else:
            # LinuxCNC without namespaces is one to a computer: runs of this harness take
            # turns, and one never starts beside another LinuxCNC.
            with open("/tmp/korvex-linuxcnc-motion.lock", "w") as turn:
                fcntl.flock(turn, fcntl.LOCK_EX)
                busy = linuxcnc_running()
                if busy:
                    print("linuxcnc_motion: not measured: another LinuxCNC seems to run here "
                          "(%s), and this run has no namespaces of its own" % busy,
                          file=sys.stderr)
                    return NOT_HERE
                summary = measure_program(args, entries, private)
    except RunError as e:
        print("linuxcnc_motion: %s" % e, file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print("linuxcnc_motion: stopped", file=sys.stderr)
        return 2
    print_summary(summary)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(summary, f, indent=1)
    return verdict(summary, args)


def verdict(s, args):
    """0 when every target given is met, else 1, naming each one missed."""
    missed = []
    if abs(s["difference_percent"]) > args.tolerance:
        missed.append("the totals differ by more than %g %%" % args.tolerance)
    share = 100 * s["within_1_percent"] / s["compared"]
    if args.min_within is not None and share < args.min_within:
        missed.append("%.1f %% of the moves and dwells keep their time within 1 %%, fewer than "
                      "%g %%" % (share, args.min_within))
    judged = [p for p in s["positions"] if p["place"].startswith("face") == bool(args.faces)]
    for p in judged:
        if args.max_deviation is not None and (p["worst"] or 0) > args.max_deviation:
            missed.append("the path passes %.4f mm off line %d's end point at the %s, more "
                          "than %g mm" % (p["worst"], p["line"], p["place"], args.max_deviation))
    for m in missed:
        print("FAIL: %s" % m)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""The monkey: seeded random plays of the game by taps, and a checker that
reads what each play left.

  monkey.py PLAYER BUNDLE WORK --seeds N [--from S] [--stretches K] [--restarts]
  monkey.py PLAYER BUNDLE WORK --seed-list 3,11,17 [--stretches K]
  monkey.py PLAYER BUNDLE WORK --case SEED:INDEX     replays one case
  monkey.py PLAYER BUNDLE WORK --fixture FILE.jsonl  checks a recorded play
  monkey.py PLAYER BUNDLE WORK --tour SESSIONS [--tour-edges FILE] [--tour-screens A,B]
                                                     tours the screens (tour.py)
  monkey.py --self-test                              plants a fault of each kind
                                                     in an honest journal (selftest.py)

A play is made of stretches; a case is (seed, index), one stretch, drawn
from its own seed (acts.py says what a stretch does and what state each
session starts from). Then the play is quiet for QUIET frames, and a
deafness press follows. A stretch that buys may end its session with a
kill as its coins change; one that terminates the application ends it
too; the next session plays on the same user data, after its setup.

The checker reads the journal lines the game logs (PlayJournal: screen
changes, presses, the run's turns, the results, the pause, coin changes,
each with its frame) and the user data, by the oracles of oracles.py (no
error logged, one screen change at a time and each ending, no deaf button,
memory) and the coin ledger of ledger.py (prices, owned records, one
credit per run, the store after every end and kill). Several seeds play
one after another in one player process (--seeds, --seed-list);
--restarts also ends the player after some stretches and starts it again
(a normal end, or a kill with SIGKILL). Prints the cases with findings,
what was covered (stretch kinds and acts, session setups, the buttons
pressed on each screen), the largest memory and time seen; status 1 on a
finding.

The player runs with Mesa's no-op pipe (GALLIUM_NOOP): the oracles read the
journal and the store, never a pixel, and rasterising the frames in
software was most of a play's time."""

import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time

import acts
import gameplay
import ledger
import oracles
import tour

# ---- Budgets (one place) ------------------------------------------------------

# Frames without input after each stretch: the longest screen change (a
# world's play levels after a fade) takes about 45.
QUIET = 75
# The frames the game's journal runs ahead of the script's (the shell's
# start-up frames); frames while the application is not active are not the
# game's (FrameMap).
JOURNAL_OFFSET = 4
# One player session's wall time, a loaded machine and a sanitizer build included.
SESSION_TIMEOUT = 900
# The first stretch starts once the title screen shows.
FIRST_FRAME = 60
# How often the player is ended or killed and started again after a stretch
# (--restarts): rarely enough that a session reaches runs and results.
RESTART_SHARE = 0.05
# The findings printed for one case; the rest are counted.
FINDINGS_SHOWN = 4
# The deafness press: the fewest points of the view that meet a button on
# every screen the content places buttons on (a launched run's pause
# button, the panels' buttons; any tap kicks a run that waits), a finger on
# each, twice.
SCREENS = acts.SCREENS
WAY_ON_POINTS, SCREENS_PRESSED = tour.covering_points(SCREENS)
DEAF = tour.DEAF
DEAF_REPRESS = oracles.DEAF_REPRESS
# The rendering the players do without: the oracles read no pixel.
NO_RASTER = {"GALLIUM_NOOP": "true"}


# ---- The plan -----------------------------------------------------------------

class Plan:
    """Stretches laid one after another on frames, in sessions of the player;
    after each stretch's quiet spell the deafness press, unless it ends its
    session."""

    def __init__(self, cases, restarts=False, restart_seed=0, setups=True):
        self.stretches = []  # (first frame, stretch, session)
        self.sessions = [[]]  # per session: its stretches' indices into self.stretches
        self.session_ends = []  # (last frame, how: "end", "kill", "terminate" or "kill at coins")
        self.setups = []  # per session: its acts.Setup
        self.expectations = []  # (frame, text, within, count, most) of a fixture
        rng = random.Random(restart_seed)
        seed = cases[0][0] if cases else 0
        self.setups.append(acts.draw_setup(rng, 0, seed) if setups else acts.Setup())
        frame = FIRST_FRAME
        for seed, index in cases:
            stretch = acts.make_stretch(seed, index)
            if not stretch.ends_session():
                quiet = stretch.length + QUIET
                for at, event in acts.deaf_press(quiet, WAY_ON_POINTS, DEAF_REPRESS):
                    stretch.at(at, event)
                stretch.deaf_at = quiet
                stretch.length = quiet + DEAF_REPRESS + DEAF
            self.sessions[-1].append(len(self.stretches))
            self.stretches.append((frame, stretch, len(self.sessions) - 1))
            frame += stretch.length
            how = None
            if stretch.terminates:
                how = "terminate"
            elif stretch.kill_offset is not None:
                how = "kill at coins"
            elif restarts and rng.random() < RESTART_SHARE:
                how = rng.choice(["end", "kill"])
            if how:
                self.session_ends.append((frame, how))
                self.sessions.append([])
                self.setups.append(acts.draw_setup(rng, len(self.setups), seed) if setups else acts.Setup())
                frame = FIRST_FRAME
        self.session_ends.append((frame, "end"))
        if not self.sessions[-1]:
            self.sessions.pop()
            self.session_ends.pop()
            self.setups.pop()

    def session_lines(self, session, play_seed):
        lines = [{"frame": 0, "config": {"step": 1.0 / 30.0, "seed": play_seed, "date": self.setups[session].date}}]
        for number in self.sessions[session]:
            first, stretch, _ = self.stretches[number]
            for frame, event in sorted(stretch.events, key=lambda item: item[0]):
                line = {"frame": first + frame}
                line.update(event)
                lines.append(line)
        return lines


class FrameMap:
    """The game's frame for a frame of the script: the start-up frames ahead,
    less the frames the application spent inactive before it (from a
    resigning to becoming active again)."""

    def __init__(self, lines):
        self.inactive = []  # (first frame, frame active again)
        since = None
        for line in lines:
            name = line.get("lifecycle")
            if name == "applicationWillResignActive" and since is None:
                since = line["frame"]
            elif name == "applicationDidBecomeActive" and since is not None:
                self.inactive.append((since, line["frame"]))
                since = None
        if since is not None:
            self.inactive.append((since, 1 << 40))

    def game_frame(self, frame):
        skipped = sum(min(frame, end) - first for first, end in self.inactive if first < frame)
        return frame + JOURNAL_OFFSET - skipped


def write_lines(path, lines):
    with open(path, "w", encoding="utf-8") as out:
        for line in lines:
            out.write(json.dumps(line) + "\n")


# ---- Running a session --------------------------------------------------------

def rss_of(pid):
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def run_session(player, bundle, folder, defaults, input_path, frames, kill_at=None, watch=None):
    """Plays the input; returns (log, status, [(seconds, rss)], seconds).
    kill_at: a journal frame after which the player is killed (SIGKILL)
    instead of ending; watch(frame, what), called on each journal line, may
    return such a frame too."""
    environment = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=os.path.join(folder, "data"), **NO_RASTER)
    environment.pop("DISPLAY", None)
    # A kill comes with a journal line at or past its frame; without one the
    # player ends a few frames on.
    command = [player, "--headless", "--frames", str(frames + (30 if kill_at is not None else 0)), "--bundle", bundle,
               "--user-defaults", defaults, "--input", input_path]
    started = time.monotonic()
    child = subprocess.Popen(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    samples, lines = [], []

    limit = [kill_at]
    # The game's frame of the latest journal line: memory is judged over the
    # play's frames, which a busy machine stretches unevenly in wall time.
    latest_frame = [0]

    def read():
        for raw in child.stdout:
            line = raw.decode("utf-8", "replace")
            lines.append(line)
            match = oracles.JOURNAL.match(line.strip())
            if not match:
                continue
            frame = int(match.group(1))
            latest_frame[0] = max(latest_frame[0], frame)
            stop = watch(frame, match.group(2)) if watch else None
            if stop is not None and (limit[0] is None or stop < limit[0]):
                limit[0] = stop
            if limit[0] is not None and frame >= limit[0]:
                child.send_signal(signal.SIGKILL)

    reader = threading.Thread(target=read)
    reader.start()
    while child.poll() is None:
        samples.append((latest_frame[0], rss_of(child.pid)))
        if time.monotonic() - started > SESSION_TIMEOUT:
            child.kill()
        time.sleep(0.25)
    reader.join()
    return "".join(lines), child.returncode, samples, time.monotonic() - started


def coin_watch(first, offset, reason):
    """Kills the session offset frames after the first coin change for the
    reason at or after the journal frame first."""

    def seen(frame, what):
        if frame >= first and what.startswith("coins ") and reason in what:
            return frame + offset
        return None
    return seen


class Covered:
    """What the plays reached: buttons by screen, acts, setups."""

    def __init__(self):
        self.buttons = {}
        self.acts = {}

    def count(self, what, number=1):
        self.acts[what] = self.acts.get(what, 0) + number

    def most(self, what, value):
        self.acts[what] = max(self.acts.get(what, value), value)

    def read(self, journal):
        oracles.coverage(journal, self.buttons)
        for _, what in journal:
            if what == "results shown":
                self.count("runs ended")
            elif what.startswith("coins ") and "(purchase of " in what:
                self.count("purchases")
            elif what.startswith("coins ") and "(coin pack of " in what:
                self.count("coin packs credited")


def play_plan(player, bundle, work, plan, play_seed):
    """Plays every session; returns (findings, covered, peak, seconds)."""
    shutil.rmtree(work, ignore_errors=True)
    defaults = os.path.join(work, "defaults")
    os.makedirs(defaults)
    with open(os.path.join(defaults, "PlatformServices.json"), "w") as settings:
        json.dump(gameplay.SERVICE_SETTINGS, settings)
    allowed = gameplay.read_allow_list()
    names = acts.game_names()
    prices = ledger.Prices()
    findings, covered = [], Covered()
    peak, seconds = 0, 0.0
    for session in range(len(plan.sessions)):
        label = "session %d" % session
        setup = plan.setups[session]
        setup.apply(defaults, names)
        covered.count("sessions starting with " + setup.changes())
        covered.count("sessions dated " + setup.date)
        input_path = os.path.join(work, "session-%d.jsonl" % session)
        lines = plan.session_lines(session, play_seed)
        write_lines(input_path, lines)
        frames = FrameMap(lines)
        end, how = plan.session_ends[session]
        members = [plan.stretches[number] for number in plan.sessions[session]]
        books = ledger.Ledger(prices, findings, label)
        books.start(defaults)
        kill_at, watch = None, None
        if how == "kill":
            # At the last stretch's deafness press, whose presses the journal
            # names (a kill comes with a journal line), in the middle of what
            # they start.
            first, stretch, _ = members[-1]
            kill_at = frames.game_frame(first + stretch.deaf_at if stretch.deaf_at is not None else end)
        elif how == "kill at coins":
            first, stretch, _ = members[-1]
            kill_at = frames.game_frame(end)
            watch = coin_watch(frames.game_frame(first), stretch.kill_offset, stretch.kill_on)
        log, status, samples, took = run_session(player, bundle, work, defaults, input_path, end,
                                                 kill_at=kill_at, watch=watch)
        with open(os.path.join(work, "session-%d.log" % session), "w", encoding="utf-8") as kept:
            kept.write(log)
        seconds += took
        killed = status == -signal.SIGKILL and how in ("kill", "kill at coins")
        if not killed and status != 0:
            findings.append((label, "the player ended with status %s" % status))
        journal = oracles.journal_of(log)
        played_to = frames.game_frame(end) if how == "end" else max((frame for frame, _ in journal), default=0)

        def case_at(frame):
            for first, stretch, _ in reversed(members):
                if frame >= frames.game_frame(first):
                    return "%d:%d" % (stretch.seed, stretch.index)
            return label

        oracles.check_errors(log, case_at, findings, allowed)
        checks = [(frames.game_frame(first + (stretch.deaf_at if stretch.deaf_at is not None else stretch.length)) - 1,
                   "%d:%d" % (stretch.seed, stretch.index)) for first, stretch, _ in members]
        oracles.check_changes(journal, [check for check in checks if check[0] <= played_to], findings, case_at,
                              played_to)
        oracles.check_deafness(journal, [(frames.game_frame(first + stretch.deaf_at), "%d:%d" % (stretch.seed,
                                                                                                stretch.index))
                                         for first, stretch, _ in members if stretch.deaf_at is not None],
                               findings, SCREENS_PRESSED, played_to)
        oracles.check_expectations(journal, [(frames.game_frame(frame), text, within, count, most)
                                             for frame, text, within, count, most in plan.expectations], findings)
        books.settle(books.read(journal), killed)
        peak = max(peak, oracles.check_memory(samples, findings, label))
        covered.read(journal)
        for _, stretch, _ in members:
            covered.count("kind " + stretch.kind)
            if stretch.away_seconds:
                covered.most("longest trip away (s)", stretch.away_seconds)
        if how.startswith("kill"):
            ending = how + (", killed" if killed else ", nothing to kill at: ended")
        else:
            ending = how
        covered.count("session ends: " + ending)
    return findings, covered, peak, seconds


def report(plan, findings, covered, peak, seconds):
    print("monkey: %d cases in %d sessions" % (len(plan.stretches), len(plan.sessions)))
    for what in sorted(covered.acts):
        print("  %s: %s" % (what, covered.acts[what]))
    for screen in sorted(covered.buttons, key=str):
        print("  pressed on %s: %s" % (screen, ", ".join(sorted(covered.buttons[screen]))))
    print("monkey: largest resident memory %d MB, %.1f s of play" % (peak >> 20, seconds))
    shown = {}
    for case, what in findings:
        shown[case] = shown.get(case, 0) + 1
        if shown[case] <= FINDINGS_SHOWN:
            print("FINDING case %s: %s" % (case, what))
    for case, count in shown.items():
        if count > FINDINGS_SHOWN:
            print("FINDING case %s: and %d more" % (case, count - FINDINGS_SHOWN))
    print("monkey: %d findings" % len(findings))


def fixture_plan(path):
    """A recorded play checked as one stretch that ends at its last event
    (or its {"frame": N, "end": true} line), on fresh user data. Its lines
    {"frame": N, "expect": TEXT[, "within": FRAMES][, "count": K | "most": K]}
    are not played: journal lines holding TEXT must come within FRAMES
    (QUIET by default) of frame N: at least one, exactly K, or at most K."""
    with open(path, encoding="utf-8") as recorded:
        events = [json.loads(line) for line in recorded if line.strip()]
    stretch = acts.Stretch(0, 0, "fixture")
    expectations = []
    for event in events:
        if "config" in event:
            continue
        frame = event.pop("frame")
        if "expect" in event:
            expectations.append((frame, event["expect"], event.get("within", QUIET), event.get("count"),
                                 event.get("most")))
            continue
        if event.get("end"):
            stretch.length = max(stretch.length, frame - FIRST_FRAME + 1)
            continue
        stretch.at(frame - FIRST_FRAME, event)
    plan = Plan([], setups=False)
    plan.expectations = expectations
    plan.stretches = [(FIRST_FRAME, stretch, 0)]
    plan.sessions = [[0]]
    plan.session_ends = [(FIRST_FRAME + stretch.length + QUIET, "end")]
    plan.setups = [acts.Setup()]
    return plan


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("player", nargs="?")
    parser.add_argument("bundle", nargs="?")
    parser.add_argument("work", nargs="?")
    parser.add_argument("--self-test", action="store_true", help="plant a fault of each kind (selftest.py)")
    parser.add_argument("--seeds", type=int)
    parser.add_argument("--from", dest="first", type=int, default=1)
    parser.add_argument("--seed-list")
    parser.add_argument("--stretches", type=int, default=len(acts.KINDS))
    parser.add_argument("--restarts", action="store_true")
    parser.add_argument("--case")
    parser.add_argument("--fixture", action="append", default=[], help="a recorded play to check (repeatable)")
    parser.add_argument("--no-memory", action="store_true",
                        help="no memory budget (a sanitizer build's quarantine and shadow would be measured)")
    parser.add_argument("--write", help="also write the seeds' play's first session's input here")
    parser.add_argument("--tour", type=int, default=0, metavar="SESSIONS",
                        help="tour every screen's buttons in at most this many sessions (tour.py)")
    parser.add_argument("--tour-edges", help="the tour starts from the way these edges (--tour-write's) know")
    parser.add_argument("--tour-write", help="the tour writes the way it learned here")
    parser.add_argument("--tour-screens", help="the screens whose pairs and sets the tour presses (default: all)")
    parser.add_argument("--tour-frames", type=int, default=tour.SESSION_FRAMES,
                        help="a tour session's frames at most (default %(default)s)")
    options = parser.parse_args(argv[1:])
    if options.self_test:
        import selftest
        return selftest.main()
    if not options.work:
        parser.error("the player, the bundle and a work folder are needed")
    if options.no_memory:
        oracles.MEMORY_BUDGET, oracles.MEMORY_GROWTH = float("inf"), float("inf")
    plans = [(os.path.basename(path), fixture_plan(path)) for path in options.fixture]
    cases = []
    if options.case:
        seed, index = (int(part) for part in options.case.split(":"))
        cases = [(seed, number) for number in range(index + 1)]
    elif options.seed_list or options.seeds:
        seeds = ([int(seed) for seed in options.seed_list.split(",")] if options.seed_list else
                 list(range(options.first, options.first + options.seeds)))
        cases = [(seed, index) for seed in seeds for index in range(options.stretches)]
    if cases:
        plans.append(("seeds", Plan(cases, restarts=options.restarts, restart_seed=cases[0][0])))
        if options.write:
            write_lines(options.write, plans[-1][1].session_lines(0, 1))
    found = 0
    if options.tour:
        print("== tour")
        only = set(options.tour_screens.split(",")) if options.tour_screens else None
        found += len(tour.tour(sys.modules[__name__], options.player, options.bundle, options.work, options.tour,
                               options.tour_edges, options.tour_write, only, options.tour_frames))
    for name, plan in plans:
        print("== %s" % name)
        for session, setup in enumerate(plan.setups):
            print("  session %d: %s, ends: %s" % (session, setup.describe(), plan.session_ends[session][1]))
        findings, covered, peak, seconds = play_plan(options.player, options.bundle, os.path.join(options.work, name),
                                                     plan, 1)
        report(plan, findings, covered, peak, seconds)
        found += len(findings)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

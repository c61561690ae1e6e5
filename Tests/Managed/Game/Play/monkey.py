"""The monkey: seeded random plays of the game by taps, and a checker that
reads what each play left.

  monkey.py PLAYER BUNDLE WORK --seeds N [--from S] [--stretches K] [--restarts]
  monkey.py PLAYER BUNDLE WORK --seed-list 3,11,17 [--stretches K]
  monkey.py PLAYER BUNDLE WORK --case SEED:INDEX     replays one case
  monkey.py PLAYER BUNDLE WORK --fixture FILE.jsonl  checks a recorded play
  monkey.py PLAYER BUNDLE WORK --tour SESSIONS [--tour-edges FILE] [--tour-screens A,B]
                                                     tours the screens (tour.py)

A play is made of stretches; a case is (seed, index), one stretch, drawn
from its own seed. Each stretch is one kind of what a player (or the
device) does, the kinds taken in turn so that none is missed by chance:
one to five fingers on targets, a pair of presses in one frame, a burst of
presses a few frames apart (several screen changes at once), a stroke (now
and then far off the view), touches that begin and never end, life-cycle
events with fingers down, orientation changes. Targets are every place a
recorded play of the game pressed a button, the buttons of the pause panel
and the results board, and a grid over the view. Then the play is quiet
for QUIET frames.

The checker reads the journal lines the game logs (PlayJournal: screen
changes, presses, the run's turns, the results, the pause, coin changes,
each with its frame) and the user data:
  - no line of the log reads as an error or exception (the allow-list of
    the game's plays aside);
  - one screen change at a time: none starts while one runs;
  - a way on exists after every stretch: at its end plus QUIET frames no
    screen change is still running (the game shows a screen, a run or the
    results);
  - the coin ledger balances: every logged change starts where the last
    ended, has a known reason of its sign, and the stored balance is the
    last one logged;
  - memory stays flat: the player's resident memory in the last third of
    the play is within MEMORY_GROWTH of its peak before, and below
    MEMORY_BUDGET.
Several seeds play one after another in one player process (--seeds,
--seed-list); --restarts ends the player after some stretches and starts it
again on the same user data (a normal end, or a kill with SIGKILL). Prints
the cases with findings, what was covered (stretch kinds, the buttons
pressed on each screen), the largest memory and time seen; status 1 on a
finding."""

import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

import gameplay
import tour

# ---- Budgets (one place) ------------------------------------------------------

# Frames without input after each stretch: the longest screen change (a
# world's play levels after a fade) takes about 45.
QUIET = 75
# The frames the game's journal runs ahead of the script's (the shell's
# start-up frames); frames while the application is not active are not the
# game's (FrameMap).
JOURNAL_OFFSET = 4
# Resident memory: the whole player, and how far the last third of a play
# may rise over the peak before it.
MEMORY_BUDGET = 1024 * 1024 * 1024
MEMORY_GROWTH = 1.15
# One player session's wall time, a loaded machine and a sanitizer build included.
SESSION_TIMEOUT = 900
# The view in points (a device's touches lie within it).
VIEW = (480, 320)
# The first stretch starts once the title screen shows.
FIRST_FRAME = 60
# The most fingers a stretch puts down at once, and the most stuck touches.
MOST_FINGERS = 5
MOST_STUCK = 30
# Stuck fingers' ids: apart from the tapping fingers' and from each other stretch's.
STUCK_IDS = 1000

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
RECORDED_PLAYS = [os.path.join(HERE, name) for name in
                  ("screens.jsonl", "purchases.jsonl", "long-session.jsonl", "world-smoke.jsonl")] + \
                 [os.path.join(ROOT, "Demo", "Game", "Play", "demo.jsonl")]
# The menu camera's 10 units of half height on the 320 points of the view.
POINTS_PER_UNIT = 16
# The results board's three buttons (their height is the slid-in board's).
PANEL_TARGETS = [(115, 256), (240, 256), (365, 256)]
GRID_PITCH = 40
# How often the player is ended or killed and started again after a stretch
# (--restarts): rarely enough that a session reaches runs and results.
RESTART_SHARE = 0.05
# The findings printed for one case; the rest are counted.
FINDINGS_SHOWN = 4

KINDS = ["fingers", "pair", "burst", "stroke", "stuck", "lifecycle", "orientation"]
LIFECYCLES = [["applicationWillResignActive", "applicationDidBecomeActive"],
              ["applicationWillResignActive", "applicationDidEnterBackground", "applicationWillEnterForeground",
               "applicationDidBecomeActive"],
              ["applicationDidReceiveMemoryWarning"]]

JOURNAL = re.compile(r"^Journal (\d+): (.*)$")
COINS = re.compile(r"^coins (-?\d+) -> (-?\d+) \((.*)\)$")
# A change's reason and the sign it must have.
COIN_REASONS = {"run bonus": 0, "video reward": 1, "coin pack": 1, "purchase": -1}


def point(place):
    """A menu place (units) as a point of the view."""
    return (int(VIEW[0] / 2 + POINTS_PER_UNIT * place[0]), int(VIEW[1] / 2 - POINTS_PER_UNIT * place[1]))


def content_targets():
    """The menu's, the title's and the pause panel's buttons, where the
    content generator places them."""
    sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
    import menu_content
    import shop_content
    found = [point(shop_content.menu_button_place(button[0])) for button in shop_content.MENU_BUTTONS]
    found += [point(button[2]) for button in shop_content.TITLE_BUTTONS]
    found += [point(button[2]) for button in menu_content.PAUSE_BUTTONS]
    found += [point(shop_content.BACK_PLACE), point(menu_content.PAUSE_BUTTON_PLACE)]
    found += [point(place) for _, place in shop_content.SWITCHES]
    return found


def button_targets():
    found = set(PANEL_TARGETS) | set(content_targets())
    for path in RECORDED_PLAYS:
        with open(path, encoding="utf-8") as play:
            for line in play:
                event = json.loads(line) if line.strip() else {}
                touch = event.get("touch")
                if touch and touch.get("phase") == "began":
                    found.add(tuple(touch["position"]))
    return sorted(found)


BUTTONS = button_targets()
GRID = [(x, y) for x in range(GRID_PITCH // 2, VIEW[0], GRID_PITCH) for y in range(GRID_PITCH // 2, VIEW[1], GRID_PITCH)]
# How often a tap aims at a known button rather than anywhere on the grid.
BUTTON_SHARE = 0.8


def pick(rng):
    return rng.choice(BUTTONS if rng.random() < BUTTON_SHARE else GRID)


# The deafness press: the fewest points of the view that meet a button on
# every screen the content places buttons on (a launched run's pause button,
# the panels' buttons; any tap kicks a run that waits), a finger on each.
SCREENS = tour.screen_buttons(VIEW)
WAY_ON_POINTS, SCREENS_PRESSED = tour.covering_points(SCREENS)
DEAF = tour.DEAF
DEAF_REPRESS = 3
DEAF_IDS = 2000
# A screen's buttons are all in place this long after it shows (a run's
# pause button slides in a second after the launch).
SETTLED = 45


# ---- The generator ------------------------------------------------------------

class Stretch:
    """One case: its events at frames from its start, and its length."""

    def __init__(self, seed, index, kind):
        self.seed, self.index, self.kind = seed, index, kind
        self.events = []
        self.length = 0
        self.taps = 0
        # The frame of the deafness press after the quiet spell (None in a fixture).
        self.deaf_at = None

    def at(self, frame, event):
        self.events.append((frame, event))
        self.length = max(self.length, frame + 1)

    def touch(self, frame, finger, phase, position, tap=True):
        touch = {"id": finger, "phase": phase, "position": [position[0], position[1]]}
        if tap:
            touch["tapCount"] = 1
        self.at(frame, {"touch": touch})
        if phase == "began":
            self.taps += 1

    def tap(self, frame, finger, position, hold):
        self.touch(frame, finger, "began", position)
        self.touch(frame + hold, finger, "ended", position)


def jitter(rng, point):
    return [point[0] + rng.randint(-3, 3), point[1] + rng.randint(-3, 3)]


def make_stretch(seed, index):
    # The kinds in turn, shifted by the seed: every seed meets every kind.
    kind = KINDS[(index + seed) % len(KINDS)]
    rng = random.Random(seed * 1000003 + index)
    stretch = Stretch(seed, index, kind)
    finger = 1
    if kind == "fingers":
        for _ in range(rng.randint(1, MOST_FINGERS)):
            stretch.tap(rng.randint(0, 3), finger, jitter(rng, pick(rng)), rng.randint(1, 4))
            finger += 1
    elif kind == "pair":
        first, second = rng.sample(BUTTONS, 2)
        stretch.tap(0, 1, first, rng.randint(1, 3))
        stretch.tap(0, 2, second, rng.randint(1, 3))
    elif kind == "burst":
        frame = 0
        for _ in range(rng.randint(2, 4)):
            stretch.tap(frame, finger, jitter(rng, pick(rng)), 2)
            finger += 1
            frame += rng.randint(1, 12)
    elif kind == "stroke":
        start = pick(rng)
        stretch.touch(0, 1, "began", start)
        point = list(start)
        steps = rng.randint(3, 20)
        far = rng.random() < 0.3
        for step in range(1, steps + 1):
            if far and step == steps // 2:
                point = [rng.choice([-1e9, 1e9, 3e38]), rng.uniform(-1e6, 1e6)]
            else:
                point = [min(max(point[0] + rng.randint(-40, 40), 0), VIEW[0]),
                         min(max(point[1] + rng.randint(-40, 40), 0), VIEW[1])]
            stretch.touch(step, 1, "moved", point, tap=False)
        stretch.touch(steps + 1, 1, "ended", point, tap=False)
    elif kind == "stuck":
        # Fingers that begin and are never lifted, then a tap among them.
        for _ in range(rng.randint(1, MOST_STUCK)):
            stretch.touch(rng.randint(0, 2), STUCK_IDS + index * 64 + finger, "began", jitter(rng, pick(rng)))
            finger += 1
        stretch.tap(4, 1, jitter(rng, pick(rng)), 2)
    elif kind == "lifecycle":
        down = rng.random() < 0.6
        if down:
            stretch.touch(0, 1, "began", pick(rng))
        for offset, name in enumerate(rng.choice(LIFECYCLES)):
            stretch.at(1 + offset * rng.randint(1, 20), {"lifecycle": name})
        stretch.tap(stretch.length + 2, 2, jitter(rng, pick(rng)), 2)
    elif kind == "orientation":
        for offset in range(rng.randint(1, 3)):
            stretch.at(offset * 5, {"orientation": rng.randint(1, 4)})
        stretch.tap(stretch.length + 1, 1, jitter(rng, pick(rng)), 2)
    return stretch


def deaf_press(frame):
    """After a quiet spell, a finger on a button of every screen at once
    (WAY_ON_POINTS); pressed twice, the second time once the first is
    lifted: a first that meets too many fingers still down (a stuck
    stretch's) cancels every touch, as a device does, and the second acts."""
    events = []
    for press, at in enumerate((frame, frame + DEAF_REPRESS)):
        for finger, point in enumerate(WAY_ON_POINTS):
            touch = {"id": DEAF_IDS + press * 16 + finger, "position": list(point), "tapCount": 1}
            events.append((at, {"touch": dict(touch, phase="began")}))
            events.append((at + 1, {"touch": dict(touch, phase="ended")}))
    return events


class Plan:
    """Stretches laid one after another on frames, in sessions of the player;
    after each stretch's quiet spell the deafness press (deaf_press)."""

    def __init__(self, cases, restarts=False, restart_seed=0):
        self.stretches = []  # (first frame, stretch, session)
        self.sessions = [[]]  # per session: its stretches' indices into self.stretches
        self.session_ends = []  # (last frame, how: "end" or "kill")
        self.expectations = []  # (frame, text, within) of a fixture
        rng = random.Random(restart_seed)
        frame = FIRST_FRAME
        for seed, index in cases:
            stretch = make_stretch(seed, index)
            quiet = stretch.length + QUIET
            for at, event in deaf_press(quiet):
                stretch.at(at, event)
            stretch.deaf_at = quiet
            stretch.length = quiet + DEAF_REPRESS + DEAF
            self.sessions[-1].append(len(self.stretches))
            self.stretches.append((frame, stretch, len(self.sessions) - 1))
            frame += stretch.length
            if restarts and rng.random() < RESTART_SHARE:
                self.session_ends.append((frame, rng.choice(["end", "kill"])))
                self.sessions.append([])
                frame = FIRST_FRAME
        self.session_ends.append((frame, "end"))
        if not self.sessions[-1]:
            self.sessions.pop()
            self.session_ends.pop()

    def session_lines(self, session, play_seed):
        lines = [{"frame": 0, "config": {"step": 1.0 / 30.0, "seed": play_seed, "date": "2026-03-01T12:00:00"}}]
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
    """Plays the input; returns (log, [(seconds, rss)], seconds). kill_at: a
    journal frame after which the player is killed (SIGKILL) instead of
    ending; watch(frame, what), called on each journal line, may return
    such a frame too."""
    environment = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=os.path.join(folder, "data"))
    environment.pop("DISPLAY", None)
    command = [player, "--headless", "--frames", str(frames + (2000 if kill_at else 0)), "--bundle", bundle,
               "--user-defaults", defaults, "--input", input_path]
    started = time.monotonic()
    child = subprocess.Popen(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    samples, lines = [], []

    limit = [kill_at]

    def read():
        for raw in child.stdout:
            line = raw.decode("utf-8", "replace")
            lines.append(line)
            match = JOURNAL.match(line.strip())
            if not match:
                continue
            frame = int(match.group(1))
            stop = watch(frame, match.group(2)) if watch else None
            if stop is not None and (limit[0] is None or stop < limit[0]):
                limit[0] = stop
            if limit[0] is not None and frame >= limit[0]:
                child.send_signal(signal.SIGKILL)

    reader = threading.Thread(target=read)
    reader.start()
    while child.poll() is None:
        samples.append((time.monotonic() - started, rss_of(child.pid)))
        if time.monotonic() - started > SESSION_TIMEOUT:
            child.kill()
        time.sleep(0.25)
    reader.join()
    return "".join(lines), child.returncode, samples, time.monotonic() - started


# ---- The checker ----------------------------------------------------------------

def journal_of(log):
    """[(frame, what)] of the journal lines, in log order."""
    entries = []
    for line in log.splitlines():
        match = JOURNAL.match(line.strip())
        if match:
            entries.append((int(match.group(1)), match.group(2)))
    return entries


def is_screen_change(entry):
    """A screen change that started (not one dropped)."""
    return entry[1].startswith("screen change to ") and not entry[1].endswith("dropped: one is running")


def state_after(entry, state):
    what = entry[1]
    if is_screen_change(entry):
        return "changing"
    if what.startswith("screen ready: "):
        return "screen " + what[len("screen ready: "):]
    if what in ("run waits for its tap", "run launched", "resumed"):
        return "run"
    if what == "results shown":
        return "results"
    if what == "paused":
        return "paused"
    return state


def check_way_on(journal, checks, findings):
    """checks: [(journal frame, case)]: at each, a screen change must not
    still be running; and no screen change may start while one runs."""
    state, position = "start", 0
    for frame, case in checks:
        while position < len(journal) and journal[position][0] <= frame:
            after = state_after(journal[position], state)
            if state == "changing" and is_screen_change(journal[position]):
                findings.append((case, "frame %d: %s while one runs" % journal[position]))
            state = after
            position += 1
        if state in ("changing", "start"):
            findings.append((case, "no way on %d frames after the stretch: %s" %
                             (QUIET, "a screen change still runs" if state == "changing" else "no screen shown")))


def check_deafness(journal, presses, findings):
    """presses: [(journal frame, case)] of deafness presses: on a screen with
    buttons (not while a change runs), shown for SETTLED frames, one of them
    acts within DEAF frames of the first press or of the second."""
    along = tour.states_along(journal)
    for frame, case in presses:
        screen, since = tour.shown_at(along, frame)
        if screen not in SCREENS_PRESSED or frame - since < SETTLED:
            continue
        last = frame + DEAF_REPRESS + DEAF
        if not any(frame <= seen <= last and tour.acts(what) for seen, what in journal):
            findings.append((case, "deaf: on %s no button acted on the presses at frame %d" % (screen, frame)))


def check_errors(log, journal_cases, findings, allowed):
    """Each error line, with the case of the journal line before it."""
    case = None
    for line in log.splitlines():
        match = JOURNAL.match(line.strip())
        if match:
            case = journal_cases(int(match.group(1))) or case
        if gameplay.ERROR_LINE.search(line) and not any(pattern.search(line) for pattern, _ in allowed):
            findings.append((case, "error logged: " + line.strip()[:200]))


def check_expectations(journal, expectations, findings):
    for first, text, within in expectations:
        if not any(first <= seen <= first + within and text in what for seen, what in journal):
            findings.append(("game frame %d" % first, "no '%s' within %d frames" % (text, within)))


def check_ledger(journal, start, stored, findings, session):
    balance = start
    for frame, what in journal:
        match = COINS.match(what)
        if not match:
            continue
        old, new, why = int(match.group(1)), int(match.group(2)), match.group(3)
        if old != balance:
            findings.append((session, "frame %d: coins went from %d, the ledger had %d" % (frame, old, balance)))
        sign = COIN_REASONS.get(why)
        if sign is None:
            findings.append((session, "frame %d: a coin change for '%s'" % (frame, why)))
        elif (new - old) * sign < 0 or (sign != 0 and new == old):
            findings.append((session, "frame %d: %s changed coins by %d" % (frame, why, new - old)))
        balance = new
    if stored != balance:
        findings.append((session, "the stored balance is %s, the ledger's %d" % (stored, balance)))
    return balance


def check_memory(samples, findings, session, flat=True):
    """The budget, and with flat the last third's rise (a session long
    enough that its start-up is not most of it)."""
    if not samples:
        return 0
    peak = max(rss for _, rss in samples)
    if peak > MEMORY_BUDGET:
        findings.append((session, "resident memory reached %d MB" % (peak >> 20)))
    if not flat:
        return peak
    cut = len(samples) * 2 // 3
    before = max((rss for _, rss in samples[:cut]), default=0)
    after = max((rss for _, rss in samples[cut:]), default=0)
    if len(samples) >= 12 and before and after > before * MEMORY_GROWTH:
        findings.append((session, "resident memory grew from %d MB to %d MB in the last third" %
                         (before >> 20, after >> 20)))
    return peak


def stored_coins(defaults):
    path = os.path.join(defaults, gameplay.PREFERENCES_FILE)
    if not os.path.isfile(path):
        return 0
    return gameplay.read_preferences(path).get("progress.coins", 0)


def coverage(journal, covered):
    screen = None
    for _, what in journal:
        if what.startswith("screen ready: "):
            screen = what[len("screen ready: "):]
        elif what in ("run waits for its tap", "results shown", "paused"):
            screen = {"run waits for its tap": "run", "results shown": "results", "paused": "pause"}[what]
        elif what.startswith("pressed "):
            covered.setdefault(screen, set()).add(what[len("pressed "):])


def play_plan(player, bundle, work, plan, play_seed):
    """Plays every session; returns (findings, covered, peak, seconds)."""
    shutil.rmtree(work, ignore_errors=True)
    defaults = os.path.join(work, "defaults")
    os.makedirs(defaults)
    with open(os.path.join(defaults, "PlatformServices.json"), "w") as settings:
        json.dump(gameplay.SERVICE_SETTINGS, settings)
    allowed = gameplay.read_allow_list()
    findings, covered = [], {}
    peak, seconds, balance = 0, 0.0, 0
    for session in range(len(plan.sessions)):
        input_path = os.path.join(work, "session-%d.jsonl" % session)
        lines = plan.session_lines(session, play_seed)
        write_lines(input_path, lines)
        frames = FrameMap(lines)
        end, how = plan.session_ends[session]
        members = [plan.stretches[number] for number in plan.sessions[session]]
        log, status, samples, took = run_session(player, bundle, work, defaults, input_path, end,
                                                 kill_at=frames.game_frame(end) if how == "kill" else None)
        with open(os.path.join(work, "session-%d.log" % session), "w", encoding="utf-8") as kept:
            kept.write(log)
        seconds += took
        label = "session %d" % session
        if how != "kill" and status != 0:
            findings.append((label, "the player ended with status %s" % status))
        journal = journal_of(log)

        def case_at(frame):
            for first, stretch, _ in reversed(members):
                if frame >= frames.game_frame(first):
                    return "%d:%d" % (stretch.seed, stretch.index)
            return None

        check_errors(log, case_at, findings, allowed)
        check_way_on(journal, [(frames.game_frame(first + (stretch.deaf_at if stretch.deaf_at is not None else
                                                          stretch.length + QUIET)) - 1,
                                "%d:%d" % (stretch.seed, stretch.index)) for first, stretch, _ in members], findings)
        check_deafness(journal, [(frames.game_frame(first + stretch.deaf_at), "%d:%d" % (stretch.seed, stretch.index))
                                 for first, stretch, _ in members if stretch.deaf_at is not None], findings)
        check_expectations(journal, [(frames.game_frame(frame), text, within)
                                     for frame, text, within in plan.expectations], findings)
        balance = check_ledger(journal, balance, stored_coins(defaults), findings, label)
        peak = max(peak, check_memory(samples, findings, label))
        coverage(journal, covered)
    return findings, covered, peak, seconds


def report(plan, findings, covered, peak, seconds):
    kinds = {}
    for _, stretch, _ in plan.stretches:
        kinds[stretch.kind] = kinds.get(stretch.kind, 0) + 1
    print("monkey: %d cases in %d sessions; kinds: %s" % (len(plan.stretches), len(plan.sessions),
                                                         ", ".join("%s %d" % item for item in sorted(kinds.items()))))
    for screen in sorted(covered, key=str):
        print("  pressed on %s: %s" % (screen, ", ".join(sorted(covered[screen]))))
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
    """A recorded play checked as one stretch that ends at its last event.
    Its lines {"frame": N, "expect": TEXT[, "within": FRAMES]} are not
    played: a journal line holding TEXT must come within FRAMES (QUIET by
    default) of frame N."""
    with open(path, encoding="utf-8") as recorded:
        events = [json.loads(line) for line in recorded if line.strip()]
    stretch = Stretch(0, 0, "fixture")
    expectations = []
    for event in events:
        if "config" in event:
            continue
        frame = event.pop("frame")
        if "expect" in event:
            expectations.append((frame, event["expect"], event.get("within", QUIET)))
            continue
        stretch.at(frame - FIRST_FRAME, event)
    plan = Plan([])
    plan.expectations = expectations
    plan.stretches = [(FIRST_FRAME, stretch, 0)]
    plan.sessions = [[0]]
    plan.session_ends = [(FIRST_FRAME + stretch.length + QUIET, "end")]
    return plan


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("player")
    parser.add_argument("bundle")
    parser.add_argument("work")
    parser.add_argument("--seeds", type=int)
    parser.add_argument("--from", dest="first", type=int, default=1)
    parser.add_argument("--seed-list")
    parser.add_argument("--stretches", type=int, default=7)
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
    if options.no_memory:
        global MEMORY_BUDGET, MEMORY_GROWTH
        MEMORY_BUDGET, MEMORY_GROWTH = float("inf"), float("inf")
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
        findings, covered, peak, seconds = play_plan(options.player, options.bundle, os.path.join(options.work, name),
                                                     plan, 1)
        report(plan, findings, covered, peak, seconds)
        found += len(findings)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

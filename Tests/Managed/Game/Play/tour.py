"""The monkey's tour: every screen of the game reached by taps from the
title, and on each every button pressed once, every pair of its buttons in
one frame and a few sets of three to five at once.

The screens and their buttons are read from the content generator (the
live buttons its screen checks find on each level, with where a finger
presses them); a panel that slides in (the pause panel, the results
board) is a screen of its own, and a run's screens, waiting for its tap
and launched, also take a tap on the middle of the view (the kick) and
the launched run a wait for its end. The journal tells the screen shown.

A play is fixed before it runs, so the tour learns its way: each session
of the player starts on fresh user data and is a route from the title (a
chain of presses whose outcomes earlier sessions saw) to one screen, then
a chain of that screen's presses not yet tried. A press whose outcome is
known leads back to the screen by a known route; one not yet seen is
taken to stay. The journal confirms every step: a step that starts on
another screen than planned ends what the session confirms, and the
presses after it are tried again in a later session. What a step was seen
to lead to becomes an edge of the way (a route's own steps, played from
the title's fresh start, overrule what a press seen mid-session showed).

Besides the monkey's oracles on every session (no error logged, one
screen change at a time, a way on after every step, the coin ledger,
memory) the tour checks deafness: a press on a button that acted every
time before on that screen must act again (a "pressed" line, or the run
launched by the kick) within DEAF frames.

Edges learned may be written (--tour-write) and read back (--tour-edges),
so that a short run (CI's) needs no sessions to find its way."""

import itertools
import json
import os
import random
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))

TITLE = "Scene B"
RUN_WAITING = "run waiting"
RUN = "run"
# From the run's taking its tap to its launch the launcher runs up and
# kicks: no button is there to press.
RUN_KICKING = "run kicking"
# The panels that slide in over a run, by the script that slides them.
PANEL_SCREENS = {"PauseMenuPanel": "paused", "ResultsPanel": "results"}
# The levels whose buttons are the run's own.
PLAY_LEVELS = ("Play", "Play Second", "Play Fourth")
# A tap on the middle of a run's view (the kick), and waiting for the run's end.
KICK = "kick"
WAIT = "wait"
# Frames after a press whose outcome is not known yet, by screen (a kick
# launches the run some 60 frames later); and a run's end, waited for.
UNKNOWN_WAIT = 50
UNKNOWN_WAITS = {RUN_WAITING: 110, RUN: 60}
RUN_END_WAIT = 900
# Frames after the last screen change a known outcome waits, and the least
# wait; more where buttons slide in after the screen shows (a run's pause
# button, a second after the launch).
SETTLE_MARGIN = 12
LEAST_WAIT = 10
SLIDE_IN = {RUN: 40}
# A press acts within this many frames.
DEAF = 8
HOLD = 2
FIRST_FRAME = 20
# A session's frames at most (routes and chains).
SESSION_FRAMES = 3000
# Sets of three to five buttons pressed at once, per screen.
MULTI_SETS = 3


class Button:
    def __init__(self, name, script, point, half):
        self.name, self.script, self.point, self.half = name, script, point, half

    def label(self):
        return self.name


def view_point(place, view):
    return (int(round(view[0] / 2.0 * (1 + place[0]))), int(round(view[1] / 2.0 * (1 - place[1]))))


def screen_buttons(view):
    """{screen: [Button]} from the content generator's hit areas of the bundle's content."""
    sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
    import gamecontent
    areas = {}
    gamecontent.expand([os.path.join(ROOT, "Demo", "Game")], os.path.join(ROOT, "Managed", "Game", "Core", "GameNames.cs"),
                       os.path.join(ROOT, "Runtime", "BaseClasses", "ClassIDs.h"), None, hit_areas=areas)
    screens = {}
    for level in sorted(areas):
        for area in areas[level]:
            if area.panel:
                screen = PANEL_SCREENS.get(area.panel)
            else:
                screen = RUN if level in PLAY_LEVELS else level
            if screen is None:
                continue
            half = (area.half[0] * view[0] / 2.0, area.half[1] * view[1] / 2.0)
            screens.setdefault(screen, []).append(
                Button(area.path.split("/")[-1] + " (" + area.script + ")", area.script, view_point(area.place, view), half))
    middle = Button(KICK, None, (view[0] // 2, view[1] // 2), (0, 0))
    screens[RUN_WAITING] = screens.get(RUN, []) + [middle]
    screens[RUN] = screens.get(RUN, []) + [middle, Button(WAIT, None, None, (0, 0))]
    return screens


def inside(button, point):
    """Whether a finger at point presses the button (a kick: anywhere)."""
    if button.name == KICK:
        return True
    if button.point is None:
        return False
    return all(abs(point[axis] - button.point[axis]) < button.half[axis] - 1 for axis in (0, 1))


def covering_points(screens):
    """The fewest button centres (greedily) such that on every screen one of
    them meets a button; and the screens met."""
    screens = {screen: [button for button in buttons if button.name != KICK or screen == RUN_WAITING]
               for screen, buttons in screens.items()}
    wanted = {screen for screen, buttons in screens.items() if any(button.point for button in buttons)}
    candidates = sorted({button.point for buttons in screens.values() for button in buttons
                         if button.point is not None and button.name != KICK})
    chosen, met = [], set()
    while wanted - met:
        best = max(candidates, key=lambda point: (len({screen for screen in wanted - met
                                                       if any(inside(b, point) for b in screens[screen])}), point))
        gained = {screen for screen in wanted - met if any(inside(b, best) for b in screens[screen])}
        if not gained:
            break
        chosen.append(best)
        met |= gained
    return chosen, met


def acts(what):
    """A journal line that says a press acted: a button's, or a waiting run's tap (its kick)."""
    return what.startswith("pressed ") or what == "run tapped"


def probes_of(screen, buttons, seed):
    """Every button once, every pair in one frame, a few sets of three to
    five; a probe is a tuple of the buttons' indices."""
    pressable = [index for index, button in enumerate(buttons) if button.name != WAIT]
    found = [(index,) for index in range(len(buttons))]
    found += list(itertools.combinations(pressable, 2))
    rng = random.Random("%s:%d" % (screen, seed))
    for _ in range(MULTI_SETS if len(pressable) >= 3 else 0):
        found.append(tuple(sorted(rng.sample(pressable, rng.randint(3, min(5, len(pressable)))))))
    return found


def state_after(what, state):
    """The screen the journal shows after one of its lines."""
    if what.startswith("screen change to ") and not what.endswith("dropped: one is running"):
        return "changing"
    if what.startswith("screen ready: "):
        return what[len("screen ready: "):]
    if what == "run waits for its tap":
        return RUN_WAITING
    if what == "run tapped":
        return RUN_KICKING
    if what in ("run launched", "resumed"):
        return RUN
    if what == "results shown":
        return "results"
    if what == "paused":
        return "paused"
    return state


def states_along(journal):
    """[(frame, screen after the journal lines of that frame)]."""
    along, state = [], "start"
    for frame, what in journal:
        state = state_after(what, state)
        if along and along[-1][0] == frame:
            along[-1] = (frame, state)
        else:
            along.append((frame, state))
    return along


def state_at(along, frame):
    """The screen shown as frame starts (after every line of the frames before)."""
    return shown_at(along, frame)[0]


def shown_at(along, frame):
    """(the screen shown as frame starts, the frame it showed from)."""
    state, since = "start", 0
    for seen, after in along:
        if seen >= frame:
            break
        if after != state:
            state, since = after, seen
    return state, since


def last_change(along, first, last):
    """The last frame within [first, last) whose lines changed the screen, or first."""
    found, state = first, state_at(along, first)
    for seen, after in along:
        if first <= seen < last and after != state:
            found, state = seen, after
    return found


class Step:
    """A press (or a wait) planned on a screen."""

    def __init__(self, screen, probe, wait, expect, route):
        self.screen, self.probe, self.wait, self.expect, self.route = screen, probe, wait, expect, route
        self.frame = None


class Tour:
    def __init__(self, kit, screens, seed=1, edges=None, only=None, session_frames=SESSION_FRAMES):
        self.kit = kit
        self.session_frames = session_frames
        self.screens = screens
        self.seed = seed
        # (screen, probe) -> [screen after, frames it took, whether a route step saw it]
        self.edges = {}
        for key, value in (edges or {}).items():
            screen, probe = key.split("|")
            self.edges[(screen, tuple(int(part) for part in probe.split(",")))] = [value[0], value[1], True]
        # (screen, probe) -> (times pressed, times it acted)
        self.acted = {}
        self.only = only
        self.pending = {}
        self.done = set()
        self.findings = []
        self.log = []
        self.covered = {}
        self.sessions = 0
        self.diverged = 0
        self.peak = 0
        self.seconds = 0.0
        self.prices = kit.ledger.Prices()
        self.add_screen(TITLE)
        for screen, _ in list(self.edges):
            self.add_screen(screen)
        for (_, _), (after, _, _) in list(self.edges.items()):
            self.add_screen(after)

    def add_screen(self, screen):
        if screen in self.pending or screen not in self.screens:
            return
        probes = probes_of(screen, self.screens[screen], self.seed)
        if self.only is not None and screen not in self.only:
            probes = [probe for probe in probes if len(probe) == 1]
        self.pending[screen] = probes

    # ---- the way ----

    def outcome(self, screen, probe):
        known = self.edges.get((screen, probe))
        return (known[0], known[1]) if known else (None, None)

    def wait_of(self, screen, probe):
        after, took = self.outcome(screen, probe)
        if after is not None:
            return max(took + SETTLE_MARGIN + (SLIDE_IN.get(after, 0) if after != screen else 0), LEAST_WAIT)
        if probe == (self.index_of(screen, WAIT),):
            return RUN_END_WAIT
        return UNKNOWN_WAITS.get(screen, UNKNOWN_WAIT)

    def index_of(self, screen, name):
        for index, button in enumerate(self.screens.get(screen, [])):
            if button.name == name:
                return index
        return None

    def route(self, start, goal):
        """[(screen, probe)] of single presses whose outcomes are known, from start to goal, or None."""
        if start == goal:
            return []
        paths, frontier = {start: []}, [start]
        while frontier:
            reached = []
            for screen in frontier:
                for (at, probe), (after, _, _) in sorted(self.edges.items()):
                    if at == screen and len(probe) == 1 and after not in paths and after != "changing":
                        paths[after] = paths[screen] + [(screen, probe)]
                        if after == goal:
                            return paths[after]
                        reached.append(after)
            frontier = reached
        return None

    def predicted(self, screen, probe):
        """Where a probe is taken to lead: its own outcome when seen, else
        the first of its buttons seen to leave, else the screen itself."""
        after, _ = self.outcome(screen, probe)
        if after is not None:
            return after
        for index in probe:
            after, _ = self.outcome(screen, (index,))
            if after is not None and after != screen:
                return after
        return screen

    # ---- a session ----

    def next_target(self):
        """A screen whose buttons have not all been pressed alone yet, or
        else one with pairs and sets left, each reachable (the screens to
        tour first): single presses find the way about before the pairs
        need it."""
        reachable = [screen for screen in sorted(self.pending, key=lambda name: (name not in (self.only or [name]), name))
                     if self.pending[screen] and self.route(TITLE, screen) is not None]
        for screen in reachable:
            if any(len(probe) == 1 for probe in self.pending[screen]):
                return screen
        return reachable[0] if reachable else None

    def plan(self, target):
        steps = [Step(screen, probe, self.wait_of(screen, probe), self.outcome(screen, probe)[0], True)
                 for screen, probe in self.route(TITLE, target)]
        frames = sum(step.wait for step in steps)
        for probe in list(self.pending[target]):
            if frames > self.session_frames:
                break
            step = Step(target, probe, self.wait_of(target, probe), self.predicted(target, probe), False)
            steps.append(step)
            frames += step.wait
            if step.expect == target:
                continue
            back = self.route(step.expect, target) if step.expect else None
            if back is None:
                break
            for screen, single in back:
                steps.append(Step(screen, single, self.wait_of(screen, single), self.outcome(screen, single)[0], False))
                frames += steps[-1].wait
        return steps

    def script(self, steps):
        lines = [{"frame": 0, "config": {"step": 1.0 / 30.0, "seed": 1, "date": "2026-03-01T12:00:00"}}]
        frame = FIRST_FRAME
        for step in steps:
            step.frame = frame
            for finger, index in enumerate(step.probe, start=1):
                button = self.screens[step.screen][index]
                if button.point is None:
                    continue
                for phase, at in (("began", frame), ("ended", frame + HOLD)):
                    lines.append({"frame": at, "touch": {"id": finger, "phase": phase,
                                                         "position": list(button.point), "tapCount": 1}})
            frame += step.wait
        lines.sort(key=lambda line: line["frame"])
        return lines, frame

    def describe(self, screen, probe):
        return "%s: %s" % (screen, " + ".join(self.screens[screen][index].label() for index in probe))

    def play(self, player, bundle, work, steps):
        kit = self.kit
        folder = os.path.join(work, "tour-%d" % self.sessions)
        shutil.rmtree(folder, ignore_errors=True)
        defaults = os.path.join(folder, "defaults")
        os.makedirs(defaults)
        with open(os.path.join(defaults, "PlatformServices.json"), "w") as settings:
            json.dump(kit.gameplay.SERVICE_SETTINGS, settings)
        lines, end = self.script(steps)
        input_path = os.path.join(folder, "session.jsonl")
        kit.write_lines(input_path, lines)
        label = "tour session %d" % self.sessions
        books = kit.ledger.Ledger(self.prices, self.findings, label)
        books.start(defaults)
        log, status, samples, took = kit.run_session(player, bundle, folder, defaults, input_path, end + 2,
                                                     watch=self.watch(steps))
        with open(os.path.join(folder, "session.log"), "w", encoding="utf-8") as kept:
            kept.write(log)
        self.sessions += 1
        self.seconds += took
        if status not in (0, -9):
            self.findings.append((label, "the player ended with status %s" % status))
        journal = kit.oracles.journal_of(log)

        def game(frame):
            return frame + kit.JOURNAL_OFFSET

        def step_at(frame):
            for step in reversed(steps):
                if frame >= game(step.frame):
                    return "%s (%s)" % (label, self.describe(step.screen, step.probe))
            return label

        kit.oracles.check_errors(log, step_at, self.findings, kit.gameplay.read_allow_list())
        # A killed session played as far as its last journal line.
        reached = max((frame for frame, _ in journal), default=0) if status == -9 else game(end)
        self.confirm(steps, journal, game, label, reached)
        kit.oracles.check_changes(journal, [(game(step.frame + step.wait) - 1, step_at(game(step.frame)))
                                            for step in steps if game(step.frame + step.wait) <= reached],
                                  self.findings, step_at, reached)
        books.settle(books.read(journal), status == -9)
        # A session is mostly its start-up: its budget only (the random
        # plays' long sessions watch memory stay flat).
        self.peak = max(self.peak, kit.oracles.check_memory(samples, self.findings, label, flat=False))
        self.log.append("%s: %d steps, to %s, %d frames, status %s, %.1f s" % (
            label, len(steps), steps[-1].screen if steps else "-", end, status, took))
        kit.oracles.coverage(journal, self.covered)

    def watch(self, steps):
        """Ends the session (a kill) once a screen change comes where none
        was planned, after it had the frames to show where it leads: the
        steps after it would start on another screen than planned."""
        planned = [step.frame + self.kit.JOURNAL_OFFSET for step in steps if step.expect != step.screen]
        first = FIRST_FRAME + self.kit.JOURNAL_OFFSET

        def seen(frame, what):
            # Before the first press: the start-up's change to the title.
            if frame < first or state_after(what, None) != "changing":
                return None
            if any(start <= frame <= start + DEAF for start in planned):
                return None
            return frame + UNKNOWN_WAIT + SETTLE_MARGIN
        return seen

    def confirm(self, steps, journal, game, label, reached):
        """Learns from every step the journal confirms (played whole before
        reached, the frame the session got to); returns how many."""
        along = states_along(journal)
        from_title = True
        for number, step in enumerate(steps):
            start = game(step.frame)
            if start + step.wait > reached:
                return number
            if state_at(along, start) != step.screen:
                self.diverged += 1
                return number
            end = start + step.wait
            after = state_at(along, end)
            took = last_change(along, start, end) - start
            acted = any(start <= frame <= start + DEAF and acts(what) for frame, what in journal)
            key = (step.screen, step.probe)
            tries, times = self.acted.get(key, (0, 0))
            if tries and times == tries and not acted and self.screens[step.screen][step.probe[0]].point is not None:
                self.findings.append((label, "deaf: %s pressed at frame %d acted every time before, not within %d "
                                      "frames now" % (self.describe(*key), start, DEAF)))
            self.acted[key] = (tries + 1, times + int(acted))
            from_title = from_title and step.route
            known = self.edges.get(key)
            if known is None or (from_title and not known[2]):
                self.edges[key] = [after, took, from_title]
            if not step.route:
                self.done.add(key)
                if step.probe in self.pending.get(step.screen, []):
                    self.pending[step.screen].remove(step.probe)
            self.add_screen(after)
        return len(steps)

    def run(self, player, bundle, work, most_sessions):
        while self.sessions < most_sessions:
            target = self.next_target()
            if target is None:
                break
            steps = self.plan(target)
            self.play(player, bundle, work, steps)

    def edges_text(self):
        return json.dumps({"%s|%s" % (screen, ",".join(str(index) for index in probe)): [after, took]
                           for (screen, probe), (after, took, _) in sorted(self.edges.items())
                           if len(probe) == 1 and after != "changing"}, indent=1, sort_keys=True) + "\n"

    def report(self, verbose=False):
        kit = self.kit
        for line in self.log if verbose else []:
            print("  " + line)
        print("tour: %d sessions, %d presses tried, %d steps off their route (tried again)" %
              (self.sessions, len(self.done), self.diverged))
        for screen in sorted(self.screens):
            if self.only is not None and screen not in self.only:
                continue
            probes = probes_of(screen, self.screens[screen], self.seed)
            tried = [probe for probe in probes if (screen, probe) in self.done]
            singles = [probe for probe in probes if len(probe) == 1]
            silent = [self.screens[screen][probe[0]].label() for probe in singles
                      if self.acted.get((screen, probe), (0, 1)) [1] == 0 and self.screens[screen][probe[0]].point]
            print("  %s: %d of %d presses (%d buttons)%s" % (
                screen, len(tried), len(probes), len(singles),
                "; never acted: " + ", ".join(silent) if silent else ""))
        print("tour: largest resident memory %d MB, %.1f s of play" % (self.peak >> 20, self.seconds))
        shown = {}
        for case, what in self.findings:
            shown[case] = shown.get(case, 0) + 1
            if shown[case] <= kit.FINDINGS_SHOWN:
                print("FINDING %s: %s" % (case, what))
        print("tour: %d findings" % len(self.findings))


def tour(kit, player, bundle, work, most_sessions, edges_path=None, write_path=None, only=None,
         session_frames=SESSION_FRAMES):
    """Tours in at most most_sessions sessions; returns the findings."""
    edges = None
    if edges_path:
        with open(edges_path, encoding="utf-8") as stored:
            edges = json.load(stored)
    walk = Tour(kit, kit.SCREENS, edges=edges, only=only, session_frames=session_frames)
    walk.run(player, bundle, work, most_sessions)
    walk.report(verbose=True)
    if write_path:
        with open(write_path, "w", encoding="utf-8") as out:
            out.write(walk.edges_text())
    return walk.findings

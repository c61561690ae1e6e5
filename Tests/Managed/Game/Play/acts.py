"""What the monkey does: stretches of taps and device events, and the state
each session of the player starts from.

A stretch is one kind of what a player (or the device) does, the kinds
taken in turn so that none is missed by chance: one to five fingers on
targets, a pair of presses in one frame, a burst of presses a few frames
apart, a stroke (now and then far off the view), touches that begin and
never end, life-cycle events with fingers down, orientation changes, a trip
away (up to minutes, begun a few frames into a screen change, with a press
the frame after coming back), a way into a run and its end, a buy in the
shop or of a coin pack (the player killed as its coins change, or a frame
or two later, while the frame's save runs), and the end of the application
(terminated, in the background or in the middle of a screen change).
Targets are every place a recorded play of the game pressed a button, the
buttons the content generator places, and a grid over the view.

A session starts from the store the last one left, changed by its setup:
the date it runs at (dates years apart), a balance of coins or a damaged
store in turn, now and then the option's second look. The kinds of damage
are a cut file, a wrong header or kind, values of the wrong type or range,
an empty or binary file, and what a kill inside a save leaves: a partial
temporary file beside the store."""

import json
import os
import random
import sys

import gameplay
import tour

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
RECORDED_PLAYS = [os.path.join(HERE, name) for name in
                  ("screens.jsonl", "purchases.jsonl", "long-session.jsonl", "world-smoke.jsonl")] + \
                 [os.path.join(ROOT, "Demo", "Game", "Play", "demo.jsonl")]

# The view in points (a device's touches lie within it).
VIEW = (480, 320)
# The menu camera's 10 units of half height on the 320 points of the view.
POINTS_PER_UNIT = 16
# The results board's three buttons (their height is the slid-in board's).
PANEL_TARGETS = [(115, 256), (240, 256), (365, 256)]
GRID_PITCH = 40
# How often a tap aims at a known button rather than anywhere on the grid.
BUTTON_SHARE = 0.8
# The most fingers a stretch puts down at once, and the most stuck touches.
MOST_FINGERS = 5
MOST_STUCK = 30
# Stuck fingers' ids: apart from the tapping fingers' and from each other stretch's.
STUCK_IDS = 1000
DEAF_IDS = 2000
FRAMES_PER_SECOND = 30

KINDS = ["fingers", "pair", "burst", "stroke", "stuck", "lifecycle", "orientation", "trip", "run", "buy",
         "terminate"]
# The kinds after which the session is over.
ENDING_KINDS = ("buy", "terminate")
TERMINATE = "applicationWillTerminate"
LIFECYCLES = [["applicationWillResignActive", "applicationDidBecomeActive"],
              ["applicationWillResignActive", "applicationDidEnterBackground", "applicationWillEnterForeground",
               "applicationDidBecomeActive"],
              ["applicationDidReceiveMemoryWarning"]]
# A trip away: a few frames, past the half minute, a minute, three minutes.
TRIP_SECONDS = [1.5, 31, 60, 180]
# A trip starts this many frames into what the press before it started (a
# screen change's fade takes 12).
TRIP_START = (1, 14)
# The way into a run from any screen: a pause, then every way to the menu
# at once, its Start, then the first-play screen's and the worlds' Play at
# once; then the kick, and the run's flight to its results.
RUN_STEPS = 60
RUN_FLIGHT = 750
# A buy: the way to the menu, the coin packs, a pack and confirm, and
# perhaps back to the menu, the shop, a card and buy.
BUY_STEPS = 45
# A killed buy dies this many frames after its coins change (0: in that
# frame, while its end-of-frame save is taken).
KILL_OFFSETS = (0, 0, 1, 2)
# Share of buys whose session is killed as the coins change.
KILLED_BUYS = 0.6

# Session setups: what they draw from.
# Dates a device's clock may show, years apart: the next day, the ends of
# 32-bit time and of the century, the year 1970.
DATES = ["2026-03-01T12:00:00", "2026-03-02T00:00:05", "2031-12-31T23:59:59", "2001-01-01T00:00:00",
         "2038-01-19T03:14:08", "1970-01-01T00:00:00", "2099-12-31T23:59:59"]
COIN_BALANCES = [0, 199, 200, 250, 500, 5000, 99999, 2 ** 31 - 1]
DAMAGES = ["cut", "header", "kind", "coins-text", "coins-negative", "flags", "ranges", "temporary", "empty",
           "bytes"]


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
SCREENS = tour.screen_buttons(VIEW)


def game_names():
    """The game's named constants (GameNames.cs), as the content generator reads them."""
    sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
    import gamecontent
    return gamecontent.read_game_names(os.path.join(ROOT, "Managed", "Game", "Core", "GameNames.cs"))


def pick(rng):
    return rng.choice(BUTTONS if rng.random() < BUTTON_SHARE else GRID)


def jitter(rng, place):
    return [place[0] + rng.randint(-3, 3), place[1] + rng.randint(-3, 3)]


def button(screen, label):
    """Where a finger presses the button of that screen whose label starts so."""
    for found in SCREENS[screen]:
        if found.name.startswith(label):
            return found.point
    raise KeyError("%s has no button %s" % (screen, label))


def buttons_of(screen, script):
    return [found.point for found in SCREENS[screen] if found.script == script]


# Every way to the menu at once: the pause panel's, the results', the
# title's and the Back of the other screens (on the menu itself that point
# is its Help: a run's way goes on from the help screen's Play, a buy's is
# lost there).
TO_MENU = [button("paused", "Menu"), button("results", "Menu"), button("Scene B", "Menu"), button("Scene D", "Back")]
PAUSE = button("run", "Pause")
BACK = button("Scene D", "Back")
KICK = button("run", "kick")
MENU_START = button("Scene C", "Start")
PLAYS = [button("Scene E", "Play"), button("Scene D", "Play")]
SHOP = button("Scene C", "Shop")
SHOP_CARDS = buttons_of("Scene F", "ShopItemButtonA") + buttons_of("Scene F", "ShopItemButtonB") + \
             buttons_of("Scene F", "ShopUpgradeButton")
SHOP_BUY = button("Scene F", "Buy")
COINS = button("Scene C", "Coins")
PACKS = buttons_of("Scene H", "PackButton")
PACK_CONFIRM = button("Scene H", "Confirm")


class Stretch:
    """One case: its events at frames from its start, and its length."""

    def __init__(self, seed, index, kind):
        self.seed, self.index, self.kind = seed, index, kind
        self.events = []
        self.length = 0
        self.taps = 0
        # The frame of the deafness press after the quiet spell (None in a
        # fixture or a stretch that ends its session).
        self.deaf_at = None
        # A killed buy: the frames after its coins change that the kill
        # comes (None: the session goes on), and the change's reason.
        self.kill_offset = None
        self.kill_on = None
        self.away_seconds = 0.0
        self.terminates = False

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

    def tap(self, frame, finger, position, hold=2):
        self.touch(frame, finger, "began", position)
        self.touch(frame + hold, finger, "ended", position)

    def taps_at_once(self, frame, points):
        for finger, place in enumerate(points, start=1):
            self.tap(frame, finger, place)

    def lifecycle(self, frame, *names):
        for offset, name in enumerate(names):
            self.at(frame + offset, {"lifecycle": name})

    def ends_session(self):
        return self.kill_offset is not None or self.terminates


def make_stretch(seed, index):
    # The kinds in turn, shifted by the seed: every seed meets every kind.
    kind = KINDS[(index + seed) % len(KINDS)]
    rng = random.Random(seed * 1000003 + index)
    stretch = Stretch(seed, index, kind)
    MAKERS[kind](stretch, rng, index)
    return stretch


def fingers(stretch, rng, index):
    for finger in range(1, rng.randint(1, MOST_FINGERS) + 1):
        stretch.tap(rng.randint(0, 3), finger, jitter(rng, pick(rng)), rng.randint(1, 4))


def pair(stretch, rng, index):
    first, second = rng.sample(BUTTONS, 2)
    stretch.tap(0, 1, first, rng.randint(1, 3))
    stretch.tap(0, 2, second, rng.randint(1, 3))


def burst(stretch, rng, index):
    frame = 0
    for finger in range(1, rng.randint(2, 4) + 1):
        stretch.tap(frame, finger, jitter(rng, pick(rng)), 2)
        frame += rng.randint(1, 12)


def stroke(stretch, rng, index):
    start = pick(rng)
    stretch.touch(0, 1, "began", start)
    place = list(start)
    steps = rng.randint(3, 20)
    far = rng.random() < 0.3
    for step in range(1, steps + 1):
        if far and step == steps // 2:
            place = [rng.choice([-1e9, 1e9, 3e38]), rng.uniform(-1e6, 1e6)]
        else:
            place = [min(max(place[0] + rng.randint(-40, 40), 0), VIEW[0]),
                     min(max(place[1] + rng.randint(-40, 40), 0), VIEW[1])]
        stretch.touch(step, 1, "moved", place, tap=False)
    stretch.touch(steps + 1, 1, "ended", place, tap=False)


def stuck(stretch, rng, index):
    """Fingers that begin and are never lifted, then a tap among them."""
    for finger in range(1, rng.randint(1, MOST_STUCK) + 1):
        stretch.touch(rng.randint(0, 2), STUCK_IDS + index * 64 + finger, "began", jitter(rng, pick(rng)))
    stretch.tap(4, 1, jitter(rng, pick(rng)), 2)


def lifecycle(stretch, rng, index):
    if rng.random() < 0.6:
        stretch.touch(0, 1, "began", pick(rng))
    for offset, name in enumerate(rng.choice(LIFECYCLES)):
        stretch.at(1 + offset * rng.randint(1, 20), {"lifecycle": name})
    stretch.tap(stretch.length + 2, 2, jitter(rng, pick(rng)), 2)


def orientation(stretch, rng, index):
    for offset in range(rng.randint(1, 3)):
        stretch.at(offset * 5, {"orientation": rng.randint(1, 4)})
    stretch.tap(stretch.length + 1, 1, jitter(rng, pick(rng)), 2)


def trip(stretch, rng, index):
    """A press, and a few frames into what it started the application goes
    away (to the background, or only inactive) and comes back; a press the
    frame after, and another on what shows then."""
    stretch.tap(0, 1, pick(rng))
    start = rng.randint(*TRIP_START)
    seconds = TRIP_SECONDS[(stretch.seed + index) % len(TRIP_SECONDS)]
    stretch.away_seconds = seconds
    away = int(seconds * FRAMES_PER_SECOND)
    if rng.random() < 0.7:
        stretch.lifecycle(start, "applicationWillResignActive", "applicationDidEnterBackground")
        stretch.lifecycle(start + 2 + away, "applicationWillEnterForeground", "applicationDidBecomeActive")
        back = start + 4 + away
    else:
        stretch.at(start, {"lifecycle": "applicationWillResignActive"})
        stretch.at(start + 1 + away, {"lifecycle": "applicationDidBecomeActive"})
        back = start + 2 + away
    stretch.tap(back, 2, jitter(rng, pick(rng)))
    stretch.tap(back + rng.randint(15, 40), 3, jitter(rng, pick(rng)))


def run(stretch, rng, index):
    """From wherever the play is, into a run, and the run to its results."""
    frame = 0
    for points in ([PAUSE], TO_MENU, [MENU_START], PLAYS):
        stretch.taps_at_once(frame, points)
        frame += RUN_STEPS
    stretch.tap(frame + RUN_STEPS, 1, KICK)
    stretch.tap(frame + 2 * RUN_STEPS, 1, KICK)
    stretch.length = frame + RUN_FLIGHT


def buy(stretch, rng, index):
    """The way to the coin packs, a pack and confirm; half the time then
    back to the menu, the shop, a card and buy. Most such sessions are
    killed as the last of these changes the coins."""
    steps = [[PAUSE], TO_MENU, [COINS], [rng.choice(PACKS)], [PACK_CONFIRM]]
    stretch.kill_on = "(coin pack of "
    if rng.random() < 0.5:
        steps += [[BACK], [SHOP], [rng.choice(SHOP_CARDS)], [SHOP_BUY]]
        stretch.kill_on = "(purchase of "
    for number, points in enumerate(steps):
        stretch.taps_at_once(number * BUY_STEPS, points)
    if rng.random() < KILLED_BUYS:
        stretch.kill_offset = rng.choice(KILL_OFFSETS)


def terminate(stretch, rng, index):
    """The application ends: from the background, or in the middle of what
    a press started."""
    if rng.random() < 0.5:
        stretch.lifecycle(0, "applicationWillResignActive", "applicationDidEnterBackground")
        stretch.at(3 + rng.randint(0, 60), {"lifecycle": TERMINATE})
    else:
        stretch.tap(0, 1, pick(rng))
        stretch.at(rng.randint(1, 14), {"lifecycle": TERMINATE})
    stretch.terminates = True


MAKERS = {"fingers": fingers, "pair": pair, "burst": burst, "stroke": stroke, "stuck": stuck, "lifecycle": lifecycle,
          "orientation": orientation, "trip": trip, "run": run, "buy": buy, "terminate": terminate}


def deaf_press(frame, points, repress):
    """After a quiet spell, a finger on a button of every screen at once
    (points); pressed twice, the second time once the first is lifted: a
    first that meets too many fingers still down (a stuck stretch's)
    cancels every touch, as a device does, and the second acts."""
    events = []
    for press, at in enumerate((frame, frame + repress)):
        for finger, place in enumerate(points):
            touch = {"id": DEAF_IDS + press * 16 + finger, "position": list(place), "tapCount": 1}
            events.append((at, {"touch": dict(touch, phase="began")}))
            events.append((at + 1, {"touch": dict(touch, phase="ended")}))
    return events


# ---- Session setups ----------------------------------------------------------

class Setup:
    """What a session starts from, over the store the last one left."""

    def __init__(self, date=DATES[0], coins=None, look=None, damage=None, seed=0):
        self.date, self.coins, self.look, self.damage, self.seed = date, coins, look, damage, seed

    def changes(self):
        """What the setup changes in the store, in words."""
        parts = []
        if self.coins is not None:
            parts.append("%d coins" % self.coins)
        if self.look is not None:
            parts.append("look %d" % self.look)
        if self.damage:
            parts.append("store damaged: " + self.damage)
        return ", ".join(parts) or "the store as left"

    def describe(self):
        return "date %s, %s" % (self.date, self.changes())

    def apply(self, defaults, names):
        """Changes the store in the folder defaults before the session."""
        path = os.path.join(defaults, gameplay.PREFERENCES_FILE)
        values = {}
        if os.path.isfile(path):
            try:
                values = gameplay.read_preferences(path)
            except (gameplay.PlayFailure, ValueError):
                values = None
        if values is not None and (self.coins is not None or self.look is not None):
            if self.coins is not None:
                values[names["CoinsKey"]] = self.coins
            if self.look is not None:
                values[names["OptionKey"]] = self.look
            gameplay.write_preferences(path, values)
        if self.damage:
            damage(path, self.damage, values or {}, names, random.Random(self.seed))


def draw_setup(rng, number, seed):
    """The setup of a play's session number: the dates in turn; the even
    sessions start with a balance drawn, the odd ones with the store
    damaged, the kinds of damage in turn; every third the option's second
    look, the one after it the first again."""
    setup = Setup(date=DATES[(seed + number) % len(DATES)], seed=rng.randrange(1 << 30))
    if number % 2 == 0:
        setup.coins = rng.choice(COIN_BALANCES)
    else:
        setup.damage = DAMAGES[(seed + number // 2) % len(DAMAGES)]
    if number % 3 == 1:
        setup.look = 1
    elif number % 3 == 2:
        setup.look = 0
    return setup


def damage(path, kind, values, names, rng):
    text = ""
    if os.path.isfile(path):
        with open(path, "rb") as stored:
            text = stored.read().decode("utf-8", "replace")
    header, _, body = text.partition("\n")
    header = header or gameplay.PREFERENCES_HEADER
    lines = {
        "kind": body + "x\t%s\t3\n" % names["SavedLevelKey"],
        "coins-text": body + "s\t%s\tlots\n" % names["CoinsKey"],
        "coins-negative": body + "i\t%s\t-250\n" % names["CoinsKey"],
        "flags": body + "i\t%sworld.4\t7\ns\t%shat.2\tyes\ni\t%supgrade.Ink.2\t1\n" % ((gameplay.OWNED_PREFIX,) * 3),
        "ranges": body + "i\t%s\t99\ni\t%s\t-1\ns\t%s\tnot a date\ni\t%s\t1000000\n" % (
            names["SavedLevelKey"], names["CounterBKey"], names["BonusStampKey"], names["DailyBonusKey"]),
    }
    if kind in lines:
        # Later lines of a key win in the file; the wrong ones go last.
        write_bytes(path, (header + "\n" + lines[kind]).encode("utf-8"))
    elif kind == "cut":
        whole = (header + "\n" + body).encode("utf-8")
        write_bytes(path, whole[:rng.randint(1, max(1, len(whole) - 1))])
    elif kind == "header":
        write_bytes(path, ("KestromUserDefaults 2\n" + body).encode("utf-8"))
    elif kind == "temporary":
        whole = (header + "\n" + body).encode("utf-8")
        write_bytes(path + ".tmp", whole[:len(whole) // 2])
    elif kind == "empty":
        write_bytes(path, b"")
    elif kind == "bytes":
        write_bytes(path, bytes(rng.randrange(256) for _ in range(rng.randint(1, 400))))


def write_bytes(path, data):
    with open(path, "wb") as out:
        out.write(data)

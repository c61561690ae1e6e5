"""The game played headless by the player, from recorded input:

  game_plays.py end-to-end  PLAYER BUNDLE WORK INPUT
  game_plays.py determinism PLAYER BUNDLE WORK INPUT
  game_plays.py world-smoke PLAYER BUNDLE WORK INPUT
  game_plays.py run-bundle  PLAYER BUNDLE WORK INPUT
  game_plays.py screens     PLAYER BUNDLE WORK INPUT
  game_plays.py purchases   PLAYER BUNDLE WORK INPUT

end-to-end plays the input once on fresh user data and reads what the play
left: the preferences (coins, best, the board's score, the first-play
marker, the day stamp), the analytics stand-in's log (the run's start and
end), the screenshots (colours at points, hashes) and the log (no error
line outside the allow-list). determinism plays the input twice on fresh
folders and compares everything, and once more with another seed up to the
kick, whose screenshot the seed must change. world-smoke plays each world from a
saved level and the first-play marker. run-bundle plays the run test bundle
(the input's tap kicks the run off) twice and reads the run probe's report:
the run ends within its frames, cleanly, with the lanes in their pools, its
distance the best and the board's score and its analytics in order; the
figures (distance, end frame, layout, copies made in flight) are the
goldens' and alike in both plays. screens plays the screens by taps once,
on fresh user data: coins bought on the coin screen and a video's reward
(burst, sound, label), the display option, an upgrade and a world bought
with one tap each (under the option's second value, so through the
alternative buy button), the music switch apart from the sound switch, a
service screen with a tap right after it, the credits, the help pages, and
the chosen world played, its ink gauge drawn and spent, and the pause
panel's way to the help; the first change of screen and a later one fade.
purchases plays the shop by taps on fresh user data: a pack bought, then two
fingers at once on the buy button and another card, a buy once the dialog
shows its record, a card and a buy while the dialog still slides; the coins
left are the pack's less the prices of what is owned, and the buy while it
slid bought nothing; then the launchers' screen's "Play", twice, starts two
runs; the shop's shot at the frame it first shows shows it.
The independent plays of one command run two at a time, on any machine. Prints each failure; status 1 when there is one."""

import json
import os
import re
import subprocess
import sys

import gameplay
from gameplay import PlayFailure

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))

TOLERANCE = 3

# Keys of the preferences the game keeps.
COINS = "progress.coins"
BEST = "best.stat.run"
DAY_BEST = "daybest.stat.run"
DAY_STAMP = "day.stat.run"
BOARD_DISTANCE = "board.distance"
FIRST_PLAY_MARKER = "progress.marker.a"
SAVED_LEVEL = "progress.level"
MARKER_VALUE = "set"
# The analytics events of a run's start and end.
RUN_STARTED = "Level"
RUN_ENDED = "LevelEnd"
# A fresh player's coins.
FIRST_COINS = 0
WORLDS = 5
# The screenshot the seed must change.
KICK_SHOT = "kick.png"


def config_of(input_path):
    """The config line's object ({} when the input has none)."""
    with open(input_path, encoding="utf-8") as lines:
        for line in lines:
            if line.strip():
                first = json.loads(line)
                return first.get("config", {}) if first.get("frame") == 0 else {}
    return {}


def frames_of(input_path):
    """The frames that play the input to its last event (as scripts/run plays it)."""
    with open(input_path, encoding="utf-8") as lines:
        return max(json.loads(line)["frame"] for line in lines if line.strip()) + 1


def frame_of_shot(input_path, name):
    """The frame of the input's screenshot name."""
    with open(input_path, encoding="utf-8") as lines:
        return next(json.loads(line)["frame"] for line in lines
                    if line.strip() and json.loads(line).get("screenshot") == name)


def with_config(input_path, folder, last_frame=None, **changes):
    """A copy of the input in folder whose config line has the changes, cut
    after last_frame when one is given."""
    with open(input_path, encoding="utf-8") as lines:
        events = [json.loads(line) for line in lines if line.strip()]
    if last_frame is not None:
        events = [event for event in events if event["frame"] <= last_frame]
    if events and events[0].get("frame") == 0 and "config" in events[0]:
        events[0]["config"].update(changes)
    else:
        events.insert(0, {"frame": 0, "config": dict(changes)})
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "input.jsonl")
    with open(path, "w", encoding="utf-8") as copy:
        for event in events:
            copy.write(json.dumps(event) + "\n")
    return path


# The ribbon's stripe under the normal tint (no content module names them).
RIBBON = [(38, 89, 242), (28, 67, 180)]
# How near a painted plate's middle comes to its role's colour, and how many
# pixels of a figure's colours must show around where it stands.
PLATE_TOLERANCE = 45
FIGURE_REACH = 24
LEAST_FIGURE_PIXELS = 30
# The body a fresh player flies: the bare-headed flyer.
FRESH_BODY = "E"


def world_sky(world):
    """The sky colour of a world (0..4) as a shot shows it."""
    import run_content
    return gameplay.rgb(run_content.WORLD_SKIES[world])


def menu_pixel(x, y):
    """A point of the menu camera's view (30 x 20 units) in a 960 x 640 shot."""
    return (int(480 + 32 * x), int(320 - 32 * y))


def plate(what, centre, size, role):
    """A sample of a button's plate: right of its word, in its role's colour."""
    import palette
    x, y = centre[:2]
    return (what, menu_pixel(x + size[0] / 2.0 - 0.4, y), [palette.BUTTONS[role]], PLATE_TOLERANCE)


def backdrop(screen):
    """A sample of a screen's backdrop where no screen puts anything: its bottom colour."""
    import menu_content
    import palette
    return ("the backdrop of %s" % screen, menu_content.BACKDROP_SAMPLE_PIXEL, [palette.SCREENS[screen][1]])


def body_colours(kind=FRESH_BODY):
    """The flyer's colours: its own and its lighter belly."""
    import painting
    import palette
    main = palette.KINDS[kind][0]
    return [main, painting.mix(main, (255, 255, 255), 0.28)[:3]]


def shot_points():
    """{shot: [(what, point in pixels from the top left, colours it may
    show[, how near])]}: where the end-to-end play's screenshots must show
    what the content drew (the menus at scale 2: a point of the view is 2
    pixels)."""
    import results_content
    import shop_content
    start = plate("the Start button", shop_content.menu_button_place("Start"), shop_content.MENU_BUTTON_SIZE, "green")
    coins = [button for button in shop_content.TITLE_BUTTONS if button[0] == "Coins"][0]
    results_menu = [button for button in results_content.RESULTS_BUTTONS if button[0] == "Menu"][0]
    # A fresh player plays the first world.
    sky = world_sky(0)
    bx, by, _ = results_content.BADGE_PLACE
    return {
        "title.png": [backdrop("SceneB"), plate("the coin packs button", coins[2], coins[3], "gold")],
        "menu.png": [backdrop("SceneC"), start],
        "launchers.png": [backdrop("SceneG")],
        "kick.png": [("the first world's sky", (480, 100), [sky])],
        "ride.png": [("the ribbon behind the body", (100, 498), RIBBON),
                     ("the ribbon ahead of the body", (450, 518), RIBBON)],
        "results.png": [("the first world's sky", SKY_BESIDE_RESULTS, [sky]),
                        ("the tier badge, stamped", menu_pixel(bx, by),
                         [results_content.tier_colour(tier) for tier in range(results_content.TIER_COUNT)]),
                        plate("the button to the menu", (results_menu[2], results_content.RESULTS_BUTTON_Y),
                              results_content.RESULTS_BUTTON_SIZE, "blue")],
        "hub.png": [backdrop("SceneC"), start],
    }


# Where the body stands in the end-to-end play's shots: its colours show around there.
BODY_POINTS = {"kick.png": ("the body leaving the launcher", (353, 398)),
               "ride.png": ("the body on the line", (244, 480))}


# Left of the results panel, below the HUD's strip: the sky.
SKY_BESIDE_RESULTS = (20, 100)
# The loading screen covers the view: these points show its colour.
COVER_SHOT = "loading.png"
COVER_POINTS = [(480, 320), (40, 40), (920, 600)]
# The world smoke's shot, long after the kick, and the world each saved level plays.
WORLD_SHOT = "world.png"
WORLD_NAMES = ["Meadow", "Desert", "Forest", "Glacier", "Volcano"]


def check_log(play, allowed, failures, what="the play"):
    for line in gameplay.unexpected_errors(play.log, allowed):
        failures.append("%s logged an error outside the allow-list: %s" % (what, line))


def check_shots(play, points, failures):
    for name, samples in points.items():
        if not os.path.isfile(os.path.join(play.shots, name)):
            failures.append("the screenshot %s was not taken" % name)
            continue
        image = play.shot(name)
        for sample in samples:
            what, point, colours = sample[:3]
            tolerance = sample[3] if len(sample) > 3 else TOLERANCE
            found = gameplay.sample(image, point)
            if callable(colours):
                if not colours(found):
                    failures.append("%s, %s at %s: %s, not %s" % (name, what, point, found, colours.__doc__))
            elif not any(gameplay.near(colour, found, tolerance) for colour in colours):
                failures.append("%s, %s at %s: %s, not %s" % (name, what, point, found,
                                                              " or ".join(map(str, colours))))


def check_figures(play, points, colours, failures):
    """Enough of the figure's colours around each point: an effect or a label may cover some of it."""
    for name, (what, (x, y)) in points.items():
        if not os.path.isfile(os.path.join(play.shots, name)):
            failures.append("the screenshot %s was not taken" % name)
            continue
        area = play.shot(name).crop((x - FIGURE_REACH, y - FIGURE_REACH, x + FIGURE_REACH + 1, y + FIGURE_REACH + 1))
        found = sum(1 for pixel in area.getdata() if any(gameplay.near(c, pixel, 12) for c in colours))
        if found < LEAST_FIGURE_PIXELS:
            failures.append("%s, %s at %s: %d pixels of %s" % (name, what, (x, y), found, colours))


def check_cover(play, failures):
    if not os.path.isfile(os.path.join(play.shots, COVER_SHOT)):
        failures.append("the screenshot %s was not taken" % COVER_SHOT)
        return
    import palette
    loading = palette.LOADING
    image = play.shot(COVER_SHOT)
    found = [gameplay.sample(image, point) for point in COVER_POINTS]
    if any(not gameplay.near(loading, colour, TOLERANCE) for colour in found):
        failures.append("%s does not cover the view in the loading colour %s: %s at %s" %
                        (COVER_SHOT, loading, found, COVER_POINTS))


def board_score(play, preferences):
    """The leaderboard-0 score: kept in the preferences while the game
    service is signed out, else at the service's stand-in."""
    if BOARD_DISTANCE in preferences:
        return preferences[BOARD_DISTANCE]
    record = os.path.join(play.defaults, "GameService.json")
    if os.path.isfile(record):
        with open(record, encoding="utf-8") as stored:
            scores = [score["value"] for score in json.load(stored).get("scores", [])
                      if score.get("category") == BOARD_DISTANCE]
        if scores:
            return max(scores)
    return None


def end_to_end(player, bundle, work, input_path, failures):
    allowed = gameplay.read_allow_list()
    goldens = gameplay.Goldens("GameEndToEnd")
    play = gameplay.play(player, bundle, os.path.join(work, "play"), input_path, frames_of(input_path))
    preferences = play.preferences()

    distance = preferences.get(BEST)
    coins = preferences.get(COINS, FIRST_COINS)
    goldens.compare("distance", distance, failures)
    goldens.compare("coins", coins, failures)
    goldens.compare("bonus", coins - FIRST_COINS, failures)
    if distance is None or distance <= 0:
        failures.append("no run was reported: the best is %r" % distance)
    # On fresh data the run is the day's only one.
    if preferences.get(DAY_BEST) != distance:
        failures.append("the day's best %r is not the run's %r" % (preferences.get(DAY_BEST), distance))
    if board_score(play, preferences) != distance:
        failures.append("the leaderboard-0 score %r is not the run's %r" % (board_score(play, preferences), distance))
    if preferences.get(FIRST_PLAY_MARKER) != MARKER_VALUE:
        failures.append("the first-play marker is %r" % preferences.get(FIRST_PLAY_MARKER))
    date = config_of(input_path).get("date")
    if date is not None and preferences.get(DAY_STAMP) != date[:10] + "T00:00:00":
        failures.append("the day stamp %r is not the pinned date %s" % (preferences.get(DAY_STAMP), date))

    events = gameplay.event_names(play.analytics())
    for event in (RUN_STARTED, RUN_ENDED):
        if event not in events:
            failures.append("the analytics log has no %s event: %s" % (event, events))

    check_log(play, allowed, failures)
    check_shots(play, shot_points(), failures)
    check_figures(play, BODY_POINTS, body_colours(), failures)
    check_cover(play, failures)
    for name in play.shot_names():
        goldens.compare("shot " + name, gameplay.shot_hash(play.shot(name)), failures)
    goldens.save()


def fingerprint(play):
    """What two plays of one input and seed must share."""
    return {
        "preferences": play.preferences_bytes(),
        "events": play.analytics(),
        "shots": {name: gameplay.shot_hash(play.shot(name)) for name in play.shot_names()},
    }


def determinism(player, bundle, work, input_path, failures):
    allowed = gameplay.read_allow_list()
    seed = config_of(input_path).get("seed", 1)
    # The other seed's play is read for its kick alone: it ends with that shot.
    reseeded_input = with_config(input_path, os.path.join(work, "reseeded"),
                                 last_frame=frame_of_shot(input_path, KICK_SHOT), seed=seed + 1)
    frames = frames_of(input_path)
    *plays, reseeded = gameplay.played(gameplay.play_together(
        [(player, bundle, os.path.join(work, "play%d" % run), input_path, frames) for run in (1, 2)] +
        [(player, bundle, os.path.join(work, "reseeded", "play"), reseeded_input, frames_of(reseeded_input))]))
    for number, play in enumerate(plays, 1):
        check_log(play, allowed, failures, "play %d" % number)
    first, second = (fingerprint(play) for play in plays)
    if first["preferences"] != second["preferences"]:
        failures.append("the two plays' preference files differ")
    if first["events"] != second["events"]:
        failures.append("the two plays' analytics events differ: %s against %s" % (first["events"], second["events"]))
    for name in sorted(set(first["shots"]) | set(second["shots"])):
        if first["shots"].get(name) != second["shots"].get(name):
            failures.append("the two plays' %s differ" % name)

    kick = fingerprint(reseeded)["shots"].get(KICK_SHOT)
    if kick is None or first["shots"].get(KICK_SHOT) is None:
        failures.append("no %s to compare across seeds" % KICK_SHOT)
    elif kick == first["shots"][KICK_SHOT]:
        failures.append("seed %d and seed %d took the same %s" % (seed, seed + 1, KICK_SHOT))


def world_smoke(player, bundle, work, input_path, failures):
    allowed = gameplay.read_allow_list()
    frames = frames_of(input_path)
    outcomes = gameplay.play_together(
        [(player, bundle, os.path.join(work, "world%d" % (world + 1)), input_path, frames,
          {SAVED_LEVEL: world, FIRST_PLAY_MARKER: MARKER_VALUE}) for world in range(len(WORLD_NAMES))])
    for world, (name, play) in enumerate(zip(WORLD_NAMES, outcomes)):
        what = "world %d (%s)" % (world + 1, name)
        try:
            if isinstance(play, PlayFailure):
                raise play
            worlds = [record.get("parameters", {}).get("world") for record in play.analytics()
                      if record.get("name") == RUN_STARTED]
        except PlayFailure as failure:
            failures.append("%s: %s" % (what, failure))
            continue
        if worlds != [name]:
            failures.append("%s: the runs started in %s" % (what, worlds))
        check_log(play, allowed, failures, what)
        check_shots(play, {WORLD_SHOT: [("the world's sky beside the results", SKY_BESIDE_RESULTS,
                                          [world_sky(world)])]},
                    failures)


# The run bundle's run: the frames it is given (its probe reports on the
# 595th at the latest), the lanes' pool of copies per prefab, the fewest
# placements a run that flew must have made, and its analytics events in
# order: the model, the launcher, the run's start and its end.
RUN_FRAMES = 600
POOL_COPIES = 8
LEAST_PLACEMENTS = 10
RUN_EVENTS = ["ModelRun", "Character", "Level", "LevelEnd"]
RUN_REPORT = re.compile(r"run probe: layout (?P<layout>[0-9a-f]+) of (?P<placements>\d+) placements, "
                        r"at most (?P<copies>\d+) copies of a prefab \((?P<prefab>[^)]*)\), "
                        r"distance (?P<distance>\S+), (?:ended at frame (?P<end>\d+)|flying), "
                        r"(?P<made>\d+) copies made in flight, (?P<errors>\d+) errors logged")
# The run bundle logs nothing of these: no allow-list applies to it.
RUN_REFUSED = re.compile(r"Exception|Debug:LogError|Debug:LogWarning")
RUN_SHOTS = os.path.join(ROOT, "Tests", "Managed", "Game", "Host", "check_run_shots.py")


def run_figures(play):
    """The run probe's report: what the goldens pin and two plays share, and the pool's reading."""
    found = RUN_REPORT.search(play.log)
    if found is None:
        raise PlayFailure("the run probe did not report:\n%s" % gameplay.tail(play.log))
    return {
        "distance": found.group("distance"),
        "end frame": int(found.group("end")) if found.group("end") else None,
        "layout": found.group("layout"),
        "placements": int(found.group("placements")),
        "copies made in flight": int(found.group("made")),
        "most copies": int(found.group("copies")),
        "most copied": found.group("prefab"),
        "errors": int(found.group("errors")),
    }


def check_run(play, figures, failures):
    if figures["end frame"] is None:
        failures.append("the run did not end within %d frames" % RUN_FRAMES)
    if figures["errors"] or RUN_REFUSED.search(play.log):
        failures.append("the run logged errors: %s" % [line for line in play.log.splitlines()
                                                       if RUN_REFUSED.search(line)])
    if figures["placements"] < LEAST_PLACEMENTS:
        failures.append("the lanes placed only %d pieces" % figures["placements"])
    if figures["most copies"] > POOL_COPIES:
        failures.append("%s needed %d copies, past its pool of %d" % (figures["most copied"], figures["most copies"],
                                                                      POOL_COPIES))
    # Fresh and signed out: the run is the best, kept as the board's score.
    preferences = play.preferences()
    for what, kept in (("best", preferences.get(BEST)), ("leaderboard-0 score", board_score(play, preferences))):
        if str(kept) != figures["distance"]:
            failures.append("the %s %r is not the run's distance %s" % (what, kept, figures["distance"]))
    events = [name for name in gameplay.event_names(play.analytics()) if name in RUN_EVENTS]
    if events != RUN_EVENTS:
        failures.append("the run's analytics events are %s, not %s" % (events, RUN_EVENTS))


def check_run_shots(play, failures):
    documents = os.path.join(play.folder, "data", "kestrom", "Documents")
    done = subprocess.run([sys.executable, RUN_SHOTS, documents, os.path.join(play.folder, "log.txt")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        failures.append("the run's shots:\n" + done.stdout.decode("utf-8", "replace"))


def run_bundle(player, bundle, work, input_path, failures):
    goldens = gameplay.Goldens("RunBundle")
    plays = gameplay.played(gameplay.play_together(
        [(player, bundle, os.path.join(work, "play%d" % run), input_path, RUN_FRAMES) for run in (1, 2)]))
    first, second = (run_figures(play) for play in plays)
    check_run(plays[0], first, failures)
    check_run_shots(plays[0], failures)
    if first != second:
        failures.append("two plays of one seed and one tap differ: %s against %s" % (first, second))
    for name in ("distance", "end frame", "layout", "copies made in flight"):
        goldens.compare(name, first[name], failures)
    goldens.save()


# ---- The screens by taps ----

# What the screens play buys: the coin screen's fourth pack, the video's
# first reward, then the launcher's second level and the third world; the
# coins would pay for the third level too.
PACK_COINS = 8000
FIRST_REWARD = 10
LAUNCHER_LEVEL_2 = ("flag.owned.upgrade.Launch.2", 500)
LAUNCHER_LEVEL_3 = "flag.owned.upgrade.Launch.3"
THIRD_WORLD = ("flag.owned.world.2", 500)
CHOSEN_WORLD = 2
MUSIC, SOUND = "progress.music", "progress.sound"
OPTION = "promo.mode"
SERVICE_SCREEN = "Modal screens: leaderboard (time scope 2) screen presented"
# The video reward's burst and amount label pop just above the "Free coins"
# button, clear of the packs' cards: this many more gold pixels (the burst)
# and dark ones (the amount, in the dark text colour that reads on the
# screen's gold) than the coin screen showed there before.
REWARD_BOX = (140, 220, 340, 360)
LEAST_REWARD_PIXELS = 500
LEAST_AMOUNT_PIXELS = 300
# The credits' column rises up the view's middle; its text is white. The
# box keeps clear of the way-out hint in the bottom right corner.
CREDITS_BOX = (480, 320, 720, 580)
LEAST_TEXT_PIXELS = 200
# The help pages: the middle of the paged panel, where each page's text is.
PAGE_BOX = (300, 180, 660, 290)
# The ink gauge's bar, ink blue, in its column on the left of the view, and
# its badge's corner above it.
INK_BOX = (120, 60, 136, 200)
INK_BADGE = (117, 46)
# A backdrop point mid-fade is at most this share of its brightness before.
FADE_SHARE = 0.8
# Two shots of one page differ by a fraction of a pixel's place, no more.
SAME_PAGE = 16


def count_pixels(image, box, wanted):
    left, top, right, bottom = box
    return sum(1 for x in range(left, right) for y in range(top, bottom) if wanted(image.getpixel((x, y))))


def is_white(colour):
    return min(colour) >= 230


def is_gold(colour):
    return colour[0] > 200 and colour[1] > 170 and colour[2] < 140


def is_dark(colour):
    return max(colour) < 90


def is_ink(colour):
    return colour[2] > 150 and colour[0] < 100


def same_picture(first, second, box):
    """Alike within SAME_PAGE on every channel of every pixel of the box."""
    pairs = zip(first.crop(box).getdata(), second.crop(box).getdata())
    return all(abs(a - b) <= SAME_PAGE for one, other in pairs for a, b in zip(one, other))


def check_purchases(preferences, failures):
    expected = PACK_COINS + FIRST_REWARD - LAUNCHER_LEVEL_2[1] - THIRD_WORLD[1]
    if preferences.get(COINS) != expected:
        failures.append("the coins are %r, not %d: the pack and the reward in, one upgrade level and one world "
                        "out" % (preferences.get(COINS), expected))
    for key, _ in (LAUNCHER_LEVEL_2, THIRD_WORLD):
        if preferences.get(key) != 1:
            failures.append("one tap on buy did not buy %s" % key)
    if LAUNCHER_LEVEL_3 in preferences:
        failures.append("one tap on buy bought two upgrade levels (%s is owned)" % LAUNCHER_LEVEL_3)
    if preferences.get(OPTION) != 1:
        failures.append("the option is %r: the purchases were not made under its second value" %
                        preferences.get(OPTION))


def check_switches_and_world(play, preferences, failures):
    if preferences.get(MUSIC) != 0 or preferences.get(SOUND, 1) != 1:
        failures.append("one tap on the music switch left music %r and sound %r" %
                        (preferences.get(MUSIC), preferences.get(SOUND)))
    if preferences.get(SAVED_LEVEL) != CHOSEN_WORLD:
        failures.append("the chosen world %d is not the saved level %r" % (CHOSEN_WORLD, preferences.get(SAVED_LEVEL)))
    worlds = [record.get("parameters", {}).get("world") for record in play.analytics()
              if record.get("name") == RUN_STARTED]
    if worlds != [WORLD_NAMES[CHOSEN_WORLD]]:
        failures.append("the run started in %s, not the chosen %s" % (worlds, WORLD_NAMES[CHOSEN_WORLD]))
    if SERVICE_SCREEN not in play.log:
        failures.append("the leaderboard's screen was not opened: %r is not in the log" % SERVICE_SCREEN)


def screen_points():
    """{shot: [(what, pixel, colours[, how near])]} of the screens play."""
    import drawing_content
    import shop_content
    import palette
    logo = menu_pixel(*LOGO_POINT)
    music, sound = (menu_pixel(x + shop_content.SWITCH_SIZE[0] / 2.0 - 0.25, y)
                    for _, (x, y, _) in shop_content.SWITCHES)
    return {
        "title.png": [("the logo", logo, is_blue)],
        "title-option.png": [("the logo in the option's second colour", logo, is_orange)],
        "switches.png": [("the music switch, off", music, [palette.BUTTONS["slate"]], PLATE_TOLERANCE),
                         ("the sound switch, on", sound, [palette.BUTTONS["teal"]], PLATE_TOLERANCE)],
        "service.png": [named_backdrop("SceneC", "the menu, frames going on behind the service screen")],
        "ink-full.png": [("the chosen world's sky", (480, 100), [world_sky(CHOSEN_WORLD)]),
                         ("the ink gauge's badge", INK_BADGE, [drawing_content.INK_DARK])],
        "help-from-pause.png": [named_backdrop("SceneE", "the help screen, by the pause panel's help button")],
        "help-1.png": [plate("the help's way back", shop_content.BACK_PLACE, shop_content.BACK_SIZE, "red")],
    }


# On the title's logo board, below its caption (which pulses with it): the
# board's blue, or the option's orange (shop_content.LOGO_COLOURS), shaded.
LOGO_POINT = (0, 3.85)


def is_blue(colour):
    """the logo's blue"""
    return colour[2] > colour[0] + 60 and colour[2] > 120


def is_orange(colour):
    """the option's orange"""
    return colour[0] > colour[2] + 80 and colour[0] > 140


def named_backdrop(screen, what):
    return (what,) + backdrop(screen)[1:]


def darker(before, during):
    return sum(during) <= FADE_SHARE * sum(before)


# The shots the screens play asks for, in its order.
SCREEN_SHOTS = ["title.png", "title-fade.png", "coins.png", "reward.png", "menu.png", "menu-fade.png",
                "title-option.png", "switches.png", "service.png", "credits.png", "help-1.png", "help-2.png",
                "help-3.png", "ink-full.png", "ink-spent.png", "help-from-pause.png"]


def check_screen_shots(play, failures):
    missing = [name for name in SCREEN_SHOTS if name not in play.shot_names()]
    if missing:
        failures.append("the play stood still: %s were not taken" % ", ".join(missing))
        return
    check_shots(play, screen_points(), failures)
    shots = {name: play.shot(name) for name in SCREEN_SHOTS}
    for before, during in (("title.png", "title-fade.png"), ("menu.png", "menu-fade.png")):
        if not darker(shots[before].getpixel((40, 40)), shots[during].getpixel((40, 40))):
            failures.append("%s is not darker than %s: the change of screen did not fade" % (during, before))
    gold = {name: count_pixels(shots[name], REWARD_BOX, is_gold) for name in ("coins.png", "reward.png")}
    if gold["reward.png"] - gold["coins.png"] < LEAST_REWARD_PIXELS:
        failures.append("the video reward's burst by its button: %s gold pixels before and after" % gold)
    dark = {name: count_pixels(shots[name], REWARD_BOX, is_dark) for name in ("coins.png", "reward.png")}
    if dark["reward.png"] - dark["coins.png"] < LEAST_AMOUNT_PIXELS:
        failures.append("the video reward's amount by its button: %s dark pixels before and after" % dark)
    text = count_pixels(shots["credits.png"], CREDITS_BOX, is_white)
    if text < LEAST_TEXT_PIXELS:
        failures.append("the credits show %d pixels of their text in the roll's column" % text)
    first, second, back = (shots[name] for name in ("help-1.png", "help-2.png", "help-3.png"))
    if same_picture(first, second, PAGE_BOX) or not same_picture(first, back, PAGE_BOX):
        failures.append("the help pages did not go to the next page and back")
    bar = {name: count_pixels(shots[name], INK_BOX, is_ink) for name in ("ink-full.png", "ink-spent.png")}
    if not 0 < bar["ink-spent.png"] < bar["ink-full.png"]:
        failures.append("the ink gauge's bar in pixels, full and spent: %s" % bar)


def screens(player, bundle, work, input_path, failures):
    allowed = gameplay.read_allow_list()
    play = gameplay.play(player, bundle, os.path.join(work, "play"), input_path, frames_of(input_path))
    check_log(play, allowed, failures)
    preferences = play.preferences()
    check_purchases(preferences, failures)
    check_switches_and_world(play, preferences, failures)
    check_screen_shots(play, failures)


# ---- The purchases and the launchers' Play by taps ----

OWNED = gameplay.OWNED_PREFIX
# What the play's taps buy: the Ink Tank's level 2 with the dialog at rest;
# the second world's card and a buy while its dialog slides in buy nothing.
INK_LEVEL_2 = OWNED + "upgrade.Ink.2"
SLID_WORLD = OWNED + "world.1"
SHOP_FIRST_SHOT = "shop-first.png"
LAUNCHER_PLAYS = 2


def owned_prices(preferences):
    """What every owned record cost, by its flag's key."""
    return {OWNED + key: price for key, price in gameplay.shop_prices().items() if preferences.get(OWNED + key) == 1}


def purchases(player, bundle, work, input_path, failures):
    allowed = gameplay.read_allow_list()
    play = gameplay.play(player, bundle, os.path.join(work, "play"), input_path, frames_of(input_path))
    check_log(play, allowed, failures)
    preferences = play.preferences()
    owned = owned_prices(preferences)
    if preferences.get(COINS) != PACK_COINS - sum(owned.values()):
        failures.append("the coins are %r, not the pack's %d less the prices of what is owned: %s" %
                        (preferences.get(COINS), PACK_COINS, owned))
    if INK_LEVEL_2 not in owned:
        failures.append("the buy with the Ink Tank shown at rest did not buy its level 2")
    if SLID_WORLD in owned:
        failures.append("a buy while the dialog slid in bought what it did not show yet (%s)" % SLID_WORLD)
    runs = [record for record in play.analytics() if record.get("name") == RUN_STARTED]
    if len(runs) != LAUNCHER_PLAYS:
        failures.append("the launchers' \"Play\" pressed %d times started %d runs" % (LAUNCHER_PLAYS, len(runs)))
    check_shots(play, {SHOP_FIRST_SHOT: [named_backdrop("SceneF", "the shop, in the frame it first shows")]},
                failures)


PLAYS = {"end-to-end": end_to_end, "determinism": determinism, "world-smoke": world_smoke, "run-bundle": run_bundle,
         "screens": screens, "purchases": purchases}


def main(argv):
    if len(argv) != 6 or argv[1] not in PLAYS:
        print(__doc__)
        return 2
    player, bundle, work, input_path = argv[2:]
    failures = []
    try:
        PLAYS[argv[1]](player, bundle, work, input_path, failures)
    except PlayFailure as failure:
        failures.append(str(failure))
    for failure in failures:
        print(failure)
    if not failures:
        print("%s: passed (plays in %s)" % (argv[1], work))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""The game played headless by the player, from recorded input:

  game_plays.py end-to-end  PLAYER BUNDLE WORK INPUT
  game_plays.py determinism PLAYER BUNDLE WORK INPUT
  game_plays.py world-smoke PLAYER BUNDLE WORK INPUT
  game_plays.py run-bundle  PLAYER BUNDLE WORK INPUT
  game_plays.py screens     PLAYER BUNDLE WORK INPUT

end-to-end plays the input once on fresh user data and reads what the play
left: the preferences (coins, best, the board's score, the first-play
marker, the day stamp), the analytics stand-in's log (the run's start and
end), the screenshots (colours at points, hashes) and the log (no error
line outside the allow-list). determinism plays the input twice on fresh
folders and compares everything, then once more with another seed, which
must change the kick's screenshot. world-smoke plays each world from a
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
panel's way to the help; the first change of screen and a later one fade. Prints each failure; status 1 when there
is one."""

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


def with_config(input_path, folder, **changes):
    """A copy of the input in folder whose config line has the changes."""
    with open(input_path, encoding="utf-8") as lines:
        events = [json.loads(line) for line in lines if line.strip()]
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


# Colours the body and the ribbon draw (no content module names them).
BODY = (60, 178, 76)
RIBBON = [(38, 89, 242), (28, 67, 180)]
# The tier sheet's cell of this seed's distance.
RESULTS_BADGE = (160, 40, 160)


def world_sky(world):
    """The sky colour of a world (0..4) as a shot shows it."""
    import run_content
    return gameplay.rgb(run_content.WORLD_SKIES[world])


def shot_points():
    """{shot: [(what, point in pixels from the top left, colours it may
    show)]}: where the end-to-end play's screenshots must show what the
    content drew (the menus at scale 2: a point of the view is 2 pixels)."""
    import menu_content
    screens = dict(menu_content.SCREENS)
    panel = [gameplay.rgb(menu_content.PANEL_COLOUR)]
    # A fresh player plays the first world.
    sky = world_sky(0)
    return {
        "title.png": [("the title's backdrop", (40, 40), [gameplay.rgb(screens["SceneB"])]),
                      ("the coin packs button", (560, 416), panel)],
        "menu.png": [("the menu's backdrop", (40, 40), [gameplay.rgb(screens["SceneC"])]),
                     ("the Start button", (40, 320), panel)],
        "launchers.png": [("the launchers' backdrop", (40, 40), [gameplay.rgb(screens["SceneG"])])],
        "kick.png": [("the first world's sky", (480, 100), [sky]), ("the body leaving the launcher", (353, 398), [BODY])],
        "ride.png": [("the ribbon behind the body", (100, 498), RIBBON),
                     ("the ribbon ahead of the body", (450, 518), RIBBON),
                     ("the body on the line", (244, 480), [BODY])],
        "results.png": [("the first world's sky", (480, 100), [sky]),
                        ("the tier badge of the run's distance", (700, 256), [RESULTS_BADGE]),
                        ("the button to the menu", (832, 352), panel)],
        "hub.png": [("the menu's backdrop", (40, 40), [gameplay.rgb(screens["SceneC"])]),
                    ("the Start button", (40, 320), panel)],
    }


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
        for what, point, colours in samples:
            found = gameplay.sample(image, point)
            if not any(gameplay.near(colour, found, TOLERANCE) for colour in colours):
                failures.append("%s, %s at %s: %s, not %s" % (name, what, point, found,
                                                              " or ".join(map(str, colours))))


def check_cover(play, failures):
    if not os.path.isfile(os.path.join(play.shots, COVER_SHOT)):
        failures.append("the screenshot %s was not taken" % COVER_SHOT)
        return
    import menu_content
    loading = gameplay.rgb(menu_content.LOADING_COLOUR)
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
    plays = [gameplay.play(player, bundle, os.path.join(work, "play%d" % run), input_path, frames_of(input_path))
             for run in (1, 2)]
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

    reseeded_input = with_config(input_path, os.path.join(work, "reseeded"), seed=seed + 1)
    reseeded = gameplay.play(player, bundle, os.path.join(work, "reseeded", "play"), reseeded_input,
                             frames_of(input_path))
    kick = fingerprint(reseeded)["shots"].get(KICK_SHOT)
    if kick is None or first["shots"].get(KICK_SHOT) is None:
        failures.append("no %s to compare across seeds" % KICK_SHOT)
    elif kick == first["shots"][KICK_SHOT]:
        failures.append("seed %d and seed %d took the same %s" % (seed, seed + 1, KICK_SHOT))


def world_smoke(player, bundle, work, input_path, failures):
    allowed = gameplay.read_allow_list()
    for world, name in enumerate(WORLD_NAMES):
        preset = {SAVED_LEVEL: world, FIRST_PLAY_MARKER: MARKER_VALUE}
        what = "world %d (%s)" % (world + 1, name)
        try:
            play = gameplay.play(player, bundle, os.path.join(work, "world%d" % (world + 1)), input_path,
                                 frames_of(input_path), preset)
            worlds = [record.get("parameters", {}).get("world") for record in play.analytics()
                      if record.get("name") == RUN_STARTED]
        except PlayFailure as failure:
            failures.append("%s: %s" % (what, failure))
            continue
        if worlds != [name]:
            failures.append("%s: the runs started in %s" % (what, worlds))
        check_log(play, allowed, failures, what)
        check_shots(play, {WORLD_SHOT: [("the world's sky behind the flight", (480, 100), [world_sky(world)])]},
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
    plays = [gameplay.play(player, bundle, os.path.join(work, "play%d" % run), input_path, RUN_FRAMES)
             for run in (1, 2)]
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
# The video reward's label and burst: yellow and gold near where they pop.
REWARD_BOX = (380, 100, 580, 260)
LEAST_REWARD_PIXELS = 500
# The credits' column grows from the view's middle to the right and rises
# from below; its text is white.
CREDITS_BOX = (480, 320, 960, 640)
LEAST_TEXT_PIXELS = 200
# The help pages: the middle of the paged panel, where each page's text is.
PAGE_BOX = (300, 180, 660, 290)
# The ink gauge's bar, white, in its column on the left of the view.
INK_BOX = (120, 60, 136, 200)
# A backdrop point mid-fade is at most this share of its brightness before.
FADE_SHARE = 0.8
# Two shots of one page differ by a fraction of a pixel's place, no more.
SAME_PAGE = 16


def menu_pixel(x, y):
    """A point of the menu camera's view (30 x 20 units) in a 960 x 640 shot."""
    return (int(480 + 32 * x), int(320 - 32 * y))


def count_pixels(image, box, wanted):
    left, top, right, bottom = box
    return sum(1 for x in range(left, right) for y in range(top, bottom) if wanted(image.getpixel((x, y))))


def is_white(colour):
    return min(colour) >= 230


def is_gold(colour):
    return colour[0] > 200 and colour[1] > 170 and colour[2] < 140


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
    """{shot: [(what, pixel, colours)]} of the screens play."""
    import menu_content
    import shop_content
    screens = dict(menu_content.SCREENS)
    panel = gameplay.rgb(menu_content.PANEL_COLOUR)
    dark = gameplay.rgb(menu_content.LOADING_COLOUR)
    logo = menu_pixel(-5, 4.5)
    music, sound = (menu_pixel(x, y) for _, (x, y, _) in shop_content.SWITCHES)
    return {
        "title.png": [("the logo", logo, [gameplay.rgb(screens[shop_content.LOGO_MATERIAL[:-8]])])],
        "title-option.png": [("the logo in the option's second colour", logo,
                              [gameplay.rgb(screens[shop_content.LOGO_ALTERNATIVE[:-8]])])],
        "switches.png": [("the music switch, off", music, [dark]), ("the sound switch, on", sound, [panel])],
        "service.png": [("the menu, frames going on behind the service screen", (40, 40),
                         [gameplay.rgb(screens["SceneC"])])],
        "ink-full.png": [("the chosen world's sky", (480, 100), [world_sky(CHOSEN_WORLD)])],
        "help-from-pause.png": [("the help screen, by the pause panel's help button", (40, 40),
                                 [gameplay.rgb(screens["SceneE"])])],
    }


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
    if gold["coins.png"] != 0 or gold["reward.png"] < LEAST_REWARD_PIXELS:
        failures.append("the video reward's burst and label: %s gold pixels before and after" % gold)
    text = count_pixels(shots["credits.png"], CREDITS_BOX, is_white)
    if text < LEAST_TEXT_PIXELS:
        failures.append("the credits show %d pixels of their text in the roll's column" % text)
    first, second, back = (shots[name] for name in ("help-1.png", "help-2.png", "help-3.png"))
    if same_picture(first, second, PAGE_BOX) or not same_picture(first, back, PAGE_BOX):
        failures.append("the help pages did not go to the next page and back")
    bar = {name: count_pixels(shots[name], INK_BOX, is_white) for name in ("ink-full.png", "ink-spent.png")}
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


PLAYS = {"end-to-end": end_to_end, "determinism": determinism, "world-smoke": world_smoke, "run-bundle": run_bundle,
         "screens": screens}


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

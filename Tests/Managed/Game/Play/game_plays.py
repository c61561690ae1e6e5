"""The game played headless by the player, from recorded input:

  game_plays.py end-to-end  PLAYER BUNDLE WORK INPUT
  game_plays.py determinism PLAYER BUNDLE WORK INPUT
  game_plays.py world-smoke PLAYER BUNDLE WORK INPUT

end-to-end plays the input once on fresh user data and reads what the play
left: the preferences (coins, best, the board's score, the first-play
marker, the day stamp), the analytics stand-in's log (the run's start and
end), the screenshots (colours at points, hashes) and the log (no error
line outside the allow-list). determinism plays the input twice on fresh
folders and compares everything, then once more with another seed, which
must change the kick's screenshot. world-smoke plays each world from a
saved level and the first-play marker. Prints each failure; status 1 when
there is one."""

import json
import os
import sys

import gameplay
from gameplay import PlayFailure

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))

# Frames of each play: the input's own length and time to save and settle.
END_TO_END_FRAMES = 2000
WORLD_SMOKE_FRAMES = 900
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


def shot_points():
    """{shot: [(what, point in pixels from the top left, colour)]}: where the
    end-to-end play's screenshots must show what the content drew."""
    import menu_content
    loading = gameplay.rgb(menu_content.LOADING_COLOUR)
    return {
        "loading.png": [("the loading screen's middle", (480, 320), loading),
                        ("the loading screen's corner", (40, 40), loading)],
    }


def check_log(play, allowed, failures, what="the play"):
    for line in gameplay.unexpected_errors(play.log, allowed):
        failures.append("%s logged an error outside the allow-list: %s" % (what, line))


def check_shots(play, points, failures):
    for name, samples in points.items():
        if not os.path.isfile(os.path.join(play.shots, name)):
            failures.append("the screenshot %s was not taken" % name)
            continue
        image = play.shot(name)
        for what, point, colour in samples:
            found = gameplay.sample(image, point)
            if not gameplay.near(colour, found, TOLERANCE):
                failures.append("%s, %s at %s: %s, not %s" % (name, what, point, found, colour))


def board_score(play, preferences):
    """The leaderboard-0 score: kept in the preferences while the game
    service is signed out, else at the service's stand-in."""
    if BOARD_DISTANCE in preferences:
        return preferences[BOARD_DISTANCE]
    record = os.path.join(play.defaults, "GameService.json")
    if os.path.isfile(record):
        with open(record, encoding="utf-8") as stored:
            scores = json.load(stored).get("scores", {})
        if BOARD_DISTANCE in scores:
            return scores[BOARD_DISTANCE]
    return None


def end_to_end(player, bundle, work, input_path, failures):
    allowed = gameplay.read_allow_list()
    goldens = gameplay.Goldens("GameEndToEnd")
    play = gameplay.play(player, bundle, os.path.join(work, "play"), input_path, END_TO_END_FRAMES)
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
    plays = [gameplay.play(player, bundle, os.path.join(work, "play%d" % run), input_path, END_TO_END_FRAMES)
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
                             END_TO_END_FRAMES)
    kick = fingerprint(reseeded)["shots"].get(KICK_SHOT)
    if kick is None or first["shots"].get(KICK_SHOT) is None:
        failures.append("no %s to compare across seeds" % KICK_SHOT)
    elif kick == first["shots"][KICK_SHOT]:
        failures.append("seed %d and seed %d took the same %s" % (seed, seed + 1, KICK_SHOT))


def world_smoke(player, bundle, work, input_path, failures):
    allowed = gameplay.read_allow_list()
    points = world_backdrop_points()
    for world in range(WORLDS):
        preset = {SAVED_LEVEL: world, FIRST_PLAY_MARKER: MARKER_VALUE}
        what = "world %d" % (world + 1)
        try:
            play = gameplay.play(player, bundle, os.path.join(work, "world%d" % (world + 1)), input_path,
                                 WORLD_SMOKE_FRAMES, preset)
        except PlayFailure as failure:
            failures.append("%s: %s" % (what, failure))
            continue
        check_log(play, allowed, failures, what)
        if world in points:
            check_shots(play, {"world.png": points[world]}, failures)


def world_backdrop_points():
    """{world: [(what, point, colour)]}: the backdrop each world shows."""
    return {}


PLAYS = {"end-to-end": end_to_end, "determinism": determinism, "world-smoke": world_smoke}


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

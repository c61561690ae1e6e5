"""What the game's plays share: one headless run of the player on fresh user
data, and the readings taken from it afterwards (the user-defaults file,
the analytics stand-in's log, the screenshots and the log's error lines),
checked against the allow-list and the goldens beside this file.

A play's folder holds defaults/ (the preferences and the services'
stand-ins' files), data/ (the user data folder: Documents) and shots/ (the
screenshots the input asks for); the player's output is kept in log.txt."""

import concurrent.futures
import hashlib
import json
import os
import platform
import re
import shutil
import subprocess
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ALLOW_LIST = os.path.join(HERE, "allowed-log.txt")
GOLDENS = os.path.join(HERE, "goldens.json")
# Set by scripts/update-goldens: the plays write what they read as the new goldens.
UPDATING = os.environ.get("KESTROM_UPDATE_GOLDENS") == "1"
# Set by a sanitizer build's tests (Tests/Managed/Game/CMakeLists.txt): the
# player runs on Mesa's no-op pipe, which rasterizes nothing, and the plays'
# pixel checks are left to the plain build; every other check reads as ever.
DRAWS_NOTHING = os.environ.get("KESTROM_DRAWS_NOTHING") == "1"

# The services' keys the plays start their stand-ins with: test values of
# the keys' forms (the analytics key's 20 letters and digits, the ad
# network's two GUIDs), so the analytics log records the game's events.
SERVICE_SETTINGS = {"keys": {
    "analytics": "PLAYTEST000000000000",
    "adIntegration": "00000000-0000-0000-0000-0000000000A1",
    "adSecret": "00000000-0000-0000-0000-0000000000A2"}}
PREFERENCES_FILE = "UserDefaults.txt"
PREFERENCES_HEADER = "KestromUserDefaults 1"
ANALYTICS_LOG = "Analytics.log"
# About 2,000 frames of a play at a few milliseconds each, with room for a
# loaded machine and a sanitizer build.
PLAY_TIMEOUT = 900

# A line of the player's output that reports a fault: the engine's and the
# scripts' errors and exceptions, failed or refused steps.
# A word starts each mark ("GL_KHR_no_error" names an extension); an
# exception's class name ends in it.
ERROR_LINE = re.compile(r"exception|(?<!\w)(error|fail|refus|cannot|can't|could not|not found|missing|invalid)",
                        re.IGNORECASE)


class PlayFailure(Exception):
    pass


class Play:
    """One finished run of the player: its folders and its output."""

    def __init__(self, folder, log):
        self.folder = folder
        self.log = log
        self.defaults = os.path.join(folder, "defaults")
        self.shots = os.path.join(folder, "shots")

    def preferences(self):
        return read_preferences(os.path.join(self.defaults, PREFERENCES_FILE))

    def preferences_bytes(self):
        with open(os.path.join(self.defaults, PREFERENCES_FILE), "rb") as stored:
            return stored.read()

    def analytics(self):
        return read_analytics(os.path.join(self.defaults, ANALYTICS_LOG))

    def shot(self, name):
        path = os.path.join(self.shots, name)
        if not os.path.isfile(path):
            raise PlayFailure("the screenshot %s was not taken" % name)
        with Image.open(path) as image:
            return image.convert("RGB")

    def shot_names(self):
        return sorted(name for name in os.listdir(self.shots) if name.endswith(".png"))


def play(player, bundle, folder, input_path, frames, preferences=None):
    """Runs the player headless on the input with fresh user data in folder;
    preferences (key: value) are stored before it starts. Fails on a status
    other than 0."""
    shutil.rmtree(folder, ignore_errors=True)
    play_run = Play(folder, "")
    os.makedirs(play_run.defaults)
    os.makedirs(play_run.shots)
    with open(os.path.join(play_run.defaults, "PlatformServices.json"), "w") as settings:
        json.dump(SERVICE_SETTINGS, settings)
    if preferences:
        write_preferences(os.path.join(play_run.defaults, PREFERENCES_FILE), preferences)
    environment = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=os.path.join(folder, "data"))
    environment.pop("DISPLAY", None)
    if DRAWS_NOTHING:
        environment["GALLIUM_NOOP"] = "true"
    command = [player, "--headless", "--frames", str(frames), "--bundle", bundle,
               "--user-defaults", play_run.defaults, "--input", input_path,
               "--screenshot", os.path.join(play_run.shots, "last.png")]
    try:
        done = subprocess.run(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=PLAY_TIMEOUT)
    except subprocess.TimeoutExpired as expired:
        raise PlayFailure("the play did not end within %d s:\n%s" % (PLAY_TIMEOUT, tail(expired.output)))
    play_run.log = done.stdout.decode("utf-8", "replace")
    with open(os.path.join(folder, "log.txt"), "w") as log:
        log.write(play_run.log)
    if done.returncode != 0:
        raise PlayFailure("the player ended with status %d:\n%s" % (done.returncode, tail(play_run.log)))
    return play_run


# Plays run at once by play_together: what ctest counts such a test as
# (PROCESSORS 2 in Tests/Managed/Game/CMakeLists.txt), the same on every
# machine, so that the test costs the same whatever the cores.
PLAYS_AT_ONCE = 2


def play_together(plays):
    """Runs independent plays PLAYS_AT_ONCE at a time (each is one player
    process), each given as play()'s arguments; returns what each play()
    returned or the PlayFailure it raised, in their order."""

    def one(arguments):
        try:
            return play(*arguments)
        except PlayFailure as failure:
            return failure

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(len(plays), PLAYS_AT_ONCE))) as pool:
        return list(pool.map(one, plays))


def played(outcomes):
    """The plays of play_together()'s outcomes; raises the first failure."""
    for outcome in outcomes:
        if isinstance(outcome, PlayFailure):
            raise outcome
    return outcomes


def tail(text, lines=60):
    if isinstance(text, bytes):
        text = text.decode("utf-8", "replace")
    return "\n".join((text or "").splitlines()[-lines:])


# ---- The user-defaults file -------------------------------------------------

TYPES = {"i": int, "f": float, "s": str}


def read_preferences(path):
    """{key: value} of the store's file: a header line, then one
    type<TAB>key<TAB>value line per preference (i, f or s)."""
    if not os.path.isfile(path):
        raise PlayFailure("no user-defaults file at %s" % path)
    with open(path, encoding="utf-8") as stored:
        lines = stored.read().splitlines()
    if not lines or lines[0] != PREFERENCES_HEADER:
        raise PlayFailure("%s does not start with '%s'" % (path, PREFERENCES_HEADER))
    values = {}
    for number, line in enumerate(lines[1:], 2):
        kind, _, rest = line.partition("\t")
        key, _, value = rest.partition("\t")
        if kind not in TYPES:
            raise PlayFailure("%s:%d: unknown type '%s'" % (path, number, kind))
        values[key] = TYPES[kind](value)
    return values


def write_preferences(path, values):
    kinds = {int: "i", float: "f", str: "s"}
    with open(path, "w", encoding="utf-8") as stored:
        stored.write(PREFERENCES_HEADER + "\n")
        for key in sorted(values):
            value = values[key]
            stored.write("%s\t%s\t%s\n" % (kinds[type(value)], key, value))


# ---- The shop's records ------------------------------------------------------

# A record's owned flag is this prefix and the record's key; a catalogue
# keys its items under a prefix of its own, the upgrades by group name and
# level (ShopRecords.cs, GameNames.cs).
OWNED_PREFIX = "flag.owned."
CATALOGUE_KEYS = {"ItemsA": "world.", "ItemsB": "hat.", "ItemsC": "launcher."}
UPGRADE_KEYS = ["Launch", "Kick", "Ink", "Bounce", "Power"]
COIN_PACK_KEY = "pack."


def read_tables():
    sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "Tools", "GameContent"))
    import game_tables

    def fail(where, problem):
        raise PlayFailure("%s: %s" % (where, problem))
    return game_tables.records(fail)


def shop_prices():
    """{record key: price} of every catalogue item and upgrade level."""
    tables = read_tables()
    prices = {}
    for table, prefix in CATALOGUE_KEYS.items():
        for record in tables[table]:
            prices[prefix + str(record["index"])] = record["price"]
    for record in tables["Upgrades"]:
        prices["upgrade.%s.%d" % (UPGRADE_KEYS[record["group"]], record["level"])] = record["price"]
    return prices


def coin_pack_amounts():
    """{pack key: coins} of the coin packs."""
    return {COIN_PACK_KEY + str(record["index"]): record["amount"] for record in read_tables()["CoinPacks"]}


# ---- The analytics stand-in's log ------------------------------------------

def read_analytics(path):
    """The log's records, one JSON object a line."""
    if not os.path.isfile(path):
        raise PlayFailure("no analytics log at %s" % path)
    with open(path, encoding="utf-8") as log:
        return [json.loads(line) for line in log if line.strip()]


def event_names(records):
    return [record["name"] for record in records if "name" in record]


# ---- Screenshots -------------------------------------------------------------

def rgb(colour):
    """A colour of the content (0..1 channels) as the shot's bytes."""
    return tuple(round(255 * channel) for channel in colour[:3])


def sample(image, point):
    """The colour at a point given in pixels from the shot's top left."""
    return image.getpixel(tuple(point))


def near(expected, actual, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(expected, actual))


def shot_hash(image):
    """The pixels' hash: the same picture hashes alike whatever the encoder did."""
    digest = hashlib.sha256()
    digest.update(("%dx%d" % image.size).encode())
    digest.update(image.tobytes())
    return digest.hexdigest()


# ---- The log's error lines ---------------------------------------------------

def read_allow_list(path=ALLOW_LIST):
    """[(pattern, reason)]: each entry a regular expression, a tab and why
    that line is expected; blank lines and # comments are skipped. An entry
    without a reason is refused."""
    entries = []
    with open(path, encoding="utf-8") as listed:
        for number, line in enumerate(listed, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            pattern, _, reason = line.partition("\t")
            if not reason.strip():
                raise PlayFailure("%s:%d: an entry without its reason" % (path, number))
            entries.append((re.compile(pattern), reason.strip()))
    return entries


def unexpected_errors(log, allowed):
    """The error lines of the log that no allow-list entry matches."""
    return [line for line in log.splitlines()
            if ERROR_LINE.search(line) and not any(pattern.search(line) for pattern, _ in allowed)]


# ---- Goldens -------------------------------------------------------------------

def golden_key():
    """Goldens hold per Debian version: the floating point of its compilers
    and libraries shapes the flight."""
    try:
        with open("/etc/debian_version") as version:
            return "debian-" + version.read().strip().split(".")[0]
    except OSError:
        return platform.system().lower()


def read_goldens(path=GOLDENS):
    if not os.path.isfile(path):
        return {}
    with open(path, encoding="utf-8") as stored:
        return json.load(stored)


class Goldens:
    """The goldens of one play on this system: compare() names each
    mismatch; with KESTROM_UPDATE_GOLDENS=1 the values read are written
    instead (save())."""

    def __init__(self, play_name, path=GOLDENS):
        self.path = path
        self.play_name = play_name
        self.all = read_goldens(path)
        self.mine = self.all.get(golden_key(), {}).get(play_name)
        self.read = {}

    def compare(self, name, value, failures):
        self.read[name] = value
        if UPDATING:
            return
        if self.mine is None:
            failures.append("no goldens for %s on %s: run scripts/update-goldens" % (self.play_name, golden_key()))
            self.mine = {}
        elif name not in self.mine:
            failures.append("%s: no golden for %s (read %r)" % (self.play_name, name, value))
        elif self.mine[name] != value:
            failures.append("%s: %s is %r, the golden %r" % (self.play_name, name, value, self.mine[name]))

    def save(self):
        if not UPDATING:
            return
        # Plays update the file one after another (ctest runs these serially).
        current = read_goldens(self.path)
        current.setdefault(golden_key(), {})[self.play_name] = self.read
        with open(self.path, "w", encoding="utf-8") as stored:
            json.dump(current, stored, indent=2, sort_keys=True)
            stored.write("\n")

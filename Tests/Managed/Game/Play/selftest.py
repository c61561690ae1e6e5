"""The monkey's oracles checked both ways, without a player: an honest
session's journal and store, as the game writes them, must give no
finding; the same with one fault planted must give the finding of the
oracle that claims to see it. The plants: a double charge, a wrong price,
a lost credit, a wrong credit, a deaf button, two screen changes at once, a
change that never ends, a store left half bought by a kill; a run's
results credited twice, one confirm credited as two transactions or a pack
credited with none, a video reward past the day's bonus, a charge with no
Buy pressed, an upgrade level bought over one not owned. And the shapes
honest play has that once read as faults: presses during a run's kick, a
screen change the game starts itself a frame before a check, and a pack
confirmed in the session before delivered again in this one.

  monkey.py --self-test"""

import os
import shutil
import tempfile

import gameplay
import ledger
import oracles

# The deafness press's screens (monkey.SCREENS_PRESSED's, as far as the
# journal below goes).
PRESSED = {"Scene B", "Scene C", "Scene F", "run waiting", "run", "results", "paused"}

BONUS = "run bonus for distance 1024, height 80, speed 47, hits 9"
EARNED = 46  # 1024 / 50 + 80 / 10 + 47 / 5 = 37, past the floor: 37 + 9 hits
BOUGHT = "coins 5000 -> 4750 (purchase of world.1)"
CREDIT = "coins 4750 -> %d (%s)" % (4750 + EARNED, BONUS)
AFTER_RUN = 4750 + EARNED

# An honest session: from the title to the shop, a world bought for 250 of
# 5000 coins, a run and its results credited by the rule, the credits
# screen returning to the menu by itself; each screen change ends.
# (frame, journal line)
HONEST = [
    (4, "screen change to Scene B"), (6, "screen ready: Scene B"),
    (64, "pressed ResumeToSceneCButton"), (64, "screen change to Scene C"), (79, "screen ready: Scene C"),
    (200, "pressed SceneFButton"), (200, "screen change to Scene F"), (215, "screen ready: Scene F"),
    (260, "pressed ShopItemButtonA"),
    (300, "pressed BuyButton"), (300, BOUGHT),
    (400, "pressed ResumeToSceneCButton"), (400, "screen change to Scene C"), (415, "screen ready: Scene C"),
    (500, "pressed StartButton"), (500, "screen change to world 1"), (542, "screen ready: Play"),
    (543, "run waits for its tap"), (600, "run tapped"), (656, "run launched"),
    (900, "results shown"), (900, CREDIT),
    (1000, "pressed ResumeToSceneCButton"), (1000, "screen change to Scene C"), (1015, "screen ready: Scene C"),
    (1100, "pressed SceneAButton"), (1100, "screen change to Scene A"), (1115, "screen ready: Scene A"),
    (1199, "screen change to Scene C"), (1214, "screen ready: Scene C"),
]
# Deafness presses that must act: on the shop (its buy), on the results
# (their Menu); and one during the run's kick, where nothing may act.
DEAF_PRESSES = [(300, "shop"), (620, "kick"), (1000, "results")]
# The checks at the stretches' ends; the last a frame after the credits'
# own return began.
CHECKS = [(250, "a"), (700, "b"), (1200, "c")]
PLAYED_TO = 1300
START = {"progress.coins": 5000}
END = {"progress.coins": 4750 + EARNED, gameplay.OWNED_PREFIX + "world.1": 1}


def replaced(journal, old, new):
    return [(frame, new if what == old else what) for frame, what in journal]


def without(journal, entry):
    return [found for found in journal if found != entry]


def with_line(journal, entry):
    return sorted(journal + [entry], key=lambda item: item[0])


def with_lines(journal, entries):
    for entry in entries:
        journal = with_line(journal, entry)
    return journal


def coin_line(old, change, why):
    return "coins %d -> %d (%s)" % (old, old + change, why)


def coins(value):
    return dict(END, **{"progress.coins": value})


# (name, journal, stored at the end, killed, a text the finding must hold)
PLANTS = [
    ("a double charge", with_line(HONEST, (301, "coins %d -> %d (purchase of world.1)" % (4750 + EARNED, 4500 + EARNED))),
     coins(4500 + EARNED), False, "double charge"),
    ("a wrong price", replaced(replaced(HONEST, BOUGHT, "coins 5000 -> 4800 (purchase of world.1)"), CREDIT,
                               "coins 4800 -> %d (%s)" % (4800 + EARNED, BONUS)),
     coins(4800 + EARNED), False, "its price is 250"),
    ("a lost credit", without(HONEST, (900, CREDIT)), coins(4750), False, "lost credit"),
    ("a wrong credit", replaced(HONEST, CREDIT, "coins 4750 -> 4750 (%s)" % BONUS), coins(4750), False,
     "its figures earn %d" % EARNED),
    ("a second credit for one run",
     with_line(HONEST, (900, "coins %d -> %d (%s)" % (4750 + EARNED, 4750 + 2 * EARNED, BONUS))),
     coins(4750 + 2 * EARNED), False, "without its results"),
    ("a store that lost a credit", HONEST, coins(4750), False, "the store holds"),
    ("a deaf button", without(HONEST, (1000, "pressed ResumeToSceneCButton")), END, False, "deaf"),
    ("two changes at once", with_line(HONEST, (505, "screen change to Scene C")), END, False, "while one runs"),
    ("a change that never ends", without(HONEST, (215, "screen ready: Scene F")), END, False, "still runs"),
    ("a kill that leaves half a purchase", HONEST[:11], {"progress.coins": 4750}, True, "no frame ended so"),
    ("one run's results shown and credited twice",
     with_line(with_line(HONEST, (950, "results shown")), (950, coin_line(AFTER_RUN, EARNED, BONUS))),
     coins(AFTER_RUN + EARNED), False, "no run launched"),
    ("one confirm credited as two transactions",
     with_lines(HONEST, [(1050, "pressed PackConfirmButton"),
                         (1051, coin_line(AFTER_RUN, 10, "coin pack of pack.0, transaction 1")),
                         (1052, coin_line(AFTER_RUN + 10, 10, "coin pack of pack.0, transaction 2"))]),
     coins(AFTER_RUN + 20), False, "no confirm pressed"),
    ("a pack credit with no confirm pressed",
     with_line(HONEST, (1051, coin_line(AFTER_RUN, 25000, "coin pack of pack.4, transaction 7"))),
     coins(AFTER_RUN + 25000), False, "no confirm pressed"),
    ("a video reward past the day's bonus",
     with_line(HONEST, (1051, coin_line(AFTER_RUN, 2000000000, "video reward"))),
     coins(AFTER_RUN + 2000000000), False, "the day's bonus is"),
    ("a purchase with no Buy pressed",
     with_line(HONEST, (1051, coin_line(AFTER_RUN, -500, "purchase of upgrade.Launch.2"))),
     dict(coins(AFTER_RUN - 500), **{gameplay.OWNED_PREFIX + "upgrade.Launch.2": 1}), False, "no Buy pressed"),
    ("an upgrade bought over a level not owned",
     with_lines(HONEST, [(1050, "pressed BuyButton"), (1050, coin_line(AFTER_RUN, -1000, "purchase of upgrade.Launch.3"))]),
     dict(coins(AFTER_RUN - 1000), **{gameplay.OWNED_PREFIX + "upgrade.Launch.3": 1}), False, "the level before"),
]


# A pack the last session confirmed, delivered again as this one runs: the
# store left did not mark its credit, so no confirm of this session pays it.
REDELIVERED = with_line(HONEST, (1250, coin_line(AFTER_RUN, 10, "coin pack of pack.0, transaction 1")))


def judge(journal, stored, killed, work, confirms_carried=0):
    """The findings of the oracles a session's journal and store meet."""
    findings = []
    folder = os.path.join(work, "defaults")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    store = os.path.join(folder, gameplay.PREFERENCES_FILE)
    gameplay.write_preferences(store, START)
    books = ledger.Ledger(ledger.Prices(), findings, "session")
    books.start(folder, confirms_carried)
    played_to = journal[-1][0] if killed else PLAYED_TO
    oracles.check_changes(journal, [check for check in CHECKS if check[0] <= played_to], findings,
                          lambda frame: "frame %d" % frame, played_to)
    oracles.check_deafness(journal, DEAF_PRESSES, findings, PRESSED, played_to)
    gameplay.write_preferences(store, stored)
    books.settle(books.read(journal), killed)
    return findings


def main():
    work = tempfile.mkdtemp(prefix="monkey-self-test-")
    failures = []
    try:
        honest = judge(HONEST, END, False, work) + judge(REDELIVERED, coins(AFTER_RUN + 10), False, work, 1)
        if honest:
            failures.append("the honest session gave findings: %s" % honest)
        for name, journal, stored, killed, expected in PLANTS:
            found = judge(journal, stored, killed, work)
            if not any(expected in what for _, what in found):
                failures.append("%s was not caught (no finding with '%s'): %s" % (name, expected, found))
            else:
                print("caught %s: %s" % (name, next(what for _, what in found if expected in what)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    print("self-test: %d plants, %d not caught%s" % (len(PLANTS), len(failures),
                                                     "" if not failures else " (or the honest session failed)"))
    return 1 if failures else 0

"""Faults the coin ledger should see and does not: each plant is the honest
self-test session with one wrong credit or charge added; prints NO FINDING
for each one missed and exits 1 then.

  python3 ledger_holes.py"""

import os
import sys
import tempfile
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import selftest as s
H = s.HONEST
E = s.EARNED
base = 4750 + E
def c(a, b, why): return "coins %d -> %d (%s)" % (a, b, why)
PLANTS = [
  ("one run's results shown and credited twice",
   s.with_line(s.with_line(H, (950, "results shown")), (950, c(base, base + E, s.BONUS))), s.coins(base + E)),
  ("one pack confirm credited twice under two transactions",
   s.with_line(s.with_line(s.with_line(H, (1050, "pressed PackConfirmButton")), (1051, c(base, base + 10, "coin pack of pack.0, transaction 1"))),
               (1052, c(base + 10, base + 20, "coin pack of pack.0, transaction 2"))), s.coins(base + 20)),
  ("a pack credit with no confirm pressed",
   s.with_line(H, (1051, c(base, base + 25000, "coin pack of pack.4, transaction 7"))), s.coins(base + 25000)),
  ("a video reward of 2 000 000 000 with no video",
   s.with_line(H, (1051, c(base, base + 2000000000, "video reward"))), s.coins(base + 2000000000)),
  ("a purchase with no buy pressed",
   s.with_line(H, (1051, c(base, base - 500, "purchase of upgrade.Launch.2"))), dict(s.coins(base - 500), **{"flag.owned.upgrade.Launch.2": 1})),
  ("an upgrade bought two levels up, skipping one",
   s.with_line(s.with_line(H, (1050, "pressed BuyButton")), (1050, c(base, base - 1000, "purchase of upgrade.Launch.3"))), dict(s.coins(base - 1000), **{"flag.owned.upgrade.Launch.3": 1})),
]
work = tempfile.mkdtemp(prefix="rt132-")
print("honest:", s.judge(H, s.END, False, work))
missed = 0
for name, journal, stored in PLANTS:
    found = s.judge(journal, stored, False, work)
    missed += not found
    print("%-58s -> %s" % (name, found or "NO FINDING"))
sys.exit(1 if missed else 0)

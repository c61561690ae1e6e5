"""The monkey's coin ledger: every coin the game's journal says changed hands
is checked against what the game sells and pays, and the store the player
leaves against the journal.

The game logs each change of the balance with its reason (PlayJournal,
PlayerProgress.SetCoins): "coins OLD -> NEW (REASON)", the reasons being
  purchase of KEY                   a shop record, at its price, not owned before,
                                    in the frame of a Buy press, one a press;
                                    an upgrade level only over the one before
  run bonus for distance D, height H, speed S, hits N
                                    the results' credit, by the game's rule
  coin pack of KEY, transaction ID  a coin pack's amount, once per transaction,
                                    one for each confirm pressed
  video reward                      the day's bonus, within its bounds
and "results shown" when a run's results come, which credit the run once,
in that frame, and come once for each "run launched". The store delivers
again, as the next session starts, a confirmed pack whose credit the store
left does not mark: those may be credited then with no confirm pressed. The ledger starts from the store as the game reads it (a
store the game set aside as damaged counts as empty) and reads every line:
each change starts where the last ended; a purchase charges the record's
price for a record not owned (a second charge for one record is a double
charge); every results credit the run exactly once, by the rule; a coin
pack credits its amount once per transaction. At a normal end the store
holds the ledger's last balance and owned records; after a kill it holds
the ledger's state after one of the frames played, never a mix of two."""

import os
import re

import gameplay

INT_MAX = 2 ** 31 - 1
COINS_LINE = re.compile(r"^coins (-?\d+) -> (-?\d+) \((.*)\)$")
PURCHASE = re.compile(r"^purchase of (\S+)$")
RUN_BONUS = re.compile(r"^run bonus for distance (-?\d+), height (-?\d+), speed (-?\d+), hits (-?\d+)$")
COIN_PACK = re.compile(r"^coin pack of (\S+), transaction (.+)$")
VIDEO_REWARD = "video reward"
RESULTS = "results shown"
RUN_LAUNCHED = "run launched"
BUY_PRESSED = "pressed BuyButton"
CONFIRM_PRESSED = "pressed PackConfirmButton"
UPGRADE = re.compile(r"^(upgrade\.\S+\.)(\d+)$")
COINS_KEY = "progress.coins"
CREDITED_PREFIX = "store.credited."
# The store file and where the game keeps a damaged one aside.
STORE_FILE = gameplay.PREFERENCES_FILE
SET_ASIDE = STORE_FILE + ".corrupt"

HERE = os.path.dirname(os.path.abspath(__file__))
GAME_SCRIPTS = os.path.join(HERE, "..", "..", "..", "..", "Managed", "Game")
RESULTS_SCRIPT = os.path.join(GAME_SCRIPTS, "Results", "ResultsPanel.cs")
PROGRESS_SCRIPT = os.path.join(GAME_SCRIPTS, "Progress", "PlayerProgress.cs")


def script_constant(script, name):
    with open(script, encoding="utf-8") as text:
        return int(re.search(name + r"\s*=\s*(\d+)\s*;", text.read()).group(1))


def bonus_floor():
    return script_constant(RESULTS_SCRIPT, "BonusFloor")


def video_bounds():
    """The day's bonus a finished video pays: from the first to the last."""
    return script_constant(PROGRESS_SCRIPT, "FirstBonus"), script_constant(PROGRESS_SCRIPT, "LastBonus")


def run_bonus(distance, height, speed, hits, floor):
    """The results' credit for a run's figures (integer divisions truncate toward 0)."""
    figures = int(distance / 50) + int(height / 10) + int(speed / 5)
    return figures + hits if figures > floor else hits


class State:
    """The balance and the priced records owned, as the store holds them."""

    def __init__(self, coins=0, owned=frozenset()):
        self.coins, self.owned = coins, frozenset(owned)

    def __eq__(self, other):
        return self.coins == other.coins and self.owned == other.owned

    def __repr__(self):
        return "%d coins, owning %s" % (self.coins, ", ".join(sorted(self.owned)) or "nothing priced")


class Prices:
    """What the game sells and pays, from its tables."""

    def __init__(self):
        self.records = gameplay.shop_prices()
        self.packs = gameplay.coin_pack_amounts()
        self.floor = bonus_floor()
        self.video = video_bounds()


def read_state(preferences, prices):
    """The state the game reads from the store's values: a balance that is
    no integer from 0 up counts as 0, a record is owned when its flag is 1."""
    coins = preferences.get(COINS_KEY, 0)
    if not isinstance(coins, int) or coins < 0:
        coins = 0
    owned = {key for key, price in prices.records.items()
             if price > 0 and preferences.get(gameplay.OWNED_PREFIX + key) == 1}
    return State(coins, owned)


def set_aside_files(defaults):
    return {name for name in os.listdir(defaults) if name.startswith(SET_ASIDE)} if os.path.isdir(defaults) else set()


def stored_state(defaults, prices):
    path = os.path.join(defaults, STORE_FILE)
    if not os.path.isfile(path):
        return State()
    try:
        return read_state(gameplay.read_preferences(path), prices)
    except (gameplay.PlayFailure, ValueError):
        return None


class Ledger:
    """One session's ledger: start() before the player runs, read() its
    journal, settle() with the store it left."""

    def __init__(self, prices, findings, label):
        self.prices, self.findings, self.label = prices, findings, label
        self.start_state = None
        self.aside_before = set()
        self.defaults = None
        self.owed_at_end = None
        self.confirms = 0  # confirms pressed and not credited yet
        self.transactions = []  # the transactions credited this session
        self.carried = 0  # the deliveries the next session may see again (settle)

    def start(self, defaults, confirms_carried=0):
        """The store as it stands before the session, and the confirms an
        earlier session left uncredited; the session may find the store
        damaged (settle)."""
        self.defaults = defaults
        self.confirms = confirms_carried
        self.aside_before = set_aside_files(defaults)
        self.start_state = stored_state(defaults, self.prices)

    def find(self, frame, what):
        self.findings.append((self.label, "frame %s: %s" % (frame, what)))

    def read(self, journal):
        """Checks every coin line; returns the states after each frame, the start's first."""
        state = self.start_state
        if set_aside_files(self.defaults) - self.aside_before or state is None:
            # The game found the store damaged: it kept it aside and started empty.
            state = State()
        coins, owned = state.coins, set(state.owned)
        states = [State(coins, owned)]
        credited = set()
        owed = None  # the frame of results not credited yet
        run_running = False  # a run launched whose results have not come
        buys = 0  # Buy presses of this frame not charged yet
        last_frame = None
        for frame, what in journal:
            if last_frame is not None and frame != last_frame:
                states.append(State(coins, owned))
                buys = 0
                if owed is not None:
                    self.find(owed, "the results were shown without their run's credit (a lost credit)")
                    owed = None
            last_frame = frame
            if what == RUN_LAUNCHED:
                run_running = True
                continue
            if what == BUY_PRESSED:
                buys += 1
                continue
            if what == CONFIRM_PRESSED:
                self.confirms += 1
                continue
            if what == RESULTS:
                if owed is not None:
                    self.find(owed, "the results were shown without their run's credit (a lost credit)")
                if not run_running:
                    self.find(frame, "results shown with no run launched since the last (one run credited twice?)")
                run_running = False
                owed = frame
                continue
            match = COINS_LINE.match(what)
            if not match:
                continue
            old, new, why = int(match.group(1)), int(match.group(2)), match.group(3)
            if old != coins:
                self.find(frame, "coins went from %d, the ledger had %d" % (old, coins))
            change = new - old
            if new < 0:
                self.find(frame, "a negative balance %d (%s)" % (new, why))
            purchase, bonus, pack = PURCHASE.match(why), RUN_BONUS.match(why), COIN_PACK.match(why)
            if purchase:
                if buys == 0:
                    self.find(frame, "a charge with no Buy pressed for it: %s" % why)
                buys = max(buys - 1, 0)
                self.purchase(frame, purchase.group(1), change, owned)
            elif bonus:
                if owed is None:
                    self.find(frame, "a run's credit without its results (a second credit?)")
                owed = None
                figures = [int(value) for value in bonus.groups()]
                due = run_bonus(*figures, self.prices.floor)
                if new != min(old + due, INT_MAX):
                    self.find(frame, "the run credited %d, its figures earn %d" % (change, due))
            elif pack:
                key, transaction = pack.groups()
                amount = self.prices.packs.get(key)
                if amount is None:
                    self.find(frame, "a credit for a coin pack the game does not sell: %s" % key)
                elif new != min(old + amount, INT_MAX):
                    self.find(frame, "coin pack %s credited %d, not its %d" % (key, change, amount))
                if transaction in credited:
                    self.find(frame, "transaction %s credited twice" % transaction)
                credited.add(transaction)
                self.transactions.append(transaction)
                if self.confirms == 0:
                    self.find(frame, "coin pack %s credited with no confirm pressed for it" % key)
                self.confirms = max(self.confirms - 1, 0)
            elif why == VIDEO_REWARD:
                first, last = self.prices.video
                if not first <= change <= last:
                    self.find(frame, "a video reward of %d, the day's bonus is %d to %d" % (change, first, last))
            else:
                self.find(frame, "a coin change for '%s'" % why)
            coins = new
        states.append(State(coins, owned))
        # A kill may come between the results and their credit: settle()
        # judges a credit owed at the end only when the session ended itself.
        self.owed_at_end = owed
        return states

    def purchase(self, frame, key, change, owned):
        price = self.prices.records.get(key)
        if price is None:
            self.find(frame, "a charge for a record the shop does not sell: %s" % key)
            return
        if key in owned:
            self.find(frame, "%s charged again, owned already (a double charge)" % key)
        upgrade = UPGRADE.match(key)
        if upgrade:
            before = upgrade.group(1) + str(int(upgrade.group(2)) - 1)
            if self.prices.records.get(before, 0) > 0 and before not in owned:
                self.find(frame, "%s bought without owning %s, the level before" % (key, before))
        if -change != price:
            self.find(frame, "%s charged %d, its price is %d" % (key, -change, price))
        owned.add(key)

    def unmarked_credits(self):
        """The transactions credited this session that the store left does not mark credited."""
        try:
            preferences = gameplay.read_preferences(os.path.join(self.defaults, STORE_FILE))
        except (gameplay.PlayFailure, ValueError, OSError):
            preferences = {}
        return sum(1 for transaction in self.transactions if preferences.get(CREDITED_PREFIX + transaction) != 1)

    def settle(self, states, killed):
        """The store the session left: the last state, or after a kill any
        state a frame ended with."""
        left = stored_state(self.defaults, self.prices)
        self.carried = self.confirms + self.unmarked_credits()
        if left is None:
            self.findings.append((self.label, "the store left behind is not a store file"))
            return
        if killed:
            if left not in states:
                self.findings.append((self.label, "killed, the store holds %s: no frame ended so (last %s)" %
                                      (left, states[-1])))
            return
        if self.owed_at_end is not None:
            self.find(self.owed_at_end, "the results were shown without their run's credit (a lost credit)")
        if left != states[-1]:
            self.findings.append((self.label, "the store holds %s, the ledger %s" % (left, states[-1])))

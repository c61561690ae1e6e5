"""The monkey's oracles over a session's log and journal (the game's
"Journal <frame>: ..." lines, PlayJournal), apart from the coin ledger
(ledger.py):
  - no line of the log reads as an error or exception (the allow-list of
    the game's plays aside);
  - one screen change at a time: none starts while one runs, and each ends
    (its screen ready, or failed) within CHANGE_BUDGET frames; at each
    stretch's check a screen has shown;
  - no deaf buttons: after a deafness press on a screen with buttons, shown
    long enough for them to be in place, one acts within DEAF frames;
  - a fixture's expected journal lines come, as many as it says;
  - memory stays within its budget and flat.
Each finding is (case, text)."""

import re

import gameplay
import tour

JOURNAL = re.compile(r"^Journal (\d+): (.*)$")
# A screen change ends within this many of the game's frames (the longest,
# a world's play levels after a fade, takes about 45).
CHANGE_BUDGET = 75
# A screen's buttons are all in place this long after it shows (a run's
# pause button slides in a second after the launch).
SETTLED = 45
# Resident memory: the whole player, and how far the last third of a play
# may rise over the peak before it.
MEMORY_BUDGET = 1024 * 1024 * 1024
MEMORY_GROWTH = 1.15
CHANGE_STARTED = "screen change to "
CHANGE_DROPPED = "dropped: one is running"
CHANGE_ENDS = ("screen ready: ", "screen change failed: ")


def journal_of(log):
    """[(frame, what)] of the journal lines, in log order."""
    entries = []
    for line in log.splitlines():
        match = JOURNAL.match(line.strip())
        if match:
            entries.append((int(match.group(1)), match.group(2)))
    return entries


def is_change_start(what):
    """A screen change that started (not one dropped)."""
    return what.startswith(CHANGE_STARTED) and not what.endswith(CHANGE_DROPPED)


def is_change_end(what):
    return what.startswith(CHANGE_ENDS)


def check_changes(journal, checks, findings, case_at, played_to):
    """One screen change at a time, each ending within CHANGE_BUDGET frames
    unless the session ended first (played_to: its last game frame); at each
    check (journal frame, case) some screen has shown."""
    running = None  # the frame the running change started
    last = max(played_to, journal[-1][0] if journal else 0)
    for frame, what in journal:
        if running is not None and frame - running > CHANGE_BUDGET:
            findings.append((case_at(running), "frame %d: a screen change still runs %d frames on" %
                             (running, frame - running)))
            running = None
        if is_change_start(what):
            if running is not None:
                findings.append((case_at(frame), "frame %d: %s while one runs (since frame %d)" %
                                 (frame, what, running)))
            running = frame
        elif is_change_end(what):
            running = None
    if running is not None and last - running > CHANGE_BUDGET:
        findings.append((case_at(running), "frame %d: a screen change never ended" % running))
    shown = next((frame for frame, what in journal if is_change_end(what)), None)
    for frame, case in checks:
        if frame <= last and (shown is None or shown > frame):
            findings.append((case, "no screen shown by frame %d" % frame))


def check_deafness(journal, presses, findings, screens_pressed, played_to):
    """presses: [(journal frame, case)] of deafness presses: on a screen with
    buttons (not while a change runs, nor while a run takes its kick), shown
    for SETTLED frames, one of them acts within DEAF frames of the first
    press or of the second, unless the session ended first."""
    along = tour.states_along(journal)
    last = played_to
    for frame, case in presses:
        screen, since = tour.shown_at(along, frame)
        if screen not in screens_pressed or frame - since < SETTLED:
            continue
        end = frame + DEAF_REPRESS + tour.DEAF
        if end > last:
            continue
        if not any(frame <= seen <= end and tour.acts(what) for seen, what in journal):
            findings.append((case, "deaf: on %s no button acted on the presses at frame %d" % (screen, frame)))


# The deafness press comes twice, this many frames apart (monkey.deaf_press).
DEAF_REPRESS = 3


def check_errors(log, case_at, findings, allowed):
    """Each error line, with the case of the journal line before it."""
    case = None
    for line in log.splitlines():
        match = JOURNAL.match(line.strip())
        if match:
            case = case_at(int(match.group(1))) or case
        if gameplay.ERROR_LINE.search(line) and not any(pattern.search(line) for pattern, _ in allowed):
            findings.append((case, "error logged: " + line.strip()[:200]))


def check_expectations(journal, expectations, findings):
    """(first frame, text, within, count, most): journal lines holding text
    within [first, first + within]: at least one, exactly count, or at most most."""
    for first, text, within, count, most in expectations:
        seen = sum(1 for frame, what in journal if first <= frame <= first + within and text in what)
        if count is not None and seen != count:
            findings.append(("game frame %d" % first, "'%s' %d times within %d frames, not %d" %
                             (text, seen, within, count)))
        elif most is not None and seen > most:
            findings.append(("game frame %d" % first, "'%s' %d times within %d frames, more than %d" %
                             (text, seen, within, most)))
        elif count is None and most is None and not seen:
            findings.append(("game frame %d" % first, "no '%s' within %d frames" % (text, within)))


def check_memory(samples, findings, session, flat=True):
    """The budget, and with flat the last third's rise (a session long
    enough that its start-up is not most of it). Samples are (game frame,
    resident bytes): the thirds are of the frames played, so a machine that
    is slow at one part of the play does not weigh it more."""
    if not samples:
        return 0
    peak = max(rss for _, rss in samples)
    if peak > MEMORY_BUDGET:
        findings.append((session, "resident memory reached %d MB" % (peak >> 20)))
    if not flat:
        return peak
    cut = samples[-1][0] * 2 // 3
    before = max((rss for frame, rss in samples if frame < cut), default=0)
    after = max((rss for frame, rss in samples if frame >= cut), default=0)
    if len(samples) >= 12 and before and after > before * MEMORY_GROWTH:
        findings.append((session, "resident memory grew from %d MB to %d MB in the last third" %
                         (before >> 20, after >> 20)))
    return peak


def coverage(journal, covered):
    """The buttons pressed on each screen, into covered."""
    screen = None
    for _, what in journal:
        if what.startswith("screen ready: "):
            screen = what[len("screen ready: "):]
        elif what in ("run waits for its tap", "results shown", "paused"):
            screen = {"run waits for its tap": "run", "results shown": "results", "paused": "pause"}[what]
        elif what.startswith("pressed "):
            covered.setdefault(screen, set()).add(what[len("pressed "):])

"""Reads the run bundle's shots (in the folder given first) with the
player's output (the file given second), whose run probe lines name the
pixels of the launcher's shown pose and of the body at the kick and of the
ground under the body in flight.

The kick's shot: the launcher's pose in its atlas cell's colour times its
kind's tint, and near the body's middle a part of the body's kind so
tinted (its parts overlap the body's own cell). The shot in flight: the
ground in the ground tile's colour (its kind's tint), and the HUD's
readouts where the content places them in the menu camera's 30 x 20 view
at 960 x 640: light text pixels beside each text readout's anchor, the
speedometer's first lamp lit in its tier cell's colour, and the corner
badge's icon at the right edge. Prints one line per failure; status 1 when
there is one."""

import os
import re
import sys

from PIL import Image

from shot_colours import ROOT, near, pixel, report
import character_content  # noqa: E402 (on the path through shot_colours)
import gamecontent  # noqa: E402
import results_content  # noqa: E402
import run_content  # noqa: E402

NAMES = gamecontent.read_game_names(os.path.join(ROOT, "Managed", "Game", "Core", "GameNames.cs"))
# The ground tile's sprite (run_content.ground_tile).
GROUND = ("BodyChild", "K")
# How far from a sprite's middle its colour is looked for, and how much of
# it must show; the body's parts overlap its own cell, so any of them counts.
SPRITE_REACH = 10
BODY_REACH = 20
LEAST_SPRITE_PIXELS = 30

# How far from its anchor a readout's text may reach, in pixels, and the
# light pixels it must have there (a digit has more).
TEXT_REACH = (200, 60)
LEAST_TEXT_PIXELS = 20
# Anchors the readouts use: where the text lies from the anchor point (-1
# left or above, 0 around, 1 right or below).
ANCHOR_SIDES = {0: (1, 1), 1: (0, 1), 2: (-1, 1), 6: (1, -1)}
# The corner badge's icon: the third tier cell, somewhere along the right edge.
ICON_COLOUR = gamecontent.sheet_colour(2, 0)[:3]
ICON_BOX = (840, 60, 960, 220)


def box(anchor_pixel, anchor):
    (x, y), (sx, sy) = anchor_pixel, ANCHOR_SIDES[anchor]
    w, h = TEXT_REACH
    left = x - w // 2 if sx == 0 else (x if sx > 0 else x - w)
    top = y if sy > 0 else y - h
    return (max(left, 0), max(top, 0), min(left + w, 960), min(top + h, 640))


def light(colour):
    return all(channel >= 230 for channel in colour)


def count(shot, area, wanted):
    left, top, right, bottom = area
    return sum(1 for x in range(left, right) for y in range(top, bottom) if wanted(shot.getpixel((x, y))))


def tinted(part, kind):
    """A part's atlas cell times the kind's tint, as the character shader draws it."""
    cell = character_content.cell_colour(character_content.PARTS.index(part))
    tint = character_content.KINDS[kind][1]
    return tuple(round(c * t) for c, t in zip(cell[:3], tint[:3]))


def part_named(child):
    """The part whose child name (a GameNames constant) is child."""
    return next(part for part in character_content.PARTS if NAMES.get(part) == child)


def kind_of(root):
    """The kind of a launcher (by its GameNames object) or a body model ("Model <kind>")."""
    launchers = [NAMES["Launcher%d" % number] for number in range(len(run_content.LAUNCHER_KINDS))]
    if root in launchers:
        return run_content.LAUNCHER_KINDS[launchers.index(root)]
    return root.rsplit(" ", 1)[-1]


def check_kick(shot, output, failures):
    found = re.search(r"run probe: shot kick\.png, launcher (\w+) of ([\w ]+) at (\d+),(\d+), "
                      r"body (\w+) of ([\w ]+) at (\d+),(\d+)", output)
    if found is None:
        failures.append("no kick shot in the output")
        return
    pose, launcher = found.group(1), found.group(2)
    expected = tinted(part_named(pose), kind_of(launcher))
    expect_around(shot, (int(found.group(3)), int(found.group(4))), SPRITE_REACH, [expected],
                  "the launcher's %s" % pose, failures)
    kind = kind_of(found.group(6))
    colours = {tinted(part, kind) for part in character_content.KINDS[kind][0] + ["BodyChild"]}
    expect_around(shot, (int(found.group(7)), int(found.group(8))), BODY_REACH, colours,
                  "a part of the body of kind %s" % kind, failures)


def expect_around(shot, at, reach, colours, what, failures):
    """At least LEAST_SPRITE_PIXELS of the colours within reach of at: an
    effect or a label may cover some of a sprite, not all of it."""
    x, y = at
    area = (x - reach, y - reach, x + reach + 1, y + reach + 1)
    if count(shot, area, lambda colour: any(near(c, colour) for c in colours)) < LEAST_SPRITE_PIXELS:
        failures.append("%s: too little of %s in %s" % (what, sorted(colours), area))


def check_ground(shot, output, failures):
    found = re.search(r"run probe: shot hud\.png at distance \d+, ground at (\d+),(\d+)", output)
    if found is None:
        failures.append("no shot in flight in the output")
        return
    expect_around(shot, (int(found.group(1)), int(found.group(2))), SPRITE_REACH, [tinted(*GROUND)], "the ground",
                  failures)


def check_hud(shot, output, failures):
    for name, _, (x, y), anchor, _ in results_content.READOUTS:
        area = box(pixel(x, y), anchor)
        found = count(shot, area, light)
        if found < LEAST_TEXT_PIXELS:
            failures.append("%s: %d light pixels in %s" % (name, found, area))
    sx, sy = results_content.SPEEDOMETER_PLACE
    # Lamp 0 stands 3 left of the speedometer and shows the last tier's cell.
    # It is lit while the needle is past its rest (the probe says how many are).
    lamp = pixel(sx - 3, sy)
    expected = gamecontent.sheet_colour(results_content.TIER_COUNT - 1, 0)[:3]
    found = re.search(r"run probe: shot hud\.png .*, (\d) lamps lit", output)
    lit = found is not None and int(found.group(1)) > 0
    if lit != near(expected, shot.getpixel(lamp)):
        failures.append("the speedometer's first lamp at %s is %s, %s %s" %
                        (lamp, shot.getpixel(lamp), "not" if lit else "yet unlit and", expected))
    if count(shot, ICON_BOX, lambda colour: near(ICON_COLOUR, colour)) < 100:
        failures.append("no corner badge icon of %s in %s" % (ICON_COLOUR, ICON_BOX))


def main(folder, output_file):
    failures = []
    with open(output_file, encoding="utf-8", errors="replace") as text:
        output = text.read()
    with Image.open(os.path.join(folder, "kick.png")) as shot:
        check_kick(shot.convert("RGB"), output, failures)
    with Image.open(os.path.join(folder, "hud.png")) as shot:
        shot = shot.convert("RGB")
        check_ground(shot, output, failures)
        check_hud(shot, output, failures)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

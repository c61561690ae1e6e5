"""Reads the run bundle's shots (in the folder given first) with the
player's output (the file given second), whose run probe lines name the
pixels of the launcher's shown pose and of the body at the kick and of the
ground under the body in flight.

The kick's shot: the launcher in its kind's colours around its shown
pose, and around the body's middle the body's kind's colours. The shot in
flight: the first world's own ground under the body, and the HUD's
readouts where the content places them in the menu camera's 30 x 20 view
at 960 x 640: light text pixels beside each text readout's anchor, the
speedometer's first lamp lit in its colour, and the corner badge's ink
drop at the right edge. Prints one line per failure; status 1 when there
is one."""

import os
import re
import sys

from PIL import Image

from shot_colours import ROOT, pixel, report
import gamecontent  # noqa: E402 (on the path through shot_colours)
import painting  # noqa: E402
import palette  # noqa: E402
import results_content  # noqa: E402
import run_content  # noqa: E402

NAMES = gamecontent.read_game_names(os.path.join(ROOT, "Managed", "Game", "Core", "GameNames.cs"))
# The run bundle's run is in the first world.
WORLD = palette.WORLDS[0]
# How far from a sprite's middle its colour is looked for, how much of it
# must show, and how near a pixel comes to a painted colour.
SPRITE_REACH = 14
BODY_REACH = 24
LEAST_SPRITE_PIXELS = 30
COLOUR_TOLERANCE = 12

# How far from its anchor a readout's text may reach, in pixels, and the
# light pixels it must have there (a digit has more).
TEXT_REACH = (200, 60)
LEAST_TEXT_PIXELS = 20
# Anchors the readouts use: where the text lies from the anchor point (-1
# left or above, 0 around, 1 right or below).
ANCHOR_SIDES = {0: (1, 1), 1: (0, 1), 2: (-1, 1), 6: (1, -1)}
# The corner badge's icon: the ink drop, somewhere along the right edge.
ICON_COLOUR = (40, 110, 235)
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


def kind_colours(kind):
    """A kind's own colours as its sheet paints them: its two, and a round body's lighter belly."""
    main, second = palette.KINDS[kind]
    return [main, second, painting.mix(main, (255, 255, 255), 0.28)[:3], palette.SKIN]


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
    expect_around(shot, (int(found.group(3)), int(found.group(4))), SPRITE_REACH, kind_colours(kind_of(launcher)),
                  "the launcher's %s" % pose, failures)
    kind = kind_of(found.group(6))
    expect_around(shot, (int(found.group(7)), int(found.group(8))), BODY_REACH, kind_colours(kind),
                  "the body of kind %s" % kind, failures)


def expect_around(shot, at, reach, colours, what, failures):
    """At least LEAST_SPRITE_PIXELS of the colours within reach of at: an
    effect or a label may cover some of a sprite, not all of it."""
    x, y = at
    area = (x - reach, y - reach, x + reach + 1, y + reach + 1)
    found = count(shot, area, lambda colour: any(close(c, colour) for c in colours))
    if found < LEAST_SPRITE_PIXELS:
        failures.append("%s: %d pixels of %s in %s" % (what, found, sorted(colours), area))


def close(expected, actual):
    return all(abs(a - b) <= COLOUR_TOLERANCE for a, b in zip(expected, actual))


def check_ground(shot, output, failures):
    found = re.search(r"run probe: shot hud\.png at distance \d+, ground at (\d+),(\d+)", output)
    if found is None:
        failures.append("no shot in flight in the output")
        return
    ground = [WORLD["edge"], painting.shade(WORLD["edge"], 0.7)[:3], WORLD["ground"]]
    expect_around(shot, (int(found.group(1)), int(found.group(2))), SPRITE_REACH, ground, "the first world's ground",
                  failures)


def check_hud(shot, output, failures):
    for name, _, (x, y), anchor, _ in results_content.READOUTS:
        area = box(pixel(x, y), anchor)
        found = count(shot, area, light)
        if found < LEAST_TEXT_PIXELS:
            failures.append("%s: %d light pixels in %s" % (name, found, area))
    sx, sy = results_content.SPEEDOMETER_PLACE
    # Lamp 0 stands on the speedometer's arc, on the left, in its colour. It
    # is lit while the needle is past its rest (the probe says how many are).
    lx, ly = results_content.lamp_place(0)
    lamp = pixel(sx + lx, sy + ly)
    expected = results_content.LAMP_COLOURS[0]
    found = re.search(r"run probe: shot hud\.png .*, (\d) lamps lit", output)
    lit = found is not None and int(found.group(1)) > 0
    if lit != close(expected, shot.getpixel(lamp)):
        failures.append("the speedometer's first lamp at %s is %s, %s %s" %
                        (lamp, shot.getpixel(lamp), "not" if lit else "yet unlit and", expected))
    if count(shot, ICON_BOX, lambda colour: close(ICON_COLOUR, colour)) < 100:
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

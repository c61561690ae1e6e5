"""Reads the run bundle's shot of the HUD in flight (the file given) and
checks that the readouts stand where the content places them in the menu
camera's 30 x 20 view at 960 x 640 (32 pixels a unit, the view's centre in
the middle): light text pixels beside each text readout's anchor, the
speedometer's first lamp lit in its tier cell's colour, and the corner
badge's icon at the right edge. Prints one line per failure; status 1 when
there is one."""

import sys

from PIL import Image

from shot_colours import near, pixel, report
import gamecontent  # noqa: E402 (on the path through shot_colours)
import results_content  # noqa: E402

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


def main(path):
    failures = []
    with Image.open(path) as shot:
        shot = shot.convert("RGB")
        for name, _, (x, y), anchor, _ in results_content.READOUTS:
            area = box(pixel(x, y), anchor)
            found = count(shot, area, light)
            if found < LEAST_TEXT_PIXELS:
                failures.append("%s: %d light pixels in %s" % (name, found, area))
        sx, sy = results_content.SPEEDOMETER_PLACE
        # Lamp 0 stands 3 left of the speedometer and shows the last tier's cell.
        lamp = pixel(sx - 3, sy)
        expected = gamecontent.sheet_colour(results_content.TIER_COUNT - 1, 0)[:3]
        if not near(expected, shot.getpixel(lamp)):
            failures.append("the speedometer's first lamp at %s is %s, not %s" % (lamp, shot.getpixel(lamp), expected))
        if count(shot, ICON_BOX, lambda colour: near(ICON_COLOUR, colour)) < 100:
            failures.append("no corner badge icon of %s in %s" % (ICON_COLOUR, ICON_BOX))
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

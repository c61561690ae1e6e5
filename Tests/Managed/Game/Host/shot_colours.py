"""What the bundle plays' shot checks share: the game's content modules on
the import path, colours as the content writes them, and points of the
menu layer as pixels of a 960 x 640 shot (the menu camera's 30 x 20 view,
32 pixels a unit, its centre in the middle, rows from the top)."""

import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))

PIXELS_PER_UNIT = 32
CENTRE = (480, 320)
TOLERANCE = 2


def rgb(colour):
    """A colour of the content (0-1 a channel) in 0-255."""
    return tuple(round(255 * channel) for channel in colour[:3])


def near(expected, actual):
    return all(abs(a - b) <= TOLERANCE for a, b in zip(expected, actual))


def pixel(x, y):
    """The pixel of a point of the menu layer."""
    return (round(CENTRE[0] + x * PIXELS_PER_UNIT), round(CENTRE[1] - y * PIXELS_PER_UNIT))


def report(failures):
    """Prints each failure; the script's status."""
    for failure in failures:
        print(failure)
    return 1 if failures else 0

"""Reads the shop bundle's three shots (in the folder given) and samples
what the shop's screen drew at 960 x 640 (32 pixels a unit, the view's
centre in the middle): the owned mark's green tick on the first world's
card's top right corner, none on the second's (its price is the balance),
the price mark's padlock on the third's; the dialog's buy button (its
plate right of its cart) where the dialog rests once slid in, and the
backdrop there before and after; the second world's picture bright before
the buy and, once bought, dimmed with the owned tick at once (as the
screen shows it opened again), the first world's dimmed throughout. Prints one line
per failure; status 1 when there is one."""

import os
import sys

from PIL import Image

from shot_colours import pixel, report
import palette  # noqa: E402 (on the path through shot_colours)
import shop_content  # noqa: E402

# Where a card's mark stands from it: the flow puts it at (1.5, 1.0) of the
# card's own units (GameNames.ShopMarkOffset), scaled with the card.
_, SCALE, SPACING = shop_content.WORLD_ROW
MARK_OFFSET = (shop_content.MARKED_HALF_EXTENTS[0] * SCALE, shop_content.MARKED_HALF_EXTENTS[1] * SCALE)
# How far around a mark its colours are counted, and how many must show.
MARK_REACH = 14
LEAST_MARK_PIXELS = 40
# The tick's green disc and the padlock's gold body.
TICK = (70, 190, 80)
LOCK = (255, 200, 40)
# The dialog's resting place and its buy button's plate, right of the cart.
DIALOG_REST = shop_content.DIALOG_PLACE[:2]
BUY = (DIALOG_REST[0] + shop_content.BUY_IN_DIALOG[0] + shop_content.BUY_SIZE[0] / 2.0 - 0.4,
       DIALOG_REST[1] + shop_content.BUY_IN_DIALOG[1])
BACKDROP = palette.SCREENS["SceneF"][1]
BUY_PLATE = palette.BUTTONS["green"]
# A card's picture, at its middle: bright as painted, or dimmed to a fifth.
BRIGHT = 150
DIM = 80
TOLERANCE = 12
PLATE_TOLERANCE = 45


def world_card(index):
    left = -(shop_content.ITEMS_A - 1) * SPACING / 2.0
    return (left + index * SPACING, shop_content.WORLD_ROW[0])


def mark_of(index):
    x, y = world_card(index)
    return (x + MARK_OFFSET[0], y + MARK_OFFSET[1])


def near(expected, actual, tolerance=TOLERANCE):
    return all(abs(a - b) <= tolerance for a, b in zip(expected, actual))


def around(shot, point, colour):
    """The pixels near the colour within the mark's reach of the point."""
    x, y = pixel(*point)
    area = shot.crop((x - MARK_REACH, y - MARK_REACH, x + MARK_REACH + 1, y + MARK_REACH + 1))
    return sum(1 for seen in area.getdata() if near(colour, seen))


def marks(shot):
    return [("the first world's owned tick", around(shot, mark_of(0), TICK) >= LEAST_MARK_PIXELS),
            ("no mark on the second world", around(shot, mark_of(1), TICK) + around(shot, mark_of(1), LOCK) == 0),
            ("the third world's price padlock", around(shot, mark_of(2), LOCK) >= LEAST_MARK_PIXELS)]


def brightness(shot, point):
    return max(shot.getpixel(pixel(*point)))


def picture_bright(shot, index):
    return brightness(shot, world_card(index)) >= BRIGHT


def picture_dimmed(shot, index):
    return brightness(shot, world_card(index)) <= DIM


def expected(name, shot):
    """[(what, held)] of a shot."""
    buy = shot.getpixel(pixel(*BUY))
    if name == "marks.png":
        return marks(shot) + [("no dialog before the tap", near(BACKDROP, buy)),
                              ("the second world's card, bright", picture_bright(shot, 1)),
                              ("the first world's card, dimmed", picture_dimmed(shot, 0))]
    if name == "dialog.png":
        return [("the slid-in dialog's buy button, for a price the balance pays",
                 near(BUY_PLATE, buy, PLATE_TOLERANCE)),
                ("the first world's owned tick", marks(shot)[0][1])]
    return [("the bought world's card, dimmed", picture_dimmed(shot, 1)),
            ("the bought world's owned tick", around(shot, mark_of(1), TICK) >= LEAST_MARK_PIXELS),
            ("the dialog slid away", near(BACKDROP, buy)),
            ("the third world's price padlock", marks(shot)[2][1])]


def main(folder):
    failures = []
    for name in ("marks.png", "dialog.png", "bought.png"):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            failures.append("%s: not taken" % name)
            continue
        with Image.open(path) as shot:
            shot = shot.convert("RGB")
            for what, held in expected(name, shot):
                if not held:
                    failures.append("%s: %s does not show (the buy button's pixel %s is %s)" %
                                    (name, what, pixel(*BUY), shot.getpixel(pixel(*BUY))))
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

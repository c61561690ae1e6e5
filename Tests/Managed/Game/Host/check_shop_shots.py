"""Reads the shop bundle's three shots (in the folder given) and samples
the colours the shop's screen drew at 960 x 640 (32 pixels a unit, the
view's centre in the middle): the owned mark on the first world's top right
corner and none over the second world's button or above it, where a mark in
the units of a scale-2 button stood; none beside the second (its price is
the balance), the price mark beside the third; the dialog's buy button where the dialog rests once slid in, and
the backdrop there before and after; the second world's button in the
panel's colour before the buy and undimmed white after it, the first
world's dimmed throughout. Prints one line per failure; status 1 when
there is one."""

import os
import sys

from PIL import Image

from shot_colours import near, pixel, report, rgb
import menu_content  # noqa: E402 (on the path through shot_colours)
import shop_content  # noqa: E402

# Where a button's mark stands from it, in the button's own units
# (GameNames.ShopMarkOffset), scaled with the button: its top right corner.
MARK_OFFSET = (1.5 * shop_content.MARKED_SCALE[0], 1.0 * shop_content.MARKED_SCALE[1])
# Inside the second world's button by its top left corner; and where the
# first world's mark stood on a scale-2 button, above the second world.
NEIGHBOUR_CORNER = (-0.85, 0.6)
OLD_MARK_OFFSET = (1.5 * shop_content.BUTTON_SCALE[0], 1.0 * shop_content.BUTTON_SCALE[1])
# The dialog's resting place and its buy button's in it (shop_content.dialog).
DIALOG_REST = shop_content.DIALOG_PLACE[:2]
BUY_IN_DIALOG = shop_content.BUY_IN_DIALOG[:2]
WHITE = (255, 255, 255)
DIMMED = (51, 51, 51)


def screen_colour(name):
    return rgb(dict(menu_content.SCREENS)[name])


def world_button(index):
    left = -(shop_content.ITEMS_A - 1) * shop_content.SPACING / 2.0
    return (left + index * shop_content.SPACING, 2)


def mark_of(index, offset=MARK_OFFSET):
    x, y = world_button(index)
    return (x + offset[0], y + offset[1])


BUY = (DIALOG_REST[0] + BUY_IN_DIALOG[0], DIALOG_REST[1] + BUY_IN_DIALOG[1])
BACKDROP = screen_colour("SceneF")
PANEL = rgb(menu_content.PANEL_COLOUR)
OWNED = screen_colour(shop_content.OWNED_MATERIAL.replace("Material", ""))
PRICE = screen_colour(shop_content.PRICE_MATERIAL.replace("Material", ""))

# shot -> [(what, point of the menu layer, colour)]
EXPECTED = {
    "marks.png": [("the first world's owned mark", mark_of(0), OWNED),
                  ("the second world's button by its top left corner", mark_of(1, NEIGHBOUR_CORNER), PANEL),
                  ("no mark above the second world", mark_of(0, OLD_MARK_OFFSET), BACKDROP),
                  ("no mark beside the second world", mark_of(1), BACKDROP),
                  ("the third world's price mark", mark_of(2), PRICE),
                  ("no dialog before the tap", BUY, BACKDROP),
                  ("the second world's button", world_button(1), PANEL),
                  ("the first world's button, dimmed", world_button(0), DIMMED)],
    "dialog.png": [("the slid-in dialog's buy button, undimmed for a price the balance pays", BUY, WHITE),
                   ("the first world's owned mark", mark_of(0), OWNED)],
    "bought.png": [("the bought world's button, undimmed", world_button(1), WHITE),
                   ("the dialog slid away", BUY, BACKDROP),
                   ("the third world's price mark", mark_of(2), PRICE)],
}


def main(folder):
    failures = []
    for name, samples in EXPECTED.items():
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            failures.append("%s: not taken" % name)
            continue
        with Image.open(path) as shot:
            shot = shot.convert("RGB")
            for what, point, colour in samples:
                seen = shot.getpixel(pixel(*point))
                if not near(colour, seen):
                    failures.append("%s: %s at %s is %s, not %s" % (name, what, pixel(*point), seen, colour))
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

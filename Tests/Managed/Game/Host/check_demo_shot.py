"""Reads the demo bundle's last frame (the file given): Boot has handed over
to a menu screen, whose backdrop fills the corner away from its buttons in
that screen's bottom colour. Prints the failure and exits 1, else prints
the screen and exits 0."""

import sys

from PIL import Image

from check_walk_shots import CORNER, near, palette


def main(path):
    shot = Image.open(path).convert("RGB")
    if shot.size != (960, 640):
        print("the last frame is %d x %d, not landscape 960 x 640" % shot.size)
        return 1
    colour = shot.getpixel(CORNER)
    for screen, (_, bottom) in sorted(palette.SCREENS.items()):
        if near(bottom, colour):
            print("the last frame shows %s" % screen)
            return 0
    print("the last frame shows no menu screen: %s at %s" % (colour, CORNER))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

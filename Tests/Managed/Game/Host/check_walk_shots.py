"""Reads the walk's screenshots of two runs (folders given in order) and
checks the colours the menus drew: each screen's backdrop in its own colour
where no screen puts anything, with the white test button under the tap,
the loading colour over the whole screen in the middle of every change,
and the pause panel's board in the middle of the screen 0.3 s after the
pause with its button under the tap.
The two runs must sample alike. Prints one line per failure; status 1 when
there is one."""

import os
import sys

from PIL import Image

from shot_colours import near, report
import menu_content  # noqa: E402 (on the path through shot_colours)
import palette  # noqa: E402

# The walk's screens, as the probe goes through them.
WALK = ["SceneB", "SceneC", "SceneD", "SceneE", "SceneF", "SceneG", "SceneH", "SceneB"]
CHANGES = len(WALK)
WHITE = (255, 255, 255)
# The tap: point (440, 296) of the 480 x 320 view at scale 2, in pixels from
# the top of the 960 x 640 shot (rows top first).
TAP = (880, 592)
# A pixel of the backdrop away from every button, and the middle.
CORNER = menu_content.BACKDROP_SAMPLE_PIXEL
MIDDLE = (480, 320)
# How near the panel's board comes to its colour in its middle (it shades
# from light at the top to darker at the bottom).
BOARD_TOLERANCE = 20


def samples(folder):
    """{shot: {name of the point: colour}} of every shot the walk asks for."""
    points = {"corner": CORNER, "middle": MIDDLE, "tap": TAP}
    taken = {}
    names = ["screen-%d.png" % i for i in range(len(WALK))] + ["loading-%d.png" % i for i in range(CHANGES)]
    for name in names + ["pause.png"]:
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            taken[name] = None
            continue
        with Image.open(path) as shot:
            shot = shot.convert("RGB")
            taken[name] = {point: shot.getpixel(at) for point, at in points.items()}
    return taken


def check(taken, failures):
    def expect(name, point, expected, tolerance=None):
        if taken.get(name) is None:
            failures.append("%s was not taken" % name)
        elif not (near(expected, taken[name][point]) if tolerance is None else
                  all(abs(a - b) <= tolerance for a, b in zip(expected, taken[name][point]))):
            failures.append("%s, %s: %s, not %s" % (name, point, taken[name][point], expected))

    for index, screen in enumerate(WALK):
        expect("screen-%d.png" % index, "corner", palette.SCREENS[screen][1])
        expect("screen-%d.png" % index, "tap", WHITE)
    for index in range(CHANGES):
        for point in ("corner", "middle", "tap"):
            expect("loading-%d.png" % index, point, palette.LOADING)
    expect("pause.png", "middle", palette.PANEL, BOARD_TOLERANCE)
    expect("pause.png", "tap", WHITE)


def main(argv):
    runs = [samples(folder) for folder in argv[1:]]
    failures = []
    check(runs[0], failures)
    for later in runs[1:]:
        if later != runs[0]:
            failures.append("the runs sampled apart: %s against %s" % (later, runs[0]))
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

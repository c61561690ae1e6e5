"""Reads the tier bundle's shots (in the folder given first) with the
player's output (the file given second), whose tier probe lines name each
run's shot, tier, option and the badge's pixel, and checks the badge there
in its tier's colour: the middle of the tier's medal, the plain look at
option 0 and the alternate one at 1; the number given third is the shots
expected (default: both sides of every threshold). Prints one line per
failure; status 1 when there is one."""

import os
import re
import sys

from PIL import Image

from shot_colours import near, report
import results_content  # noqa: E402 (on the path through shot_colours)

SHOT = re.compile(r"tier probe: shot (tier-\d+\.png) of (\d+) at option (\d), tier (\d) at (\d+),(\d+)")


def main(folder, output_file, expected_shots=2 * results_content.TIER_COUNT):
    with open(output_file, encoding="utf-8", errors="replace") as text:
        shots = SHOT.findall(text.read())
    failures = [] if shots else ["no tier shot in the output"]
    for name, distance, option, tier, x, y in shots:
        expected = results_content.tier_colour(int(tier), int(option))
        with Image.open(os.path.join(folder, name)) as shot:
            seen = shot.convert("RGB").getpixel((int(x), int(y)))
        if not near(expected, seen):
            failures.append("%s (%s at option %s): the badge at %s,%s is %s, not tier %s's %s" %
                            (name, distance, option, x, y, seen, tier, expected))
    if len(shots) != expected_shots:
        failures.append("%d shots, not %d" % (len(shots), expected_shots))
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3], *[int(count) for count in sys.argv[3:4]]))

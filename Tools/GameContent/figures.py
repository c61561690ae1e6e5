"""The characters drawn: one sheet a kind, a cell a part, every part in one
frame so that the parts the actor switches on lie where they belong.

A kind's sheet holds, in the cells of character_content.PARTS' order, its
body, its three looks (the main part: the eyes, or a piece of the figure
for the standing figures that show all three; the extra part: the arms),
its three faces (mouths) and its accessories; then the cells of its rig,
the limbs its clips swing (RIG_PIVOTS: a limb hangs from the top middle
of its cell, stands on the bottom middle, or turns about the middle).
Colours are flat with a dark outline, so a kind shows its own colour.

The families: the flyer (the body models E-J, each in its catalogue hat),
the fans on the title (B, C), the credits' crew member (K), the striker
(the launcher A and the level's kicker and catcher M), the catapult (D)
and the cannon (L)."""

import math

import icons
import painting
import palette

CELL = 64
COLUMNS = 5
ROWS = 4
RIG = ["Limb0", "Limb1", "Limb2", "Limb3", "Limb4"]
# Where each rig cell's limb turns: "top" hangs from its top middle,
# "bottom" stands on its bottom middle, "middle" turns about its middle.
RIG_PIVOTS = {"Limb0": "top", "Limb1": "top", "Limb2": "bottom", "Limb3": "middle", "Limb4": "middle"}

FAMILIES = {"E": "flyer", "F": "flyer", "G": "flyer", "H": "flyer", "I": "flyer", "J": "flyer", "B": "fan",
            "C": "fan", "K": "crew", "A": "striker", "M": "striker", "D": "catapult", "L": "cannon"}
WHITE = (255, 255, 255)
DARK = (35, 30, 45)
PINK = (250, 150, 160)


def colours(kind):
    return palette.KINDS[kind]


def plain(pen):
    """The pen without its outline (for details inside a shape)."""
    return painting.Pen(pen.canvas, pen.box, pen.colour, None)


# ---- the flyer: a round body in its hat ----

def round_body(pen, v, radius, main):
    """A round body at (0.5, v): its belly lighter, a shine up left; the detail pen."""
    pen.disc(0.5, v, radius, main)
    inside = plain(pen)
    inside.disc(0.5, v + radius * 0.33, radius * 0.62, painting.shade(main, 1.28))
    inside.disc(0.5 - radius * 0.33, v - radius * 0.38, radius * 0.2, painting.shade(main, 1.6))
    return inside


def flyer_body(pen, kind):
    inside = round_body(pen, 0.55, 0.34, colours(kind)[0])
    for side in (-1, 1):
        inside.disc(0.5 + side * 0.2, 0.66, 0.05, PINK)
    icons.hat(pen, "EFGHIJ".index(kind), 0.5, 0.27, 0.5)


def eyes_open(pen, kind):
    for side in (-1, 1):
        pen.disc(0.5 + side * 0.11, 0.5, 0.075, WHITE)
        plain(pen).disc(0.52 + side * 0.11, 0.5, 0.04, DARK)


def eyes_shut(pen, kind):
    for side in (-1, 1):
        x = 0.5 + side * 0.11
        plain(pen).stroke([(x - 0.06 * side, 0.46), (x + 0.04 * side, 0.5), (x - 0.06 * side, 0.54)], 0.035, DARK)


def eyes_wide(pen, kind):
    for side in (-1, 1):
        pen.disc(0.5 + side * 0.12, 0.49, 0.095, WHITE)
        plain(pen).disc(0.5 + side * 0.12, 0.49, 0.03, DARK)


def arms(shoulder, hand, lean):
    """Both arms, from (shoulder u, v) to (hand u, v) on the right and mirrored
    (or, with shoulders at the back, one above the other), and the feet leaning."""
    def paint(pen, kind):
        main = colours(kind)[0]
        for side in (-1, 1):
            if shoulder[0] < 0.5:
                start, end = (shoulder[0], 0.5 + side * shoulder[1]), (hand[0], 0.5 + side * hand[1])
            else:
                start, end = (0.5 + side * (shoulder[0] - 0.5), shoulder[1]), (0.5 + side * (hand[0] - 0.5), hand[1])
            pen.stroke([start, end], 0.07, main)
            pen.disc(end[0] + side * 0.01, end[1] + 0.02, 0.05, WHITE)
        feet(pen, kind, lean)
    return paint


# Down at the sides, swept back in a boost, flung up.
arms_down = arms((0.8, 0.6), (0.92, 0.72), 0.0)
arms_back = arms((0.2, 0.12), (0.06, 0.2), -0.12)
arms_up = arms((0.78, 0.42), (0.92, 0.2), 0.06)


def feet(pen, kind, lean):
    second = colours(kind)[1]
    for side in (-1, 1):
        pen.bar(0.42 + side * 0.11 + lean, 0.86, 0.56 + side * 0.11 + lean, 0.94, second, 0.03)


def smile(pen, kind):
    plain(pen).arc(0.5, 0.6, 0.08, 20, 160, 0.035, DARK)


def mouth_o(pen, kind):
    pen.disc(0.5, 0.66, 0.045, (120, 30, 40))


def grin(pen, kind):
    pen.poly([(0.4, 0.62), (0.6, 0.62), (0.5, 0.72)], (120, 30, 40))
    plain(pen).bar(0.43, 0.62, 0.57, 0.645, WHITE, 0.01)


def goggles(pen, kind):
    pen.bar(0.33, 0.46, 0.67, 0.54, (90, 70, 50), 0.02)
    for side in (-1, 1):
        pen.ring(0.5 + side * 0.11, 0.5, 0.07, 0.025, (200, 200, 210))


def scarf(pen, kind):
    pen.bar(0.3, 0.78, 0.7, 0.85, (220, 60, 60), 0.03)
    pen.poly([(0.62, 0.82), (0.76, 0.96), (0.68, 0.98), (0.58, 0.85)], (220, 60, 60))


def bow(pen, kind):
    pen.poly([(0.5, 0.8), (0.38, 0.74), (0.38, 0.88)], (250, 200, 60))
    pen.poly([(0.5, 0.8), (0.62, 0.74), (0.62, 0.88)], (250, 200, 60))


def badge(pen, kind):
    icons.star(pen, 0.3, 0.75, 0.07, (255, 215, 60))


def cape(pen, kind):
    pen.poly([(0.3, 0.45), (0.08, 0.8), (0.3, 0.72)], (200, 60, 90))


def dizzy_stars(pen, kind):
    for index in range(5):
        angle = math.radians(index * 72)
        icons.star(pen, 0.5 + 0.36 * math.cos(angle), 0.5 + 0.16 * math.sin(angle), 0.08, (255, 225, 60))


FLYER = {"BodyChild": flyer_body, "Pose1Main": eyes_open, "Pose2Main": eyes_shut, "Pose3Main": eyes_wide,
         "Pose1Extra": arms_down, "Pose2Extra": arms_back, "Pose3Extra": arms_up, "Face1": smile, "Face2": mouth_o,
         "Face3": grin, "AccessoryA1": goggles, "AccessoryA2": scarf, "AccessoryA3": bow, "AccessoryB1": badge,
         "AccessoryB2": cape, "Limb3": dizzy_stars}


# ---- the fans on the title: round and waving, every piece shown at once ----

def fan_body(pen, kind):
    round_body(pen, 0.5, 0.3, colours(kind)[0])


def fan_eyes(pen, kind):
    for side in (-1, 1):
        pen.disc(0.5 + side * 0.1, 0.44, 0.065, WHITE)
        plain(pen).disc(0.5 + side * 0.1, 0.45, 0.035, DARK)


def fan_arm(pen, kind):
    pen.stroke([(0.22, 0.55), (0.12, 0.72)], 0.07, colours(kind)[0])
    pen.disc(0.11, 0.74, 0.05, WHITE)


def fan_feet(pen, kind):
    second = colours(kind)[1]
    for side in (-1, 1):
        pen.bar(0.4 + side * 0.1, 0.78, 0.56 + side * 0.1, 0.86, second, 0.03)


def fan_cap(pen, kind):
    second = colours(kind)[1]
    pen.poly([(0.28, 0.3), (0.36, 0.16), (0.64, 0.16), (0.72, 0.3)], second)
    pen.bar(0.58, 0.26, 0.86, 0.31, second, 0.02)


def fan_mouth(pen, kind):
    plain(pen).arc(0.5, 0.54, 0.1, 20, 160, 0.045, DARK)


def waving_arm(pen, kind):
    """Stands on its cell's bottom middle: the shoulder."""
    pen.stroke([(0.5, 0.98), (0.5, 0.7)], 0.07, colours(kind)[0])
    pen.disc(0.5, 0.68, 0.055, WHITE)


FAN = {"BodyChild": fan_body, "Pose1Main": fan_eyes, "Pose2Main": fan_arm, "Pose3Main": fan_feet,
       "Pose3Extra": fan_cap, "Face2": fan_mouth, "Limb2": waving_arm}


# ---- people: the striker, the level's kicker and catcher, the crew ----

def person_body(pen, kind, hat=None):
    shirt, trousers = colours(kind)
    pen.bar(0.38, 0.34, 0.62, 0.6, shirt, 0.06)
    pen.disc(0.5, 0.22, 0.11, palette.SKIN)
    plain(pen).poly([(0.4, 0.16), (0.44, 0.1), (0.56, 0.1), (0.61, 0.17), (0.5, 0.14)], (90, 60, 40))
    if hat == "cap":
        pen.poly([(0.39, 0.18), (0.42, 0.1), (0.58, 0.1), (0.61, 0.18)], trousers)
        pen.bar(0.56, 0.15, 0.7, 0.18, trousers, 0.01)
    elif hat == "beret":
        pen.poly([(0.37, 0.17), (0.42, 0.09), (0.6, 0.09), (0.64, 0.15)], (170, 40, 50))
    pen.bar(0.39, 0.56, 0.61, 0.62, trousers, 0.02)


def person_eyes(pen, kind):
    plain(pen).disc(0.54, 0.22, 0.026, DARK)
    plain(pen).disc(0.46, 0.22, 0.026, DARK)


def person_arms(angle_front, angle_back):
    def paint(pen, kind):
        shirt = colours(kind)[0]
        for angle in (angle_back, angle_front):
            rad = math.radians(angle)
            end = (0.5 + 0.2 * math.sin(rad), 0.38 + 0.2 * math.cos(rad))
            pen.stroke([(0.5, 0.38), end], 0.07, shirt)
            pen.disc(end[0], end[1], 0.04, palette.SKIN)
    return paint


def person_face(pen, kind):
    pen.arc(0.5, 0.25, 0.04, 20, 160, 0.015, DARK)


def person_face_o(pen, kind):
    plain(pen).disc(0.5, 0.27, 0.02, (120, 30, 40))


def leg(pen, kind, shoe=(250, 250, 250)):
    """Hangs from its cell's top middle: the hip."""
    trousers = colours(kind)[1]
    pen.stroke([(0.5, 0.02), (0.5, 0.3)], 0.08, trousers)
    pen.bar(0.46, 0.28, 0.62, 0.34, shoe, 0.02)


def ball(pen, kind):
    """The catcher's held ball: the caught flyer, curled up."""
    pen.disc(0.5, 0.5, 0.12, (110, 200, 90))
    plain(pen).disc(0.46, 0.46, 0.03, (200, 240, 190))


def moustache(pen, kind):
    plain(pen).poly([(0.42, 0.265), (0.5, 0.232), (0.58, 0.265), (0.5, 0.282)], (90, 60, 40))


def blush(pen, kind):
    for side in (-1, 1):
        plain(pen).disc(0.5 + side * 0.065, 0.245, 0.026, PINK)


def clapper(pen, kind):
    pen.bar(0.58, 0.44, 0.8, 0.58, (40, 40, 50), 0.01)
    pen.bar(0.58, 0.4, 0.8, 0.44, WHITE, 0.0)


STRIKER = {"BodyChild": person_body, "Pose1Main": person_arms(20, -20), "Pose2Main": person_arms(150, -150),
           "Pose3Main": person_arms(95, 60), "Face1": person_face, "Face2": person_face_o, "Face3": person_face,
           "Limb0": leg, "Limb1": leg, "Limb3": ball}
# The crew member shows every look and face at once: they are pieces of one figure.
CREW = {"BodyChild": lambda pen, kind: person_body(pen, kind, "beret"), "Pose1Main": person_eyes,
        "Pose2Main": person_arms(60, -30), "Pose3Main": clapper, "Face1": person_face, "Face2": moustache,
        "Face3": blush, "Limb0": leg, "Limb1": leg}


def striker_body(pen, kind):
    person_body(pen, kind, "cap" if kind == "M" else None)


# ---- the catapult and the cannon ----

def wheel(pen, kind):
    """Turns about its cell's middle."""
    pen.disc(0.5, 0.5, 0.13, (110, 75, 40))
    plain(pen).disc(0.5, 0.5, 0.04, (60, 40, 25))
    for angle in (0, 60, 120):
        rad = math.radians(angle)
        plain(pen).stroke([(0.5 - 0.1 * math.cos(rad), 0.5 - 0.1 * math.sin(rad)),
                           (0.5 + 0.1 * math.cos(rad), 0.5 + 0.1 * math.sin(rad))], 0.02, (60, 40, 25))


def catapult_body(pen, kind):
    wood, dark = colours(kind)
    pen.bar(0.12, 0.72, 0.88, 0.8, wood, 0.02)
    pen.poly([(0.36, 0.74), (0.5, 0.5), (0.64, 0.74)], dark)
    pen.disc(0.5, 0.52, 0.035, (150, 150, 160))


def catapult_arm(pen, kind):
    """Stands on its cell's bottom middle: the axle."""
    wood, dark = colours(kind)
    pen.stroke([(0.5, 0.98), (0.5, 0.6)], 0.06, wood)
    pen.poly([(0.38, 0.62), (0.62, 0.62), (0.58, 0.54), (0.42, 0.54)], dark)


def catapult_eyes(look):
    """The catapult's painted-on eyes on its base, three looks."""
    def paint(pen, kind):
        for side in (-1, 1):
            if look == 2:
                pen.stroke([(0.5 + side * 0.2 - 0.03, 0.76), (0.5 + side * 0.2 + 0.03, 0.76)], 0.02, DARK)
            else:
                pen.disc(0.5 + side * 0.2, 0.76, 0.03 + 0.01 * look, WHITE)
                plain(pen).disc(0.51 + side * 0.2, 0.76, 0.015, DARK)
    return paint


def cannon_body(pen, kind):
    iron, carriage = colours(kind)
    pen.poly([(0.2, 0.66), (0.74, 0.44), (0.8, 0.56), (0.26, 0.78)], iron)
    pen.disc(0.24, 0.72, 0.09, iron)
    plain(pen).stroke([(0.3, 0.68), (0.72, 0.5)], 0.02, painting.shade(iron, 1.6))
    pen.bar(0.16, 0.72, 0.7, 0.82, carriage, 0.02)


def cannon_eyes(look):
    def paint(pen, kind):
        for side in (-1, 1):
            x = 0.43 + side * 0.08
            if look == 2:
                pen.stroke([(x - 0.025, 0.77), (x + 0.025, 0.77)], 0.02, WHITE)
            else:
                pen.disc(x, 0.77, 0.025 + 0.008 * look, WHITE)
                plain(pen).disc(x + 0.005, 0.77, 0.012, DARK)
    return paint


def flash(pen, kind):
    """Turns about its cell's middle: the muzzle's burst."""
    points = []
    for index in range(16):
        reach = 0.22 if index % 2 == 0 else 0.1
        angle = math.radians(index * 22.5)
        points.append((0.5 + reach * math.cos(angle), 0.5 + reach * math.sin(angle)))
    pen.poly(points, (255, 200, 50))
    plain(pen).disc(0.5, 0.5, 0.07, (255, 250, 200))


CATAPULT = {"BodyChild": catapult_body, "Pose1Main": catapult_eyes(0), "Pose2Main": catapult_eyes(2),
            "Pose3Main": catapult_eyes(1), "Limb2": catapult_arm, "Limb3": wheel, "Limb4": wheel}
CANNON = {"BodyChild": cannon_body, "Pose1Main": cannon_eyes(0), "Pose2Main": cannon_eyes(2),
          "Pose3Main": cannon_eyes(1), "Face2": smile, "Face3": grin, "Limb3": wheel, "Limb4": wheel, "Limb2": flash}

PAINTERS = {"flyer": FLYER, "fan": FAN, "crew": CREW, "striker": dict(STRIKER, BodyChild=striker_body),
            "catapult": CATAPULT, "cannon": CANNON}


def cell_box(index):
    column, row = index % COLUMNS, index // COLUMNS
    return (column * CELL, row * CELL, (column + 1) * CELL, (row + 1) * CELL)


def paint_sheet(fail, path, kind, cells):
    """A kind's sheet: each named cell (character_content's parts, then the rig) drawn by its family."""
    canvas = painting.Canvas(COLUMNS * CELL, ROWS * CELL, fail=fail, path=path)
    painters = PAINTERS[FAMILIES[kind]]
    for index, cell in enumerate(cells):
        painter = painters.get(cell)
        if painter:
            painter(painting.Pen(canvas, cell_box(index), colours(kind)[0], palette.OUTLINE), kind)
    return canvas.finish()


def drawn(kind, cell):
    """Whether the kind's family draws that cell."""
    return cell in PAINTERS[FAMILIES[kind]]

"""The icons and small pictures of the game, drawn by name in a box.

Each takes a painting.Pen, which maps the unit square of its box (u to the
right, v down) and outlines what it draws. The buttons' icons, the marks,
the world, hat, launcher and coin-pack pictures of the shop's cards and the
upgrades' signs are here, so a button, a mark and a character share them.
"""

import math

from painting import shade

GOLD = (255, 200, 40)
RED = (225, 50, 50)
GREEN = (70, 190, 80)
INK = (40, 110, 235)


def icon_play(pen):
    pen.poly([(0.28, 0.18), (0.82, 0.5), (0.28, 0.82)])


def icon_pause(pen):
    pen.bar(0.24, 0.18, 0.42, 0.82)
    pen.bar(0.58, 0.18, 0.76, 0.82)


def icon_back(pen):
    pen.poly([(0.12, 0.5), (0.48, 0.16), (0.48, 0.36), (0.88, 0.36), (0.88, 0.64), (0.48, 0.64), (0.48, 0.84)])


def icon_next(pen):
    pen.poly([(0.3, 0.14), (0.78, 0.5), (0.3, 0.86), (0.3, 0.64), (0.5, 0.5), (0.3, 0.36)])


def icon_previous(pen):
    pen.poly([(0.7, 0.14), (0.22, 0.5), (0.7, 0.86), (0.7, 0.64), (0.5, 0.5), (0.7, 0.36)])


def icon_help(pen):
    pen.arc(0.5, 0.36, 0.2, 180, 410, 0.13)
    pen.stroke([(0.6, 0.5), (0.5, 0.58), (0.5, 0.64)], 0.13)
    pen.disc(0.5, 0.84, 0.08)


def speaker(pen):
    pen.poly([(0.1, 0.38), (0.26, 0.38), (0.48, 0.18), (0.48, 0.82), (0.26, 0.62), (0.1, 0.62)])


def icon_sound(pen):
    speaker(pen)
    pen.arc(0.5, 0.5, 0.16, -50, 50, 0.07)
    pen.arc(0.5, 0.5, 0.32, -50, 50, 0.07)


def struck(pen):
    pen.stroke([(0.14, 0.14), (0.86, 0.86)], 0.1, RED)


def icon_sound_off(pen):
    speaker(pen)
    struck(pen)


def note(pen):
    pen.stroke([(0.62, 0.72), (0.62, 0.16), (0.84, 0.3)], 0.09)
    pen.disc(0.46, 0.74, 0.16)


def icon_music(pen):
    note(pen)


def icon_music_off(pen):
    note(pen)
    struck(pen)


def icon_coin(pen, colour=GOLD):
    pen.disc(0.5, 0.5, 0.42, shade(colour, 0.8))
    pen.outline, outline = None, pen.outline
    pen.disc(0.5, 0.5, 0.34, colour)
    star(pen, 0.5, 0.52, 0.2, shade(colour, 1.45))
    pen.outline = outline


def icon_coins(pen):
    for u, v in ((0.34, 0.62), (0.66, 0.62), (0.5, 0.38)):
        pen.disc(u, v, 0.24, GOLD)
        pen.ring(u, v, 0.15, 0.04, shade(GOLD, 0.7))


def icon_cart(pen):
    pen.stroke([(0.08, 0.2), (0.22, 0.2), (0.32, 0.66), (0.8, 0.66)], 0.07)
    pen.poly([(0.25, 0.3), (0.9, 0.3), (0.8, 0.58), (0.31, 0.58)])
    pen.disc(0.36, 0.8, 0.08)
    pen.disc(0.74, 0.8, 0.08)


def icon_trophy(pen):
    pen.arc(0.27, 0.3, 0.13, 90, 270, 0.07, GOLD)
    pen.arc(0.73, 0.3, 0.13, -90, 90, 0.07, GOLD)
    pen.poly([(0.26, 0.14), (0.74, 0.14), (0.7, 0.42), (0.58, 0.58), (0.42, 0.58), (0.3, 0.42)], GOLD)
    pen.bar(0.44, 0.56, 0.56, 0.74, GOLD)
    pen.bar(0.3, 0.74, 0.7, 0.88, GOLD)


def icon_board(pen):
    pen.bar(0.08, 0.5, 0.36, 0.88, (190, 190, 200))
    pen.bar(0.36, 0.26, 0.64, 0.88, GOLD)
    pen.bar(0.64, 0.62, 0.92, 0.88, (205, 130, 70))
    pen.disc(0.5, 0.14, 0.08, GOLD)


def icon_gift(pen):
    pen.bar(0.14, 0.42, 0.86, 0.88, RED)
    pen.bar(0.1, 0.3, 0.9, 0.46, RED)
    pen.bar(0.44, 0.3, 0.56, 0.88, GOLD, 0.01)
    pen.disc(0.38, 0.22, 0.1, GOLD)
    pen.disc(0.62, 0.22, 0.1, GOLD)


def icon_gamepad(pen):
    pen.bar(0.06, 0.3, 0.94, 0.76, (200, 200, 215), 0.16)
    pen.bar(0.2, 0.47, 0.4, 0.59, (40, 40, 50), 0.01)
    pen.bar(0.24, 0.43, 0.36, 0.63, (40, 40, 50), 0.01)
    pen.disc(0.66, 0.46, 0.06, RED)
    pen.disc(0.78, 0.58, 0.06, GREEN)


def icon_support(pen):
    pen.ring(0.5, 0.5, 0.3, 0.18, (240, 240, 240))
    for angle in (45, 135, 225, 315):
        pen.arc(0.5, 0.5, 0.3, angle - 16, angle + 16, 0.18, RED)


def icon_privacy(pen):
    pen.poly([(0.5, 0.08), (0.86, 0.2), (0.82, 0.56), (0.5, 0.92), (0.18, 0.56), (0.14, 0.2)])
    pen.outline, outline = None, pen.outline
    pen.poly([(0.5, 0.2), (0.74, 0.28), (0.71, 0.54), (0.5, 0.8)], shade(pen.colour, 0.8))
    pen.outline = outline


def star(pen, u, v, radius, colour):
    points = []
    for index in range(10):
        reach = radius if index % 2 == 0 else radius * 0.45
        angle = math.radians(-90 + 36 * index)
        points.append((u + reach * math.cos(angle), v + reach * math.sin(angle)))
    pen.poly(points, colour)


def icon_star(pen, colour=GOLD):
    star(pen, 0.5, 0.54, 0.44, colour)


def icon_palette(pen):
    pen.disc(0.5, 0.5, 0.4, (235, 215, 175))
    for (u, v), colour in zip(((0.34, 0.34), (0.56, 0.26), (0.72, 0.42), (0.66, 0.64)),
                              (RED, GOLD, GREEN, INK)):
        pen.disc(u, v, 0.08, colour)
    pen.disc(0.34, 0.62, 0.08, (90, 70, 50))


def icon_boot(pen):
    pen.poly([(0.3, 0.1), (0.56, 0.1), (0.58, 0.56), (0.86, 0.66), (0.9, 0.86), (0.22, 0.86), (0.26, 0.56)],
             (200, 110, 50))
    pen.bar(0.22, 0.8, 0.9, 0.9, (70, 50, 40), 0.02)


def icon_globe(pen):
    pen.disc(0.5, 0.5, 0.4, (80, 160, 235))
    pen.outline, outline = None, pen.outline
    pen.poly([(0.3, 0.26), (0.5, 0.2), (0.56, 0.38), (0.4, 0.5), (0.26, 0.42)], GREEN)
    pen.poly([(0.56, 0.56), (0.76, 0.5), (0.8, 0.66), (0.62, 0.8)], GREEN)
    pen.outline = outline


def icon_video(pen):
    pen.bar(0.06, 0.2, 0.94, 0.8, (50, 50, 60), 0.08)
    pen.outline, outline = None, pen.outline
    pen.poly([(0.4, 0.34), (0.66, 0.5), (0.4, 0.66)], (255, 255, 255))
    pen.outline = outline


def icon_lock(pen):
    pen.arc(0.5, 0.42, 0.2, 180, 360, 0.09, (180, 180, 190))
    pen.stroke([(0.3, 0.42), (0.3, 0.5)], 0.09, (180, 180, 190))
    pen.stroke([(0.7, 0.42), (0.7, 0.5)], 0.09, (180, 180, 190))
    pen.bar(0.2, 0.48, 0.8, 0.9, GOLD, 0.06)
    pen.outline, outline = None, pen.outline
    pen.disc(0.5, 0.64, 0.06, (70, 50, 20))
    pen.bar(0.47, 0.64, 0.53, 0.78, (70, 50, 20), 0.01)
    pen.outline = outline


def icon_check(pen):
    pen.disc(0.5, 0.5, 0.44, GREEN)
    pen.stroke([(0.28, 0.5), (0.44, 0.66), (0.74, 0.34)], 0.11, (255, 255, 255))


def icon_heart(pen):
    pen.disc(0.33, 0.38, 0.2, RED)
    pen.disc(0.67, 0.38, 0.2, RED)
    pen.outline, outline = None, pen.outline
    pen.poly([(0.14, 0.46), (0.5, 0.88), (0.86, 0.46), (0.5, 0.36)], RED)
    pen.disc(0.33, 0.38, 0.2, RED)
    pen.disc(0.67, 0.38, 0.2, RED)
    pen.outline = outline


def icon_home(pen):
    pen.poly([(0.5, 0.1), (0.92, 0.5), (0.8, 0.5), (0.8, 0.88), (0.2, 0.88), (0.2, 0.5), (0.08, 0.5)])
    pen.outline, outline = None, pen.outline
    pen.bar(0.42, 0.6, 0.58, 0.88, shade(pen.colour, 0.55), 0.02)
    pen.outline = outline


def icon_again(pen):
    pen.arc(0.5, 0.54, 0.3, 330, 600, 0.12)
    pen.poly([(0.62, 0.06), (0.9, 0.34), (0.56, 0.42)])


def icon_ink(pen, colour=INK):
    pen.poly([(0.5, 0.08), (0.7, 0.44), (0.3, 0.44)], colour)
    pen.disc(0.5, 0.6, 0.26, colour)
    pen.outline, outline = None, pen.outline
    pen.disc(0.42, 0.56, 0.07, shade(colour, 1.6))
    pen.outline = outline


def icon_spring(pen):
    for index in range(4):
        v = 0.26 + index * 0.14
        pen.stroke([(0.22, v), (0.78, v + 0.07)], 0.07, (190, 200, 210))
    pen.bar(0.12, 0.8, 0.88, 0.9, RED, 0.02)
    pen.bar(0.12, 0.12, 0.88, 0.22, RED, 0.02)


def icon_bolt(pen, colour=GOLD):
    pen.poly([(0.58, 0.06), (0.22, 0.56), (0.48, 0.56), (0.4, 0.94), (0.78, 0.42), (0.52, 0.42)], colour)


def icon_rocket(pen):
    pen.poly([(0.5, 0.06), (0.68, 0.3), (0.66, 0.7), (0.34, 0.7), (0.32, 0.3)], (225, 225, 235))
    pen.poly([(0.34, 0.56), (0.18, 0.8), (0.34, 0.74)], RED)
    pen.poly([(0.66, 0.56), (0.82, 0.8), (0.66, 0.74)], RED)
    pen.poly([(0.4, 0.72), (0.6, 0.72), (0.5, 0.96)], GOLD)
    pen.disc(0.5, 0.36, 0.07, INK)


def icon_clock(pen):
    pen.disc(0.5, 0.5, 0.42, (250, 245, 230))
    pen.outline, outline = None, pen.outline
    pen.stroke([(0.5, 0.5), (0.5, 0.22)], 0.07, (40, 40, 50))
    pen.stroke([(0.5, 0.5), (0.7, 0.58)], 0.07, (40, 40, 50))
    pen.outline = outline


def icon_feather(pen):
    pen.poly([(0.78, 0.1), (0.88, 0.28), (0.5, 0.74), (0.26, 0.78), (0.3, 0.56)], (240, 240, 255))
    pen.stroke([(0.16, 0.9), (0.8, 0.18)], 0.05, (150, 150, 170))


def icon_shield(pen):
    pen.poly([(0.5, 0.06), (0.88, 0.2), (0.82, 0.58), (0.5, 0.94), (0.18, 0.58), (0.12, 0.2)], (90, 170, 235))
    pen.outline, outline = None, pen.outline
    pen.stroke([(0.32, 0.48), (0.46, 0.62), (0.7, 0.34)], 0.09, (255, 255, 255))
    pen.outline = outline


def icon_close(pen):
    pen.stroke([(0.22, 0.22), (0.78, 0.78)], 0.16)
    pen.stroke([(0.78, 0.22), (0.22, 0.78)], 0.16)


def icon_level_up(pen):
    """The next level's badge: a white arrow up on a green disc."""
    pen.disc(0.5, 0.5, 0.46, GREEN)
    pen.poly([(0.5, 0.18), (0.78, 0.5), (0.6, 0.5), (0.6, 0.8), (0.4, 0.8), (0.4, 0.5), (0.22, 0.5)],
             (255, 255, 255))


ICONS = {
    "play": icon_play, "pause": icon_pause, "back": icon_back, "next": icon_next, "previous": icon_previous,
    "help": icon_help, "sound": icon_sound, "sound off": icon_sound_off, "music": icon_music,
    "music off": icon_music_off, "coin": icon_coin, "coins": icon_coins, "cart": icon_cart,
    "trophy": icon_trophy, "board": icon_board, "gift": icon_gift, "gamepad": icon_gamepad,
    "support": icon_support, "privacy": icon_privacy, "star": icon_star, "palette": icon_palette,
    "boot": icon_boot, "globe": icon_globe, "video": icon_video, "lock": icon_lock, "check": icon_check,
    "heart": icon_heart, "home": icon_home, "again": icon_again, "ink": icon_ink, "spring": icon_spring,
    "bolt": icon_bolt, "rocket": icon_rocket, "clock": icon_clock, "feather": icon_feather,
    "shield": icon_shield, "close": icon_close,
    "level up": icon_level_up,
}




# ---- the catalogue's pictures ----

def world(index):
    """A window onto a world: its sky, sun, far hills and ground."""
    import palette
    colours = palette.WORLDS[index]

    def paint(pen):
        canvas = pen.canvas
        (x0, y0), (x1, y1) = pen.at(0.04, 0.04), pen.at(0.96, 0.96)
        radius = pen.unit(0.1)
        canvas.rounded((x0, y0, x1, y1), radius, fill=pen.outline or (0, 0, 0))
        inner = (x0 + pen.rim(), y0 + pen.rim(), x1 - pen.rim(), y1 - pen.rim())
        canvas.gradient(inner, colours["sky"], colours["horizon"], canvas.rounded_mask(inner, radius - pen.rim()))
        outline, pen.outline = pen.outline, None
        sun = (255, 240, 150) if index != 4 else (255, 150, 60)
        pen.disc(0.72, 0.28, 0.1, sun)
        hills = [(0.08, 0.72), (0.08, 0.6), (0.3, 0.46), (0.5, 0.58), (0.72, 0.42), (0.92, 0.56), (0.92, 0.72)]
        if index == 2:
            hills = [(0.08, 0.72), (0.08, 0.5), (0.16, 0.3), (0.24, 0.5), (0.36, 0.34), (0.46, 0.5), (0.6, 0.28),
                     (0.72, 0.5), (0.84, 0.36), (0.92, 0.5), (0.92, 0.72)]
        elif index == 4:
            hills = [(0.08, 0.72), (0.08, 0.62), (0.36, 0.3), (0.46, 0.3), (0.74, 0.62), (0.92, 0.6), (0.92, 0.72)]
        pen.poly(hills, colours["hills"])
        if index == 3:
            pen.poly([(0.3, 0.46), (0.38, 0.52), (0.24, 0.52)], (255, 255, 255))
            pen.poly([(0.72, 0.42), (0.8, 0.5), (0.64, 0.5)], (255, 255, 255))
        if index == 4:
            pen.poly([(0.38, 0.3), (0.44, 0.3), (0.48, 0.44), (0.34, 0.44)], (255, 120, 30))
        pen.bar(0.08, 0.68, 0.92, 0.92, colours["ground"], 0.02)
        pen.bar(0.08, 0.68, 0.92, 0.75, colours["edge"], 0.01)
        pen.outline = outline
    return paint


def head(pen, u, v, radius, colour):
    """A flyer's round head with its eyes, for the hats' pictures."""
    pen.disc(u, v, radius, colour)
    outline, pen.outline = pen.outline, None
    for side in (-1, 1):
        pen.disc(u + side * radius * 0.36, v - radius * 0.05, radius * 0.22, (255, 255, 255))
        pen.disc(u + side * radius * 0.3, v - radius * 0.02, radius * 0.11, (30, 30, 40))
    pen.outline = outline


def hat(pen, index, u, v, size):
    """Hat index (the catalogue's order: none, hat, cap, crown, helmet, beanie)
    sitting on a head whose top is at (u, v), size its width."""
    import palette
    s = size / 2
    if index == 1:
        pen.bar(u - s * 0.6, v - s * 1.2, u + s * 0.6, v - s * 0.05, (40, 40, 50), 0.02)
        pen.bar(u - s * 0.6, v - s * 0.4, u + s * 0.6, v - s * 0.2, (200, 50, 50), 0.0)
        pen.bar(u - s * 1.0, v - s * 0.15, u + s * 1.0, v + s * 0.05, (40, 40, 50), 0.03)
    elif index == 2:
        pen.poly([(u - s * 0.85, v + s * 0.1), (u - s * 0.7, v - s * 0.5), (u, v - s * 0.75),
                  (u + s * 0.7, v - s * 0.5), (u + s * 0.85, v + s * 0.1)], (220, 60, 50))
        pen.bar(u + s * 0.2, v - s * 0.05, u + s * 1.3, v + s * 0.15, (220, 60, 50), 0.03)
    elif index == 3:
        pen.poly([(u - s * 0.8, v + s * 0.1), (u - s * 0.9, v - s * 0.8), (u - s * 0.45, v - s * 0.35),
                  (u, v - s * 1.0), (u + s * 0.45, v - s * 0.35), (u + s * 0.9, v - s * 0.8),
                  (u + s * 0.8, v + s * 0.1)], (255, 205, 50))
        outline, pen.outline = pen.outline, None
        pen.disc(u, v - s * 0.2, s * 0.14, (220, 50, 60))
        pen.outline = outline
    elif index == 4:
        pen.poly([(u - s * 1.0, v + s * 0.45), (u - s * 0.95, v - s * 0.3), (u - s * 0.5, v - s * 0.75),
                  (u + s * 0.5, v - s * 0.75), (u + s * 0.95, v - s * 0.3), (u + s * 1.0, v + s * 0.45)],
                 (235, 235, 240))
        pen.bar(u - s * 0.8, v + s * 0.05, u + s * 0.8, v + s * 0.4, (110, 190, 230), 0.03)
    elif index == 5:
        pen.poly([(u - s * 0.9, v + s * 0.2), (u - s * 0.8, v - s * 0.45), (u, v - s * 0.8),
                  (u + s * 0.8, v - s * 0.45), (u + s * 0.9, v + s * 0.2)], palette.KINDS["J"][1])
        pen.bar(u - s * 0.95, v - s * 0.05, u + s * 0.95, v + s * 0.25, (240, 240, 245), 0.04)
        pen.disc(u, v - s * 0.9, s * 0.2, (240, 240, 245))


def hat_picture(index):
    def paint(pen):
        import palette
        kind = "EFGHIJ"[index]
        head(pen, 0.5, 0.62, 0.3, palette.KINDS[kind][0])
        hat(pen, index, 0.5, 0.36, 0.52)
    return paint


def launcher(index):
    """The striker, the catapult and the cannon, small."""
    import palette

    def striker(pen):
        shirt, trousers = palette.KINDS["A"]
        pen.stroke([(0.42, 0.62), (0.3, 0.9)], 0.09, trousers)
        pen.stroke([(0.52, 0.62), (0.82, 0.74)], 0.09, trousers)
        pen.bar(0.34, 0.34, 0.6, 0.66, shirt, 0.08)
        pen.disc(0.47, 0.22, 0.13, palette.SKIN)
        pen.disc(0.88, 0.78, 0.08, (250, 250, 250))

    def catapult(pen):
        wood, dark = palette.KINDS["D"]
        pen.stroke([(0.3, 0.7), (0.84, 0.2)], 0.08, wood)
        pen.disc(0.84, 0.2, 0.1, dark)
        pen.bar(0.12, 0.62, 0.88, 0.76, wood, 0.03)
        pen.poly([(0.4, 0.64), (0.5, 0.44), (0.6, 0.64)], dark)
        pen.disc(0.24, 0.8, 0.1, dark)
        pen.disc(0.76, 0.8, 0.1, dark)

    def cannon(pen):
        iron, carriage = palette.KINDS["L"]
        pen.poly([(0.2, 0.62), (0.76, 0.26), (0.86, 0.4), (0.3, 0.76)], iron)
        pen.disc(0.26, 0.68, 0.12, iron)
        pen.bar(0.18, 0.66, 0.72, 0.8, carriage, 0.03)
        pen.disc(0.32, 0.8, 0.11, (110, 75, 40))
        pen.disc(0.62, 0.8, 0.11, (110, 75, 40))

    return (striker, catapult, cannon)[index]


def pack(index):
    """The coin packs, from a handful to a vault."""
    def coin_at(pen, u, v, r):
        pen.disc(u, v, r, GOLD)
        outline, pen.outline = pen.outline, None
        pen.disc(u, v, r * 0.7, shade(GOLD, 1.25))
        pen.outline = outline

    def handful(pen):
        for u, v in ((0.34, 0.64), (0.64, 0.6), (0.5, 0.4)):
            coin_at(pen, u, v, 0.17)

    def bag(scale):
        def paint(pen):
            pen.poly([(0.5 - 0.3 * scale, 0.9), (0.5 - 0.34 * scale, 0.56), (0.5 - 0.12 * scale, 0.34),
                      (0.5 + 0.12 * scale, 0.34), (0.5 + 0.34 * scale, 0.56), (0.5 + 0.3 * scale, 0.9)],
                     (190, 140, 80))
            pen.stroke([(0.5 - 0.14 * scale, 0.32), (0.5 + 0.14 * scale, 0.32)], 0.06, (120, 80, 40))
            coin_at(pen, 0.5, 0.66, 0.13 * scale)
        return paint

    def chest(pen):
        pen.bar(0.12, 0.44, 0.88, 0.88, (150, 95, 45), 0.04)
        pen.poly([(0.12, 0.46), (0.16, 0.26), (0.84, 0.26), (0.88, 0.46)], (175, 115, 55))
        for u in (0.3, 0.5, 0.7):
            coin_at(pen, u, 0.3, 0.1)
        pen.bar(0.44, 0.46, 0.56, 0.6, GOLD, 0.02)

    def vault(pen):
        pen.bar(0.1, 0.14, 0.9, 0.9, (140, 150, 165), 0.06)
        pen.ring(0.5, 0.52, 0.22, 0.06, (90, 95, 110))
        pen.stroke([(0.5, 0.34), (0.5, 0.7)], 0.05, (90, 95, 110))
        pen.stroke([(0.32, 0.52), (0.68, 0.52)], 0.05, (90, 95, 110))
        coin_at(pen, 0.82, 0.82, 0.12)

    return (handful, bag(0.85), bag(1.15), chest, vault)[index]


for _index in range(5):
    ICONS["world %d" % _index] = world(_index)
    ICONS["pack %d" % _index] = pack(_index)
for _index in range(6):
    ICONS["hat %d" % _index] = hat_picture(_index)
for _index in range(3):
    ICONS["launcher %d" % _index] = launcher(_index)

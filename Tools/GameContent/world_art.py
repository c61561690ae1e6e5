"""The run's pictures: what the level's pieces look like, and each world's
sky, far hills, clouds and ground.

Each painter returns a finished image (painting.Canvas); run_content names
them as pictures of its Faces set and draws them through the blended
textured quad, so their soft edges show what is behind."""

import math

import painting
import palette

OUTLINE = palette.OUTLINE


def pen_of(canvas, box, colour=(255, 255, 255)):
    return painting.Pen(canvas, box, colour, OUTLINE)


# ---- the pieces ----

def paint_pad(fail, path, width, height):
    """A launch pad: a red spring board on coils, arrows pointing up."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    w, h = width, height
    canvas.rounded((w * 0.04, h * 0.72, w * 0.96, h * 0.98), h * 0.1, fill=(70, 70, 85), outline=OUTLINE,
                   width=h * 0.05)
    for index in range(5):
        x = w * (0.14 + index * 0.18)
        for turn in range(3):
            y = h * (0.36 + turn * 0.12)
            canvas.line([(x - h * 0.12, y), (x + h * 0.12, y + h * 0.06)], (200, 205, 215), h * 0.06)
    canvas.rounded((w * 0.02, h * 0.1, w * 0.98, h * 0.38), h * 0.12, fill=(225, 60, 55), outline=OUTLINE,
                   width=h * 0.05)
    for index in range(3):
        x = w * (0.25 + index * 0.25)
        canvas.polygon([(x - h * 0.1, h * 0.3), (x, h * 0.14), (x + h * 0.1, h * 0.3)], fill=(255, 230, 120))
    return canvas.finish()


def paint_bumper(fail, path, size):
    """A bounce item: a striped rubber ball that throws the body on."""
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    pen = pen_of(canvas, (0, 0, size, size))
    pen.disc(0.5, 0.5, 0.42, (240, 90, 150))
    inside = painting.Pen(canvas, (0, 0, size, size), (255, 255, 255), None)
    for offset in (-0.18, 0.0, 0.18):
        inside.stroke([(0.5 + offset - 0.1, 0.14), (0.5 + offset + 0.1, 0.86)], 0.06, (255, 200, 225))
    inside.disc(0.36, 0.32, 0.08, (255, 235, 245))
    return canvas.finish()


def paint_target(fail, path, size):
    """A catcher's mark: a ring to fly into."""
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    pen = pen_of(canvas, (0, 0, size, size))
    pen.ring(0.5, 0.5, 0.38, 0.1, (255, 215, 40))
    pen.disc(0.5, 0.5, 0.12, (230, 60, 50))
    return canvas.finish()


def paint_orb(fail, path, size, icon, colour):
    """A power-up: a glowing orb with its sign."""
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    canvas.glow((size / 2, size / 2), size * 0.5, colour + (200,))
    pen = pen_of(canvas, (0, 0, size, size))
    pen.disc(0.5, 0.5, 0.34, painting.shade(colour, 0.8))
    painting.Pen(canvas, (0, 0, size, size), (255, 255, 255), None).disc(0.5, 0.5, 0.28, painting.shade(colour, 1.3))
    canvas.icon(icon, (size * 0.26, size * 0.26, size * 0.74, size * 0.74))
    return canvas.finish()


def paint_span(fail, path, width, height):
    """The dotted trail between a row of ink drops."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    step = height * 2.5
    x = step / 2
    while x < width:
        canvas.circle((x, height / 2), height * 0.35, fill=(60, 120, 235, 150))
        x += step
    return canvas.finish()


def paint_blade(fail, path, width, height):
    """A windmill's blade: a wooden arm with a sail at its end."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.rounded((width * 0.38, 0, width * 0.62, height), width * 0.1, fill=(150, 100, 55), outline=OUTLINE,
                   width=width * 0.06)
    canvas.rounded((width * 0.06, height * 0.02, width * 0.94, height * 0.42), width * 0.15, fill=(245, 240, 225),
                   outline=OUTLINE, width=width * 0.06)
    return canvas.finish()


def paint_bush(fail, path, size):
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    pen = pen_of(canvas, (0, 0, size, size))
    for u, v, r in ((0.32, 0.62, 0.22), (0.68, 0.62, 0.22), (0.5, 0.44, 0.26)):
        pen.disc(u, v, r, (70, 160, 70))
    inside = painting.Pen(canvas, (0, 0, size, size), (255, 255, 255), None)
    for u, v in ((0.42, 0.4), (0.6, 0.56), (0.3, 0.62)):
        inside.disc(u, v, 0.04, (230, 70, 80))
    return canvas.finish()


def paint_balloon(fail, path, width, height):
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    pen = pen_of(canvas, (0, 0, width, width))
    pen.disc(0.5, 0.45, 0.36, (240, 200, 50))
    painting.Pen(canvas, (0, 0, width, width), (255, 255, 255), None).disc(0.38, 0.32, 0.08, (255, 245, 200))
    canvas.line([(width * 0.5, width * 0.82), (width * 0.45, height * 0.98)], (90, 90, 100), width * 0.03)
    return canvas.finish()


def paint_flag(fail, path, size):
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    pen = pen_of(canvas, (0, 0, size, size))
    pen.bar(0.2, 0.1, 0.26, 0.95, (120, 90, 60), 0.01)
    pen.poly([(0.26, 0.12), (0.86, 0.26), (0.26, 0.44)], (230, 60, 60))
    return canvas.finish()


def paint_planks(fail, path, width, height):
    """The launch deck, one repeat of its boards: a plank edge on top, beams below."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.gradient((0, 0, width, height), (165, 115, 65), (110, 75, 45))
    canvas.rectangle((0, 0, width, height * 0.1), (200, 150, 90))
    canvas.rectangle((0, height * 0.1, width, height * 0.13), (90, 60, 35))
    canvas.rectangle((width * 0.48, height * 0.13, width * 0.52, height), (90, 60, 35))
    for y in (0.4, 0.7):
        canvas.rectangle((0, height * y, width, height * (y + 0.025)), (95, 65, 40))
    for x in (0.2, 0.8):
        canvas.circle((width * x, height * 0.3), height * 0.03, fill=(70, 70, 80))
    return canvas.finish()


def paint_soil(fail, path, width, height):
    """A ground tile's repeat: grass on top, soil below."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.gradient((0, 0, width, height), (125, 90, 55), (85, 60, 40))
    canvas.rectangle((0, 0, width, height * 0.12), (95, 185, 65))
    return canvas.finish()


def paint_arrow(fail, path, size):
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    pen = pen_of(canvas, (0, 0, size, size))
    pen.poly([(0.5, 0.08), (0.86, 0.5), (0.62, 0.5), (0.62, 0.9), (0.38, 0.9), (0.38, 0.5), (0.14, 0.5)],
             (255, 210, 60))
    return canvas.finish()


# ---- the worlds ----

# The sky is flat in its own colour above this share of its height (where
# the view's upper part always looks), then blends into the horizon's.
SKY_FLAT = 0.74


def paint_sky(fail, path, world, height):
    colours = palette.WORLDS[world]
    canvas = painting.Canvas(4, height, fail=fail, path=path)
    flat = int(height * SKY_FLAT)
    canvas.rectangle((0, 0, 4, flat), colours["sky"])
    canvas.gradient((0, flat, 4, height), colours["sky"], colours["horizon"])
    return canvas.finish()


def paint_ground(fail, path, world, height, lip):
    """A world's ground seen from the side: its edge on top, darker deeper down."""
    colours = palette.WORLDS[world]
    canvas = painting.Canvas(4, height, fail=fail, path=path)
    edge = max(2, int(height * lip))
    canvas.rectangle((0, 0, 4, edge), colours["edge"])
    canvas.rectangle((0, edge, 4, edge + max(1, edge // 3)), painting.shade(colours["edge"], 0.7))
    canvas.gradient((0, edge + max(1, edge // 3), 4, height), colours["ground"], colours["deep"])
    return canvas.finish()


def paint_hills(fail, path, world, width, height):
    """The far land of a world along the view's bottom: hills, dunes,
    trees, ice peaks or a smoking volcano."""
    colours = palette.WORLDS[world]
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    far = painting.mix(colours["hills"], colours["horizon"], 0.45)
    near = colours["hills"]

    def ridge(colour, base, amplitude, waves, phase, sharp=False):
        points = [(0, height)]
        for index in range(97):
            x = width * index / 96.0
            t = index / 96.0 * waves * 2 * math.pi + phase
            wave = abs(math.sin(t)) if sharp else (math.sin(t) + 1) / 2
            points.append((x, height * (base - amplitude * wave)))
        points.append((width, height))
        canvas.polygon(points, fill=colour)

    if world == 2:
        ridge(far, 0.7, 0.25, 5, 0.5)
        for index in range(14):
            x = width * (index + 0.5) / 14.0
            top = height * (0.25 + 0.15 * ((index * 7) % 3) / 2.0)
            canvas.polygon([(x - width * 0.035, height * 0.8), (x, top), (x + width * 0.035, height * 0.8)],
                           fill=near)
        canvas.rectangle((0, height * 0.78, width, height), near)
    elif world == 3:
        ridge(far, 0.75, 0.5, 3, 0.3, sharp=True)
        ridge(near, 0.9, 0.3, 5, 1.1, sharp=True)
    elif world == 4:
        ridge(far, 0.85, 0.2, 4, 0.2)
        cone = [(width * 0.3, height), (width * 0.46, height * 0.22), (width * 0.54, height * 0.22),
                (width * 0.7, height)]
        canvas.polygon(cone, fill=near)
        canvas.polygon([(width * 0.46, height * 0.22), (width * 0.54, height * 0.22), (width * 0.52, height * 0.4),
                        (width * 0.48, height * 0.4)], fill=(255, 120, 30))
        for index in range(3):
            canvas.circle((width * (0.5 + 0.02 * index), height * (0.16 - 0.06 * index)), height * (0.05 + 0.02 * index),
                          fill=(90, 80, 85, 170))
    else:
        ridge(far, 0.7, 0.3, 3 if world == 0 else 4, 0.7)
        ridge(near, 0.88, 0.25, 4 if world == 0 else 6, 2.0)
    return canvas.finish()


def paint_cloud(fail, path, world, width, height):
    """Something that drifts across a world's sky: a cloud, a haze, a puff of smoke."""
    colour = {0: (255, 255, 255), 1: (255, 240, 210), 2: (235, 250, 240), 3: (245, 250, 255), 4: (110, 95, 100)}[world]
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    for u, v, r in ((0.3, 0.62, 0.26), (0.52, 0.44, 0.34), (0.74, 0.6, 0.24), (0.5, 0.7, 0.24)):
        canvas.circle((width * u, height * v), height * r * 1.1, fill=colour + (235,))
    return canvas.finish()


POWER_UPS = [("clock", (250, 200, 60)), ("feather", (170, 140, 240)), ("bolt", (250, 150, 40)), ("ink", (70, 140, 240)),
             ("shield", (90, 200, 150))]


"""The generator's brush: pictures painted with python3-pil from code.

A Canvas paints at four times its size and is shrunk once at the end, so
edges come out smooth; its coordinates are the finished picture's pixels
(floats welcome). Shapes take colours as (r, g, b) or (r, g, b, a), 0-255.
Icons are drawn in a box by name (icons.ICONS) through a Pen, in the unit
square of the box (u to the right, v down), so one icon serves a button, a
mark or a badge.

Pictures are cached by recipe: painted(...) paints the files a module asks
for once into a cache folder named by the recipe and this module's own
source, so a rebuild with unchanged pictures paints nothing.
"""

import json
import math
import os

import cached_files

SUPERSAMPLE = 4


def rgba(colour, alpha=255):
    colour = tuple(int(round(c)) for c in colour)
    return colour if len(colour) == 4 else colour + (alpha,)


def mix(first, second, t):
    """The colour t of the way from first to second."""
    first, second = rgba(first), rgba(second)
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(first, second))


def shade(colour, factor):
    """Lighter (factor > 1, towards white) or darker (factor < 1, towards black)."""
    colour = rgba(colour)
    if factor >= 1:
        return mix(colour, (255, 255, 255, colour[3]), min(factor - 1, 1))
    return tuple(int(round(c * factor)) for c in colour[:3]) + (colour[3],)


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0), fail=None, path="a picture"):
        self.Image, self.ImageDraw = cached_files.image_module(path, fail)
        self.width, self.height = width, height
        self.image = self.Image.new("RGBA", (width * SUPERSAMPLE, height * SUPERSAMPLE), rgba(background))
        self.draw = self.ImageDraw.Draw(self.image)

    # ---- coordinates ----

    @staticmethod
    def s(value):
        return value * SUPERSAMPLE

    def box(self, box):
        return [self.s(v) for v in box]

    def points(self, points):
        return [(self.s(x), self.s(y)) for x, y in points]

    # ---- shapes ----

    def drawing(self, *colours):
        """The draw to paint with: the picture's own for opaque colours; for
        see-through ones a layer laid over the picture when the shape is done,
        so what is under it shows through."""
        return _Layer(self, any(colour is not None and rgba(colour)[3] < 255 for colour in colours))

    def rectangle(self, box, fill):
        with self.drawing(fill) as draw:
            draw.rectangle(self.box(box), fill=rgba(fill))

    def rounded(self, box, radius, fill=None, outline=None, width=0):
        with self.drawing(fill, outline) as draw:
            draw.rounded_rectangle(self.box(box), radius=self.s(radius), fill=fill and rgba(fill),
                                   outline=outline and rgba(outline), width=int(self.s(width)))

    def ellipse(self, box, fill=None, outline=None, width=0):
        with self.drawing(fill, outline) as draw:
            draw.ellipse(self.box(box), fill=fill and rgba(fill), outline=outline and rgba(outline),
                         width=int(self.s(width)))

    def circle(self, centre, radius, fill=None, outline=None, width=0):
        x, y = centre
        self.ellipse((x - radius, y - radius, x + radius, y + radius), fill, outline, width)

    def polygon(self, points, fill=None, outline=None, width=0):
        with self.drawing(fill) as draw:
            draw.polygon(self.points(points), fill=fill and rgba(fill))
        if outline and width:
            self.line(list(points) + [points[0]], outline, width)

    def line(self, points, colour, width):
        with self.drawing(colour) as draw:
            draw.line(self.points(points), fill=rgba(colour), width=int(self.s(width)), joint="curve")
            radius = self.s(width / 2.0) * 0.98
            for x, y in (points[0], points[-1]):
                x, y = self.s(x), self.s(y)
                draw.ellipse([x - radius, y - radius, x + radius, y + radius], fill=rgba(colour))

    def arc(self, box, start, end, colour, width):
        with self.drawing(colour) as draw:
            draw.arc(self.box(box), start, end, fill=rgba(colour), width=int(self.s(width)))

    def gradient(self, box, top, bottom, mask=None):
        """A vertical gradient over the box, through a mask of the box's size (L, supersampled) when given."""
        left, upper, right, lower = [int(round(v)) for v in self.box(box)]
        width, height = max(right - left, 1), max(lower - upper, 1)
        band = self.Image.new("RGBA", (1, height))
        for y in range(height):
            band.putpixel((0, y), mix(top, bottom, y / max(height - 1, 1)))
        band = band.resize((width, height))
        if mask is not None:
            band.putalpha(self.Image.composite(band.getchannel("A"), self.Image.new("L", band.size, 0), mask))
        self.image.alpha_composite(band, (left, upper))

    def rounded_mask(self, box, radius):
        left, upper, right, lower = [int(round(v)) for v in self.box(box)]
        mask = self.Image.new("L", (max(right - left, 1), max(lower - upper, 1)), 0)
        self.ImageDraw.Draw(mask).rounded_rectangle([0, 0, mask.size[0] - 1, mask.size[1] - 1],
                                                    radius=self.s(radius), fill=255)
        return mask

    def ellipse_mask(self, box):
        left, upper, right, lower = [int(round(v)) for v in self.box(box)]
        mask = self.Image.new("L", (max(right - left, 1), max(lower - upper, 1)), 0)
        self.ImageDraw.Draw(mask).ellipse([0, 0, mask.size[0] - 1, mask.size[1] - 1], fill=255)
        return mask

    def plate(self, box, radius, colour, outline_width=3, light=1.35, dark=0.78):
        """A raised plate: a soft shadow, a dark rim, a gradient face and a shine along the top."""
        x0, y0, x1, y1 = box
        shadow = max(outline_width, 2)
        self.rounded((x0, y0 + shadow, x1, y1), radius, fill=shade(colour, 0.35)[:3] + (140,))
        face = (x0, y0, x1, y1 - shadow)
        self.rounded(face, radius, fill=shade(colour, 0.45))
        inner = (x0 + outline_width, y0 + outline_width, x1 - outline_width, y1 - shadow - outline_width)
        inner_radius = max(radius - outline_width, 1)
        self.gradient(inner, shade(colour, light), shade(colour, dark), self.rounded_mask(inner, inner_radius))
        top = inner[1] + (inner[3] - inner[1]) * 0.08
        shine = (inner[0] + inner_radius * 0.6, top, inner[2] - inner_radius * 0.6,
                 inner[1] + (inner[3] - inner[1]) * 0.42)
        self.gradient(shine, (255, 255, 255, 90), (255, 255, 255, 0),
                      self.rounded_mask(shine, (shine[3] - shine[1]) / 2))

    def glow(self, centre, radius, colour, steps=12):
        """A soft round glow fading out from the colour at the centre."""
        for step in range(steps, 0, -1):
            t = step / steps
            alpha = int(rgba(colour)[3] * (1 - t) ** 1.5)
            self.circle(centre, radius * t, fill=rgba(colour)[:3] + (alpha,))

    def icon(self, name, box, colour=(255, 255, 255), outline=(30, 30, 40)):
        """The named icon (icons.ICONS) in the box; a dark outline keeps it apart from any plate."""
        import icons
        icons.ICONS[name](Pen(self, box, colour, outline))

    def finish(self):
        """The picture at its size: shrunk with premultiplied alpha, so edges take no dark fringe."""
        shrunk = self.image.convert("RGBa").resize((self.width, self.height), self.Image.LANCZOS)
        return shrunk.convert("RGBA")


class _Layer:
    """Canvas.drawing's draw: straight onto the picture, or onto a clear layer composited at the end."""

    def __init__(self, canvas, see_through):
        self.canvas = canvas
        self.see_through = see_through
        self.layer = None

    def __enter__(self):
        if not self.see_through:
            return self.canvas.draw
        self.layer = self.canvas.Image.new("RGBA", self.canvas.image.size, (0, 0, 0, 0))
        return self.canvas.ImageDraw.Draw(self.layer)

    def __exit__(self, kind, value, trace):
        if self.layer is not None and kind is None:
            self.canvas.image.alpha_composite(self.layer)
        return False


class Pen:
    """Draws in a box's unit square: (0, 0) its top left, (1, 1) its bottom right."""

    def __init__(self, canvas, box, colour, outline):
        self.canvas = canvas
        self.box = box
        self.colour = rgba(colour)
        self.outline = rgba(outline) if outline else None
        self.size = min(box[2] - box[0], box[3] - box[1])

    def at(self, u, v):
        x0, y0, x1, y1 = self.box
        # Square icons in the middle of any box.
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        return (cx + (u - 0.5) * self.size, cy + (v - 0.5) * self.size)

    def unit(self, value):
        return value * self.size

    def rim(self):
        return self.unit(0.05)

    def poly(self, points, colour=None):
        points = [self.at(u, v) for u, v in points]
        if self.outline:
            self.canvas.line(points + [points[0]], self.outline, self.rim() * 2)
        self.canvas.polygon(points, fill=colour or self.colour)

    def disc(self, u, v, radius, colour=None):
        centre, r = self.at(u, v), self.unit(radius)
        if self.outline:
            self.canvas.circle(centre, r + self.rim(), fill=self.outline)
        self.canvas.circle(centre, r, fill=colour or self.colour)

    def ring(self, u, v, radius, width, colour=None):
        centre, r = self.at(u, v), self.unit(radius)
        box = (centre[0] - r, centre[1] - r, centre[0] + r, centre[1] + r)
        if self.outline:
            self.canvas.ellipse(box, outline=self.outline, width=self.unit(width) + 2 * self.rim())
        self.canvas.ellipse((box[0] + self.rim(), box[1] + self.rim(), box[2] - self.rim(), box[3] - self.rim()),
                            outline=colour or self.colour, width=self.unit(width))

    def stroke(self, points, width, colour=None):
        points = [self.at(u, v) for u, v in points]
        if self.outline:
            self.canvas.line(points, self.outline, self.unit(width) + 2 * self.rim())
        self.canvas.line(points, colour or self.colour, self.unit(width))

    def bar(self, u0, v0, u1, v1, colour=None, radius=0.04):
        (x0, y0), (x1, y1) = self.at(u0, v0), self.at(u1, v1)
        if self.outline:
            grow = self.rim()
            self.canvas.rounded((x0 - grow, y0 - grow, x1 + grow, y1 + grow), self.unit(radius) + grow,
                                fill=self.outline)
        self.canvas.rounded((x0, y0, x1, y1), self.unit(radius), fill=colour or self.colour)

    def arc(self, u, v, radius, start, end, width, colour=None):
        centre, r = self.at(u, v), self.unit(radius)
        box = (centre[0] - r, centre[1] - r, centre[0] + r, centre[1] + r)
        if self.outline:
            grow = self.rim()
            self.canvas.arc((box[0] - grow, box[1] - grow, box[2] + grow, box[3] + grow), start - 4, end + 4,
                            self.outline, self.unit(width) + 2 * grow)
        self.canvas.arc(box, start, end, colour or self.colour, self.unit(width))


# ---- painting once ----

def own_sources():
    """The brush's, the icons' and the palette's text: a change to any repaints."""
    folder = os.path.dirname(os.path.abspath(__file__))
    return [source_of(os.path.join(folder, name)) for name in ("painting.py", "icons.py", "palette.py")]


def painted(variable, name, pictures, painters_source, fail):
    """The cache folder holding every picture of the recipe, painting the missing ones.

    pictures: {file name: (painter, arguments)}, the painter called as
    painter(fail, path, *arguments) returning the finished image.
    painters_source: the text of the module whose painters these are; with
    this module's own text and the arguments it names the recipe."""
    recipe = json.dumps([own_sources(), painters_source,
                         sorted((file, painter.__name__, arguments) for file, (painter, arguments)
                                in pictures.items())], default=str)
    folder = cached_files.cache_folder(variable, name, recipe)
    os.makedirs(folder, exist_ok=True)
    for file, (painter, arguments) in sorted(pictures.items()):
        path = os.path.join(folder, file)
        if not os.path.isfile(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            cached_files.save_png(painter(fail, path, *arguments), path)
    return folder


def source_of(module_file):
    with open(os.path.abspath(module_file), encoding="utf-8") as source:
        return source.read()

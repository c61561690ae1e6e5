"""What the menus, the shop, the HUD and the results are drawn with.

  - two bitmap fonts the data tool rasterises from the DejaVu faces: the
    bold one of words and titles (UiFont), and the results' regular one
    (results_content) for longer lines; both drawn through the label
    shader (effects_content), so a text takes its own colour;
  - the menus' shader (menu_content's): a painted picture times the
    element's colour, its transparent corners cut (alpha test), nothing
    blended, so a picture hides what is behind it as a flat quad does and
    dimming greys it;
  - faces: buttons' plates, cards and panels painted by painting.py, each
    with its mesh of the button's own size (scale 1, so the words under a
    button keep their shape), named by what they show.

A Faces set gathers the faces and pictures one module draws; add_to
paints them once (cached by recipe) and adds their textures, materials and
meshes to the content, skipping those another module added already.

Sizes are in units of the menu camera's view, 30 x 20 at 960 x 640: 32
pixels a unit. A text's size is the height its font's pixel size maps to
(the sprite text's characterSize).
"""

import os

import cached_files
import painting
import palette

FIRSTPASS = "Assembly-CSharp-firstpass.dll"
PIXELS_PER_UNIT = 32
# The view's texts are drawn at least this high (the font's full size, in
# pixels of the 960 x 640 view): smaller ones do not read at a glance.
LEAST_TEXT_PIXELS = 18
LEAST_TEXT_SIZE = LEAST_TEXT_PIXELS / float(PIXELS_PER_UNIT)

FONT = "UiFont"
FONT_MATERIAL = "UiFontMaterial"
FONT_FACE = "DejaVuSans-Bold.ttf"
FONT_PIXELS = 32
BODY_FONT = "ResultsFont"
BODY_FONT_MATERIAL = "ResultsFontMaterial"
BODY_FONT_FACE = "DejaVuSans.ttf"
BODY_FONT_PIXELS = 24
FONT_FACES = {FONT: (FONT_FACE, FONT_PIXELS), BODY_FONT: (BODY_FONT_FACE, BODY_FONT_PIXELS)}
# Where the data tool finds the faces (fonts-dejavu-core), so words are measured as it lays them out.
FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"

# The menus' shader (menu_content): a picture times the element's colour,
# which dimming greys; its transparent corners cut, nothing blended, so a
# picture hides what is behind it as a flat quad does.
PICTURE_SHADER = "MenuColourShader"
# Faces and pictures whose material names start so show a picture that
# says what they do (an icon, a world, a hat): a button with one needs no word.
PICTURED = "Pictured "
# How far in front of its button a word stands.
WORD_DEPTH = -0.05


def font_assets():
    """The two fonts and their pages, drawn through the label shader (vertex colours)."""
    settings = {"m_FilterMode": 1, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}
    made = []
    for font, material in ((FONT, FONT_MATERIAL), (BODY_FONT, BODY_FONT_MATERIAL)):
        face, size = FONT_FACES[font]
        page = font + "Page"
        made += [
            {"name": page, "class": "Texture2D",
             "fields": {"m_Name": page, "m_TextureFormat": 4, "m_MipMap": False, "m_TextureSettings": settings}},
            {"name": font, "class": "TextAsset", "fields": {"m_Name": font},
             "build": {"face": face, "pixelSize": size, "characters": "printable ascii", "padding": 1, "page": page}},
            text_material(material, page)]
    return made


def text_material(name, page):
    return {"name": name, "class": "Material", "fields": {
        "m_Name": name + ".mat", "m_Shader": "LabelTextShader",
        "m_SavedProperties": {
            "m_TexEnvs": [{"first": {"name": "$SheetTextureProperty"},
                           "second": {"m_Texture": page, "m_Scale": {"x": 1, "y": 1}, "m_Offset": {"x": 0, "y": 0}}}],
            "m_Floats": [], "m_Colors": []}}}


def text(name, words="", size=0.8, position=(0, 0, 0), anchor=4, colour=palette.TEXT, font=FONT,
         layer="$MenuLayerName", scripts=(), alignment=1, wrap=0):
    """A sprite text in one of the two fonts, in its colour, anchored (4 its
    middle), wrapped at wrap units when given."""
    material = FONT_MATERIAL if font == FONT else BODY_FONT_MATERIAL
    made = {"name": name, "position": list(position), "components": [
        {"class": "MeshFilter"},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material}]}},
        {"script": "SpriteText", "assembly": FIRSTPASS, "fields": {
            "text": words, "fontAsset": {"asset": font}, "characterSize": size, "anchor": anchor,
            "alignment": alignment, "color": palette.unit(colour), "maxWidth": wrap}}]}
    made["components"] += [{"script": script} for script in scripts]
    if layer:
        made["layer"] = layer
    return made


def number(value):
    """A size as a name: 8.4 -> "8.4", 2.0 -> "2"."""
    return ("%.2f" % value).rstrip("0").rstrip(".")


def quad_mesh(name, width, height):
    w, h = width / 2.0, height / 2.0
    return {"name": name, "class": "Mesh", "fields": {"m_Name": name}, "build": {
        "vertices": [{"x": -w, "y": -h, "z": 0}, {"x": w, "y": -h, "z": 0}, {"x": w, "y": h, "z": 0},
                     {"x": -w, "y": h, "z": 0}],
        "uv": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}],
        "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}}


def texture(name, file, mipmaps=False, wrap=1):
    return {"name": name, "class": "Texture2D", "image": {"file": file}, "fields": {
        "m_Name": name, "m_TextureFormat": 4, "m_MipMap": mipmaps,
        "m_TextureSettings": {"m_FilterMode": 1, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": wrap}}}


def picture_material(name, texture_name, shader=PICTURE_SHADER, colour=(255, 255, 255), alpha=1.0):
    return {"name": name, "class": "Material", "fields": {
        "m_Name": name + ".mat", "m_Shader": shader,
        "m_SavedProperties": {
            "m_TexEnvs": [{"first": {"name": "$SheetTextureProperty"},
                           "second": {"m_Texture": texture_name, "m_Scale": {"x": 1, "y": 1},
                                      "m_Offset": {"x": 0, "y": 0}}}],
            "m_Floats": [], "m_Colors": [{"first": {"name": "_Color"}, "second": palette.unit(colour, alpha)}]}}}


# A board is a soft gradient in its rim: a third of the view's pixels a
# unit keeps it as it looks, and its texture small to upload when the
# results or the pause panel first shows.
BOARD_PIXELS_PER_UNIT = 12


def pixels(units, per_unit=PIXELS_PER_UNIT):
    return max(4, min(1024, int(round(units * per_unit))))


# ---- painters (each returns the finished image) ----

def paint_face(fail, path, width, height, colour, icon, layout):
    """A button's plate, with its icon where the layout puts it."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    if layout == "top":
        paint_card(canvas, width, height, colour, icon)
        return canvas.finish()
    radius = min(width, height) * (0.42 if layout == "centre" else 0.3)
    canvas.plate((1, 1, width - 1, height - 1), radius, colour, outline_width=max(2, height * 0.045))
    if icon:
        inner = height * 0.74
        if layout == "left":
            top = (height - inner) / 2 - height * 0.03
            canvas.icon(icon, (height * 0.16, top, height * 0.16 + inner, top + inner))
        else:
            left, top = (width - inner) / 2, (height - inner) / 2 - height * 0.03
            canvas.icon(icon, (left, top, left + inner, top + inner))
    return canvas.finish()


# A card's strip, where its word stands: this share of its height, at the bottom.
CARD_STRIP = 0.32


def paint_card(canvas, width, height, colour, icon):
    """A catalogue card: a light board with the picture, the word's coloured strip below it."""
    rim = max(2, min(width, height) * 0.035)
    radius = min(width, height) * 0.16
    canvas.rounded((1, 1, width - 1, height - 1), radius, fill=painting.shade(colour, 0.45))
    inner = (1 + rim, 1 + rim, width - 1 - rim, height - 1 - rim)
    canvas.gradient(inner, (255, 250, 235), (235, 225, 200), canvas.rounded_mask(inner, radius - rim))
    strip_top = height * (1 - CARD_STRIP)
    strip = (inner[0], strip_top, inner[2], inner[3])
    mask = canvas.rounded_mask(strip, radius - rim)
    canvas.gradient(strip, painting.shade(colour, 1.2), painting.shade(colour, 0.85), mask)
    canvas.rectangle((inner[0], strip_top, inner[2], strip_top + (radius - rim)), painting.shade(colour, 1.2))
    if icon:
        size = min(inner[2] - inner[0], strip_top - inner[1]) * 0.92
        left, top = (width - size) / 2, inner[1] + (strip_top - inner[1] - size) / 2
        canvas.icon(icon, (left, top, left + size, top + size))


def paint_icon(fail, path, size, icon):
    """An icon alone, on nothing: a mark or a badge."""
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    canvas.icon(icon, (size * 0.04, size * 0.04, size * 0.96, size * 0.96))
    return canvas.finish()


def paint_panel(fail, path, width, height, colour, rim):
    """A dialog's or a page's frame: a light board with a dark rim and a soft top light."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    radius = min(width, height) * 0.12
    canvas.rounded((0, 0, width, height), radius, fill=rim)
    border = max(3, min(width, height) * 0.035)
    inner = (border, border, width - border, height - border)
    canvas.gradient(inner, painting.shade(colour, 1.08), painting.shade(colour, 0.9),
                    canvas.rounded_mask(inner, radius - border))
    return canvas.finish()


def paint_banner(fail, path, width, height, colour):
    """A screen's title ribbon: a plate with folded ends."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    fold = height * 0.5
    dark = painting.shade(colour, 0.6)
    for side in (0, 1):
        x0 = 0 if side == 0 else width - fold * 1.6
        points = [(x0, height * 0.3), (x0 + fold * 1.6, height * 0.3), (x0 + fold * 1.6, height * 0.96),
                  (x0, height * 0.96), (x0 + fold * 0.6 if side == 0 else x0 + fold, height * 0.63)]
        if side == 1:
            points = [(x0, height * 0.3), (width, height * 0.3), (width - fold * 0.6, height * 0.63),
                      (width, height * 0.96), (x0, height * 0.96)]
        canvas.polygon(points, fill=dark)
    canvas.plate((fold * 0.9, 0, width - fold * 0.9, height * 0.86), height * 0.2, colour,
                 outline_width=max(2, height * 0.05))
    return canvas.finish()


# ---- the set a module draws ----

class Faces:
    def __init__(self, cache_name):
        self.cache_name = cache_name
        self.pictures = {}
        self.assets = {}

    def mesh(self, width, height):
        name = "Plate %sx%s" % (number(width), number(height))
        self.assets.setdefault(name, quad_mesh(name, width, height))
        return name

    def texture(self, name, painter, arguments, mipmaps=False):
        """A painted texture's name."""
        file = name.replace(" ", "-").replace(".", "_") + ".png"
        self.pictures[file] = (painter, arguments)
        texture_name = name + " Picture"
        self.assets.setdefault(texture_name, texture(texture_name, file, mipmaps))
        return texture_name

    def picture(self, name, painter, arguments, mipmaps=False, shader=PICTURE_SHADER, pictured=False,
                colour=(255, 255, 255), alpha=1.0):
        """A material showing a painted picture; its name, the pictured prefix first when it says what it does."""
        texture_name = self.texture(name, painter, arguments, mipmaps)
        material = (PICTURED if pictured else "") + name
        self.assets.setdefault(material, picture_material(material, texture_name, shader, colour, alpha))
        return material

    def face(self, width, height, colour="blue", icon=None, layout=None):
        """A button plate of that size in a colour of palette.BUTTONS, with an icon (left of a word,
        at the top of a card, or alone in the middle)."""
        layout = layout or ("centre" if icon else "plain")
        name = "Face %s %sx%s %s %s" % (colour, number(width), number(height), icon or "plain", layout)
        rgb = palette.BUTTONS[colour]
        return self.picture(name, paint_face, (pixels(width), pixels(height), rgb, icon, layout),
                            pictured=bool(icon))

    def icon(self, icon, size_pixels=64):
        """An icon on nothing, as a mark or a badge shows it."""
        return self.picture("Icon %s" % icon, paint_icon, (size_pixels, icon), pictured=True)

    def panel(self, width, height, colour=palette.PANEL, rim=palette.PANEL_RIM):
        name = "Panel %sx%s %s" % (number(width), number(height), "-".join(str(c) for c in colour))
        return self.picture(name, paint_panel, (pixels(width, BOARD_PIXELS_PER_UNIT),
                                                pixels(height, BOARD_PIXELS_PER_UNIT), colour, rim))

    def banner(self, width, height, colour="purple"):
        name = "Banner %sx%s %s" % (number(width), number(height), colour)
        return self.picture(name, paint_banner, (pixels(width), pixels(height), palette.BUTTONS[colour]))

    def add_to(self, content, fail, painters_source=""):
        """Paints what is missing and adds the textures, materials and meshes
        another module has not added yet."""
        folder = painting.painted("KESTROM_GAME_PICTURE_CACHE", "kestrom-game-pictures-" + self.cache_name,
                                  self.pictures, painters_source, fail)
        document = os.path.join(folder, "pictures.json")
        known = {asset.get("name") for _, asset in content.assets if isinstance(asset, dict)}
        for name in sorted(self.assets):
            if name not in known:
                content.assets.append((document, self.assets[name]))


def add_shared(content, document):
    """The two fonts, once."""
    content.assets.extend((document, asset) for asset in font_assets())


# ---- words ----

_MEASURING = {}


def word_width(font, words, fail):
    """The words' width in font sizes (1 is the font's full size, the sprite
    text's characterSize): the face's advances at the font's pixel size."""
    face, size = FONT_FACES[font]
    if font not in _MEASURING:
        path = os.path.join(FONT_FOLDER, face)
        try:
            from PIL import ImageFont
            _MEASURING[font] = ImageFont.truetype(path, size)
        except ImportError as error:
            fail(path, "cannot be measured: python3-pil is missing (%s)" % error)
        except OSError as error:
            fail(path, "cannot be read to measure words (%s)" % error)
    return _MEASURING[font].getlength(words) / float(size)


# A word keeps this share of its quad's smaller side clear of the quad's sides.
WORD_MARGIN = 0.12


def word_margin(size):
    return WORD_MARGIN * min(size)


def fitted(words, size, room, font=FONT):
    """The size (at most size) at which the words take no more than room units."""
    width = word_width(font, words, fail_measuring)
    return min(size, room / width) if width else size


def fail_measuring(where, problem):
    raise RuntimeError("%s: %s" % (where, problem))


# ---- buttons ----

def button(faces, name, script, position, size, word=None, icon=None, colour="blue", fields=None, word_size=None,
           layout=None, word_colour=palette.TEXT, scale=1.0, mesh=None):
    """A button of that size (units) with its word and icon: the plate is the
    hit area; the word stands in front of it, beside the icon or below it.
    With scale, the plate is mesh (of size / scale) scaled so, and the word
    keeps its size in the view."""
    width, height = size
    layout = layout or ("left" if icon and word else ("centre" if icon else "plain"))
    mesh_width, mesh_height = width / scale, height / scale
    made = {"name": name, "position": list(position), "layer": "$MenuLayerName", "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": mesh or faces.mesh(mesh_width, mesh_height)}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [
            {"asset": faces.face(width, height, colour, icon, layout)}]}}]}
    if script:
        made["components"].append({"script": script, "fields": fields or {}})
    if scale != 1.0:
        made["scale"] = [scale, scale, 1]
    if word:
        made["children"] = [word_text(word, size, layout, word_size, word_colour, scale)]
    return made


def on_layer(entry, layer):
    """The entry and all under it on the layer."""
    entry["layer"] = layer
    for child in entry.get("children", []):
        on_layer(child, layer)
    return entry


def word_place(size, layout):
    """Where a button's word stands in it: (x, y) from its middle."""
    width, height = size
    if layout == "left":
        return (height * 0.45, -height * 0.03)
    if layout == "top":
        return (0, -height * (0.5 - CARD_STRIP / 2) - height * 0.01)
    return (0, -height * 0.03)


def word_text(word, size, layout, word_size, colour, scale):
    width, height = size
    chosen = word_size or min(0.85, height * (CARD_STRIP * 0.62 if layout == "top" else 0.4))
    chosen = fitted(word, chosen, word_room(size, layout) * 0.98)
    x, y = word_place(size, layout)
    return text("Word", word, chosen / scale, (x / scale, y / scale, WORD_DEPTH / scale), colour=colour)


def word_room(size, layout):
    """The width a button's word may take, in units: its quad's less the
    margins, and less the icon beside it."""
    width, height = size
    margin = word_margin(size)
    if layout == "left":
        return width - height * 0.9 - 2 * margin
    return width - 2 * margin

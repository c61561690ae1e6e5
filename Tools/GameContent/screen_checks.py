"""What a player touches and sees, checked on each level as it is written.

A level's screen is what its own cameras draw: orthographic, looking along
+z, at the game's 1.5 aspect (its cameras' views are fitted to it). On
every level the content refuses, naming the level and the object:

  - two live hit areas that overlap: the renderers of two buttons (objects
    with a script derived from MenuActionBase or PromoTapTarget), both
    active as the level loads and both shown for one value of the display
    option (an OptionVisibility keeps an object for one value only),
    unless one is under the other, as a button holds its own parts;
  - a text (a SpriteText) or a button whose centre an opaque quad hides in
    its camera's view: a quad of a camera drawn later (a higher depth), or
    of the same camera and no farther from it;
  - a text or a button on a layer that none of its level's cameras draws,
    and any renderer in one of their views on such a layer;
  - a live button that says nothing: without a word (a text under it) and
    without a picture that says what it does (a material named
    ui_content.PICTURED first);
  - a text drawn smaller than ui_content.LEAST_TEXT_PIXELS pixels high on
    the 960 x 640 view (its font's full size, through the camera that
    draws it);
  - a word wider than the quad it stands on (a text whose parent shows a
    quad), measured with its font's face;
  - a text the game's scripts set from its tables (content.runtime_texts:
    each text object's path and room) that leaves its room under the
    display option's value it is shown for, each of them measured;

and, over the whole content, a prefab that no level places and that the
settings' "codePrefabs" do not list as made only by scripts.

Not judged: the objects kept across level loads (they are drawn by the
screens to come) and everything under them, the loading cover (the
loading root, which the arriving screen removes), and what lies outside
every camera's view (templates kept far off). A level without a camera is
drawn by the cameras of the levels loaded with it; only its hit areas are
judged. Quads are opaque when their shader blends nothing.
"""

import os
import re

import game_scripts
import ui_content

ASPECT = 1.5
VIEW_HEIGHT_PIXELS = 640
HIT_AREA_ROOTS = ("MenuActionBase", "PromoTapTarget")
TEXT_SCRIPT = "SpriteText"
OPTION_SCRIPT = "OptionVisibility"
OPTION_VALUES = (0, 1)
ALL_LAYERS = 0xFFFFFFFF
BLENDING = re.compile(r"^\s*Blend\s+(?!Off\b)", re.MULTILINE)


# ---- the shared assets: which material is opaque, how large each mesh is ----

class AssetFacts:
    def __init__(self, assets, read_text):
        shaders = {}
        for made in assets.objects:
            if made.get("class") == "Shader":
                script = made.get("fields", {}).get("m_Script", {})
                source = assets.files.get(script.get("file")) if isinstance(script, dict) else None
                shaders[made["name"]] = source is not None and not BLENDING.search(read_text(source))
        self.opaque = {}
        self.extents = {}
        for made in assets.objects:
            if made.get("class") == "Material":
                self.opaque[made["name"]] = shaders.get(made.get("fields", {}).get("m_Shader"), False)
            elif made.get("class") == "Mesh" and isinstance(made.get("build"), dict):
                vertices = made["build"].get("vertices", [])
                if vertices:
                    self.extents[made["name"]] = (
                        [min(v[axis] for v in vertices) for axis in "xyz"],
                        [max(v[axis] for v in vertices) for axis in "xyz"])


def asset_name(reference):
    """The shared asset a field names, before or after references are resolved."""
    if isinstance(reference, dict):
        return reference.get("asset") or reference.get("object")
    return None


# ---- transforms ----

def rotation_matrix(q):
    x, y, z, w = (q.get(axis, 0.0) for axis in "xyzw")
    return [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
            [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
            [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]


def local_matrix(fields):
    """The transform's local matrix as (3 x 3 linear part, translation)."""
    position = fields.get("m_LocalPosition", {})
    scale = fields.get("m_LocalScale", {})
    rotation = rotation_matrix(fields.get("m_LocalRotation", {"w": 1.0}))
    linear = [[rotation[row][column] * scale.get("xyz"[column], 1.0) for column in range(3)] for row in range(3)]
    return linear, [position.get(axis, 0.0) for axis in "xyz"]


def compose(parent, child):
    (a, t), (b, u) = parent, child
    linear = [[sum(a[row][k] * b[k][column] for k in range(3)) for column in range(3)] for row in range(3)]
    return linear, [sum(a[row][k] * u[k] for k in range(3)) + t[row] for row in range(3)]


def apply(matrix, point):
    linear, translation = matrix
    return [sum(linear[row][k] * point[k] for k in range(3)) + translation[row] for row in range(3)]


# ---- one level as written ----

class Placed:
    """A game object of a level: its path, layer, world matrix, whether it
    and all above it are active, and its components by class or script."""

    def __init__(self, path, game_object, transform):
        self.path = path
        self.layer = game_object["fields"].get("m_Layer", 0)
        self.active_self = bool(game_object["fields"].get("m_IsActive", True))
        self.transform = transform
        self.parent = None
        self.components = {}
        self.active = self.active_self
        self.world = None
        self.options = set(OPTION_VALUES)

    def above(self):
        """Itself and every object above it, nearest first."""
        node = self
        while node is not None:
            yield node
            node = node.parent

    def is_under(self, other):
        return other in self.above()


class Level:
    def __init__(self, level, document, writer, facts):
        self.level = level
        self.where = "%s: level \"%s\"" % (document, level)
        self.facts = facts
        by_name = {made["name"]: made for made in writer.objects}
        self.objects = []
        placed = {}
        for path, record in writer.paths.items():
            node = Placed(path, by_name[record["object"]], by_name[record["components"]["Transform"]]["fields"])
            for key, component in record["components"].items():
                node.components[key] = by_name[component].get("fields", {})
            placed[by_name[record["components"]["Transform"]]["name"]] = node
            self.objects.append(node)
        for node in self.objects:
            father = node.transform.get("m_Father")
            node.parent = placed.get(father) if father else None
        for node in self.objects:
            self.settle(node)
        self.cameras = [Camera(node, node.components["Camera"]) for node in self.objects if "Camera" in node.components]

    def settle(self, node):
        if node.world is not None:
            return
        own = local_matrix(node.transform)
        if node.parent is None:
            node.world = own
        else:
            self.settle(node.parent)
            node.world = compose(node.parent.world, own)
            node.active = node.active_self and node.parent.active
            node.options = set(node.parent.options)
        option = node.components.get(OPTION_SCRIPT)
        if option is not None:
            node.options &= {option.get("requiredValue", 0)}

    def where_of(self, node):
        return "%s, %s" % (self.where, node.path)

    # ---- what an object shows ----

    def material(self, node):
        renderer = node.components.get("MeshRenderer")
        materials = renderer.get("m_Materials", []) if renderer else []
        return asset_name(materials[0]) if materials else None

    def bounds(self, node):
        """The world box of the object's quad, or None without a mesh of known size."""
        mesh = asset_name(node.components.get("MeshFilter", {}).get("m_Mesh"))
        if "MeshRenderer" not in node.components or mesh not in self.facts.extents:
            return None
        low, high = self.facts.extents[mesh]
        corners = [apply(node.world, [x, y, z]) for x in (low[0], high[0]) for y in (low[1], high[1])
                   for z in (low[2], high[2])]
        return ([min(c[axis] for c in corners) for axis in range(3)],
                [max(c[axis] for c in corners) for axis in range(3)])

    @staticmethod
    def text_size(node, axis):
        """The world length of a text's font size along x (0) or y (1): its size times what its transform makes of a unit."""
        size = node.components[TEXT_SCRIPT].get("characterSize", 1.0)
        linear = node.world[0]
        return size * (sum(linear[row][axis] ** 2 for row in range(3)) ** 0.5)

    def is_opaque(self, node):
        renderer = node.components.get("MeshRenderer")
        return (renderer is not None and renderer.get("m_Enabled", True) and
                self.facts.opaque.get(self.material(node), False))


class Camera:
    def __init__(self, node, fields):
        self.node = node
        self.mask = fields.get("m_CullingMask", {}).get("m_Bits", ALL_LAYERS)
        self.orthographic = bool(fields.get("orthographic", False))
        self.size = fields.get("orthographic size", 100.0)
        self.near = fields.get("near clip plane", 0.3)
        self.far = fields.get("far clip plane", 1000.0)
        self.depth = fields.get("m_Depth", 0)
        self.position = apply(node.world, [0.0, 0.0, 0.0])

    def draws(self, layer):
        return bool(self.mask & (1 << layer))

    def viewport(self, point):
        """The point's place in the view, -1..1 across each way, or None outside its depth range."""
        if not self.orthographic:
            return None
        depth = point[2] - self.position[2]
        if not self.near <= depth <= self.far:
            return None
        return ((point[0] - self.position[0]) / (self.size * ASPECT), (point[1] - self.position[1]) / self.size)

    def sees(self, point):
        place = self.viewport(point)
        return place is not None and abs(place[0]) < 1 and abs(place[1]) < 1


def centre(box):
    return [(box[0][axis] + box[1][axis]) / 2 for axis in range(3)]


def overlap(first, second):
    return all(first[0][axis] < second[1][axis] and second[0][axis] < first[1][axis] for axis in range(2))


# ---- the checks ----

class HitArea:
    """A live button of a level: its path, its script, its centre in the view
    (-1..1 each way, y up) and half its size in the same units, and the
    script of the panel that slides it in (None when the level shows it as
    it loads)."""

    def __init__(self, path, script, place, half, panel):
        self.path = path
        self.script = script
        self.place = place
        self.half = half
        self.panel = panel


class ScreenChecks:
    def __init__(self, content, names, assets, read_text, fail):
        self.names = names
        self.fail = fail
        self.facts = AssetFacts(assets, read_text)
        self.hit_scripts = set()
        for root in HIT_AREA_ROOTS:
            self.hit_scripts |= game_scripts.derived_classes(root, fail)
        self.kept = game_scripts.kept_classes(fail)
        self.scripts = game_scripts.derived_classes("MonoBehaviour", fail)
        self.content = content
        # Level -> [HitArea], for the plays that press every button.
        self.hit_areas = {}

    def check_level(self, level, writer):
        document = self.content.levels[level][0]
        screen = Level(level, document, writer, self.facts)
        judged = [node for node in screen.objects if not self.left_alone(node)]
        buttons = [node for node in judged if self.hit_scripts & set(node.components)]
        texts = [node for node in judged if TEXT_SCRIPT in node.components]
        self.check_hit_areas(screen, buttons)
        self.check_said(screen, buttons, texts)
        self.check_fit(screen, texts)
        self.check_runtime_texts(screen, texts)
        if screen.cameras:
            self.hit_areas[level] = self.hit_areas_of(screen, buttons)
            self.check_layers(screen, judged, buttons + texts)
            self.check_covered(screen, judged, buttons, texts)
            self.check_text_sizes(screen, texts)

    def left_alone(self, node):
        """Kept across loads, or the loading cover."""
        for above in node.above():
            if self.kept & set(above.components) or above.path.split("/")[-1] == self.names["LoadingRoot"]:
                return True
        return False

    def hit_areas_of(self, screen, buttons):
        """Every live button where a finger presses it, once per place (a
        button and its twin for the display option's other value, or an
        on and off switch, share one). A button out of every view is taken
        where it shows once its panel (the nearest object above it that
        carries a script and is no button) slides to the middle of the view."""
        found, places = [], set()
        for node in buttons:
            if not node.active or not node.options:
                continue
            box = screen.bounds(node)
            point = centre(box) if box is not None else apply(node.world, [0.0, 0.0, 0.0])
            cameras = [camera for camera in screen.cameras if camera.draws(node.layer) and camera.orthographic]
            if not cameras:
                continue
            seeing = [camera for camera in cameras if camera.sees(point)]
            panel = None
            if not seeing:
                panel = next((above for above in node.above() if above is not node and
                              (set(above.components) & self.scripts) - self.hit_scripts), None)
                if panel is None:
                    continue
                rest = apply(panel.world, [0.0, 0.0, 0.0])
                point = [point[0] + cameras[0].position[0] - rest[0], point[1] + cameras[0].position[1] - rest[1],
                         point[2]]
            place = cameras[0].viewport(point)
            if place is None or abs(place[0]) >= 1 or abs(place[1]) >= 1:
                continue
            key = (round(place[0], 3), round(place[1], 3))
            if key in places:
                continue
            places.add(key)
            scripts = sorted(self.hit_scripts & set(node.components))
            holder = sorted((set(panel.components) & self.scripts) - self.hit_scripts)[0] if panel else None
            half = ((box[1][0] - box[0][0]) / (2.0 * cameras[0].size * ASPECT),
                    (box[1][1] - box[0][1]) / (2.0 * cameras[0].size)) if box is not None else (0.0, 0.0)
            found.append(HitArea(node.path, scripts[0], place, half, holder))
        return found

    def check_hit_areas(self, screen, buttons):
        live = [(node, screen.bounds(node)) for node in buttons if node.active and node.options]
        for index, (first, first_box) in enumerate(live):
            for second, second_box in live[index + 1:]:
                if first_box is None or second_box is None or not first.options & second.options:
                    continue
                if first.is_under(second) or second.is_under(first) or not overlap(first_box, second_box):
                    continue
                self.fail(screen.where_of(second), "its hit area overlaps the one of \"%s\": one touch would press "
                          "both" % first.path)

    def check_layers(self, screen, judged, seen):
        for node in judged:
            if any(camera.draws(node.layer) for camera in screen.cameras):
                continue
            box = screen.bounds(node)
            point = centre(box) if box is not None else apply(node.world, [0.0, 0.0, 0.0])
            shown = "MeshRenderer" in node.components and any(camera.sees(point) for camera in screen.cameras)
            if node in seen or shown:
                self.fail(screen.where_of(node), "stands on layer %d, which no camera of the level draws" % node.layer)

    def check_covered(self, screen, judged, buttons, texts):
        covers = [(node, screen.bounds(node)) for node in judged if node.active and screen.is_opaque(node)]
        for node in buttons + texts:
            if not node.active or not node.options:
                continue
            box = screen.bounds(node)
            point = centre(box) if box is not None else apply(node.world, [0.0, 0.0, 0.0])
            drawers = [camera for camera in screen.cameras if camera.draws(node.layer)]
            seeing = [camera for camera in drawers if camera.sees(point)]
            for camera in seeing:
                self.check_cover(screen, node, point, camera, covers)
            # Out of every view: a template that scripts copy into the view,
            # judged where a copy would stand, in the middle at its depth.
            for camera in drawers if not seeing else []:
                copied = [camera.position[0], camera.position[1], point[2]]
                if camera.sees(copied):
                    self.check_cover(screen, node, copied, camera, covers)

    def check_cover(self, screen, node, point, camera, covers):
        place = camera.viewport(point)
        for cover, box in covers:
            if box is None or cover.is_under(node) or not cover.options & node.options:
                continue
            for drawer in screen.cameras:
                if not drawer.draws(cover.layer) or not self.draws_over(drawer, camera, centre(box), point):
                    continue
                low, high = drawer.viewport(box[0]), drawer.viewport(box[1])
                if low is None or high is None:
                    continue
                if low[0] < place[0] < high[0] and low[1] < place[1] < high[1]:
                    self.fail(screen.where_of(node), "is hidden behind the opaque quad \"%s\" in the view of \"%s\""
                              % (cover.path, drawer.node.path))

    @staticmethod
    def draws_over(drawer, camera, cover_point, point):
        """Whether what drawer draws at cover_point hides what camera draws at point."""
        if drawer is camera:
            return cover_point[2] <= point[2]
        return drawer.depth > camera.depth

    def check_said(self, screen, buttons, texts):
        """A live button shows a picture that says what it does, or a word under it."""
        worded = set()
        for text in texts:
            if text.active and text.components[TEXT_SCRIPT].get("text"):
                worded |= set(text.above())
        for node in buttons:
            if not node.active or not node.options or node in worded:
                continue
            if (screen.material(node) or "").startswith(ui_content.PICTURED):
                continue
            self.fail(screen.where_of(node), "a button that says nothing: no word under it and no picture of "
                      "what it does (a material named \"%s...\")" % ui_content.PICTURED)

    def check_text_sizes(self, screen, texts):
        for node in texts:
            height = screen.text_size(node, 1)
            point = apply(node.world, [0.0, 0.0, 0.0])
            drawers = [camera for camera in screen.cameras if camera.draws(node.layer) and camera.orthographic]
            seeing = [camera for camera in drawers if camera.sees(point)] or drawers
            for camera in seeing:
                pixels = height * VIEW_HEIGHT_PIXELS / (2.0 * camera.size)
                if pixels + 1e-6 < ui_content.LEAST_TEXT_PIXELS:
                    self.fail(screen.where_of(node), "a text %.1f pixels high on the 960 x 640 view of \"%s\", below "
                              "the %d that read at a glance" % (pixels, camera.node.path, ui_content.LEAST_TEXT_PIXELS))

    def check_fit(self, screen, texts):
        """A word on a quad keeps inside the quad, clear of its sides."""
        for node in texts:
            fields = node.components[TEXT_SCRIPT]
            words = fields.get("text")
            plate = screen.bounds(node.parent) if node.parent is not None else None
            if not words or plate is None or fields.get("maxWidth", 0) > 0:
                continue
            font = asset_name(fields.get("fontAsset"))
            if font not in ui_content.FONT_FACES:
                continue
            width = ui_content.word_width(font, words, self.fail) * screen.text_size(node, 0)
            x = apply(node.world, [0.0, 0.0, 0.0])[0]
            anchor = fields.get("anchor", 0)
            left = x - (0 if anchor in (0, 3, 6) else (width if anchor in (2, 5, 8) else width / 2.0))
            margin = ui_content.word_margin((plate[1][0] - plate[0][0], plate[1][1] - plate[0][1]))
            if left < plate[0][0] + margin - 1e-6 or left + width > plate[1][0] - margin + 1e-6:
                self.fail(screen.where_of(node), "the words \"%s\" (%.2f units wide) do not fit on \"%s\" (%.2f "
                          "wide, less its sides)" % (words, width, node.parent.path, plate[1][0] - plate[0][0]))

    def check_runtime_texts(self, screen, texts):
        """Every text a script may set on a text object stays within its room."""
        for node in texts:
            for made in self.content.runtime_texts:
                if node.path == made.path or node.path.endswith("/" + made.path):
                    self.check_runtime_text(screen, node, made)

    def check_runtime_text(self, screen, node, made):
        fields = node.components[TEXT_SCRIPT]
        font = asset_name(fields.get("fontAsset"))
        if font not in ui_content.FONT_FACES:
            self.fail(screen.where_of(node), "its texts are set at run time, in a font that cannot be measured")
        parent = node.parent.world if node.parent is not None else ([[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0])
        left, right = (apply(parent, [x, 0.0, 0.0])[0] for x in (made.left, made.right))
        x = apply(node.world, [0.0, 0.0, 0.0])[0]
        anchor = fields.get("anchor", 0)
        for option in sorted(node.options & set(made.texts)):
            for words in made.texts[option]:
                width = ui_content.word_width(font, words, self.fail) * screen.text_size(node, 0)
                start = x - (0 if anchor in (0, 3, 6) else (width if anchor in (2, 5, 8) else width / 2.0))
                if start < left - 1e-6 or start + width > right + 1e-6:
                    self.fail(screen.where_of(node), "the game sets \"%s\" here under the display option's value "
                              "%d: %.2f units wide from x %.2f, out of its room from %.2f to %.2f" %
                              (words, option, width, start, left, right))

    def check_placed_prefabs(self, used):
        listed = set(self.content.settings.get("codePrefabs", []))
        for name in sorted(set(self.content.prefabs) - used - listed):
            self.fail("%s: prefab \"%s\"" % (self.content.prefabs[name][0], name),
                      "no level places it and settings.codePrefabs does not list it as made only by scripts")



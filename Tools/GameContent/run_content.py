"""The run's content: the four play levels and the pieces the lanes place.

The game level ("$GameLevel") holds the level start, the run controller
and statistics, the music, cues and sound bank, the play camera, the three launchers at x -12 on a fixed
start ground (the lanes wait for the run), the model spawner at (0, 1, 0)
with the six body models and five world markers, its own loading screen,
the world transition on start and the body marker. The HUD level
("$SecondPlayLevel") holds the off-screen height indicator; each world
level its own sky colour (a quad that follows the camera behind
everything), a backdrop, a depth follower and a music trigger; the lanes level
("$FourthPlayLevel") the five lanes with their prefabs.

A level keeps its prefabs inactive (the pools and the spawner wake their
copies). The strikers by kind: 0 a pad, 1 a kicker, 2 a catcher, 3 a
bounce item, drifting 4 and 5 pads, 6 a bounce item; the ground tile is
100 x 4 x 4 with its top at y 0; three ink pieces carry ink drops; the
power-ups are 0-4; decoration is a spinner, a random child and a floating
marker.

At 80 units a second the body moves 1.6 a fixed step without continuous
collision, so check_pieces refuses a piece whose trigger is 1.6 wide or
less in x, a ground whose collider is less than 3 thick, or a collider
that does not reach across z = 0.

add_to(content, names, fail) checks every piece and adds the levels (to a
level another document or module made, its objects are appended).
"""

import character_content
import menu_content
import painting
import palette
import ui_content
import world_art
from effects_content import add_to_level

# The levels a world transition loads, as GameNames constants.
GAME_LEVEL = "GameLevel"
HUD_LEVEL = "SecondPlayLevel"
LANES_LEVEL = "FourthPlayLevel"
WORLD_COUNT = 5
# The world levels' names, as GameNames.WorldLevels lists them.
WORLD_LEVEL = "World %d"
BODY_MODELS = character_content.BODY_MODELS
LAUNCHER_KINDS = "ADL"
# The fastest the body flies, in units a fixed step.
STEP_TRAVEL = 1.6
THINNEST_GROUND = 3.0


def quad(name, material, position=(0, 0, 0), scale=(1, 1, 1), mesh="MenuQuad"):
    """A picture on a quad in the play."""
    return {"name": name, "position": list(position), "scale": list(scale), "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": mesh}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material}]}}]}


class Pictures:
    """The run's pictures as blended materials, painted once (world_art)."""

    def __init__(self):
        self.faces = ui_content.Faces("run")

    def __call__(self, name, painter, *arguments):
        return self.faces.picture(name, painter, arguments, mipmaps=True, shader="TexturedQuadShader")

    def tiled(self, name, width, height, repeats):
        """A mesh of the size whose texture repeats across it."""
        mesh = "%s Mesh" % name
        made = ui_content.quad_mesh(mesh, width, height)
        made["build"]["uv"] = [{"x": 0, "y": 0}, {"x": repeats, "y": 0}, {"x": repeats, "y": 1}, {"x": 0, "y": 1}]
        self.faces.assets.setdefault(mesh, made)
        return mesh

    def repeating(self, name, painter, *arguments):
        """A picture that repeats along a tiled mesh."""
        material = self(name, painter, *arguments)
        texture = self.faces.assets[name + " Picture"]
        texture["fields"]["m_TextureSettings"]["m_WrapMode"] = 0
        return material


def box(size, center=(0, 0, 0), trigger=False):
    return {"class": "BoxCollider", "fields": {"m_Size": xyz(size), "m_Center": xyz(center), "m_IsTrigger": trigger}}


def sphere(radius, trigger=True):
    return {"class": "SphereCollider", "fields": {"m_Radius": radius, "m_IsTrigger": trigger}}


def xyz(values):
    return {"x": values[0], "y": values[1], "z": values[2]}


def inactive(entry):
    """The prefab and every object under it start inactive."""
    entry = dict(entry)
    entry["active"] = False
    entry["children"] = [inactive(child) for child in entry.get("children", [])]
    return entry


def inactive_root(entry):
    """Only the prefab's root starts inactive: a copy made by Instantiate
    wakes before its children are activated, and finds its parts by name."""
    return dict(entry, active=False)


# ---- the pieces ----

def character_m(name, components, children=()):
    """Kind M (the striker and catcher) with the piece's own parts added."""
    made = character_content.character("M")
    made["name"] = name
    made["position"] = [0, 1, 0]
    made["components"] = made["components"] + components
    made["children"] = made["children"] + list(children)
    return made


def striker(pictures, kind, lane):
    name = "Striker %d" % kind
    piece = {"script": "StrikerPiece", "fields": {"kind": kind}}
    if kind in (0, 4, 5):
        pad = pictures("Launch Pad", world_art.paint_pad, 160, 48)
        return {"name": name, "components": [box((4, 1, 4), trigger=True), {"script": "LaunchPad"}, piece],
                "children": [quad("Pad", pad, (0, 0.1, 0), (4.4, 1.3, 1))]}
    if kind in (3, 6):
        ball = pictures("Bumper", world_art.paint_bumper, 96)
        return {"name": name, "components": [sphere(1.5), {"script": "BounceItem"}, piece],
                "children": [quad("Item", ball, (0, 0, 0), (2.6, 2.6, 1))]}
    if kind == 1:
        return character_m(name, [box((3, 3, 4), trigger=True), {"script": "KickTrigger"}, piece])
    indicators = {"indicators": ["@%s/%s/Indicator#MeshRenderer" % (lane, name)], "showIndicatorsAtRest": True}
    target = pictures("Catch Target", world_art.paint_target, 64)
    return character_m(name, [{"script": "Catcher", "fields": indicators}, piece], [
        {"name": "$CatcherHand", "position": [0, 1.5, 0], "components": [{"script": "CatchSensor"}]},
        quad("Indicator", target, (0, 3.0, -0.1), (1.4, 1.4, 1)),
    ])


def ground_tile(pictures):
    soil = pictures.repeating("Soil", world_art.paint_soil, 64, 64)
    return {"name": "Ground Tile", "components": [{"script": "GroundPiece"}], "children": [
        dict(quad("Ground", soil, (0, -2, 0), mesh=pictures.tiled("Ground Tile", 100, 4, 25)), tag="$GroundTag",
             components=quad("Ground", soil, mesh=pictures.tiled("Ground Tile", 100, 4, 25))["components"] +
             [{"class": "BoxCollider", "fields": {"m_Size": xyz((100, 4, 4)), "m_Center": xyz((0, 0, 0)),
                                                  "m_IsTrigger": False}}]),
    ]}


def ink_piece(pictures, index, drops):
    drop = "Pictured Icon ink"
    children = [{"name": "Drop %d" % i, "position": [3 * i, 0, 0], "components": [{"script": "InkDrop"}],
                 "children": [quad("Sprite", drop, (0, 0, 0), (1.2, 1.2, 1))]} for i in range(drops)]
    span = pictures("Ink Span", world_art.paint_span, 96, 8)
    children.append(quad("Span", span, (1.5 * (drops - 1), 0, 0.5), (3 * drops, 0.2, 1)))
    return {"name": "Ink %d" % index, "components": [{"script": "InkPiece"}], "children": children}


def power_up(pictures, power):
    icon, colour = world_art.POWER_UPS[power]
    orb = pictures("Power %d" % power, world_art.paint_orb, 96, icon, colour)
    return {"name": "Power %d" % power, "components": [
        sphere(1.2), {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "MenuQuad"}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": orb}]}},
        {"script": "PowerUpPiece", "fields": {"power": power}}], "scale": [2.2, 2.2, 1]}


def decor_pieces(pictures):
    blade = pictures("Blade", world_art.paint_blade, 32, 128)
    bush = pictures("Bush", world_art.paint_bush, 64)
    balloon = pictures("Balloon", world_art.paint_balloon, 48, 96)
    return [
        {"name": "Spinner", "components": [{"script": "Spinner"}, {"script": "DecorPiece"}],
         "children": [quad("Blade", blade, (0, 2, 0), (1.0, 4, 1))]},
        {"name": "Random Child", "components": [{"script": "RandomChildActivator"}, {"script": "DecorPiece"}],
         "children": [quad("Bush %d" % i, bush, (0, 0.5 * (i + 1), 0), (1 + i, 1 + i, 1)) for i in range(3)]},
        {"name": "Marker", "components": [{"script": "FloatingMarker"}, {"script": "DecorPiece"}],
         "children": [quad("Sprite", balloon, (0, 3, 0), (1.0, 2.0, 1))]},
    ]


# The lanes, each with its prefabs under it (kept inactive).
LANES = [
    ("StrikerLaneObject", "StrikerLane", lambda art, lane: [striker(art, kind, lane) for kind in range(7)]),
    ("GroundLaneObject", "GroundLane", lambda art, lane: [ground_tile(art)]),
    ("InkLaneObject", "InkLane", lambda art, lane: [ink_piece(art, 0, 3), ink_piece(art, 1, 5),
                                                    ink_piece(art, 2, 7)]),
    ("PowerUpLaneObject", "PowerUpLane", lambda art, lane: [power_up(art, power) for power in range(5)]),
    ("DecorLaneObject", "DecorLane", lambda art, lane: decor_pieces(art)),
]


def lanes_level(pictures, names):
    made = []
    for constant, script, pieces in LANES:
        lane = names[constant]
        prefabs = [inactive(piece) for piece in pieces(pictures, lane)]
        made.append({"name": lane, "components": [
            {"script": script, "fields": {"prefabs": ["@%s/%s#Transform" % (lane, piece["name"]) for piece in prefabs]}}],
            "children": prefabs})
    return made


# ---- the game level, the HUD and the worlds ----

def game_level(pictures, names):
    models = [inactive_root({"name": "Model %s" % kind, "prefab": character_content.prefab_name(kind)})
              for kind in BODY_MODELS]
    flag = pictures("Flag", world_art.paint_flag, 64)
    worlds = [inactive_root({"name": "World Marker %d" % index, "children": [quad("Flag", flag, (0, 0, 0))]})
              for index in range(WORLD_COUNT)]
    launchers = [{"name": "$Launcher%d" % number, "prefab": character_content.prefab_name(kind),
                  "position": [-12, 0, 0]} for number, kind in enumerate(LAUNCHER_KINDS)]
    deck = pictures.repeating("Launch Deck", world_art.paint_planks, 128, 64)
    arrow = pictures("Arrow", world_art.paint_arrow, 48)
    return [
        {"name": "Level Start", "components": [{"script": "LevelStart"}]},
        {"name": "Run Controller", "components": [{"script": "RunController"}]},
        {"name": "Run Stats", "components": [{"script": "RunStats"}]},
        {"name": "PlayCamera", "prefab": "PlayCamera"},
        # Loading the game level replaces the loading level's screen: this one
        # covers the view until the level start removes it as play begins.
        menu_content.loading_level(names)[0], menu_content.loading_dots(names),
        {"name": "World Transition", "components": [{"script": "WorldTransitionOnStart"}]},
        {"name": "Start Ground", "tag": "$GroundTag", "position": [-10, -2, 1],
         "components": [box((60, 4, 4))],
         "children": [quad("Sprite", deck, (0, 0, -1), mesh=pictures.tiled("Launch Deck", 60, 4, 15))]},
        # Where the run starts, above the launchers: the camera leaves it behind after the kick.
        ui_content.text("Hint", HINT, 1.4, HINT_PLACE, colour=palette.TEXT, layer=None),
        # The spawner's templates, far below the play: a level keeps only their
        # roots inactive, and their parts would show.
        {"name": "Prefabs", "position": [0, -1000, 0], "children": models + worlds},
        {"name": "Model Spawner", "position": [0, 1, 0], "components": [{"script": "SelectedModelSpawner", "fields": {
            "models": ["@Prefabs/%s" % model["name"] for model in models],
            "worlds": ["@Prefabs/%s" % world["name"] for world in worlds]}}]},
        {"name": "GameAudio", "prefab": "GameAudio"},
        {"name": "SoundCues", "prefab": "SoundCues"},
        {"name": "SoundBank", "prefab": "SoundBank"},
        {"name": "Body Marker", "components": [{"script": "BodyMarker"}],
         "children": [quad("Sprite", arrow, (0, 0, 0), (1.2, 1.2, 1))]},
    ] + launchers


HINT = "Tap to kick off!"
HINT_PLACE = (-6, 8, 0)


def hud_level(pictures):
    """How far above the view the body flies: an arrow and the height, under
    the top strip of the HUD's view; the marker that follows the body has
    nothing to show."""
    arrow = pictures("Arrow", world_art.paint_arrow, 48)
    height = ui_content.text("$HeightTextChild", "", 1.0, (0.9, 0, 0), anchor=3, alignment=0)
    return [{"name": "Height Indicator", "position": [0, 6.6, 5], "layer": "$MenuLayerName", "components": [
        {"script": "OffscreenHeightIndicator", "fields": {"marker": "@Height Indicator/Tracker#Transform"}}],
        "children": [height, dict(quad("Arrow", arrow, (0, 0, 0), (1.3, 1.3, 1)), layer="$MenuLayerName"),
                     {"name": "Tracker", "layer": "$MenuLayerName"}]}]


# Each world's sky, behind everything the play camera draws; GameNames.WorldLevels' order:
# the flat colour of its upper part, where the view looks.
WORLD_SKIES = [tuple(c / 255.0 for c in world["sky"]) for world in palette.WORLDS]
# Wider and taller than the widest view the follow camera zooms out to (48 x 72),
# around the ground line it keeps at the view's bottom; behind the depth layer.
SKY_SCALE = [160, 200, 1]
SKY_PLACE = (0, 60, 5)
# The world's own ground, in front of the lanes' tiles (z 1) and behind the
# pieces and the launch deck (z 0): from the ground line down; it follows
# the camera with the sky, level along x, so it needs no seams.
GROUND_SIZE = (160, 14)
GROUND_Z = 0.6
GROUND_LIP = 0.05
# The far land along the view's bottom, and the drifting clouds' size.
HILLS_SIZE = (96, 14)
HILLS_PLACE = (0, 5.5, 40)
CLOUD_SIZE = (4, 2)


def world_level(pictures, index):
    sky = quad("Fill", pictures("Sky %d" % index, world_art.paint_sky, index, 256), SKY_PLACE, SKY_SCALE)
    # The sky's follower stands at z 40: the ground is its child, brought forward.
    ground = quad("Ground", pictures("Ground %d" % index, world_art.paint_ground, index, 128, GROUND_LIP),
                  (0, -GROUND_SIZE[1] / 2.0, GROUND_Z - 40), GROUND_SIZE + (1,))
    hills = quad("Layer", pictures("Hills %d" % index, world_art.paint_hills, index, 512, 96), scale=HILLS_SIZE + (1,))
    cloud = quad("$BackdropSprite", pictures("Cloud %d" % index, world_art.paint_cloud, index, 96, 48),
                 scale=CLOUD_SIZE + (1,))
    return [
        {"name": "Sky", "components": [{"script": "CameraDepthFollower"}], "children": [sky, ground]},
        {"name": "Backdrop", "position": [0, 6 + index, 30], "components": [{"script": "DriftingBackdrop"}],
         "children": [cloud]},
        {"name": "Depth Follower", "position": list(HILLS_PLACE), "components": [{"script": "CameraDepthFollower"}],
         "children": [hills]},
        {"name": "Music", "prefab": "MusicTrigger", "set": {"MusicTrigger": {"track": index % 2}}},
    ]


# ---- what fast flight needs of the pieces ----

def collider_components(entry):
    return [c for c in entry.get("components", []) if isinstance(c, dict) and c.get("class") in
            ("BoxCollider", "SphereCollider")]


def scaled_extent(component, scale, axis):
    fields = component.get("fields", {})
    if component["class"] == "SphereCollider":
        return 2 * fields.get("m_Radius", 0.5) * max(abs(s) for s in scale)
    return fields.get("m_Size", {}).get("xyz"[axis], 1) * abs(scale[axis])


def check_entry(where, entry, fail, depth_z=0.0, scale=(1, 1, 1), ground=False):
    scale = [a * b for a, b in zip(scale, entry.get("scale", [1, 1, 1]))]
    z = depth_z + entry.get("position", [0, 0, 0])[2]
    for component in collider_components(entry):
        fields = component.get("fields", {})
        centre_z = z + fields.get("m_Center", {}).get("z", 0) * scale[2]
        half_depth = scaled_extent(component, scale, 2) / 2
        if abs(centre_z) > half_depth:
            fail(where, "a collider of \"%s\" does not reach across z = 0" % entry["name"])
        if fields.get("m_IsTrigger") and scaled_extent(component, scale, 0) <= STEP_TRAVEL:
            fail(where, "the trigger of \"%s\" is %s wide or less in x" % (entry["name"], STEP_TRAVEL))
        if ground and scaled_extent(component, scale, 1) < THINNEST_GROUND:
            fail(where, "the ground of \"%s\" is less than %s thick" % (entry["name"], THINNEST_GROUND))
    for child in entry.get("children", []):
        check_entry(where, child, fail, z, scale, ground or child.get("tag") == "$GroundTag")


def check_pieces(where, objects, fail, placed_z):
    """Each lane's prefabs as the lane places them, at its z."""
    for lane in objects:
        for piece in lane.get("children", []):
            check_entry("%s: lane \"%s\"" % (where, lane["name"]), dict(piece, position=[0, 0, 0]), fail,
                        placed_z.get(lane["name"], 0.0))


def add_to(content, names, fail):
    document = "run_content.py"
    pictures = Pictures()
    # The loading screen the world transition shows, unless the menus' content made it.
    if names["LoadingLevel"] not in content.levels:
        add_to_level(content, names["LoadingLevel"], [{"name": "$LoadingRoot"}], document)
    lanes = lanes_level(pictures, names)
    placed_z = {names["GroundLaneObject"]: 1.0, names["InkLaneObject"]: 1.0, names["PowerUpLaneObject"]: 0.2,
                names["DecorLaneObject"]: 2.0, names["StrikerLaneObject"]: 0.0}
    check_pieces(document, lanes, fail, placed_z)
    add_to_level(content, names[GAME_LEVEL], game_level(pictures, names), document)
    add_to_level(content, names[HUD_LEVEL], hud_level(pictures), document)
    for index in range(WORLD_COUNT):
        add_to_level(content, WORLD_LEVEL % (index + 1), world_level(pictures, index), document)
    add_to_level(content, names[LANES_LEVEL], lanes, document)
    pictures.faces.add_to(content, fail, painting.source_of(world_art.__file__))

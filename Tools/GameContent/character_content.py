"""The characters, the flying body and the play camera's content.

An atlas of flat cells painted by python3-pil (one cell a part, in the
cache folder, written aside and renamed into place), a quad mesh per part
whose texture coordinates cut its cell, a blended material per kind tinted
by _Color, the clips A-Z of the animated children, and the prefabs: the
thirteen character kinds with their parts as children named in GameNames
(launchers A, D and L; the body models E-J with the flying body, its
fourteen motion states, a rigid body with its rotation frozen and
continuous collision, the configurable joint that holds it in the play
plane and a sphere and a path recorder; the menu figures B, C and K, on
the menu layer, parts and all; the striker and catcher
M, which the lanes build into their strikers), the play camera (orthographic, followed, tagged, far enough for the
backdrop, blind to the menu layer), a backdrop piece and a depth follower.

add_to(content, names, fail) adds them; it then refuses a body model, made
here or by any content document, that lacks a motion state, the flying
body's physics or a part its kind looks for.
"""

import json
import os

import cached_files

CELL = 16
COLUMNS = 8

# The parts every kind may find, as GameNames constants, in atlas order.
PARTS = ["Pose1Main", "Pose2Main", "Pose3Main", "Pose1Extra", "Pose2Extra", "Pose3Extra", "Face1", "Face2", "Face3",
         "AccessoryA1", "AccessoryA2", "AccessoryA3", "AccessoryB1", "AccessoryB2", "BodyChild"]
POSE_MAINS = ["Pose1Main", "Pose2Main", "Pose3Main"]
POSES = POSE_MAINS + ["Pose1Extra", "Pose2Extra", "Pose3Extra"]
FACES = ["Face1", "Face2", "Face3"]
GROUP_A = ["AccessoryA1", "AccessoryA2", "AccessoryA3"]
GROUP_B = ["AccessoryB1", "AccessoryB2"]

# kind -> (the parts its start-up looks for, its tint)
KINDS = {
    "A": (POSE_MAINS, (0.95, 0.55, 0.2, 1)),
    "B": (POSE_MAINS + ["Pose3Extra", "Face2"], (0.4, 0.7, 0.95, 1)),
    "C": (POSE_MAINS + ["Pose3Extra", "Face2"], (0.55, 0.45, 0.9, 1)),
    "D": (POSE_MAINS, (0.9, 0.35, 0.35, 1)),
    "E": (POSES + FACES + GROUP_B, (0.3, 0.85, 0.45, 1)),
    "F": (GROUP_A + POSES + FACES, (0.95, 0.8, 0.25, 1)),
    "G": (POSES + FACES, (0.25, 0.75, 0.75, 1)),
    "H": (GROUP_A + GROUP_B + POSES + FACES, (0.85, 0.4, 0.75, 1)),
    "I": (POSES + FACES, (0.6, 0.6, 0.6, 1)),
    "J": (POSES + ["Face1", "Face2"] + GROUP_A + GROUP_B, (0.95, 0.6, 0.6, 1)),
    "K": (POSE_MAINS + FACES, (0.7, 0.55, 0.35, 1)),
    "L": (POSE_MAINS + ["Face2", "Face3"], (0.35, 0.5, 0.3, 1)),
    "M": (POSE_MAINS, (0.45, 0.45, 0.8, 1)),
}
BODY_MODELS = "EFGHIJ"
STATES = ["IdleState", "ImpactState", "BoostState", "BounceState", "FreeFlightState", "GroundRollState",
          "ImpulseState", "PowerRelayState", "RelaunchState", "RailRideState", "PowerOneState", "PowerThreeState",
          "PowerTwoState", "HoldState"]
BODY_PHYSICS = ["Rigidbody", "SphereCollider", "ConfigurableJoint"]
# The clips of the animated children, by letter, with their lengths: the
# standing figures' events reach 0.8 s on G and 2.0 s on F.
CLIP_LETTERS = "ABCDEFGHIJKLQRSTUVWXYZ"
CLIP_LENGTHS = {"F": 2.5}
MENU_LAYER_BIT = 11


def prefab_name(kind):
    return "Character" + kind


def cell_colour(index):
    """A part's own flat colour, light enough to show a tint."""
    return (255 - 9 * index, 180 + 5 * index, 120 + 8 * index, 255)


def atlas_rows():
    return (len(PARTS) + COLUMNS - 1) // COLUMNS


def paint_atlas(path, fail):
    Image, ImageDraw = cached_files.image_module(path, fail)
    image = Image.new("RGBA", (COLUMNS * CELL, atlas_rows() * CELL), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for index in range(len(PARTS)):
        left, top = (index % COLUMNS) * CELL, (index // COLUMNS) * CELL
        draw.rectangle([left, top, left + CELL - 1, top + CELL - 1], fill=cell_colour(index))
    cached_files.save_png(image, path)


def cache_folder():
    recipe = json.dumps([PARTS, CELL, COLUMNS, [cell_colour(i) for i in range(len(PARTS))]])
    return cached_files.cache_folder("KESTROM_GAME_CHARACTER_CACHE", "kestrom-game-characters", recipe)


def xyz(x, y, z):
    return {"x": x, "y": y, "z": z}


def part_mesh(index):
    """A unit quad in the x-y plane whose texture coordinates cut the part's cell (row 0 at the top)."""
    column, row = index % COLUMNS, index // COLUMNS
    u0, u1 = column / COLUMNS, (column + 1) / COLUMNS
    v1 = 1.0 - row / atlas_rows()
    v0 = 1.0 - (row + 1) / atlas_rows()
    name = "CharacterQuad" + PARTS[index]
    return {"name": name, "class": "Mesh", "fields": {"m_Name": name}, "build": {
        "vertices": [xyz(-0.5, -0.5, 0), xyz(0.5, -0.5, 0), xyz(0.5, 0.5, 0), xyz(-0.5, 0.5, 0)],
        "uv": [{"x": u0, "y": v0}, {"x": u1, "y": v0}, {"x": u1, "y": v1}, {"x": u0, "y": v1}],
        "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}}


def material(kind):
    r, g, b, a = KINDS[kind][1]
    name = "Character%sMaterial" % kind
    return {"name": name, "class": "Material", "fields": {
        "m_Name": name + ".mat",
        "m_Shader": "TexturedQuadShader",
        "m_SavedProperties": {
            "m_TexEnvs": [{"first": {"name": "$SheetTextureProperty"},
                           "second": {"m_Texture": "CharacterAtlas", "m_Scale": {"x": 1, "y": 1},
                                      "m_Offset": {"x": 0, "y": 0}}}],
            "m_Floats": [],
            "m_Colors": [{"first": {"name": "_Color"}, "second": {"r": r, "g": g, "b": b, "a": a}}]}}}


def clip(letter, names):
    """A gentle bob of the animated child over the clip's length."""
    name = names["Clip" + letter]
    length = CLIP_LENGTHS.get(letter, 1.0)
    keys = [{"time": t, "value": xyz(0, y, 0), "inSlope": xyz(0, 0, 0), "outSlope": xyz(0, 0, 0)}
            for t, y in ((0.0, 0.0), (length / 2, 0.1), (length, 0.0))]
    return {"name": "Clip" + letter, "class": "AnimationClip", "fields": {
        "m_Name": name, "m_WrapMode": 0,
        "m_PositionCurves": [{"path": "", "curve": {"m_Curve": keys, "m_PreInfinity": 2, "m_PostInfinity": 2}}]}}


def assets(names, folder):
    made = [
        {"name": "CharacterAtlas", "class": "Texture2D", "image": {"file": "CharacterAtlas.png"},
         "fields": {"m_Name": "CharacterAtlas", "m_TextureFormat": 4, "m_MipMap": False,
                    "m_TextureSettings": {"m_FilterMode": 0, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}}},
    ]
    made += [part_mesh(index) for index in range(len(PARTS))]
    made += [material(kind) for kind in sorted(KINDS)]
    made += [clip(letter, names) for letter in CLIP_LETTERS]
    return made


def sprite(part, kind, z):
    return {"name": "$" + part, "position": [0, 0, z], "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "CharacterQuad" + part}}},
        {"class": "MeshRenderer",
         "fields": {"m_Enabled": True, "m_Materials": [{"asset": "Character%sMaterial" % kind}]}}]}


def character(kind):
    parts, _ = KINDS[kind]
    children = [sprite(part, kind, -0.01 * (index + 1)) for index, part in enumerate(parts)]
    children.append(sprite("BodyChild", kind, 0))
    children.append({"name": "$AnimatedChild", "components": [{"class": "Animation", "fields": {
        "m_Enabled": True, "m_Animation": {"asset": "ClipA"},
        "m_Animations": [{"asset": "Clip" + letter} for letter in CLIP_LETTERS], "m_PlayAutomatically": False}}]})
    components = [{"script": "ActorKind" + kind}]
    if kind in BODY_MODELS:
        components = [
            {"class": "SphereCollider", "fields": {"m_Radius": 0.5}},
            {"class": "Rigidbody", "fields": {"m_Mass": 1, "m_UseGravity": True, "m_Constraints": 112,
                                              "m_Interpolate": 1, "m_CollisionDetection": 1}},
            {"class": "ConfigurableJoint", "fields": {"m_ZMotion": 0, "m_AngularXMotion": 0, "m_AngularYMotion": 0,
                                                      "m_ConfiguredInWorldSpace": True}},
            {"script": "ActorKind" + kind},
        ] + [{"script": state} for state in STATES] + [
            {"script": "BodyMotionStates"},
            {"script": "FlyingBody"},
            # Drops a marker along the flight every 0.2 s; they go with the
            # game level at the next load.
            {"script": "PathRecorder"},
        ]
    return {"name": prefab_name(kind), "components": components, "children": children}


def scene_prefabs():
    all_but_menus = 0xFFFFFFFF & ~(1 << MENU_LAYER_BIT)
    return {
        "PlayCamera": {
            "name": "PlayCamera", "tag": "$PlayCameraTag", "position": [0, 0, -20],
            "components": [
                {"class": "Camera", "fields": {
                    "m_Enabled": True, "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0.55, "g": 0.75, "b": 0.95, "a": 1},
                    "orthographic": True, "orthographic size": 12, "near clip plane": 0.3, "far clip plane": 200,
                    "m_CullingMask": {"m_Bits": all_but_menus}}},
                {"script": "FollowCamera"},
            ],
        },
        "BackdropPiece": {
            "name": "BackdropPiece",
            "components": [{"script": "DriftingBackdrop"}],
            "children": [dict(sprite("BodyChild", "K", 0), name="$BackdropSprite", scale=[4, 2, 1])],
        },
        "DepthFollower": {
            "name": "DepthFollower",
            "components": [{"script": "CameraDepthFollower"}],
            "children": [dict(sprite("BodyChild", "L", 0), name="Layer", scale=[60, 6, 1])],
        },
    }


# The standing figures of the menus, drawn by the menu camera: every part on its layer.
MENU_FIGURES = "BCK"
# The striker and catcher are built into the lanes' pieces (run_content), not placed as a prefab.
PIECE_KINDS = "M"


def on_layer(entry, layer):
    entry["layer"] = layer
    for child in entry.get("children", []):
        on_layer(child, layer)
    return entry


def prefabs():
    made = {prefab_name(kind): character(kind) for kind in sorted(KINDS) if kind not in PIECE_KINDS}
    for kind in MENU_FIGURES:
        on_layer(made[prefab_name(kind)], "$MenuLayerName")
    made.update(scene_prefabs())
    return made


# ---- what a body model must hold ----

def scripts_of(prefab):
    return [component.get("script") for component in prefab.get("components", []) if isinstance(component, dict)]


def classes_of(prefab):
    return [component.get("class") for component in prefab.get("components", []) if isinstance(component, dict)]


def child_names(prefab, names):
    found = []
    for child in prefab.get("children", []):
        if isinstance(child, dict) and isinstance(child.get("name"), str):
            name = child["name"]
            found.append(names.get(name[1:], name) if name.startswith("$") else name)
    return found


def check_body_model(where, prefab, names, fail):
    scripts = scripts_of(prefab)
    for needed in STATES + ["BodyMotionStates", "FlyingBody"]:
        if needed not in scripts:
            fail(where, "a body model without the \"%s\" script" % needed)
    for needed in BODY_PHYSICS:
        if needed not in classes_of(prefab):
            fail(where, "a body model without a %s" % needed)
    kinds = [script[len("ActorKind"):] for script in scripts if script and script.startswith("ActorKind")]
    children = child_names(prefab, names)
    for kind in kinds:
        for part in KINDS.get(kind, ([], None))[0] + ["BodyChild", "AnimatedChild"]:
            if names[part] not in children:
                fail(where, "a body model of kind %s without its child \"%s\"" % (kind, names[part]))


def check_body_models(content, names, fail):
    for name in sorted(content.prefabs):
        where, prefab = content.prefabs[name]
        if isinstance(prefab, dict) and "FlyingBody" in scripts_of(prefab):
            check_body_model("%s: prefab \"%s\"" % (where, name), prefab, names, fail)


def add_to(content, names, fail):
    """The atlas (painted when missing), meshes, materials, clips
    and prefabs join the content; then every body model is checked."""
    folder = cache_folder()
    os.makedirs(folder, exist_ok=True)
    atlas = os.path.join(folder, "CharacterAtlas.png")
    if not os.path.isfile(atlas):
        paint_atlas(atlas, fail)
    # Files named by the assets are found beside the document that names them.
    document = os.path.join(folder, "characters.json")
    content.merge_named(document, "prefabs", prefabs(), content.prefabs)
    content.assets.extend((document, made) for made in assets(names, folder))
    check_body_models(content, names, fail)

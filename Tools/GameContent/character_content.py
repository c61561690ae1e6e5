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
import math
import os

import figures
import painting
import ui_content

# The parts every kind may find, as GameNames constants, in sheet order;
# then the limbs of the rig (figures.RIG), the animated child's own.
PARTS = ["Pose1Main", "Pose2Main", "Pose3Main", "Pose1Extra", "Pose2Extra", "Pose3Extra", "Face1", "Face2", "Face3",
         "AccessoryA1", "AccessoryA2", "AccessoryA3", "AccessoryB1", "AccessoryB2", "BodyChild"]
CELLS = PARTS + figures.RIG
POSE_MAINS = ["Pose1Main", "Pose2Main", "Pose3Main"]
POSES = POSE_MAINS + ["Pose1Extra", "Pose2Extra", "Pose3Extra"]
FACES = ["Face1", "Face2", "Face3"]
GROUP_A = ["AccessoryA1", "AccessoryA2", "AccessoryA3"]
GROUP_B = ["AccessoryB1", "AccessoryB2"]

# kind -> the parts its start-up looks for
KINDS = {
    "A": POSE_MAINS,
    "B": POSE_MAINS + ["Pose3Extra", "Face2"],
    "C": POSE_MAINS + ["Pose3Extra", "Face2"],
    "D": POSE_MAINS,
    "E": POSES + FACES + GROUP_B,
    "F": GROUP_A + POSES + FACES,
    "G": POSES + FACES,
    "H": GROUP_A + GROUP_B + POSES + FACES,
    "I": POSES + FACES,
    "J": POSES + ["Face1", "Face2"] + GROUP_A + GROUP_B,
    "K": POSE_MAINS + FACES,
    "L": POSE_MAINS + ["Face2", "Face3"],
    "M": POSE_MAINS,
}
BODY_MODELS = "EFGHIJ"
STATES = ["IdleState", "ImpactState", "BoostState", "BounceState", "FreeFlightState", "GroundRollState",
          "ImpulseState", "PowerRelayState", "RelaunchState", "RailRideState", "PowerOneState", "PowerThreeState",
          "PowerTwoState", "HoldState"]
BODY_PHYSICS = ["Rigidbody", "SphereCollider", "ConfigurableJoint"]
CLIP_LETTERS = "ABCDEFGHIJKLQRSTUVWXYZ"
MENU_LAYER_BIT = 11

# How each kind stands: its frame's size in units and the frame's middle
# from the object (launchers stand on the ground at their origin, the
# level's striker one unit above its piece's, the rest in the middle), and
# whether it is drawn facing left (a kind the game turns: positive x scale
# looks left).
FIGURES = {
    "A": (3.0, (0, 1.5)), "D": (3.4, (0, 1.3)), "L": (3.4, (0, 1.1)), "M": (3.0, (0, 0.5)),
    "B": (1.5, (0, 0)), "C": (1.5, (0, 0)), "K": (1.5, (0, 0)),
    "E": (2.4, (0, 0.15)), "F": (2.4, (0, 0.15)), "G": (2.4, (0, 0.15)), "H": (2.4, (0, 0.15)),
    "I": (2.4, (0, 0.15)), "J": (2.4, (0, 0.15)),
}
FACING_LEFT = "M"
# Where each family's limbs turn, in its frame (u right, v down), their
# depth from the frame (behind the body is positive), whether they wait
# unseen until a clip shows them, and the angle they rest at (degrees).
LIMBS = {
    "flyer": {"Limb3": ((0.5, 0.2), -0.3, True, 0)},
    "fan": {"Limb2": ((0.76, 0.56), 0.005, False, -140)},
    "crew": {"Limb0": ((0.47, 0.6), 0.005, False, 0), "Limb1": ((0.53, 0.6), 0.004, False, 0)},
    "striker": {"Limb0": ((0.46, 0.6), 0.005, False, 0), "Limb1": ((0.54, 0.6), 0.004, False, 0),
                "Limb3": ((0.78, 0.42), -0.2, True, 0)},
    "catapult": {"Limb2": ((0.5, 0.52), 0.005, False, 35), "Limb3": ((0.24, 0.8), -0.15, False, 0),
                 "Limb4": ((0.76, 0.8), -0.15, False, 0)},
    "cannon": {"Limb3": ((0.3, 0.82), -0.15, False, 0), "Limb4": ((0.62, 0.82), -0.15, False, 0),
               "Limb2": ((0.86, 0.46), -0.2, True, 0)},
}
HIDDEN = 0.001


def prefab_name(kind):
    return "Character" + kind


def family(kind):
    return figures.FAMILIES[kind]


def sheet_name(kind):
    return "Character%sSheet" % kind


def xyz(x, y, z):
    return {"x": x, "y": y, "z": z}


def cell_mesh(index, pivot="middle"):
    """A unit quad whose texture coordinates cut one cell of a kind's sheet,
    turning about the cell's middle, the middle of its top or of its bottom."""
    column, row = index % figures.COLUMNS, index // figures.COLUMNS
    inset = 0.5 / (figures.COLUMNS * figures.CELL)
    u0, u1 = column / float(figures.COLUMNS) + inset, (column + 1) / float(figures.COLUMNS) - inset
    v1 = 1.0 - row / float(figures.ROWS) - inset
    v0 = 1.0 - (row + 1) / float(figures.ROWS) + inset
    low, high = {"middle": (-0.5, 0.5), "top": (-1.0, 0.0), "bottom": (0.0, 1.0)}[pivot]
    name = "CharacterQuad" + CELLS[index]
    return {"name": name, "class": "Mesh", "fields": {"m_Name": name}, "build": {
        "vertices": [xyz(-0.5, low, 0), xyz(0.5, low, 0), xyz(0.5, high, 0), xyz(-0.5, high, 0)],
        "uv": [{"x": u0, "y": v0}, {"x": u1, "y": v0}, {"x": u1, "y": v1}, {"x": u0, "y": v1}],
        "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}}


def material(kind):
    name = "Character%sMaterial" % kind
    return ui_content.picture_material(name, sheet_name(kind) + " Picture", shader="TexturedQuadShader")


# ---- the clips: each family's own, named as GameNames says ----

def z_rotation(degrees):
    half = math.radians(degrees) / 2.0
    return {"x": 0.0, "y": 0.0, "z": round(math.sin(half), 6), "w": round(math.cos(half), 6)}


def keys(points, value_of, zero):
    """Hermite keys through (time, value) points, their slopes the neighbours' differences."""
    made = []
    for index, (time, value) in enumerate(points):
        before = points[max(index - 1, 0)]
        after = points[min(index + 1, len(points) - 1)]
        span = after[0] - before[0]
        slope = {axis: (value_of(after[1])[axis] - value_of(before[1])[axis]) / span if span else 0.0
                 for axis in zero}
        if index in (0, len(points) - 1) or value_of(before[1]) == value_of(value):
            slope = dict(zero)
        made.append({"time": round(time, 4), "value": value_of(value), "inSlope": slope, "outSlope": slope})
    return made


def curve(path, points, kind):
    """(the clip's list of that kind of curve, the curve): kind rotation (z degrees), position or scale."""
    if kind == "rotation":
        made = keys(points, z_rotation, {"x": 0, "y": 0, "z": 0, "w": 0})
    else:
        made = keys(points, lambda v: xyz(*v), {"x": 0, "y": 0, "z": 0})
    lists = {"rotation": "m_RotationCurves", "position": "m_PositionCurves", "scale": "m_ScaleCurves"}
    return lists[kind], {"path": path, "curve": {"m_Curve": made, "m_PreInfinity": 2, "m_PostInfinity": 2}}


def swing(times, angles):
    return list(zip(times, angles))


def run_steps(length, stride, amplitude, mirrored=1):
    """Two legs' angles running: opposite swings every stride."""
    back, front, time, sign = [], [], 0.0, 1
    while time <= length + 1e-6:
        back.append((time, sign * amplitude * mirrored))
        front.append((time, -sign * amplitude * mirrored))
        time += stride
        sign = -sign
    return back, front


def shown(times_and_scales):
    return [(t, (s, s, 1)) for t, s in times_and_scales]


# The run controller's timing of a launch: its gesture wait (0.8 s), then
# its run-up (20 fixed steps of 0.02 s), then the kick.
RUN_UP = 0.8
KICK_TIME = 1.2
STRIDE = 0.08


def launcher_roll():
    """The wheels rolling forward over the run-up, still before and after."""
    steps = [RUN_UP + i * 0.1 for i in range(5)]
    wheels = [(0, 0)] + [(t, -45 * (t - RUN_UP) / 0.1) for t in steps] + [(KICK_TIME + 0.5, -180)]
    return [curve("Limb3", wheels, "rotation"), curve("Limb4", wheels, "rotation")]


def family_clips(name, mirrored, kind):
    """{letter: (length, loops, [curves])} of a family; a letter it leaves out only bobs its rig."""
    m = -1 if mirrored else 1
    if name == "flyer":
        return {"W": (0.8, False, [curve("Limb3", shown([(0, HIDDEN), (0.12, 1.15), (0.3, 1.0), (0.65, 1.0),
                                                          (0.8, HIDDEN)]), "scale"),
                                   curve("Limb3", swing([0, 0.4, 0.8], [0, 60, 120]), "rotation")])}
    if name == "fan":
        rest, up = -140, -30
        return {
            "A": (2.0, True, [curve("Limb2", swing([0, 1.0, 2.0], [rest, rest + 8, rest]), "rotation")]),
            "F": (2.5, False, [curve("Limb2", swing([0, 0.3, 0.6, 0.9, 1.2, 1.5, 1.8, 2.1, 2.5],
                                                    [rest, up, up - 25, up + 15, up - 25, up + 15, up - 25, up,
                                                     rest]), "rotation")]),
            "E": (1.0, False, [curve("Limb2", swing([0, 0.3, 0.7, 1.0], [rest, -80, -80, rest]), "rotation")]),
            "Q": (1.0, False, [curve("Limb2", swing([0, 0.25, 0.75, 1.0], [rest, -10, -10, rest]), "rotation")]),
            "R": (1.0, False, [curve("Limb2", swing([0, 0.25, 0.75, 1.0], [rest, -95, -95, rest]), "rotation")]),
        }
    if name in ("striker", "crew"):
        # The launcher's gesture (R) is all it plays of the run: it is
        # started at the tap, and the run controller kicks KICK_TIME later,
        # after its gesture wait and its run-up. So the clip leans back,
        # runs over the run-up and swings the front leg through the kick.
        # The steps stop a stride before the kick, so the swing starts after the last one.
        back, front = run_steps(KICK_TIME - RUN_UP - STRIDE, STRIDE, 35, m)
        back = [(0, 0), (RUN_UP * 0.8, -30 * m), (RUN_UP, 0)] + [(t + RUN_UP, a) for t, a in back[1:]]
        front = [(0, 0), (RUN_UP * 0.8, 20 * m), (RUN_UP, 0)] + [(t + RUN_UP, a) for t, a in front[1:]]
        kick = front + [(KICK_TIME - 0.04, 0), (KICK_TIME + 0.04, 85 * m), (KICK_TIME + 0.3, 85 * m),
                        (KICK_TIME + 0.5, 0)]
        clips = {"R": (KICK_TIME + 0.5, False, [
            curve("Limb0", back + [(KICK_TIME + 0.04, -20 * m), (KICK_TIME + 0.5, 0)], "rotation"),
            curve("Limb1", kick, "rotation")])}
        if mirrored:
            # The level's striker: B runs (looping), W kicks; the catcher's
            # crouch, swing back and throw show the caught body as a ball.
            run_back, run_front = run_steps(0.4, 0.1, 35, m)
            (u, v), depth, _, _ = LIMBS[name]["Limb3"]
            x, y = frame_place(kind, u, v)
            hand, behind, thrown = (x, y, depth), (x - 1.4 * m, y + 0.6, depth), (x + 0.6 * m, y + 0.3, depth)
            clips.update({
                "B": (0.4, True, [curve("Limb0", run_back, "rotation"), curve("Limb1", run_front, "rotation")]),
                "W": (0.7, False, [curve("Limb1", swing([0, 0.1, 0.4, 0.7], [0, 85 * m, 85 * m, 0]), "rotation"),
                                   curve("Limb0", swing([0, 0.1, 0.4, 0.7], [0, -20 * m, -20 * m, 0]), "rotation")]),
                "X": (0.4, False, [curve("Limb3", shown([(0, HIDDEN), (0.15, 1.0), (0.4, 1.0)]), "scale"),
                                   curve("Limb0", swing([0, 0.2, 0.4], [0, -25 * m, -25 * m]), "rotation"),
                                   curve("Limb1", swing([0, 0.2, 0.4], [0, 25 * m, 25 * m]), "rotation")]),
                "Y": (1.2, False, [curve("Limb3", shown([(0, 1.0), (1.2, 1.0)]), "scale"),
                                   curve("Limb3", [(0, hand), (0.3, behind), (1.2, behind)], "position")]),
                "Z": (0.6, False, [curve("Limb3", shown([(0, 1.0), (0.2, 1.0), (0.26, HIDDEN), (0.6, HIDDEN)]),
                                         "scale"),
                                   curve("Limb3", [(0, behind), (0.2, thrown), (0.6, hand)], "position")]),
            })
        return clips
    if name == "catapult":
        rest = 35
        return {
            "R": (KICK_TIME + 0.5, False, launcher_roll() + [
                curve("Limb2", swing([0, RUN_UP, KICK_TIME - 0.04, KICK_TIME + 0.06, KICK_TIME + 0.35, KICK_TIME + 0.5],
                                     [rest, rest + 25, rest + 25, -50, -50, rest]), "rotation")]),
            "D": (0.6, False, [curve("Limb2", swing([0, 0.3, 0.6], [rest, rest + 25, rest]), "rotation")]),
        }
    if name == "cannon":
        return {"R": (KICK_TIME + 0.5, False, launcher_roll() + [
            curve("Limb2", shown([(0, HIDDEN), (KICK_TIME - 0.03, HIDDEN), (KICK_TIME + 0.02, 1.4),
                                  (KICK_TIME + 0.15, 1.0), (KICK_TIME + 0.26, HIDDEN), (KICK_TIME + 0.5, HIDDEN)]),
                  "scale")])}
    return {}


def clip_set_kind(clip_set):
    """A kind of the clip set, whose frame places the set's limbs."""
    return sorted(kind for kind, made in clip_sets().items() if made == clip_set)[0]


def clip_sets():
    """The clip sets by kind: each kind's family, the level's striker turned."""
    return {kind: (family(kind) + (" turned" if kind in FACING_LEFT else "")) for kind in KINDS}


# The standing figures' events reach 0.8 s on G and 2.0 s on F; the
# catcher's throw events 1.1 s on Y; a clip no family moves lasts a second.
LEAST_LENGTH = 1.0


def clip_name(clip_set, letter):
    return "Clip%s %s" % (letter, clip_set)


def clips(names):
    made = []
    for clip_set in sorted(set(clip_sets().values())):
        moves = family_clips(clip_set.split(" ")[0], clip_set.endswith("turned"), clip_set_kind(clip_set))
        for letter in CLIP_LETTERS:
            length, loops, curves = moves.get(letter, (LEAST_LENGTH, letter == "A", []))
            fields = {"m_Name": names["Clip" + letter], "m_WrapMode": 2 if loops else 0,
                      "m_PositionCurves": [], "m_RotationCurves": [], "m_ScaleCurves": []}
            bob = [(0.0, (0, 0, 0)), (length / 2, (0, 0.02, 0)), (length, (0, 0, 0))]
            for listed, made_curve in [curve("", bob, "position")] + curves:
                fields[listed].append(made_curve)
            made.append({"name": clip_name(clip_set, letter), "class": "AnimationClip", "fields": fields})
    return made


def assets(names, folder):
    made = [cell_mesh(index, figures.RIG_PIVOTS.get(cell, "middle")) for index, cell in enumerate(CELLS)]
    for kind in sorted(KINDS):
        made.append(ui_content.texture(sheet_name(kind) + " Picture", sheet_name(kind) + ".png", mipmaps=True))
        made.append(material(kind))
    return made + clips(names)


def frame_place(kind, u, v):
    """A point of the kind's frame from the object, in units."""
    size, (x, y) = FIGURES[kind]
    if kind in FACING_LEFT:
        u = 1.0 - u
    return (x + (u - 0.5) * size, y + (0.5 - v) * size)


def sprite(part, kind, z):
    size, (x, y) = FIGURES.get(kind, (1.0, (0, 0)))
    return {"name": "$" + part, "position": [x, y, z], "scale": [size, size, 1], "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "CharacterQuad" + part}}},
        {"class": "MeshRenderer",
         "fields": {"m_Enabled": True, "m_Materials": [{"asset": "Character%sMaterial" % kind}]}}]}


def limbs(kind):
    size = FIGURES[kind][0]
    made = []
    for limb, ((u, v), depth, hidden, rest) in sorted(LIMBS.get(family(kind), {}).items()):
        x, y = frame_place(kind, u, v)
        scale = HIDDEN if hidden else size
        turn = z_rotation(-rest if kind in FACING_LEFT else rest)
        made.append({"name": limb, "position": [x, y, depth], "scale": [scale, scale, 1],
                     "rotation": [turn["x"], turn["y"], turn["z"], turn["w"]], "components": [
            {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "CharacterQuad" + limb}}},
            {"class": "MeshRenderer",
             "fields": {"m_Enabled": True, "m_Materials": [{"asset": "Character%sMaterial" % kind}]}}]})
    return made


def character(kind):
    parts = KINDS[kind]
    children = [sprite(part, kind, -0.01 * (index + 1)) for index, part in enumerate(parts)]
    children.append(sprite("BodyChild", kind, 0))
    clip_set = clip_sets()[kind]
    children.append({"name": "$AnimatedChild", "children": limbs(kind), "components": [{"class": "Animation", "fields": {
        "m_Enabled": True, "m_Animation": {"asset": clip_name(clip_set, "A")},
        "m_Animations": [{"asset": clip_name(clip_set, letter)} for letter in CLIP_LETTERS],
        "m_PlayAutomatically": False}}]})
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


def paint_kind(fail, path, kind):
    image = figures.paint_sheet(fail, path, kind, CELLS)
    if kind in FACING_LEFT:
        image = mirrored_cells(image)
    return image


def mirrored_cells(image):
    """Every cell turned left for right in its place."""
    from PIL import Image
    turned = image.copy()
    for index in range(len(CELLS)):
        box = figures.cell_box(index)
        turned.paste(image.crop(box).transpose(Image.FLIP_LEFT_RIGHT), box[:2])
    return turned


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
        for part in KINDS.get(kind, []) + ["BodyChild", "AnimatedChild"]:
            if names[part] not in children:
                fail(where, "a body model of kind %s without its child \"%s\"" % (kind, names[part]))


def check_body_models(content, names, fail):
    for name in sorted(content.prefabs):
        where, prefab = content.prefabs[name]
        if isinstance(prefab, dict) and "FlyingBody" in scripts_of(prefab):
            check_body_model("%s: prefab \"%s\"" % (where, name), prefab, names, fail)


def add_to(content, names, fail):
    """The sheets (painted when missing), meshes, materials, clips and
    prefabs join the content; then every body model is checked."""
    faces = ui_content.Faces("characters")
    for kind in sorted(KINDS):
        faces.texture(sheet_name(kind), paint_kind, (kind,), mipmaps=True)
    folder = painting.painted("KESTROM_GAME_PICTURE_CACHE", "kestrom-game-pictures-characters", faces.pictures,
                              painting.source_of(figures.__file__) + painting.source_of(__file__), fail)
    # Files named by the assets are found beside the document that names them.
    document = os.path.join(folder, "characters.json")
    content.merge_named(document, "prefabs", prefabs(), content.prefabs)
    content.assets.extend((document, made) for made in assets(names, folder))
    check_body_models(content, names, fail)

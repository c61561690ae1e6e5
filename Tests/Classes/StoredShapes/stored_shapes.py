#!/usr/bin/env python3
"""The table of stored shapes: each row is a level whose cost, loaded and
played by the player, must follow its bytes, whatever the shape its objects
make. Each row has two levels: the shape, and its baseline, the same objects
(or as many) without the shape. CMake asks for the rows, builds the two
bundles of each and plays them side by side (play_shape.py).

  stored_shapes.py --list                      one line a row: name|label|refused
  stored_shapes.py --shape NAME --variant shape|baseline --output-dir DIR

A row: its name, the ctest label of the subsystem it loads, the objects of
the shape's level and of its baseline (after the managers), and, where the
load must refuse data, a regular expression of the one error that says so
(empty: none refused).
"""
import argparse
import gc
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from stored_managers import managers, write_source  # noqa: E402

MANAGERS = managers("Stored Shapes", "Assets/Tests/StoredShapes.scene")

TRANSFORM_CLASS = 4


def game_object(name, components, father=None, children=(), scale=1.0, position=(0.0, 0.0, 0.0)):
    """A game object "G<name>" with its transform "T<name>" first, then the
    (class ID, object) pairs of components, each given its m_GameObject."""
    transform = {"name": "T" + name, "class": "Transform",
                 "fields": {"m_GameObject": "G" + name, "m_Father": father, "m_Children": list(children),
                            "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
                            "m_LocalPosition": {"x": position[0], "y": position[1], "z": position[2]},
                            "m_LocalScale": {"x": scale, "y": scale, "z": scale}}}
    listed = [{"first": TRANSFORM_CLASS, "second": "T" + name}]
    for class_id, component in components:
        component.setdefault("fields", {})["m_GameObject"] = "G" + name
        listed.append({"first": class_id, "second": component["name"]})
    head = {"name": "G" + name, "class": "GameObject",
            "fields": {"m_Name": name, "m_IsActive": True, "m_Component": listed}}
    return [head, transform] + [component for _, component in components]


def in_rows(index):
    return (index % 100, 0.0, index // 100)


def father_of(children, father_components=(), child_components=lambda index: (), position_of=in_rows):
    """One father "Father" of the given number of children "C<i>"."""
    objects = game_object("Father", list(father_components), children=["TC%d" % i for i in range(children)])
    for index in range(children):
        objects += game_object("C%d" % index, list(child_components(index)), father="TFather",
                               position=position_of(index))
    return objects


def flare_layer(index):
    return (124, {"name": "F%d" % index, "class": "FlareLayer", "fields": {"m_Enabled": True}})


def many_components():
    # One game object listing 100,000 components of its own.
    return game_object("Crowded", [flare_layer(index) for index in range(100000)])


def one_component_each():
    objects = []
    for index in range(100000):
        objects += game_object("O%d" % index, [flare_layer(index)])
    return objects


def wide_father():
    # A father of 200,000 children, destroyed at the quit.
    return father_of(200000)


def narrow_fathers():
    # As many game objects as 2,000 fathers of 99 children.
    objects = []
    for father in range(2000):
        name = "F%d" % father
        children = ["TF%dC%d" % (father, child) for child in range(99)]
        objects += game_object(name, [], children=children)
        for child in range(99):
            objects += game_object("F%dC%d" % (father, child), [], father="T" + name)
    return objects


GRID_MESH = {"name": "Grid", "class": "Mesh", "fields": {"m_Name": "Grid"},
             "build": {"shape": {"kind": "grid", "cells": 224, "size": 10}}}


def mesh_colliders(scale_of):
    """300 game objects whose mesh colliders name one 100,352-triangle mesh,
    each under the scale scale_of(index)."""
    objects = [GRID_MESH]
    for index in range(300):
        collider = {"name": "M%d" % index, "class": "MeshCollider", "fields": {"m_Mesh": "Grid", "m_Enabled": True}}
        objects += game_object("S%d" % index, [(64, collider)], scale=scale_of(index), position=(index * 12, 0, 0))
    return objects


def box(index):
    return [(65, {"name": "B%d" % index, "class": "BoxCollider",
                  "fields": {"m_Enabled": True, "m_Size": {"x": 1, "y": 1, "z": 1},
                             "m_Center": {"x": 0, "y": 0, "z": 0}}})]


def body(name):
    return (54, {"name": name, "class": "Rigidbody", "fields": {"m_Mass": 1, "m_UseGravity": False}})


def collider_children():
    # One body whose colliders are 8,000 children, each a box.
    return father_of(8000, [body("Body")], box)


def static_collider_children():
    # The same boxes under a father without a body: each its own static actor.
    return father_of(8000, [], box)


def collider_chain():
    """40,000 game objects in one father-child chain, each with a box,
    stored from the leaf up: every collider wakes before the ones above it."""
    count = 40000
    objects = []
    for level in reversed(range(count)):
        father = "TL%d" % (level - 1) if level > 0 else None
        children = ["TL%d" % (level + 1)] if level + 1 < count else []
        objects += game_object("L%d" % level, box(level), father=father, children=children)
    return objects


def top_level_boxes():
    # The same boxes, each on a game object of its own.
    objects = []
    for index in range(40000):
        objects += game_object("L%d" % index, box(index), position=in_rows(index))
    return objects


def at_one_point(index):
    return (0.0, 0.0, 0.0)


def boxes_apart(index):
    return (2.0 * (index % 100), 0.0, 2.0 * (index // 100))


def piled_boxes(position_of, components=()):
    # 20,000 boxes: static ones, or a body's children.
    return father_of(20000, list(components), box, position_of)


def bodies(position_of, count=500):
    # Each box a body of its own (no gravity), on a game object of its own.
    objects = []
    for index in range(count):
        objects += game_object("P%d" % index, box(index) + [body("Body%d" % index)], position=position_of(index))
    return objects


CONTACT_BUDGET_ERROR = "Physics contact budget exceeded"


def bodies_of_colliders(meeting):
    """Two bodies (no gravity), each listing 1,000 box colliders on its one
    game object: all at the body's centre and the bodies overlapping (every
    collider of one against every one of the other), or in a row and the
    bodies far apart."""
    objects = []
    for which in range(2):
        components = [body("Body%d" % which)]
        for index in range(1000):
            collider = box(1000 * which + index)[0]
            collider[1]["fields"]["m_Center"] = {"x": 0 if meeting else 1.5 * index, "y": 0, "z": 0}
            components.append(collider)
        position = (0.3 * which, 0.3 * which, 0.0) if meeting else (0.0, 0.0, 5000.0 * which)
        objects += game_object("Pair%d" % which, components, position=position)
    return objects


def triggers_in_one_body(count, inside):
    """Static box triggers listed by one game object, each at its own centre
    2 m apart, all inside one large box body (no gravity), or the body 100 m
    above them: every trigger touches the body, each a pair of its own."""
    slab = (65, {"name": "Slab", "class": "BoxCollider",
                 "fields": {"m_Enabled": True, "m_Size": {"x": 500, "y": 4, "z": 500},
                            "m_Center": {"x": 0, "y": 0, "z": 0}}})
    triggers = []
    for index in range(count):
        trigger = box(index)[0]
        x, y, z = boxes_apart(index)
        trigger[1]["fields"].update({"m_IsTrigger": True, "m_Center": {"x": x, "y": y, "z": z}})
        triggers.append(trigger)
    return (game_object("Body", [slab, body("Body")], position=(100.0, 0.0 if inside else 100.0, 200.0)) +
            game_object("Triggers", triggers))


def resting_bodies_and_scaled_boxes(count, scaled):
    """Box bodies resting on a floor in rows 2 m apart (each its own
    contact), and as many static boxes under one father 1 km away whose clip
    scales it every frame (each box's shape made again), or a clip of no
    curves."""
    floor = (65, {"name": "FloorBox", "class": "BoxCollider",
                  "fields": {"m_Enabled": True, "m_Size": {"x": 500, "y": 1, "z": 500},
                             "m_Center": {"x": 0, "y": 0, "z": 0}}})
    objects = game_object("Floor", [floor], position=(100.0, -0.5, 200.0))
    for index in range(count):
        x, _, z = boxes_apart(index)
        resting = body("R%d" % index)
        resting[1]["fields"]["m_UseGravity"] = True
        objects += game_object("P%d" % index, box(index) + [resting], position=(x, 0.5, z))
    keys = [{"time": time, "value": {"x": 1 + time, "y": 1 + time, "z": 1 + time},
             "inSlope": {"x": 0, "y": 0, "z": 0}, "outSlope": {"x": 0, "y": 0, "z": 0}} for time in (0, 1)]
    curves = [{"path": "", "curve": {"m_Curve": keys, "m_PreInfinity": 2, "m_PostInfinity": 2}}] if scaled else []
    clip = {"name": "Grow", "class": "AnimationClip",
            "fields": {"m_Name": "Grow", "m_WrapMode": 2, "m_ScaleCurves": curves}}
    animation = (111, {"name": "Player", "class": "Animation",
                       "fields": {"m_Enabled": True, "m_Animation": "Grow", "m_Animations": ["Grow"],
                                  "m_PlayAutomatically": True}})
    far = father_of(count, [animation], lambda index: box(count + index), boxes_apart)
    far[1]["fields"]["m_LocalPosition"] = {"x": 1000, "y": 0, "z": 0}
    return [clip] + objects + far


def mesh_collider(index, mesh):
    return (64, {"name": "M%d" % index, "class": "MeshCollider", "fields": {"m_Mesh": mesh, "m_Enabled": True}})


def body_over_mesh_colliders(colliders, height):
    """One 12-unit box body (no gravity) at the given height over mesh
    colliders at the origin naming one 10-unit grid of 5,000 triangles."""
    objects = [{"name": "Grid", "class": "Mesh", "fields": {"m_Name": "Grid"},
                "build": {"shape": {"kind": "grid", "cells": 50, "size": 10}}}]
    for index in range(colliders):
        objects += game_object("S%d" % index, [mesh_collider(index, "Grid")])
    side = {"x": 12, "y": 12, "z": 12}
    slab = (65, {"name": "Slab", "class": "BoxCollider",
                 "fields": {"m_Enabled": True, "m_Size": side, "m_Center": {"x": 0, "y": 0, "z": 0}}})
    return objects + game_object("Body", [slab, body("Body")], position=(0.0, height, 0.0))


def colliders_with_controller(controller):
    """10,000 mesh colliders naming one 8-triangle grid, listed by one game
    object, with a character controller beside them or without."""
    objects = [{"name": "Tile", "class": "Mesh", "fields": {"m_Name": "Tile"},
                "build": {"shape": {"kind": "grid", "cells": 2, "size": 10}}}]
    components = [mesh_collider(index, "Tile") for index in range(10000)]
    if controller:
        components.append((143, {"name": "Walker", "class": "CharacterController",
                                 "fields": {"m_Height": 2, "m_Radius": 0.5, "m_SlopeLimit": 45, "m_StepOffset": 0.3,
                                            "m_SkinWidth": 0.08, "m_MinMoveDistance": 0,
                                            "m_Center": {"x": 0, "y": 0, "z": 0}}}))
    return objects + game_object("Holder", components)


def animation_clip(path_of, count=40000):
    keys = [{"time": time, "value": {"x": time, "y": 0, "z": 0},
             "inSlope": {"x": 0, "y": 0, "z": 0}, "outSlope": {"x": 0, "y": 0, "z": 0}} for time in (0, 1)]
    clip = {"name": "Wide", "class": "AnimationClip",
            "fields": {"m_Name": "Wide", "m_WrapMode": 2,
                       "m_PositionCurves": [{"path": path_of(index),
                                             "curve": {"m_Curve": keys, "m_PreInfinity": 2, "m_PostInfinity": 2}}
                                            for index in range(count)]}}
    animation = (111, {"name": "Player", "class": "Animation",
                       "fields": {"m_Enabled": True, "m_Animation": "Wide", "m_Animations": ["Wide"],
                                  "m_PlayAutomatically": True}})
    return [clip] + father_of(count, [animation])


# An opaque unlit shader and a material of it, for the renderers below.
UNLIT = [{"name": "Unlit", "class": "Shader",
          "fields": {"m_Name": "Unlit.shader",
                     "m_Script": 'Shader "Shapes/Unlit" { SubShader { Pass { Lighting Off } } }'}},
         {"name": "Mat", "class": "Material",
          "fields": {"m_Name": "Mat", "m_Shader": "Unlit",
                     "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [], "m_Colors": []}}}]

QUAD_MESH = {"name": "Quad", "class": "Mesh", "fields": {"m_Name": "Quad"},
             "build": {"shape": {"kind": "grid", "cells": 1, "size": 0.05}}}


def camera(name, enabled=True, clear_flags=2):
    """A camera 10 m above the origin, looking down, clearing to a colour
    unless told otherwise."""
    down = 0.5 ** 0.5
    component = (20, {"name": name + "Camera", "class": "Camera",
                      "fields": {"m_Enabled": enabled, "m_ClearFlags": clear_flags,
                                 "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1},
                                 "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}})
    objects = game_object(name, [component], position=(0.0, 10.0, 0.0))
    objects[1]["fields"]["m_LocalRotation"] = {"x": down, "y": 0, "z": 0, "w": down}
    return objects


def mesh_renderer(name, mesh, materials, position=(0.0, 0.0, 0.0)):
    mesh_filter = (33, {"name": name + "Filter", "class": "MeshFilter", "fields": {"m_Mesh": mesh}})
    renderer = (23, {"name": name + "Renderer", "class": "MeshRenderer",
                     "fields": {"m_Enabled": True, "m_Materials": materials}})
    return game_object(name, [mesh_filter, renderer], position=position)


def material_slots(count):
    # One renderer of the 100,352-triangle grid whose material list names one
    # material count times: slots past the sub-meshes draw the last again.
    return UNLIT + [GRID_MESH] + camera("Eye") + mesh_renderer("Heavy", "Grid", ["Mat"] * count)


def cameras_and_quads(cameras, quads):
    # Every camera sees every quad.
    objects = UNLIT + [QUAD_MESH]
    for index in range(cameras):
        objects += camera("Eye%d" % index)
    for index in range(quads):
        objects += mesh_renderer("Q%d" % index, "Quad", ["Mat"],
                                 ((index % 100) * 0.05 - 2.5, 0.0, (index // 100) * 0.05 - 2.5))
    return objects


# A textured, blended shader (a sprite's or a particle's), and a material.
BLENDED = [{"name": "Blended", "class": "Shader",
            "fields": {"m_Name": "Blended.shader",
                       "m_Script": 'Shader "Shapes/Blended" { Properties { _MainTex ("Base", 2D) = "white" { } } '
                                   'SubShader { Lighting Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha '
                                   'Pass { SetTexture [_MainTex] { combine texture * primary } } } }'}},
           {"name": "Mat", "class": "Material",
            "fields": {"m_Name": "Mat", "m_Shader": "Blended",
                       "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [], "m_Colors": []}}}]


def stacked_quads(count, size):
    # Blended quads of the given size stacked 1 mm apart under one camera:
    # at 30 m each fills its whole view, at 5 cm a speck of it.
    mesh = {"name": "Square", "class": "Mesh", "fields": {"m_Name": "Square"},
            "build": {"shape": {"kind": "grid", "cells": 1, "size": size}}}
    objects = BLENDED + [mesh] + camera("Eye")
    for index in range(count):
        objects += mesh_renderer("Q%d" % index, "Square", ["Mat"], (0.0, 0.001 * index, 0.0))
    return objects


def orthographic_camera(far):
    """A camera at the origin looking along +z, orthographic, 2 m tall."""
    component = (20, {"name": "EyeCamera", "class": "Camera",
                      "fields": {"m_Enabled": True, "m_ClearFlags": 2,
                                 "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1},
                                 "near clip plane": 0.1, "far clip plane": far, "field of view": 60,
                                 "orthographic": True, "orthographic size": 1}})
    return game_object("Eye", [component])


def quads_along_the_view(count, in_view):
    """One mesh of double-sided 8 m quads one metre apart along the view of
    an orthographic camera, each filling its view (the pass culls back
    faces: each fills it once); or the same quads beside the view."""
    vertices, triangles = [], []
    for index in range(count):
        left = 0.0 if in_view else 100.0 * (index + 1)
        first = len(vertices)
        for x, y in ((-4, -4), (4, -4), (4, 4), (-4, 4)):
            vertices.append({"x": left + x, "y": y, "z": 1.0 + index})
        triangles += [first, first + 2, first + 1, first, first + 3, first + 2,
                      first, first + 1, first + 2, first, first + 2, first + 3]
    mesh = {"name": "Stack", "class": "Mesh", "fields": {"m_Name": "Stack"},
            "build": {"vertices": vertices, "uv": [{"x": 0, "y": 0}] * len(vertices),
                      "submeshes": [{"triangles": triangles, "strip": False}]}}
    return BLENDED + [mesh] + orthographic_camera(count + 10) + mesh_renderer("Stack", "Stack", ["Mat"])


def particles_along_the_view(in_view):
    """One emitter of 3,000 particles 20 m wide (its stored size cap lifted)
    spread 20 km along the view of an orthographic camera: each fills the
    view; or the same particles beside the view."""
    emitter = (15, {"name": "Emitter", "class": "EllipsoidParticleEmitter",
                    "fields": {"m_Enabled": True, "m_Emit": True, "m_OneShot": True, "minSize": 20, "maxSize": 20,
                               "minEnergy": 1000, "maxEnergy": 1000, "minEmission": 3000, "maxEmission": 3000,
                               "m_Ellipsoid": {"x": 0, "y": 0, "z": 20000}, "Simulate in Worldspace?": True}})
    renderer = (26, {"name": "Particles", "class": "ParticleRenderer",
                     "fields": {"m_Enabled": True, "m_Materials": ["Mat"], "m_MaxParticleSize": 1000.0}})
    position = (0.0, 0.0, 20010.0) if in_view else (1000.0, 0.0, 20010.0)
    return BLENDED + orthographic_camera(60100) + game_object("Emitter", [emitter, renderer], position=position)


def cameras_and_unseen_quads(cameras, quads):
    # The quads hang 20 m above the cameras, which look down and clear
    # nothing: no camera sees any, so nothing is drawn, yet each camera's
    # cull walks them all.
    objects = UNLIT + [QUAD_MESH]
    for index in range(cameras):
        objects += camera("Eye%d" % index, clear_flags=4)
    for index in range(quads):
        objects += mesh_renderer("Q%d" % index, "Quad", ["Mat"], ((index % 100) * 0.05, 30.0, (index // 100) * 0.05))
    return objects


def disabled_cameras():
    objects = []
    for index in range(20000):
        objects += camera("Eye%d" % index, enabled=False)
    return objects


def disabled_flare_layers():
    objects = []
    for index in range(20000):
        layer = flare_layer(index)
        layer[1]["fields"]["m_Enabled"] = False
        objects += game_object("O%d" % index, [layer])
    return objects


DRAW_BUDGET_ERROR = "Draw budget of a frame exceeded"


def main_cameras(count, with_cameras=True):
    """Copies of a main camera's game object: a clearing camera, its GUI
    layer and its audio listener (or, for the baseline, the game objects
    with only the listener), and a quad they all see."""
    objects = UNLIT + [QUAD_MESH] + mesh_renderer("Seen", "Quad", ["Mat"])
    for index in range(count):
        name = "Eye%d" % index
        listener = (81, {"name": name + "Listener", "class": "AudioListener", "fields": {"m_Enabled": True}})
        if with_cameras:
            layer = (92, {"name": name + "GUILayer", "class": "GUILayer", "fields": {"m_Enabled": True}})
            eye = camera(name)
            eye[0]["fields"]["m_Component"] += [{"first": 81, "second": name + "Listener"},
                                                {"first": 92, "second": name + "GUILayer"}]
            listener[1]["fields"]["m_GameObject"] = "G" + name
            layer[1]["fields"]["m_GameObject"] = "G" + name
            objects += eye + [listener[1], layer[1]]
        else:
            objects += game_object(name, [listener])
    return objects


def lights_and_quads(lights, quads, reaching):
    """Lights each reaching every quad (directional), or as many point
    lights far off whose range reaches none, and quads all seen."""
    objects = UNLIT + [QUAD_MESH] + camera("Eye")
    for index in range(lights):
        light = (108, {"name": "L%d" % index, "class": "Light",
                       "fields": {"m_Enabled": True, "m_Type": 1 if reaching else 2, "m_Intensity": 0.5,
                                  "m_Color": {"r": 0.01, "g": 0.01, "b": 0.01, "a": 1},
                                  "m_Range": 1000.0 if reaching else 1.0, "m_SpotAngle": 30.0,
                                  "m_CullingMask": {"m_Bits": 4294967295}}})
        objects += game_object("L%d" % index, [light], position=(0.0, 0.0, 0.0) if reaching else
                               (5000.0 + index * 3000.0, 0.0, 0.0))
    for index in range(quads):
        objects += mesh_renderer("Q%d" % index, "Quad", ["Mat"],
                                 ((index % 100) * 0.05 - 2.5, 0.0, (index // 100) * 0.05 - 2.5))
    return objects


LIGHT_BUDGET_ERROR = "Light budget of a frame exceeded"


def particle_emitters(burst):
    """1,000 one-shot emitters, each a burst of the given size that lives
    100 s (no renderers: the particles' own memory)."""
    objects = []
    for index in range(1000):
        emitter = (15, {"name": "E%d" % index, "class": "EllipsoidParticleEmitter",
                        "fields": {"m_Enabled": True, "m_Emit": True, "m_OneShot": True,
                                   "minEmission": burst, "maxEmission": burst,
                                   "minEnergy": 100.0, "maxEnergy": 100.0}})
        objects += game_object("P%d" % index, [emitter])
    return objects


def hung_bodies(hinged):
    """8,000 bodies in rows, each hung by a hinge from the world (no
    connected body: each its own island), or free."""
    def parts(index):
        listed = [(135, {"name": "S%d" % index, "class": "SphereCollider",
                         "fields": {"m_Enabled": True, "m_Radius": 0.5, "m_Center": {"x": 0, "y": 0, "z": 0}}}),
                  body("B%d" % index)]
        if hinged:
            listed.append((59, {"name": "H%d" % index, "class": "HingeJoint",
                                "fields": {"m_ConnectedBody": None, "m_Anchor": {"x": 0, "y": 0, "z": 0},
                                           "m_Axis": {"x": 1, "y": 0, "z": 0}}}))
        return listed
    return father_of(8000, [], parts, boxes_apart)


def audio_managers(copies):
    """A game object, then the audio manager's record again the given number
    of times: each copy, were it made, would wake its own audio system."""
    objects = game_object("Anchor", [])
    for index in range(copies):
        objects.append({"name": "AudioManager%d" % index, "class": "AudioManager", "fields": {"m_Volume": 1}})
    return objects


class VisibilityBits:
    """The bit writer of precomputed visibility data: lowest bit first, into
    each byte from its lowest bit."""

    def __init__(self):
        self.bytes = bytearray()
        self.pending = 0
        self.pending_bits = 0

    def write(self, value, width):
        self.pending |= (value & ((1 << width) - 1)) << self.pending_bits
        self.pending_bits += width
        while self.pending_bits >= 8:
            self.bytes.append(self.pending & 0xFF)
            self.pending >>= 8
            self.pending_bits -= 8

    def write_float(self, value):
        self.write(struct.unpack("<I", struct.pack("<f", value))[0], 32)

    def data(self):
        tail = [self.pending] if self.pending_bits > 0 else []
        return list(self.bytes) + tail


def visibility_data(cell_tree, object_tree, object_count, side=1, full=False):
    """Visibility data of one cell in bounds of 100 m about the origin, every
    object hidden from it (no list entry), a side x side matrix that is clear
    (or full, from the one symbol 40 filling it at its top block). Trees are
    lists of ("leaf", value) and ("split", first, second), splits at x = 0."""
    bits = VisibilityBits()
    bits.write(0x12345678, 32)
    bits.write(5, 16)
    bits.write(31, 5)
    for count in (side, side, object_count, 1):
        bits.write(count, 31)
    for count in (0, len(cell_tree), 0, len(object_tree)):
        bits.write(count, 32)
    bits.write(8, 5)
    bits.write(1, 1)
    bits.write(0, 8)
    bits.write(8, 5)
    bits.write(0, object_count)
    bits.write(16, 6)
    if full:
        bits.write(0, 2)
        bits.write(1, 1)
        bits.write(0, 1)
        bits.write(40, 8)
    else:
        # A 2 x 2 matrix: the balanced tree of the 16 patterns, then pattern 0.
        bits.write(1, 1)

        def symbol_tree(low, high):
            if low == high:
                bits.write(0, 1)
                bits.write(low, 8)
                return
            middle = (low + high) // 2
            bits.write(1, 1)
            symbol_tree(low, middle)
            symbol_tree(middle + 1, high)

        symbol_tree(0, 15)
        bits.write(0, 2)
        bits.write(0b1111, 4)
    for bound in (-100.0, -100.0, -100.0, 100.0, 100.0, 100.0):
        bits.write_float(bound)
    for tree in (cell_tree, object_tree):
        for node in tree:
            if node[0] == "leaf":
                bits.write(1, 1)
                bits.write(node[1], 32)
            else:
                bits.write(0, 1)
                bits.write(node[1], 32)
                bits.write(node[2], 32)
                bits.write(0, 2)
                bits.write_float(0.0)
    return bits.data()


def chain_tree(leaves, value_of):
    """Split 2k holds leaf k first and the rest second: a point or box with
    x > 0 walks every split."""
    tree = []
    for index in range(leaves - 1):
        tree += [("split", 2 * index + 1, 2 * index + 2), ("leaf", value_of(index))]
    return tree + [("leaf", value_of(leaves - 1))]


def scene(data, name="Scene"):
    return {"name": name, "class": "Scene", "fields": {"m_PVSData": data, "m_PVSObjectsArray": []}}


def boxes_over_hidden_objects(renderers, seen):
    """Renderers whose boxes span visibility data of 300,000 hidden objects
    (each box walks the whole object tree), in view or 20 m above the camera,
    which looks down. Without materials: nothing is drawn either way."""
    objects = [scene(visibility_data([("leaf", 0)], chain_tree(300000, lambda index: index), 300000)),
               GRID_MESH] + camera("Eye")
    for index in range(renderers):
        box = mesh_renderer("D%d" % index, "Grid", [], (0.0, 0.0 if seen else 30.0, 0.0))
        box[1]["fields"]["m_LocalScale"] = {"x": 19.0, "y": 19.0, "z": 19.0}
        objects += box
    return objects


def cameras_in_cell_chain(cameras, walking):
    """Cameras inside visibility data whose cell tree is a chain of 400,000
    cells: at x = 1 each walks all of it at every cull, at x = -1 none."""
    objects = [scene(visibility_data(chain_tree(400000, lambda index: 0), [("leaf", 0)], 1))]
    for index in range(cameras):
        eye = camera("Eye%d" % index)
        eye[1]["fields"]["m_LocalPosition"] = {"x": 1.0 if walking else -1.0, "y": 10.0, "z": 0.0}
        objects += eye
    return objects


def scene_copies(copies, side):
    """The level's scene stored again and again, each with some 80 bytes of
    data that fill a side x side matrix (8192: the largest, 8 MiB)."""
    data = visibility_data([("leaf", 0)], [], 0, side=side, full=True)
    return [scene(data, "Scene%d" % index) for index in range(copies)]


# name, label, the shape's objects, its baseline's, the one error of refused data
SHAPES = [
    ("many-components", "persist", many_components, one_component_each, ""),
    ("wide-father", "persist", wide_father, narrow_fathers, ""),
    ("mesh-colliders-one-scale", "physics", lambda: mesh_colliders(lambda index: 2.0),
     lambda: mesh_colliders(lambda index: 1.0), ""),
    ("mesh-colliders-every-scale", "physics", lambda: mesh_colliders(lambda index: 1.5 + index / 100.0),
     lambda: mesh_colliders(lambda index: 1.0), "cook more scaled copies"),
    ("collider-children", "physics", collider_children, static_collider_children, ""),
    # Colliders down one deep chain, against as many at the top level.
    ("collider-chain", "physics", collider_chain, top_level_boxes, ""),
    # Colliders piled at one point, against the same boxes apart.
    ("static-colliders-at-one-point", "physics", lambda: piled_boxes(at_one_point),
     lambda: piled_boxes(boxes_apart), ""),
    ("body-colliders-at-one-point", "physics", lambda: piled_boxes(at_one_point, [body("Body")]),
     lambda: piled_boxes(boxes_apart, [body("Body")]), ""),
    # Bodies piled at one point, every two a pair, against the same apart.
    ("bodies-at-one-point", "physics", lambda: bodies(at_one_point), lambda: bodies(boxes_apart),
     "Physics pair budget exceeded"),
    # A body over a hundred and over a thousand mesh colliders naming one
    # grid, against the same body far above them: the triangles its
    # contacts test a step are bounded, not colliders x triangles.
    ("body-over-100-mesh-colliders", "physics", lambda: body_over_mesh_colliders(100, 0.0),
     lambda: body_over_mesh_colliders(100, 1000.0), CONTACT_BUDGET_ERROR),
    ("body-over-1000-mesh-colliders", "physics", lambda: body_over_mesh_colliders(1000, 0.0),
     lambda: body_over_mesh_colliders(1000, 1000.0), CONTACT_BUDGET_ERROR),
    # Two bodies of a thousand colliders each at one place, against the same
    # apart: the colliders' pairs a step are bounded, not colliders squared.
    ("bodies-of-colliders-meeting", "physics", lambda: bodies_of_colliders(True),
     lambda: bodies_of_colliders(False), CONTACT_BUDGET_ERROR),
    # A character controller's capsule amid the mesh colliders of its own
    # object, against the colliders alone: a capsule the step never pushes.
    ("colliders-with-a-controller", "physics", lambda: colliders_with_controller(True),
     lambda: colliders_with_controller(False), ""),
    # Triggers inside one body, against the same triggers apart from it:
    # the step's trigger pairs matched against the last step's.
    ("triggers-in-one-body", "physics", lambda: triggers_in_one_body(40000, True),
     lambda: triggers_in_one_body(40000, False), ""),
    # Colliders rescaled every frame while many bodies rest elsewhere: each
    # shape made again forgets its own contacts, not every contact's.
    ("scaled-boxes-and-resting-bodies", "physics", lambda: resting_bodies_and_scaled_boxes(20000, True),
     lambda: resting_bodies_and_scaled_boxes(20000, False), ""),
    # Bodies hung from the world, against the same bodies free.
    ("bodies-hung-from-the-world", "physics", lambda: hung_bodies(True), lambda: hung_bodies(False), ""),
    # 40,000 curves each naming its own child, against as many naming one.
    ("animation-paths", "animation", lambda: animation_clip(lambda index: "C%d" % index),
     lambda: animation_clip(lambda index: "C0"), ""),
    # Products of stored counts drawn every frame: slots x triangles,
    # cameras x renderers, against the same objects drawn once.
    ("material-slots", "camera", lambda: material_slots(300), lambda: material_slots(1), DRAW_BUDGET_ERROR),
    ("cameras-and-renderers", "camera", lambda: cameras_and_quads(1500, 1500),
     lambda: cameras_and_quads(1, 2999), DRAW_BUDGET_ERROR),
    # Draws each filling the view, well within the draw calls and triangles
    # a frame, against the same draws of specks: the pixels they fill.
    ("full-view-quads", "camera", lambda: stacked_quads(1000, 30.0), lambda: stacked_quads(1000, 0.05),
     DRAW_BUDGET_ERROR),
    # The same, one behind another along an orthographic view: one mesh of
    # quads, one emitter of particles, against the same beside the view.
    ("quads-along-the-view", "camera", lambda: quads_along_the_view(2000, True),
     lambda: quads_along_the_view(2000, False), DRAW_BUDGET_ERROR),
    ("particles-along-the-view", "camera", lambda: particles_along_the_view(True),
     lambda: particles_along_the_view(False), DRAW_BUDGET_ERROR),
    # Emitters each at the largest burst one may hold, against bursts of one.
    ("particle-emitters", "camera", lambda: particle_emitters(16250.0), lambda: particle_emitters(1.0),
     "Particle budget exceeded"),
    # Every light weighed for every object seen: lights x objects a frame,
    # against lights that reach none (each still weighed, cheaply).
    ("lights-and-quads", "camera", lambda: lights_and_quads(40000, 4500, True),
     lambda: lights_and_quads(40000, 4500, False), LIGHT_BUDGET_ERROR),
    # Cameras x renderers none of them sees: the culls, not the draws.
    ("cameras-and-unseen-renderers", "camera", lambda: cameras_and_unseen_quads(8000, 50000),
     lambda: cameras_and_unseen_quads(1, 57999), DRAW_BUDGET_ERROR),
    # Main cameras copied, each clearing and drawing: what a camera costs.
    ("main-cameras", "camera", lambda: main_cameras(2800), lambda: main_cameras(2800, False), DRAW_BUDGET_ERROR),
    # Cameras that never render hold no render loop.
    ("disabled-cameras", "camera", disabled_cameras, disabled_flare_layers, ""),
    # A global manager stored again and again, against stored once.
    ("audio-managers", "persist", lambda: audio_managers(5000), lambda: audio_managers(0),
     "stores more than one AudioManager"),
    # Visibility data: renderers x the object tree their boxes walk, cameras
    # x the cell tree their points walk, against walks that end at once; the
    # level's scene stored again and again, each decoding the largest matrix.
    ("visibility-boxes", "camera", lambda: boxes_over_hidden_objects(3000, True),
     lambda: boxes_over_hidden_objects(3000, False), ""),
    ("visibility-cells", "camera", lambda: cameras_in_cell_chain(4000, True),
     lambda: cameras_in_cell_chain(4000, False), ""),
    ("visibility-scene-copies", "camera", lambda: scene_copies(20, 8192), lambda: scene_copies(20, 8),
     "larger than what is left of the file's allowance"),
]


def main():
    # The level is millions of small acyclic objects: the cycle collector's
    # passes over them would only cost time.
    gc.disable()
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--shape")
    parser.add_argument("--variant", choices=["shape", "baseline"], default="shape")
    parser.add_argument("--output-dir")
    arguments = parser.parse_args()
    if arguments.list:
        for name, label, _, _, refused in SHAPES:
            print("%s|%s|%s" % (name, label, refused))
        return
    rows = {name: (shape, baseline) for name, _, shape, baseline, _ in SHAPES}
    objects = rows[arguments.shape][0 if arguments.variant == "shape" else 1]()
    os.makedirs(arguments.output_dir, exist_ok=True)
    write_source(arguments.output_dir, "mainData.json", "mainData", MANAGERS + objects, (",", ":"))
    write_source(arguments.output_dir, "sharedassets0.assets.json", "sharedassets0.assets", [], (",", ":"))


if __name__ == "__main__":
    main()

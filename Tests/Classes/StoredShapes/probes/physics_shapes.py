#!/usr/bin/env python3
"""Physics shapes tried beside the stored-shape table: each writes a bundle
folder (mainData.json, sharedassets0.assets.json) for the tree's bundle
builder, a shape and its baseline, as stored_shapes.py does.

  physics_shapes.py NAME shape|baseline OUTPUT_DIR [COUNT]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import stored_shapes as s  # noqa: E402

FRICTION = {"extremumSlip": 1.0, "extremumValue": 20000.0, "asymptoteSlip": 2.0, "asymptoteValue": 10000.0,
            "stiffnessFactor": 1.0}


def wheel(index):
    return (146, {"name": "W%d" % index, "class": "WheelCollider",
                  "fields": {"m_Enabled": True, "m_Center": {"x": 0, "y": 0, "z": 0}, "m_Radius": 0.3,
                             "m_SuspensionDistance": 0.3,
                             "m_SuspensionSpring": {"spring": 100.0, "damper": 1.0, "targetPosition": 0.0},
                             "m_Mass": 1.0, "m_ForwardFriction": dict(FRICTION),
                             "m_SidewaysFriction": dict(FRICTION)}})


def small_box(name):
    return (65, {"name": name, "class": "BoxCollider",
                 "fields": {"m_Enabled": True, "m_Size": {"x": 0.2, "y": 0.2, "z": 0.2},
                            "m_Center": {"x": 0, "y": 0, "z": 0}}})


def wheels_over_boxes(wheels, boxes, piled):
    """One body (no gravity) at y = 1 whose game object lists the given
    number of wheels, all at its centre (each ray from y = 1 down to 0.4),
    over static unit boxes piled at the origin (top at 0.5: every ray meets
    every box) or in rows 2 m apart (every ray meets the one at the origin)."""
    objects = s.game_object("Car", [small_box("Chassis"), s.body("Car")] + [wheel(i) for i in range(wheels)],
                            position=(0.0, 1.0, 0.0))
    return objects + s.father_of(boxes, [], s.box, s.at_one_point if piled else s.boxes_apart)


def hub_and_spokes(count, hub):
    """Bodies (no gravity) in rows, each hinged to one hub body, or to the world."""
    objects = s.game_object("Hub", [small_box("HubBox"), s.body("HubBody")], position=(0.0, -10.0, 0.0))

    def parts(index):
        return [small_box("S%d" % index), s.body("B%d" % index),
                (59, {"name": "H%d" % index, "class": "HingeJoint",
                      "fields": {"m_ConnectedBody": "HubBody" if hub else None, "m_Anchor": {"x": 0, "y": 0, "z": 0},
                                 "m_Axis": {"x": 1, "y": 0, "z": 0}}})]
    return objects + s.father_of(count, [], parts, s.boxes_apart)


def trigger_box(index):
    listed = s.box(index)
    listed[0][1]["fields"]["m_IsTrigger"] = True
    return listed


def triggers_in_one_body(count, inside):
    """Static trigger boxes in rows 2 m apart, every one inside one large
    box body (no gravity), or the body 100 m above them: every trigger
    touches the body, each a pair of its own."""
    side = {"x": 500, "y": 4, "z": 500}
    slab = (65, {"name": "Slab", "class": "BoxCollider",
                 "fields": {"m_Enabled": True, "m_Size": side, "m_Center": {"x": 0, "y": 0, "z": 0}}})
    body = s.game_object("Body", [slab, s.body("Body")], position=(100.0, 0.0 if inside else 100.0, 200.0))
    return body + s.father_of(count, [], trigger_box, s.boxes_apart)


def controller(index):
    return [(143, {"name": "Walker%d" % index, "class": "CharacterController",
                   "fields": {"m_Height": 1, "m_Radius": 0.4, "m_SlopeLimit": 45, "m_StepOffset": 0.3,
                              "m_SkinWidth": 0.08, "m_MinMoveDistance": 0, "m_Center": {"x": 0, "y": 0, "z": 0}}})]


def capsule(index):
    return [(136, {"name": "Capsule%d" % index, "class": "CapsuleCollider",
                   "fields": {"m_Enabled": True, "m_Height": 1, "m_Radius": 0.4, "m_Direction": 1,
                              "m_Center": {"x": 0, "y": 0, "z": 0}}})]


def controllers(count, walking):
    """Character controllers in rows 2 m apart, or as many capsule colliders."""
    return s.father_of(count, [], controller if walking else capsule, s.boxes_apart)


def listed_triggers_in_one_body(count, inside):
    """The same triggers listed by one static game object, each at its own
    centre 2 m apart."""
    side = {"x": 500, "y": 4, "z": 500}
    slab = (65, {"name": "Slab", "class": "BoxCollider",
                 "fields": {"m_Enabled": True, "m_Size": side, "m_Center": {"x": 0, "y": 0, "z": 0}}})
    body = s.game_object("Body", [slab, s.body("Body")], position=(100.0, 0.0 if inside else 100.0, 200.0))
    triggers = []
    for index in range(count):
        listed = trigger_box(index)[0]
        x, y, z = s.boxes_apart(index)
        listed[1]["fields"]["m_Center"] = {"x": x, "y": y, "z": z}
        triggers.append(listed)
    return body + s.game_object("Triggers", triggers)


def resting_bodies_and_growing_boxes(count, growing):
    """Box bodies resting on a floor in rows 2 m apart (each a contact of
    its own), and as many static boxes under one father 1 km away whose
    clip scales it every frame (each box's shape made again), or moves it."""
    floor = (65, {"name": "FloorBox", "class": "BoxCollider",
                  "fields": {"m_Enabled": True, "m_Size": {"x": 500, "y": 1, "z": 500},
                             "m_Center": {"x": 0, "y": 0, "z": 0}}})
    objects = s.game_object("Floor", [floor], position=(100.0, -0.5, 200.0))
    for index in range(count):
        x, _, z = s.boxes_apart(index)
        resting = s.body("R%d" % index)
        resting[1]["fields"]["m_UseGravity"] = True
        objects += s.game_object("P%d" % index, s.box(index) + [resting], position=(x, 0.5, z))
    keys = [{"time": time, "value": {"x": 1 + time, "y": 1 + time, "z": 1 + time},
             "inSlope": {"x": 0, "y": 0, "z": 0}, "outSlope": {"x": 0, "y": 0, "z": 0}} for time in (0, 1)]
    curves = [{"path": "", "curve": {"m_Curve": keys, "m_PreInfinity": 2, "m_PostInfinity": 2}}]
    clip = {"name": "Grow", "class": "AnimationClip",
            "fields": {"m_Name": "Grow", "m_WrapMode": 2,
                       {True: "m_ScaleCurves", False: "m_PositionCurves", None: "m_PositionCurves"}[growing]: curves if growing is not None else []}}
    animation = (111, {"name": "Player", "class": "Animation",
                       "fields": {"m_Enabled": True, "m_Animation": "Grow", "m_Animations": ["Grow"],
                                  "m_PlayAutomatically": True}})
    far = s.father_of(count, [animation], lambda index: [(65, {"name": "G%d" % index, "class": "BoxCollider",
                      "fields": {"m_Enabled": True, "m_Size": {"x": 1, "y": 1, "z": 1},
                                 "m_Center": {"x": 0, "y": 0, "z": 0}}})], s.boxes_apart)
    far[1]["fields"]["m_LocalPosition"] = {"x": 1000, "y": 0, "z": 0}
    return [clip] + objects + far


def joint_chain(count, chained):
    """Bodies (no gravity) in rows, each hinged to the one before it (one
    island of them all), or each to the world."""
    def parts(index):
        connected = "B%d" % (index - 1) if chained and index > 0 else None
        return [small_box("S%d" % index), s.body("B%d" % index),
                (59, {"name": "H%d" % index, "class": "HingeJoint",
                      "fields": {"m_ConnectedBody": connected, "m_Anchor": {"x": 0, "y": 0, "z": 0},
                                 "m_Axis": {"x": 1, "y": 0, "z": 0}}})]
    return s.father_of(count, [], parts, s.boxes_apart)


def physics_settings(apart_layers):
    """The physics settings, the two layers given colliding with nothing of each other."""
    rows = [0xFFFFFFFF] * 32
    if apart_layers:
        first, second = apart_layers
        rows[first] &= ~(1 << second)
        rows[second] &= ~(1 << first)
    return [{"name": "PhysicsManager", "class": "PhysicsManager", "id": 11, "fields": {"m_LayerCollisionMatrix": rows}}]


def layered_pile(name, count, layer, position, lone_at):
    """A body (no gravity) whose colliders are count children at its centre
    on the given layer, and one more of layer 0 at lone_at."""
    children = ["T%s%d" % (name, index) for index in range(count + 1)]
    objects = s.game_object(name, [s.body(name + "Body")], children=children, position=position)
    for index in range(count + 1):
        collider = (65, {"name": "%sBox%d" % (name, index), "class": "BoxCollider",
                         "fields": {"m_Enabled": True, "m_Size": {"x": 1, "y": 1, "z": 1},
                                    "m_Center": {"x": 0, "y": 0, "z": 0}}})
        child = s.game_object("%s%d" % (name, index), [collider], father="T" + name,
                              position=lone_at if index == count else (0.0, 0.0, 0.0))
        child[0]["fields"]["m_Layer"] = 0 if index == count else layer
        objects += child
    return objects


def filtered_piles(count, together):
    """Two bodies of count colliders each at one place, on layers 8 and 9
    that collide with nothing of each other, each with one collider of
    layer 0 off to its side (the two bodies' bounds overlap, no collider
    touches one it collides with); or the second body 100 m away."""
    second = (0.3, 0.3, 0.0) if together else (100.0, 0.0, 0.0)
    return (physics_settings((8, 9)) + layered_pile("PileA", count, 8, (0.0, 0.0, 0.0), (5.0, 0.0, 0.0)) +
            layered_pile("PileB", count, 9, second, (-5.0, 0.0, 0.0)))


def crate(name, position):
    """A body (no gravity) whose colliders are eight children, half-unit
    boxes in a 2 x 2 x 2 block."""
    objects = s.game_object(name, [s.body(name + "Body")], children=["T%sC%d" % (name, i) for i in range(8)],
                            position=position)
    for index in range(8):
        collider = (65, {"name": "%sBox%d" % (name, index), "class": "BoxCollider",
                         "fields": {"m_Enabled": True, "m_Size": {"x": 0.5, "y": 0.5, "z": 0.5},
                                    "m_Center": {"x": 0, "y": 0, "z": 0}}})
        offset = tuple(0.25 if index & bit else -0.25 for bit in (1, 2, 4))
        objects += s.game_object("%sC%d" % (name, index), [collider], father="T" + name, position=offset)
    return objects


def heaped_crates(count, heaped, make=crate):
    """Crates of eight colliders (made by `make`) in heaps of 128 at one
    place each (fewer than a pile's count, so no crate is a pile member),
    the heaps 50 m apart; or every crate 2 m from the next."""
    objects = []
    for index in range(count):
        heap, within = divmod(index, 128)
        position = (50.0 * heap + 0.003 * within, 0.0, 0.002 * within) if heaped else s.boxes_apart(index)
        objects += make("K%d" % index, position)
    return objects


def listed_crate(name, position):
    """A body (no gravity) whose game object lists its eight colliders,
    half-unit boxes in a 2 x 2 x 2 block set by their centres: copying the
    game object with its components copies the whole crate."""
    components = [s.body(name + "Body")]
    for index in range(8):
        offset = [0.25 if index & bit else -0.25 for bit in (1, 2, 4)]
        components.append((65, {"name": "%sBox%d" % (name, index), "class": "BoxCollider",
                                "fields": {"m_Enabled": True, "m_Size": {"x": 0.5, "y": 0.5, "z": 0.5},
                                           "m_Center": dict(zip("xyz", offset))}}))
    return s.game_object(name, components, position=position)


SHAPES = {
    # Each pair of crates in a heap makes its free child pairs: K x K / 2 pairs of crates.
    "heaped-crates": (lambda n: heaped_crates(n, True), lambda n: heaped_crates(n, False), 512),
    # The same, each crate one game object: the stored-field mutator's copies of
    # a crate's game object with its components pile crates at one place.
    "heaped-listed-crates": (lambda n: heaped_crates(n, True, listed_crate), lambda n: heaped_crates(n, False, listed_crate), 512),
    # Every pair of the two bodies' colliders is refused by their layers.
    "filtered-piles": (lambda n: filtered_piles(n, True), lambda n: filtered_piles(n, False), 2000),
    "joint-chain": (lambda n: joint_chain(n, True), lambda n: joint_chain(n, False), 20000),
    # The same father moved by its clip, against a clip naming no curve it knows.
    "moving-boxes": (lambda n: resting_bodies_and_growing_boxes(n, False),
                     lambda n: resting_bodies_and_growing_boxes(n, None), 20000),
    "growing-boxes": (lambda n: resting_bodies_and_growing_boxes(n, True),
                      lambda n: resting_bodies_and_growing_boxes(n, False), 20000),
    "listed-triggers-in-one-body": (lambda n: listed_triggers_in_one_body(n, True),
                                    lambda n: listed_triggers_in_one_body(n, False), 20000),
    "controllers": (lambda n: controllers(n, True), lambda n: controllers(n, False), 40000),
    "triggers-in-one-body": (lambda n: triggers_in_one_body(n, True), lambda n: triggers_in_one_body(n, False),
                             20000),
    "hub-and-spokes": (lambda n: hub_and_spokes(n, True), lambda n: hub_and_spokes(n, False), 20000),
}


def main():
    name, variant, folder = sys.argv[1:4]
    shape, baseline, count = SHAPES[name]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else count
    objects = (shape if variant == "shape" else baseline)(count)
    os.makedirs(folder, exist_ok=True)
    # Physics settings of the shape's own take the manager's place among the
    # managers (its identifier is fixed), in place of the default settings.
    managers = list(s.MANAGERS)
    settings = [o for o in objects if o.get("class") == "PhysicsManager"]
    if settings:
        objects = [o for o in objects if o.get("class") != "PhysicsManager"]
        managers.insert(next(i for i, o in enumerate(managers) if o.get("id", 0) > 11), settings[0])
    s.write_source(folder, "mainData.json", "mainData", managers + objects)
    s.write_source(folder, "sharedassets0.assets.json", "sharedassets0.assets", [])


if __name__ == "__main__":
    main()

"""Writes the sources of the every-class bundle: the engine demo's sources
(its scenes, assets, shader text and pictures) with, added to its first
scene and its shared assets, one object of each class the player registers
that the demo does not store, each with its references set to real objects:
its game object, a father, another object of the scene, an asset of the
other file. StoredFieldsTests checks the bundle against the class registry,
so a class the player comes to register is not left out unnoticed."""

import argparse
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "StoredShapes"))
import stored_shapes  # noqa: E402

SHARED = "sharedassets0.assets"


def shared(name):
    """A reference to an object of the shared assets."""
    return {"file": SHARED, "object": name}


def vector(x=0, y=0, z=0):
    return {"x": x, "y": y, "z": z}


def game_object(name, components, father="TEvery Class", children=(), position=(0, 0, 0)):
    """A game object "G<name>" with its transform "T<name>" under father,
    then its components, each given its game object."""
    return stored_shapes.game_object(name, components, father, children, position=position)


def component(class_name, name, fields=None):
    return {"name": name, "class": class_name, "fields": dict(fields or {})}


# The scene's additions: a father, and under it the objects whose components
# name each other, their father and the shared assets.
BODIES = ["Body", "Hinged", "Configured", "Controlled"]


def scene_objects():
    objects = [
        component("PhysicsManager", "PhysicsManager", {"m_DefaultMaterial": shared("EveryPhysicMaterial")}),
        component("LightmapSettings", "LightmapSettings",
                  {"m_Lightmaps": [{"m_Lightmap": shared("PanelTexture"), "m_IndirectLightmap": shared("SpriteAtlas")}]}),
        component("HaloManager", "HaloManager"),
        component("Scene", "Scene"),
    ]
    objects += game_object("Every Class", [], father=None, children=["T" + name for name in BODIES + ["Effects"]])
    objects += game_object("Body", [
        (54, component("Rigidbody", "Every Rigidbody", {"m_Mass": 1, "m_UseGravity": False})),
        (65, component("BoxCollider", "Every BoxCollider",
                       {"m_Enabled": True, "m_Material": shared("EveryPhysicMaterial"), "m_Size": vector(1, 1, 1)})),
        (75, component("ConstantForce", "Every ConstantForce", {"m_Enabled": True, "m_Force": vector(0, 1, 0)})),
        (148, component("NetworkView", "Every NetworkView", {"m_Enabled": True, "m_Observed": "Every Rigidbody"})),
    ], position=(0, 0, 5))
    objects += game_object("Hinged", [
        (54, component("Rigidbody", "Hinged Rigidbody", {"m_Mass": 1, "m_UseGravity": False})),
        (135, component("SphereCollider", "Every SphereCollider",
                        {"m_Enabled": True, "m_Material": shared("EveryPhysicMaterial"), "m_Radius": 0.5})),
        (59, component("HingeJoint", "Every HingeJoint",
                       {"m_ConnectedBody": "Every Rigidbody", "m_Axis": vector(1, 0, 0)})),
    ], position=(2, 0, 5))
    objects += game_object("Configured", [
        (54, component("Rigidbody", "Configured Rigidbody", {"m_Mass": 1, "m_UseGravity": False})),
        (136, component("CapsuleCollider", "Every CapsuleCollider",
                        {"m_Enabled": True, "m_Material": shared("EveryPhysicMaterial"), "m_Radius": 0.5,
                         "m_Height": 2})),
        (153, component("ConfigurableJoint", "Every ConfigurableJoint",
                        {"m_ConnectedBody": "Hinged Rigidbody", "m_Axis": vector(0, 1, 0)})),
    ], position=(4, 0, 5))
    objects += game_object("Controlled", [
        (143, component("CharacterController", "Every CharacterController", {"m_Height": 2,
                                                                            "m_Radius": 0.5})),
        (64, component("MeshCollider", "Every MeshCollider",
                       {"m_Enabled": True, "m_Mesh": shared("CubeMesh"), "m_Material": shared("EveryPhysicMaterial")})),
    ], position=(6, 0, 5))
    objects += game_object("Effects", [
        (96, component("TrailRenderer", "Every TrailRenderer",
                       {"m_Enabled": True, "m_Materials": [shared("EveryMaterial")], "m_Time": 1})),
        (111, component("Animation", "Every Animation",
                        {"m_Enabled": True, "m_Animation": shared("EveryAnimationClip"),
                         "m_Animations": [shared("EveryAnimationClip")], "m_PlayAutomatically": True})),
        (124, component("FlareLayer", "Every FlareLayer", {"m_Enabled": True})),
        (2, component("Component", "Every Component")),
    ], position=(8, 0, 5))
    return objects


def texture_slot(name, texture):
    return {"first": {"name": name}, "second": {"m_Texture": texture, "m_Scale": {"x": 1, "y": 1},
                                                "m_Offset": {"x": 0, "y": 0}}}


def shared_objects():
    keys = [{"time": time, "value": vector(time), "inSlope": vector(), "outSlope": vector()} for time in (0, 1)]
    return [
        component("EditorExtension", "EveryEditorExtension"),
        component("PhysicMaterial", "EveryPhysicMaterial", {"m_Name": "Every", "dynamicFriction": 0.5,
                                                            "staticFriction": 0.5, "bounciness": 0.1}),
        component("AnimationClip", "EveryAnimationClip",
                  {"m_Name": "Every", "m_WrapMode": 2,
                   "m_PositionCurves": [{"path": "", "curve": {"m_Curve": keys, "m_PreInfinity": 2,
                                                               "m_PostInfinity": 2}}]}),
        component("RenderTexture", "EveryRenderTexture", {"m_Name": "Every", "m_Width": 64, "m_Height": 64}),
        # Six faces of 2x2 RGBA texels.
        component("Cubemap", "EveryCubemap",
                  {"m_Name": "Every", "m_Width": 2, "m_Height": 2, "m_CompleteImageSize": 16, "m_TextureFormat": 4,
                   "m_MipMap": False, "m_ImageCount": 6, "image data": [(index * 37) % 256 for index in range(96)]}),
        component("Material", "EveryMaterial",
                  {"m_Name": "Every.mat", "m_Shader": "UnlitTexture",
                   "m_SavedProperties": {"m_TexEnvs": [texture_slot("_MainTex", "EveryRenderTexture"),
                                                       texture_slot("_Cube", "EveryCubemap")],
                                         "m_Floats": [], "m_Colors": []}}),
        component("Font", "EveryFont", {"m_Name": "Every", "m_DefaultMaterial": shared("LabelFontMaterial"),
                                        "m_Texture": shared("LabelFontPage")}),
        component("AssetBundle", "EveryAssetBundle",
                  {"m_Name": "Every", "m_PreloadTable": [shared("CubeMesh")],
                   "m_MainAsset": {"preloadIndex": 0, "preloadSize": 1, "asset": shared("CubeMesh")}}),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--demo-dir", required=True)
    parser.add_argument("--output-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.output_dir, exist_ok=True)
    # The shader text and pictures the sources name lie beside them.
    for folder in ("Shaders", "Textures"):
        target = os.path.join(args.output_dir, folder)
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(os.path.join(args.demo_dir, folder), target)
    additions = {"mainData.json": scene_objects(), "sharedassets0.json": shared_objects()}
    for name in ("mainData.json", "sharedassets0.json", "sharedassets1.json", "level0.json", "level1.json"):
        with open(os.path.join(args.demo_dir, name)) as source:
            document = json.load(source)
        added = additions.get(name, [])
        # The shared assets' preload list names the additions, so the first
        # scene's load reads each of them.
        for entry in document["objects"]:
            if entry["class"] == "PreloadData":
                entry["fields"]["m_Assets"] += [asset["name"] for asset in added]
        next_id = max((entry["id"] for entry in document["objects"]), default=0) + 1
        for offset, entry in enumerate(added):
            entry["id"] = next_id + offset
        document["objects"] += added
        with open(os.path.join(args.output_dir, name), "w") as output:
            json.dump(document, output, indent=1)


if __name__ == "__main__":
    main()

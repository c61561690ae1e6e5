#!/usr/bin/env python3
"""Writes the data tool sources of the mutator's reach bundle: stored shapes
the engine demo bundle does not hold, each played from the first frame.

  make_sources.py --rows N --output-dir DIR

- N components of one script, each a row of one cell of a class without
  fields (what a row may claim is bounded only by the load's allowance);
- a state sprite that plays its looping state from its start (its frame
  rate is read at the play).
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Classes"))
from stored_managers import managers  # noqa: E402

POSE = {"m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": 3},
        "m_LocalScale": {"x": 1, "y": 1, "z": 1}}
# Listed as the demo bundle lists them, the second slot empty: the kit's
# scripts are not found from another slot.
ASSEMBLIES = ["KestromEngine.dll", "", "Assembly-CSharp-firstpass.dll", "ReachScripts.dll"]


def script(class_name, assembly):
    return {"name": class_name + " (MonoScript)", "class": "MonoScript",
            "fields": {"m_Name": class_name, "m_ClassName": class_name, "m_Namespace": "", "m_AssemblyName": assembly}}


def holder(name, components):
    """A game object of a transform and the given (class id, class, fields) components."""
    listed = [{"first": 4, "second": name + "Transform"}]
    objects = [{"name": name + "Transform", "class": "Transform", "fields": dict(POSE, m_GameObject=name)}]
    for index, (class_id, class_name, fields) in enumerate(components):
        component = "%s Component%d" % (name, index)
        listed.append({"first": class_id, "second": component})
        objects.append({"name": component, "class": class_name, "fields": dict(fields, m_GameObject=name)})
    return [{"name": name, "class": "GameObject",
             "fields": {"m_Name": name, "m_IsActive": True, "m_Component": listed}}] + objects


def rows(count):
    behaviour = {"m_Enabled": True, "m_Script": "HollowCells (MonoScript)", "m_Name": "", "cells": [{}]}
    objects = [script("HollowCells", "ReachScripts.dll")]
    for row in range(count):
        objects += holder("Row%d" % row, [(114, "MonoBehaviour", behaviour)])
    return objects


def state_sprite():
    frame = {"uvs": {"x": 0, "y": 0, "width": 0.5, "height": 0.5}}
    variant = {"m_Enabled": True, "m_Script": "StateSpriteVariant (MonoScript)", "m_Name": "",
               "width": 0.3, "height": 0.3, "anchor": 4, "autoPlay": True, "defaultClip": 0, "stillFrame": frame,
               "stateDefs": [{"defName": "Loop", "frameInfos": [frame, frame], "extraLoops": -1, "fps": 2}]}
    return [script("StateSpriteVariant", "Assembly-CSharp-firstpass.dll")] + holder("State Sprite", [
        (33, "MeshFilter", {"m_Mesh": None}),
        (23, "MeshRenderer", {"m_Enabled": True, "m_Materials": []}),
        (114, "MonoBehaviour", variant)])


def write(folder, name, output, objects):
    with open(os.path.join(folder, name), "w") as source:
        json.dump({"output": output, "objects": objects}, source, indent=1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, required=True)
    parser.add_argument("--output-dir", required=True)
    arguments = parser.parse_args()
    os.makedirs(arguments.output_dir, exist_ok=True)
    first = managers("Mutator Reach", "Assets/Tests/MutatorReach.scene")
    for manager in first:
        if manager["class"] == "MonoManager":
            manager["fields"]["m_AssemblyNames"] = ASSEMBLIES
    write(arguments.output_dir, "mainData.json", "mainData", first + rows(arguments.rows) + state_sprite())
    write(arguments.output_dir, "sharedassets0.assets.json", "sharedassets0.assets",
          [{"name": "Preload", "class": "PreloadData", "id": 1, "fields": {"m_Assets": []}}])


if __name__ == "__main__":
    main()

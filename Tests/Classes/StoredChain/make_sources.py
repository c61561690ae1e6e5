#!/usr/bin/env python3
"""Writes the data tool sources of a bundle whose scene holds one chain of
stored game objects, each the only child of the one before.

  make_sources.py --shape in-level|referenced --levels N --output-dir DIR

in-level:   the chain is in the first level (mainData).
referenced: the first level holds one game object whose transform lists the
            chain's root, stored in "chain.assets", as its child; the chain is
            loaded only by following that reference.
"""
import argparse
import gc
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from stored_managers import managers, write_source  # noqa: E402

MANAGERS = managers("Stored Chain", "Assets/Tests/StoredChain.scene")

POSE = {"m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "m_LocalPosition": {"x": 0, "y": 1, "z": 0},
        "m_LocalScale": {"x": 1, "y": 1, "z": 1}}


def link(name, father, child):
    game_object = {"name": "G" + name, "class": "GameObject",
                   "fields": {"m_Name": "Link", "m_IsActive": True,
                              "m_Component": [{"first": 4, "second": "T" + name}]}}
    fields = {"m_GameObject": "G" + name, "m_Father": father, "m_Children": [child] if child else []}
    fields.update(POSE)
    return [game_object, {"name": "T" + name, "class": "Transform", "fields": fields}]


def chain(levels):
    objects = []
    for level in range(levels):
        father = "T%d" % (level - 1) if level > 0 else None
        child = "T%d" % (level + 1) if level + 1 < levels else None
        objects += link(str(level), father, child)
    return objects


def main():
    # The level is millions of small acyclic objects: the cycle collector's
    # passes over them would only cost time.
    gc.disable()
    parser = argparse.ArgumentParser()
    parser.add_argument("--shape", choices=["in-level", "referenced"], required=True)
    parser.add_argument("--levels", type=int, required=True)
    parser.add_argument("--output-dir", required=True)
    arguments = parser.parse_args()
    os.makedirs(arguments.output_dir, exist_ok=True)
    if arguments.shape == "in-level":
        write_source(arguments.output_dir, "mainData.json", "mainData", MANAGERS + chain(arguments.levels))
    else:
        level = link("Level", None, {"file": "chain.assets", "object": "T0"})
        write_source(arguments.output_dir, "mainData.json", "mainData", MANAGERS + level)
        write_source(arguments.output_dir, "chain.assets.json", "chain.assets", chain(arguments.levels))
    write_source(arguments.output_dir, "sharedassets0.assets.json", "sharedassets0.assets", [])


main()

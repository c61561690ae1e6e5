#!/usr/bin/env python3
"""Reads the level sweep's output against the sweep bundle's data sources.

    check_sweep_references.py SOURCES_FOLDER OUTPUT_FILE

The sweep lists every empty reference field of the scripts it met as
"level sweep: empty <object path>#<class>.<field>". A field the content set
to an object (a name of the same source's objects, a {"file", "object"}
reference, or a list holding one) must not be among them. Prints the ones
that are and exits 1; exits 0 when there are none."""

import json
import os
import re
import sys

EMPTY_LINE = re.compile(r"level sweep: empty (\S.*?)\.(\w+)\s*$", re.MULTILINE)
ENGINE_FIELDS = ("m_GameObject", "m_Script", "m_Enabled", "m_Name")


def is_reference(value, names):
    if isinstance(value, str):
        return value in names
    if isinstance(value, dict):
        return set(value) == {"file", "object"}
    if isinstance(value, list):
        return any(is_reference(item, names) for item in value)
    return False


def set_references(folder):
    """{(object name, field)} of every script field the content set to an object."""
    found = set()
    for source in sorted(os.listdir(folder)):
        if not source.endswith(".json") or source.startswith("sharedassets"):
            continue
        with open(os.path.join(folder, source), encoding="utf-8") as text:
            objects = json.load(text)["objects"]
        names = {made["name"] for made in objects}
        for made in objects:
            if made.get("class") != "MonoBehaviour":
                continue
            for field, value in made.get("fields", {}).items():
                if field not in ENGINE_FIELDS and is_reference(value, names):
                    found.add((made["name"], field))
    return found


def main(folder, output_file):
    with open(output_file, encoding="utf-8", errors="replace") as text:
        empty = set(EMPTY_LINE.findall(text.read()))
    unresolved = sorted(empty & set_references(folder))
    for name, field in unresolved:
        print("the content sets %s.%s, but it arrived empty" % (name, field))
    return 1 if unresolved else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

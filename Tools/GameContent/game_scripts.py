"""The game's script classes as its sources (Managed/Game) declare them:
which class derives from which, for the modules that must tell a kind of
component and for the script list of the bundle's script manager.

The game's classes live in the global namespace, one top-level class a
declaration at the start of a line; a generic class is known by its name
without its parameters, as its derived classes name it."""

import os
import re

GAME_SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Managed", "Game")
# The managed side of the native plug-in bindings, which the first-pass
# assembly compiles (Managed/Kits/CMakeLists.txt); the rest is the game's.
FIRSTPASS_FOLDER = os.path.join(GAME_SCRIPTS, "Plugins")
GAME_ASSEMBLY = "Assembly-CSharp.dll"
FIRSTPASS_ASSEMBLY = "Assembly-CSharp-firstpass.dll"
CLASS_DECLARATION = re.compile(
    r"^(?:public\s+|internal\s+)?((?:abstract\s+|sealed\s+|partial\s+|static\s+)*)class\s+(\w+)(\s*<[^>]*>)?\s*:\s*(\w+)",
    re.MULTILINE)


def source_files():
    """The game's script sources, in a fixed order."""
    found = []
    for folder, _, files in os.walk(GAME_SCRIPTS):
        found.extend(os.path.join(folder, name) for name in files if name.endswith(".cs"))
    return sorted(found)


def assembly_of(path):
    inside = os.path.commonpath([os.path.abspath(FIRSTPASS_FOLDER), os.path.abspath(path)])
    return FIRSTPASS_ASSEMBLY if inside == os.path.abspath(FIRSTPASS_FOLDER) else GAME_ASSEMBLY


def declarations(fail):
    """{class: (base, whether a component can be made of it, its assembly)}."""
    if not os.path.isdir(GAME_SCRIPTS):
        fail(GAME_SCRIPTS, "the game's scripts are not there")
    classes = {}
    for path in source_files():
        with open(path, encoding="utf-8") as source:
            for modifiers, name, generic, base in CLASS_DECLARATION.findall(source.read()):
                classes[name] = (base, "abstract" not in modifiers and not generic, assembly_of(path))
    return classes


def kept_classes(fail):
    """The game's classes whose own code keeps their game object across
    level loads (a DontDestroyOnLoad of it between the class's declaration
    and the next one)."""
    if not os.path.isdir(GAME_SCRIPTS):
        fail(GAME_SCRIPTS, "the game's scripts are not there")
    kept = set()
    for path in source_files():
        with open(path, encoding="utf-8") as source:
            text = source.read()
        found = list(CLASS_DECLARATION.finditer(text))
        for index, declaration in enumerate(found):
            end = found[index + 1].start() if index + 1 < len(found) else len(text)
            if KEEPS_ITS_OBJECT.search(text, declaration.end(), end):
                kept.add(declaration.group(2))
    return kept


KEEPS_ITS_OBJECT = re.compile(r"DontDestroyOnLoad\(\s*gameObject\s*\)")


def derived_classes(root, fail):
    """root and every class of the game derived from it."""
    bases = {name: declared[0] for name, declared in declarations(fail).items()}
    found = {root}
    grew = True
    while grew:
        derived = {name for name, base in bases.items() if base in found}
        grew = not derived <= found
        found |= derived
    return found


def script_classes(fail):
    """The game's script component classes one can add, sorted, each with its assembly."""
    classes = declarations(fail)
    scripts = derived_classes("MonoBehaviour", fail)
    return sorted((name, classes[name][2]) for name in scripts if name in classes and classes[name][1])

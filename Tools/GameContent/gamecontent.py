#!/usr/bin/env python3
"""Expands the game's content folders into the data tool's sources.

    gamecontent.py --content DIR [--content DIR ...] --names GameNames.cs
                   --class-ids ClassIDs.h --output-dir DIR [--first-level NAME]
                   [--prefab-level NAME] [--list]

A content folder holds JSON documents (every *.json, read in name order),
each with any of these sections:

  "settings":  the game's settings (merged key by key over the folders; the
               lists "assemblies", "tags", "shaders" and "levels" are joined):
               product, company, orientation, autorotate, fixedTimestep,
               gravity, layers ({number: name}), tags, assemblies, levels
               (the build's level names in order, "$Name" or a "$Name" list
               of GameNames among them; a level stands where it is first
               listed), quality.
  "prefabs":   {name: game object}: game objects that levels place by name.
  "levels":    {name: [game object, ...]}: the scene of each level.
  "assets":    [asset, ...]: the shared assets, written to
               "sharedassets0.assets": data-tool objects as they stand, with
               "file" fields (and a texture's "image": {"file": name})
               beside the content copied next to the sources,
               and "sheet" textures painted here (a colour a cell, the left
               half of every cell marked white).

A game object: {"name", "prefab", "position", "rotation" (x, y, z, w),
"scale", "layer" (number or layer name), "tag", "active", "components",
"children", "repeat": {"count", "offset"}, "set": {component: {field: value}}}.
A component: {"class": <engine class>, "fields": {...}} or {"script":
<class>, "namespace", "assembly" (default "Assembly-CSharp.dll"), "fields"},
a script's fields filled by the data tool from its assembly (--managed-dir).
In any text, "$Name" is the GameNames constant Name; in fields, "@path" is
the game object at that path of the level ("@Book/Frame") and "@path#Class"
its component of that class or script; {"asset": name} is a shared asset.

The level named by --first-level (default: the first of "levels") goes into
"mainData" with the settings and the scripts: one for each script class a
level places and for each the game's sources declare (game_scripts.py), all
in the script manager's list; the others follow it as "level0", "level1"...
in the order of "levels", each with an empty "sharedassets<n>.assets" but
the first. --prefab-level makes the level of that name (the content's, or
a new last one) hold a copy of every prefab it does not place, each a root
under the prefab's own name (the prefab's key where that name is taken). Every output is a pure function of the inputs: the same content
gives byte-identical files. A bad entry is reported with its document and
path, the status is 1 and nothing is written. --list prints the files a run
writes, one a line, without writing them.
"""

import argparse
import copy
import json
import os
import re
import shutil
import sys
import tempfile

import audio_content
import character_content
import menu_content
import effects_content
import game_scripts
import run_content
import screen_checks
import drawing_content
import results_content
import shop_content
import promo_content

PIL_MISSING = None
try:
    from PIL import Image, ImageDraw
except ImportError as error:  # reported only when a sheet must be painted
    PIL_MISSING = str(error)

FIRST_USER_TAG = 20000
BUILTIN_TAGS = {"Untagged": 0, "Respawn": 1, "Finish": 2, "EditorOnly": 3, "MainCamera": 5, "Player": 6,
                "GameController": 7}
BUILTIN_LAYERS = {0: "Default", 1: "TransparentFX", 2: "Ignore Raycast", 4: "Water"}
# Where landscape left is 3 and right 2, as the player settings count them.
ORIENTATIONS = {"portrait": 0, "portraitUpsideDown": 1, "landscapeRight": 2, "landscapeLeft": 3, "auto": 4}
AUTOROTATE_FIELDS = {"portrait": "allowedAutorotateToPortrait",
                     "portraitUpsideDown": "allowedAutorotateToPortraitUpsideDown",
                     "landscapeRight": "allowedAutorotateToLandscapeRight",
                     "landscapeLeft": "allowedAutorotateToLandscapeLeft"}
ENGINE_ASSEMBLY = "KestromEngine.dll"
GAME_ASSEMBLY = "Assembly-CSharp.dll"
SHARED_ASSETS = "sharedassets0.assets"
FIRST_SCENE_ID = 100
FIRST_SCRIPT_ID = 60
SHADER_NAME = re.compile(r'^\s*Shader\s+"([^"]+)"', re.MULTILINE)


class ContentError(Exception):
    pass


def fail(where, problem):
    raise ContentError("%s: %s" % (where, problem))


# ---- the fixed texts and class numbers the engine and the scripts agree on ----

def read_text(path):
    try:
        with open(path, encoding="utf-8") as source:
            return source.read()
    except OSError as error:
        fail(path, "cannot be read (%s)" % error.strerror)


def read_game_names(path):
    """The constants of GameNames: texts, numbers and the tag list."""
    text = read_text(path)
    names = {}
    for name, value in re.findall(r'const\s+string\s+(\w+)\s*=\s*"((?:[^"\\]|\\.)*)"\s*;', text):
        names[name] = value
    for name, value in re.findall(r'const\s+int\s+(\w+)\s*=\s*(-?\d+)\s*;', text):
        names[name] = int(value)
    for name, items in re.findall(r'string\[\]\s+(\w+)\s*=\s*\{([^}]*)\}', text):
        names[name] = [resolve_name_token(token.strip(), names, path) for token in items.split(",") if token.strip()]
    names.setdefault("Tags", [])
    return names


def resolve_name_token(token, names, path):
    if token.startswith('"') and token.endswith('"'):
        return token[1:-1]
    if token in names:
        return names[token]
    fail(path, "the tag list names \"%s\", which is no text constant" % token)


def read_class_ids(path):
    text = read_text(path)
    ids = {name: int(number) for name, number in re.findall(r'X\((\w+),\s*(\d+)', text)}
    if "GameObject" not in ids or "Transform" not in ids:
        fail(path, "holds no class numbers")
    return ids


# ---- reading the content ----

def read_documents(folders):
    documents = []
    for folder in folders:
        if not os.path.isdir(folder):
            fail(folder, "is no content folder")
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".json"):
                continue
            path = os.path.join(folder, name)
            try:
                with open(path, encoding="utf-8") as source:
                    document = json.load(source)
            except (OSError, ValueError) as error:
                fail(path, "is no JSON document (%s)" % error)
            if not isinstance(document, dict):
                fail(path, "must be an object")
            documents.append((path, document))
    return documents


class Content:
    def __init__(self, documents):
        self.settings = {}
        self.prefabs = {}
        self.levels = {}
        self.assets = []
        # The texts scripts set at run time, each with its room
        # (shop_content.RuntimeText): the screen checks measure them.
        self.runtime_texts = []
        for path, document in documents:
            for key in document:
                if key not in ("settings", "prefabs", "levels", "assets"):
                    fail(path, "unknown section \"%s\"" % key)
            self.merge_settings(path, document.get("settings", {}))
            self.merge_named(path, "prefabs", document.get("prefabs", {}), self.prefabs)
            self.merge_named(path, "levels", document.get("levels", {}), self.levels)
            assets = document.get("assets", [])
            if not isinstance(assets, list):
                fail(path, "\"assets\" must be a list")
            self.assets.extend((path, asset) for asset in assets)

    def merge_settings(self, path, settings):
        if not isinstance(settings, dict):
            fail(path, "\"settings\" must be an object")
        for key, value in settings.items():
            if key in ("assemblies", "tags", "shaders", "levels", "codePrefabs"):
                if not isinstance(value, list):
                    fail(path, "settings.%s must be a list" % key)
                joined = self.settings.setdefault(key, [])
                joined.extend(item for item in value if item not in joined)
            elif key == "layers":
                if not isinstance(value, dict):
                    fail(path, "settings.layers must be an object")
                self.settings.setdefault("layers", {}).update(value)
            else:
                self.settings[key] = value

    @staticmethod
    def merge_named(path, section, entries, into):
        if not isinstance(entries, dict):
            fail(path, "\"%s\" must be an object" % section)
        for name, value in entries.items():
            if name in into:
                fail(path, "%s \"%s\" is defined twice" % (section[:-1], name))
            into[name] = (path, value)


# ---- expanding ----

def substitute_names(value, names, where):
    """Every "$Name" text replaced by the GameNames constant."""
    if isinstance(value, str) and value.startswith("$"):
        if value[1:] not in names:
            fail(where, "GameNames has no \"%s\"" % value[1:])
        return names[value[1:]]
    if isinstance(value, list):
        return [substitute_names(item, names, where) for item in value]
    if isinstance(value, dict):
        return {key: substitute_names(item, names, where) for key, item in value.items()}
    return value


def vector(value, length, where, what):
    if not (isinstance(value, list) and len(value) == length and
            all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in value)):
        fail(where, "%s must be %d numbers" % (what, length))
    return value


def xyz(values):
    return {"x": values[0], "y": values[1], "z": values[2]}


def level_names(listed, names):
    """The listed levels in order, "$Name" texts and lists ("$WorldLevels")
    of GameNames replaced, each level once where it is first listed."""
    order = []
    for item in listed:
        value = substitute_names(item, names, "settings.levels")
        for level in value if isinstance(value, list) else [value]:
            if not isinstance(level, str):
                fail("settings.levels", "\"%s\" is no level name" % item)
            if level not in order:
                order.append(level)
    return order


class Settings:
    def __init__(self, content, names, first_level):
        self.values = content.settings
        self.names = names
        self.layers = dict(BUILTIN_LAYERS)
        for number in sorted(name for name in names if name.endswith("Layer") and isinstance(names[name], int)):
            layer_name = names.get(number + "Name")
            if isinstance(layer_name, str):
                self.layers[names[number]] = layer_name
        for number, name in self.values.get("layers", {}).items():
            if not (number.isdigit() and 0 <= int(number) < 32 and isinstance(name, str)):
                fail("settings.layers", "\"%s\" is no layer number with a name" % number)
            self.layers[int(number)] = name
        self.tags = list(names.get("Tags", []))
        self.tags.extend(tag for tag in self.values.get("tags", []) if tag not in self.tags)
        self.level_order = level_names(self.values.get("levels", []), names)
        for level, (path, _) in content.levels.items():
            if level not in self.level_order:
                fail("%s: level \"%s\"" % (path, level), "is not listed in settings.levels")
        for level in self.level_order:
            if level not in content.levels:
                fail("settings.levels", "names \"%s\", which no document defines" % level)
        if not self.level_order:
            fail("settings.levels", "lists no level")
        self.first_level = first_level or self.level_order[0]
        if self.first_level not in self.level_order:
            fail("--first-level", "\"%s\" is no level of the content" % self.first_level)
        # The build's order: the first level, then the others as listed.
        self.build_order = [self.first_level] + [level for level in self.level_order if level != self.first_level]

    def tag_number(self, tag, where):
        if tag in BUILTIN_TAGS:
            return BUILTIN_TAGS[tag]
        if tag in self.tags:
            return FIRST_USER_TAG + self.tags.index(tag)
        fail(where, "unknown tag \"%s\"" % tag)

    def layer_number(self, layer, where):
        if isinstance(layer, int) and not isinstance(layer, bool) and 0 <= layer < 32:
            return layer
        for number, name in self.layers.items():
            if name == layer:
                return number
        fail(where, "unknown layer \"%s\"" % layer)

    def level_file(self, level):
        index = self.build_order.index(level)
        return "mainData" if index == 0 else "level%d" % (index - 1)


class SceneWriter:
    """One level's game objects as data-tool objects, named by their paths."""

    def __init__(self, level, content, settings, class_ids, scripts):
        self.level = level
        self.content = content
        self.settings = settings
        self.class_ids = class_ids
        self.scripts = scripts
        self.objects = []
        self.paths = {}  # path -> {"object": name, "components": {class or script: name}}
        self.pending = []  # (where, object fields to resolve "@" references in)
        self.used_prefabs = set()

    def add_roots(self, entries, where):
        if not isinstance(entries, list):
            fail(where, "must be a list of game objects")
        for index, entry in enumerate(entries):
            self.add_entry(entry, None, "%s[%d]" % (where, index), ())

    def add_entry(self, entry, parent, where, prefab_chain):
        if not isinstance(entry, dict):
            fail(where, "a game object must be an object")
        entry = substitute_names(entry, self.settings.names, where)
        entry = self.expand_prefab(entry, where, prefab_chain)
        repeat = entry.get("repeat")
        if repeat is None:
            return [self.add_game_object(entry, parent, where, prefab_chain)]
        if not isinstance(repeat, dict) or not isinstance(repeat.get("count"), int) or repeat["count"] < 1:
            fail(where, "\"repeat\" needs a count of at least 1")
        offset = vector(repeat.get("offset", [0, 0, 0]), 3, where, "repeat.offset")
        start = vector(entry.get("position", [0, 0, 0]), 3, where, "position")
        made = []
        for index in range(repeat["count"]):
            copy_entry = dict(entry)
            del copy_entry["repeat"]
            name = entry.get("name", "")
            copy_entry["name"] = name.replace("{index}", str(index)) if "{index}" in name else "%s %d" % (name, index)
            copy_entry["position"] = [start[axis] + offset[axis] * index for axis in range(3)]
            made.append(self.add_game_object(copy_entry, parent, "%s (copy %d)" % (where, index), prefab_chain))
        return made

    def expand_prefab(self, entry, where, chain):
        name = entry.get("prefab")
        if name is None:
            return entry
        if name not in self.content.prefabs:
            fail(where, "unknown prefab \"%s\"" % name)
        if name in chain:
            fail(where, "prefab \"%s\" contains itself" % name)
        prefab_where, prefab = self.content.prefabs[name]
        self.used_prefabs.add(name)
        prefab = substitute_names(copy.deepcopy(prefab), self.settings.names, prefab_where)
        prefab = self.expand_prefab(prefab, "%s (prefab %s)" % (prefab_where, name), chain + (name,))
        merged = dict(prefab)
        for key, value in entry.items():
            if key not in ("prefab", "set"):
                merged[key] = value
        merged["components"] = [dict(component) for component in prefab.get("components", [])]
        for target, fields in entry.get("set", {}).items():
            found = [component for component in merged["components"] if component_key(component) == target]
            if not found or not isinstance(fields, dict):
                fail(where, "\"set\" names \"%s\", which prefab \"%s\" has no component of" % (target, name))
            found[0]["fields"] = dict(found[0].get("fields", {}), **fields)
        return merged

    def add_game_object(self, entry, parent, where, prefab_chain):
        name = entry.get("name")
        if not isinstance(name, str) or not name or "/" in name or "#" in name:
            fail(where, "a game object needs a name without \"/\" or \"#\"")
        for key in entry:
            if key not in ("name", "prefab", "position", "rotation", "scale", "layer", "tag", "active",
                           "components", "children", "repeat", "set"):
                fail(where, "unknown key \"%s\"" % key)
        path = name if parent is None else parent + "/" + name
        where = "%s (%s)" % (where, path)
        if path in self.paths:
            fail(where, "a second game object at \"%s\"" % path)
        record = {"object": path, "components": {}}
        self.paths[path] = record
        game_object = {"name": path, "class": "GameObject", "fields": {
            "m_Name": name,
            "m_IsActive": bool(entry.get("active", True)),
            "m_Layer": self.settings.layer_number(entry.get("layer", 0), where),
            "m_Tag": self.settings.tag_number(entry.get("tag", "Untagged"), where),
            "m_Component": []}}
        self.objects.append(game_object)

        transform_name = path + "#Transform"
        record["components"]["Transform"] = transform_name
        transform = {"name": transform_name, "class": "Transform", "fields": {
            "m_GameObject": path,
            "m_LocalPosition": xyz(vector(entry.get("position", [0, 0, 0]), 3, where, "position")),
            "m_LocalRotation": dict(zip("xyzw", vector(entry.get("rotation", [0, 0, 0, 1]), 4, where, "rotation"))),
            "m_LocalScale": xyz(vector(entry.get("scale", [1, 1, 1]), 3, where, "scale")),
            "m_Father": None if parent is None else self.paths[parent]["components"]["Transform"],
            "m_Children": []}}
        self.objects.append(transform)
        game_object["fields"]["m_Component"].append({"first": self.class_ids["Transform"], "second": transform_name})

        components = entry.get("components", [])
        if not isinstance(components, list):
            fail(where, "\"components\" must be a list")
        for index, component in enumerate(components):
            self.add_component(component, path, game_object, "%s.components[%d]" % (where, index))

        children = entry.get("children", [])
        if not isinstance(children, list):
            fail(where, "\"children\" must be a list")
        for index, child in enumerate(children):
            for made in self.add_entry(child, path, "%s.children[%d]" % (where, index), prefab_chain):
                transform["fields"]["m_Children"].append(self.paths[made]["components"]["Transform"])
        return path

    def add_component(self, component, path, game_object, where):
        if not isinstance(component, dict) or ("class" in component) == ("script" in component):
            fail(where, "a component names either a \"class\" or a \"script\"")
        key = component_key(component)
        record = self.paths[path]
        if key in record["components"]:
            fail(where, "a second \"%s\" on \"%s\"" % (key, path))
        name = "%s#%s" % (path, key)
        record["components"][key] = name
        fields = component.get("fields", {})
        if not isinstance(fields, dict):
            fail(where, "\"fields\" must be an object")
        fields = dict(fields)
        fields["m_GameObject"] = path
        if "script" in component:
            class_id = self.class_ids["MonoBehaviour"]
            fields.setdefault("m_Enabled", True)
            script = self.scripts.reference(component, where)
            # The first level is in mainData beside the scripts.
            fields["m_Script"] = script if self.level != self.settings.first_level else script["object"]
            fields.setdefault("m_Name", "")
        else:
            class_name = component["class"]
            if class_name not in self.class_ids or class_name in ("GameObject", "Transform"):
                fail(where, "\"%s\" is no component class" % class_name)
            class_id = self.class_ids[class_name]
        self.objects.append({"name": name, "class": "MonoBehaviour" if "script" in component else component["class"],
                             "fields": fields})
        self.pending.append((where, fields))
        game_object["fields"]["m_Component"].append({"first": class_id, "second": name})

    def resolve_references(self):
        for where, fields in self.pending:
            for key in list(fields):
                if key != "m_GameObject":
                    fields[key] = self.resolve(fields[key], where)

    def resolve(self, value, where):
        if isinstance(value, str) and value.startswith("@"):
            path, _, key = value[1:].partition("#")
            record = self.paths.get(path)
            if record is None:
                fail(where, "no game object \"%s\" in level \"%s\"" % (path, self.level))
            if not key:
                return record["object"]
            if key not in record["components"]:
                fail(where, "\"%s\" has no \"%s\"" % (path, key))
            return record["components"][key]
        if isinstance(value, dict) and set(value) == {"asset"}:
            return {"file": SHARED_ASSETS, "object": value["asset"]}
        if isinstance(value, list):
            return [self.resolve(item, where) for item in value]
        if isinstance(value, dict):
            return {key: self.resolve(item, where) for key, item in value.items()}
        return value


def component_key(component):
    return component.get("class") or component.get("script")


class Scripts:
    """The MonoScript of each script class, made once, kept in mainData."""

    def __init__(self):
        self.scripts = {}

    def reference(self, component, where):
        class_name = component["script"]
        namespace = component.get("namespace", "")
        assembly = component.get("assembly", GAME_ASSEMBLY)
        if not all(isinstance(text, str) for text in (class_name, namespace, assembly)) or \
                not re.fullmatch(r"[A-Za-z_]\w*", class_name):
            fail(where, "a script needs a class name (and text namespace and assembly)")
        full = (namespace + "." if namespace else "") + class_name
        name = "Script " + full
        known = self.scripts.get(name)
        if known is not None and known["fields"]["m_AssemblyName"] != assembly:
            fail(where, "script \"%s\" named in two assemblies" % full)
        self.scripts[name] = {"name": name, "class": "MonoScript", "fields": {
            "m_Name": class_name, "m_ClassName": class_name, "m_Namespace": namespace, "m_AssemblyName": assembly}}
        return {"file": "mainData", "object": name}

    def objects(self):
        return [self.scripts[name] for name in sorted(self.scripts)]


# ---- the settings' managers ----

def settings_objects(settings, scripts):
    values = settings.values
    orientation = values.get("orientation", "portrait")
    if orientation not in ORIENTATIONS:
        fail("settings.orientation", "unknown orientation \"%s\"" % orientation)
    autorotate = values.get("autorotate", [orientation] if orientation in AUTOROTATE_FIELDS else [])
    player = {"companyName": values.get("company", "Kestrom"), "productName": values.get("product", "Kestrom Game"),
              "defaultScreenOrientation": ORIENTATIONS[orientation], "useOSAutorotation": True,
              "use32BitDisplayBuffer": True, "runInBackground": False}
    for name, field in AUTOROTATE_FIELDS.items():
        player[field] = name in autorotate
    for name in autorotate:
        if name not in AUTOROTATE_FIELDS:
            fail("settings.autorotate", "unknown orientation \"%s\"" % name)

    tag_fields = {"tags": settings.tags}
    for number in sorted(settings.layers):
        kind = "Builtin" if number < 8 else "User"
        tag_fields["%s Layer %d" % (kind, number)] = settings.layers[number]

    assemblies = [ENGINE_ASSEMBLY, ""] + [name for name in values.get("assemblies", [])]
    gravity = vector(values.get("gravity", [0, -9.81, 0]), 3, "settings.gravity", "gravity")
    fixed = values.get("fixedTimestep", 0.02)
    if not isinstance(fixed, (int, float)) or fixed <= 0:
        fail("settings.fixedTimestep", "must be a positive number")
    levels = ["Assets/Game/%s.scene" % level for level in settings.build_order]
    shaders = [{"first": {"file": SHARED_ASSETS, "object": name}, "second": text}
               for name, text in values.get("_shaderNames", [])]
    return [
        {"name": "PlayerSettings", "class": "PlayerSettings", "id": 1, "fields": player},
        {"name": "InputManager", "class": "InputManager", "id": 2},
        {"name": "TagManager", "class": "TagManager", "id": 3, "fields": tag_fields},
        {"name": "AudioManager", "class": "AudioManager", "id": 4, "fields": {"m_Volume": values.get("volume", 1)}},
        {"name": "ScriptMapper", "class": "ScriptMapper", "id": 5,
         "fields": {"m_Shaders": {"m_ObjectToName": shaders}}},
        {"name": "MonoManager", "class": "MonoManager", "id": 6,
         "fields": {"m_AssemblyNames": assemblies, "m_Scripts": [script["name"] for script in scripts.objects()]}},
        {"name": "RenderManager", "class": "RenderManager", "id": 7},
        {"name": "TimeManager", "class": "TimeManager", "id": 8, "fields": {"Fixed Timestep": fixed}},
        {"name": "AnimationManager", "class": "AnimationManager", "id": 9},
        {"name": "DelayedCallManager", "class": "DelayedCallManager", "id": 10},
        {"name": "PhysicsManager", "class": "PhysicsManager", "id": 11, "fields": {"m_Gravity": xyz(gravity)}},
        {"name": "BuildSettings", "class": "BuildSettings", "id": 12,
         "fields": {"levels": levels, "m_Version": "3.4.0f5"}},
        {"name": "NotificationManager", "class": "NotificationManager", "id": 13},
        {"name": "QualitySettings", "class": "QualitySettings", "id": 14,
         "fields": {"m_DefaultMobileQuality": values.get("quality", 1)}},
        {"name": "ResourceManager", "class": "ResourceManager", "id": 15},
        {"name": "NetworkManager", "class": "NetworkManager", "id": 16},
        {"name": "MasterServerInterface", "class": "MasterServerInterface", "id": 17},
        {"name": "RenderSettings", "class": "RenderSettings", "id": 18},
    ]


# ---- shared assets ----

class Assets:
    """The shared assets: objects, the files they name, the painted sheets."""

    def __init__(self, content, names):
        self.objects = [{"name": "Preload", "class": "PreloadData", "id": 1, "fields": {"m_Assets": []}}]
        self.files = {}  # output name -> source path
        self.sheets = {}  # output name -> sheet description
        self.shader_names = []
        seen = set()
        for path, asset in content.assets:
            where = "%s: asset \"%s\"" % (path, asset.get("name", "?") if isinstance(asset, dict) else "?")
            if not isinstance(asset, dict) or not isinstance(asset.get("name"), str) or "class" not in asset:
                fail(where, "an asset needs a name and a class")
            asset = substitute_names(asset, names, where)
            if asset["name"] in seen:
                fail(where, "a second asset of that name")
            seen.add(asset["name"])
            asset = dict(asset)
            sheet = asset.pop("sheet", None)
            if sheet is not None:
                self.add_sheet(asset, sheet, where)
            image = asset.get("image")
            if isinstance(image, dict):
                self.add_files(image, os.path.dirname(path), where)
                asset["image"] = image["file"]
            self.add_files(asset.get("fields", {}), os.path.dirname(path), where)
            if asset["class"] == "Shader":
                self.shader_names.append((asset["name"], self.shader_name(asset, os.path.dirname(path), where)))
            self.objects.append(asset)

    def add_sheet(self, asset, sheet, where):
        if asset["class"] != "Texture2D" or not isinstance(sheet, dict):
            fail(where, "a sheet is a Texture2D's description")
        columns, rows = sheet.get("columns"), sheet.get("rows")
        cell = sheet.get("cellSize", 32)
        for value, what in ((columns, "columns"), (rows, "rows"), (cell, "cellSize")):
            if not isinstance(value, int) or isinstance(value, bool) or not 1 <= value <= 64:
                fail(where, "sheet %s must be a whole number from 1 to 64" % what)
        image = asset["name"] + ".png"
        self.sheets[image] = (columns, rows, cell)
        asset["image"] = image

    def add_files(self, value, folder, where):
        if isinstance(value, dict):
            if set(value) == {"file"} and isinstance(value["file"], str):
                name = value["file"]
                root = os.path.abspath(folder)
                source = os.path.normpath(os.path.join(root, name))
                inside = not os.path.isabs(name) and os.path.commonpath([root, source]) == root
                if not inside or not os.path.isfile(source):
                    fail(where, "no file \"%s\" in the content folder" % name)
                known = self.files.get(name)
                if known is not None and known != source:
                    fail(where, "two files named \"%s\"" % name)
                self.files[name] = source
                return
            for item in value.values():
                self.add_files(item, folder, where)
        elif isinstance(value, list):
            for item in value:
                self.add_files(item, folder, where)

    @staticmethod
    def shader_name(asset, folder, where):
        script = asset.get("fields", {}).get("m_Script")
        if not isinstance(script, dict) or "file" not in script:
            fail(where, "a shader's m_Script must name its file")
        found = SHADER_NAME.search(read_text(os.path.join(folder, script["file"])))
        if not found:
            fail(where, "\"%s\" names no shader" % script["file"])
        return found.group(1)


def sheet_colour(column, row):
    """A cell's own colour: its column in red, its row in green."""
    return (40 + 20 * column, 40 + 20 * row, 160, 255)


def paint_sheet(path, columns, rows, cell):
    if PIL_MISSING is not None:
        fail(path, "cannot be painted: python3-pil is missing (%s)" % PIL_MISSING)
    image = Image.new("RGBA", (columns * cell, rows * cell))
    draw = ImageDraw.Draw(image)
    for row in range(rows):
        for column in range(columns):
            left, top = column * cell, row * cell
            draw.rectangle([left, top, left + cell - 1, top + cell - 1], fill=sheet_colour(column, row))
            draw.rectangle([left, top, left + cell // 2 - 1, top + cell - 1], fill=(255, 255, 255, 255))
    image.save(path, format="PNG", optimize=False)


# ---- the whole run ----

def add_prefab_level(content, names, level):
    """A last level holding a copy of every prefab, each a root under the
    prefab's own name (the key where the name is taken), for a test to wake:
    the content's level of that name, when there is one (copies its placer
    wires, a camera they need), with a copy of each prefab it does not place."""
    where, placed = content.levels.pop(level, ("--prefab-level", []))
    if not isinstance(placed, list):
        fail(where, "level \"%s\" must be a list" % level)
    placed = list(placed)
    taken = {entry.get("name") for entry in placed if isinstance(entry, dict)}
    known = {entry.get("prefab") for entry in placed if isinstance(entry, dict)}
    for key in sorted(set(content.prefabs) - known):
        own = substitute_names(content.prefabs[key][1], names, "prefab \"%s\"" % key).get("name")
        name = own if isinstance(own, str) and own and own not in taken else key
        taken.add(name)
        placed.append({"name": name, "prefab": key})
    content.levels[level] = (where, placed)
    if level not in content.settings.get("levels", []):
        content.settings.setdefault("levels", []).append(level)


def expand(folders, names_path, class_ids_path, first_level, prefab_level=None, hit_areas=None, texts=True):
    """Every output file's name and contents (JSON text, or a painter).
    hit_areas, a dict, receives each level's live buttons (screen_checks.HitArea).
    Without texts the JSON files' contents are None: a list of the names
    (every check still run) skips encoding them, most of a run's time."""
    source_text = encoded_source_text if texts else lambda objects: None
    names = read_game_names(names_path)
    class_ids = read_class_ids(class_ids_path)
    content = Content(read_documents(folders))
    audio_content.add_to(content, fail)
    character_content.add_to(content, names, fail)
    menu_content.add_to(content, names, fail)
    effects_content.add_to(content, names, fail)
    run_content.add_to(content, names, fail)
    drawing_content.add_to(content, names, fail)
    results_content.add_to(content, names, fail)
    shop_content.add_to(content, names, fail)
    promo_content.add_to(content, names, fail)
    if prefab_level:
        add_prefab_level(content, names, prefab_level)
    settings = Settings(content, names, first_level)
    assets = Assets(content, names)
    settings.values["_shaderNames"] = assets.shader_names
    scripts = Scripts()

    # Every script class of the game has its script in mainData, placed or
    # not, so that adding one by name or as a requirement finds it.
    for class_name, assembly in game_scripts.script_classes(fail):
        scripts.reference({"script": class_name, "assembly": assembly}, "the game's scripts")

    # What a player touches and sees is checked on each level as written (not
    # on the prefab level, a pile of copies for a test to wake), and every
    # prefab must be placed or listed as made by scripts.
    checks = screen_checks.ScreenChecks(content, names, assets, read_text, fail)
    used_prefabs = set()
    scenes = {}
    for level in settings.build_order:
        path, entries = content.levels[level]
        writer = SceneWriter(level, content, settings, class_ids, scripts)
        writer.add_roots(entries, "%s: level \"%s\"" % (path, level))
        writer.resolve_references()
        if level != prefab_level:
            checks.check_level(level, writer)
        used_prefabs |= writer.used_prefabs
        scenes[level] = writer.objects
    checks.check_placed_prefabs(used_prefabs)
    if hit_areas is not None:
        hit_areas.update(checks.hit_areas)

    outputs = {}
    script_objects = scripts.objects()
    main = settings_objects(settings, scripts) + number_objects(script_objects, FIRST_SCRIPT_ID)
    main += number_objects(scenes[settings.first_level], first_scene_id(len(script_objects)))
    outputs["mainData.json"] = source_text(main)
    outputs[SHARED_ASSETS + ".json"] = source_text(assets.objects)
    for index, level in enumerate(settings.build_order[1:], start=1):
        outputs["level%d.json" % (index - 1)] = source_text(number_objects(scenes[level], FIRST_SCENE_ID))
        outputs["sharedassets%d.assets.json" % index] = source_text(
            [{"name": "Preload", "class": "PreloadData", "id": 1, "fields": {"m_Assets": []}}])
    for name, source in assets.files.items():
        outputs[name] = ("copy", source)
    for name, sheet in assets.sheets.items():
        outputs[name] = ("sheet",) + sheet
    return outputs


def first_scene_id(script_count):
    """Past the scripts: at FIRST_SCENE_ID, or the next hundred when the scripts reach it."""
    end = FIRST_SCRIPT_ID + script_count
    return FIRST_SCENE_ID if end <= FIRST_SCENE_ID else (end + 99) // 100 * 100


def number_objects(objects, first):
    numbered = []
    for offset, made in enumerate(objects):
        made = dict(made)
        made["id"] = first + offset
        numbered.append(made)
    return numbered


# No "output" key: each file is named by its source's name without ".json",
# which the build knows without reading the source.
def encoded_source_text(objects):
    return json.dumps({"objects": objects}, indent=1, ensure_ascii=False) + "\n"


def write_outputs(outputs, folder):
    """All files or none: written in a scratch folder, then moved in."""
    os.makedirs(folder, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix=".gamecontent-", dir=folder)
    try:
        for name in sorted(outputs):
            target = os.path.join(scratch, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            made = outputs[name]
            if isinstance(made, str):
                with open(target, "w", encoding="utf-8", newline="\n") as out:
                    out.write(made)
            elif made[0] == "copy":
                shutil.copyfile(made[1], target)
            else:
                paint_sheet(target, *made[1:])
        for name in sorted(outputs):
            final = os.path.join(folder, name)
            os.makedirs(os.path.dirname(final), exist_ok=True)
            os.replace(os.path.join(scratch, name), final)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main(argv):
    parser = argparse.ArgumentParser(description="Expands game content into data-tool sources.")
    parser.add_argument("--content", action="append", required=True, help="a content folder (repeatable)")
    parser.add_argument("--names", required=True, help="the scripts' GameNames.cs")
    parser.add_argument("--class-ids", required=True, help="the engine's ClassIDs.h")
    parser.add_argument("--output-dir", required=True)
    parser.add_argument("--first-level", default=None, help="the level the bundle starts on")
    parser.add_argument("--prefab-level", default=None, help="a last level with every prefab")
    parser.add_argument("--list", action="store_true", help="print the files a run writes")
    arguments = parser.parse_args(argv)
    try:
        outputs = expand(arguments.content, arguments.names, arguments.class_ids, arguments.first_level,
                         arguments.prefab_level, texts=not arguments.list)
        if arguments.list:
            for name in sorted(outputs):
                print(name)
            return 0
        write_outputs(outputs, arguments.output_dir)
    except ContentError as error:
        print("error: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

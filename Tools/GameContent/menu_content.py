"""The menu screens, the loading screen and the pause panel's level.

Every menu element is a quad on the menu layer drawn by its level's menu
camera; here they are flat colours through one shader whose _Color the
buttons dim and undim. The levels:

  - the loading level: its root object (the name the transitions remove)
    with a camera that draws only the loading layer, a quad in the
    loading colour that fills the view at any aspect, and three dots that
    a blink group lights in turn and takes under the root at start;
  - the menu screens B, A, C, D, E, F, G, H: a menu camera (orthographic
    10, with MenuCamera and MenuCameraLocator), a backdrop element in the
    screen's colour behind the plane z 0 (where the credits' column and
    the menu figures stand), and a backdrop camera that fits a 4:3 screen
    (ScreenFitCamera) for what is drawn behind the menus;
  - the second play level: a menu camera, its locator, the pause button
    and the pause panel with its resume, again, menu and help buttons
    under the camera.

Screens and the pause level place the sound bank and the music player,
which presses and the panel's slides sound through.

add_to(content, names, fail) adds them; it then refuses, in every level
known so far, a menu element without a renderer and a level with menu
elements but no game object carrying both MenuCamera and MenuCameraLocator.
The menu element classes are MenuElement and every class of the game's
scripts that derives from it.
"""

import os

import cached_files
import game_scripts

SHADER_FILE = "Shaders/MenuColour.shader"
SHADER_TEXT = """// The menus' flat quads: the main texture (white when none) times the
// element's colour, which dimming greys. Unlit, both faces drawn.
Shader "Game/Menu Colour" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _MainTex ("Texture (RGB)", 2D) = "white" { }
}

SubShader {
    Lighting Off
    Cull Off
    Fog { Mode Off }
    Pass {
        BindChannels {
            Bind "Vertex", vertex
            Bind "TexCoord", texcoord
        }
        SetTexture [_MainTex] {
            constantColor [_Color]
            combine texture * constant
        }
    }
}
}
"""

# The screens in the build's order, each with its backdrop colour.
SCREENS = [("SceneB", (0.85, 0.35, 0.30)), ("SceneA", (0.25, 0.55, 0.85)), ("SceneC", (0.30, 0.70, 0.40)),
           ("SceneD", (0.90, 0.75, 0.25)), ("SceneE", (0.55, 0.35, 0.75)), ("SceneF", (0.20, 0.65, 0.65)),
           ("SceneG", (0.80, 0.45, 0.65)), ("SceneH", (0.50, 0.50, 0.20))]
LOADING_COLOUR = (0.10, 0.10, 0.15)
PANEL_COLOUR = (0.95, 0.95, 0.90)
MENU_SIZE = 10.0
# The menu view is 30 x 20 units at 1.5; a 4:3 screen sees 30 x 22.5.
BACKDROP_SCALE = [32, 24, 1]
PANEL_SCALE = [16, 12, 1]
# The panel's buttons: back to the run, the same world again, the main
# menu, the help screen.
PAUSE_BUTTONS = [("Resume", "ResumeButton", -6), ("Again", "ResumeToSavedLevelButton", -2),
                 ("Menu", "ResumeToSceneCButton", 2), ("Help", "ResumeToSceneEButton", 6)]
PAUSE_BUTTON_ROW = -3
BUTTON_MATERIAL = "SceneCMaterial"
BUTTON_SCALE = [2, 2, 1]
# In the top row between the distance and the coin readouts, at the panel's depth.
PAUSE_BUTTON_PLACE = (7.5, 8.5, 1)
MENU_CAMERA_DEPTH = 1
BACKDROP_CAMERA_DEPTH = -1
LOADING_CAMERA_DEPTH = 10
# Far behind everything a menu or loading camera draws.
CAMERA_Z = -10


def colour(rgb):
    return {"r": rgb[0], "g": rgb[1], "b": rgb[2], "a": 1}


def material(name, rgb):
    return {"name": name, "class": "Material", "fields": {
        "m_Name": name + ".mat",
        "m_Shader": "MenuColourShader",
        "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [], "m_Colors": [
            {"first": {"name": "_Color"}, "second": colour(rgb)}]}}}


def assets():
    made = [
        {"name": "MenuColourShader", "class": "Shader",
         "fields": {"m_Name": "MenuColour.shader", "m_Script": {"file": SHADER_FILE}}},
        {"name": "MenuQuad", "class": "Mesh", "fields": {"m_Name": "MenuQuad"}, "build": {
            "vertices": [xyz(-0.5, -0.5, 0), xyz(0.5, -0.5, 0), xyz(0.5, 0.5, 0), xyz(-0.5, 0.5, 0)],
            "uv": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}],
            "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}},
        material("LoadingMaterial", LOADING_COLOUR),
        material("PausePanelMaterial", PANEL_COLOUR),
    ]
    made += [material(screen + "Material", rgb) for screen, rgb in SCREENS]
    return made


def xyz(x, y, z):
    return {"x": x, "y": y, "z": z}


def quad(name, material_name, scale, position=(0, 0, 0)):
    return {"name": name, "position": list(position), "scale": scale, "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "MenuQuad"}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material_name}]}}]}


def camera(depth, mask, clear_flags, background=(0, 0, 0)):
    return {"class": "Camera", "fields": {
        "m_Enabled": True, "m_ClearFlags": clear_flags, "m_BackGroundColor": colour(background),
        "orthographic": True, "orthographic size": MENU_SIZE, "near clip plane": 0.3, "far clip plane": 50,
        "m_Depth": depth, "m_CullingMask": {"m_Bits": mask}}}


# Clear flags: 2 a solid colour, 3 the depth only.
def menu_camera(names, children=()):
    return {"name": "Menu Camera", "position": [0, 0, CAMERA_Z], "layer": "$MenuLayerName",
            "components": [camera(MENU_CAMERA_DEPTH, 1 << names["MenuLayer"], 3), {"script": "MenuCamera"},
                           {"script": "MenuCameraLocator"}],
            "children": list(children)}


# What a menu's presses sound through: the interface sounds and the music player.
SOUND_PREFABS = [{"name": "SoundBank", "prefab": "SoundBank"}, {"name": "GameAudio", "prefab": "GameAudio"}]


# The backdrop stands behind the plane z 0, where the credits' column and
# the menu figures stand.
BACKDROP_Z = 1


def screen_level(screen, names):
    everything_but_menus = 0xFFFFFFFF & ~(1 << names["MenuLayer"])
    backdrop = quad("Backdrop", screen + "Material", BACKDROP_SCALE, (0, 0, BACKDROP_Z))
    backdrop["layer"] = "$MenuLayerName"
    backdrop["components"].append({"script": "PlainMenuElement"})
    return [
        menu_camera(names),
        backdrop,
        {"name": "Backdrop Camera", "position": [0, 0, CAMERA_Z],
         "components": [camera(BACKDROP_CAMERA_DEPTH, everything_but_menus, 2), {"script": "ScreenFitCamera"}]},
    ] + SOUND_PREFABS


def loading_level(names):
    loading_layer = 1 << names["LoadingLayer"]
    fill = quad("Fill", "LoadingMaterial", BACKDROP_SCALE, (0, 0, -CAMERA_Z))
    fill["layer"] = "$LoadingLayerName"
    return [{"name": "$LoadingRoot", "children": [
        {"name": "Loading Camera", "components": [camera(LOADING_CAMERA_DEPTH, loading_layer, 3)]},
        fill]}]


# The loading screen's sign of life: three dots below the middle, one lit
# at a time, taken under the loading root at start so they leave with it.
LOADING_DOTS = 3
LOADING_DOTS_PLACE = (0, -3, 9.9)


def loading_dots(names):
    dots = []
    for index in range(LOADING_DOTS):
        dot = quad("Dot %d" % index, "PausePanelMaterial", [0.5, 0.5, 1], (index - 1, 0, 0))
        dot["layer"] = "$LoadingLayerName"
        dot["components"][1]["fields"]["m_Enabled"] = index == 0
        dots.append(dot)
    return {"name": "Loading Dots", "position": list(LOADING_DOTS_PLACE), "layer": "$LoadingLayerName",
            "components": [{"script": "BlinkGroup", "fields": {
                "newParent": "@%s#Transform" % names["LoadingRoot"],
                "frames": ["@Loading Dots/%s#Transform" % dot["name"] for dot in dots]}}],
            "children": dots}


def button(name, script, position, material_name=BUTTON_MATERIAL):
    made = quad(name, material_name, BUTTON_SCALE, position)
    made["layer"] = "$MenuLayerName"
    made["components"].append({"script": script})
    return made


# The panel waits above the view (the panel's own start-up places it); its
# buttons stand in front of it. The pause button waits in the view's top
# row, where it slides in once the run is launched.
def pause_level(names):
    panel = quad("Panel", "PausePanelMaterial", PANEL_SCALE)
    panel["layer"] = "$MenuLayerName"
    buttons = [button(name, script, (x, PAUSE_BUTTON_ROW, -0.1)) for name, script, x in PAUSE_BUTTONS]
    holder = {"name": "Pause Panel", "layer": "$MenuLayerName", "position": [0, 50, 1],
              "components": [{"script": "PauseMenuPanel"}], "children": [panel] + buttons}
    pause = button("Pause", "PauseButton", PAUSE_BUTTON_PLACE)
    return [menu_camera(names, [holder, pause])] + SOUND_PREFABS


def levels(names):
    made = {names["LoadingLevel"]: loading_level(names) + [loading_dots(names)]}
    for screen, _ in SCREENS:
        made[names[screen]] = screen_level(screen, names)
    made[names["SecondPlayLevel"]] = pause_level(names)
    return made


def level_order(names):
    return [names["LoadingLevel"]] + [names[screen] for screen, _ in SCREENS] + [names["SecondPlayLevel"]]


# ---- what a menu level must hold ----

def menu_element_classes(fail):
    """MenuElement and the game's classes derived from it, read from the scripts' sources."""
    return game_scripts.derived_classes("MenuElement", fail)


def expanded(entry, content):
    """An entry with its prefab's components and children, as the scene writer merges them."""
    seen = set()
    while isinstance(entry, dict) and isinstance(entry.get("prefab"), str) and entry["prefab"] not in seen:
        seen.add(entry["prefab"])
        prefab = content.prefabs.get(entry["prefab"], (None, {}))[1]
        merged = dict(prefab)
        merged.update({key: value for key, value in entry.items() if key not in ("prefab", "set")})
        merged["components"] = prefab.get("components", [])
        if isinstance(prefab.get("prefab"), str):
            merged["prefab"] = prefab["prefab"]
        else:
            merged.pop("prefab", None)
        entry = merged
    return entry if isinstance(entry, dict) else {}


def walk(entries, content, path=""):
    for entry in entries if isinstance(entries, list) else []:
        entry = expanded(entry, content)
        where = path + "/" + str(entry.get("name", "?"))
        yield where, entry
        yield from walk(entry.get("children", []), content, where)


def component_names(entry):
    found = set()
    for component in entry.get("components", []):
        if isinstance(component, dict):
            found.add(component.get("script") or component.get("class"))
    return found


def check_menu_levels(content, fail):
    elements = menu_element_classes(fail)
    for level in sorted(content.levels):
        path, entries = content.levels[level]
        where = "%s: level \"%s\"" % (path, level)
        located = False
        first_element = None
        for object_path, entry in walk(entries, content):
            components = component_names(entry)
            located = located or {"MenuCamera", "MenuCameraLocator"} <= components
            menu_scripts = sorted(components & elements)
            if not menu_scripts:
                continue
            first_element = first_element or object_path
            if "MeshRenderer" not in components:
                fail("%s, %s" % (where, object_path), "the menu element %s has no renderer" % menu_scripts[0])
        if first_element and not located:
            fail(where, "places the menu element %s but no MenuCamera with its MenuCameraLocator" % first_element)


def add_to(content, names, fail):
    """The shader, the quad and the colours, the loading, menu and pause
    levels with their place in the build; then the menu levels are checked."""
    folder = cached_files.cache_folder("KESTROM_GAME_MENU_CACHE", "kestrom-game-menus", SHADER_TEXT)
    os.makedirs(os.path.join(folder, "Shaders"), exist_ok=True)
    cached_files.write_text_once(os.path.join(folder, SHADER_FILE), SHADER_TEXT)
    document = os.path.join(folder, "menus.json")
    content.merge_named(document, "levels", levels(names), content.levels)
    content.merge_settings(document, {"levels": level_order(names)})
    content.assets.extend((document, made) for made in assets())
    check_menu_levels(content, fail)

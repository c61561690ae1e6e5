"""The menu screens, the loading screen and the pause panel's level.

Every menu element is a quad on the menu layer drawn by its level's menu
camera, a picture (ui_content) or a flat colour through one shader whose
_Color the buttons dim and undim. The levels:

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
import painting
import palette
import ui_content

SHADER_FILE = "Shaders/MenuColour.shader"
SHADER_TEXT = """// The menus' quads and pictures: the main texture (white when none) times
// the element's colour, which dimming greys; a picture's transparent
// corners cut, nothing blended, so a quad hides what stands behind it.
// Unlit, both faces drawn.
Shader "Game/Menu Colour" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _MainTex ("Picture (RGBA)", 2D) = "white" { }
}

SubShader {
    Lighting Off
    Cull Off
    Fog { Mode Off }
    AlphaTest Greater 0.5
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

# The screens in the build's order, each with the name its title shows.
SCREENS = [("SceneB", None), ("SceneA", "Credits"), ("SceneC", "Menu"), ("SceneD", "Worlds"), ("SceneE", "Help"),
           ("SceneF", "Shop"), ("SceneG", "Launchers"), ("SceneH", "Coins")]
LOADING_COLOUR = tuple(c / 255.0 for c in palette.LOADING)
MENU_SIZE = 10.0
# The menu view is 30 x 20 units at 1.5; a 4:3 screen sees 30 x 22.5.
BACKDROP_SIZE = (32, 24)
# The backdrop's top colour stands flat down to this height, its bottom
# colour up from the negated one; between them it blends.
BACKDROP_FLAT = 6.0
# A point of the view that no screen covers: its backdrop's bottom colour
# shows there (x, y units; pixels of the 960 x 640 view).
BACKDROP_SAMPLE = (-13.75, -8.75)
BACKDROP_SAMPLE_PIXEL = (40, 600)
PANEL_SIZE = (16, 12)
# The panel's buttons, two by two: back to the run, the same world again,
# the main menu, the help screen.
PAUSE_BUTTONS = [("Resume", "ResumeButton", (-3.7, 0.9), "green", "play"),
                 ("Again", "ResumeToSavedLevelButton", (3.7, 0.9), "blue", "again"),
                 ("Menu", "ResumeToSceneCButton", (-3.7, -2.7), "blue", "home"),
                 ("Help", "ResumeToSceneEButton", (3.7, -2.7), "purple", "help")]
PANEL_BUTTON_SIZE = (6.8, 2.6)
PAUSE_TITLE_Y = 4.2
# In the top row between the distance and the coin readouts, at the panel's depth.
PAUSE_BUTTON_PLACE = (7.5, 8.7, 1)
PAUSE_BUTTON_SIZE = (2.2, 2.2)
MENU_CAMERA_DEPTH = 1
BACKDROP_CAMERA_DEPTH = -1
LOADING_CAMERA_DEPTH = 10
# Far behind everything a menu or loading camera draws.
CAMERA_Z = -10
# Each screen's title: a ribbon at the top middle with the name on it.
TITLE_Y = 8.5
TITLE_SIZE = 1.15


def colour(rgb):
    return {"r": rgb[0], "g": rgb[1], "b": rgb[2], "a": 1}


def material(name, rgb):
    return {"name": name, "class": "Material", "fields": {
        "m_Name": name + ".mat",
        "m_Shader": "MenuColourShader",
        "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [], "m_Colors": [
            {"first": {"name": "_Color"}, "second": colour(rgb)}]}}}


def assets():
    return [
        {"name": "MenuColourShader", "class": "Shader",
         "fields": {"m_Name": "MenuColour.shader", "m_Script": {"file": SHADER_FILE}}},
        {"name": "MenuQuad", "class": "Mesh", "fields": {"m_Name": "MenuQuad"}, "build": {
            "vertices": [xyz(-0.5, -0.5, 0), xyz(0.5, -0.5, 0), xyz(0.5, 0.5, 0), xyz(-0.5, 0.5, 0)],
            "uv": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}],
            "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}},
        material("LoadingMaterial", LOADING_COLOUR),
    ]


def xyz(x, y, z):
    return {"x": x, "y": y, "z": z}


def quad(name, material_name, scale, position=(0, 0, 0)):
    return {"name": name, "position": list(position), "scale": scale, "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "MenuQuad"}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material_name}]}}]}


def picture(faces_mesh, name, material_name, position=(0, 0, 0), layer="$MenuLayerName"):
    """A quad of a mesh of its own size showing a picture."""
    made = {"name": name, "position": list(position), "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": faces_mesh}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material_name}]}}]}
    if layer:
        made["layer"] = layer
    return made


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
# the menu figures stand; the title in front of the screen's buttons' plane.
BACKDROP_Z = 1
TITLE_Z = -2.5


def backdrop_colour(screen, y):
    """The backdrop's colour at height y of the view (0-255)."""
    top, bottom = palette.SCREENS[screen]
    t = min(max((BACKDROP_FLAT - y) / (2 * BACKDROP_FLAT), 0.0), 1.0)
    return painting.mix(top, bottom, t)[:3]


def paint_backdrop(fail, path, width, height, screen, seed):
    """The screen's colour from top to bottom, and big soft rings and dots in
    its light colour, kept off the corners and edges where the checks look."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    units = height / float(BACKDROP_SIZE[1])
    half = BACKDROP_SIZE[1] / 2.0
    top_flat = (half - BACKDROP_FLAT) * units
    canvas.rectangle((0, 0, width, top_flat + 1), backdrop_colour(screen, half))
    canvas.gradient((0, top_flat, width, height - top_flat), backdrop_colour(screen, BACKDROP_FLAT),
                    backdrop_colour(screen, -BACKDROP_FLAT))
    canvas.rectangle((0, height - top_flat - 1, width, height), backdrop_colour(screen, -half))
    light = palette.SCREENS[screen][1]
    for index in range(7):
        # A fixed scatter: the same screen paints the same rings.
        u = 0.2 + 0.6 * (((seed + index) * 37) % 100) / 100.0
        v = 0.25 + 0.5 * (((seed + index) * 61) % 100) / 100.0
        radius = height * (0.05 + 0.08 * (((seed + index) * 13) % 10) / 10.0)
        canvas.circle((u * width, v * height), radius, outline=light + (70,), width=height * 0.012)
        canvas.circle((u * width + radius * 1.6, v * height - radius * 0.4), radius * 0.18, fill=light + (60,))
    return canvas.finish()


def backdrop_material(faces, screen):
    width, height = BACKDROP_SIZE
    seed = [name for name, _ in SCREENS].index(screen) * 7
    return faces.picture("Backdrop %s" % screen, paint_backdrop,
                         (width * 8, height * 8, screen, seed))


def title(faces, words, position=(0, TITLE_Y, TITLE_Z), colour="purple"):
    """A screen's name on its ribbon."""
    width = max(8.0, 1.9 + len(words) * TITLE_SIZE * 0.72)
    ribbon = picture(faces.mesh(width, 2.3), "Title", faces.banner(width, 2.3, colour), position)
    ribbon["children"] = [ui_content.text("Name", words, TITLE_SIZE, (0, 0.2, -0.05))]
    return ribbon


def screen_level(faces, screen, names, words):
    everything_but_menus = 0xFFFFFFFF & ~(1 << names["MenuLayer"])
    backdrop = picture(faces.mesh(*BACKDROP_SIZE), "Backdrop", backdrop_material(faces, screen), (0, 0, BACKDROP_Z))
    backdrop["components"].append({"script": "PlainMenuElement"})
    level = [menu_camera(names), backdrop,
             {"name": "Backdrop Camera", "position": [0, 0, CAMERA_Z],
              "components": [camera(BACKDROP_CAMERA_DEPTH, everything_but_menus, 2), {"script": "ScreenFitCamera"}]}]
    if words:
        level.append(title(faces, words))
    return level + SOUND_PREFABS


def loading_level(names):
    loading_layer = 1 << names["LoadingLayer"]
    fill = quad("Fill", "LoadingMaterial", [BACKDROP_SIZE[0], BACKDROP_SIZE[1], 1], (0, 0, -CAMERA_Z))
    fill["layer"] = "$LoadingLayerName"
    # Above the middle (which the checks read in the fill's colour), in front of the fill.
    word = ui_content.text("Loading", LOADING_WORD, LOADING_WORD_SIZE, (0, 2.2, -CAMERA_Z - 0.1),
                           layer="$LoadingLayerName")
    return [{"name": "$LoadingRoot", "children": [
        {"name": "Loading Camera", "components": [camera(LOADING_CAMERA_DEPTH, loading_layer, 3)]},
        fill, word]}]


LOADING_WORD = "Loading..."
LOADING_WORD_SIZE = 1.4


# The loading screen's sign of life: three dots below the middle, one lit
# at a time, taken under the loading root at start so they leave with it.
LOADING_DOTS = 3
LOADING_DOTS_PLACE = (0, -3, 9.9)
DOT_MATERIAL = "Pictured Icon ink"


def loading_dots(names):
    dots = []
    for index in range(LOADING_DOTS):
        dot = quad("Dot %d" % index, DOT_MATERIAL, [1.2, 1.2, 1], (1.6 * (index - 1), 0, 0))
        dot["layer"] = "$LoadingLayerName"
        dot["components"][1]["fields"]["m_Enabled"] = index == 0
        dots.append(dot)
    return {"name": "Loading Dots", "position": list(LOADING_DOTS_PLACE), "layer": "$LoadingLayerName",
            "components": [{"script": "BlinkGroup", "fields": {
                "newParent": "@%s#Transform" % names["LoadingRoot"],
                "frames": ["@Loading Dots/%s#Transform" % dot["name"] for dot in dots]}}],
            "children": dots}


# The panel waits above the view (the panel's own start-up places it); its
# buttons stand in front of it. The pause button waits in the view's top
# row, where it slides in once the run is launched.
def pause_level(faces, names):
    panel = picture(faces.mesh(*PANEL_SIZE), "Panel", faces.panel(*PANEL_SIZE))
    panel["children"] = [ui_content.text("Title", "Paused", 1.3, (0, PAUSE_TITLE_Y, -0.05),
                                         colour=palette.DARK_TEXT)]
    buttons = [ui_content.button(faces, name, script, (x, y, -0.1), PANEL_BUTTON_SIZE, word=name, icon=icon,
                                 colour=tint) for name, script, (x, y), tint, icon in PAUSE_BUTTONS]
    holder = {"name": "Pause Panel", "layer": "$MenuLayerName", "position": [0, 50, 1],
              "components": [{"script": "PauseMenuPanel"}], "children": [panel] + buttons}
    pause = ui_content.button(faces, "Pause", "PauseButton", PAUSE_BUTTON_PLACE, PAUSE_BUTTON_SIZE, icon="pause",
                              colour="teal")
    return [menu_camera(names, [holder, pause])] + SOUND_PREFABS


def levels(faces, names):
    made = {names["LoadingLevel"]: loading_level(names) + [loading_dots(names)]}
    for screen, words in SCREENS:
        made[names[screen]] = screen_level(faces, screen, names, words)
    made[names["SecondPlayLevel"]] = pause_level(faces, names)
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
    """The shaders, the quad, the fonts, the backdrops and titles, the
    loading, menu and pause levels with their place in the build; then the
    menu levels are checked."""
    folder = cached_files.cache_folder("KESTROM_GAME_MENU_CACHE", "kestrom-game-menus", SHADER_TEXT)
    os.makedirs(os.path.join(folder, "Shaders"), exist_ok=True)
    cached_files.write_text_once(os.path.join(folder, SHADER_FILE), SHADER_TEXT)
    document = os.path.join(folder, "menus.json")
    ui_content.add_shared(content, document)
    faces = ui_content.Faces("menus")
    faces.icon("ink")
    content.merge_named(document, "levels", levels(faces, names), content.levels)
    content.merge_settings(document, {"levels": level_order(names)})
    content.assets.extend((document, made) for made in assets())
    faces.add_to(content, fail, painting.source_of(__file__))
    check_menu_levels(content, fail)

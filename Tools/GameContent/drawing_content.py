"""The drawn lines' content: the ink drawer, the burst and the ink meter.

A stripe texture painted by python3-pil (in the cache folder, written aside
and renamed into place) and a white one, two shaders (the lines' stripe
tinted by _Color and blended, both faces drawn; an unlit texture), the
normal and special line materials, the widgets' materials (blended _Color
on white for the dial's parts and the meter's flash, unlit for the bar), a
unit quad, and the prefabs:

  PathDrawer   the drawer with both line materials and its two marker
               templates as children ("Start Marker", "End Marker"), kept
               far below the play so the templates never show.
  PathBurst    the burst with its two particle templates as children
               ("Burst A", "Burst B": one-shot emitters that never emit by
               themselves, each with its animator and renderer).
  InkDial      the timer dial (needle, 25 lamps, its sound) with the ink
               meter under it ("Ink Meter": the bar as the glow child, the
               flash part).

The sound cues' drawing and warning sounds are cue slots 14-16 of the
audio content. The play level ("$GameLevel") places the drawer and the
burst, the HUD's level ("$SecondPlayLevel") the ink dial, on the menu
layer under its menu camera; the fields refer to children by the prefab's
own name, so a level that places one elsewhere sets them anew.

add_to(content, names, fail) adds them.
"""

import json
import math
import os

import cached_files
import character_content
import painting
import ui_content

from effects_content import add_to_level

STRIPE_WIDTH = 32
STRIPE_HEIGHT = 8
LAMPS = 25
# The dial's lamps stand on a circle of this radius, one every 14 degrees clockwise from the top.
LAMP_RADIUS = 1.1
LAMP_DEGREES = -14.0
# The marker templates wait this far below the play.
TEMPLATE_DEPTH = -1000.0

UNLIT_SHADER_FILE = "Shaders/UnlitTexture.shader"
UNLIT_SHADER_TEXT = """// The texture as it stands: no tint, no light, nothing blended.
Shader "Game/Unlit Texture" {
Properties {
    _MainTex ("Texture", 2D) = "white" { }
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
            combine texture
        }
    }
}
}
"""

# The lines' tints: the normal one, and special mode's while the dial runs.
NORMAL_TINT = (0.15, 0.35, 0.95, 1)
SPECIAL_TINT = (1.0, 0.75, 0.1, 1)
WHITE = (1, 1, 1, 1)


def stripe_pixel(x):
    """Light and dark halves along u, so the scroll shows."""
    return (255, 255, 255, 255) if x < STRIPE_WIDTH // 2 else (190, 190, 190, 255)


def paint(path, size, pixel, fail):
    Image, _ = cached_files.image_module(path, fail)
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    for x in range(size[0]):
        for y in range(size[1]):
            image.putpixel((x, y), pixel(x))
    cached_files.save_png(image, path)


def cache_folder():
    recipe = json.dumps([STRIPE_WIDTH, STRIPE_HEIGHT, [stripe_pixel(x) for x in range(STRIPE_WIDTH)],
                         UNLIT_SHADER_TEXT])
    return cached_files.cache_folder("KESTROM_GAME_DRAWING_CACHE", "kestrom-game-drawing", recipe)


def xyz(x, y, z):
    return {"x": x, "y": y, "z": z}


def texture(name, wrap):
    return {"name": name, "class": "Texture2D", "image": {"file": name + ".png"},
            "fields": {"m_Name": name, "m_TextureFormat": 4, "m_MipMap": False,
                       "m_TextureSettings": {"m_FilterMode": 1, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": wrap}}}


def material(name, shader, image, tint):
    colours = []
    if tint is not None:
        r, g, b, a = tint
        colours = [{"first": {"name": "_Color"}, "second": {"r": r, "g": g, "b": b, "a": a}}]
    return {"name": name, "class": "Material", "fields": {
        "m_Name": name + ".mat",
        "m_Shader": shader,
        "m_SavedProperties": {
            "m_TexEnvs": [{"first": {"name": "$SheetTextureProperty"},
                           "second": {"m_Texture": image, "m_Scale": {"x": 1, "y": 1}, "m_Offset": {"x": 0, "y": 0}}}],
            "m_Floats": [],
            "m_Colors": colours}}}


def assets():
    return [
        {"name": "UnlitTextureShader", "class": "Shader",
         "fields": {"m_Name": "UnlitTexture.shader", "m_Script": {"file": UNLIT_SHADER_FILE}}},
        # Repeated along the ribbon; the white one is clamped.
        texture("PathStripe", 0),
        texture("WidgetWhite", 1),
        material("PathNormal", "TexturedQuadShader", "PathStripe", NORMAL_TINT),
        material("PathSpecial", "TexturedQuadShader", "PathStripe", SPECIAL_TINT),
        material("WidgetTint", "TexturedQuadShader", "WidgetWhite", WHITE),
        material("WidgetUnlit", "UnlitTextureShader", "WidgetWhite", None),
        {"name": "WidgetQuad", "class": "Mesh", "fields": {"m_Name": "WidgetQuad"}, "build": {
            "vertices": [xyz(-0.5, -0.5, 0), xyz(0.5, -0.5, 0), xyz(0.5, 0.5, 0), xyz(-0.5, 0.5, 0)],
            "uv": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}],
            "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}},
        {"name": "DialHandMesh", "class": "Mesh", "fields": {"m_Name": "DialHandMesh"}, "build": {
            "vertices": [xyz(-0.5, 0, 0), xyz(0.5, 0, 0), xyz(0.5, 1, 0), xyz(-0.5, 1, 0)],
            "uv": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}],
            "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}},
    ]


def quad(name, material_name, position, scale, mesh="WidgetQuad"):
    return {"name": name, "position": list(position), "scale": list(scale), "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": mesh}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material_name}]}}]}


def burst_template(name, colour):
    return {"name": name, "components": [
        {"class": "EllipsoidParticleEmitter", "fields": {
            "m_Enabled": True, "m_Emit": False, "minSize": 0.3, "maxSize": 0.5, "minEnergy": 0.4, "maxEnergy": 0.7,
            "minEmission": 6, "maxEmission": 10, "rndVelocity": xyz(4, 4, 0), "m_OneShot": True,
            "Simulate in Worldspace?": True, "m_Ellipsoid": xyz(0.3, 0.3, 0)}},
        {"class": "ParticleAnimator", "fields": {"Does Animate Color?": True,
                                                 "colorAnimation[0]": {"rgba": colour},
                                                 "colorAnimation[1]": {"rgba": colour},
                                                 "colorAnimation[2]": {"rgba": colour},
                                                 "colorAnimation[3]": {"rgba": colour},
                                                 "colorAnimation[4]": {"rgba": colour & 0x00FFFFFF},
                                                 "damping": 0.8}},
        {"class": "ParticleRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": "BurstDot"}]}},
    ]}


def lamp(index):
    radians = math.radians(90.0 + LAMP_DEGREES * (index + 0.5))
    position = (LAMP_RADIUS * math.cos(radians), LAMP_RADIUS * math.sin(radians), -0.01)
    return quad("Lamp %d" % index, "DialLamp", position, (0.24, 0.24, 1))


def dial_fields(path):
    """The dial's needle, lamps and sound, for the dial at that path of its level."""
    return {"needle": "@%s/Dial Needle#Transform" % path,
            "lamps": ["@%s/Lamp %d" % (path, index) for index in range(LAMPS)],
            "sound": "@%s#AudioSource" % path}


def prefabs():
    below = [0, TEMPLATE_DEPTH, 0]
    return {
        "PathDrawer": {
            "name": "PathDrawer",
            "components": [{"script": "PathDrawer", "fields": {
                "normalMaterial": {"asset": "PathNormal"}, "specialMaterial": {"asset": "PathSpecial"},
                "startMarkerPrefab": "@PathDrawer/Start Marker#Transform", "endMarkerPrefab": "@PathDrawer/End Marker#Transform"}}],
            "children": [quad("Start Marker", "PathNormal", below, (0.6, 0.6, 1)),
                         quad("End Marker", "PathNormal", below, (0.4, 0.4, 1))],
        },
        "PathBurst": {
            "name": "PathBurst",
            "components": [{"script": "PathBurst", "fields": {
                "prefabA": "@PathBurst/Burst A#Transform", "prefabB": "@PathBurst/Burst B#Transform"}}],
            # ABGR words: a light blue and a white.
            "children": [burst_template("Burst A", 0xFFF0B070), burst_template("Burst B", 0xFFFFFFFF)],
        },
        "InkDial": character_content.on_layer({
            "name": "InkDial",
            "components": [
                {"class": "AudioSource", "fields": {"m_Enabled": True, "m_PlayOnAwake": False,
                                                    "m_audioClip": {"asset": "Cue14"}, "Loop": True}},
                {"script": "TimerDial", "fields": dial_fields("InkDial")},
            ],
            # The hand turns about the dial's middle, its foot.
            "children": [quad("Dial Needle", "DialNeedle", (0, 0, -0.02), (0.18, 1.1, 1), mesh="DialHandMesh"),
                         quad("Dial Face", "DialFace", (0, 0, 0.02), (2.9, 2.9, 1))] +
                        [lamp(index) for index in range(LAMPS)] + [{
                            "name": "Ink Meter", "position": [2.0, 0, 0],
                            "components": [{"script": "InkMeter"}],
                            # The bar, its frame, and the badge above them
                            # that says it is ink (opaque: the dial clears
                            # the colour of everything under it that takes one).
                            "children": [quad("$GlowChild", "InkBar", (0, 0, 0), (0.45, 3.0, 1)),
                                         quad("$MeterFlashChild", "MeterFrame", (0, 0, -0.01), (0.8, 3.4, 1)),
                                         quad("Ink Badge", "InkBadge", (0, 2.25, 0), (0.9, 0.9, 1))],
                        }],
        }, "$MenuLayerName"),
    }


# Where the HUD's menu camera shows the dial, in its view (x -15..15, y
# -10..10): on the left below the best distance, in front of its near plane.
DIAL_PLACE = [-13, 6, 5]


def add_to(content, names, fail):
    """The textures (painted when missing), the shaders, materials, the quad
    and the prefabs join the content."""
    folder = cache_folder()
    os.makedirs(os.path.join(folder, "Shaders"), exist_ok=True)
    stripe = os.path.join(folder, "PathStripe.png")
    if not os.path.isfile(stripe):
        paint(stripe, (STRIPE_WIDTH, STRIPE_HEIGHT), stripe_pixel, fail)
    white = os.path.join(folder, "WidgetWhite.png")
    if not os.path.isfile(white):
        paint(white, (4, 4), lambda x: (255, 255, 255, 255), fail)
    cached_files.write_text_once(os.path.join(folder, UNLIT_SHADER_FILE), UNLIT_SHADER_TEXT)
    # Files named by the assets are found beside the document that names them.
    document = os.path.join(folder, "drawing.json")
    content.merge_named(document, "prefabs", prefabs(), content.prefabs)
    content.assets.extend((document, made) for made in assets())
    add_widget_pictures(content, fail)
    add_to_level(content, names["GameLevel"], [{"name": "PathDrawer", "prefab": "PathDrawer"},
                                               {"name": "PathBurst", "prefab": "PathBurst"}], document)
    add_dial(content, names, fail)


# The widgets' pictures: the ink column (unlit, so the dial's fading leaves
# it shown), the meter's frame that flashes, the dial's face, lamps and
# hand, and the burst's soft dots.
INK_DARK = (20, 60, 170)
INK_LIGHT = (90, 170, 255)


def paint_ink_bar(fail, path, width, height):
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.rectangle((0, 0, width, height), INK_DARK)
    canvas.rectangle((width * 0.2, 0, width * 0.55, height), INK_LIGHT)
    return canvas.finish()


def paint_ink_badge(fail, path, size):
    """The ink drop on the bar's dark ink: the gauge's sign."""
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    canvas.rectangle((0, 0, size, size), INK_DARK)
    canvas.icon("ink", (size * 0.1, size * 0.1, size * 0.9, size * 0.9), colour=INK_LIGHT)
    return canvas.finish()


def paint_frame(fail, path, width, height):
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.rounded((0, 0, width, height), width * 0.35, outline=(255, 255, 255), width=width * 0.16)
    return canvas.finish()


def paint_dial_face(fail, path, size):
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    canvas.circle((size / 2.0, size / 2.0), size * 0.47, fill=(250, 245, 225), outline=(60, 50, 40),
                  width=size * 0.05)
    return canvas.finish()


def paint_dot(fail, path, size, colour, outline):
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    canvas.circle((size / 2.0, size / 2.0), size * 0.42, fill=colour, outline=outline, width=size * 0.1 if outline else 0)
    return canvas.finish()


def paint_hand(fail, path, width, height):
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.polygon([(width * 0.5, 0), (width, height * 0.9), (width * 0.5, height), (0, height * 0.9)],
                   fill=(210, 50, 40))
    return canvas.finish()


def add_widget_pictures(content, fail):
    pictures = ui_content.Faces("drawing")
    made = {
        "InkBar": pictures.texture("Ink Bar", paint_ink_bar, (16, 64)),
        "InkBadge": pictures.texture("Ink Badge", paint_ink_badge, (32,)),
        "MeterFrame": pictures.texture("Meter Frame", paint_frame, (24, 96)),
        "DialFace": pictures.texture("Dial Face", paint_dial_face, (96,)),
        "DialLamp": pictures.texture("Dial Lamp", paint_dot, (16, (255, 210, 40), (120, 80, 20))),
        "DialNeedle": pictures.texture("Dial Hand", paint_hand, (16, 64)),
        "BurstDot": pictures.texture("Burst Dot", paint_dot, (16, (255, 255, 255), None)),
    }
    for name, picture in made.items():
        unlit = name in ("InkBar", "InkBadge")
        shader = "UnlitTextureShader" if unlit else "TexturedQuadShader"
        pictures.assets[name] = material(name, shader, picture, None if unlit else WHITE)
    pictures.add_to(content, fail, painting.source_of(__file__))


def add_dial(content, names, fail):
    """The dial under the HUD's menu camera, which draws the menu layer only."""
    level = names["SecondPlayLevel"]
    where, entries = content.levels.get(level, ("drawing_content.py", []))
    for entry in entries:
        if isinstance(entry, dict) and entry.get("name") == "Menu Camera":
            entry["children"] = list(entry.get("children", [])) + [
                {"name": "InkDial", "prefab": "InkDial", "position": DIAL_PLACE,
                 "set": {"TimerDial": dial_fields("Menu Camera/InkDial")}}]
            return
    fail("%s: level \"%s\"" % (where, level), "has no menu camera to show the ink dial")

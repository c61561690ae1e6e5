"""The effects, auras, labels, pickups' surroundings and the screen fader.

The play level ("$GameLevel") gets, under one root far below the play:
the templates the scripts copy (the effect prefabs, each an ellipsoid
emitter of 12-30 particles that does not emit by itself, with its animator
and an additive renderer; the six auras, the pulsing and the emitting one
with a looping sound; 19 sprite-text labels in the label font), and in
the play: the effect spawner with every slot but 17 and 25 filled and
a cycle of three (slot 16, the record the best distance's readout plays,
is a gold burst on the menu layer, so the menu camera that shows the
readout draws it), the floating labels, the speed trail and follower, a
kinematic shadow following the body and a prefab spawner of two
decorations. The second play level ("$SecondPlayLevel") gets the screen
fader, black until the level start fades it in, and each menu screen one
that starts clear, so that the first change of screen of a session fades
out as every later one; each the last child of its level's menu camera,
so it wakes after the camera's locator. A level already defined by a content document (a test
bundle's stand-in) takes the objects; otherwise the level is made.

add_to(content, names, fail) adds the shaders and a white sheet (written
to a cache folder like the characters'), the label font (built by the data tool from the
configured face), the materials and the objects.
"""

import json
import os

import cached_files
import menu_content
import painting
import ui_content

def blended_shader(comment, name, texture, blend):
    """An unlit shader of the texture times the vertex colour, both faces, no depth writes."""
    return """%s
Shader "%s" {
Properties {
    _MainTex ("%s", 2D) = "white" { }
}

SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" }
    Lighting Off
    ZWrite Off
    Cull Off
    Fog { Mode Off }
    Blend %s
    Pass {
        BindChannels {
            Bind "Vertex", vertex
            Bind "Color", color
            Bind "TexCoord", texcoord
        }
        SetTexture [_MainTex] {
            combine texture * primary
        }
    }
}
}
""" % (comment, name, texture, blend)


SHADERS = {
    "Shaders/ParticleAdditive.shader": blended_shader(
        "// The game's effects: the particles' colours added to what is behind.", "Game/Particle Additive",
        "Particle (RGBA)", "SrcAlpha One"),
    "Shaders/LabelText.shader": blended_shader(
        "// The floating labels' sprite text: the font page's coverage in the\n// vertex colour, blended over what is behind.",
        "Game/Label Text", "Font page (A)", "SrcAlpha OneMinusSrcAlpha"),
}

# A plain white sheet: the textured quads that show only their colour (the
# fader, the glows) draw it tinted.
WHITE_SHEET = "WhiteSheet.png"

# Templates stand far below the play, out of every view.
TEMPLATE_ROOT = "Effect Templates"
TEMPLATE_PLACE = [0, -1000, 0]
# (name, colour as 0xAABBGGRR, particles a burst, ellipsoid radius, spread speed)
EFFECTS = [
    ("Burst", 0xFF40C0FF, 20, 0.3, 3.0),
    ("BurstRed", 0xFF4040FF, 20, 0.3, 3.0),
    ("BurstBlue", 0xFFFF8040, 20, 0.3, 3.0),
    ("Sparkle", 0xFFFFFFFF, 12, 0.2, 1.0),
    ("Puff", 0xC0C0C0C0, 16, 0.5, 1.5),
    ("Ring", 0xFF80FF80, 30, 1.0, 4.0),
]
# Each slot's template; the three variants of a group are the recoloured looks.
SLOTS = {
    "impactPrefab": "Burst", "impact1Prefab": "BurstRed", "impact3Prefab": "BurstBlue", "impact2Prefab": "Puff",
    "actorPrefab": "Puff",
    "namedPrefab": "Sparkle", "named1Prefab": "BurstRed", "named3Prefab": "BurstBlue", "named2Prefab": "Puff",
    "selfPrefab": "Ring", "self1Prefab": "BurstRed", "self3Prefab": "BurstBlue", "self2Prefab": "Puff",
    "companionPrefab": "Sparkle", "actorCentrePrefab": "Burst",
    "single16Prefab": "Record",
    "single18Prefab": "Ring", "single19Prefab": "Sparkle", "single20Prefab": "BurstRed", "single21Prefab": "Sparkle",
    "single22Prefab": "Puff", "single23Prefab": "Ring", "single24Prefab": "Burst", "single26Prefab": "Puff",
    "single27Prefab": "Puff", "single28Prefab": "Burst", "single30Prefab": "Ring",
    "bounce0Prefab": "Burst", "bounce2Prefab": "Burst", "bounce1Prefab": "BurstRed", "bounce3Prefab": "BurstBlue",
    "bounce5Prefab": "Puff", "bounce6Prefab": "Puff", "bounce7Prefab": "Ring",
}
# The record: a burst the menu camera draws, over the HUD's readouts.
RECORD_EFFECT = ("Record", 0xFF30D0FF, 30, 0.6, 5.0)
# The video reward's burst on the coin screen (shop_content), a gold sparkle.
REWARD_EFFECT = ("Reward Burst", 0xFF40D8FF, 24, 0.5, 4.0)
CYCLE = ["Sparkle", "Burst", "Ring"]
# The labels by index; the game shows 2, 6, 7, 9, 11, 17 and 18.
LABEL_TEXTS = ["Nice", "Great", "Kick!", "Wow", "Combo", "Super", "High bounce!", "Bounce!", "Launch", "Boost!",
               "Catch", "Ink!", "Dash", "Float", "Shield", "Record", "Ouch", "Perfect!", "Bonus!"]
LABEL_COLOUR = {"r": 1, "g": 0.9, "b": 0.3, "a": 1}


def xyz(x, y, z):
    return {"x": x, "y": y, "z": z}


def cache_folder():
    return cached_files.cache_folder("KESTROM_GAME_EFFECTS_CACHE", "kestrom-game-effects",
                                     json.dumps(SHADERS, sort_keys=True))


# A particle's soft dot, and the round glow of the auras and followers.
SPARK = "Spark"
GLOW = "Glow Disc"


def paint_spark(fail, path, size):
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    canvas.glow((size / 2.0, size / 2.0), size / 2.0, (255, 255, 255, 255), steps=16)
    return canvas.finish()


def paint_glow(fail, path, size):
    """A bright rim fading into a softer middle and out past the rim."""
    canvas = painting.Canvas(size, size, fail=fail, path=path)
    canvas.glow((size / 2.0, size / 2.0), size / 2.0, (255, 255, 255, 200), steps=20)
    canvas.circle((size / 2.0, size / 2.0), size * 0.36, outline=(255, 255, 255, 220), width=size * 0.05)
    return canvas.finish()


def paint_white_sheet(path, fail):
    Image, _ = cached_files.image_module(path, fail)
    cached_files.save_png(Image.new("RGBA", (4, 4), (255, 255, 255, 255)), path)


def assets():
    def material(name, shader, texture=None, colour=None):
        return {"name": name, "class": "Material", "fields": {
            "m_Name": name + ".mat", "m_Shader": shader,
            "m_SavedProperties": {
                "m_TexEnvs": [] if texture is None else [
                    {"first": {"name": "$SheetTextureProperty"},
                     "second": {"m_Texture": texture, "m_Scale": {"x": 1, "y": 1}, "m_Offset": {"x": 0, "y": 0}}}],
                "m_Floats": [],
                "m_Colors": [] if colour is None else [{"first": {"name": "_Color"}, "second": colour}]}}}

    return [
        {"name": "ParticleAdditiveShader", "class": "Shader",
         "fields": {"m_Name": "ParticleAdditive.shader", "m_Script": {"file": "Shaders/ParticleAdditive.shader"}}},
        {"name": "LabelTextShader", "class": "Shader",
         "fields": {"m_Name": "LabelText.shader", "m_Script": {"file": "Shaders/LabelText.shader"}}},
        material("EffectMaterial", "ParticleAdditiveShader", texture=SPARK + " Picture"),
        {"name": "LabelFontPage", "class": "Texture2D", "fields": {
            "m_Name": "LabelFontPage", "m_TextureFormat": 4, "m_MipMap": False,
            "m_TextureSettings": {"m_FilterMode": 1, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}}},
        {"name": "LabelFont", "class": "TextAsset", "fields": {"m_Name": "LabelFont"},
         "build": {"face": "DejaVuSans.ttf", "pixelSize": 32, "characters": "printable ascii", "padding": 1,
                   "page": "LabelFontPage"}},
        material("LabelMaterial", "LabelTextShader", texture="LabelFontPage"),
        {"name": "WhiteSheet", "class": "Texture2D", "image": {"file": WHITE_SHEET}, "fields": {
            "m_Name": "WhiteSheet", "m_TextureFormat": 4, "m_MipMap": False,
            "m_TextureSettings": {"m_FilterMode": 0, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}}},
        material("FaderMaterial", "TexturedQuadShader", texture="WhiteSheet", colour={"r": 0, "g": 0, "b": 0, "a": 1}),
        material("FaderClearMaterial", "TexturedQuadShader", texture="WhiteSheet",
                 colour={"r": 0, "g": 0, "b": 0, "a": 0}),
        material("ShadowMaterial", "TexturedQuadShader", texture=SPARK + " Picture",
                 colour={"r": 0, "g": 0, "b": 0, "a": 0.45}),
        material("GlowMaterial", "TexturedQuadShader", texture=GLOW + " Picture",
                 colour={"r": 1, "g": 0.85, "b": 0.3, "a": 0.8}),
        {"name": "EffectQuad", "class": "Mesh", "fields": {"m_Name": "EffectQuad"}, "build": {
            "vertices": [xyz(-0.5, -0.5, 0), xyz(0.5, -0.5, 0), xyz(0.5, 0.5, 0), xyz(-0.5, 0.5, 0)],
            "uv": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}],
            "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}},
    ]


def emitter(count, radius, speed, emit=False):
    return [
        {"class": "EllipsoidParticleEmitter", "fields": {
            "m_Enabled": True, "m_Emit": emit, "minSize": 0.3, "maxSize": 0.6, "minEnergy": 0.4, "maxEnergy": 0.8,
            "minEmission": count, "maxEmission": count, "rndVelocity": xyz(speed, speed, 0),
            "m_OneShot": False, "m_Ellipsoid": xyz(radius, radius, radius)}},
        {"class": "ParticleRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": "EffectMaterial"}]}},
    ]


def effect(name, colour, count, radius, speed):
    animator = {"class": "ParticleAnimator", "fields": {"Does Animate Color?": True, "damping": 0.8}}
    for index in range(5):
        fade = 1.0 - index / 4.0
        alpha = int(((colour >> 24) & 0xFF) * fade)
        animator["fields"]["colorAnimation[%d]" % index] = {"rgba": (colour & 0xFFFFFF) | (alpha << 24)}
    components = emitter(count, radius, speed)
    return {"name": name, "components": [components[0], animator, components[1]]}


def quad(name, material, scale=1.0, enabled=True):
    return {"name": name, "scale": [scale, scale, 1], "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "EffectQuad"}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": enabled, "m_Materials": [{"asset": material}]}}]}


def auras():
    looping = {"class": "AudioSource", "fields": {
        "m_Enabled": True, "m_PlayOnAwake": False, "m_Volume": 0.5, "Loop": True, "m_audioClip": {"asset": "RisingLoop"}}}
    glow = dict(quad("FollowGlow", "GlowMaterial", 3.0))
    glow["components"] = glow["components"] + [{"script": "FollowGlow"}]
    attached = dict(quad("AttachedHalo", "GlowMaterial", 4.0))
    attached["components"] = attached["components"] + [{"script": "AttachedHalo"}]
    pulse = {"name": "PulseGlow", "components": [looping, {"script": "PulseGlow", "fields": {
        "sound": "@%s/PulseGlow#AudioSource" % TEMPLATE_ROOT}}],
             "children": [quad("Ring", "GlowMaterial", 3.5), quad("Core", "GlowMaterial", 2.0)]}
    emitting = {"name": "EmitterGlow", "components": [dict(looping), {"script": "EmitterGlow", "fields": {
        "emitters": ["@%s/EmitterGlow/Sparks#EllipsoidParticleEmitter" % TEMPLATE_ROOT]}}],
                "children": [{"name": "Sparks", "components": emitter(40, 0.5, 2.0)}]}
    return [
        {"name": "FollowHalo", "components": [{"script": "FollowHalo"}],
         "children": [quad("$GlowChild", "GlowMaterial", 3.0)]},
        pulse, attached, glow,
        {"name": "AttachedGlow", "components": [{"script": "AttachedGlow"}],
         "children": [quad("$GlowChild", "GlowMaterial", 2.5)]},
        emitting,
    ]


def label(index):
    return {"name": "Label %d" % index, "components": [
        {"class": "MeshFilter"},
        {"class": "MeshRenderer", "fields": {"m_Enabled": False, "m_Materials": [{"asset": "LabelMaterial"}]}},
        {"script": "SpriteText", "assembly": "Assembly-CSharp-firstpass.dll", "fields": {
            "text": LABEL_TEXTS[index], "fontAsset": {"asset": "LabelFont"}, "characterSize": 1.2,
            "anchor": 4, "alignment": 1, "color": LABEL_COLOUR}}]}


def templates():
    record = effect(*RECORD_EFFECT)
    record["layer"] = "$MenuLayerName"
    children = [effect(*row) for row in EFFECTS] + [record] + auras() + [label(i) for i in range(len(LABEL_TEXTS))]
    children += [quad("Decoration %d" % index, "GlowMaterial", 1.5 + index) for index in range(2)]
    return {"name": TEMPLATE_ROOT, "position": TEMPLATE_PLACE, "children": children}


def template(name, component=None):
    return "@%s/%s%s" % (TEMPLATE_ROOT, name, "#" + component if component else "")


def play_objects():
    slots = {field: template(name) for field, name in SLOTS.items()}
    slots["cyclePrefabs"] = [template(name) for name in CYCLE]
    for aura in ("FollowHalo", "PulseGlow", "AttachedHalo", "FollowGlow", "AttachedGlow", "EmitterGlow"):
        slots[aura[0].lower() + aura[1:] + "Prefab"] = template(aura)
    trail = {"name": "Speed Trail", "components": emitter(6, 0.2, 0.5, emit=True) + [{"script": "SpeedTrail"}]}
    follower = dict(quad("Speed Follower", "GlowMaterial", 2.0))
    follower["components"] = follower["components"] + [{"script": "SpeedFollower"}]
    shadow = dict(quad("Body Shadow", "ShadowMaterial", 1.2))
    shadow["position"] = [0, 0.05, 2]
    shadow["components"] = shadow["components"] + [
        {"class": "Rigidbody", "fields": {"m_IsKinematic": True, "m_UseGravity": False}},
        {"script": "HorizontalFollower"}]
    return [
        templates(),
        {"name": "Effects", "components": [{"script": "EffectSpawner", "fields": slots}]},
        {"name": "Floating Labels", "components": [{"script": "FloatingLabels", "fields": {
            "labelPrefabs": [template("Label %d" % index) for index in range(len(LABEL_TEXTS))]}}]},
        trail, follower, shadow,
        {"name": "Prefab Spawner", "components": [{"script": "PrefabSpawner", "fields": {
            "prefabs": [template("Decoration %d" % index, "Transform") for index in range(2)]}}]},
    ]


def fader(names, material="FaderMaterial"):
    return {"name": "Screen Fader", "layer": names["MenuLayer"], "components": [
        {"class": "MeshFilter"},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material}]}},
        {"script": "TexturedQuad", "fields": {"texture": {"asset": "WhiteSheet"}}}, {"script": "FadeInQuad"}, {"script": "FadeOutQuad"}, {"script": "ScreenFader"}]}


def has_scripts(entry, *scripts):
    found = [component.get("script") for component in entry.get("components", []) if isinstance(component, dict)]
    return all(script in found for script in scripts)


def add_to_level(content, level, objects, document):
    """Appends to a level a document defined, or makes the level."""
    if level in content.levels:
        where, entries = content.levels[level]
        content.levels[level] = (where, entries + objects)
        return
    content.merge_named(document, "levels", {level: objects}, content.levels)
    content.settings.setdefault("levels", []).append(level)


def add_fader(content, names, fail, level, material):
    """The fader as the last child of the level's menu camera, so that it
    wakes after the camera's locator."""
    if level not in content.levels:
        return
    where, entries = content.levels[level]
    for entry in entries:
        if isinstance(entry, dict) and has_scripts(entry, "MenuCamera", "MenuCameraLocator"):
            entry["children"] = list(entry.get("children", [])) + [fader(names, material)]
            return
    fail("%s: level \"%s\"" % (where, level), "has no menu camera with its locator to put the screen fader under")


def add_faders(content, names, fail):
    """The play's fader, black until the level start fades it in; and each
    menu screen's, clear until a change of screen fades it out, so that the
    first change of a session fades too."""
    add_fader(content, names, fail, names["SecondPlayLevel"], "FaderMaterial")
    for screen, _ in menu_content.SCREENS:
        add_fader(content, names, fail, names[screen], "FaderClearMaterial")


def add_to(content, names, fail):
    folder = cache_folder()
    os.makedirs(os.path.join(folder, "Shaders"), exist_ok=True)
    for name, text in SHADERS.items():
        cached_files.write_text_once(os.path.join(folder, name), text)
    if not os.path.isfile(os.path.join(folder, WHITE_SHEET)):
        paint_white_sheet(os.path.join(folder, WHITE_SHEET), fail)
    document = os.path.join(folder, "effects.json")
    content.assets.extend((document, made) for made in assets())
    pictures = ui_content.Faces("effects")
    pictures.texture(SPARK, paint_spark, (32,))
    pictures.texture(GLOW, paint_glow, (64,))
    pictures.add_to(content, fail, painting.source_of(__file__))
    add_to_level(content, names["GameLevel"], play_objects(), document)
    add_faders(content, names, fail)

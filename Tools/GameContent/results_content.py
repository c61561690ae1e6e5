"""The results, the run's readouts and the credits' content.

A bitmap font of DejaVu Sans (rasterised by the data tool) with its page
and material, the text prefab every readout and counter is made of, a
sheet of fourteen cells (painted by the generator, each its own colour) with the tier badge's
fourteen quads cutting it, best tier first, the plain set then the
alternate one; and the prefabs: the counter ($CounterLabelChild and
$CounterValueChild texts), the results panel (its six counters by their
GameNames, the badge with both mesh sets, its ticking source and the
buttons to the menu, the world again and the shop, all on the menu layer), the
coin, distance, best-distance and speed readouts, the speedometer (lamps
"0"-"6" and its needle $GlowChild), the corner badge with its icon, and
the credits roll with its two text prefabs on the menu layer and a standing
figure, which join screen A's level ($SceneA, made by the menus' content). The HUD's prefabs stand on the menu
layer, children and all, so the menu camera draws them: the results panel
and the readouts join the menu camera of the second play level, the
readouts along the edges of its 30 x 20 view (960 x 640 landscape), where
the run's end shows the panel. The results panel's badge is wired where a
level places the panel (set "ResultsPanel.tierBadge" to
"@<panel>/Tier Badge#TierBadge"); the corner badge copies an icon the
level keeps far below the view.

add_to(content, names, fail) adds them, after the menus' content.
"""

import shop_content

TIER_COUNT = 7
FIRSTPASS = "Assembly-CSharp-firstpass.dll"


def tier_mesh(index):
    """A unit quad whose texture coordinates cut the right half of its sheet cell (the left half is white)."""
    column, row = index % TIER_COUNT, index // TIER_COUNT
    u0, u1 = (column + 0.6) / TIER_COUNT, (column + 0.9) / TIER_COUNT
    v0, v1 = 1.0 - (row + 0.9) / 2, 1.0 - (row + 0.1) / 2
    name = ("TierMesh%d" if index < TIER_COUNT else "AltTierMesh%d") % (index % TIER_COUNT)
    return {"name": name, "class": "Mesh", "fields": {"m_Name": name}, "build": {
        "vertices": [{"x": -1, "y": -1, "z": 0}, {"x": 1, "y": -1, "z": 0}, {"x": 1, "y": 1, "z": 0},
                     {"x": -1, "y": 1, "z": 0}],
        "uv": [{"x": u0, "y": v0}, {"x": u1, "y": v0}, {"x": u1, "y": v1}, {"x": u0, "y": v1}],
        "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}}


def textured_material(name, texture):
    return {"name": name, "class": "Material", "fields": {
        "m_Name": name + ".mat",
        "m_Shader": "TexturedQuadShader",
        "m_SavedProperties": {
            "m_TexEnvs": [{"first": {"name": "$SheetTextureProperty"},
                           "second": {"m_Texture": texture, "m_Scale": {"x": 1, "y": 1},
                                      "m_Offset": {"x": 0, "y": 0}}}],
            "m_Floats": [], "m_Colors": []}}}


def assets():
    settings = {"m_FilterMode": 1, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 1}
    return [
        {"name": "ResultsFontPage", "class": "Texture2D",
         "fields": {"m_Name": "ResultsFontPage", "m_TextureFormat": 4, "m_MipMap": False,
                    "m_TextureSettings": settings}},
        {"name": "ResultsFont", "class": "TextAsset", "fields": {"m_Name": "ResultsFont"},
         "build": {"face": "DejaVuSans.ttf", "pixelSize": 24, "characters": "printable ascii", "padding": 1,
                   "page": "ResultsFontPage"}},
        textured_material("ResultsFontMaterial", "ResultsFontPage"),
        {"name": "TierSheet", "class": "Texture2D", "sheet": {"columns": TIER_COUNT, "rows": 2, "cellSize": 16},
         "fields": {"m_Name": "TierSheet", "m_TextureFormat": 4, "m_MipMap": False,
                    "m_TextureSettings": dict(settings, m_FilterMode=0)}},
        textured_material("TierMaterial", "TierSheet"),
    ] + [tier_mesh(index) for index in range(2 * TIER_COUNT)]


def text(name, value="", position=(0, 0, 0), scripts=()):
    """A sprite text of the results font, with the scripts that drive it."""
    components = [
        {"class": "MeshFilter"},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": "ResultsFontMaterial"}]}},
        {"script": "SpriteText", "assembly": FIRSTPASS,
         "fields": {"text": value, "fontAsset": {"asset": "ResultsFont"}, "characterSize": 1.0}},
    ]
    components += [{"script": script} for script in scripts]
    return {"name": name, "position": list(position), "components": components}


def quad(name, mesh, position=(0, 0, 0), scale=(1, 1, 1)):
    return {"name": name, "position": list(position), "scale": list(scale), "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": mesh}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": "TierMaterial"}]}}]}


def counter(name, label, y):
    return {"name": name, "position": [-6, y, 0], "components": [{"script": "CounterDisplay"}],
            "children": [text("$CounterLabelChild", label), text("$CounterValueChild", "0", (8, 0, 0))]}


RESULTS_BUTTONS = [("Menu", "ResumeToSceneCButton", -1), ("Again", "ResumeToSavedLevelButton", -4),
                   ("Shop", "ResumeToSceneFButton", -7)]


def results_panel():
    lines = [("$DistanceCounterChild", "Distance"), ("$HeightCounterChild", "Height"),
             ("$SpeedCounterChild", "Speed"), ("$HitsCounterChild", "Drops"), ("$EarnedCounterChild", "Coins"),
             ("$BalanceCounterChild", "Balance")]
    children = [counter(name, label, 5 - 2 * index) for index, (name, label) in enumerate(lines)]
    badge = quad("Tier Badge", "TierMesh6", (7, 2, -0.1), (2, 2, 1))
    badge["components"].append({"script": "TierBadge", "fields": {
        "tierMeshes": [{"asset": "TierMesh%d" % tier} for tier in range(TIER_COUNT)],
        "altTierMeshes": [{"asset": "AltTierMesh%d" % tier} for tier in range(TIER_COUNT)]}})
    children.append(badge)
    # Where the player goes from the results: the main menu, the same world
    # again, the shop; each resumes the game first.
    children += [shop_content.button(name, script, (11, y, 0)) for name, script, y in RESULTS_BUTTONS]
    # prefabs() puts the panel, its lines, badge and buttons on the menu layer.
    return {"name": "Results Panel", "layer": "$MenuLayerName", "components": [
        {"class": "AudioSource", "fields": {"m_Enabled": True, "m_PlayOnAwake": False}},
        {"script": "ResultsPanel"}], "children": children}


def speedometer():
    lamps = [quad(str(index), "TierMesh%d" % (6 - index), (-3 + index, 0, 0), (0.4, 0.4, 1)) for index in range(7)]
    needle = quad("$GlowChild", "AltTierMesh0", (0, 1, -0.1), (0.1, 1, 1))
    return {"name": "Speedometer", "layer": "$MenuLayerName", "components": [{"script": "Speedometer"}],
            "children": lamps + [needle]}


def corner_badge():
    """The count centred on the badge: the badge stands its icon left of the count's half width."""
    count = text("$CounterValueChild", "x0")
    count["components"][-1]["fields"].update(anchor=4, characterSize=0.8)
    return {"name": "Corner Badge", "layer": "$MenuLayerName", "components": [{"script": "CornerBadge"}],
            "children": [count]}


def prefabs():
    hud = {
        "ResultsPanel": results_panel(),
        "CoinsReadout": text("Coins Readout", scripts=["CoinsText"]),
        "DistanceReadout": text("Distance Readout", scripts=["DistanceText"]),
        "BestDistanceReadout": text("Best Distance Readout", scripts=["BestDistanceText"]),
        "SpeedReadout": text("Speed Readout", scripts=["SpeedCounterText"]),
        "Speedometer": speedometer(),
        "CornerBadge": corner_badge(),
        "CornerBadgeIcon": quad("Corner Badge Icon", "TierMesh2", scale=(0.8, 0.8, 1)),
    }
    made = {name: shop_content.on_menu_layer(prefab) for name, prefab in hud.items()}
    return made


# Where the readouts stand in the menu camera's view (x -15..15, y -10..10
# at 960 x 640, 32 pixels a unit), in front of its near plane, with the
# sprite text's anchor (0 upper left, 1 upper centre, 2 upper right, 6
# lower left) and height. The corner badge places itself at the right edge.
HUD_DEPTH = 5
READOUTS = [
    ("Best Distance Readout", "BestDistanceReadout", (-14.5, 9.5), 0, 1.0),
    ("Distance Readout", "DistanceReadout", (0, 9.6), 1, 1.6),
    ("Coins Readout", "CoinsReadout", (14.5, 9.5), 2, 1.0),
    ("Speed Readout", "SpeedReadout", (-14.5, -8.2), 6, 1.2),
]
SPEEDOMETER_PLACE = (-10.5, -8.8)


def credits_level():
    """The roll and the two texts it copies, kept far above the view on the
    menu layer (the column it builds stands at z 0, before the backdrop),
    and a standing figure beside the column."""
    return [
        shop_content.on_menu_layer(text("Credits Title", position=(0, 1000, 0))),
        shop_content.on_menu_layer(text("Credits Line", position=(0, 1000, 0))),
        shop_content.figure("K", CREDITS_FIGURE_X),
        {"name": "Credits", "components": [{"script": "CreditsRoll", "fields": {
            "titlePrefab": "@Credits Title#Transform", "linePrefab": "@Credits Line#Transform", "sectionGap": 1.5,
            "namesOffset": 1.6, "titleScale": 1.2, "nameSpacing": 1.3, "nameScale": 0.9, "lineScale": 1.0,
            "scrollSpeed": 2.0}}]},
    ]


# Left of the column, which grows rightwards from the view's middle.
CREDITS_FIGURE_X = -10


def add_to(content, names, fail):
    """The font, the tier sheet and meshes and the prefabs join the content;
    the roll joins screen A's level."""
    document = "results_content.py"
    content.merge_named(document, "prefabs", prefabs(), content.prefabs)
    content.assets.extend((document, made) for made in assets())
    screen = names["SceneA"]
    if screen not in content.levels:
        fail(document, "the credits need the level \"%s\" of the menus' content" % screen)
    path, entries = content.levels[screen]
    content.levels[screen] = (path, entries + credits_level())
    place_results_panel(content, names, fail, document)


def hud_menu_camera(content, names, fail, document):
    level = names["SecondPlayLevel"]
    _, entries = content.levels.get(level, (None, []))
    cameras = [entry for entry in entries if isinstance(entry, dict) and entry.get("name") == "Menu Camera"]
    if not cameras:
        fail(document, "the results panel and the readouts need the menu camera of the level \"%s\"" % level)
    return level, cameras[0]


def place_results_panel(content, names, fail, document):
    """The panel and the readouts under the second play level's menu camera,
    the badge and the corner badge's icon wired."""
    level, camera = hud_menu_camera(content, names, fail, document)
    children = camera.setdefault("children", [])
    children.append({
        "name": "Results Panel", "prefab": "ResultsPanel",
        "set": {"ResultsPanel": {"tierBadge": "@Menu Camera/Results Panel/Tier Badge#TierBadge"}}})
    for name, prefab, (x, y), anchor, size in READOUTS:
        children.append({"name": name, "prefab": prefab, "position": [x, y, HUD_DEPTH],
                         "set": {"SpriteText": {"anchor": anchor, "characterSize": size}}})
    x, y = SPEEDOMETER_PLACE
    children.append({"name": "Speedometer", "prefab": "Speedometer", "position": [x, y, HUD_DEPTH]})
    children.append({"name": "Corner Badge", "prefab": "CornerBadge", "position": [0, 0, HUD_DEPTH],
                     "set": {"CornerBadge": {"badgePrefabs": ["@Corner Badge Icon"]}}})
    path, entries = content.levels[level]
    content.levels[level] = (path, entries + [
        {"name": "Corner Badge Icon", "prefab": "CornerBadgeIcon", "position": [0, -1000, 0]}])

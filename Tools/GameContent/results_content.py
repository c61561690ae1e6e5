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

import math

import icons
import painting
import palette
import shop_content
import ui_content

TIER_COUNT = 7
FIRSTPASS = "Assembly-CSharp-firstpass.dll"
TIER_CELL = 64
# The medals by tier, best first: their colour (the middle of the badge
# shows it flat) in the plain look and in the option's alternate one.
TIER_COLOURS = [
    [(175, 90, 230), (255, 200, 40), (200, 205, 215), (210, 130, 70), (90, 190, 90), (80, 150, 230),
     (150, 150, 150)],
    [(230, 70, 150), (255, 160, 30), (170, 215, 235), (190, 100, 60), (60, 170, 140), (110, 110, 220),
     (120, 120, 110)],
]
# The speedometer's seven lamps, slow to fast, and where they stand on its
# arc (left to right over its hub); the needle points left at rest and
# sweeps clockwise through the top.
LAMP_COLOURS = [(60, 200, 80), (130, 210, 60), (190, 215, 50), (240, 210, 40), (245, 160, 40), (240, 100, 40),
                (230, 50, 50)]
LAMP_CELL = 32
LAMP_RADIUS = 2.3
LAMP_SIZE = 0.8
NEEDLE_SIZE = (1.9, 0.32)


def tier_colour(tier, option=0):
    return TIER_COLOURS[1 if option else 0][tier]


def lamp_place(index):
    """A lamp's place on the arc from the speedometer's hub."""
    angle = math.radians(180 - (index + 0.5) * 180.0 / TIER_COUNT)
    return (LAMP_RADIUS * math.cos(angle), LAMP_RADIUS * math.sin(angle))


def cell_mesh(name, column, row, columns, rows, half=1.0, inset=1.0 / 128):
    """A quad of half-width half whose texture coordinates cut one cell of a sheet (row 0 at the top)."""
    u0, u1 = column / float(columns) + inset, (column + 1) / float(columns) - inset
    v0, v1 = 1.0 - (row + 1) / float(rows) + inset, 1.0 - row / float(rows) - inset
    return {"name": name, "class": "Mesh", "fields": {"m_Name": name}, "build": {
        "vertices": [{"x": -half, "y": -half, "z": 0}, {"x": half, "y": -half, "z": 0}, {"x": half, "y": half, "z": 0},
                     {"x": -half, "y": half, "z": 0}],
        "uv": [{"x": u0, "y": v0}, {"x": u1, "y": v0}, {"x": u1, "y": v1}, {"x": u0, "y": v1}],
        "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}}


def tier_mesh(index):
    """A quad over one medal of the sheet: the plain look in the top row, the alternate one below."""
    name = ("TierMesh%d" if index < TIER_COUNT else "AltTierMesh%d") % (index % TIER_COUNT)
    return cell_mesh(name, index % TIER_COUNT, index // TIER_COUNT, TIER_COUNT, 2)


def needle_mesh():
    """The needle from its hub (the origin) out to the left, where it rests."""
    length, width = 1.0, 0.5
    return {"name": "NeedleMesh", "class": "Mesh", "fields": {"m_Name": "NeedleMesh"}, "build": {
        "vertices": [{"x": -length, "y": -width, "z": 0}, {"x": 0, "y": -width, "z": 0}, {"x": 0, "y": width, "z": 0},
                     {"x": -length, "y": width, "z": 0}],
        "uv": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}],
        "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}}


def paint_medals(fail, path):
    """Seven medals a row: ribboned discs in the plain look, shields in the
    alternate one; stars for the better tiers around a flat middle."""
    cell = TIER_CELL
    canvas = painting.Canvas(cell * TIER_COUNT, cell * 2, fail=fail, path=path)
    for option in (0, 1):
        for tier in range(TIER_COUNT):
            box = (tier * cell, option * cell, (tier + 1) * cell, (option + 1) * cell)
            pen = painting.Pen(canvas, box, tier_colour(tier, option), palette.OUTLINE)
            colour = tier_colour(tier, option)
            if option == 0:
                pen.poly([(0.3, 0.62), (0.18, 0.96), (0.34, 0.9), (0.44, 0.98), (0.5, 0.66)], (210, 60, 60))
                pen.poly([(0.7, 0.62), (0.82, 0.96), (0.66, 0.9), (0.56, 0.98), (0.5, 0.66)], (60, 110, 210))
                pen.disc(0.5, 0.45, 0.36, painting.shade(colour, 0.75))
                pen.outline, outline = None, pen.outline
                pen.disc(0.5, 0.45, 0.28, colour)
                pen.outline = outline
            else:
                pen.poly([(0.5, 0.06), (0.88, 0.18), (0.84, 0.6), (0.5, 0.94), (0.16, 0.6), (0.12, 0.18)],
                         painting.shade(colour, 0.75))
                pen.outline, outline = None, pen.outline
                pen.poly([(0.5, 0.16), (0.78, 0.25), (0.75, 0.56), (0.5, 0.82), (0.25, 0.56), (0.22, 0.25)], colour)
                pen.outline = outline
            stars = TIER_COUNT - 1 - tier
            for index in range(stars):
                angle = math.radians(200 + index * 140.0 / max(stars - 1, 1)) if stars > 1 else math.radians(270)
                u, v = 0.5 + 0.3 * math.cos(angle), 0.45 + 0.3 * math.sin(angle)
                if option:
                    u, v = 0.5 + (index - (stars - 1) / 2.0) * 0.12, 0.86
                icons.star(pen, u, v, 0.09, (255, 250, 220))
    return canvas.finish()


def paint_lamps(fail, path):
    cell = LAMP_CELL
    canvas = painting.Canvas(cell * TIER_COUNT, cell, fail=fail, path=path)
    for index, colour in enumerate(LAMP_COLOURS):
        pen = painting.Pen(canvas, (index * cell, 0, (index + 1) * cell, cell), colour, palette.OUTLINE)
        pen.disc(0.5, 0.5, 0.36)
        pen.outline = None
        pen.disc(0.42, 0.4, 0.1, painting.shade(colour, 1.6))
    return canvas.finish()


def paint_needle(fail, path, width, height):
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.polygon([(0, height * 0.5), (width * 0.9, height * 0.15), (width, height * 0.5), (width * 0.9, height * 0.85)],
                   fill=(230, 50, 40))
    canvas.circle((width - height * 0.5, height * 0.5), height * 0.48, fill=(60, 60, 70))
    return canvas.finish()


def paint_dial(fail, path, width, height):
    """The speedometer's dark half disc, its flat side down."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.ellipse((0, 0, width, 2 * height), fill=(20, 25, 40, 150))
    canvas.arc((width * 0.06, height * 0.12, width * 0.94, 2 * height - height * 0.12), 180, 360,
               (255, 255, 255, 90), height * 0.04)
    return canvas.finish()


def paint_bar(fail, path, width, height):
    """The HUD's strip: dark, fading out at its bottom edge."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.gradient((0, 0, width, height), (15, 20, 35, 150), (15, 20, 35, 0))
    return canvas.finish()


def assets():
    return [tier_mesh(index) for index in range(2 * TIER_COUNT)] + [
        cell_mesh("SpeedLamp%d" % index, index, 0, TIER_COUNT, 1, 0.5) for index in range(TIER_COUNT)] + [
        needle_mesh()]


def textured_material(name, texture):
    return ui_content.picture_material(name, texture, shader="TexturedQuadShader")


def text(name, value="", position=(0, 0, 0), scripts=(), size=1.0, anchor=0, colour=palette.TEXT,
         font=ui_content.FONT):
    """A sprite text of the HUD's and the results' fonts, with the scripts that drive it."""
    return ui_content.text(name, value, size, position, anchor=anchor, colour=colour, font=font, layer=None,
                           scripts=scripts, alignment=0 if anchor in (0, 3, 6) else (2 if anchor in (2, 5, 8) else 1))


def quad(name, mesh, position=(0, 0, 0), scale=(1, 1, 1), material="TierMaterial"):
    return {"name": name, "position": list(position), "scale": list(scale), "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": mesh}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material}]}}]}


COUNTER_X = -10.6
COUNTER_VALUE_X = 9.8
COUNTER_SIZE = 0.85


def counter(name, label, y):
    return {"name": name, "position": [COUNTER_X, y, 0], "components": [{"script": "CounterDisplay"}],
            "children": [text("$CounterLabelChild", label, size=COUNTER_SIZE, anchor=3, colour=palette.DARK_TEXT),
                         text("$CounterValueChild", "0", (COUNTER_VALUE_X, 0, 0), size=COUNTER_SIZE, anchor=5,
                              colour=palette.DARK_TEXT)]}


# Where the player goes from the results: the main menu, the same world
# again, the shop; each resumes the game first.
RESULTS_BUTTONS = [("Menu", "ResumeToSceneCButton", -7.8, "home", "blue"),
                   ("Again", "ResumeToSavedLevelButton", 0, "again", "green"),
                   ("Shop", "ResumeToSceneFButton", 7.8, "cart", "gold")]
RESULTS_BUTTON_Y = -6.0
RESULTS_BUTTON_SIZE = (7.2, 2.4)
RESULTS_BOARD = (25, 16.8)
BADGE_PLACE = (6.8, 1.2, -0.1)
BADGE_SCALE = 2.7
COUNTER_ROWS = [4.7, 3.1, 1.5, -0.1, -1.7, -3.3]


def results_panel(faces):
    lines = [("$DistanceCounterChild", "Distance"), ("$HeightCounterChild", "Height"),
             ("$SpeedCounterChild", "Speed"), ("$HitsCounterChild", "Drops"), ("$EarnedCounterChild", "Coins"),
             ("$BalanceCounterChild", "Balance")]
    children = [counter(name, label, COUNTER_ROWS[index]) for index, (name, label) in enumerate(lines)]
    badge = quad("Tier Badge", "TierMesh6", BADGE_PLACE, (BADGE_SCALE, BADGE_SCALE, 1))
    badge["components"].append({"script": "TierBadge", "fields": {
        "tierMeshes": [{"asset": "TierMesh%d" % tier} for tier in range(TIER_COUNT)],
        "altTierMeshes": [{"asset": "AltTierMesh%d" % tier} for tier in range(TIER_COUNT)]}})
    children.append(badge)
    children += [ui_content.button(faces, name, script, (x, RESULTS_BUTTON_Y, -0.1), RESULTS_BUTTON_SIZE, word=name,
                                   icon=icon, colour=tint) for name, script, x, icon, tint in RESULTS_BUTTONS]
    children.append(shop_content.board(faces, "Board", RESULTS_BOARD, (0, -0.4, 0.3)))
    children.append(text("Title", "Results", (0, 6.8, 0), size=1.3, anchor=4, colour=palette.DARK_TEXT))
    # prefabs() puts the panel, its lines, badge and buttons on the menu layer.
    return {"name": "Results Panel", "layer": "$MenuLayerName", "components": [
        {"class": "AudioSource", "fields": {"m_Enabled": True, "m_PlayOnAwake": False}},
        {"script": "ResultsPanel"}], "children": children}


def speedometer(faces):
    lamps = []
    for index in range(TIER_COUNT):
        x, y = lamp_place(index)
        lamps.append(quad(str(index), "SpeedLamp%d" % index, (x, y, -0.05), (LAMP_SIZE, LAMP_SIZE, 1),
                          "SpeedLampMaterial"))
    width, height = NEEDLE_SIZE
    needle = quad("$GlowChild", "NeedleMesh", (0, 0, -0.1), (width, height, 1), "SpeedNeedleMaterial")
    dial_width = 2 * (LAMP_RADIUS + 0.7)
    dial = {"name": "Dial", "position": [0, dial_width / 4.0, 0.05], "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": faces.mesh(dial_width, dial_width / 2.0)}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": faces.picture(
            "Speed Dial", paint_dial, (128, 64), shader="TexturedQuadShader")}]}}]}
    return {"name": "Speedometer", "layer": "$MenuLayerName", "components": [{"script": "Speedometer"}],
            "children": lamps + [needle, dial]}


def corner_badge():
    """The count centred on the badge: the badge stands its icon left of the count's half width."""
    count = text("$CounterValueChild", "x0", size=0.9, anchor=4)
    return {"name": "Corner Badge", "layer": "$MenuLayerName", "components": [{"script": "CornerBadge"}],
            "children": [count]}


def coins_readout():
    made = text("Coins Readout", scripts=["CoinsText"])
    made["children"] = [shop_content.coin_icon("Coin", (0.75, -0.5, 0), 1.0)]
    return made


def prefabs(faces):
    hud = {
        "ResultsPanel": results_panel(faces),
        "CoinsReadout": coins_readout(),
        "DistanceReadout": text("Distance Readout", scripts=["DistanceText"]),
        "BestDistanceReadout": text("Best Distance Readout", scripts=["BestDistanceText"]),
        "SpeedReadout": text("Speed Readout", scripts=["SpeedCounterText"]),
        "Speedometer": speedometer(faces),
        "CornerBadge": corner_badge(),
        # Shown at the badge's half scale.
        "CornerBadgeIcon": quad("Corner Badge Icon", faces.mesh(2, 2), material=faces.icon("ink")),
    }
    made = {name: shop_content.on_menu_layer(prefab) for name, prefab in hud.items()}
    return made


# Where the readouts stand in the menu camera's view (x -15..15, y -10..10
# at 960 x 640, 32 pixels a unit), in front of its near plane, with the
# sprite text's anchor (0 upper left, 1 upper centre, 2 upper right, 6
# lower left) and height. The corner badge places itself at the right edge.
HUD_DEPTH = 5
READOUTS = [
    ("Best Distance Readout", "BestDistanceReadout", (-14.5, 9.6), 0, 1.0),
    ("Distance Readout", "DistanceReadout", (0, 9.7), 1, 1.6),
    ("Coins Readout", "CoinsReadout", (13.6, 9.6), 2, 1.0),
    ("Speed Readout", "SpeedReadout", (-14.6, -9.6), 6, 1.3),
]
SPEEDOMETER_PLACE = (-9.4, -9.5)
# The dark strip the top readouts stand on, and the one under the speed.
TOP_BAR = ((0, 8.8), (30, 2.6))
SPEED_BAR = ((-10.5, -8.6), (9.5, 3.0))


def hud_bars(faces):
    bars = []
    for name, ((x, y), size) in (("Top Bar", TOP_BAR), ("Speed Bar", SPEED_BAR)):
        bars.append(shop_content.on_menu_layer({"name": name, "position": [x, y, HUD_DEPTH + 1], "components": [
            {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": faces.mesh(*size)}}},
            {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": faces.picture(
                "HUD Bar", paint_bar, (64, 32), shader="TexturedQuadShader")}]}}]}))
    bars[1]["rotation"] = [0, 0, 1, 0]
    return bars


def credits_level(faces):
    """The roll and the two texts it copies, kept far above the view on the
    menu layer (the column it builds stands at z 0, before the backdrop),
    a standing figure beside the column, the way out, and the header band
    in the backdrop's own top colour between the column and the title
    ribbon: the column rises under it and leaves the view below the ribbon,
    never across it."""
    width, height = CREDITS_HEADER_SIZE
    header = shop_content.on_menu_layer({
        "name": "Header", "position": [0, CREDITS_HEADER_Y, CREDITS_HEADER_Z], "components": [
            {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": faces.mesh(width, height)}}},
            {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": faces.picture(
                "Credits Header", paint_header, (8, 8))}]}}]})
    return [header,
        shop_content.on_menu_layer(text("Credits Title", position=(0, 1000, 0), anchor=1)),
        shop_content.on_menu_layer(text("Credits Line", position=(0, 1000, 0), anchor=1, size=0.8,
                                        font=ui_content.BODY_FONT)),
        shop_content.figure("K", CREDITS_FIGURE_X),
        # In the bottom right corner, clear of the column rising up the middle.
        shop_content.on_menu_layer(text("Leave", "Tap to go back", (10.5, -9.0, -2.5), size=0.7, anchor=4)),
        {"name": "Credits", "components": [{"script": "CreditsRoll", "fields": {
            "titlePrefab": "@Credits Title#Transform", "linePrefab": "@Credits Line#Transform", "sectionGap": 1.5,
            "namesOffset": 1.6, "titleScale": 1.2, "nameSpacing": 1.3, "nameScale": 0.9, "lineScale": 1.0,
            "scrollSpeed": 2.0}}]},
    ]


# Left of the column, which rises up the view's middle.
CREDITS_FIGURE_X = -11
# The header band: the view's top down to just below the ribbon
# (menu_content's title, 2.3 high at y TITLE_Y), in front of the column and
# behind the ribbon.
CREDITS_HEADER_SIZE = (34, 3.1)
CREDITS_HEADER_Y = 8.75
CREDITS_HEADER_Z = -1.0


def paint_header(fail, path, width, height):
    """The backdrop's colour at the view's top, where it is flat."""
    import menu_content
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.rectangle((0, 0, width, height),
                     menu_content.backdrop_colour("SceneA", menu_content.BACKDROP_SIZE[1] / 2.0))
    return canvas.finish()


def add_to(content, names, fail):
    """The font, the tier sheet and meshes and the prefabs join the content;
    the roll joins screen A's level."""
    document = "results_content.py"
    faces = ui_content.Faces("results")
    faces.icon("coin")
    content.merge_named(document, "prefabs", prefabs(faces), content.prefabs)
    content.assets.extend((document, made) for made in assets())
    for material, sheet, painter, arguments in (("TierMaterial", "TierSheet", paint_medals, ()),
                                                ("SpeedLampMaterial", "SpeedLampSheet", paint_lamps, ()),
                                                ("SpeedNeedleMaterial", "SpeedNeedle", paint_needle, (64, 16))):
        faces.assets[material] = textured_material(material, faces.texture(sheet, painter, arguments))
    bars = hud_bars(faces)
    credits = credits_level(faces)
    faces.add_to(content, fail, painting.source_of(__file__))
    screen = names["SceneA"]
    if screen not in content.levels:
        fail(document, "the credits need the level \"%s\" of the menus' content" % screen)
    path, entries = content.levels[screen]
    content.levels[screen] = (path, entries + credits)
    place_results_panel(content, names, fail, document, bars)


def hud_menu_camera(content, names, fail, document):
    level = names["SecondPlayLevel"]
    _, entries = content.levels.get(level, (None, []))
    cameras = [entry for entry in entries if isinstance(entry, dict) and entry.get("name") == "Menu Camera"]
    if not cameras:
        fail(document, "the results panel and the readouts need the menu camera of the level \"%s\"" % level)
    return level, cameras[0]


def place_results_panel(content, names, fail, document, bars):
    """The panel (where it waits, above the view) and the readouts on their
    strips under the second play level's menu camera, the badge and the
    corner badge's icon wired."""
    level, camera = hud_menu_camera(content, names, fail, document)
    children = camera.setdefault("children", [])
    children += bars
    children.append({
        "name": "Results Panel", "prefab": "ResultsPanel", "position": [0, 50, 1],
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

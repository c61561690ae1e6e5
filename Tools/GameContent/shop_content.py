"""The shop's, the coin packs', the menu buttons' and the social unlock's content.

Prefabs, each placed under its own name (their fields name their children by
that path): the purchase dialog with its named children (GameNames' Dialog
texts; it has no close button), the owned and price marks, the coin label,
and one screen per menu scene B-H ("MenuScreenB" .. "MenuScreenH") holding that scene's buttons: the
title's logo and caption that the display option changes, and two standing
figures (B); the menu's buttons, switches and music (C); the shop's item
and upgrade buttons with the purchase flow and the dialog (F), the world
and launcher selections with their cursors and the social unlock (D, G),
the help pages (E), and the coin pack screen with its pack buttons, its
confirm button, the video button on the object "FlurryClipsButton" and
the video reward's burst, label and sound (H). The dialog's two buy
buttons are each kept for one value of the display option. Every button
is a quad of the menus' mesh and colours on the menu layer.

The screens are placed by the levels that show them, each under its own
name in front of a menu level's backdrop (menu_content's levels hold the
menu camera the buttons need). add_to(content, names, fail) adds the prefabs,
places each screen in its menu level ("Scene B" .. "Scene H") and places the coin store (on the object the store answers,
"CoinStoreSingleton") and the notice manager with its notice in the "Boot"
level: both are made at start-up and kept across loads.
"""

import character_content

FIRSTPASS = "Assembly-CSharp-firstpass.dll"
ITEMS_A = 5
ITEMS_B = 6
ITEMS_C = 3
UPGRADE_GROUPS = 5
PACKS = 5
SPACING = 2.5


# The menus' quad and flat colours (menu_content).
BUTTON_MATERIAL = "PausePanelMaterial"
OWNED_MATERIAL = "SceneCMaterial"
PRICE_MATERIAL = "SceneBMaterial"
BUTTON_SCALE = [2, 2, 1]
# The buttons that carry a mark: the flow places it at (1.5, 1.0) of the
# button's own units (GameNames.ShopMarkOffset), which is this quad's top
# right corner. Scaled to 2 x 1.5 units, a row keeps its gaps and a mark
# stands on its own button's corner, clear of the neighbours.
MARKED_QUAD = "ShopMarkedQuad"
MARKED_HALF_EXTENTS = (1.5, 1.0)
MARKED_SCALE = [2.0 / 3.0, 0.75, 1]


def quad_components(material=BUTTON_MATERIAL, mesh="MenuQuad"):
    return [{"class": "MeshFilter", "fields": {"m_Mesh": {"asset": mesh}}},
            {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material}]}}]


def button(name, script, position, fields=None):
    return {"name": name, "position": list(position), "scale": BUTTON_SCALE, "layer": "$MenuLayerName",
            "components": quad_components() + [{"script": script, "fields": fields or {}}]}


def marked_button(name, script, position, fields=None):
    return {"name": name, "position": list(position), "scale": MARKED_SCALE, "layer": "$MenuLayerName",
            "components": quad_components(mesh=MARKED_QUAD) + [{"script": script, "fields": fields or {}}]}


def marked_quad():
    w, h = MARKED_HALF_EXTENTS
    corners = [(-w, -h), (w, -h), (w, h), (-w, h)]
    return {"name": MARKED_QUAD, "class": "Mesh", "fields": {"m_Name": MARKED_QUAD}, "build": {
        "vertices": [{"x": x, "y": y, "z": 0} for x, y in corners],
        "uv": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}],
        "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}}


# The shop's texts are written in the results' font (results_content's assets).
FONT = "ResultsFont"
FONT_MATERIAL = "ResultsFontMaterial"
TEXT_SIZE = 0.5


def text_components():
    """A sprite text in the font, drawn through the font's material: a text
    without one shows nothing, and a tween that fades it colours the
    engine's default material instead."""
    return [{"class": "MeshFilter"},
            {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": FONT_MATERIAL}]}},
            {"script": "SpriteText", "assembly": FIRSTPASS,
             "fields": {"text": "", "fontAsset": {"asset": FONT}, "characterSize": TEXT_SIZE}}]


def text(name, position=(0, 0, 0), scale=None):
    made = {"name": name, "position": list(position), "layer": "$MenuLayerName", "components": text_components()}
    if scale:
        made["scale"] = list(scale)
    return made


def row(count, y, make):
    """count entries along x, centred, at height y."""
    left = -(count - 1) * SPACING / 2.0
    return [make(index, (left + index * SPACING, y, 0)) for index in range(count)]


def dialog():
    names = ["$DialogTitle", "$DialogLine", "$DialogLevel", "$DialogDetail", "$DialogPrice"]
    children = [text(name, (0, 1.5 - 0.6 * index, 0)) for index, name in enumerate(names)]
    children.append({"name": "$DialogLevelIcon", "position": [-2, 0.3, 0], "layer": "$MenuLayerName",
                     "components": quad_components()})
    # The copied button (up to 3.6 x 2.4 units at the icon's scales) clear of the level icon.
    children.append({"name": "$DialogIcon", "position": [-4.5, 1.5, 0], "layer": "$MenuLayerName"})
    children.append({"name": "$DialogSpare", "layer": "$MenuLayerName"})
    # The dialog takes the buy button of the display option's value; the
    # other one leaves the screen at start, so one press buys once.
    for name, value in (("$DialogBuy", 0), ("$DialogBuyAlternative", 1)):
        buy = button(name, "BuyButton", BUY_IN_DIALOG)
        buy["components"].append({"script": "OptionVisibility", "fields": {"requiredValue": value}})
        children.append(buy)
    return {"name": "PurchaseDialog", "layer": "$MenuLayerName",
            "components": [{"script": "PurchaseDialog"}], "children": children}


# Where the dialog rests on its screens: below every row of buttons, with
# its buy button inside the view; one unit behind the screen's buttons.
DIALOG_PLACE = (0, -7, 1)
BUY_IN_DIALOG = (2, -1.5, 0)


def placed_dialog():
    return {"name": "PurchaseDialog", "prefab": "PurchaseDialog", "position": list(DIALOG_PLACE)}


def mark(name, material):
    return {"name": name, "scale": [0.5, 0.5, 1], "layer": "$MenuLayerName", "active": False,
            "components": quad_components(material)}


def coin_label():
    return {"name": "CoinLabel", "position": [6, 4, 0], "layer": "$MenuLayerName",
            "components": text_components() + [{"script": "CoinLabel"}]}


def placed_coin_label():
    return {"name": "CoinLabel", "prefab": "CoinLabel"}


def back_button(position=(-6, 4, 0)):
    return button("Back", "ResumeToSceneCButton", position)


def shop_screen(place):
    """Scene F: items A and B, the upgrade groups, the flow with its marks, the dialog."""
    items_a = row(ITEMS_A, 2, lambda i, at: marked_button("World %d" % i, "ShopItemButtonA", at, {"itemIndex": i}))
    items_b = row(ITEMS_B, 0, lambda i, at: marked_button("Hat %d" % i, "ShopItemButtonB", at, {"itemIndex": i}))
    # The level label below its button, at the size the other texts have.
    label_scale = [BUTTON_SCALE[0] / MARKED_SCALE[0], BUTTON_SCALE[1] / MARKED_SCALE[1], 1]
    upgrades = row(UPGRADE_GROUPS, -2, lambda i, at: dict(
        marked_button("Upgrade %d" % i, "ShopUpgradeButton", at,
                      {"group": i, "levelLabel": "@%s/Upgrade %d/Label#SpriteText" % (place, i)}),
        children=[text("Label", (0, -1.6 / MARKED_SCALE[1], 0), label_scale)]))
    flow = {"name": "Purchases",
            "components": [{"script": "PurchaseFlow",
                            "fields": {"ownedMarkPrefab": "@%s/OwnedMark#Transform" % place,
                                       "priceMarkPrefab": "@%s/PriceMark#Transform" % place}}]}
    return {"name": place, "children": items_a + items_b + upgrades + [
        flow, {"name": "OwnedMark", "prefab": "OwnedMark"}, {"name": "PriceMark", "prefab": "PriceMark"},
        placed_dialog(), placed_coin_label(), back_button()]}


def cursor(name, script, place, slots):
    return {"name": name, "layer": "$MenuLayerName",
            "components": [{"script": script,
                            "fields": {"slots": ["@%s/%s#Transform" % (place, slot) for slot in slots],
                                       "cursor": "@%s/%s/Pointer#Transform" % (place, name)}}],
            "children": [{"name": "Pointer", "layer": "$MenuLayerName", "components": quad_components()}]}


def worlds_screen(place):
    """Scene D: the world selection and play in the saved world."""
    slots = ["World %d" % i for i in range(ITEMS_A)]
    worlds = row(ITEMS_A, 1, lambda i, at: button(slots[i], "SelectButtonA", at, {"itemIndex": i}))
    # The selection the world buttons report to: their cursor keeps the
    # chosen world as the saved level that Play starts.
    selection = {"name": "Selection", "components": [{"script": "SelectionState", "fields": {
        "cursorA": "@%s/CursorA#SelectionCursorA" % place}}]}
    return {"name": place, "children": worlds + [
        cursor("CursorA", "SelectionCursorA", place, slots), selection,
        button("Play", "SavedLevelButton", (0, -3, 0)), back_button()]}


def launchers_screen(place):
    """Scene G: launchers and hats, the captions, the social unlock and play."""
    launchers = ["Launcher %d" % i for i in range(ITEMS_C)]
    hats = ["Hat %d" % i for i in range(ITEMS_B)]
    children = row(ITEMS_C, 2, lambda i, at: button(launchers[i], "SelectButtonC", at, {"itemIndex": i}))
    children += row(ITEMS_B, -1, lambda i, at: button(hats[i], "SelectButtonB", at, {"itemIndex": i}))
    # The unlock button sits small on the third launcher, inside it: the
    # launcher's own press reaches it through the parent.
    unlock = button("Unlock", "SocialUnlockButton", (0, 0, -0.5), {
        "lockIcon": "@%s/%s/Unlock/Lock#Transform" % (place, launchers[2]),
        "waitPanel": "@%s/Wait#Transform" % place,
        "messageText": "@%s/Message#SpriteText" % place,
        "otherButtons": ["@%s/Play#PlayButton" % place, "@%s/Back#ResumeToSceneCButton" % place]})
    unlock["scale"] = list(UNLOCK_SCALE)
    unlock["children"] = [{"name": "Lock", "layer": "$MenuLayerName", "components": quad_components()}]
    children[2]["children"] = [unlock]
    children += [
        cursor("CursorC", "SelectionCursorC", place, launchers),
        cursor("CursorB", "SelectionCursorB", place, hats),
        {"name": "Selection",
         "components": [{"script": "SelectionState",
                         "fields": {"cursorB": "@%s/CursorB#SelectionCursorB" % place,
                                    "cursorC": "@%s/CursorC#SelectionCursorC" % place,
                                    "nameText": "@%s/Name#SpriteText" % place,
                                    "descriptionText": "@%s/Description#SpriteText" % place,
                                    "restoreOnStart": True}}]},
        text("Name", (0, 4, 0)), text("Description", (0, 3.4, 0)), text("Message", (0, -3.5, 0)),
        {"name": "Wait", "layer": "$MenuLayerName", "components": quad_components()},
        button("Play", "PlayButton", (5, -3, 0)), button("Worlds", "SceneDButton", (-5, -3, 0)), back_button()]
    return {"name": place, "children": children}


# Of its launcher's size: half its width and height.
UNLOCK_SCALE = (0.5, 0.5, 1)


def coins_screen(place):
    """Scene H: the coin packs, their dialog, the confirm and the video buttons."""
    packs = row(PACKS, 1, lambda i, at: button("Pack %d" % i, "PackButton", at, {"packIndex": i}))
    screen = {"name": "Coin Packs",
              "components": [{"script": "CoinPackScreen",
                              "fields": {"busyOverlay": "@%s/Busy#Transform" % place,
                                         "packButtons": ["@%s/Pack %d#PackButton" % (place, i) for i in range(PACKS)],
                                         "otherButtons": ["@%s/Back#ResumeToSceneCButton" % place,
                                                          "@%s/FlurryClipsButton#FlurryClipsButton" % place],
                                         "confirmButton": "@%s/Confirm#PackConfirmButton" % place}}]}
    video = button("FlurryClipsButton", "FlurryClipsButton", (4, -3, 0),
                   {"shopScreenLink": "@%s/Coin Packs#CoinPackScreen" % place, "alternateMesh": {"asset": "MenuQuad"}})
    return {"name": place, "children": packs + [
        screen, video, button("Confirm", "PackConfirmButton", (0, -3, 0)),
        {"name": "Busy", "layer": "$MenuLayerName", "active": False, "components": quad_components()},
        placed_dialog(), placed_coin_label(), back_button()] + reward_feedback(place)}


# The video reward's burst (the effect spawner's slot 19), its amount label
# (floating label 18) and its coin sound, on the menu layer where the coin
# screen's camera draws them; the templates wait far below the view.
REWARD_TEMPLATES = "Reward Templates"


def reward_feedback(place):
    import effects_content
    burst = effects_content.effect(*effects_content.REWARD_EFFECT)
    # The labels by index, as the play level has them; the reward shows 18.
    labels = [effects_content.label(index) for index in range(len(effects_content.LABEL_TEXTS))]
    templates = {"name": REWARD_TEMPLATES, "position": [0, -1000, 0], "children": [burst] + labels}
    labels = ["@%s/%s/%s" % (place, REWARD_TEMPLATES, label["name"]) for label in labels]
    return [
        on_menu_layer(templates),
        {"name": "Reward Effects", "components": [{"script": "EffectSpawner", "fields": {
            "single19Prefab": "@%s/%s/%s" % (place, REWARD_TEMPLATES, burst["name"])}}]},
        {"name": "Reward Labels", "components": [{"script": "FloatingLabels", "fields": {"labelPrefabs": labels}}]},
        {"name": "SoundCues", "prefab": "SoundCues",
         "set": {"SoundCues": {"companionHolder": "@%s/SoundCues/RisingLoop" % place}}},
    ]


def on_menu_layer(entry):
    """The entry and all its children on the menu layer, which only the menu camera draws."""
    return character_content.on_layer(entry, "$MenuLayerName")


def menu_screen(place):
    """Scene C: the main menu's buttons, the help button, the music and sound
    switches and the menu's music."""
    names = [("Start", "StartButton"), ("Shop", "SceneFButton"), ("Coins", "SceneHButton"),
             ("Launchers", "SceneGButton"), ("Credits", "SceneAButton"), ("Option", "OptionButton"),
             ("Achievements", "AchievementsButton"), ("Leaderboards", "LeaderboardButton"),
             ("Offers", "AdOfferButton"), ("More", "LinkButtonA"), ("Support", "LinkButtonB"),
             ("Privacy", "LinkButtonC")]
    children = row(len(names), 0, lambda i, at: button(names[i][0], names[i][1], at))
    children += [audio_switch(kind, at) for kind, at in SWITCHES]
    children += [button("Help", "SceneEButton", HELP_PLACE), placed_coin_label(), menu_music()]
    return {"name": place, "children": children}


# The music (1) and sound (0) switches side by side in the top right, clear
# of each other: one touch switches one of them.
SWITCHES = [(1, (10.5, 4, 0)), (0, (13, 4, 0))]
HELP_PLACE = (-10, 4, 0)
# A switch that is off shows dark.
SWITCH_OFF_MATERIAL = "LoadingMaterial"


def audio_switch(kind, position):
    """The switch that takes the presses shows "on"; its "off" picture is a
    child in front of it, shown instead while the switch is off."""
    what = "Music" if kind else "Sounds"
    switch = button("%s On" % what, "AudioToggleButton", position, {"kind": kind, "showWhenOn": True})
    off = button("%s Off" % what, "AudioToggleButton", (0, 0, -0.01), {"kind": kind, "showWhenOn": False})
    off["scale"] = [1, 1, 1]
    off["components"] = quad_components(SWITCH_OFF_MATERIAL) + off["components"][2:]
    switch["children"] = [off]
    return switch


# The menu's own music: two tracks taking turns, on the object the music
# switch stops and starts.
def menu_music():
    return {"name": "$MusicObject", "components": [
        {"class": "AudioSource", "fields": {"m_Enabled": True, "m_PlayOnAwake": False, "m_Volume": 0.5,
                                            "m_audioClip": {"asset": "AlternatorOwn"}, "Loop": True}},
        {"script": "MusicAlternator", "fields": {"otherTrack": {"asset": "AlternatorOther"}}}]}


def simple_screen(place, buttons):
    return {"name": place, "children": [button(name, script, (index * SPACING, -3, 0))
                                        for index, (name, script) in enumerate(buttons)]}


def title_screen(place):
    """Scene B, the title: the shop and coin buttons, the logo and its
    caption, which the display option recolours and rewords, and two
    standing figures."""
    screen = simple_screen(place, [("Shop", "SceneFButton2"), ("Coins", "SceneHButton2")])
    logo = {"name": "Logo", "position": [0, 4, 0], "scale": [12, 3, 1], "layer": "$MenuLayerName",
            "components": quad_components(LOGO_MATERIAL) + [
                {"script": "OptionMaterial", "fields": {"alternativeMaterial": {"asset": LOGO_ALTERNATIVE}}},
                {"script": "ScalePulse"}]}
    caption = text("Caption", (0, 4, -0.5), (3, 3, 1))
    caption["components"][-1]["fields"].update(text=CAPTION[0], anchor=4)
    caption["components"].append({"script": "OptionText", "fields": {"alternativeText": CAPTION[1]}})
    screen["children"] += [logo, caption, figure("B", -10), figure("C", 10)]
    return screen


LOGO_MATERIAL = "SceneAMaterial"
LOGO_ALTERNATIVE = "SceneDMaterial"
CAPTION = ("Inkfall", "INKFALL")
FIGURE_SCALE = [3, 3, 1]


def figure(kind, x):
    """A menu figure, three times its parts' size; it stands itself on the view's middle line."""
    return {"name": "Figure %s" % kind, "position": [x, 0, 0], "scale": FIGURE_SCALE, "layer": "$MenuLayerName",
            "children": [{"name": "Character%s" % kind, "prefab": character_content.prefab_name(kind)}]}


def help_screen(place):
    """Scene E, where a first play starts: three pages of help that the next
    and previous buttons page through, then the worlds or play."""
    screen = simple_screen(place, [("Worlds", "SceneDButton2"), ("Play", "SavedLevelButton2")])
    pages = [{"name": "Page %d" % index, "position": [index * PAGE_WIDTH, 0, 0], "children": [
        dict(quad_components_entry("Panel", PAGE_MATERIAL, PAGE_SCALE)),
        text("Text", (0, 0, -0.5), (2, 2, 1))]} for index in range(len(HELP_PAGES))]
    for page, words in zip(pages, HELP_PAGES):
        page["children"][1]["components"][-1]["fields"].update(text=words, anchor=4)
    screen["children"] += [
        {"name": "Pages", "position": [0, 3, 0], "layer": "$MenuLayerName",
         "components": [{"script": "PageScroller", "fields": {"pageCount": len(HELP_PAGES)}}],
         "children": pages},
        button("Previous", "PreviousItemButton", (-10, -3, 0)), button("Next", "NextItemButton", (10, -3, 0))]
    return screen


# A page is the menu view's width; the pager slides by it.
PAGE_WIDTH = 30
PAGE_SCALE = [24, 8, 1]
PAGE_MATERIAL = "LoadingMaterial"
HELP_PAGES = ["Tap to kick", "Draw ink to ride", "Buy worlds"]


def quad_components_entry(name, material, scale):
    return {"name": name, "scale": scale, "layer": "$MenuLayerName", "components": quad_components(material)}


def prefabs():
    return {
        "PurchaseDialog": dialog(),
        "OwnedMark": mark("OwnedMark", OWNED_MATERIAL),
        "PriceMark": mark("PriceMark", PRICE_MATERIAL),
        "CoinLabel": coin_label(),
        "MenuScreenB": title_screen("MenuScreenB"),
        "MenuScreenC": menu_screen("MenuScreenC"),
        "MenuScreenD": worlds_screen("MenuScreenD"),
        "MenuScreenE": help_screen("MenuScreenE"),
        "MenuScreenF": shop_screen("MenuScreenF"),
        "MenuScreenG": launchers_screen("MenuScreenG"),
        "MenuScreenH": coins_screen("MenuScreenH"),
        "CoinStore": {"name": "$StoreObject", "components": [{"script": "CoinStore"}]},
        "NoticeManager": {"name": "NoticeManagerSingleton", "components": [{"script": "NoticeManager"}],
                          "children": [{"name": "$NoticeObject", "layer": "$MenuLayerName",
                                        "children": [text("$NoticeTextChild")]}]},
    }


# The screens stand in front of the backdrop (z 0) with the dialog, one unit
# behind them, still in front of it.
SCREEN_Z = -2
SCREEN_LEVELS = "BCDEFGH"


def place_screens(content, names, fail):
    for letter in SCREEN_LEVELS:
        level = names["Scene" + letter]
        if level not in content.levels:
            fail("shop_content.py", "the menu level \"%s\" is not there for its screen" % level)
        path, entries = content.levels[level]
        if not isinstance(entries, list):
            fail(path, "level \"%s\" must be a list" % level)
        place = "MenuScreen" + letter
        entries.append({"name": place, "prefab": place, "position": [0, 0, SCREEN_Z]})


def add_to(content, names, fail):
    """The prefabs join the content and the screens their menu levels; the
    "Boot" level, when there is one, gets the coin store and the notice manager."""
    document = "shop_content.py"
    content.merge_named(document, "prefabs", prefabs(), content.prefabs)
    content.assets.append((document, marked_quad()))
    place_screens(content, names, fail)
    if "Boot" in content.levels:
        path, entries = content.levels["Boot"]
        if not isinstance(entries, list):
            fail(path, "level \"Boot\" must be a list")
        entries.append({"name": "$StoreObject", "prefab": "CoinStore"})
        entries.append({"name": "NoticeManagerSingleton", "prefab": "NoticeManager"})

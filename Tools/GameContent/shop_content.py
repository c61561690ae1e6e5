"""The shop's, the coin packs', the menu buttons' and the social unlock's content.

Prefabs, each placed under its own name (their fields name their children by
that path): the purchase dialog with its named children (GameNames' Dialog
texts; it has no close button) on its framed board, the owned and price
marks (a tick, a padlock), the coin label, and one screen per menu scene B-H
("MenuScreenB" .. "MenuScreenH") holding that scene's buttons: the title's
logo and caption that the display option changes, two standing figures
and its way in (B); the menu's buttons, switches and music (C); the shop's
world, hat and upgrade cards with their prices, the purchase flow and the
dialog (F); the world and launcher selections with their cursors and the
social unlock (D, G); the help pages (E); and the coin pack screen with its
pack cards, its confirm button, the video button on the object
"FlurryClipsButton" and the video reward's burst, label and sound (H). The
dialog's two buy buttons are each kept for one value of the display option.

Every button says what it does: a painted plate with its word (in the bold
font, through the sprite text) and an icon, or a card with its picture and
name. The names and prices of the catalogue's cards come from the game's
tables (game_tables). Cards are the shop's marked quad (3 x 2, its top
right corner where the flow puts a mark) scaled alike both ways, so their
words keep their shape, also in the dialog's copy.

The screens are placed by the levels that show them, each under its own
name in front of a menu level's backdrop (menu_content's levels hold the
menu camera the buttons need). add_to(content, names, fail) adds the prefabs,
places each screen in its menu level ("Scene B" .. "Scene H") and places the coin store (on the object the store answers,
"CoinStoreSingleton") and the notice manager with its notice in the "Boot"
level: both are made at start-up and kept across loads.
"""

import character_content
import game_tables
import painting
import palette
import ui_content

ITEMS_A = 5
ITEMS_B = 6
ITEMS_C = 3
UPGRADE_GROUPS = 5
PACKS = 5

# The buttons that carry a mark: the flow places it at (1.5, 1.0) of the
# button's own units (GameNames.ShopMarkOffset), this quad's top right corner.
MARKED_QUAD = "ShopMarkedQuad"
MARKED_HALF_EXTENTS = (1.5, 1.0)
# The shop's rows: (y, scale of the marked quad, spacing).
WORLD_ROW = (4.9, 1.5, 5.2)
HAT_ROW = (0.85, 1.3, 4.35)
UPGRADE_ROW = (-3.0, 1.55, 5.2)
PRICE_BELOW = 0.42
MARK_SIZE = 1.2
# Back to the menu, top left; the balance, top right.
BACK_PLACE = (-12.5, 8.5, 0)
BACK_SIZE = (4.6, 1.9)
COIN_LABEL_PLACE = (10.0, 8.5, 0)
# The main menu's, between its title and its switches.
MENU_COIN_LABEL_PLACE = (5.4, 8.5, 0)
# How far the title and the cards' words stand in front of their plates.
WORD_SIZE = 0.62


def row(count, y, spacing, make):
    """count entries along x, centred, at height y."""
    left = -(count - 1) * spacing / 2.0
    return [make(index, (left + index * spacing, y, 0)) for index in range(count)]


def marked_quad():
    w, h = MARKED_HALF_EXTENTS
    corners = [(-w, -h), (w, -h), (w, h), (-w, h)]
    return {"name": MARKED_QUAD, "class": "Mesh", "fields": {"m_Name": MARKED_QUAD}, "build": {
        "vertices": [{"x": x, "y": y, "z": 0} for x, y in corners],
        "uv": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}],
        "submeshes": [{"triangles": [0, 2, 1, 0, 3, 2], "strip": False}]}}


def card(faces, name, script, position, scale, icon, word, fields=None, alternative=None, colour="blue"):
    """A catalogue card and its name: the picture on top, the name on the
    coloured strip below; the shop's marked quad scaled alike both ways.
    The name is the card's neighbour, not its child: the dialog copies the
    card, and a copied text would take its original's mesh with it. It
    turns into the record's second text under the display option's second
    value."""
    size = (3 * scale, 2 * scale)
    made = ui_content.button(faces, name, script, position, size, icon=icon, colour=colour, fields=fields,
                             layout="top", scale=scale, mesh=MARKED_QUAD)
    x, y = ui_content.word_place(size, "top")
    words = ui_content.fitted(word, max(ui_content.LEAST_TEXT_SIZE, min(WORD_SIZE, size[1] * ui_content.CARD_STRIP * 0.72)),
                              ui_content.word_room(size, "top"))
    label = ui_content.text(name + " Name", word, words,
                            (position[0] + x, position[1] + y, position[2] + ui_content.WORD_DEPTH))
    if alternative and alternative != word:
        label["components"].append({"script": "OptionText", "fields": {"alternativeText": alternative}})
    return [made, label]


def price_tag(name, price, position):
    """A price below a card: a coin and the number, or the word for nothing to pay."""
    x, y, z = position
    words = "%d" % price if price else "Free"
    tag = ui_content.text(name, words, 0.62, (x + 0.35, y, z), colour=palette.TEXT)
    if price:
        tag["children"] = [coin_icon("Coin", (-0.5 - 0.22 * len(words), 0, 0), 0.6)]
    return tag


def coin_icon(name, position, size):
    return {"name": name, "position": list(position), "scale": [size, size, 1], "layer": "$MenuLayerName",
            "components": [{"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "MenuQuad"}}},
                           {"class": "MeshRenderer",
                            "fields": {"m_Enabled": True, "m_Materials": [{"asset": "Pictured Icon coin"}]}}]}


def quad_of(name, material, position=(0, 0, 0), size=(1, 1), layer="$MenuLayerName", active=True):
    made = {"name": name, "position": list(position), "scale": [size[0], size[1], 1], "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "MenuQuad"}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material}]}}]}
    if layer:
        made["layer"] = layer
    if not active:
        made["active"] = False
    return made


def board(faces, name, size, position=(0, 0, 0.2)):
    """A framed board behind a group: a dialog's, a page's, a panel's."""
    return {"name": name, "position": list(position), "layer": "$MenuLayerName", "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": faces.mesh(*size)}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": faces.panel(*size)}]}}]}


# ---- the dialog ----

# Where the dialog rests on its screens: along the bottom, below every row
# of buttons, with its buy button inside the view; one unit behind the
# screen's buttons.
DIALOG_PLACE = (0, -7.75, 1)
DIALOG_SIZE = (25, 4.2)
BUY_IN_DIALOG = (8.6, -0.75, 0)
BUY_SIZE = (5.6, 1.9)
DIALOG_TEXTS = [("$DialogTitle", 1.3, 0.8, ui_content.FONT), ("$DialogLine", 0.45, 0.6, ui_content.BODY_FONT),
                ("$DialogLevel", -0.35, 0.6, ui_content.BODY_FONT), ("$DialogDetail", -1.15, 0.6, ui_content.BODY_FONT)]
DIALOG_TEXT_X = -7.6
# The copied button's middle, and its width at most (a launcher's card at
# the icon's scales; 2.4 units high).
DIALOG_ICON_X = -10.3
COPIED_BUTTON_WIDTH = 3.6
# The next level's badge leads the level line, which stands that much to
# the right of the other lines: a badge as tall as the line's words, clear
# of the copied button on the left.
LEVEL_BADGE = 0.6
LEVEL_INDENT = LEVEL_BADGE + 0.2


def dialog_text_x(name):
    return DIALOG_TEXT_X + (LEVEL_INDENT if name == "$DialogLevel" else 0)


def dialog(faces):
    children = [board(faces, "Board", DIALOG_SIZE)]
    children += [ui_content.text(name, "", size, (dialog_text_x(name), y, 0), anchor=3, colour=palette.DARK_TEXT,
                                 font=font, alignment=0) for name, y, size, font in DIALOG_TEXTS]
    children.append(ui_content.text("$DialogPrice", "", 0.8, (BUY_IN_DIALOG[0], 1.05, 0),
                                    colour=palette.DARK_TEXT))
    level_y = [y for name, y, _, _ in DIALOG_TEXTS if name == "$DialogLevel"][0]
    children.append(quad_of("$DialogLevelIcon", faces.icon("level up"), (DIALOG_TEXT_X + LEVEL_BADGE / 2, level_y, 0),
                            (LEVEL_BADGE, LEVEL_BADGE)))
    # The copied button on the left; a coin pack's or an offer's page pulses
    # the coins shown there first. The page sets the icon's scale itself: its
    # size is its mesh's.
    icon = quad_of("$DialogIcon", faces.icon("coins", 96), (DIALOG_ICON_X, 0, -0.1))
    icon["components"][0]["fields"]["m_Mesh"] = {"asset": faces.mesh(2.4, 2.4)}
    children.append(icon)
    children.append({"name": "$DialogSpare", "layer": "$MenuLayerName"})
    # The dialog takes the buy button of the display option's value; the
    # other one leaves the screen at start, so one press buys once.
    for name, value in (("$DialogBuy", 0), ("$DialogBuyAlternative", 1)):
        # A hidden button keeps its children: the cart alone says buy.
        buy = ui_content.button(faces, name, "BuyButton", BUY_IN_DIALOG, BUY_SIZE, icon="cart", colour="green")
        buy["components"].append({"script": "OptionVisibility", "fields": {"requiredValue": value}})
        children.append(buy)
    return {"name": "PurchaseDialog", "layer": "$MenuLayerName",
            "components": [{"script": "PurchaseDialog"}], "children": children}


def placed_dialog():
    return {"name": "PurchaseDialog", "prefab": "PurchaseDialog", "position": list(DIALOG_PLACE)}


def mark(faces, name, icon):
    made = quad_of(name, faces.icon(icon), size=(MARK_SIZE, MARK_SIZE), active=False)
    return made


def coin_label(faces):
    """The balance: its number left-aligned beside a coin, on a dark pill."""
    label = ui_content.text("CoinLabel", "0", 0.8, anchor=3, alignment=0, scripts=["CoinLabel"])
    pill = (5.2, 1.6)
    label["children"] = [
        coin_icon("Coin", (-0.7, 0, -0.01), 1.1),
        {"name": "Pill", "position": [1.55, 0, 0.1], "layer": "$MenuLayerName", "components": [
            {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": faces.mesh(*pill)}}},
            {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [
                {"asset": faces.panel(pill[0], pill[1], (50, 45, 70), (25, 20, 35))}]}}]}]
    return label


def placed_coin_label():
    return {"name": "CoinLabel", "prefab": "CoinLabel", "position": list(COIN_LABEL_PLACE)}


def back_button(faces, position=BACK_PLACE):
    return ui_content.button(faces, "Back", "ResumeToSceneCButton", position, BACK_SIZE, word="Back", icon="back",
                             colour="red")


# ---- the screens ----

def shop_screen(faces, tables, place):
    """Scene F: the worlds, hats and upgrade groups with their prices, the
    flow with its marks, the dialog."""
    worlds, hats = tables["ItemsA"], tables["ItemsB"]
    groups = {record["group"]: record["text1"] for record in tables["Upgrades"] if record["level"] == 1}
    y, scale, spacing = WORLD_ROW
    children = flat(row(ITEMS_A, y, spacing, lambda i, at: card(
        faces, "World %d" % i, "ShopItemButtonA", at, scale, "world %d" % i, worlds[i]["text1"],
        {"itemIndex": i}, worlds[i]["text2"])))
    children += row(ITEMS_A, y - scale - PRICE_BELOW, spacing, lambda i, at: price_tag(
        "World %d Price" % i, worlds[i]["price"], at))
    y, scale, spacing = HAT_ROW
    children += flat(row(ITEMS_B, y, spacing, lambda i, at: card(
        faces, "Hat %d" % i, "ShopItemButtonB", at, scale, "hat %d" % i, hats[i]["text1"], {"itemIndex": i},
        hats[i]["text2"])))
    children += row(ITEMS_B, y - scale - PRICE_BELOW, spacing, lambda i, at: price_tag(
        "Hat %d Price" % i, hats[i]["price"], at))
    y, scale, spacing = UPGRADE_ROW
    children += flat(row(UPGRADE_GROUPS, y, spacing, lambda i, at: upgrade_card(faces, place, i, at, scale,
                                                                                groups[i])))
    flow = {"name": "Purchases",
            "components": [{"script": "PurchaseFlow",
                            "fields": {"ownedMarkPrefab": "@%s/OwnedMark#Transform" % place,
                                       "priceMarkPrefab": "@%s/PriceMark#Transform" % place}}]}
    return {"name": place, "children": children + [
        flow, {"name": "OwnedMark", "prefab": "OwnedMark"}, {"name": "PriceMark", "prefab": "PriceMark"},
        placed_dialog(), placed_coin_label(), back_button(faces)]}


def upgrade_card(faces, place, group, position, scale, name):
    """An upgrade group's card, its level label below it (a neighbour too) at the size the other texts have."""
    label = "Upgrade %d Level" % group
    made = card(faces, "Upgrade %d" % group, "ShopUpgradeButton", position, scale, UPGRADE_ICONS[group], name,
                {"group": group, "levelLabel": "@%s/%s#SpriteText" % (place, label)}, colour="purple")
    x, y, z = position
    return made + [ui_content.text(label, "", 0.62, (x, y - scale - PRICE_BELOW, z))]


def flat(groups):
    return [entry for group in groups for entry in group]


# The upgrade groups' signs by group number: the launcher, the kick, the ink
# tank, the bounce and the power-ups.
UPGRADE_ICONS = ["rocket", "boot", "ink", "spring", "bolt"]


def cursor(faces, name, script, place, slots, size):
    """The selection's ring: it glides to the chosen card, in front of it,
    blended so the card shows through."""
    ring = faces.picture("Ring %sx%s" % (ui_content.number(size[0]), ui_content.number(size[1])), paint_ring,
                         (ui_content.pixels(size[0]), ui_content.pixels(size[1])), shader="TexturedQuadShader")
    return {"name": name, "layer": "$MenuLayerName",
            "components": [{"script": script,
                            "fields": {"slots": ["@%s/%s#Transform" % (place, slot) for slot in slots],
                                       "cursor": "@%s/%s/Pointer#Transform" % (place, name)}}],
            "children": [{"name": "Pointer", "layer": "$MenuLayerName", "components": [
                {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": faces.mesh(*size)}}},
                {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": ring}]}}]}]}


def paint_ring(fail, path, width, height):
    """A glowing gold frame with a clear middle."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    thick = min(width, height) * 0.07
    radius = min(width, height) * 0.22
    canvas.rounded((0, 0, width, height), radius, outline=(255, 230, 90, 110), width=thick * 1.8)
    canvas.rounded((thick * 0.5, thick * 0.5, width - thick * 0.5, height - thick * 0.5), radius,
                   outline=(255, 215, 40, 255), width=thick)
    return canvas.finish()


WORLD_CARD = (4.9, 5.6)


def worlds_screen(faces, tables, place):
    """Scene D: the world selection and play in the saved world."""
    worlds = tables["ItemsA"]
    slots = ["World %d" % i for i in range(ITEMS_A)]
    cards = row(ITEMS_A, 2.2, 5.6, lambda i, at: ui_content.button(
        faces, slots[i], "SelectButtonA", at, WORLD_CARD, word=worlds[i]["text1"], icon="world %d" % i,
        layout="top", fields={"itemIndex": i}))
    for index, made in enumerate(cards):
        if worlds[index]["text2"] != worlds[index]["text1"]:
            made["children"][0]["components"].append(
                {"script": "OptionText", "fields": {"alternativeText": worlds[index]["text2"]}})
    # The selection the world buttons report to: their cursor keeps the
    # chosen world as the saved level that Play starts.
    selection = {"name": "Selection", "components": [{"script": "SelectionState", "fields": {
        "cursorA": "@%s/CursorA#SelectionCursorA" % place}}]}
    hint = ui_content.text("Hint", "Pick a world, then play", 0.7, (0, -2.3, 0))
    play = ui_content.button(faces, "Play", "SavedLevelButton", (0, -5.6, 0), (9, 2.8), word="Play", icon="play",
                             colour="green", word_size=1.0)
    return {"name": place, "children": cards + [
        cursor(faces, "CursorA", "SelectionCursorA", place, slots, (WORLD_CARD[0] + 0.6, WORLD_CARD[1] + 0.6)),
        selection, hint, play, back_button(faces)]}


LAUNCHER_CARD = (6.4, 4.4)
HAT_CARD = (4.1, 3.4)


def launchers_screen(faces, tables, place):
    """Scene G: launchers and hats, the captions, the social unlock and play."""
    launchers = ["Launcher %d" % i for i in range(ITEMS_C)]
    hats = ["Hat %d" % i for i in range(ITEMS_B)]
    named_c, named_b = tables["ItemsC"], tables["ItemsB"]
    children = row(ITEMS_C, 4.9, 7.2, lambda i, at: ui_content.button(
        faces, launchers[i], "SelectButtonC", at, LAUNCHER_CARD, word=named_c[i]["text1"], icon="launcher %d" % i,
        layout="top", fields={"itemIndex": i}))
    children += row(ITEMS_B, -1.9, 4.5, lambda i, at: ui_content.button(
        faces, hats[i], "SelectButtonB", at, HAT_CARD, word=named_b[i]["text1"], icon="hat %d" % i,
        layout="top", fields={"itemIndex": i}))
    # The unlock button sits small on the third launcher's top right corner,
    # inside it: the launcher's own press reaches it through the parent. Its
    # padlock covers the launcher's picture until the page is liked.
    width, height = LAUNCHER_CARD
    unlock = ui_content.button(faces, "Unlock", "SocialUnlockButton", UNLOCK_PLACE, UNLOCK_SIZE, icon="heart",
                               colour="red", fields={
                                   "lockIcon": "@%s/%s/Unlock/Lock#Transform" % (place, launchers[2]),
                                   "waitPanel": "@%s/Wait#Transform" % place,
                                   "messageText": "@%s/Message#SpriteText" % place,
                                   "otherButtons": ["@%s/Play#PlayButton" % place,
                                                    "@%s/Back#ResumeToSceneCButton" % place]})
    unlock["children"] = [quad_of("Lock", faces.icon("lock"), (-UNLOCK_PLACE[0], 0.6 - UNLOCK_PLACE[1], -0.1),
                                  (1.8, 1.8))]
    children[2]["children"] = children[2].get("children", []) + [unlock]
    children += [
        cursor(faces, "CursorC", "SelectionCursorC", place, launchers, (width + 0.6, height + 0.6)),
        cursor(faces, "CursorB", "SelectionCursorB", place, hats, (HAT_CARD[0] + 0.4, HAT_CARD[1] + 0.4)),
        {"name": "Selection",
         "components": [{"script": "SelectionState",
                         "fields": {"cursorB": "@%s/CursorB#SelectionCursorB" % place,
                                    "cursorC": "@%s/CursorC#SelectionCursorC" % place,
                                    "nameText": "@%s/Name#SpriteText" % place,
                                    "descriptionText": "@%s/Description#SpriteText" % place,
                                    "restoreOnStart": True}}]},
        ui_content.text("Name", "", 0.8, (0, 1.95, 0)),
        ui_content.text("Description", "", 0.62, (0, 1.1, 0), font=ui_content.BODY_FONT),
        ui_content.text("Message", "", 0.62, (0, -4.45, 0)),
        dict(board(faces, "Wait", (14, 1.3), (0, -4.45, 0.2))),
        ui_content.button(faces, "Play", "PlayButton", (6.5, -7.3, 0), (8.5, 2.4), word="Play", icon="play",
                          colour="green"),
        ui_content.button(faces, "Worlds", "SceneDButton", (-6.5, -7.3, 0), (8.5, 2.4), word="Worlds", icon="globe",
                          colour="blue"),
        back_button(faces)]
    return {"name": place, "children": children}


# On the third launcher's card, by its top right corner (the card's own units).
UNLOCK_PLACE = (2.35, 1.35, -0.3)
UNLOCK_SIZE = (1.3, 1.3)
PACK_CARD = (5.0, 4.0)
# The video button keeps its size in the option's other look.
VIDEO_SIZE = (9, 2.4)


def coins_screen(faces, tables, place):
    """Scene H: the coin packs with their amounts, their dialog, the confirm and the video buttons."""
    packs = tables["CoinPacks"]
    children = row(PACKS, 4.1, 5.6, lambda i, at: ui_content.button(
        faces, "Pack %d" % i, "PackButton", at, PACK_CARD, word=packs[i]["text1"], icon="pack %d" % i,
        colour="gold", layout="top", fields={"packIndex": i}))
    children += row(PACKS, 4.1 - PACK_CARD[1] / 2 - PRICE_BELOW, 5.6, lambda i, at: ui_content.text(
        "Pack %d Amount" % i, packs[i]["text3"], 0.62, at))
    screen = {"name": "Coin Packs",
              "components": [{"script": "CoinPackScreen",
                              "fields": {"busyOverlay": "@%s/Busy#Transform" % place,
                                         "packButtons": ["@%s/Pack %d#PackButton" % (place, i) for i in range(PACKS)],
                                         "otherButtons": ["@%s/Back#ResumeToSceneCButton" % place,
                                                          "@%s/FlurryClipsButton#FlurryClipsButton" % place],
                                         "confirmButton": "@%s/Confirm#PackConfirmButton" % place}}]}
    video = ui_content.button(faces, "FlurryClipsButton", "FlurryClipsButton", (-7.5, -2.6, 0), VIDEO_SIZE,
                              word="Free coins", icon="video", colour="purple",
                              fields={"shopScreenLink": "@%s/Coin Packs#CoinPackScreen" % place,
                                      "alternateMesh": {"asset": faces.mesh(*VIDEO_SIZE)}})
    confirm = ui_content.button(faces, "Confirm", "PackConfirmButton", (7.5, -2.6, 0), (9, 2.4), word="Confirm",
                                icon="check", colour="green")
    # One quad: the screen switches only its own object off.
    busy = ui_content.button(faces, "Busy", None, (0, 0, -0.5), (6, 3), icon="clock", colour="slate")
    busy["active"] = False
    return {"name": place, "children": children + [
        screen, video, confirm, busy, placed_dialog(), placed_coin_label(), back_button(faces)] +
        reward_feedback(place)}


# The video reward's burst (the effect spawner's slot 19), its amount label
# (floating label 18) and its coin sound, on the menu layer where the coin
# screen's camera draws them; the templates wait far below the view.
REWARD_TEMPLATES = "Reward Templates"
REWARD_LABEL = 18


def reward_feedback(place):
    import effects_content
    burst = effects_content.effect(*effects_content.REWARD_EFFECT)
    # The labels by index, as the play level has them; the reward shows 18.
    labels = [effects_content.label(index) for index in range(len(effects_content.LABEL_TEXTS))]
    # The amount in the dark text colour: the play's pale gold would not
    # read on this screen's gold backdrop.
    labels[REWARD_LABEL]["components"][2]["fields"]["color"] = palette.unit(palette.DARK_TEXT)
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


# The main menu's buttons, three to a row: (object, script, word, icon, colour).
MENU_BUTTONS = [("Start", "StartButton", "Play", "play", "green"), ("Shop", "SceneFButton", "Shop", "cart", "gold"),
                ("Coins", "SceneHButton", "Coins", "coins", "gold"),
                ("Launchers", "SceneGButton", "Launchers", "boot", "blue"),
                ("Credits", "SceneAButton", "Credits", "star", "purple"),
                ("Option", "OptionButton", "Switch look", "palette", "teal"),
                ("Achievements", "AchievementsButton", "Achievements", "trophy", "purple"),
                ("Leaderboards", "LeaderboardButton", "Scores", "board", "purple"),
                ("Offers", "AdOfferButton", "Offers", "gift", "gold"),
                ("More", "LinkButtonA", "More games", "gamepad", "slate"),
                ("Support", "LinkButtonB", "Support", "support", "slate"),
                ("Privacy", "LinkButtonC", "Privacy", "privacy", "slate")]
MENU_COLUMNS = (-9.85, 0, 9.85)
MENU_ROWS = (4.8, 1.6, -1.6, -4.8)
MENU_BUTTON_SIZE = (9.4, 2.6)
MENU_WORD_SIZE = 0.76


def menu_button_place(name):
    """Where a main menu's button stands: three to a row, in MENU_BUTTONS' order."""
    index = [button[0] for button in MENU_BUTTONS].index(name)
    return (MENU_COLUMNS[index % 3], MENU_ROWS[index // 3], 0)


def menu_screen(faces, place):
    """Scene C: the main menu's buttons, the help button, the music and sound
    switches and the menu's music."""
    children = []
    for name, script, word, icon, tint in MENU_BUTTONS:
        at = menu_button_place(name)
        children.append(ui_content.button(faces, name, script, at, MENU_BUTTON_SIZE, word=word, icon=icon,
                                          colour=tint, word_size=MENU_WORD_SIZE))
    children += [audio_switch(faces, kind, at) for kind, at in SWITCHES]
    children += [ui_content.button(faces, "Help", "SceneEButton", HELP_PLACE, BACK_SIZE, word="Help", icon="help",
                                   colour="purple"),
                 dict(placed_coin_label(), position=list(MENU_COIN_LABEL_PLACE)),
                 menu_music()]
    return {"name": place, "children": children}


# The music (1) and sound (0) switches side by side in the top right, clear
# of each other: one touch switches one of them.
SWITCHES = [(1, (10.9, 8.5, 0)), (0, (13.4, 8.5, 0))]
SWITCH_SIZE = (2.2, 2.0)
HELP_PLACE = BACK_PLACE


def audio_switch(faces, kind, position):
    """The switch that takes the presses shows "on"; its "off" picture is a
    child in front of it, shown instead while the switch is off."""
    what, icon = ("Music", "music") if kind else ("Sounds", "sound")
    switch = ui_content.button(faces, "%s On" % what, "AudioToggleButton", position, SWITCH_SIZE, icon=icon,
                               colour="teal", fields={"kind": kind, "showWhenOn": True})
    off = ui_content.button(faces, "%s Off" % what, "AudioToggleButton", (0, 0, -0.01), SWITCH_SIZE,
                            icon=icon + " off", colour="slate", fields={"kind": kind, "showWhenOn": False})
    switch["children"] = [off]
    return switch


# The menu's own music: two tracks taking turns, on the object the music
# switch stops and starts.
def menu_music():
    return {"name": "$MusicObject", "components": [
        {"class": "AudioSource", "fields": {"m_Enabled": True, "m_PlayOnAwake": False, "m_Volume": 0.5,
                                            "m_audioClip": {"asset": "AlternatorOwn"}, "Loop": True}},
        {"script": "MusicAlternator", "fields": {"otherTrack": {"asset": "AlternatorOther"}}}]}


# The title's ways on: play (the worlds, or the help on a first play), the
# shop, the coin packs and the main menu.
TITLE_BUTTONS = [("Play", "StartButton", (0, -1.3, 0), (8.5, 2.8), "play", "green", 1.0),
                 ("Shop", "SceneFButton2", (-4.4, -4.7, 0), (7.2, 2.4), "cart", "gold", None),
                 ("Coins", "SceneHButton2", (4.4, -4.7, 0), (7.2, 2.4), "coins", "gold", None),
                 ("Menu", "ResumeToSceneCButton", (0, -7.8, 0), (7.2, 2.2), "home", "blue", None)]


def title_screen(faces, place):
    """Scene B, the title: the logo and its caption, which the display
    option recolours and rewords, two standing figures and the ways on."""
    children = [ui_content.button(faces, name, script, at, size, word=name, icon=icon, colour=tint, word_size=words)
                for name, script, at, size, icon, tint, words in TITLE_BUTTONS]
    logo = {"name": "Logo", "position": [0, 5.2, 0], "layer": "$MenuLayerName", "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": faces.mesh(*LOGO_SIZE)}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": logo_material(faces, 0)}]}},
        {"script": "OptionMaterial", "fields": {"alternativeMaterial": {"asset": logo_material(faces, 1)}}},
        {"script": "ScalePulse"}]}
    caption = ui_content.text("Caption", CAPTION[0], 2.6, (0, 5.35, -0.5))
    caption["components"].append({"script": "OptionText", "fields": {"alternativeText": CAPTION[1]}})
    children += [logo, caption, figure("B", -10.5), figure("C", 10.5)]
    return {"name": place, "children": children}


CAPTION = ("Inkfall", "INKFALL")
LOGO_SIZE = (15, 5)
# The logo's board in the option's two looks.
LOGO_COLOURS = [(60, 120, 220), (225, 120, 40)]
FIGURE_SCALE = [3, 3, 1]


def logo_material(faces, option):
    width, height = LOGO_SIZE
    return faces.picture("Logo %d" % option, paint_logo, (ui_content.pixels(width), ui_content.pixels(height),
                                                          LOGO_COLOURS[option]))


def paint_logo(fail, path, width, height, colour):
    """The title's board: a raised plate with ink drops splashed about it."""
    canvas = painting.Canvas(width, height, fail=fail, path=path)
    canvas.plate((height * 0.2, height * 0.12, width - height * 0.2, height * 0.92), height * 0.3, colour,
                 outline_width=height * 0.05)
    for u, v, size in ((0.06, 0.3, 0.16), (0.1, 0.72, 0.11), (0.93, 0.24, 0.13), (0.9, 0.78, 0.17),
                       (0.5, 0.06, 0.08)):
        box = (u * width - size * height, v * height - size * height, u * width + size * height,
               v * height + size * height)
        canvas.icon("ink", box)
    return canvas.finish()


def figure(kind, x):
    """A menu figure, three times its parts' size; it stands itself on the view's middle line."""
    return {"name": "Figure %s" % kind, "position": [x, 0, 0], "scale": FIGURE_SCALE, "layer": "$MenuLayerName",
            "children": [{"name": "Character%s" % kind, "prefab": character_content.prefab_name(kind)}]}


def help_screen(faces, place):
    """Scene E, where a first play starts: three pages of help that the next
    and previous buttons page through, then the worlds or play, or back to
    the menu."""
    children = [ui_content.button(faces, "Worlds", "SceneDButton2", (-5.5, -6.6, 0), (9, 2.6), word="Worlds",
                                  icon="globe", colour="blue"),
                ui_content.button(faces, "Play", "SavedLevelButton2", (5.5, -6.6, 0), (9, 2.6), word="Play",
                                  icon="play", colour="green")]
    pages = []
    for index, (icon, heading, lines) in enumerate(HELP_PAGES):
        texts = [ui_content.text("Text", heading, 1.3, (-3.9, 1.5, -0.5), anchor=3, alignment=0,
                                 colour=palette.DARK_TEXT)]
        texts += [ui_content.text("Line %d" % number, line, 0.75, (-3.9, -0.4 - 1.0 * number, -0.5), anchor=3,
                                  alignment=0, colour=palette.DARK_TEXT, font=ui_content.BODY_FONT)
                  for number, line in enumerate(lines)]
        pages.append({"name": "Page %d" % index, "position": [index * PAGE_WIDTH, 0, 0], "children": [
            board(faces, "Panel", PAGE_SIZE),
            quad_of("Picture", faces.icon(icon, 128), (-7.6, 0, 0), (5.2, 5.2))] + texts})
    children += [
        {"name": "Pages", "position": [0, 2.4, 0], "layer": "$MenuLayerName",
         "components": [{"script": "PageScroller", "fields": {"pageCount": len(HELP_PAGES)}}],
         "children": pages},
        ui_content.button(faces, "Previous", "PreviousItemButton", (-13.3, 2.4, 0), (2.4, 2.8), icon="previous",
                          colour="blue"),
        ui_content.button(faces, "Next", "NextItemButton", (13.3, 2.4, 0), (2.4, 2.8), icon="next", colour="blue"),
        back_button(faces)]
    return {"name": place, "children": children}


# A page is the menu view's width; the pager slides by it.
PAGE_WIDTH = 30
PAGE_SIZE = (23, 8.4)
HELP_PAGES = [("play", "Tap to kick", ["Tap the screen:", "the launcher kicks you off."]),
              ("ink", "Draw ink to ride", ["Draw a line with your finger", "and land on it to ride."]),
              ("coins", "Buy worlds", ["Spend your coins on worlds,", "hats and upgrades."])]


def notice(faces):
    """The notice a service screen or a failed purchase shows, in front of every screen."""
    size = (16, 2.4)
    made = board(faces, "$NoticeObject", size, (0, 0, -4))
    made["children"] = [ui_content.text("$NoticeTextChild", "", 0.8, (0, 0, -0.05), colour=palette.DARK_TEXT)]
    return made


def prefabs(faces, tables):
    return {
        "PurchaseDialog": dialog(faces),
        "OwnedMark": mark(faces, "OwnedMark", "check"),
        "PriceMark": mark(faces, "PriceMark", "lock"),
        "CoinLabel": coin_label(faces),
        "MenuScreenB": title_screen(faces, "MenuScreenB"),
        "MenuScreenC": menu_screen(faces, "MenuScreenC"),
        "MenuScreenD": worlds_screen(faces, tables, "MenuScreenD"),
        "MenuScreenE": help_screen(faces, "MenuScreenE"),
        "MenuScreenF": shop_screen(faces, tables, "MenuScreenF"),
        "MenuScreenG": launchers_screen(faces, tables, "MenuScreenG"),
        "MenuScreenH": coins_screen(faces, tables, "MenuScreenH"),
        "CoinStore": {"name": "$StoreObject", "components": [{"script": "CoinStore"}]},
        "NoticeManager": {"name": "NoticeManagerSingleton", "components": [{"script": "NoticeManager"}],
                          "children": [notice(faces)]},
    }


# The screens stand in front of the backdrop (z 0) with the dialog, one unit
# behind them, still in front of it.
SCREEN_Z = -2
SCREEN_LEVELS = "BCDEFGH"


# ---- the texts the game sets from its tables ----

class RuntimeText:
    """A text object (its path, the end of a placed object's) and every text
    the game's scripts may set on it under each value of the display option,
    which must keep between left and right (x in its parent's units)."""

    def __init__(self, path, left, right, texts):
        self.path = path
        self.left = left
        self.right = right
        self.texts = texts


# The dialog's texts keep left of the buy button's column, the price above
# the button within its width.
DIALOG_TEXT_RIGHT = BUY_IN_DIALOG[0] - BUY_SIZE[0] / 2.0 - 0.3
PRICE_ROOM = (BUY_IN_DIALOG[0] - BUY_SIZE[0] / 2.0, BUY_IN_DIALOG[0] + BUY_SIZE[0] / 2.0)
# The launchers' captions keep within the launchers' row, the social
# unlock's message on its board.
CAPTION_ROOM = ((ITEMS_C - 1) * 3.6 + LAUNCHER_CARD[0] / 2.0)
MESSAGE_ROOM = 7.0


def runtime_texts(tables, selectors, names):
    """[RuntimeText] of the shop's screens: what PurchaseDialog, SelectionState,
    ShopUpgradeButton and SocialUnlockButton set, by option (0 takes a
    record's first and third texts, 1 its second and fourth)."""
    upgrades = tables["Upgrades"]
    items = tables["ItemsA"] + tables["ItemsB"]
    messages = tables["CoinPacks"] + tables["Offers"]
    messages += [{"text1": first, "text2": second, "text3": "", "text4": ""}
                 for first, second in (selectors["Reward"], selectors["NoVideo"])]

    def name(record, option):
        return record["text1" if option == 0 else "text2"]

    def description(record, option):
        return record["text3" if option == 0 else "text4"]

    def next_levels():
        return [record for record in upgrades if record["level"] > 1]

    def by_option(make):
        return {option: sorted(set(make(option))) for option in (0, 1)}

    prices = [record["price"] for record in next_levels() + items if record["price"]]
    dialog = [
        ("$DialogTitle", by_option(lambda o: [name(r, o) for r in upgrades + items + messages])),
        ("$DialogLine", by_option(lambda o: [names["DialogLinePrefix"] + description(r, o) for r in upgrades + items] +
                                  [description(r, o) for r in messages])),
        ("$DialogLevel", by_option(lambda o: [names["DialogLevelPrefix"] + str(r["level"]) for r in next_levels()] +
                                   [names["DialogTopLevel"]])),
        ("$DialogDetail", by_option(lambda o: [names["DialogDetailPrefix"] + description(r, o) for r in next_levels()] +
                                    [str(r["amount"]) for r in tables["CoinPacks"]])),
    ]
    made = [RuntimeText("PurchaseDialog/" + names[child[1:]], dialog_text_x(child), DIALOG_TEXT_RIGHT, texts)
            for child, texts in dialog]
    made.append(RuntimeText("PurchaseDialog/" + names["DialogPrice"], PRICE_ROOM[0], PRICE_ROOM[1], by_option(
        lambda o: [str(price) for price in prices] + [names["DialogShortPrefix"] + str(price) for price in prices] +
        [names["DialogOwned"]])))
    launchers = tables["ItemsC"]
    made.append(RuntimeText("MenuScreenG/Name", -CAPTION_ROOM, CAPTION_ROOM, by_option(
        lambda o: [name(r, o) + names["CaptionSuffix"] for r in launchers])))
    made.append(RuntimeText("MenuScreenG/Description", -CAPTION_ROOM, CAPTION_ROOM, by_option(
        lambda o: [description(r, o) for r in launchers])))
    made.append(RuntimeText("MenuScreenG/Message", -MESSAGE_ROOM, MESSAGE_ROOM, by_option(
        lambda o: [selectors[which][o] for which in ("Waiting", "Thanks", "NotLiked")])))
    _, scale, spacing = UPGRADE_ROW
    half = 1.5 * scale
    levels = by_option(lambda o: [names["UpgradeLevelPrefix"] + str(level) for level in (1, 2, 3)] +
                       [names["UpgradeTopLevel"]])
    made += [RuntimeText("MenuScreenF/Upgrade %d Level" % group, at[0] - half, at[0] + half, levels)
             for group, at in enumerate(row(UPGRADE_GROUPS, 0, spacing, lambda i, at: at))]
    return made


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
    faces = ui_content.Faces("shop")
    faces.icon("coin")
    tables = game_tables.records(fail)
    content.merge_named(document, "prefabs", prefabs(faces, tables), content.prefabs)
    content.runtime_texts += runtime_texts(tables, game_tables.select_texts(fail), names)
    content.assets.append((document, marked_quad()))
    faces.add_to(content, fail, painting.source_of(__file__))
    place_screens(content, names, fail)
    if "Boot" in content.levels:
        path, entries = content.levels["Boot"]
        if not isinstance(entries, list):
            fail(path, "level \"Boot\" must be a list")
        entries.append({"name": "$StoreObject", "prefab": "CoinStore"})
        entries.append({"name": "NoticeManagerSingleton", "prefab": "NoticeManager"})

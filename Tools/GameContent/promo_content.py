"""The cross-promotion screen of the "Boot" level.

The promotion draws on a layer of its own ($PromoLayer) through its own
orthographic camera, so no other camera shows it and it shows nothing
else. Boot gets:

  - the promotion's camera (orthographic 10, view 20 units high);
  - the manager, kept across level loads, with its tap sound (the sound
    bank's first clip), the picture material, both panels and the exit;
  - the exit, which hands over to the title screen;
  - two panels, landscape (a 30 x 20 view at 960 x 640) and portrait
    (13.3 x 20 at 640 x 960): the picture filling the view behind two
    groups of three buttons, link ("Get it"), close (a cross) and
    remind-later ("Later", the optional third), group A for the display
    option's first mode, B for its second, mirrored;
  - the orientation keeper and the start check.

The panels start inactive: the manager shows one when the campaign is due.
add_to(content, names, fail) adds them, after the menus' and the sounds'
content (it draws with their quad, shader and clip).
"""

import painting
import ui_content
from menu_content import camera

PICTURE_MATERIAL = "PromoPictureMaterial"
CAMERA_Z = -10
VIEW_HEIGHT = 20.0
LANDSCAPE_WIDTH = 30.0
PORTRAIT_WIDTH = VIEW_HEIGHT * 640 / 960
# Each group's buttons in the panel's order: link, close, then the optional
# remind-later; each with its word and icon, in its colour.
BUTTON_SCRIPTS = [("Link", "PromoLinkButton"), ("Close", "PromoCloseButton"), ("Remind", "PromoRemindButton")]
BUTTON_LOOKS = {"Link": ("Get it", "gamepad", "green"), "Close": (None, "close", "red"),
                "Remind": ("Later", "clock", "gold")}


def assets():
    return [{"name": PICTURE_MATERIAL, "class": "Material", "fields": {
        "m_Name": PICTURE_MATERIAL + ".mat", "m_Shader": "TexturedQuadShader",
        "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [], "m_Colors": []}}}]


def quad(name, material, position, scale, scripts=()):
    return {"name": name, "layer": "$PromoLayerName", "position": list(position), "scale": list(scale),
            "components": [
                {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "MenuQuad"}}},
                {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material}]}},
            ] + list(scripts)}


def button_places(width):
    """Each group's (position, size) per button kind: group B mirrors group A.
    The link along the bottom, the close in the top corner, remind-later
    above the link on the left; wide enough for their words in portrait too."""
    half_w, half_h = width / 2, VIEW_HEIGHT / 2
    link = ((0, -half_h + 2.5, -1), (max(width * 0.3, 7.0), 2.5))
    close = ((half_w - 1.5, half_h - 1.5, -1), (2, 2))
    remind_width = min(width * 0.45, 6.0)
    remind = ((-min(half_w * 0.6, half_w - remind_width / 2 - 0.4), -half_h + 5.5, -1), (remind_width, 2))
    group_a = {"Link": link, "Close": close, "Remind": remind}
    group_b = {kind: ((-p[0], p[1], p[2]), s) for kind, (p, s) in group_a.items()}
    return {"A": group_a, "B": group_b}


def promo_button(faces, name, kind, script, position, size):
    words, icon, tint = BUTTON_LOOKS[kind]
    made = ui_content.button(faces, name, script, position, size[:2], word=words, icon=icon, colour=tint,
                             fields={"viewCamera": "@Promo Camera#Camera", "managerHolder": "@Promo Manager"})
    return ui_content.on_layer(made, "$PromoLayerName")


def panel(faces, name, width):
    places = button_places(width)
    children = [quad("Picture", PICTURE_MATERIAL, (0, 0, 0), (width, VIEW_HEIGHT, 1))]
    groups = {}
    for group in ("A", "B"):
        paths = []
        for kind, script in BUTTON_SCRIPTS:
            position, size = places[group][kind]
            button = "%s %s" % (kind, group)
            children.append(promo_button(faces, button, kind, script, position, size))
            paths.append("@%s/%s" % (name, button))
        groups[group] = paths
    # Inactive until the manager shows it: one panel, one group of buttons at a time.
    return {"name": name, "layer": "$PromoLayerName", "active": False, "components": [
        {"script": "PromoPanel", "fields": {"buttonsA": groups["A"], "buttonsB": groups["B"],
                                            "managerHolder": "@Promo Manager"}}],
        "children": children}


def boot_objects(faces, names):
    return [
        {"name": "Promo Camera", "position": [0, 0, CAMERA_Z],
         "components": [camera(0, 1 << names["PromoLayer"], 2)]},
        {"name": "Promo Exit", "components": [{"script": "PromoExit"}]},
        {"name": "Promo Manager", "components": [{"script": "PromoManager", "fields": {
            "exitHolder": "@Promo Exit", "tapClip": {"asset": "Sound0"},
            "landscapePanel": "@Promo Landscape", "portraitPanel": "@Promo Portrait",
            "pictureMaterial": {"asset": PICTURE_MATERIAL}}}]},
        panel(faces, "Promo Landscape", LANDSCAPE_WIDTH),
        panel(faces, "Promo Portrait", PORTRAIT_WIDTH),
        {"name": "Orientation Keeper", "components": [{"script": "OrientationKeeper"}]},
        # Reads the transition manager's just-started flag at launch.
        {"name": "Start Check", "components": [{"script": "StartCheck"}]},
    ]


def add_to(content, names, fail):
    """The materials join the shared assets; the screen joins "Boot" when
    the content has that level."""
    document = "promo_content.py"
    content.assets.extend((document, made) for made in assets())
    level = names["BootLevel"]
    if level not in content.levels:
        return
    path, entries = content.levels[level]
    if not isinstance(entries, list):
        fail(path, "level \"%s\" must be a list" % level)
    faces = ui_content.Faces("promo")
    entries.extend(boot_objects(faces, names))
    faces.add_to(content, fail, painting.source_of(__file__))

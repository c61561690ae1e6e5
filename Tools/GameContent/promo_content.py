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
    groups of three buttons, link, close and remind-later (the optional
    third), group A for the display option's first mode, B for its second;
  - the orientation keeper and the start check.

The panels start inactive: the manager shows one when the campaign is due.
add_to(content, names, fail) adds them, after the menus' and the sounds'
content (it draws with their quad, shader and clip).
"""

from menu_content import camera, colour

PICTURE_MATERIAL = "PromoPictureMaterial"
CAMERA_Z = -10
VIEW_HEIGHT = 20.0
LANDSCAPE_WIDTH = 30.0
PORTRAIT_WIDTH = VIEW_HEIGHT * 640 / 960
BUTTON_COLOURS = {"Link": (0.20, 0.70, 0.30), "Close": (0.80, 0.25, 0.25), "Remind": (0.95, 0.80, 0.20)}
GROUP_B_TINT = 0.6
# Each group's buttons in the panel's order: link, close, then the optional remind-later.
BUTTON_SCRIPTS = [("Link", "PromoLinkButton"), ("Close", "PromoCloseButton"), ("Remind", "PromoRemindButton")]


def button_material_name(kind, group):
    return "Promo%s%sMaterial" % (kind, group)


def assets():
    made = [{"name": PICTURE_MATERIAL, "class": "Material", "fields": {
        "m_Name": PICTURE_MATERIAL + ".mat", "m_Shader": "TexturedQuadShader",
        "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [], "m_Colors": []}}}]
    for kind, rgb in BUTTON_COLOURS.items():
        for group, scale in (("A", 1.0), ("B", GROUP_B_TINT)):
            name = button_material_name(kind, group)
            made.append({"name": name, "class": "Material", "fields": {
                "m_Name": name + ".mat", "m_Shader": "MenuColourShader",
                "m_SavedProperties": {"m_TexEnvs": [], "m_Floats": [], "m_Colors": [
                    {"first": {"name": "_Color"}, "second": colour([c * scale for c in rgb])}]}}})
    return made


def quad(name, material, position, scale, scripts=()):
    return {"name": name, "layer": "$PromoLayerName", "position": list(position), "scale": list(scale),
            "components": [
                {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "MenuQuad"}}},
                {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material}]}},
            ] + list(scripts)}


def button_places(width):
    """Each group's (position, scale) per button kind: group B mirrors group A."""
    half_w, half_h = width / 2, VIEW_HEIGHT / 2
    link = ((0, -half_h + 2.5, -1), (width * 0.3, 2.5, 1))
    close = ((half_w - 1.5, half_h - 1.5, -1), (2, 2, 1))
    remind = ((-half_w * 0.6, -half_h + 5.5, -1), (width * 0.25, 2, 1))
    group_a = {"Link": link, "Close": close, "Remind": remind}
    group_b = {kind: ((-p[0], p[1], p[2]), s) for kind, (p, s) in group_a.items()}
    return {"A": group_a, "B": group_b}


def panel(name, width):
    places = button_places(width)
    children = [quad("Picture", PICTURE_MATERIAL, (0, 0, 0), (width, VIEW_HEIGHT, 1))]
    groups = {}
    for group in ("A", "B"):
        paths = []
        for kind, script in BUTTON_SCRIPTS:
            position, scale = places[group][kind]
            button = "%s %s" % (kind, group)
            children.append(quad(button, button_material_name(kind, group), position, scale, [
                {"script": script, "fields": {"viewCamera": "@Promo Camera#Camera",
                                              "managerHolder": "@Promo Manager"}}]))
            paths.append("@%s/%s" % (name, button))
        groups[group] = paths
    # Inactive until the manager shows it: one panel, one group of buttons at a time.
    return {"name": name, "layer": "$PromoLayerName", "active": False, "components": [
        {"script": "PromoPanel", "fields": {"buttonsA": groups["A"], "buttonsB": groups["B"],
                                            "managerHolder": "@Promo Manager"}}],
        "children": children}


def boot_objects(names):
    return [
        {"name": "Promo Camera", "position": [0, 0, CAMERA_Z],
         "components": [camera(0, 1 << names["PromoLayer"], 2)]},
        {"name": "Promo Exit", "components": [{"script": "PromoExit"}]},
        {"name": "Promo Manager", "components": [{"script": "PromoManager", "fields": {
            "exitHolder": "@Promo Exit", "tapClip": {"asset": "Sound0"},
            "landscapePanel": "@Promo Landscape", "portraitPanel": "@Promo Portrait",
            "pictureMaterial": {"asset": PICTURE_MATERIAL}}}]},
        panel("Promo Landscape", LANDSCAPE_WIDTH),
        panel("Promo Portrait", PORTRAIT_WIDTH),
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
    entries.extend(boot_objects(names))

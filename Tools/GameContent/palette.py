"""The game's colours, one home for every content module and picture.

Colours are 0-255 (r, g, b); the scenes' material colours are these over
255 (unit()). Worlds follow GameNames.WorldLevels' order (the catalogue's
Meadow, Desert, Forest, Glacier and Volcano)."""

# The plates of buttons and panels, by their role.
BUTTONS = {
    "green": (70, 175, 70),      # play and go on
    "blue": (55, 125, 215),      # go to a screen
    "gold": (225, 160, 30),      # coins and the shop
    "purple": (135, 90, 205),    # the game services and credits
    "red": (205, 70, 60),        # back, leave
    "teal": (40, 160, 160),      # switches and settings
    "slate": (90, 100, 125),     # links away from the game
    "cream": (245, 235, 205),    # items and cards
}
TEXT = (255, 255, 255)
DARK_TEXT = (45, 40, 60)
GOLD_TEXT = (255, 215, 80)

# The menu screens' backdrops: a sky-like gradient from the first colour
# (top, and the corner the checks read) to the second.
SCREENS = {
    "SceneB": ((235, 110, 90), (255, 190, 120)),
    "SceneA": ((60, 90, 160), (120, 160, 220)),
    "SceneC": ((70, 160, 110), (150, 215, 150)),
    "SceneD": ((230, 175, 60), (250, 220, 130)),
    "SceneE": ((130, 90, 190), (190, 160, 230)),
    "SceneF": ((40, 140, 150), (110, 200, 195)),
    "SceneG": ((200, 100, 150), (240, 170, 200)),
    "SceneH": ((140, 120, 40), (210, 190, 90)),
}
LOADING = (25, 25, 38)
PANEL = (250, 244, 225)
PANEL_RIM = (120, 90, 60)

# The worlds: sky (the top, flat, then towards the horizon), the far
# hills, and the ground's top edge and body.
WORLDS = [
    {"name": "Meadow", "sky": (120, 190, 240), "horizon": (215, 240, 250), "hills": (120, 190, 100),
     "edge": (95, 185, 65), "ground": (125, 90, 55), "deep": (90, 62, 40)},
    {"name": "Desert", "sky": (240, 175, 95), "horizon": (255, 230, 170), "hills": (225, 165, 95),
     "edge": (240, 210, 130), "ground": (215, 160, 90), "deep": (180, 120, 65)},
    {"name": "Forest", "sky": (105, 175, 160), "horizon": (200, 235, 210), "hills": (45, 110, 70),
     "edge": (60, 135, 55), "ground": (85, 65, 45), "deep": (55, 42, 30)},
    {"name": "Glacier", "sky": (150, 195, 240), "horizon": (235, 245, 255), "hills": (205, 225, 245),
     "edge": (245, 250, 255), "ground": (160, 205, 235), "deep": (110, 160, 205)},
    {"name": "Volcano", "sky": (85, 40, 60), "horizon": (230, 110, 60), "hills": (60, 40, 45),
     "edge": (80, 65, 60), "ground": (50, 38, 38), "deep": (120, 40, 20)},
]

# The characters by kind: their main colour and a second one.
KINDS = {
    "A": ((215, 65, 55), (60, 90, 170)),      # the striker, red shirt and blue trousers
    "B": ((80, 155, 235), (255, 220, 120)),   # a fan on the title, waving
    "C": ((160, 115, 235), (255, 220, 120)),  # the other fan
    "D": ((175, 115, 60), (110, 75, 40)),     # the catapult's wood
    "E": ((110, 200, 90), (70, 140, 60)),     # the flyer, bare-headed
    "F": ((245, 160, 60), (40, 40, 50)),      # the flyer in a top hat
    "G": ((70, 190, 205), (220, 60, 50)),     # the flyer in a cap
    "H": ((175, 115, 225), (255, 205, 50)),   # the flyer in a crown
    "I": ((150, 165, 185), (240, 240, 245)),  # the flyer in a helmet
    "J": ((240, 130, 165), (90, 160, 230)),   # the flyer in a beanie
    "K": ((185, 145, 95), (90, 70, 50)),      # the credits' crew member
    "L": ((70, 75, 90), (60, 125, 70)),       # the cannon's iron and its carriage
    "M": ((60, 115, 205), (245, 200, 60)),    # the strikers and catchers of the level
}
OUTLINE = (35, 30, 45)
SKIN = (250, 210, 170)


def unit(colour, alpha=1.0):
    """A colour as the scenes' materials hold it."""
    return {"r": round(colour[0] / 255.0, 4), "g": round(colour[1] / 255.0, 4), "b": round(colour[2] / 255.0, 4),
            "a": alpha}

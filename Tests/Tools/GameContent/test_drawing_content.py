"""The drawn lines' content: the stripe that shows the scroll, and the
drawer, burst and ink dial placed by a level as the data tool receives them:
the fields point at the prefabs' own children, the dial holds a full turn
of lamps and the meter its two named parts."""

import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
import drawing_content  # noqa: E402
import gamecontent  # noqa: E402
import test_character_content  # noqa: E402
from test_character_content import level_placing  # noqa: E402
from test_gamecontent import NAMES, objects_by_name  # noqa: E402

try:
    from PIL import Image
except ImportError:  # the generator reports it; these tests need it to look
    Image = None


class DrawingContentTest(unittest.TestCase):
    # The characters' scratch folders and generator run, on this content.
    setUp = test_character_content.CharacterContentTest.setUp
    content = test_character_content.CharacterContentTest.content
    generate = test_character_content.CharacterContentTest.generate

    @unittest.skipIf(Image is None, "python3-pil is missing")
    def test_the_stripe_has_a_light_and_a_dark_half_along_u(self):
        status, errors, output = self.generate({"drawing.json": level_placing("PathDrawer")})
        self.assertEqual((0, ""), (status, errors))
        with Image.open(os.path.join(output, "PathStripe.png")) as stripe:
            stripe = stripe.convert("RGBA")
            self.assertEqual((drawing_content.STRIPE_WIDTH, drawing_content.STRIPE_HEIGHT), stripe.size)
            self.assertNotEqual(stripe.getpixel((0, 0)), stripe.getpixel((drawing_content.STRIPE_WIDTH - 1, 0)))

    def test_the_placed_drawer_burst_and_dial_refer_to_their_own_parts(self):
        status, errors, output = self.generate(
            {"drawing.json": level_placing("PathDrawer", "PathBurst", "InkDial", "SoundCues")})
        self.assertEqual((0, ""), (status, errors))
        objects = objects_by_name(output, "mainData.json")
        drawer = objects["PathDrawer#PathDrawer"]["fields"]
        self.assertEqual(("PathDrawer/Start Marker#Transform", "PathDrawer/End Marker#Transform"),
                         (drawer["startMarkerPrefab"], drawer["endMarkerPrefab"]))
        burst = objects["PathBurst#PathBurst"]["fields"]
        for template in (burst["prefabA"], burst["prefabB"]):
            emitter = objects[template.split("#")[0] + "#EllipsoidParticleEmitter"]["fields"]
            self.assertFalse(emitter["m_Emit"], "a template never emits by itself")
        dial = objects["InkDial#TimerDial"]["fields"]
        self.assertEqual(["InkDial/Lamp %d" % index for index in range(25)], dial["lamps"])
        names = gamecontent.read_game_names(NAMES)
        for part in ("GlowChild", "MeterFlashChild"):
            self.assertIn("InkDial/Ink Meter/" + names[part], objects)
        self.assertIn("InkDial/Ink Meter#InkMeter", objects)


if __name__ == "__main__":
    unittest.main()

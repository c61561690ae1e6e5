"""The promotion's content in "Boot": the manager wired to its exit, sound,
picture material and both panels; each panel's two groups of three buttons
(link, close, the optional remind-later) on the promotion's layer, each
button knowing the camera that draws it and the manager, and saying what
it does."""

import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
import gamecontent  # noqa: E402
from test_gamecontent import DEMO, NAMES, objects_by_name, run  # noqa: E402


class PromoContentTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="promo-content-test-")
        cls.names = gamecontent.read_game_names(NAMES)
        output = os.path.join(cls.scratch, "out")
        status, errors = run([DEMO], output, "--first-level", cls.names["BootLevel"])
        assert (status, errors) == (0, ""), errors
        cls.boot = objects_by_name(output, "mainData.json")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, True)

    def fields(self, name):
        return self.boot[name]["fields"]

    def test_the_manager_knows_its_exit_sound_material_and_panels(self):
        manager = self.fields("Promo Manager#PromoManager")
        self.assertEqual("Promo Exit", manager["exitHolder"])
        self.assertEqual("Promo Landscape", manager["landscapePanel"])
        self.assertEqual("Promo Portrait", manager["portraitPanel"])
        self.assertEqual("PromoPictureMaterial", manager["pictureMaterial"]["object"])
        self.assertEqual("Sound0", manager["tapClip"]["object"])
        self.assertIn("Promo Exit#PromoExit", self.boot)
        self.assertIn("Orientation Keeper#OrientationKeeper", self.boot)

    def test_each_panel_has_two_groups_of_three_buttons_on_the_promotion_layer(self):
        layer = self.names["PromoLayer"]
        camera = self.fields("Promo Camera#Camera")
        self.assertEqual(1 << layer, camera["m_CullingMask"]["m_Bits"])
        for panel in ("Promo Landscape", "Promo Portrait"):
            self.assertEqual(layer, self.fields(panel)["m_Layer"])
            buttons = self.fields(panel + "#PromoPanel")
            self.assertEqual("Promo Manager", buttons["managerHolder"])
            for group in ("A", "B"):
                names = [panel + "/%s %s" % (kind, group) for kind in ("Link", "Close", "Remind")]
                self.assertEqual(names, buttons["buttons" + group])
                for name, script in zip(names, ("PromoLinkButton", "PromoCloseButton", "PromoRemindButton")):
                    self.assertEqual(layer, self.fields(name)["m_Layer"], name)
                    button = self.fields(name + "#" + script)
                    self.assertEqual("Promo Camera#Camera", button["viewCamera"], name)
                    self.assertEqual("Promo Manager", button["managerHolder"], name)
                words = {kind: self.boot.get(panel + "/%s %s/Word#SpriteText" % (kind, group), {}).get("fields", {})
                         .get("text") for kind in ("Link", "Close", "Remind")}
                self.assertEqual({"Link": "Get it", "Close": None, "Remind": "Later"}, words)
                close = self.fields(panel + "/Close %s#MeshRenderer" % group)["m_Materials"][0]["object"]
                self.assertTrue(close.startswith("Pictured "), "the close button's cross")
            picture = self.fields(panel + "/Picture#MeshRenderer")
            self.assertEqual("PromoPictureMaterial", picture["m_Materials"][0]["object"])


if __name__ == "__main__":
    unittest.main()

"""What a player touches and sees: hand-made levels that the generator
refuses with the level and the object named (two live hit areas that
overlap, a text or button hidden behind an opaque quad, a button on a layer
no camera of its level draws, a button that says nothing, a text too small
to read, a word wider than its quad, a table text that leaves its place
at either value of the display option, a prefab no level places), and
their sound variants that it takes."""

import copy
import os
import shutil
import sys
import tempfile
import unittest
from unittest import mock

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
from test_gamecontent import CLASS_IDS, NAMES, demo_copy_with, run  # noqa: E402
import game_tables  # noqa: E402

MENUS = 11


def camera(name, mask, depth, clear=3):
    return {"name": name, "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
        "m_Enabled": True, "m_ClearFlags": clear, "orthographic": True, "orthographic size": 10,
        "near clip plane": 0.3, "far clip plane": 50, "m_Depth": depth, "m_CullingMask": {"m_Bits": mask}}}]}


def menu_camera():
    made = camera("Menu Camera", 1 << MENUS, 1)
    made["components"] += [{"script": "MenuCamera"}, {"script": "MenuCameraLocator"}]
    return made


# An opaque flat quad, and a picture that says what a button does (the
# content's own coin icon).
FLAT = "LoadingMaterial"
PICTURED = "Pictured Icon coin"


def quad(name, position, layer=MENUS, material=FLAT, scripts=(), **more):
    made = {"name": name, "position": list(position), "scale": [2, 2, 1], "layer": layer, "components": [
        {"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "MenuQuad"}}},
        {"class": "MeshRenderer", "fields": {"m_Enabled": True, "m_Materials": [{"asset": material}]}}] +
        [{"script": script} for script in scripts]}
    made.update(more)
    return made


def button(name, position, layer=MENUS, material=PICTURED, **more):
    return quad(name, position, layer, material, ["SceneAButton"], **more)


def option_kept(entry, value):
    entry["components"].append({"script": "OptionVisibility", "fields": {"requiredValue": value}})
    return entry


def text(name, position, layer=MENUS, words="Hello", size=1.0, font="ResultsFont"):
    return {"name": name, "position": list(position), "layer": layer, "components": [
        {"class": "MeshFilter"}, {"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": font + "Material"}]}},
        {"script": "SpriteText", "assembly": "Assembly-CSharp-firstpass.dll",
         "fields": {"text": words, "fontAsset": {"asset": font}, "characterSize": size, "anchor": 4}}]}


def level(*entries, **settings):
    return {"settings": dict({"levels": ["Extra"]}, **settings), "levels": {"Extra": list(entries)}}


class ScreenChecksTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="screen-checks-test-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def generate(self, document):
        folder = demo_copy_with(self.scratch, {"zz-extra.json": document})
        output = os.path.join(tempfile.mkdtemp(prefix="out-", dir=self.scratch), "out")
        status, errors = run([folder], output)
        return status, errors, os.path.exists(output)

    def assertRefused(self, document, where, problem):
        status, errors, written = self.generate(document)
        self.assertEqual(1, status, errors)
        self.assertIn("zz-extra.json: level \"Extra\", %s: %s" % (where, problem), errors)
        self.assertFalse(written, "nothing written")

    def assertTaken(self, document):
        status, errors, _ = self.generate(document)
        self.assertEqual((0, ""), (status, errors))

    def test_two_live_hit_areas_that_overlap_are_refused_unless_one_holds_the_other(self):
        overlapping = level(menu_camera(), button("Buy", (0, 0, 0)), button("Buy Again", (1, 0, 0)))
        self.assertRefused(overlapping, "Buy Again", "its hit area overlaps the one of \"Buy\"")
        holder = button("Launcher", (0, 0, 0))
        holder["children"] = [button("Unlock", (0, 0, -0.1), scale=[0.5, 0.5, 1])]
        cases = [
            ("a button and its own part", level(menu_camera(), holder)),
            ("one for each value of the option",
             level(menu_camera(), option_kept(button("Buy", (0, 0, 0)), 0), option_kept(button("Buy Alt", (0, 0, 0)), 1))),
            ("one inactive until a script shows it",
             level(menu_camera(), button("Buy", (0, 0, 0)), button("Offer", (0, 0, 0), active=False))),
            ("side by side", level(menu_camera(), button("Left", (-1.1, 0, 0)), button("Right", (1.1, 0, 0)))),
        ]
        for what, document in cases:
            with self.subTest(what):
                self.assertTaken(document)

    def test_a_text_or_button_behind_an_opaque_quad_is_refused(self):
        backdrop = quad("Backdrop", (0, 0, 0), scale=[32, 24, 1])
        backdrop_camera = camera("Backdrop Camera", 0xFFFFFFFF & ~(1 << MENUS), -1, clear=2)
        cases = [
            ("a text of an earlier camera", level(menu_camera(), backdrop_camera, backdrop, text("Title", (3, 2, 0), 0)),
             "Title", "is hidden behind the opaque quad \"Backdrop\" in the view of \"Menu Camera\""),
            ("a text the scripts copy into the view", level(menu_camera(), backdrop_camera, backdrop,
                                                            text("Line", (0, 1000, 0), 0)),
             "Line", "is hidden behind the opaque quad \"Backdrop\""),
            ("a button at the quad's depth", level(menu_camera(), backdrop, button("Play", (2, 2, 0))),
             "Play", "is hidden behind the opaque quad \"Backdrop\""),
        ]
        for what, document, where, problem in cases:
            with self.subTest(what):
                self.assertRefused(document, where, problem)
        for what, document in [
            ("in front of the quad", level(menu_camera(), backdrop, text("Title", (3, 2, -1)), button("Play", (2, 2, -1)))),
            ("over a blended quad", level(menu_camera(), quad("Fader", (0, 0, -5), material="ResultsFontMaterial"),
                                          text("Title", (3, 2, -1)))),
        ]:
            with self.subTest(what):
                self.assertTaken(document)

    def test_a_button_or_text_on_a_layer_no_camera_of_its_level_draws_is_refused(self):
        self.assertRefused(level(menu_camera(), button("Pause", (0, 0, 0)), button("Gauge", (5, 0, 0), layer=0)),
                           "Gauge", "stands on layer 0, which no camera of the level draws")
        self.assertRefused(level(menu_camera(), quad("Gauge", (5, 0, 0), layer=0)),
                           "Gauge", "stands on layer 0, which no camera of the level draws")
        self.assertTaken(level(menu_camera(), quad("Template", (0, -1000, 0), layer=0)))
        self.assertTaken(level(button("Pause", (0, 0, 0), layer=0), menu_camera(), camera("Play Camera", 1, 0)))

    def test_a_button_that_says_nothing_is_refused(self):
        self.assertRefused(level(menu_camera(), button("Mute", (0, 0, 0), material=FLAT)), "Mute",
                           "a button that says nothing")
        worded = button("Mute", (0, 0, 0), material=FLAT)
        worded["children"] = [text("Word", (0, 0, -0.1), words="Off", size=0.3)]
        silent = button("Mute", (0, 0, 0), material=FLAT)
        silent["children"] = [text("Word", (0, 0, -0.1), words="", size=0.3)]
        self.assertRefused(level(menu_camera(), silent), "Mute", "a button that says nothing")
        for what, document in [("a word under it", level(menu_camera(), worded)),
                               ("a picture", level(menu_camera(), button("Mute", (0, 0, 0)))),
                               ("kept out of the view until shown",
                                level(menu_camera(), button("Mute", (0, 0, 0), material=FLAT, active=False)))]:
            with self.subTest(what):
                self.assertTaken(document)

    def test_a_text_too_small_to_read_is_refused(self):
        # 32 pixels a unit on the menu camera's view: 18 pixels are 0.5625 units.
        self.assertRefused(level(menu_camera(), text("Fine Print", (0, 0, 0), size=0.55)), "Fine Print",
                           "a text 17.6 pixels high on the 960 x 640 view of \"Menu Camera\"")
        shrunk = {"name": "Shrunk", "scale": [0.5, 0.5, 1], "children": [text("Line", (0, 0, 0), size=1.0)]}
        self.assertRefused(level(menu_camera(), shrunk), "Shrunk/Line", "a text 16.0 pixels high")
        self.assertTaken(level(menu_camera(), text("Caption", (0, 0, 0), size=0.5625)))

    def test_a_word_wider_than_its_quad_is_refused(self):
        # The button is 2 units wide; its word keeps 0.24 clear of each side.
        long = button("Scores", (0, 0, 0))
        long["children"] = [text("Word", (0, 0, -0.1), words="Leaderboards", size=0.4, font="UiFont")]
        self.assertRefused(level(menu_camera(), long), "Scores/Word", "the words \"Leaderboards\"")
        short = button("Scores", (0, 0, 0))
        short["children"] = [text("Word", (0, 0, -0.1), words="Go", size=0.4, font="UiFont")]
        self.assertTaken(level(menu_camera(), short))

    def test_a_table_text_that_leaves_its_place_at_either_option_is_refused(self):
        # The shop's dialog shows an upgrade group's first text as its name
        # under the option's value 0, its second under 1, left of the price.
        tables = game_tables.records
        long_name = "The launcher sends you higher."

        def with_launcher_text(field):
            def records(fail):
                made = copy.deepcopy(tables(fail))
                for record in made["Upgrades"]:
                    if record["group"] == 0:
                        record[field] = long_name
                return made
            return records

        for field, option in (("text1", 0), ("text2", 1)):
            with mock.patch.object(game_tables, "records", with_launcher_text(field)):
                status, errors, written = self.generate(level())
            self.assertEqual(1, status, errors)
            self.assertIn("PurchaseDialog/Title: the game sets \"%s\" here under the display option's value %d"
                          % (long_name, option), errors)
            self.assertFalse(written)

    def test_a_prefab_no_level_places_is_refused_unless_the_scripts_make_it(self):
        lonely = {"name": "Lonely", "components": [{"script": "ScalePulse"}]}
        status, errors, written = self.generate(dict(level(), prefabs={"Lonely": lonely}))
        self.assertEqual(1, status)
        self.assertIn("zz-extra.json: prefab \"Lonely\": no level places it", errors)
        self.assertFalse(written)
        self.assertTaken(dict(level(), prefabs={"Lonely": lonely}, settings={"levels": ["Extra"],
                                                                              "codePrefabs": ["Lonely"]}))
        self.assertTaken(dict(level({"name": "Placed", "prefab": "Lonely"}), prefabs={"Lonely": lonely}))


class HitAreasTest(unittest.TestCase):
    """Where the demo's levels put their live buttons, as the plays that
    press every button read them: in the view, a panel's at its rest."""

    @classmethod
    def setUpClass(cls):
        import gamecontent
        cls.areas = {}
        scratch = tempfile.mkdtemp(prefix="hit-areas-test-")
        try:
            gamecontent.expand([demo_copy_with(scratch, {})], NAMES, CLASS_IDS, None, hit_areas=cls.areas)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    def scripts(self, level, panel=None):
        return sorted(area.script for area in self.areas[level] if area.panel == panel)

    def test_every_screen_lists_its_buttons_once_each_in_the_view(self):
        import shop_content
        self.assertEqual(sorted(button[1] for button in shop_content.TITLE_BUTTONS), self.scripts("Scene B"))
        # The dialog's two buy buttons (one per display option) and a switch's on and off share a place.
        self.assertEqual(1, self.scripts("Scene F").count("BuyButton"))
        self.assertEqual(2, self.scripts("Scene C").count("AudioToggleButton"))
        play = [area.place for area in self.areas["Scene B"] if area.script == "StartButton"][0]
        at = shop_content.TITLE_BUTTONS[0][2]
        self.assertAlmostEqual(at[0] / 15.0, play[0], places=4)
        self.assertAlmostEqual(at[1] / 10.0, play[1], places=4)
        for areas in self.areas.values():
            for area in areas:
                self.assertTrue(abs(area.place[0]) < 1 and abs(area.place[1]) < 1, area.path)

    def test_a_panel_that_slides_in_gives_its_buttons_at_its_rest(self):
        import menu_content
        self.assertEqual(sorted(button[1] for button in menu_content.PAUSE_BUTTONS),
                         self.scripts("Play Second", "PauseMenuPanel"))
        self.assertEqual(["ResumeToSavedLevelButton", "ResumeToSceneCButton", "ResumeToSceneFButton"],
                         self.scripts("Play Second", "ResultsPanel"))
        self.assertEqual(["PauseButton"], self.scripts("Play Second"))
        resume = [area for area in self.areas["Play Second"] if area.script == "ResumeButton"][0]
        x, y = menu_content.PAUSE_BUTTONS[0][2]
        self.assertAlmostEqual(x / 15.0, resume.place[0], places=4)
        self.assertAlmostEqual(y / 10.0, resume.place[1], places=4)


class PurchaseDialogTest(unittest.TestCase):
    def test_the_level_badge_leads_its_line_clear_of_the_copied_button(self):
        import shop_content
        import ui_content
        dialog = shop_content.dialog(ui_content.Faces("dialog-test"))
        children = {child["name"]: child for child in dialog["children"]}
        badge = children["$DialogLevelIcon"]
        x, y = badge["position"][:2]
        half = badge["scale"][0] / 2.0 if "scale" in badge else 0.5
        level = children["$DialogLevel"]
        copied_right = shop_content.DIALOG_ICON_X + shop_content.COPIED_BUTTON_WIDTH / 2.0
        self.assertGreaterEqual(x - half, copied_right + 0.5, "the badge touches the copied button")
        self.assertLessEqual(x + half, level["position"][0] - 0.1, "the badge runs into its line's words")
        self.assertAlmostEqual(level["position"][1], y)


if __name__ == "__main__":
    unittest.main()

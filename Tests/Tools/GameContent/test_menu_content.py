"""The menus' content: the loading, menu and pause levels in the build with
their cameras, backdrops and the panel; and menu elements without a renderer
or without a located menu camera, refused by name with nothing written."""

import json
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
import gamecontent  # noqa: E402
import menu_content  # noqa: E402
from test_gamecontent import NAMES, demo_copy_with, objects_by_name, run  # noqa: E402


def level_of(*entries):
    return {"settings": {"levels": ["Menus"]}, "levels": {"Menus": list(entries)}}


def quad_element(name, script="PlainMenuElement", renderer=True):
    components = [{"class": "MeshFilter", "fields": {"m_Mesh": {"asset": "MenuQuad"}}}] if renderer else []
    if renderer:
        components.append({"class": "MeshRenderer", "fields": {"m_Materials": [{"asset": "Pictured Icon coin"}]}})
    return {"name": name, "components": components + [{"script": script}]}


CAMERA = {"name": "Camera", "components": [{"class": "Camera"}, {"script": "MenuCamera"},
                                           {"script": "MenuCameraLocator"}]}


class MenuContentTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="menu-content-test-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.names = gamecontent.read_game_names(NAMES)

    def generate(self, documents, first_level="Menus"):
        folder = demo_copy_with(self.scratch, documents)
        output = os.path.join(tempfile.mkdtemp(prefix="out-", dir=self.scratch), "out")
        status, errors = run([folder], output, "--first-level", first_level)
        return status, errors, output

    def level_objects(self, output, level):
        with open(os.path.join(output, "mainData.json"), encoding="utf-8") as text:
            for made in json.load(text)["objects"]:
                if made["class"] == "BuildSettings":
                    levels = made["fields"]["levels"]
        index = levels.index("Assets/Game/%s.scene" % level)
        return objects_by_name(output, "mainData.json" if index == 0 else "level%d.json" % (index - 1))

    def test_every_screen_says_its_name_and_the_loading_screen_that_it_loads(self):
        status, errors, output = self.generate({}, first_level="Boot")
        self.assertEqual((0, ""), (status, errors))
        for screen, words in menu_content.SCREENS:
            objects = self.level_objects(output, self.names[screen])
            if words is None:
                # The title's name is its logo's caption.
                self.assertEqual("Inkfall", objects["MenuScreenB/Caption#SpriteText"]["fields"]["text"])
                continue
            self.assertEqual(words, objects["Title/Name#SpriteText"]["fields"]["text"], screen)
        loading = self.level_objects(output, self.names["LoadingLevel"])
        self.assertEqual(menu_content.LOADING_WORD,
                         loading[self.names["LoadingRoot"] + "/Loading#SpriteText"]["fields"]["text"])

    def test_the_screens_loading_and_pause_levels_join_the_build(self):
        status, errors, output = self.generate({}, first_level="Boot")
        self.assertEqual((0, ""), (status, errors))
        screens = [self.names[screen] for screen, _ in menu_content.SCREENS]
        self.assertEqual(["Scene B", "Scene A", "Scene C", "Scene D", "Scene E", "Scene F", "Scene G", "Scene H"],
                         screens)
        for screen in screens:
            objects = self.level_objects(output, screen)
            self.assertIn("Menu Camera", objects, screen)
            self.assertIn("Backdrop Camera", objects, screen)
            self.assertIn("Backdrop", objects, screen)
            self.assertEqual(self.names["MenuLayer"], objects["Backdrop"]["fields"]["m_Layer"], screen)
        loading = self.level_objects(output, self.names["LoadingLevel"])
        self.assertIn(self.names["LoadingRoot"], loading)
        self.assertEqual(self.names["LoadingLayer"], loading[self.names["LoadingRoot"] + "/Fill"]["fields"]["m_Layer"])
        pause = self.level_objects(output, self.names["SecondPlayLevel"])
        self.assertIn("Menu Camera/Pause Panel", pause)
        self.assertIn("Menu Camera/Pause Panel/Panel", pause)

    def test_the_pause_panel_holds_its_buttons_and_the_pause_button_waits_in_the_view(self):
        status, errors, output = self.generate({}, first_level="Boot")
        self.assertEqual((0, ""), (status, errors))
        pause = self.level_objects(output, self.names["SecondPlayLevel"])
        placed = [("Menu Camera/Pause Panel/Resume", "ResumeButton"),
                  ("Menu Camera/Pause Panel/Again", "ResumeToSavedLevelButton"),
                  ("Menu Camera/Pause Panel/Menu", "ResumeToSceneCButton"), ("Menu Camera/Pause", "PauseButton")]
        for path, script in placed:
            self.assertEqual({"file": "mainData", "object": "Script " + script},
                             pause["%s#%s" % (path, script)]["fields"]["m_Script"], path)
            self.assertEqual(self.names["MenuLayer"], pause[path]["fields"]["m_Layer"], path)
            self.assertIn("%s#MeshRenderer" % path, pause, path)
        # Inside the 30 x 20 menu view, and the panel's buttons on its board.
        x, y, _ = menu_content.PAUSE_BUTTON_PLACE
        w, h = menu_content.PAUSE_BUTTON_SIZE
        self.assertTrue(abs(x) + w / 2 <= 15 and abs(y) + h / 2 <= 10, menu_content.PAUSE_BUTTON_PLACE)
        for name, _, (x, y), _, _ in menu_content.PAUSE_BUTTONS:
            w, h = menu_content.PANEL_BUTTON_SIZE
            self.assertTrue(abs(x) + w / 2 <= menu_content.PANEL_SIZE[0] / 2 and
                            abs(y) + h / 2 <= menu_content.PANEL_SIZE[1] / 2, name)
            self.assertEqual(name, pause["Menu Camera/Pause Panel/%s/Word#SpriteText" % name]["fields"]["text"])

    def test_a_menu_element_without_a_renderer_is_refused(self):
        for script in ("PlainMenuElement", "MenuActionBase", "SceneAButton"):
            status, errors, output = self.generate(
                {"menus.json": level_of(CAMERA, quad_element("Bare", script, renderer=False))})
            self.assertEqual(1, status, script)
            self.assertIn("Bare", errors)
            self.assertIn("has no renderer", errors)
            self.assertFalse(os.path.exists(output), "nothing written")

    def test_a_level_of_menu_elements_needs_a_located_menu_camera(self):
        camera_without_locator = {"name": "Camera", "components": [{"class": "Camera"}, {"script": "MenuCamera"}]}
        for entries in ([quad_element("Button", "PauseButton")], [camera_without_locator, quad_element("Button")]):
            status, errors, _ = self.generate({"menus.json": level_of(*entries)})
            self.assertEqual(1, status)
            self.assertIn("no MenuCamera with its MenuCameraLocator", errors)
        status, errors, _ = self.generate({"menus.json": level_of(CAMERA, quad_element("Button", "PauseButton"))})
        self.assertEqual((0, ""), (status, errors))

    def test_the_menu_elements_are_the_classes_derived_from_menu_element(self):
        elements = menu_content.menu_element_classes(self.fail)
        for name in ("MenuElement", "MenuActionBase", "PlainMenuElement", "PauseButton", "FlurryClipsButton"):
            self.assertIn(name, elements)
        for name in ("MenuCamera", "PauseMenuPanel", "ScalePulse"):
            self.assertNotIn(name, elements)


if __name__ == "__main__":
    unittest.main()

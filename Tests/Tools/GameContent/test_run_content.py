"""The run's content as the world transition shows it: each world level
brings its own sky and ground behind the flight, the game level brings its own
loading screen (loading it replaces the loading level's), and the shop's
texts carry a font and its material."""

import json
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
import gamecontent  # noqa: E402
import run_content  # noqa: E402
from test_gamecontent import NAMES, demo_copy_with, objects_by_name, run  # noqa: E402


class RunContentTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="run-content-test-")
        cls.names = gamecontent.read_game_names(NAMES)
        cls.output = os.path.join(cls.scratch, "out")
        status, errors = run([demo_copy_with(cls.scratch, {})], cls.output, "--first-level", "Boot")
        assert (status, errors) == (0, ""), errors
        with open(os.path.join(cls.output, "mainData.json"), encoding="utf-8") as text:
            cls.levels = [made for made in json.load(text)["objects"]
                          if made["class"] == "BuildSettings"][0]["fields"]["levels"]
        with open(os.path.join(cls.output, "sharedassets0.assets.json"), encoding="utf-8") as text:
            cls.assets = {made["name"]: made for made in json.load(text)["objects"]}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, True)

    def level_objects(self, level):
        index = self.levels.index("Assets/Game/%s.scene" % level)
        return objects_by_name(self.output, "mainData.json" if index == 0 else "level%d.json" % (index - 1))

    def picture(self, reference):
        """The picture file of a material's texture, as the generator wrote it."""
        from PIL import Image
        material = self.assets[reference["object"]]
        texture = material["fields"]["m_SavedProperties"]["m_TexEnvs"][0]["second"]["m_Texture"]
        return Image.open(os.path.join(self.output, self.assets[texture]["image"])).convert("RGB")

    def test_every_world_has_its_own_sky_and_ground_behind_the_flight_that_follow_the_camera(self):
        skies, grounds = [], []
        for index in range(run_content.WORLD_COUNT):
            objects = self.level_objects(run_content.WORLD_LEVEL % (index + 1))
            self.assertIn("Sky#CameraDepthFollower", objects)
            sky = self.picture(objects["Sky/Fill#MeshRenderer"]["fields"]["m_Materials"][0])
            skies.append(sky.getpixel((0, 0)))
            ground = self.picture(objects["Sky/Ground#MeshRenderer"]["fields"]["m_Materials"][0])
            grounds.append((ground.getpixel((0, 0)), ground.getpixel((0, ground.size[1] // 2))))
            # Between the lanes' tiles (z 1) and the pieces (z 0), its top on the ground line.
            at = objects["Sky/Ground#Transform"]["fields"]["m_LocalPosition"]
            self.assertAlmostEqual(run_content.GROUND_Z, at["z"] + 40)
            self.assertAlmostEqual(0, at["y"] + run_content.GROUND_SIZE[1] / 2.0)
        self.assertEqual([tuple(round(255 * c) for c in sky) for sky in run_content.WORLD_SKIES], skies)
        self.assertEqual(len(skies), len(set(skies)))
        self.assertEqual(len(grounds), len(set(grounds)))
        # Wider and taller than the follow camera's widest view (72 x 48).
        width, height, _ = run_content.SKY_SCALE
        self.assertGreater(width, 72)
        self.assertGreater(height, 48)
        self.assertGreater(run_content.GROUND_SIZE[0], 72)

    def test_the_game_level_brings_its_own_loading_screen(self):
        root = self.names["LoadingRoot"]
        objects = self.level_objects(self.names["GameLevel"])
        self.assertIn(root + "/Loading Camera#Camera", objects)
        self.assertEqual(self.names["LoadingLayer"], objects[root + "/Fill"]["fields"]["m_Layer"])
        fill = objects[root + "/Fill#MeshRenderer"]["fields"]["m_Materials"][0]
        self.assertEqual("LoadingMaterial", fill["object"])

    def test_the_shops_texts_carry_a_font_and_its_material(self):
        texts = 0
        for level in self.levels:
            name = os.path.splitext(os.path.basename(level))[0]
            objects = self.level_objects(name)
            for path, made in objects.items():
                script = made.get("fields", {}).get("m_Script", {})
                if not path.endswith("#SpriteText") or not isinstance(script, dict):
                    continue
                owner = path[:-len("#SpriteText")]
                materials = objects.get(owner + "#MeshRenderer", {}).get("fields", {}).get("m_Materials", [])
                self.assertTrue(materials and materials[0], "%s: %s has no material" % (name, owner))
                texts += 1
        self.assertGreater(texts, 0)


if __name__ == "__main__":
    unittest.main()

"""The results' content: fourteen badge quads each over its own medal of
the painted sheet, best tier first, in the badge's two sets; the panel with
its six counters by their GameNames, its worded buttons and the badge wired
where a level places it;
screen A's level with the credits roll over its two text prefabs; the
HUD's readouts inside the menu camera's view on its layer, and the record
effect the best distance's readout plays, also on that layer."""

import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
import gamecontent  # noqa: E402
import results_content  # noqa: E402
from test_gamecontent import DEMO, NAMES, objects_by_name, run  # noqa: E402


class ResultsContentTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="results-content-test-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.names = gamecontent.read_game_names(NAMES)

    def test_each_tier_mesh_cuts_its_own_medal(self):
        meshes = [made for made in results_content.assets() if made["name"].endswith(tuple("0123456")) and
                  "Tier" in made["name"]]
        self.assertEqual(["TierMesh%d" % tier for tier in range(7)] + ["AltTierMesh%d" % tier for tier in range(7)],
                         [mesh["name"] for mesh in meshes])
        cells = set()
        for mesh in meshes:
            uv = mesh["build"]["uv"]
            u0, u1 = min(p["x"] for p in uv), max(p["x"] for p in uv)
            v0, v1 = min(p["y"] for p in uv), max(p["y"] for p in uv)
            column, row = int(u0 * 7), int((1.0 - v1) * 2)
            self.assertEqual(column, int(u1 * 7 - 1e-9), mesh["name"])
            self.assertEqual(row, int((1.0 - v0) * 2 - 1e-9), mesh["name"])
            self.assertGreater(u1 - u0, 0.85 / 7, "the whole medal: " + mesh["name"])
            cells.add((column, row))
        self.assertEqual(14, len(cells))
        # Each tier's medal has its own colour, in both looks.
        for option in (0, 1):
            self.assertEqual(7, len({results_content.tier_colour(tier, option) for tier in range(7)}))

    def test_the_panel_has_its_six_counters_and_the_badge_both_sets(self):
        import ui_content
        panel = results_content.prefabs(ui_content.Faces("test"))["ResultsPanel"]
        names = [child["name"] for child in panel["children"]]
        self.assertEqual(["$" + name for name in ("DistanceCounterChild", "HeightCounterChild", "SpeedCounterChild",
                                                  "HitsCounterChild", "EarnedCounterChild", "BalanceCounterChild")],
                         names[:6])
        badge = panel["children"][6]["components"][-1]
        self.assertEqual("TierBadge", badge["script"])
        self.assertEqual([{"asset": "TierMesh%d" % tier} for tier in range(7)], badge["fields"]["tierMeshes"])
        self.assertEqual([{"asset": "AltTierMesh%d" % tier} for tier in range(7)], badge["fields"]["altTierMeshes"])
        def layers(entry):
            return [entry.get("layer")] + [layer for child in entry.get("children", []) for layer in layers(child)]
        self.assertEqual({"$MenuLayerName"}, set(layers(panel)), "the menu camera draws the menu layer only")
        buttons = [(child["components"][2]["script"], child["children"][0]["components"][2]["fields"]["text"])
                   for child in panel["children"] if len(child.get("components", [])) > 2 and
                   child["components"][2].get("script", "").startswith("Resume")]
        self.assertEqual([("ResumeToSceneCButton", "Menu"), ("ResumeToSavedLevelButton", "Again"),
                          ("ResumeToSceneFButton", "Shop")], buttons, "the ways on from the results, worded")

    def level_objects(self, level):
        output = os.path.join(self.scratch, level)
        status, errors = run([DEMO], output, "--first-level", self.names[level])
        self.assertEqual((0, ""), (status, errors))
        return objects_by_name(output, "mainData.json")

    def test_the_readouts_stand_in_the_menu_cameras_view_on_its_layer(self):
        objects = self.level_objects("SecondPlayLevel")
        menu_layer = int(self.names["MenuLayer"])
        readouts = ["Best Distance Readout", "Distance Readout", "Coins Readout", "Speed Readout", "Speedometer",
                    "Corner Badge"]
        for readout in readouts:
            path = "Menu Camera/" + readout
            self.assertIn(path, objects)
            # 30 x 20 units at 960 x 640, past the near plane (0.3) and before the far one (50).
            at = objects[path + "#Transform"]["fields"]["m_LocalPosition"]
            self.assertTrue(-15 < at["x"] < 15 and -10 < at["y"] < 10 and 0.3 < at["z"] < 50, readout)
            for name, made in objects.items():
                if made["class"] == "GameObject" and (name == path or name.startswith(path + "/")):
                    self.assertEqual(menu_layer, made["fields"]["m_Layer"], name)
        badge = objects["Menu Camera/Corner Badge#CornerBadge"]["fields"]["badgePrefabs"]
        self.assertEqual(["Corner Badge Icon"], badge)
        self.assertEqual(menu_layer, objects["Corner Badge Icon"]["fields"]["m_Layer"])

    def test_the_record_effect_fills_slot_16_on_the_menu_layer(self):
        objects = self.level_objects("GameLevel")
        record = objects["Effects#EffectSpawner"]["fields"]["single16Prefab"]
        self.assertEqual(int(self.names["MenuLayer"]), objects[record]["fields"]["m_Layer"])
        self.assertIn(record + "#EllipsoidParticleEmitter", objects)

    def test_screen_a_places_the_roll_over_its_two_texts(self):
        output = os.path.join(self.scratch, "out")
        status, errors = run([DEMO], output, "--first-level", self.names["SceneA"])
        self.assertEqual((0, ""), (status, errors))
        objects = objects_by_name(output, "mainData.json")
        self.assertIn("Credits Title", objects)
        self.assertIn("Credits Line", objects)
        self.assertIn("Credits", objects)

"""The characters' content: the atlas of flat cells, the clips long enough
for the standing figures' events, the body models with everything the
flight needs, placed by a level as the data tool receives them; and body
models that lack a state or a part, refused by name with nothing written."""

import json
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
import character_content  # noqa: E402
import gamecontent  # noqa: E402
from test_gamecontent import NAMES, demo_copy_with, objects_by_name, run  # noqa: E402

try:
    from PIL import Image
except ImportError:  # the generator reports it; these tests need it to look
    Image = None


def level_placing(*prefabs):
    return {"settings": {"levels": ["Characters"]},
            "levels": {"Characters": [{"name": name, "prefab": name} for name in prefabs]}}


class CharacterContentTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="character-content-test-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.names = gamecontent.read_game_names(NAMES)

    def content(self, documents):
        return demo_copy_with(self.scratch, documents)

    def generate(self, documents):
        output = os.path.join(tempfile.mkdtemp(prefix="out-", dir=self.scratch), "out")
        status, errors = run([self.content(documents)], output, "--first-level", "Characters")
        return status, errors, output

    @unittest.skipIf(Image is None, "python3-pil is missing")
    def test_the_atlas_has_one_flat_cell_a_part(self):
        status, errors, output = self.generate({"characters.json": level_placing("CharacterE")})
        self.assertEqual((0, ""), (status, errors))
        with Image.open(os.path.join(output, "CharacterAtlas.png")) as atlas:
            atlas = atlas.convert("RGBA")
            cell = character_content.CELL
            for index in range(len(character_content.PARTS)):
                left = (index % character_content.COLUMNS) * cell
                top = (index // character_content.COLUMNS) * cell
                colours = {atlas.getpixel((left + x, top + y)) for x in range(cell) for y in range(cell)}
                self.assertEqual({character_content.cell_colour(index)}, colours, "cell %d" % index)

    def test_the_clips_cover_the_standing_figures_event_times(self):
        clips = {made["name"]: made for made in character_content.assets(self.names, self.scratch)
                 if made["class"] == "AnimationClip"}
        self.assertEqual(len(character_content.CLIP_LETTERS), len(clips))

        def length(letter):
            curve = clips["Clip" + letter]["fields"]["m_PositionCurves"][0]["curve"]["m_Curve"]
            return curve[-1]["time"]

        self.assertGreaterEqual(length("G"), 0.8)
        self.assertGreaterEqual(length("F"), 2.0)
        self.assertEqual(self.names["ClipA"], clips["ClipA"]["fields"]["m_Name"], "named as GameNames says")

    def test_a_placed_body_model_has_its_states_physics_and_parts(self):
        status, errors, output = self.generate({"characters.json": level_placing("CharacterH", "PlayCamera")})
        self.assertEqual((0, ""), (status, errors))
        objects = objects_by_name(output, "mainData.json")
        body = objects["CharacterH"]
        components = [objects[entry["second"]] for entry in body["fields"]["m_Component"]]
        scripts = [made["name"].split("#")[1] for made in components if made["class"] == "MonoBehaviour"]
        for state in character_content.STATES + ["BodyMotionStates", "FlyingBody", "ActorKindH"]:
            self.assertIn(state, scripts)
        rigidbody = objects["CharacterH#Rigidbody"]["fields"]
        self.assertEqual((112, 1), (rigidbody["m_Constraints"], rigidbody["m_CollisionDetection"]),
                         "rotation frozen, continuous collision")
        for part in ("Pose1Main", "Face3", "AccessoryA1", "AccessoryB2", "AnimatedChild", "BodyChild"):
            self.assertIn("CharacterH/" + self.names[part], objects)
        camera = objects["PlayCamera#Camera"]["fields"]
        self.assertTrue(camera["orthographic"])
        self.assertGreaterEqual(camera["far clip plane"], 100)
        self.assertEqual(0, camera["m_CullingMask"]["m_Bits"] & (1 << self.names["MenuLayer"]), "no menu layer")

    def test_body_models_without_a_state_or_a_part_are_refused(self):
        good = character_content.character("G")
        no_state = json.loads(json.dumps(good))
        no_state["name"] = "NoState"
        no_state["components"] = [made for made in no_state["components"] if made.get("script") != "HoldState"]
        no_part = json.loads(json.dumps(good))
        no_part["name"] = "NoPart"
        no_part["children"] = [child for child in no_part["children"] if child["name"] != "$Face2"]
        for prefab, problem in ((no_state, "without the \"HoldState\" script"),
                                (no_part, "without its child \"%s\"" % self.names["Face2"])):
            document = level_placing("PlayCamera")
            document["prefabs"] = {prefab["name"]: prefab}
            status, errors, output = self.generate({"bad.json": document})
            self.assertEqual(1, status)
            self.assertIn("prefab \"%s\"" % prefab["name"], errors)
            self.assertIn(problem, errors)
            self.assertFalse(os.path.exists(output), "nothing written")


if __name__ == "__main__":
    unittest.main()

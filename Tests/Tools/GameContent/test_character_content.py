"""The characters' content: each kind's sheet with every part it looks for
drawn in its cell, the clips of each kind's own set long enough for the
standing figures' and the catcher's events and moving the limbs of its rig,
the body models with everything the flight needs, placed by a level as the
data tool receives them; and body models that lack a state or a part,
refused by name with nothing written."""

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
    def test_each_kind_draws_every_part_it_looks_for_in_its_own_colour(self):
        status, errors, output = self.generate({"characters.json": level_placing("CharacterE")})
        self.assertEqual((0, ""), (status, errors))
        import figures
        import palette
        for kind, parts in sorted(character_content.KINDS.items()):
            with Image.open(os.path.join(output, character_content.sheet_name(kind) + ".png")) as sheet:
                sheet = sheet.convert("RGBA")
                for part in parts + ["BodyChild"]:
                    box = figures.cell_box(character_content.CELLS.index(part))
                    shown = sum(1 for pixel in sheet.crop(box).getdata() if pixel[3] > 128)
                    self.assertGreater(shown, 12, "kind %s draws its %s" % (kind, part))
                body = sheet.crop(figures.cell_box(character_content.CELLS.index("BodyChild"))).getdata()
                main = palette.KINDS[kind][0]
                own = sum(1 for pixel in body if pixel[3] == 255 and max(abs(a - b) for a, b in zip(pixel, main)) < 8)
                self.assertGreater(own, 20, "kind %s's body in its colour %s" % (kind, main))

    def test_the_clips_cover_the_standing_figures_event_times(self):
        clips = {made["name"]: made for made in character_content.assets(self.names, self.scratch)
                 if made["class"] == "AnimationClip"}
        sets = set(character_content.clip_sets().values())
        self.assertEqual(len(character_content.CLIP_LETTERS) * len(sets), len(clips))

        def length(letter, kind):
            fields = clips[character_content.clip_name(character_content.clip_sets()[kind], letter)]["fields"]
            return max(curve["curve"]["m_Curve"][-1]["time"] for listed in ("m_PositionCurves", "m_RotationCurves",
                                                                           "m_ScaleCurves") for curve in fields[listed])

        for kind in "BC":
            self.assertGreaterEqual(length("G", kind), 0.8)
            self.assertGreaterEqual(length("F", kind), 2.0)
            self.assertGreaterEqual(length("H", kind), 0.8)
        self.assertGreaterEqual(length("Y", "M"), 1.1, "the catcher's throw event")
        for clip in clips.values():
            self.assertEqual(self.names["Clip" + clip["name"][4]], clip["fields"]["m_Name"], "named as GameNames says")
            for listed in ("m_PositionCurves", "m_RotationCurves", "m_ScaleCurves"):
                for curve in clip["fields"][listed]:
                    times = [key["time"] for key in curve["curve"]["m_Curve"]]
                    self.assertEqual(sorted(set(times)), times, "%s's keys of %s in time order, none twice"
                                     % (clip["name"], curve["path"]))

    def test_the_kick_and_the_landing_move_their_limbs(self):
        sets = character_content.clip_sets()
        clips = {made["name"]: made["fields"] for made in character_content.assets(self.names, self.scratch)
                 if made["class"] == "AnimationClip"}

        def moved(kind, letter):
            fields = clips[character_content.clip_name(sets[kind], letter)]
            return {curve["path"] for listed in ("m_RotationCurves", "m_ScaleCurves") for curve in fields[listed]}

        # A launcher plays only its gesture of the run, from the tap to past the kick.
        self.assertEqual({"Limb0", "Limb1"}, moved("A", "R"), "the striker runs up and kicks")
        self.assertEqual({"Limb0", "Limb1"}, moved("M", "W"), "the level's striker kicks")
        self.assertIn("Limb2", moved("D", "R"), "the catapult's arm flings")
        self.assertIn("Limb2", moved("L", "R"), "the cannon fires")
        self.assertEqual({"Limb3"}, moved("E", "W"), "the flyer sees stars when it lands hard")
        prefab = character_content.character("A")
        rig = [child for child in prefab["children"] if child["name"] == "$AnimatedChild"][0]
        self.assertEqual(["Limb0", "Limb1", "Limb3"], [limb["name"] for limb in rig["children"]])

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

"""The game content generator: byte-identical runs, what it expands, the
painted sheet, and bad entries that are named and leave nothing written."""

import contextlib
import io
import json
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
import gamecontent  # noqa: E402

NAMES = os.path.join(ROOT, "Managed", "Game", "Core", "GameNames.cs")
CLASS_IDS = os.path.join(ROOT, "Runtime", "BaseClasses", "ClassIDs.h")
DEMO = os.path.join(ROOT, "Demo", "Game")
TEST_CONTENT = os.path.join(ROOT, "Tests", "Managed", "Game", "Host", "Content")


def run(folders, output, *options):
    """The generator's status and what it printed on standard error."""
    arguments = []
    for folder in folders:
        arguments += ["--content", folder]
    arguments += ["--names", NAMES, "--class-ids", CLASS_IDS, "--output-dir", output] + list(options)
    errors = io.StringIO()
    with contextlib.redirect_stderr(errors):
        status = gamecontent.main(arguments)
    return status, errors.getvalue()


def demo_copy_with(scratch, documents):
    """A content folder under scratch: the demo's content with the given documents beside it."""
    folder = tempfile.mkdtemp(prefix="content-", dir=scratch)
    shutil.rmtree(folder)
    shutil.copytree(DEMO, folder)
    for name, document in documents.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
            json.dump(document, out)
    return folder


def read_tree(folder):
    tree = {}
    for parent, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(parent, name)
            with open(path, "rb") as source:
                tree[os.path.relpath(path, folder)] = source.read()
    return tree


def objects_by_name(folder, source):
    with open(os.path.join(folder, source), encoding="utf-8") as text:
        return {made["name"]: made for made in json.load(text)["objects"]}


class GameContentTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="gamecontent-test-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def folder(self, name):
        return os.path.join(self.scratch, name)

    def write_content(self, documents):
        """A content folder of the given documents beside a copy of the demo's."""
        folder = self.folder("content")
        shutil.copytree(DEMO, folder)
        for name, document in documents.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
                json.dump(document, out)
        return folder


class Determinism(GameContentTest):
    def test_two_runs_write_byte_identical_files_and_list_them(self):
        for output in ("first", "second"):
            status, errors = run([DEMO, TEST_CONTENT], self.folder(output), "--first-level", "BootProbe")
            self.assertEqual((0, ""), (status, errors))
        first, second = read_tree(self.folder("first")), read_tree(self.folder("second"))
        self.assertEqual(first, second)
        listing = io.StringIO()
        with contextlib.redirect_stdout(listing):
            run([DEMO, TEST_CONTENT], self.folder("listed"), "--first-level", "BootProbe", "--list")
        self.assertEqual(sorted(first), listing.getvalue().split())
        self.assertFalse(os.path.exists(self.folder("listed")), "--list writes nothing")


class Expansion(GameContentTest):
    def setUp(self):
        super().setUp()
        status, errors = run([DEMO, TEST_CONTENT], self.folder("out"), "--first-level", "BootProbe")
        self.assertEqual((0, ""), (status, errors))
        self.main = objects_by_name(self.folder("out"), "mainData.json")

    def test_the_settings_are_the_games(self):
        player = self.main["PlayerSettings"]["fields"]
        self.assertEqual(3, player["defaultScreenOrientation"], "landscape left")
        self.assertEqual((True, True, False, False),
                         (player["allowedAutorotateToLandscapeLeft"], player["allowedAutorotateToLandscapeRight"],
                          player["allowedAutorotateToPortrait"], player["allowedAutorotateToPortraitUpsideDown"]))
        tags = self.main["TagManager"]["fields"]
        self.assertEqual(["PlayCamera", "Ground"], tags["tags"])
        self.assertEqual(("Ignore Raycast", "Triggers", "Menus", "Loading"),
                         (tags["Builtin Layer 2"], tags["User Layer 9"], tags["User Layer 11"],
                          tags["User Layer 12"]))
        self.assertEqual(0.02, self.main["TimeManager"]["fields"]["Fixed Timestep"])
        self.assertEqual({"x": 0, "y": -9.81, "z": 0}, self.main["PhysicsManager"]["fields"]["m_Gravity"])
        self.assertEqual(["KestromEngine.dll", "", "Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll",
                          "GameTestScripts.dll"], self.main["MonoManager"]["fields"]["m_AssemblyNames"])
        self.assertEqual([{"first": {"file": "sharedassets0.assets", "object": "TexturedQuadShader"},
                           "second": "Game/Textured Quad"},
                          {"first": {"file": "sharedassets0.assets", "object": "MenuColourShader"},
                           "second": "Game/Menu Colour"},
                          {"first": {"file": "sharedassets0.assets", "object": "ParticleAdditiveShader"},
                           "second": "Game/Particle Additive"},
                          {"first": {"file": "sharedassets0.assets", "object": "LabelTextShader"},
                           "second": "Game/Label Text"},
                          {"first": {"file": "sharedassets0.assets", "object": "UnlitTextureShader"},
                           "second": "Game/Unlit Texture"}],
                         self.main["ScriptMapper"]["fields"]["m_Shaders"]["m_ObjectToName"])
        self.assertEqual(["Assets/Game/BootProbe.scene", "Assets/Game/Boot.scene"],
                         self.main["BuildSettings"]["fields"]["levels"][:2], "the chosen level first")
        for manager, identifier in (("PlayerSettings", 1), ("PhysicsManager", 11), ("MasterServerInterface", 17)):
            self.assertEqual(identifier, self.main[manager]["id"], "a global manager at its slot")

    def test_every_script_class_of_the_game_is_in_the_script_managers_list(self):
        listed = self.main["MonoManager"]["fields"]["m_Scripts"]
        self.assertEqual(sorted(listed), listed)
        for name in listed:
            self.assertEqual("MonoScript", self.main[name]["class"], name)
        for script in ("Script GameTests.BootProbe", "Script FlipbookAnimator", "Script RunController",
                       "Script FadeInQuad", "Script StepMarker", "Script PathNode"):
            self.assertIn(script, listed)
        for not_a_component in ("Script SingleInstanceBehaviour", "Script GameNames",
                                "Script LevelTransitionStep"):
            self.assertNotIn(not_a_component, listed)

    def test_a_prefab_copy_has_its_named_children_and_its_own_fields(self):
        book = self.main["Book"]["fields"]
        self.assertEqual(11, book["m_Layer"], "the menu layer by its GameNames name")
        animator = self.main["Book#FlipbookAnimator"]["fields"]
        self.assertEqual((5, 20, [0, 1, 2, 3]), (animator["columns"], animator["rows"], animator["frames"]))
        self.assertEqual("Script FlipbookAnimator", animator["m_Script"], "the script beside it in mainData")
        script = self.main["Script FlipbookAnimator"]["fields"]
        self.assertEqual(("FlipbookAnimator", "", "Assembly-CSharp.dll"),
                         (script["m_ClassName"], script["m_Namespace"], script["m_AssemblyName"]))
        self.assertEqual(["Book/Frame#Transform"], self.main["Book#Transform"]["fields"]["m_Children"])
        self.assertEqual("Book/Frame#Transform", self.main["Book/Frame/Quad#Transform"]["fields"]["m_Father"])
        renderer = self.main["Book/Frame/Quad#MeshRenderer"]["fields"]
        self.assertEqual([{"file": "sharedassets0.assets", "object": "FlipbookMaterial"}], renderer["m_Materials"])
        self.assertEqual("Book#FlipbookAnimator", self.main["Probe#BootProbe"]["fields"]["book"])

    def test_repeats_are_numbered_and_spaced_and_tagged(self):
        for index in range(3):
            marker = self.main["Marker %d" % index]
            self.assertEqual(20000, marker["fields"]["m_Tag"], "the first user tag")
            position = self.main["Marker %d#Transform" % index]["fields"]["m_LocalPosition"]
            self.assertEqual({"x": 2 * index, "y": 0, "z": 0}, position)
        self.assertNotIn("Marker 3", self.main)

    def test_identifiers_are_unique_and_other_levels_name_mainData_for_their_scripts(self):
        identifiers = [made["id"] for made in self.main.values()]
        self.assertEqual(len(identifiers), len(set(identifiers)))
        self.assertEqual({"Preload"}, set(objects_by_name(self.folder("out"), "sharedassets1.assets.json")))
        boot = objects_by_name(self.folder("out"), "level0.json")
        self.assertEqual({"CoinStoreSingleton", "NoticeManagerSingleton", "Promo Camera", "Promo Exit", "Promo Manager",
                          "Promo Landscape", "Promo Portrait", "Orientation Keeper", "Start Check"},
                         {name for name in boot if "/" not in name and "#" not in name}, "Boot's made-at-start objects")
        script = boot["CoinStoreSingleton#CoinStore"]["fields"]["m_Script"]
        self.assertEqual("mainData", script["file"], "the script named in mainData")

    def test_the_demo_starts_on_boot_with_the_games_levels_in_order(self):
        status, errors = run([DEMO], self.folder("demo"), "--prefab-level", "Prefabs")
        self.assertEqual((0, ""), (status, errors))
        main = objects_by_name(self.folder("demo"), "mainData.json")
        worlds = ["World %d" % number for number in range(1, 6)]
        self.assertEqual(["Assets/Game/%s.scene" % level for level in
                          ["Boot", "Loading", "Scene B", "Scene A", "Scene C", "Scene D", "Scene E", "Scene F",
                           "Scene G", "Scene H", "Play", "Play Second"] + worlds + ["Play Fourth", "Prefabs"]],
                         main["BuildSettings"]["fields"]["levels"])
        prefabs = objects_by_name(self.folder("demo"), "level17.json")
        roots = {name for name in prefabs if "/" not in name and "#" not in name}
        self.assertIn("CoinStoreSingleton", roots, "a prefab under its own name")
        self.assertIn("MenuScreenD", roots)
        self.assertIn("CharacterK", roots, "a prefab placed inside another level's object")
        self.assertEqual(41, len(roots), "one copy of each prefab")

    def test_the_sheet_has_a_colour_a_cell_and_the_left_half_of_each_marked(self):
        from PIL import Image
        sheet = Image.open(os.path.join(self.folder("out"), "FlipbookSheet.png")).convert("RGBA")
        self.assertEqual((320, 320), sheet.size)
        colours = set()
        for cell in range(100):
            column, row = cell % 10, cell // 10
            left, top = column * 32, row * 32
            self.assertEqual((255, 255, 255, 255), sheet.getpixel((left + 1, top + 1)), "cell %d's mark" % cell)
            colour = sheet.getpixel((left + 24, top + 30))
            self.assertEqual(gamecontent.sheet_colour(column, row), colour, "cell %d" % cell)
            colours.add(colour)
        self.assertEqual(100, len(colours))
        self.assertEqual((100, 80, 160, 255), gamecontent.sheet_colour(3, 2), "cell 23, as the Mesa test reads it")


class BadEntries(GameContentTest):
    CASES = [
        ("an unknown prefab", {"levels": {"Extra": [{"name": "A", "prefab": "Nothing"}]}},
         "unknown prefab \"Nothing\""),
        ("an unknown GameNames text", {"levels": {"Extra": [{"name": "$NoSuchName"}]}},
         "GameNames has no \"NoSuchName\""),
        ("a reference to no object",
         {"levels": {"Extra": [{"name": "A", "components": [{"class": "MeshRenderer", "fields": {"x": "@B"}}]}]}},
         "no game object \"B\" in level \"Extra\""),
        ("an unknown tag", {"levels": {"Extra": [{"name": "A", "tag": "Nope"}]}}, "unknown tag \"Nope\""),
        ("two children at one path", {"levels": {"Extra": [{"name": "A", "children": [{"name": "C"}, {"name": "C"}]}]}},
         "a second game object at \"A/C\""),
        ("an unknown component class", {"levels": {"Extra": [{"name": "A", "components": [{"class": "Teapot"}]}]}},
         "\"Teapot\" is no component class"),
        ("a prefab \"set\" on a component it lacks",
         {"levels": {"Extra": [{"name": "A", "prefab": "SoundBank", "set": {"Camera": {}}}]}},
         "\"set\" names \"Camera\""),
        ("a level the settings do not list", {"levels": {"Unlisted": []}}, "is not listed in settings.levels"),
        ("a file outside the content folder",
         {"levels": {"Extra": []},
          "assets": [{"name": "Outside", "class": "TextAsset", "fields": {"m_Script": {"file": "Shaders/../../../etc/hostname"}}}]},
         "no file \"Shaders/../../../etc/hostname\" in the content folder"),
    ]

    def test_each_is_named_and_nothing_is_written(self):
        for what, document, expected in self.CASES:
            with self.subTest(what):
                if "Unlisted" not in document.get("levels", {}):
                    document = dict(document, settings={"levels": ["Extra"]})
                content = self.write_content({"zz-extra.json": document})
                output = self.folder("out")
                os.makedirs(output, exist_ok=True)
                with open(os.path.join(output, "mainData.json"), "w") as earlier:
                    earlier.write("earlier")
                status, errors = run([content], output)
                self.assertEqual(1, status)
                self.assertIn(expected, errors)
                self.assertIn("zz-extra.json", errors, "the document is named")
                self.assertEqual({"mainData.json": b"earlier"}, read_tree(output), "nothing written")
                shutil.rmtree(content)
                shutil.rmtree(output)

    def test_a_first_level_that_does_not_exist_is_refused(self):
        status, errors = run([DEMO], self.folder("out"), "--first-level", "Nowhere")
        self.assertEqual(1, status)
        self.assertIn("\"Nowhere\" is no level", errors)
        self.assertFalse(os.path.exists(self.folder("out")))


class RunPieces(GameContentTest):
    """What fast flight needs of the lanes' pieces: the body moves 1.6 a step."""

    def refusal(self, piece, placed_z=0.0):
        import run_content
        problems = []

        def fail(where, problem):
            problems.append(problem)
            raise gamecontent.ContentError(problem)

        lane = {"name": "Lane", "children": [piece]}
        with contextlib.suppress(gamecontent.ContentError):
            run_content.check_pieces("test", [lane], fail, {"Lane": placed_z})
        return problems

    def test_the_games_pieces_pass_and_thin_triggers_shallow_colliders_and_thin_ground_are_refused(self):
        status, errors = run([DEMO], self.folder("out"))
        self.assertEqual(0, status, errors)
        cases = [
            ("a trigger 1.6 wide", {"name": "P", "components": [{"class": "BoxCollider", "fields": {
                "m_Size": {"x": 1.6, "y": 2, "z": 4}, "m_IsTrigger": True}}]}, 0.0, "1.6 wide or less"),
            ("a collider off z 0", {"name": "P", "components": [{"class": "SphereCollider", "fields": {
                "m_Radius": 1.0, "m_IsTrigger": True}}]}, 2.0, "does not reach across z = 0"),
            ("a ground 2 thick", {"name": "P", "children": [{"name": "G", "tag": "$GroundTag", "components": [
                {"class": "BoxCollider", "fields": {"m_Size": {"x": 100, "y": 2, "z": 4}}}]}]}, 1.0,
             "less than 3.0 thick"),
        ]
        for what, piece, z, expected in cases:
            with self.subTest(what):
                problems = self.refusal(piece, z)
                self.assertEqual(1, len(problems))
                self.assertIn(expected, problems[0])

    def test_the_game_level_holds_the_run_and_the_lanes_level_five_lanes(self):
        output = self.folder("out")
        status, errors = run([DEMO], output, "--first-level", "Play")
        self.assertEqual(0, status, errors)
        play = objects_by_name(output, "mainData.json")
        for name in ("Level Start", "Run Controller", "Run Stats", "Model Spawner", "Launcher 0", "Launcher 1",
                     "Launcher 2", "Loading Root", "World Transition", "Body Marker"):
            self.assertIn(name, play)
        self.assertEqual({"x": -12, "y": 0, "z": 0}, play["Launcher 0#Transform"]["fields"]["m_LocalPosition"])
        lanes = {}
        for source in os.listdir(output):
            if source.startswith("level") and source.endswith(".json"):
                lanes.update(objects_by_name(output, source))
        for lane in ("Striker Lane", "Ground Lane", "Ink Lane", "Power-up Lane", "Decor Lane"):
            self.assertIn(lane, lanes)
        self.assertFalse(lanes["Striker Lane/Striker 2"]["fields"]["m_IsActive"], "prefabs wait inactive")


if __name__ == "__main__":
    unittest.main()

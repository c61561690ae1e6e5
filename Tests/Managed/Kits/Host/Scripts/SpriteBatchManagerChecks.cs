using System;
using System.Collections.Generic;
using System.Text;
using KestromEngine;
using Winding = SpriteBatchManager.QUAD_WINDING;

namespace UIKitTests
{
    // The batch manager's slots, queue, draw order, uploads and refusals.
    // Each check makes its own manager (growBy 10 unless it says otherwise).
    public static class SpriteBatchManagerChecks
    {
        static SpriteBatchManager s_Manager;
        static int s_Made;

        static StaticSprite Sprite(SpriteBatchManager manager, Action<StaticSprite> settings = null)
        {
            return Check.Managed<StaticSprite>("Batched " + s_Made++, manager, 1f, settings);
        }

        static int Slot(SpriteRoot sprite)
        {
            SpriteMeshBatched entry = sprite.spriteMesh as SpriteMeshBatched;
            return entry != null ? entry.index : -1;
        }

        // The first vertex of each drawn quad, in drawing order.
        static string FirstVertices(SpriteBatchManager manager)
        {
            StringBuilder text = new StringBuilder();
            int[] indices = manager.Indices();
            for (int at = 0; at < indices.Length; at += 6)
                text.Append(at > 0 ? " " : "").Append(indices[at] / 4);
            return text.ToString();
        }

        static string Block(SpriteBatchManager manager, int position)
        {
            int[] indices = manager.Indices();
            StringBuilder text = new StringBuilder();
            for (int k = 0; k < 6; ++k)
                text.Append(k > 0 ? ", " : "").Append(indices[6 * position + k]);
            return text.ToString();
        }

        // Slots are taken from the top down; the eleventh sprite grows the
        // batch by ten and takes the new top; re-adding changes nothing; a
        // freed slot is the next one taken.
        public static string SlotsGrowAndAreReused()
        {
            Check check = new Check();
            SpriteBatchManager manager = Check.Batch("Batch", null, null);
            check.Equal(true, manager.IsReady(), "ready from Awake");
            check.Equal(10, manager.SlotCount(), "growBy slots at start-up");
            List<StaticSprite> sprites = new List<StaticSprite>();
            for (int i = 0; i < 11; ++i)
                sprites.Add(Sprite(manager));
            check.Equal(9, Slot(sprites[0]), "the first sprite");
            check.Equal(8, Slot(sprites[1]), "the second sprite");
            check.Equal(0, Slot(sprites[9]), "the tenth sprite");
            check.Equal(20, manager.SlotCount(), "the eleventh grew the batch");
            check.Equal(19, Slot(sprites[10]), "the eleventh sprite");
            check.True(manager.AddSprite(sprites[3]) == sprites[3].spriteMesh, "re-adding gives the same entry");
            check.Equal(20, manager.SlotCount(), "and takes no second slot");
            check.Equal(true, manager.IsRegistered(sprites[3]), "registered");

            manager.RemoveSprite(sprites[3]);
            check.Equal(false, manager.IsRegistered(sprites[3]), "removed");
            check.True(sprites[3].spriteMesh == null && sprites[3].manager == null, "the sprite is detached");
            StaticSprite next = Sprite(manager);
            check.Equal(6, Slot(next), "the freed slot is taken next");

            SpriteBatchManager none = Check.Batch("No Growth", null, m => m.growBy = 0);
            check.Equal(1, none.SlotCount(), "a growth of nothing makes one slot");
            Sprite(none);
            Sprite(none);
            check.Equal(2, none.SlotCount(), "and one more for each sprite");
            return check.Failures();
        }

        // A stored growBy past what one mesh holds (a million slots and their
        // arrays at wake-up and at each growth) wakes as the initial 10.
        public static string AHostileGrowByGrowsByTheInitialTen()
        {
            Check check = new Check();
            SpriteBatchManager manager = Check.Batch("Hostile Growth", null, m => m.growBy = 1000000);
            check.Equal(10, manager.SlotCount(), "the initial growth at start-up");
            check.Equal(10, manager.growBy, "and for every later one");
            for (int i = 0; i < 11; ++i)
                Sprite(manager);
            check.Equal(20, manager.SlotCount(), "the eleventh sprite grew the batch by ten");
            return check.Failures();
        }

        // A manager that has not woken queues; waking takes the queue in order and keeps it.
        public static string EarlyAddsJoinInQueueOrder()
        {
            Check check = new Check();
            SpriteBatchManager manager = Check.Batch("Batch", null, null, false);
            StaticSprite first = Sprite(manager);
            StaticSprite second = Sprite(manager);
            check.True(manager.AddSprite(first) == null, "an early add gives null");
            check.True(first.spriteMesh == null, "a queued sprite has no entry");
            manager.gameObject.active = true;
            check.Equal(9, Slot(first), "the first queued");
            check.Equal(8, Slot(second), "the second queued");
            check.Equal(3, manager.WaitingSprites().Count, "the queue is kept (first queued twice)");
            check.Equal(10, manager.SlotCount(), "the repeated request took no slot");
            return check.Failures();
        }

        // Without a renderer the manager names itself in one error (the host
        // counts it), stays unready and only queues.
        public static string WithoutRendererOnlyQueues()
        {
            Check check = new Check();
            GameObject owner = Check.Make("Rendererless Batch", true);
            SpriteBatchManager manager = Check.Add<SpriteBatchManager>(owner);
            check.Equal(false, manager.IsReady(), "not ready");
            StaticSprite sprite = Sprite(manager);
            check.True(sprite.spriteMesh == null, "the sprite waits");
            check.Equal(1, manager.WaitingSprites().Count, "queued");
            manager.LateUpdate();
            check.Equal(0, manager.SlotCount(), "no slots");
            check.True(manager.GetEntry(0) == null, "no entries");
            return check.Failures();
        }

        // Another manager's entry (given alone or through its sprite) and a
        // free entry are refused with an error each (the host counts three);
        // both managers stay whole.
        public static string ForeignAndFreeEntriesAreRefused()
        {
            Check check = new Check();
            SpriteBatchManager one = Check.Batch("One", null, null);
            SpriteBatchManager two = Check.Batch("Two", null, null);
            StaticSprite sprite = Sprite(one);
            SpriteMeshBatched entry = (SpriteMeshBatched)sprite.spriteMesh;
            two.RemoveSprite(entry);
            two.RemoveSprite(sprite);
            check.True(sprite.spriteMesh == entry && sprite.manager == one, "the sprite keeps its entry and manager");
            check.Equal(1, one.ActiveCount(), "the owner still draws it");
            check.Equal(10, two.FreeCount() + two.ActiveCount(), "the other keeps its ten");
            check.Equal(0, two.ActiveCount(), "and draws nothing");
            one.RemoveSprite(one.GetEntry(0));
            check.Equal(10, one.FreeCount() + one.ActiveCount(), "a free entry is not freed twice");
            check.True(one.GetEntry(-1) == null && one.GetEntry(10) == null, "entries outside the slots are null");
            return check.Failures();
        }

        // A removed quad collapses to a point in the next upload; its
        // triangles stay; its colour and UVs are left.
        public static string RemovedQuadCollapses()
        {
            Check check = new Check();
            SpriteBatchManager manager = Check.Batch("Batch", null, null);
            StaticSprite sprite = Sprite(manager);
            sprite.Start();
            manager.UploadChanges();
            Mesh mesh = manager.SharedMesh();
            check.Near(new Vector3(-0.5f, 0.5f, 0f), mesh.vertices[36], "uploaded top-left");
            string triangles = Block(manager, 9);
            manager.RemoveSprite(sprite);
            check.Equal(false, manager.topologyDirty, "a removal rebuilds nothing");
            check.Equal(true, manager.positionsDirty, "it uploads positions");
            manager.UploadChanges();
            for (int k = 0; k < 4; ++k)
                check.Equal(Vector3.zero, mesh.vertices[36 + k], "collapsed vertex " + k);
            check.Equal(triangles, Block(manager, 9), "the triangles stay");
            check.True(manager.Bones()[9] == manager.transform, "the slot's bone is the manager's again");
            return check.Failures();
        }

        // The six indices of slot 0's quad in each winding, written by the re-sort.
        public static string WindingsOfAQuad()
        {
            Check check = new Check();
            SpriteBatchManager manager = Check.Batch("Batch", null, m => m.growBy = 1);
            check.Equal("0, 3, 1, 3, 2, 1", Block(manager, 0), "growth writes CW");
            manager.windingOrder = Winding.CCW;
            check.Equal("0, 3, 1, 3, 2, 1", Block(manager, 0), "growth keeps CW whatever the setting");
            manager.ResortByDrawLayer();
            check.Equal("0, 1, 3, 3, 1, 2", Block(manager, 0), "CCW");
            manager.windingOrder = Winding.CW;
            manager.ResortByDrawLayer();
            check.Equal("0, 3, 1, 3, 2, 1", Block(manager, 0), "CW");
            return check.Failures();
        }

        // Layer 1 draws before layer 2 whatever the order of adding; free
        // slots (layer 0) draw first.
        public static string LowerLayersDrawFirst()
        {
            Check check = new Check();
            SpriteBatchManager manager = Check.Batch("Batch", null, m => m.growBy = 2);
            StaticSprite two = Sprite(manager, s => s.drawLayer = 2);
            StaticSprite one = Sprite(manager, s => s.drawLayer = 1);
            check.Equal("0 1", FirstVertices(manager), "layer 1 (slot 0) before layer 2 (slot 1)");
            two.SetDrawLayer(0);
            check.Equal(0, ((SpriteMeshBatched)two.spriteMesh).drawLayer, "the entry follows");
            check.Equal("1 0", FirstVertices(manager), "re-sorted: layer 0 first");
            check.Equal(true, manager.topologyDirty, "a re-sort rebuilds");
            one.SetDrawLayer(1);
            return check.Failures();
        }

        // Moves on the drawing order of five free entries (slots 0 to 4 drawn
        // in that order); an entry already placed, or absent, moves nothing.
        static readonly object[][] s_Moves =
        {
            new object[] { "top", 1, -1, "0 2 3 4 1" },
            new object[] { "top", 4, -1, "0 1 2 3 4" },
            new object[] { "bottom", 3, -1, "3 0 1 2 4" },
            new object[] { "above", 1, 3, "0 2 3 1 4" },
            new object[] { "above", 3, 1, "0 1 2 3 4" },
            new object[] { "above", 2, 2, "0 1 2 3 4" },
            new object[] { "below", 3, 1, "0 3 1 2 4" },
            new object[] { "below", 1, 3, "0 1 2 3 4" },
            new object[] { "below", 2, -1, "0 1 2 3 4" },
            new object[] { "above", -1, 2, "0 1 2 3 4" },
            new object[] { "top", -1, -1, "0 1 2 3 4" },
            new object[] { "bottom", -1, -1, "0 1 2 3 4" },
        };

        public static string DrawingOrderMoves()
        {
            Check check = new Check();
            SpriteBatchManager other = Check.Batch("Other", null, m => m.growBy = 1);
            foreach (object[] row in s_Moves)
            {
                SpriteBatchManager manager = Check.Batch("Batch", null, m => m.growBy = 5);
                int p = (int)row[1];
                int t = (int)row[2];
                // -1 names an entry of another batch: not in this drawing order.
                SpriteMeshBatched entry = p >= 0 ? manager.GetEntry(p) : other.GetEntry(0);
                SpriteMeshBatched target = t >= 0 ? manager.GetEntry(t) : other.GetEntry(0);
                manager.topologyDirty = false;
                switch ((string)row[0])
                {
                    case "top": manager.BringToTop(entry); break;
                    case "bottom": manager.SendToBottom(entry); break;
                    case "above": manager.PlaceAbove(entry, target); break;
                    default: manager.PlaceBelow(entry, target); break;
                }
                string what = row[0] + " " + p + " " + t;
                check.Equal(row[3], FirstVertices(manager), what);
                for (int k = 0; k < 5; ++k)
                    check.True(manager.DrawOrder()[k].index == manager.Indices()[6 * k] / 4, what + ": list and blocks agree");
                manager.ResortByDrawLayer();
                check.Equal(5, manager.DrawOrder().Count, what + ": a re-sort keeps every entry");
            }
            return check.Failures();
        }

        // Adds, layer changes and moves in a row, then the drawing order (the
        // slots of the quads drawn first to last). Sprite k takes the k-th
        // slot from the top; equal layers keep the order they had; an add
        // re-sorts, undoing earlier moves; a move acts on the order as
        // re-sorted. Operations: "add L", "layer k L", "top k", "bottom k",
        // "above k j", "below k j" (k, j: sprites in order of adding).
        static readonly object[][] s_OrderAfterChanges =
        {
            new object[] { 4, "add 1, add 0, add 1, add 0", "0 2 1 3" },
            new object[] { 4, "add 1, add 0, top 1", "0 1 3 2" },
            new object[] { 4, "add 1, add 0, top 1, add 0", "0 1 2 3" },
            new object[] { 4, "add 1, add 2, below 0 1", "0 1 3 2" },
            new object[] { 4, "add 1, add 2, above 0 1, bottom 0", "3 0 1 2" },
            new object[] { 4, "add 1, add 2, above 0 1, bottom 0, layer 1 0", "0 1 2 3" },
            new object[] { 4, "add 2, add 1, layer 0 0, bottom 1", "2 0 1 3" },
            new object[] { 20, "add 1, add 0, add 1, add 0, add 1, add 0, add 1, add 0, add 1, add 0, " +
                               "add 1, add 0, add 1, add 0, add 1, add 0, add 1, add 0, add 1, add 0",
                           "0 2 4 6 8 10 12 14 16 18 1 3 5 7 9 11 13 15 17 19" },
            new object[] { 20, "add 3, add 3, add 3, layer 1 0, layer 0 0",
                           "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 18 19 17" },
        };

        public static string DrawingOrderAfterChanges()
        {
            Check check = new Check();
            foreach (object[] row in s_OrderAfterChanges)
            {
                SpriteBatchManager manager = Check.Batch("Batch", null, m => m.growBy = (int)row[0]);
                List<StaticSprite> sprites = new List<StaticSprite>();
                foreach (string step in ((string)row[1]).Split(','))
                {
                    string[] word = step.Trim().Split(' ');
                    int a = int.Parse(word[1]);
                    SpriteMeshBatched entry = word[0] == "add" ? null : (SpriteMeshBatched)sprites[a].spriteMesh;
                    SpriteMeshBatched target =
                        word.Length > 2 && word[0] != "layer" ? (SpriteMeshBatched)sprites[int.Parse(word[2])].spriteMesh : null;
                    switch (word[0])
                    {
                        case "add": sprites.Add(Sprite(manager, s => s.drawLayer = a)); break;
                        case "layer": sprites[a].SetDrawLayer(int.Parse(word[2])); break;
                        case "top": manager.BringToTop(entry); break;
                        case "bottom": manager.SendToBottom(entry); break;
                        case "above": manager.PlaceAbove(entry, target); break;
                        default: manager.PlaceBelow(entry, target); break;
                    }
                }
                string what = (string)row[1];
                check.Equal(row[2], FirstVertices(manager), what);
                for (int k = 0; k < manager.DrawOrder().Count; ++k)
                    check.True(manager.DrawOrder()[k].index == manager.Indices()[6 * k] / 4, what + ": list and blocks agree");
                manager.UploadChanges();
                check.Equal(6 * (int)row[0], manager.SharedMesh().triangles.Length, what + ": uploaded");
                check.Equal(manager.Indices()[0], manager.SharedMesh().triangles[0], what + ": the first quad uploaded");
            }
            return check.Failures();
        }

        // Without recalculation on change, position uploads leave the bounds
        // until MarkBoundsDirty (or the periodic refresh) asks.
        public static string BoundsWaitForTheirMark()
        {
            Check check = new Check();
            s_Manager = Check.Batch("Batch", null, m => m.recalcBoundsOnChange = false);
            StaticSprite sprite = Sprite(s_Manager);
            sprite.Start();
            s_Manager.UploadChanges();
            Mesh mesh = s_Manager.SharedMesh();
            check.Near(new Vector3(1f, 1f, 0f), mesh.bounds.size, "a rebuild without recalculation leaves the empty box");
            sprite.SetSize(4f, 2f);
            s_Manager.UploadChanges();
            check.Near(new Vector3(1f, 1f, 0f), mesh.bounds.size, "a position upload leaves the bounds");
            s_Manager.MarkBoundsDirty();
            s_Manager.UploadChanges();
            check.Near(new Vector3(4f, 2f, 0f), mesh.bounds.size, "marked: recalculated");
            sprite.SetSize(6f, 2f);
            s_Manager.StartBoundsRefresh(0.5f);
            check.Equal(0.5f, s_Manager.boundsRefreshPeriod, "the period is kept");
            return check.Failures();
        }

        // After the periodic refresh had time to mark the bounds.
        public static string RefreshedBounds(float width)
        {
            Check check = new Check();
            check.Near(new Vector3(width, 2f, 0f), s_Manager.SharedMesh().bounds.size, "bounds after the refresh");
            return check.Failures();
        }

        public static void StopRefresh()
        {
            s_Manager.StopBoundsRefresh();
            s_Manager.GetEntry(9).sprite.SetSize(8f, 2f);
        }

        // The upload puts what the entries wrote into the mesh: everything,
        // bones included, on a rebuild; then only the channel that changed.
        public static string UploadsReachTheMesh()
        {
            Check check = new Check();
            SpriteBatchManager manager = Check.Batch("Batch", null, m => m.growBy = 2);
            StaticSprite sprite = Sprite(manager, s => s.color = Color.red);
            sprite.Start();
            manager.UploadChanges();
            Mesh mesh = manager.SharedMesh();
            check.Equal(8, mesh.vertexCount, "four vertices a slot");
            check.Equal(12, mesh.triangles.Length, "six indices a slot");
            BoneWeight[] weights = mesh.boneWeights;
            check.Equal(1, weights[4].boneIndex0, "slot 1's bone");
            check.Equal(1f, weights[4].weight0, "weighs 1");
            check.Equal(2, mesh.bindposes.Length, "a bind pose a slot");
            check.Equal(Color.red, mesh.colors[5], "the sprite's colour");
            check.Equal(false, manager.topologyDirty || manager.positionsDirty || manager.colorsDirty, "flags cleared");
            sprite.SetColor(Color.blue);
            check.Equal(true, manager.colorsDirty && !manager.topologyDirty, "a colour raises its flag alone");
            manager.UploadChanges();
            check.Equal(Color.blue, mesh.colors[5], "the colour uploaded alone");
            return check.Failures();
        }

        public static string CreateSpriteAndPixelConversions(Material atlas)
        {
            Check check = new Check();
            SpriteBatchManager manager = Check.Batch("Batch", atlas, null);
            GameObject prefab = Check.Make("Prefab", false);
            Check.Add<StaticSprite>(prefab);
            SpriteRoot made = manager.CreateSprite(prefab, new Vector3(1f, 2f, 0f), Quaternion.identity);
            check.True(made != null && made.spriteMesh == manager.GetEntry(9), "the copy draws in the top slot");
            if (made != null)
            {
                Check.Own(made.gameObject);
                check.Near(new Vector3(1f, 2f, 0f), made.transform.position, "placed");
            }
            GameObject plain = Check.Make("Plain", false);
            check.True(manager.CreateSprite(plain) == null, "a prefab without a sprite gives null");
            foreach (GameObject copy in CopiesNamed("Plain(Clone)"))
                Check.Own(copy);
            check.Equal(new Vector2(0.5f, 0.25f), manager.PixelSizeToUV(32, 16), "pixel size on the 64 x 64 atlas");
            check.Equal(new Vector2(1f, 1f), manager.PixelCoordToUV(63, 0), "the top-right pixel");
            SpriteBatchManager bare = Check.Batch("Bare", null, null);
            check.Equal(Vector2.zero, bare.PixelSizeToUV(32, 16), "no atlas: zero size");
            check.Equal(Vector2.zero, bare.PixelCoordToUV(63, 0), "no atlas: zero coordinate");
            return check.Failures();
        }

        static IEnumerable<GameObject> CopiesNamed(string name)
        {
            foreach (GameObject found in KestromEngine.Object.FindObjectsOfType(typeof(GameObject)))
            {
                if (found.name == name)
                    yield return found;
            }
        }

        // ---- The seeded sequence --------------------------------------------------------

        // The invariants after every step of a seeded run of adds, removes,
        // moves and layer changes on a batch growing by 3.
        public static string InvariantsHoldOverASeededSequence(int seed)
        {
            Check check = new Check();
            System.Random random = new System.Random(seed);
            SpriteBatchManager manager = Check.Batch("Batch", null, m => m.growBy = 3);
            List<StaticSprite> sprites = new List<StaticSprite>();
            // The scripts' enabled flags cannot be read back.
            List<bool> enabled = new List<bool>();
            for (int step = 0; step < 200 && check.Failures().Length == 0; ++step)
            {
                string what = "step " + step + ": ";
                int roll = random.Next(6);
                int pick = sprites.Count > 0 ? random.Next(sprites.Count) : -1;
                StaticSprite some = pick >= 0 ? sprites[pick] : null;
                if (roll == 0 || some == null)
                {
                    sprites.Add(Sprite(manager, s => s.drawLayer = random.Next(4)));
                    enabled.Add(true);
                    what += "add";
                }
                else if (roll == 1)
                {
                    enabled[pick] = !enabled[pick];
                    some.enabled = enabled[pick];
                    what += enabled[pick] ? "enable" : "disable";
                }
                else if (roll == 2)
                {
                    some.SetDrawLayer(random.Next(4));
                    what += "layer";
                }
                else
                {
                    SpriteMeshBatched entry = manager.GetEntry(random.Next(manager.SlotCount()));
                    SpriteMeshBatched target = manager.GetEntry(random.Next(manager.SlotCount()));
                    if (roll == 3)
                        manager.BringToTop(entry);
                    else if (roll == 4)
                        manager.PlaceAbove(entry, target);
                    else
                        manager.PlaceBelow(entry, target);
                    what += "move";
                }
                if (random.Next(4) == 0)
                    manager.UploadChanges();
                CheckInvariants(check, manager, sprites, enabled, what);
            }
            return check.Failures();
        }

        static void CheckInvariants(Check check, SpriteBatchManager manager, List<StaticSprite> sprites, List<bool> enabled,
                                    string what)
        {
            int s = manager.SlotCount();
            check.True(manager.Bones().Length == s && manager.BindPoses().Length == s, what + "S bones and poses");
            check.True(manager.Positions().Length == 4 * s && manager.TexCoords().Length == 4 * s &&
                           manager.VertexColors().Length == 4 * s && manager.Weights().Length == 4 * s,
                       what + "4S per-vertex elements");
            check.Equal(6 * s, manager.Indices().Length, what + "6S indices");
            check.Equal(s, manager.DrawOrder().Count, what + "S drawn entries");
            int[] seen = new int[s];
            foreach (SpriteMeshBatched drawn in manager.DrawOrder())
                ++seen[drawn.index];
            int[] listed = new int[s];
            for (SpriteMeshBatched e = manager.FirstFree(); e != null; e = (SpriteMeshBatched)e.next)
            {
                ++listed[e.index];
                check.True(ReferenceEquals(e.sprite, null), what + "a free entry has no sprite");
            }
            for (SpriteMeshBatched e = manager.FirstActive(); e != null; e = (SpriteMeshBatched)e.next)
            {
                ++listed[e.index];
                check.True(e.sprite != null && ReferenceEquals(e.sprite.spriteMesh, e), what + "an active entry's sprite is its");
            }
            for (int i = 0; i < s; ++i)
            {
                SpriteMeshBatched entry = manager.GetEntry(i);
                check.True(seen[i] == 1, what + "slot " + i + " drawn once");
                check.True(listed[i] == 1, what + "slot " + i + " in one list");
                check.True(entry.index == i && entry.vertexIndices[0] == 4 * i && entry.vertexIndices[3] == 4 * i + 3,
                           what + "slot " + i + " owns its vertices");
                for (int k = 0; k < 4; ++k)
                {
                    BoneWeight weight = manager.Weights()[4 * i + k];
                    check.True(weight.boneIndex0 == i && weight.weight0 == 1f, what + "vertex " + (4 * i + k) + " on bone i");
                }
            }
            for (int i = 0; i < sprites.Count; ++i)
            {
                StaticSprite sprite = sprites[i];
                SpriteMeshBatched entry = sprite.spriteMesh as SpriteMeshBatched;
                check.Equal(enabled[i], entry != null, what + sprite.name + " has an entry exactly while enabled");
                if (entry != null)
                    check.True(manager.Bones()[entry.index] == sprite.transform, what + sprite.name + "'s bone");
            }
        }
    }
}

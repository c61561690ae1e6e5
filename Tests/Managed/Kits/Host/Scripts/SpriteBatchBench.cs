using KestromEngine;

namespace UIKitTests
{
    // Two scenes of the same static sprites for the batch benchmark: one set
    // drawn by a batch manager, one drawing through meshes of their own, each
    // in a 40 x 25 grid of 0.04-unit quads over [-1, 1]^2. A frame's changes
    // move ten sprites, recolour one and move one's image to another cell.
    public static class SpriteBatchBench
    {
        static SpriteBatchManager s_Manager;
        static StaticSprite[] s_Batched;
        static StaticSprite[] s_Own;
        static Transform[] s_BatchedPlaces;
        static Transform[] s_OwnPlaces;
        static int s_Frame;

        public static string SetUp(Material material, int count)
        {
            s_Manager = Check.Batch("Bench Batch", material, m => m.growBy = count);
            s_Batched = Grid("Batched", count, s =>
            {
                s.managed = true;
                s.manager = s_Manager;
            });
            s_Own = Grid("Own", count, s => Check.Add<MeshRenderer>(s.gameObject).sharedMaterial = material);
            s_BatchedPlaces = Places(s_Batched);
            s_OwnPlaces = Places(s_Own);
            Check check = new Check();
            check.Equal(count, s_Manager.ActiveCount(), "every batched sprite has an entry");
            return check.Failures();
        }

        static StaticSprite[] Grid(string name, int count, System.Action<StaticSprite> settings)
        {
            StaticSprite[] grid = new StaticSprite[count];
            for (int i = 0; i < count; ++i)
            {
                Vector3 place = new Vector3(-0.975f + 0.05f * (i % 40), -0.96f + 0.08f * (i / 40 % 25), 0f);
                int cell = i % 4;
                grid[i] = Check.Sprite<StaticSprite>(name, 0.04f, 0.04f, s =>
                {
                    s.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
                    s.imageCorner = new Vector2(16 * cell, 63);
                    s.imageSize = new Vector2(16, 64);
                    s.transform.position = place;
                    settings(s);
                });
            }
            return grid;
        }

        static Transform[] Places(StaticSprite[] sprites)
        {
            Transform[] places = new Transform[sprites.Length];
            for (int i = 0; i < sprites.Length; ++i)
                places[i] = sprites[i].transform;
            return places;
        }

        public static int BatchObject()
        {
            return s_Manager.gameObject.GetInstanceID();
        }

        public static int[] OwnObjects()
        {
            int[] ids = new int[s_Own.Length];
            for (int i = 0; i < ids.Length; ++i)
                ids[i] = s_Own[i].gameObject.GetInstanceID();
            return ids;
        }

        public static void BatchedChanges()
        {
            Changes(s_Batched, s_BatchedPlaces);
        }

        public static void OwnChanges()
        {
            Changes(s_Own, s_OwnPlaces);
        }

        // Ten sprites nudged back and forth, one recoloured, one re-cut.
        static void Changes(StaticSprite[] sprites, Transform[] places)
        {
            ++s_Frame;
            Vector3 nudge = new Vector3((s_Frame & 1) == 0 ? 0.01f : -0.01f, 0f, 0f);
            for (int i = 0; i < 10; ++i)
                places[(37 * i) % places.Length].position += nudge;
            sprites[s_Frame % sprites.Length].SetColor((s_Frame & 1) == 0 ? Color.white : Color.yellow);
            sprites[(s_Frame + 1) % sprites.Length].SetImageCorner(16 * (s_Frame & 3), 63);
        }

        // Sprites added to managers of their own, perManager to each, made
        // once: each round adds all of them on draw layers 0 to 3, reads the
        // drawing order once, then frees them and destroys its managers.
        // True when every manager drew what it was given in layer order.
        static StaticSprite[] s_Loose = new StaticSprite[0];

        public static bool AddSprites(int count, int perManager)
        {
            if (s_Loose.Length < count)
                s_Loose = Grid("Loose", count, s => s.managed = true);
            bool sorted = true;
            for (int first = 0; first < count; first += perManager)
            {
                int end = System.Math.Min(count, first + perManager);
                GameObject owner = new GameObject("Adds Batch");
                owner.active = false;
                owner.AddComponent(typeof(SkinnedMeshRenderer));
                SpriteBatchManager manager = (SpriteBatchManager)owner.AddComponent(typeof(SpriteBatchManager));
                manager.growBy = end - first;
                owner.active = true;
                for (int i = first; i < end; ++i)
                {
                    s_Loose[i].drawLayer = i % 4;
                    manager.AddSprite(s_Loose[i]);
                }
                sorted &= InLayerOrder(manager.DrawOrder()) && manager.ActiveCount() == end - first;
                for (int i = first; i < end; ++i)
                    manager.RemoveSprite(s_Loose[i]);
                Object.DestroyImmediate(manager.SharedMesh());
                Object.DestroyImmediate(owner);
            }
            return sorted;
        }

        static bool InLayerOrder(System.Collections.Generic.List<SpriteMeshBatched> order)
        {
            for (int k = 1; k < order.Count; ++k)
            {
                if (order[k - 1].drawLayer > order[k].drawLayer)
                    return false;
            }
            return true;
        }

        // One managed object, to show that the allocation count sees it.
        public static object AllocateOne()
        {
            return new object();
        }
    }
}

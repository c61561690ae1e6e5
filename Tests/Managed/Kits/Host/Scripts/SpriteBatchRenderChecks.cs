using KestromEngine;

namespace UIKitTests
{
    // A batch of 100 static sprites drawn on Mesa through the batch's skinned
    // renderer: 0.1 x 0.1 quads in a 10 x 10 grid of 0.2 spacing over
    // [-1, 1]^2, sprite (c, r) showing cell (c + r) % 4 of the four-cell
    // strip (red, green, blue, white). Set-up runs before the first frame;
    // the driver steps frames, skins and draws between the other calls.
    public static class SpriteBatchRenderChecks
    {
        static SpriteBatchManager s_Manager;
        static StaticSprite[] s_Grid;
        static Vector3[] s_Uploaded;

        public static string SetUpGrid(Material strip)
        {
            s_Manager = Check.Batch("Batch", strip, m =>
            {
                m.growBy = 100;
                m.keepAcrossLevels = true;
            });
            s_Grid = MakeGrid("Cell", 0);
            Check check = new Check();
            check.Equal(0, s_Manager.FreeCount(), "the hundred sprites fill the hundred slots");
            return check.Failures();
        }

        static StaticSprite[] MakeGrid(string prefix, int cellShift)
        {
            StaticSprite[] grid = new StaticSprite[100];
            for (int r = 0; r < 10; ++r)
            {
                for (int c = 0; c < 10; ++c)
                {
                    int cell = (c + r + cellShift) % 4;
                    Vector3 place = new Vector3(-0.9f + 0.2f * c, -0.9f + 0.2f * r, 0f);
                    grid[10 * r + c] = Check.Managed<StaticSprite>(prefix + " " + c + "," + r, s_Manager, 0.1f, s =>
                    {
                        s.imageCorner = new Vector2(16 * cell, 63);
                        s.imageSize = new Vector2(16, 64);
                        s.transform.position = place;
                    });
                }
            }
            return grid;
        }

        public static int DrawnObject()
        {
            return s_Manager.gameObject.GetInstanceID();
        }

        // Sprite (0, 0) moves right by half a cell: its bone moves, no vertex.
        public static void MoveOne()
        {
            s_Uploaded = s_Manager.SharedMesh().vertices;
            s_Grid[0].transform.position += new Vector3(0.1f, 0f, 0f);
        }

        public static string VerticesUnchanged()
        {
            Check check = new Check();
            Vector3[] now = s_Manager.SharedMesh().vertices;
            check.Equal(s_Uploaded.Length, now.Length, "vertex count");
            for (int i = 0; i < now.Length && i < s_Uploaded.Length; ++i)
                check.True(now[i] == s_Uploaded[i], "vertex " + i + " unchanged");
            return check.Failures();
        }

        // Sprite (9, 9) hidden, sprite (9, 0) disabled (removed from the batch).
        public static void HideOneRemoveOne()
        {
            s_Grid[99].Hide(true);
            s_Grid[9].enabled = false;
        }

        // Sprite (4, 5) moved onto sprite (5, 5), each on the layer given.
        public static void Overlap(int movedLayer, int stillLayer)
        {
            s_Grid[55].SetDrawLayer(stillLayer);
            s_Grid[54].SetDrawLayer(movedLayer);
            s_Grid[54].transform.position = s_Grid[55].transform.position;
        }

        // The level's sprites go as a level load destroys them; the next
        // level's grid (cells shifted by one) draws through the kept manager.
        public static string NextLevel()
        {
            Check check = new Check();
            foreach (StaticSprite sprite in s_Grid)
                Object.DestroyImmediate(sprite.gameObject);
            check.Equal(100, s_Manager.FreeCount(), "the destroyed sprites freed their slots");
            s_Grid = MakeGrid("Next", 1);
            check.Equal(100, s_Manager.SlotCount(), "the new sprites reuse them");
            return check.Failures();
        }
    }
}

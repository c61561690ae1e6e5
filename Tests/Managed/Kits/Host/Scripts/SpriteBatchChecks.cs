using System;
using KestromEngine;
using Anchor = SpriteRoot.AnchorPosition;

namespace UIKitTests
{
    // Managed sprites in a batch manager. Set-up queues both sprites with a
    // manager that has not woken, then wakes it; the other checks run after
    // the driver stepped a frame (the sprites' Start).
    public static class SpriteBatchChecks
    {
        static readonly Rect s_Frame = new Rect(0.25f, 0.5f, 0.5f, 0.25f);
        static SpriteBatchManager s_Manager;
        static TestSprite s_Red;
        static TestSprite s_Blue;

        public static string SetUpBatch()
        {
            Check check = new Check();
            s_Manager = Check.Batch("Batch", null, null, false);
            Action<TestSprite> managed = s =>
            {
                s.managed = true;
                s.manager = s_Manager;
                s.anchor = Anchor.MiddleCenter;
            };
            s_Red = Check.Sprite("Red", 2f, 2f, s => { managed(s); s.color = Color.red; s.drawLayer = 5; });
            s_Blue = Check.Sprite("Blue", 4f, 2f, s => { managed(s); s.color = Color.blue; s.drawLayer = 1; });
            check.True(s_Red.spriteMesh == null && s_Blue.spriteMesh == null, "before start-up the sprites wait");
            check.Equal(0, s_Red.GetVertices().Length, "a waiting sprite has no vertices");
            s_Red.SetDrawLayer(5);
            check.Equal(5, s_Red.drawLayer, "a waiting sprite stores its draw layer");
            s_Manager.gameObject.active = true;
            return check.Failures();
        }

        // The drawing position of the quad whose first vertex is given.
        static int QuadPosition(int firstVertex)
        {
            int[] indices = s_Manager.Indices();
            for (int at = 0; at < indices.Length; at += 6)
            {
                if (indices[at] == firstVertex)
                    return at / 6;
            }
            return -1;
        }

        static void ClearFlags()
        {
            s_Manager.positionsDirty = s_Manager.texCoordsDirty = s_Manager.colorsDirty = false;
        }

        static string Flags()
        {
            return (s_Manager.positionsDirty ? "positions " : "") + (s_Manager.texCoordsDirty ? "uvs " : "") +
                   (s_Manager.colorsDirty ? "colors" : "");
        }

        // Slots are taken from the top down as the manager grows by ten; each
        // entry writes its own twelve slots of the shared arrays.
        public static string EntriesWriteTheirTwelveSlots()
        {
            Check check = new Check();
            SpriteMeshBatched red = s_Red.spriteMesh as SpriteMeshBatched;
            SpriteMeshBatched blue = s_Blue.spriteMesh as SpriteMeshBatched;
            check.True(red != null && blue != null, "both sprites have entries after start-up");
            if (red == null || blue == null)
                return check.Failures();
            check.Equal(9, red.index, "the first queued sprite takes the last slot");
            check.Equal(8, blue.index, "the next one the slot below");
            check.Equal(true, s_Red.registeredWithManager, "registered");
            check.True(s_Red.manager == s_Manager, "the entry brings its manager");
            check.True(s_Manager.AddSprite(s_Red) == red, "adding again gives the same entry");
            check.Equal(10, s_Manager.SlotCount(), "and no second slot");

            s_Red.SetUVs(s_Frame);
            Vector3[] positions = s_Manager.Positions();
            Vector2[] uvs = s_Manager.TexCoords();
            Color[] colors = s_Manager.VertexColors();
            for (int k = 0; k < 4; ++k)
            {
                check.Equal(red.vertices[k], positions[36 + k], "red vertex " + k);
                check.Equal(red.uvs[k], uvs[36 + k], "red uv " + k);
                check.Equal(Color.red, colors[36 + k], "red colour " + k);
                check.Equal(Color.blue, colors[32 + k], "blue colour " + k);
                check.Equal(Vector3.zero, positions[k], "slot 0 untouched, vertex " + k);
            }
            check.Near(new Vector3(-1f, 1f, 0f), positions[36], "red top-left");
            check.Near(new Vector3(2f, -1f, 0f), positions[34], "blue bottom-right");

            // Lower layers draw first: blue (layer 1) before red (layer 5),
            // free slots (layer 0) before both.
            check.True(QuadPosition(32) < QuadPosition(36), "blue draws before red");
            check.Equal(9, QuadPosition(36), "red draws last, after the eight free quads and blue");
            s_Blue.SetDrawLayer(9);
            check.Equal(9, blue.drawLayer, "the entry takes the new layer");
            check.True(QuadPosition(36) < QuadPosition(32), "red draws before blue after the re-sort");

            ClearFlags();
            s_Red.SetSize(3f, 3f);
            check.Equal("positions ", Flags(), "a size change raises one flag");
            ClearFlags();
            s_Red.SetColor(new Color(0f, 1f, 0f, 1f));
            check.Equal("colors", Flags(), "a colour change raises one flag");
            ClearFlags();
            s_Red.SetUVs(new Rect(0f, 0f, 1f, 1f));
            check.Equal("uvs ", Flags(), "a UV change raises one flag");
            return check.Failures();
        }

        // Hidden: the quad collapses and ignores size changes; UVs and colours
        // still land. Shown: rebuilt from the size.
        public static string HideCollapsesAndShowRestores()
        {
            Check check = new Check();
            Vector3[] positions = s_Manager.Positions();
            s_Red.Hide(true);
            for (int k = 0; k < 4; ++k)
                check.Equal(Vector3.zero, positions[36 + k], "hidden vertex " + k);
            s_Red.SetSize(6f, 6f);
            check.Equal(Vector3.zero, positions[36], "a hidden quad ignores size changes");
            s_Red.SetColor(Color.yellow);
            check.Equal(Color.yellow, s_Manager.VertexColors()[37], "a hidden quad takes colours");
            s_Red.SetUVs(s_Frame);
            check.Equal(new Vector2(s_Frame.x, s_Frame.y), s_Manager.TexCoords()[37], "a hidden quad takes UVs");
            s_Red.Hide(false);
            check.Near(new Vector3(-3f, 3f, 0f), positions[36], "shown: the quad of the size set while hidden");
            check.Equal(false, s_Red.spriteMesh.IsHidden(), "shown");
            return check.Failures();
        }

        // Disabled, made unmanaged, enabled: the sprite draws through its own
        // mesh alone, not also through the batch it left.
        public static string DisableUnmanageEnableDrawsOnce()
        {
            Check check = new Check();
            s_Blue.enabled = false;
            check.True(s_Blue.spriteMesh == null, "disabling leaves the batch");
            check.True(s_Blue.manager == null && !s_Blue.registeredWithManager, "the manager clears the sprite's fields");
            check.Equal(Vector3.zero, s_Manager.Positions()[32], "the freed quad collapses");
            s_Blue.SetManaged(false);
            s_Blue.enabled = true;
            check.True(s_Blue.spriteMesh is SpriteMeshData, "enabled again: its own mesh");
            check.Equal(false, s_Blue.registeredWithManager, "not registered again");
            check.True(s_Manager.GetEntry(8).sprite == null, "its old entry stays free");

            // Still managed, disabling and enabling rejoins the batch.
            s_Red.enabled = false;
            s_Red.enabled = true;
            check.True(s_Red.spriteMesh is SpriteMeshBatched && s_Red.registeredWithManager, "a managed sprite rejoins");
            check.Equal(9, ((SpriteMeshBatched)s_Red.spriteMesh).index, "in the slot freed last");
            return check.Failures();
        }

        // The per-change work of a batched sprite allocates nothing managed.
        public static string ChangesAllocateNothing()
        {
            Check check = new Check();
            Rect frame = s_Frame;
            Color tint = Color.white;
            s_Red.SetSize(1f, 1f);
            s_Red.SetColor(tint);
            s_Red.SetUVs(frame);
            long before = GC.GetTotalMemory(false);
            for (int i = 0; i < 1000; ++i)
            {
                s_Red.SetSize(1f + i, 2f);
                tint.g = i / 1000f;
                s_Red.SetColor(tint);
                frame.x = i / 4000f;
                s_Red.SetUVs(frame);
            }
            long grown = GC.GetTotalMemory(false) - before;
            check.True(grown >= 0 && grown < 1024, "1,000 changes allocated " + grown + " bytes");
            return check.Failures();
        }
    }
}

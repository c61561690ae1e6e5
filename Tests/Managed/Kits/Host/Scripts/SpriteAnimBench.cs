using System;
using KestromEngine;

namespace UIKitTests
{
    // Batched state sprites animating at 15 fps, stepped by the pump's pass,
    // and the baseline of the same work over plain structs: the accumulation,
    // the frame choice and the four UV writes into a flat array. Shared by
    // the benchmark and the allocation check.
    public static class SpriteAnimBench
    {
        const float PassSeconds = 1f / 60f;
        const int PassesPerRun = 60;
        const int FramesPerClip = 8;

        struct PlainSprite
        {
            public float elapsed;
            public int frame;
            public int uvBase;
        }

        static PlainSprite[] s_Plain;
        static Rect[] s_PlainFrames;
        static Vector2[] s_PlainUVs;
        static bool s_PlainDirty;

        // count sprites of a batch manager, playing; their entries come at
        // their Awake, their quads at their Start (the next frame).
        public static string SetUp(int count)
        {
            SpriteBatchManager manager = Check.Batch("Batch", null, m => m.growBy = count);
            TextureAnimDef state = AnimKit.State("Cycle", FramesPerClip, 15f, -1);
            for (int i = 0; i < count; ++i)
            {
                GameObject owner = Check.Make("Animated", false);
                StateSprite sprite = Check.Add<StateSprite>(owner);
                sprite.managed = true;
                sprite.manager = manager;
                sprite.width = 1f;
                sprite.height = 1f;
                sprite.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
                sprite.stateDefs = new[] { state };
                owner.active = true;
                sprite.PlayAnimByIndex(0);
            }
            SetUpPlain(count);
            return "";
        }

        public static string BatchedAndPlaying(int count)
        {
            Check check = new Check();
            int batched = 0;
            foreach (StateSprite sprite in KestromEngine.Object.FindObjectsOfType(typeof(StateSprite)))
            {
                if (sprite.spriteMesh is SpriteMeshBatched && sprite.IsAnimating())
                    ++batched;
            }
            check.Equal(count, batched, "batched animating sprites");
            return check.Failures();
        }

        // Sixty passes of 1/60 s: a quarter of them show a new frame.
        public static void Passes()
        {
            for (int pass = 0; pass < PassesPerRun; ++pass)
                SpriteAnimPump.AdvanceAll(PassSeconds);
        }

        // After a warm-up run, for the check and the benchmark's counter.
        public static long AllocatedOverPasses()
        {
            Passes();
            long before = GC.GetTotalMemory(false);
            Passes();
            return GC.GetTotalMemory(false) - before;
        }

        public static string SixtyPassesAllocateNothing()
        {
            Check check = new Check();
            long grown = AllocatedOverPasses();
            check.True(grown >= 0 && grown < 1024, "60 passes allocated " + grown + " bytes");
            return check.Failures();
        }

        static void SetUpPlain(int count)
        {
            s_Plain = new PlainSprite[count];
            s_PlainUVs = new Vector2[count * 4];
            s_PlainFrames = new Rect[FramesPerClip];
            for (int k = 0; k < FramesPerClip; ++k)
                s_PlainFrames[k] = new Rect(0.25f * k, 0f, 0.25f, 1f);
            for (int i = 0; i < count; ++i)
                s_Plain[i].uvBase = i * 4;
        }

        public static void PlainPasses()
        {
            const float secondsPerFrame = 1f / 15f;
            PlainSprite[] plain = s_Plain;
            for (int pass = 0; pass < PassesPerRun; ++pass)
            {
                for (int i = 0; i < plain.Length; ++i)
                {
                    plain[i].elapsed += PassSeconds;
                    int due = (int)(plain[i].elapsed / secondsPerFrame);
                    if (due < 1)
                        continue;
                    plain[i].elapsed -= due * secondsPerFrame;
                    plain[i].frame = (plain[i].frame + due) % FramesPerClip;
                    Rect uvs = s_PlainFrames[plain[i].frame];
                    int at = plain[i].uvBase;
                    s_PlainUVs[at] = new Vector2(uvs.xMin, uvs.yMax);
                    s_PlainUVs[at + 1] = new Vector2(uvs.xMin, uvs.yMin);
                    s_PlainUVs[at + 2] = new Vector2(uvs.xMax, uvs.yMin);
                    s_PlainUVs[at + 3] = new Vector2(uvs.xMax, uvs.yMax);
                    s_PlainDirty = true;
                }
            }
        }

        public static bool PlainWrote()
        {
            return s_PlainDirty;
        }
    }
}

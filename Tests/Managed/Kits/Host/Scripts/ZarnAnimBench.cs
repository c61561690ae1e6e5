using System;
using KestromEngine;

namespace UIKitTests
{
    // Batched sprites whose colours the kit's animations drive (QuadInOut,
    // ping-ponging for ever), passed by the manager's StepRunning, and the
    // baseline of the same easing over plain structs: each channel eased, the
    // four vertex colours written to a flat array. Shared by the benchmark
    // and the allocation check.
    public static class ZarnAnimBench
    {
        const float PassSeconds = 1f / 60f;
        const int PassesPerRun = 60;
        const float Duration = 2f;

        struct PlainTint
        {
            public Color start;
            public Color delta;
            public float elapsed;
            public float direction;
        }

        static PlainTint[] s_Plain;
        static Color[] s_PlainColors;
        static SpriteRoot s_Last;
        static SpriteBatchManager s_Manager;

        // count managed sprites of one batch, each with its colour animation
        // running; their entries come at their Awake, their quads at their
        // Start (the next frame).
        public static string SetUp(int count)
        {
            SpriteBatchManager manager = Check.Batch("Tint Batch", null, m => m.growBy = count);
            for (int i = 0; i < count; ++i)
            {
                StaticSprite sprite = Check.Managed<StaticSprite>("Tinted", manager, 0.04f, null);
                s_Last = sprite;
                Color target = new Color(i % 2, (i / 2) % 2, 0.5f, 1f);
                SpriteColorAnimation.Do(sprite, ZarnAnimation.KindB.To, target,
                                        ZarnAnimation.GetInterpolator(ZarnAnimation.KindC.QuadInOut), -Duration, 0f,
                                        null, null);
            }
            s_Plain = new PlainTint[count];
            s_PlainColors = new Color[4 * count];
            for (int i = 0; i < count; ++i)
            {
                s_Plain[i].start = Color.white;
                s_Plain[i].delta = new Color(i % 2 - 1f, (i / 2) % 2 - 1f, -0.5f, 0f);
                s_Plain[i].direction = 1f;
            }
            s_Manager = manager;
            return "";
        }

        // Once the sprites have started.
        public static string BatchedAndTinting(int count)
        {
            Check check = new Check();
            check.Equal(count, s_Manager.ActiveCount(), "every sprite batched");
            check.Equal(count, ZarnAnimManager.Instance.Count, "every animation running");
            return check.Failures();
        }

        public static void Passes()
        {
            for (int pass = 0; pass < PassesPerRun; ++pass)
                ZarnAnimManager.StepRunning(PassSeconds);
        }

        public static void PlainPasses()
        {
            PlainTint[] plain = s_Plain;
            Color[] colors = s_PlainColors;
            for (int pass = 0; pass < PassesPerRun; ++pass)
            {
                for (int i = 0; i < plain.Length; ++i)
                {
                    float t = plain[i].elapsed + PassSeconds * plain[i].direction;
                    if (t >= Duration || t < 0f)
                        plain[i].direction = -plain[i].direction;
                    plain[i].elapsed = t;
                    Color from = plain[i].start, change = plain[i].delta;
                    Color eased = new Color(ZarnAnimation.QuadInOut(t, from.r, change.r, Duration),
                                            ZarnAnimation.QuadInOut(t, from.g, change.g, Duration),
                                            ZarnAnimation.QuadInOut(t, from.b, change.b, Duration),
                                            ZarnAnimation.QuadInOut(t, from.a, change.a, Duration));
                    int at = 4 * i;
                    colors[at] = eased;
                    colors[at + 1] = eased;
                    colors[at + 2] = eased;
                    colors[at + 3] = eased;
                }
            }
        }

        // After a warm-up run, for the check and the benchmark's counter.
        public static long AllocatedOverPasses()
        {
            Passes();
            long before = GC.GetTotalMemory(false);
            Passes();
            return GC.GetTotalMemory(false) - before;
        }

        public static string PassesAllocateNothingAndTint()
        {
            Check check = new Check();
            long grown = AllocatedOverPasses();
            check.True(grown >= 0 && grown < 1024, "60 passes allocated " + grown + " bytes");
            SpriteMeshBatched entry = (SpriteMeshBatched)s_Last.spriteMesh;
            Color shown = entry.manager.VertexColors()[entry.colorIndices[0]];
            check.Equal(s_Last.color, shown, "the batch shows the animated colour");
            check.True(!s_Last.color.Equals(Color.white), "a colour on its way: " + s_Last.color);
            return check.Failures();
        }
    }
}

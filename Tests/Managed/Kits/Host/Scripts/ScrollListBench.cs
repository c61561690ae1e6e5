using System;
using KestromEngine;

namespace UIKitTests
{
    // A list of 100 batched list buttons 2 wide behind a window 5 wide,
    // coasting: each frame a throw of fixed speed from a position that walks
    // the row, so items cross the window's edges, are clipped, shown and
    // hidden. The baseline places 100 plain game objects the same way by
    // hand: each at its row place, active inside the window. Shared by the
    // benchmark and the allocation check.
    public static class ScrollListBench
    {
        const float FrameSeconds = 1f / 60f;
        const float ItemWidth = 2f;
        const float WindowWidth = 5f;
        const float Throw = 0.004f;

        static ScrollList s_List;
        static Transform[] s_Placed;
        static float s_Position;

        public static string SetUp(int count)
        {
            SpriteBatchManager batch = Check.Batch("Batch", null, m => m.growBy = count);
            s_List = Check.Add<ScrollList>(Check.Make("List", true));
            s_List.windowSize = new Vector2(WindowWidth, 3f);
            for (int i = 0; i < count; ++i)
            {
                s_List.AddItem(Check.Managed<ListButton>("Item " + i, batch, ItemWidth, item =>
                    item.stateAnims = new[] { AnimKit.State("Normal", 1), AnimKit.State("Over", 1),
                                              AnimKit.State("Active", 1), AnimKit.State("Disabled", 1) }));
            }
            s_Placed = new Transform[count];
            for (int i = 0; i < count; ++i)
                s_Placed[i] = Check.Make("Placed " + i, true).transform;
            s_Position = 0f;
            return "";
        }

        // One coasting frame of the list.
        public static void CoastFrame()
        {
            s_Position = s_Position >= 0.95f ? 0.05f : s_Position + Throw;
            s_List.scrollFraction = s_Position;
            s_List.speed = Throw;
            s_List.isScrolling = true;
            s_List.released = true;
            s_List.lastTime = KitServices.RealTime() - FrameSeconds;
            s_List.Update();
        }

        public static void CoastFrames(int frames)
        {
            for (int i = 0; i < frames; ++i)
                CoastFrame();
        }

        // The same walk placed by hand: every object at its row place, active
        // only inside the window.
        public static void PlaceByHand()
        {
            s_Position = s_Position >= 0.95f ? 0.05f : s_Position + Throw;
            float play = s_Placed.Length * ItemWidth - WindowWidth;
            float offset = -WindowWidth * 0.5f + ItemWidth * 0.5f - s_Position * play;
            for (int i = 0; i < s_Placed.Length; ++i)
            {
                float x = offset + i * ItemWidth;
                Transform placed = s_Placed[i];
                placed.localPosition = new Vector3(x, 0f, 0f);
                bool inside = x + ItemWidth * 0.5f > -WindowWidth * 0.5f && x - ItemWidth * 0.5f < WindowWidth * 0.5f;
                GameObject owner = placed.gameObject;
                if (owner.active != inside)
                    owner.active = inside;
            }
        }

        // The list coasted and kept some items in its window.
        public static string Coasting()
        {
            Check check = new Check();
            CoastFrames(10);
            check.True(s_List.visibleItems.Count >= 3 && s_List.visibleItems.Count <= 4,
                       "3 or 4 items in the window: " + s_List.visibleItems.Count);
            check.True(s_List.isScrolling, "still coasting");
            return check.Failures();
        }
    }
}

using KestromEngine;

namespace UIKitTests
{
    // A control that handles nothing itself, for the input benchmark.
    public class BenchControl : SpriteControlBase
    {
        public TextureAnimDef[] stateDefs = new TextureAnimDef[0];

        public override TextureAnimDef[] States
        {
            get { return stateDefs; }
            set { stateDefs = value; }
        }

        public override ZarnTransitionList[] Transitions
        {
            get { return null; }
            set { }
        }
    }

    // The input benchmark's scene: two cameras at the origin looking along
    // +z over a 10 x 5 grid of 50 controls (trigger boxes) at depth 5, a
    // touch input manager seeing through both, and the five screen points on
    // the first five controls that the benchmark's touches drag around.
    public static class UIInputBench
    {
        const int Touches = 5;
        static UIInputManager s_Manager;
        static Ray[] s_Rays;
        // Where the baseline's last ray cast landed.
        public static RaycastHit lastHit;

        public static string SetUp()
        {
            Check check = new Check();
            Camera first = Check.Add<Camera>(Check.Make("First Camera", true));
            Camera second = Check.Add<Camera>(Check.Make("Second Camera", true));
            first.orthographicSize = 5f;
            second.orthographicSize = 5f;
            for (int i = 0; i < 50; ++i)
            {
                Vector3 place = new Vector3(-4.5f + i % 10, -2f + i / 10, 5f);
                ControlKit.Control<BenchControl>("Control " + i, place, 0.9f);
            }
            s_Manager = ControlKit.Manager(INPUT_MODE.TOUCH_ONLY, first, second);
            s_Manager.Start();
            s_Rays = new Ray[Touches];
            for (int k = 0; k < Touches; ++k)
                s_Rays[k] = first.ScreenPointToRay(first.WorldToScreenPoint(new Vector3(-4.5f + k, -2f, 5f)));
            check.Equal(5, s_Manager.pointerCount, "five touch slots");
            return check.Failures();
        }

        // The touches' screen points in pixels (x, y pairs, origin bottom left).
        public static float[] TouchPoints()
        {
            Camera camera = s_Manager.cameras[0].camera;
            float[] points = new float[2 * Touches];
            for (int k = 0; k < Touches; ++k)
            {
                Vector3 point = camera.WorldToScreenPoint(new Vector3(-4.5f + k, -2f, 5f));
                points[2 * k] = point.x;
                points[2 * k + 1] = point.y;
            }
            return points;
        }

        public static void Frame()
        {
            s_Manager.Update();
        }

        // As many ray casts as the frame's delivery makes: one per touch
        // (the second camera is skipped for the slots the first claimed).
        public static void Raycasts()
        {
            for (int k = 0; k < Touches; ++k)
                Physics.Raycast(s_Rays[k], out lastHit, float.PositiveInfinity, -1);
        }

        // Every touch owned by the control it was pressed on.
        public static string ExpectTargets()
        {
            Check check = new Check();
            for (int k = 0; k < Touches; ++k)
                check.True(s_Manager.pointers[0, k].target != null, "touch " + k + " has a target");
            return check.Failures();
        }

        public static void AllocateOne()
        {
            s_Rays = (Ray[])s_Rays.Clone();
        }

        // ---- Listeners --------------------------------------------------------------------

        class BenchListener
        {
            public void Hear(POINTER_INFO ptr)
            {
            }
        }

        static PointerHandler[] s_Listeners = new PointerHandler[0];

        // count listeners of their own (each bound to an object of its own),
        // added and removed oldest first, as owners enabled in turn leave in
        // turn: all listed together, or one at a time. True when the lists
        // end empty.
        public static bool AddAndRemoveListeners(int count, bool together)
        {
            if (s_Listeners.Length < count)
            {
                s_Listeners = new PointerHandler[count];
                for (int i = 0; i < count; ++i)
                    s_Listeners[i] = new BenchListener().Hear;
            }
            for (int i = 0; i < count; ++i)
            {
                s_Manager.AddPointerListener(s_Listeners[i]);
                if (!together)
                    s_Manager.RemovePointerListener(s_Listeners[i]);
            }
            if (together)
            {
                for (int i = 0; i < count; ++i)
                    s_Manager.RemovePointerListener(s_Listeners[i]);
            }
            return s_Manager.pointerListeners.Count == 0;
        }
    }

    // Radio buttons (the non-sprite kind, off) under one parent, made once
    // and disabled: a round enables them, each joining the parent's group,
    // then disables them in the same order, each leaving it. Together, the
    // group holds them all; one at a time, never more than one.
    public static class RadioGroupBench
    {
        static ObjectRadioButton[] s_Radios = new ObjectRadioButton[0];

        public static bool JoinAndLeave(int count, bool together)
        {
            if (s_Radios.Length < count)
                s_Radios = MakeRadios(count);
            int most = 0;
            for (int i = 0; i < count; ++i)
            {
                s_Radios[i].enabled = true;
                most = System.Math.Max(most, s_Radios[i].group.members.Count);
                if (!together)
                    s_Radios[i].enabled = false;
            }
            if (together)
            {
                for (int i = 0; i < count; ++i)
                    s_Radios[i].enabled = false;
            }
            return most == (together ? count : 1) && s_Radios[0].group == null;
        }

        // The radios of one group enabled, then each turned on in order (each
        // turning the others off), then disabled again: true when only the
        // last was left on.
        public static bool TurnEachOn(int count)
        {
            if (s_Radios.Length < count)
                s_Radios = MakeRadios(count);
            return TurnEachOf(s_Radios, count, radio => ((ObjectRadioButton)radio).isOn,
                              radio => ((ObjectRadioButton)radio).isOn = false);
        }

        // The same with sprite radios, started (each with its collider),
        // all in one place as a menu's stacked tabs are.
        static GroupedStateControl[] s_SpriteRadios = new GroupedStateControl[0];

        public static bool TurnEachSpriteOn(int count)
        {
            if (s_SpriteRadios.Length < count)
                s_SpriteRadios = MakeSpriteRadios(count);
            return TurnEachOf(s_SpriteRadios, count, radio => ((GroupedStateControl)radio).isOn,
                              radio => ((GroupedStateControl)radio).isOn = false);
        }

        static bool TurnEachOf(MonoBehaviour[] radios, int count, System.Func<MonoBehaviour, bool> isOn,
                               System.Action<MonoBehaviour> clear)
        {
            for (int i = 0; i < count; ++i)
                radios[i].enabled = true;
            for (int i = 0; i < count; ++i)
                ((IGroupedControl)radios[i]).SetOn(true);
            bool onlyTheLast = isOn(radios[count - 1]);
            for (int i = 0; i < count - 1; ++i)
                onlyTheLast &= !isOn(radios[i]);
            for (int i = 0; i < count; ++i)
            {
                clear(radios[i]);
                radios[i].enabled = false;
            }
            return onlyTheLast;
        }

        static GroupedStateControl[] MakeSpriteRadios(int count)
        {
            Transform parent = new GameObject("Tab Bar").transform;
            GroupedStateControl[] radios = new GroupedStateControl[count];
            for (int i = 0; i < count; ++i)
            {
                GameObject owner = new GameObject("Tab");
                owner.active = false;
                owner.transform.parent = parent;
                GroupedStateControl radio = (GroupedStateControl)owner.AddComponent(typeof(GroupedStateControl));
                radio.width = 2f;
                radio.height = 2f;
                radio.stateAnims = new[] { AnimKit.State("On", 1), AnimKit.State("Off", 1), AnimKit.State("Disabled", 1) };
                owner.active = true;
                radio.Start();
                radio.enabled = false;
                radios[i] = radio;
            }
            return radios;
        }

        static ObjectRadioButton[] MakeRadios(int count)
        {
            Transform parent = new GameObject("Radio Bar").transform;
            ObjectRadioButton[] radios = new ObjectRadioButton[count];
            for (int i = 0; i < count; ++i)
            {
                GameObject owner = new GameObject("Radio");
                owner.transform.parent = parent;
                radios[i] = (ObjectRadioButton)owner.AddComponent(typeof(ObjectRadioButton));
                radios[i].enabled = false;
            }
            return radios;
        }
    }
}

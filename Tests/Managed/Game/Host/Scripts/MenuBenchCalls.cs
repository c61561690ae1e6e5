using KestromEngine;

namespace GameTests
{
    // The menu buttons' press check for the benchmarks: 30 buttons in a
    // 6 x 5 grid under the menu camera, with two fingers on the screen (one
    // beginning beside every button, one held), stepped through the
    // behaviour manager by the benchmark; against a plain loop over the
    // same screen rectangles and touch records.
    public static class MenuBenchCalls
    {
        const int Columns = 6;
        const int Rows = 5;

        static Vector3[] s_Min;
        static Vector3[] s_Max;
        static bool[] s_Fired;
        static FakeTouch[] s_Touches;
        public static int s_Presses;

        public static int ButtonCount { get { return Columns * Rows; } }

        // The camera made on the engine side becomes the menu camera; the
        // touch manager holds its two tracks still (it does not update).
        public static void MakeButtons(GameObject camera)
        {
            Mesh quad = new Mesh();
            quad.vertices = new[] { new Vector3(-0.5f, -0.5f, 0), new Vector3(0.5f, -0.5f, 0), new Vector3(0.5f, 0.5f, 0),
                                    new Vector3(-0.5f, 0.5f, 0) };
            quad.triangles = new[] { 0, 2, 1, 0, 3, 2 };
            camera.transform.position = new Vector3(0.0f, 0.0f, -10.0f);
            camera.AddComponent<MenuCamera>();
            camera.AddComponent<MenuCameraLocator>();
            for (int i = 0; i < ButtonCount; ++i)
            {
                GameObject button = new GameObject("Bench Button " + i);
                button.transform.position = new Vector3(-12.5f + 5.0f * (i % Columns), -8.0f + 4.0f * (i / Columns), 0.0f);
                button.transform.localScale = new Vector3(2.0f, 2.0f, 1.0f);
                button.AddComponent<MeshFilter>().sharedMesh = quad;
                button.AddComponent<MeshRenderer>();
                button.AddComponent<MenuActionBase>().rearm = true;
            }
            TouchInputManager touches = TouchInputManager.Instance;
            touches.enabled = false;
            s_Touches = new[] {
                new FakeTouch(0, new Vector2(5.0f, 5.0f), Vector2.zero, 0.0f, 1, TouchInputManager.Began),
                new FakeTouch(1, new Vector2(300.0f, 200.0f), Vector2.zero, 0.0f, 1, TouchInputManager.Stationary),
            };
            foreach (FakeTouch touch in s_Touches)
                touches.ProcessTouch(touch);
        }

        // The rectangles the buttons measured, for the plain loop.
        public static void CopyRectangles()
        {
            Object[] buttons = Object.FindObjectsOfType(typeof(MenuActionBase));
            s_Min = new Vector3[buttons.Length];
            s_Max = new Vector3[buttons.Length];
            s_Fired = new bool[buttons.Length];
            for (int i = 0; i < buttons.Length; ++i)
            {
                MenuActionBase button = (MenuActionBase)buttons[i];
                button.UpdateScreenRect();
                s_Min[i] = button.screenMin;
                s_Max[i] = button.screenMax;
            }
        }

        // The same check on plain arrays, passes times over every button.
        public static void PlainPressChecks(int passes)
        {
            for (int pass = 0; pass < passes; ++pass)
            {
                for (int i = 0; i < s_Min.Length; ++i)
                {
                    s_Fired[i] = false;
                    bool pressed = false;
                    for (int t = 0; t < s_Touches.Length && !pressed; ++t)
                    {
                        FakeTouch touch = s_Touches[t];
                        if (touch.phase != TouchInputManager.Began)
                            continue;
                        Vector2 at = touch.position;
                        pressed = s_Min[i].x < at.x && at.x < s_Max[i].x && s_Min[i].y < at.y && at.y < s_Max[i].y;
                    }
                    if (pressed && !s_Fired[i])
                    {
                        ++s_Presses;
                        s_Fired[i] = true;
                    }
                }
            }
        }
    }
}

using System;
using KestromEngine;

namespace ScriptingTests
{
    // Every GUILayout call the sprite kit's panels make, in two rows, with
    // 10 × 10 probes whose rectangles show where the layout put things.
    public class GUILayoutKitCalls : MonoBehaviour
    {
        public static Rect rowStart;
        public static Rect afterSpace;
        public static Rect rowEnd;
        public static Rect secondRowStart;
        public static float labelWidth;
        public static int labelMargins;
        public static int repaints;

        static string s_Text = "text";
        static bool s_Toggle;
        static float s_Value = 0.5f;
        static readonly GUIContent s_Name = new GUIContent("Name");
        static readonly GUIContent s_Loop = new GUIContent("Loop", "Repeats the animation");
        static readonly GUIContent s_Copy = new GUIContent("Copy", "Takes the subject's value");

        void OnGUI()
        {
            GUILayout.BeginHorizontal(GUILayout.MaxWidth(300));
            Rect start = Probe();
            GUILayout.Label(s_Name.text);
            GUILayout.Space(20);
            Rect spaced = Probe();
            s_Text = GUILayout.TextField(s_Text, GUILayout.Width(100));
            GUILayout.FlexibleSpace();
            Rect end = Probe();
            GUILayout.EndHorizontal();

            GUILayout.BeginHorizontal();
            Rect second = Probe();
            s_Toggle = GUILayout.Toggle(s_Toggle, s_Loop);
            GUILayout.Button(s_Copy);
            GUILayout.Button("Apply", "button");
            s_Value = GUILayout.HorizontalSlider(s_Value, 0, 1, GUILayout.Width(200));
            GUILayout.EndHorizontal();

            if (Event.current.type != EventType.Repaint)
                return;
            rowStart = start;
            afterSpace = spaced;
            rowEnd = end;
            secondRowStart = second;
            labelWidth = GUI.skin.label.CalcSize(s_Name).x;
            labelMargins = GUI.skin.label.margin.left + GUI.skin.label.margin.right;
            ++repaints;
        }

        // The probes as "x,y,w,h" and the label's measured width and margins.
        public static string Report()
        {
            return Text(rowStart) + " " + Text(afterSpace) + " " + Text(rowEnd) + " " + Text(secondRowStart);
        }

        public static string LabelReport()
        {
            return labelWidth.ToString(System.Globalization.CultureInfo.InvariantCulture) + " " + labelMargins +
                   " " + repaints;
        }

        internal static string Text(Rect r)
        {
            return string.Format(System.Globalization.CultureInfo.InvariantCulture, "{0},{1},{2},{3}", r.x, r.y,
                                 r.width, r.height);
        }

        static Rect Probe()
        {
            return GUILayoutUtility.GetRect(10, 10, GUIStyle.none);
        }
    }

    // A blue window at (100, 60), 120 × 80, dragged anywhere outside the red
    // 30-pixel button that its layout puts in its corner. The script feeds
    // the window's rectangle back, so a drag keeps it where it went.
    public class GUIWindowScene : MonoBehaviour
    {
        public static Rect window;
        // Where the layout put what follows the button, in the window's space.
        public static Rect belowButton;
        static GUIStyle s_Frame;
        static GUIStyle s_Button;

        public static void Use(Texture2D frame, Texture2D red)
        {
            window = new Rect(100, 60, 120, 80);
            s_Frame = new GUIStyle();
            s_Frame.normal.background = frame;
            s_Frame.onNormal.background = frame;
            s_Button = new GUIStyle();
            s_Button.normal.background = red;
            s_Button.hover.background = red;
            s_Button.active.background = red;
        }

        public static string Report()
        {
            return GUILayoutKitCalls.Text(window) + " " + GUILayoutKitCalls.Text(belowButton);
        }

        void OnGUI()
        {
            window = GUI.Window(0, window, DoWindow, "", s_Frame);
        }

        void DoWindow(int id)
        {
            GUILayout.Button("", s_Button, GUILayout.Width(30), GUILayout.Height(30));
            Rect below = GUILayoutUtility.GetRect(10, 10, GUIStyle.none);
            if (Event.current.type == EventType.Repaint)
                belowButton = below;
            GUI.DragWindow();
        }
    }
}

namespace ScriptingTests
{
    // The benchmark's fifty buttons laid out by GUILayout, without options:
    // ten rows of five.
    public static partial class GUIFrameBench
    {
        const int kRows = 10;

        public static void LayoutButtonFrame()
        {
            LayoutButtonPass(s_Layout);
            LayoutButtonPass(s_Repaint);
        }

        static void LayoutButtonPass(Event evt)
        {
            s_Begin(evt, 0, 1, true, s_List);
            for (int row = 0; row < kRows; ++row)
            {
                GUILayout.BeginHorizontal();
                for (int i = 0; i < kControls / kRows; ++i)
                    GUILayout.Button(s_Label);
                GUILayout.EndHorizontal();
            }
            s_End(true, false, s_List);
        }
    }
}

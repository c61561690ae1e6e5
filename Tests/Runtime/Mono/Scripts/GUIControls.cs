using System;
using KestromEngine;

namespace ScriptingTests
{
    // A button that records each click.
    public class GUIClickButton : MonoBehaviour
    {
        void OnGUI()
        {
            if (GUI.Button(new Rect(10, 0, 100, 40), "Click"))
                Callbacks.Add(this, "Clicked");
        }
    }

    // What a repaint pass sees of the skin it draws with: whether it is a
    // live engine object, its name, and how thick its scroll bars are.
    public class GUISkinProbe : MonoBehaviour
    {
        void OnGUI()
        {
            if (Event.current.type != EventType.Repaint)
                return;
            GUISkin skin = GUI.skin;
            Callbacks.Add(this, (skin == null ? "gone" : "live") + ":" + skin.name + ":" +
                                    skin.horizontalScrollbar.fixedHeight + ":" + skin.verticalScrollbar.fixedWidth +
                                    ":" + skin.verticalScrollbarThumb.fixedWidth);
        }
    }

    // Three keyboard-focusable controls stacked down the screen.
    public class GUIThreeFocusable : MonoBehaviour
    {
        static readonly int[] s_IDs = new int[3];

        void OnGUI()
        {
            for (int i = 0; i < s_IDs.Length; ++i)
                s_IDs[i] = GUIUtility.GetControlID(FocusType.Keyboard, new Rect(10, 50 * i, 100, 40));
        }

        // Which of the three has keyboard focus; -1 for none.
        public static int FocusedIndex()
        {
            return Array.IndexOf(s_IDs, GUIUtility.keyboardControl);
        }
    }
}

namespace ScriptingTests
{
    // GUI passes opened from managed code, for the GUI frame benchmark: the
    // engine's pass calls reached through delegates made once, two events
    // kept for reuse, fifty buttons a pass, or fifty plain style draws.
    public static partial class GUIFrameBench
    {
        const int kControls = 50;

        delegate void BeginGUIFunction(Event evt, int skinMode, int instanceID, bool useGUILayout, IDList idList);
        delegate void EndGUIFunction(bool layoutUsed, bool doWindows, IDList idList);

        static BeginGUIFunction s_Begin;
        static EndGUIFunction s_End;
        static IDList s_List;
        static readonly Event s_Layout = new Event();
        static readonly Event s_Repaint = new Event();
        static readonly Rect[] s_Rects = new Rect[kControls];
        static readonly GUIContent s_Label = new GUIContent("Button 42");
        static GUIStyle s_Style;

        const System.Reflection.BindingFlags kInternal =
            System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic;

        public static bool Prepare()
        {
            Type utility = typeof(GUIUtility);
            s_Begin = (BeginGUIFunction)Delegate.CreateDelegate(typeof(BeginGUIFunction), utility.GetMethod("BeginGUI", kInternal));
            s_End = (EndGUIFunction)Delegate.CreateDelegate(typeof(EndGUIFunction), utility.GetMethod("EndGUI", kInternal));
            s_List = utility.GetMethod("GetInGameWindowsIDList", kInternal).Invoke(null, null) as IDList;
            s_Layout.rawType = EventType.Layout;
            s_Repaint.rawType = EventType.Repaint;
            for (int i = 0; i < kControls; ++i)
                s_Rects[i] = new Rect(10 + (i / 10) * 90, (i % 10) * 28, 80, 24);
            s_Style = new GUIStyle();
            return s_List != null;
        }

        // Layout and repaint of fifty buttons.
        public static void ButtonFrame()
        {
            ButtonPass(s_Layout);
            ButtonPass(s_Repaint);
        }

        static void ButtonPass(Event evt)
        {
            s_Begin(evt, 0, 1, false, s_List);
            for (int i = 0; i < kControls; ++i)
                GUI.Button(s_Rects[i], s_Label);
            s_End(false, false, s_List);
        }

        // The baseline: one repaint pass of fifty style draws.
        public static void StyleDrawFrame()
        {
            s_Begin(s_Repaint, 0, 1, false, s_List);
            for (int i = 0; i < kControls; ++i)
                s_Style.Draw(s_Rects[i], s_Label, false, false, false, false);
            s_End(false, false, s_List);
        }

        // ---- Value controls ----------------------------------------------------------------------

        const int kSliders = 20;
        const int kScrollbars = 10;
        const int kValueControls = kSliders + kScrollbars + 1;
        static readonly float[] s_Values = new float[kSliders + kScrollbars];
        static readonly GUIContent[] s_Tools = { new GUIContent("One"), new GUIContent("Two"), new GUIContent("Three") };
        static int s_Tool;

        // Layout and repaint of twenty sliders, ten scrollbars and a toolbar.
        public static void ValueControlFrame()
        {
            ValueControlPass(s_Layout);
            ValueControlPass(s_Repaint);
        }

        static void ValueControlPass(Event evt)
        {
            s_Begin(evt, 0, 1, false, s_List);
            for (int i = 0; i < kSliders; ++i)
                s_Values[i] = GUI.HorizontalSlider(s_Rects[i], s_Values[i], 0, 1);
            for (int i = 0; i < kScrollbars; ++i)
            {
                int slot = kSliders + i;
                s_Values[slot] = GUI.HorizontalScrollbar(s_Rects[slot], s_Values[slot], 10, 0, 100);
            }
            s_Tool = GUI.Toolbar(s_Rects[kValueControls - 1], s_Tool, s_Tools);
            s_End(false, false, s_List);
        }

        // The baseline: as many boxes, laid out and repainted.
        public static void BoxFrame()
        {
            BoxPass(s_Layout);
            BoxPass(s_Repaint);
        }

        static void BoxPass(Event evt)
        {
            s_Begin(evt, 0, 1, false, s_List);
            for (int i = 0; i < kValueControls; ++i)
                GUI.Box(s_Rects[i], s_Label);
            s_End(false, false, s_List);
        }

        // One managed allocation, to prove the allocation count sees them.
        public static object AllocateOne()
        {
            return new object();
        }
    }
}

namespace ScriptingTests
{
    // Scenes for the GUI's Mesa read-back: a button of the skin, its look a
    // red image, and a blue label larger than the group that holds it.
    public class GUIMesaScenes : MonoBehaviour
    {
        public static Texture2D red;
        public static Texture2D blue;
        public static bool grouped;

        GUIStyle m_Label;

        void OnGUI()
        {
            if (!grouped)
            {
                GUI.skin.button.normal.background = red;
                GUI.Button(new Rect(40, 40, 100, 50), "");
                return;
            }
            if (m_Label == null)
            {
                m_Label = new GUIStyle();
                m_Label.normal.background = blue;
            }
            GUI.BeginGroup(new Rect(100, 100, 50, 50));
            GUI.Label(new Rect(0, 0, 200, 200), "", m_Label);
            GUI.EndGroup();
        }

        public static void Use(Texture2D redImage, Texture2D blueImage, bool group)
        {
            red = redImage;
            blue = blueImage;
            grouped = group;
        }
    }
}

namespace ScriptingTests
{
    // A text field (or a password field) whose final text is recorded when
    // its keyboard is done; a password's only by its length.
    public class GUITextFieldProbe : MonoBehaviour
    {
        static string s_Text = "";
        static bool s_Secure;

        public static void Use(string text, bool secure)
        {
            s_Text = text;
            s_Secure = secure;
        }

        void OnGUI()
        {
            Rect position = new Rect(20, 20, 200, 30);
            if (s_Secure)
                s_Text = GUI.PasswordField(position, s_Text, '*');
            else
                s_Text = GUI.TextField(position, s_Text);
            if (GUI.changed)
                Callbacks.Add(this, "Changed:" + (s_Secure ? s_Text.Length.ToString() : s_Text));
        }

        // The keyboard a text control holds open, or null: the test frees
        // its native record itself rather than wait for the collector.
        public static iPhoneKeyboard OpenKeyboard()
        {
            System.Reflection.FieldInfo field = typeof(IDList).GetField(
                "s_StateObjects", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
            System.Collections.IDictionary states = (System.Collections.IDictionary)field.GetValue(null);
            foreach (object state in states.Values)
            {
                TextEditor editor = state as TextEditor;
                if (editor != null && editor.keyboard != null)
                    return editor.keyboard;
            }
            return null;
        }
    }

    // A slider on the default skin: the trough is 200 pixels from x 40.
    public class GUISliderProbe : MonoBehaviour
    {
        static float s_Value;

        public static void Use(float value)
        {
            s_Value = value;
        }

        public static float Value()
        {
            return s_Value;
        }

        void OnGUI()
        {
            s_Value = GUI.HorizontalSlider(new Rect(40, 100, 200, 20), s_Value, 0, 1);
        }
    }

    // Two editors that share the player's copy buffer.
    public static class GUICopyPaste
    {
        // Copies the characters [first, last) of the source into the buffer
        // and pastes them over the target's selection; the target's text.
        public static string CopyInOnePasteInAnother(string source, int first, int last, string target)
        {
            TextEditor from = new TextEditor();
            from.content.text = source;
            from.selectIndex = first;
            from.cursorIndex = last;
            from.Copy();
            TextEditor to = new TextEditor();
            to.content.text = target;
            to.cursorIndex = to.selectIndex = target.Length;
            to.Paste();
            return to.content.text;
        }
    }
}

namespace ScriptingTests
{
    // A slider at 0.5 for the Mesa read-back: a green trough 200 pixels wide
    // from x 40, a red thumb 20 pixels wide.
    public class GUISliderMesaScene : MonoBehaviour
    {
        static GUIStyle s_Trough;
        static GUIStyle s_Thumb;

        public static void Use(Texture2D trough, Texture2D thumb)
        {
            s_Trough = new GUIStyle();
            s_Trough.normal.background = trough;
            s_Thumb = new GUIStyle();
            s_Thumb.normal.background = thumb;
            s_Thumb.fixedWidth = 20;
        }

        void OnGUI()
        {
            GUI.HorizontalSlider(new Rect(40, 100, 200, 20), 0.5f, 0, 1, s_Trough, s_Thumb);
        }
    }
}

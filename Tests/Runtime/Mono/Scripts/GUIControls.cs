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

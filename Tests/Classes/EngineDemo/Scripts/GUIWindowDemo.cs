using KestromEngine;

// The demo's immediate-mode GUI: one in-game window laid out by GUILayout,
// a label counting the presses of its button beside a toggle, draggable by
// its whole area. Its rectangle is fed back each frame, so a drag keeps the
// place it reaches.
public class GUIWindowDemo : MonoBehaviour
{
    public Rect windowRect = new Rect(430, 16, 190, 110);

    int m_Presses;
    bool m_Checked = true;
    string m_Caption = "Pressed 0";
    readonly GUIContent m_Press = new GUIContent("Press");
    readonly GUIContent m_On = new GUIContent("On");

    public void OnGUI()
    {
        windowRect = GUI.Window(1, windowRect, DrawWindow, "Layout");
    }

    void DrawWindow(int id)
    {
        GUILayout.Label(m_Caption);
        GUILayout.BeginHorizontal();
        if (GUILayout.Button(m_Press))
        {
            ++m_Presses;
            m_Caption = "Pressed " + m_Presses;
        }
        m_Checked = GUILayout.Toggle(m_Checked, m_On);
        GUILayout.EndHorizontal();
        GUI.DragWindow();
    }
}

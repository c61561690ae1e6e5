using System.Runtime.InteropServices;

namespace KestromEngine
{
    // One input event of the immediate-mode GUI. The engine copies its native
    // event into these fields, in this order, before a script's OnGUI runs,
    // and reads the type back afterwards.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
#pragma warning disable 169, 414, 649
        private int m_Type = 11;
        private Vector2 m_MousePosition;
        private Vector2 m_Delta;
        private int m_Button;
        private int m_Modifiers;
        private float m_Pressure;
        private int m_ClickCount;
        private char m_Character;
        private ushort m_KeyCode;
        private string m_CommandName;
#pragma warning restore 169, 414, 649

        // The event the current GUI pass handles; null outside a pass.
        public static Event current { get; set; }

        // 0 and 1 a button down and up, 2 a move, 4 a key down, 7 repaint,
        // 8 layout, 11 ignore, 12 used.
        public int type
        {
            get { return m_Type; }
            set { m_Type = value; }
        }

        public Vector2 mousePosition
        {
            get { return m_MousePosition; }
        }

        public string commandName
        {
            get { return m_CommandName; }
        }

        // Marks the event as handled: the engine stops dispatching it.
        public void Use()
        {
            m_Type = 12;
        }
    }
}

using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // The types of GUI events.
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragUpdated = 9,
        DragPerform = 10,
        Ignore = 11,
        Used = 12,
    }

    // Modifier keys of an event, as bits of its modifiers.
    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        FunctionKey = 0x40,
    }

    // One input event of the immediate-mode GUI. The engine copies its native
    // event into these fields, in this order and with these widths, before a
    // script's OnGUI runs; the clip stack moves the mouse fields in place; the
    // engine reads the type back afterwards.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
#pragma warning disable 169, 414, 649
        private int m_Type = (int)EventType.Ignore;
        private Vector2 m_MousePosition;
        private Vector2 m_Delta;
        private int m_Button;
        private int m_Modifiers;
        private float m_Pressure;
        private int m_ClickCount;
        private char m_Character;
        private short m_KeyCode;
        private string m_CommandName;
#pragma warning restore 169, 414, 649

        static Event s_Current;
        static Dictionary<string, KeyTableEntry> s_KeyNames;

        public Event()
        {
        }

        // The event the current GUI pass handles; null outside a pass.
        public static Event current
        {
            get { return s_Current; }
            set { s_Current = value; }
        }

        // The stored type, unfiltered.
        public EventType rawType
        {
            get { return (EventType)m_Type; }
            set { m_Type = (int)value; }
        }

        // The current event reads as Ignore where the GUI must not react to it:
        // everything but repaint, layout and used while the GUI is disabled,
        // presses and releases (and 9, 10) while the mouse is outside the clip.
        public EventType type
        {
            get
            {
                if (this != s_Current)
                    return (EventType)m_Type;
                if (!GUI.enabled)
                    return KeepsTypeWhileDisabled(m_Type) ? (EventType)m_Type : EventType.Ignore;
                if (GUINative.current.clipEnabled)
                    return (EventType)m_Type;
                return IgnoredOutsideClip(m_Type) ? EventType.Ignore : (EventType)m_Type;
            }
            set { m_Type = (int)value; }
        }

        // The type as one control sees it: while another control is hot, input
        // reaches this one only inside the clip (or when it is the hot control,
        // or for keys the keyboard control).
        public EventType GetTypeForControl(int controlID)
        {
            int hot = GUIUtility.hotControl;
            if (hot == 0)
                return type;
            if (m_Type > (int)EventType.ScrollWheel)
                return (EventType)m_Type;
            if (!GUI.enabled)
                return EventType.Ignore;
            if (GUINative.current.clipEnabled || hot == controlID)
                return (EventType)m_Type;
            bool keyKind = m_Type >= (int)EventType.KeyDown;
            if (keyKind && GUIUtility.keyboardControl == controlID)
                return (EventType)m_Type;
            return EventType.Ignore;
        }

        public Vector2 mousePosition
        {
            get { return m_MousePosition; }
            internal set { m_MousePosition = value; }
        }

        public Vector2 delta
        {
            get { return m_Delta; }
            internal set { m_Delta = value; }
        }

        public EventModifiers modifiers
        {
            get { return (EventModifiers)m_Modifiers; }
            set { m_Modifiers = (int)value; }
        }

        public char character
        {
            get { return m_Character; }
            set { m_Character = value; }
        }

        public KeyCode keyCode
        {
            get { return (KeyCode)m_KeyCode; }
            set { m_KeyCode = (short)value; }
        }

        public string commandName
        {
            get { return m_CommandName; }
        }

        public bool shift
        {
            get { return (m_Modifiers & (int)EventModifiers.Shift) != 0; }
        }

        public bool isKey
        {
            get { EventType t = type; return t == EventType.KeyDown || t == EventType.KeyUp; }
        }

        public bool isMouse
        {
            get { EventType t = type; return t >= EventType.MouseDown && t <= EventType.MouseDrag; }
        }

        // Marks the event as handled: the engine stops dispatching it.
        public void Use()
        {
            m_Type = (int)EventType.Used;
        }

        static bool KeepsTypeWhileDisabled(int t)
        {
            return t == (int)EventType.Repaint || t == (int)EventType.Layout || t == (int)EventType.Used;
        }

        static bool IgnoredOutsideClip(int t)
        {
            return t == (int)EventType.MouseDown || t == (int)EventType.MouseUp || t == (int)EventType.DragUpdated ||
                   t == (int)EventType.DragPerform;
        }

        // ---- Key descriptions ---------------------------------------------------------------------

        struct KeyTableEntry
        {
            public KeyCode key;
            public char character;
            public bool functionKey;

            public KeyTableEntry(int key, char character, bool functionKey)
            {
                this.key = (KeyCode)key;
                this.character = character;
                this.functionKey = functionKey;
            }
        }

        // A key-down event from a description such as "^a", "#f1" or "[enter]":
        // leading "#", "^", "&" and "%" add shift, control, alt and command;
        // the rest is a key name, one character, or the name of a KeyCode.
        public static Event KeyboardEvent(string key)
        {
            Event evt = new Event();
            evt.m_Type = (int)EventType.KeyDown;
            if (string.IsNullOrEmpty(key))
                return evt;

            int start = 0;
            for (; start < key.Length; ++start)
            {
                int bit = ModifierBit(key[start]);
                if (bit == 0)
                    break;
                evt.m_Modifiers |= bit;
            }
            string rest = key.Substring(start).ToLowerInvariant();

            KeyTableEntry entry;
            if (KeyNames().TryGetValue(rest, out entry))
            {
                evt.m_KeyCode = (short)entry.key;
                evt.m_Character = entry.character;
                if (entry.functionKey)
                    evt.m_Modifiers |= (int)EventModifiers.FunctionKey;
            }
            else if (rest.Length == 1)
            {
                evt.m_Character = rest[0];
                evt.m_KeyCode = (short)rest[0];
                if (evt.m_Modifiers != 0)
                    evt.m_Character = '\0';
            }
            else
            {
                try
                {
                    evt.m_KeyCode = (short)(KeyCode)Enum.Parse(typeof(KeyCode), rest, true);
                }
                catch (ArgumentException)
                {
                    GUINative.current.LogError("Unable to find key name that matches '" + rest + "' in key description \"" +
                                               key + "\"");
                }
            }
            return evt;
        }

        static int ModifierBit(char c)
        {
            switch (c)
            {
                case '#': return (int)EventModifiers.Shift;
                case '^': return (int)EventModifiers.Control;
                case '&': return (int)EventModifiers.Alt;
                case '%': return (int)EventModifiers.Command;
                default: return 0;
            }
        }

        // The 49 key names, lower case, in table order.
        static Dictionary<string, KeyTableEntry> KeyNames()
        {
            if (s_KeyNames != null)
                return s_KeyNames;
            Dictionary<string, KeyTableEntry> names = new Dictionary<string, KeyTableEntry>(StringComparer.Ordinal);
            for (int digit = 0; digit <= 9; ++digit)
                names["[" + digit + "]"] = new KeyTableEntry(256 + digit, (char)('0' + digit), false);
            names["[.]"] = new KeyTableEntry(266, '.', false);
            names["[/]"] = new KeyTableEntry(267, '/', false);
            names["[-]"] = new KeyTableEntry(269, '-', false);
            names["[+]"] = new KeyTableEntry(270, '+', false);
            names["[=]"] = new KeyTableEntry(272, '=', false);
            names["[equals]"] = new KeyTableEntry(272, '=', false);
            names["[enter]"] = new KeyTableEntry(271, '\n', false);
            names["up"] = new KeyTableEntry(273, '\0', true);
            names["down"] = new KeyTableEntry(274, '\0', true);
            names["left"] = new KeyTableEntry(276, '\0', true);
            names["right"] = new KeyTableEntry(275, '\0', true);
            names["insert"] = new KeyTableEntry(277, '\0', true);
            names["home"] = new KeyTableEntry(278, '\0', true);
            names["end"] = new KeyTableEntry(279, '\0', true);
            names["pgdown"] = new KeyTableEntry(281, '\0', true);
            names["page up"] = new KeyTableEntry(280, '\0', true);
            names["pgup"] = new KeyTableEntry(280, '\0', true);
            names["page down"] = new KeyTableEntry(281, '\0', true);
            names["backspace"] = new KeyTableEntry(8, '\0', true);
            names["delete"] = new KeyTableEntry(127, '\0', true);
            names["tab"] = new KeyTableEntry(9, '\0', false);
            for (int f = 1; f <= 15; ++f)
                names["f" + f] = new KeyTableEntry(281 + f, '\0', true);
            names["escape"] = new KeyTableEntry(27, '\0', false);
            names["return"] = new KeyTableEntry(13, '\n', false);
            names["space"] = new KeyTableEntry(32, ' ', false);
            s_KeyNames = names;
            return names;
        }

        // The count of key names, for the table's pin.
        internal static int keyNameCount
        {
            get { return KeyNames().Count; }
        }

        // ---- Equality and text --------------------------------------------------------------------

        public override int GetHashCode()
        {
            int hash = 1;
            if (isKey)
                hash = (ushort)m_KeyCode;
            if (isMouse)
                hash = m_MousePosition.GetHashCode();
            return hash * 37 | m_Modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || m_Modifiers != other.m_Modifiers)
                return false;
            if (isKey)
                return m_KeyCode == other.m_KeyCode;
            if (isMouse)
                return m_MousePosition == other.m_MousePosition;
            return false;
        }

        public override string ToString()
        {
            EventType t = type;
            if (isKey)
            {
                if (m_Character == '\0')
                    return string.Format(System.Globalization.CultureInfo.InvariantCulture,
                                         "Event:{0}   Character:\\0   Modifiers:{1}   KeyCode:{2}", t,
                                         (EventModifiers)m_Modifiers, (KeyCode)m_KeyCode);
                return "Event:" + t + "   Character:" + ((int)m_Character).ToString(System.Globalization.CultureInfo.InvariantCulture) +
                       "   Modifiers:" + (EventModifiers)m_Modifiers + "   KeyCode:" + (KeyCode)m_KeyCode;
            }
            if (isMouse)
                return string.Format(System.Globalization.CultureInfo.InvariantCulture, "Event: {0}   Position: {1} Modifiers: {2}",
                                     t, m_MousePosition, (EventModifiers)m_Modifiers);
            return t.ToString();
        }
    }
}

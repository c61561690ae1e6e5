using System;
using System.Runtime.CompilerServices;

namespace KestromEngine
{
    // Text-editing settings of a skin.
    [Serializable]
    public sealed class GUISettings
    {
#pragma warning disable 414
        [SerializeField] bool m_DoubleClickSelectsWord = true;
        [SerializeField] bool m_TripleClickSelectsLine = true;
#pragma warning restore 414
        [SerializeField] Color m_CursorColor = Color.white;
        [SerializeField] float m_CursorFlashSpeed = -1;
        [SerializeField] Color m_SelectionColor = new Color(0.5f, 0.5f, 1f, 1f);

        public Color cursorColor
        {
            get { return m_CursorColor; }
        }

        // Cursor blink period in seconds: the platform's default while the
        // setting is negative, 0 for a cursor that always shows.
        public float cursorFlashSpeed
        {
            get { return m_CursorFlashSpeed >= 0 ? m_CursorFlashSpeed : GUINative.current.cursorFlashSpeed; }
        }

        public Color selectionColor
        {
            get { return m_SelectionColor; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetCursorFlashSpeed();
    }
}

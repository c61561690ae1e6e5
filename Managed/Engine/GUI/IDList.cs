using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KestromEngine
{
    // The control-ID list of one script's GUI code (or the in-game windows').
    // Its first field holds the address of the engine's record, which hands
    // out the IDs; the engine clears it when the record goes away, and then
    // makes the script a new list. The managed half keeps the keyboard-focus
    // bookkeeping: the focusable controls met in a key-down event, the named
    // controls and the per-control state objects.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class IDList
    {
#pragma warning disable 414
        private IntPtr m_Ref;
#pragma warning restore 414
        internal List<int> m_FocusableIDs;

        internal static readonly Dictionary<int, object> s_StateObjects = new Dictionary<int, object>();
        internal static readonly Dictionary<string, FocusRecord> s_NamedControls = new Dictionary<string, FocusRecord>();
        internal static string s_PendingControlName;

        public IDList(IntPtr record)
        {
            m_Ref = record;
            m_FocusableIDs = new List<int>();
        }

        internal IntPtr record
        {
            get { return m_Ref; }
        }

        internal int GetControlID(int hint, FocusType focus, Rect position)
        {
            Event evt = Event.current;
            if (evt.rawType == EventType.Used)
                return -1;
            int id = GUINative.current.CalculateNextFromHintList(m_Ref, hint);
            if (s_PendingControlName != null)
            {
                s_NamedControls[s_PendingControlName] = new FocusRecord(id);
                s_PendingControlName = null;
            }
            if (evt.rawType == EventType.KeyDown && GUI.enabled)
            {
                if (TakesKeyboardFocus(focus))
                {
                    m_FocusableIDs.Add(id);
                    GUIUtility.AdvanceTabSearch(id);
                }
                if (position != GUIUtility.s_NoPosition)
                    GUIUtility.RecordControlRect(id, position);
            }
            return id;
        }

        static bool TakesKeyboardFocus(FocusType focus)
        {
            return focus != FocusType.Pointer && focus != FocusType.Passive;
        }

        // Back to the first ID; the focusable list is cleared on layout
        // events only, so a key-down event's list survives until the next.
        internal void Reset(bool clearFocusable)
        {
            if (m_FocusableIDs == null)
            {
                GUINative.current.LogError("The GUI ID list has no focusable list: it was not made by the engine");
                return;
            }
            GUINative.current.ResetIdx(m_Ref);
            if (clearFocusable)
                m_FocusableIDs.Clear();
        }

        internal void SkipToControlID(int id)
        {
            GUINative.current.SkipToControlID(m_Ref, id);
        }

        // The control's state object, made anew unless one of exactly that
        // type is stored.
        internal static object GetStateObject(Type type, int controlID)
        {
            object state;
            if (!s_StateObjects.TryGetValue(controlID, out state) || state.GetType() != type)
            {
                state = Activator.CreateInstance(type);
                s_StateObjects[controlID] = state;
            }
            return state;
        }

        // The stored state object when it is of the type or derives from it.
        internal static object QueryStateObject(Type type, int controlID)
        {
            object state;
            if (s_StateObjects.TryGetValue(controlID, out state) && type.IsInstanceOfType(state))
                return state;
            return null;
        }

        // The list's own record address is what the three calls take.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void ResetIdx(IntPtr list);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int CalculateNextFromHintList(IntPtr list, int hint);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_SkipToControlID(IntPtr list, int id);
    }

    // Where a named control lives: its ID, the script that drew it and the
    // window it was drawn in (-1 outside windows).
    internal sealed class FocusRecord
    {
        internal int windowID;
        internal int controlID;
        internal int scriptInstanceID;

        internal FocusRecord(int controlID)
        {
            this.controlID = controlID;
            scriptInstanceID = GUIUtility.s_PassScriptID;
            windowID = GUI.currentWindowID;
        }

        internal void Apply()
        {
            GUIUtility.keyboardControl = controlID;
            GUI.focusedWindow = windowID;
            GUINative.current.SetKeyboardScriptInstanceID(scriptInstanceID);
        }
    }

    // Told when its control loses and gains keyboard focus.
    internal interface IKeyboardFocusListener
    {
        void OnLostFocus();
        void OnGainedFocus();
    }

    // How a control takes part in keyboard focus.
    public enum FocusType
    {
        Pointer = 0,
        Keyboard = 1,
        Passive = 2,
    }
}

using System;
using System.Collections.Generic;
using KestromEngine;
using NUnit.Framework;

namespace KestromEngine.Tests
{
    // Installs a fresh fake engine side and clears the GUI's static state for
    // each test; opens and closes passes over one script's ID list.
    public abstract class GUIFixture
    {
        internal FakeGUINative native;
        internal IDList idList;

        [SetUp]
        public void InstallFakeNative()
        {
            native = new FakeGUINative();
            GUINative.Use(native);
            native.skin = FakeGUINative.MakeSkin();
            GUIUtility.ForgetSkins();
            GUIUtility.s_HotControl = 0;
            GUIUtility.s_KeyboardControl = 0;
            GUIUtility.s_TabSearchState = GUIUtility.TabSearchState.None;
            GUIUtility.s_InsideGUI = false;
            GUIUtility.ClearControlRects();
            IDList.s_NamedControls.Clear();
            IDList.s_PendingControlName = null;
            GUI.scrollViewStack.Clear();
            IDList.s_StateObjects.Clear();
            GUI.hotTextField = -1;
            GUI.scrollControlID = 0;
            GUI.scrollSide = 0;
            GUI.nextScrollStepTime = native.clock;
            TextEditor.keyActions = null;
            GUILayoutUtility.s_ScriptCaches.Clear();
            GUILayoutUtility.s_WindowCaches.Clear();
            WindowList.current = new WindowList();
            GUI.s_DefaultWindowList = null;
            GUI.focusedWindow = -1;
            GUI.windowLayersChanged = false;
            WindowRecord.currentWindow = null;
            GUIStyle.showKeyboardFocus = true;
            GUI.enabled = true;
            GUI.changed = false;
            Event.current = null;
            idList = new IDList(new IntPtr(1));
        }

        [TearDown]
        public void LeaveFakeNativeInstalled()
        {
            // Styles made by this test keep their fake for their finalizers;
            // the engine's calls do not exist outside a player.
            Event.current = null;
            GUIUtility.s_InsideGUI = false;
        }

        internal static Event MakeEvent(EventType type, float x = 0, float y = 0)
        {
            Event evt = new Event();
            evt.rawType = type;
            evt.mousePosition = new Vector2(x, y);
            return evt;
        }

        internal Event Begin(EventType type, float x = 0, float y = 0)
        {
            Event evt = MakeEvent(type, x, y);
            Begin(evt);
            return evt;
        }

        internal void Begin(Event evt)
        {
            GUIUtility.BeginGUI(evt, 0, 1, false, idList);
        }

        internal void End()
        {
            GUIUtility.EndGUI(false, false, idList);
        }

        // One pass of the event through the GUI code.
        internal Event Pass(EventType type, float x, float y, Action gui)
        {
            Event evt = Begin(type, x, y);
            gui();
            End();
            return evt;
        }
    }
}

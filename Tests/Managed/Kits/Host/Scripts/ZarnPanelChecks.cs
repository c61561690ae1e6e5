using System;
using System.Collections.Generic;
using System.Text;
using KestromEngine;

namespace UIKitTests
{
    // An editing tool's fields as a record: each call is noted as
    // "Kind:label" and takes a 40 x 16 place in the layout (where it was
    // drawn last is kept by label), and a label may be given an answer other
    // than the value, as though typed.
    public class RecordingTransitionSubject : ITransitionSubject
    {
        public readonly StringBuilder calls = new StringBuilder();
        public readonly Dictionary<string, object> answers = new Dictionary<string, object>();
        public readonly Dictionary<string, Rect> places = new Dictionary<string, Rect>();

        T Field<T>(string kind, string label, T value)
        {
            calls.Append(kind).Append(':').Append(label).Append(' ');
            Rect place = GUILayoutUtility.GetRect(40f, 16f, GUIStyle.none);
            if (Event.current.type == EventType.Repaint)
                places[label] = place;
            object answer;
            if (!answers.TryGetValue(label, out answer))
                return value;
            // A field edited to another value raises the GUI's changed flag, as an editor's would.
            if (!Equals(answer, value))
                GUI.changed = true;
            return (T)answer;
        }

        public Enum EnumField(string label, Enum value) { return Field("Enum", label, value); }
        public Color ColorField(string label, Color value) { return Field("Color", label, value); }
        public Vector3 VectorField(string label, Vector3 value) { return Field("Vector", label, value); }
        public float FloatField(string label, float value) { return Field("Float", label, value); }
        public string TextField(string label, string value) { return Field("Text", label, value); }
    }

    // Draws one element's panel in its OnGUI, the caller's first row opened
    // unless inline; the field calls of the last pass are kept.
    public class ZarnPanelHost : MonoBehaviour
    {
        public static ZarnAnimationParams parms;
        public static ZarnAnimation.ANIM_TYPE kind;
        public static GameObject subject;
        public static RecordingTransitionSubject fields;
        public static bool inline;
        public static bool changedBefore;
        public static bool changedAfter;

        static void SizeOf(GUIStyle style)
        {
            style.fixedWidth = 30f;
            style.fixedHeight = 16f;
        }

        void OnGUI()
        {
            if (parms == null)
                return;
            fields.calls.Length = 0;
            // The host has no font: toggles and buttons get a fixed size.
            SizeOf(GUI.skin.toggle);
            SizeOf(GUI.skin.button);
            if (!inline)
                GUILayout.BeginHorizontal();
            GUI.changed = changedBefore;
            parms.DrawPanel(kind, subject, fields, inline);
            changedAfter = GUI.changed;
        }
    }

    public static class ZarnPanelChecks
    {
        // A new element of the kind on a transition not yet customized, its
        // subject at (1, 2, 3), drawn by the host from the next event.
        public static string Show(int kind, float duration, int mode, bool inline)
        {
            ZarnTransition transition = new ZarnTransition("Edited");
            ZarnPanelHost.parms = transition.AddElement((ZarnAnimation.ANIM_TYPE)kind);
            transition.customized = false;
            ZarnPanelHost.parms.duration = duration;
            ZarnPanelHost.parms.mode = (ZarnAnimation.KindB)mode;
            ZarnPanelHost.kind = (ZarnAnimation.ANIM_TYPE)kind;
            ZarnPanelHost.subject = Check.Make("Subject", true);
            ZarnPanelHost.subject.transform.localPosition = new Vector3(1f, 2f, 3f);
            ZarnPanelHost.fields = new RecordingTransitionSubject();
            ZarnPanelHost.inline = inline;
            ZarnPanelHost.changedBefore = false;
            return "";
        }

        public static void Answer(string label, float value)
        {
            ZarnPanelHost.fields.answers[label] = value;
        }

        public static void ChangedBefore(bool changed)
        {
            ZarnPanelHost.changedBefore = changed;
        }

        // "<customized> <changed after> | <field calls>"
        public static string Drawn()
        {
            string calls = ZarnPanelHost.fields.calls.ToString().Trim();
            return ZarnPanelHost.parms.Owner.customized + " " + ZarnPanelHost.changedAfter + " | " + calls;
        }

        // Where the field of that label was drawn: x, y, width, height.
        public static float[] Place(string label)
        {
            Rect place;
            if (!ZarnPanelHost.fields.places.TryGetValue(label, out place))
                return new float[0];
            return new[] { place.x, place.y, place.width, place.height };
        }

        // The loop flags as letters: d repeatDelay, p pingPong, r restartOnRepeat.
        public static string Flags()
        {
            ZarnAnimationParams parms = ZarnPanelHost.parms;
            return (parms.repeatDelay ? "d" : "") + (parms.pingPong ? "p" : "") + (parms.restartOnRepeat ? "r" : "");
        }

        public static string Vec()
        {
            return Check.Text(ZarnPanelHost.parms.vec);
        }

        public static float Weight()
        {
            return ZarnPanelHost.parms.floatVal;
        }

        public static void Hide()
        {
            ZarnPanelHost.parms = null;
        }
    }
}

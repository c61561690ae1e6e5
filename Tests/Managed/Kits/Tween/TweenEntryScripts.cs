using System;
using System.Collections;
using KestromEngine;

namespace ScriptingTests
{
    // Scenarios of the tween library's static entry points, and what they read back.
    public static class TweenEntryCalls
    {
        static string Show(object value) { return TweenCalls.Show(value); }
        static string Show(Vector3 value) { return TweenTransformCalls.Show(value); }

        // The newest launched table.
        static Hashtable Newest() { return Tween.running.Count > 0 ? Tween.running[0] : null; }

        // ---- Table builder ---------------------------------------------------------------------------

        // "odd: <table or null> | pairs: <count> | repeated: <exception>", then a move given no table.
        public static string MakeArgsCases(GameObject target)
        {
            Hashtable odd = Tween.MakeArgs("position", Vector3.zero, "duration");
            Hashtable pairs = Tween.MakeArgs("position", new Vector3(1f, 2f, 3f), "duration", 2);
            string repeated = "none";
            try
            {
                Tween.MoveTo(target, Tween.MakeArgs("duration", 1f, "duration", 2f));
            }
            catch (ArgumentException error)
            {
                repeated = error.GetType().Name;
            }
            Tween.MoveTo(target, odd);
            return "odd: " + (odd == null ? "null" : "table") + " | pairs: " + pairs.Count + " | repeated: " + repeated;
        }

        // The launched duration's type and value.
        public static string IntegerDuration(GameObject target)
        {
            Tween.MoveTo(target, Tween.MakeArgs("position", new Vector3(1f, 0f, 0f), "duration", 2));
            object duration = Newest()["duration"];
            return duration.GetType().Name + " " + Show(duration);
        }

        // ---- Colour ----------------------------------------------------------------------------------

        // Fade to green over one frame, with an end callback; the targets of the running tables, newest first.
        public static string ColorToTree(GameObject parent, bool withChildrenKey)
        {
            foreach (Transform each in parent.GetComponentsInChildren(typeof(Transform), true))
                each.gameObject.AddComponent(typeof(TweenReceiver));
            Hashtable args = Tween.MakeArgs("color", new Color(0f, 1f, 0f, 1f), "duration", 0.25, "onend", "Ended");
            if (withChildrenKey)
                args["children"] = false;
            Tween.ColorTo(parent, args);
            string targets = "";
            foreach (Hashtable table in Tween.running)
                targets += (targets.Length > 0 ? " " : "") + ((GameObject)table["target"]).name;
            return targets;
        }

        public static string ColorFromClearRed(GameObject target)
        {
            target.renderer.material.color = new Color(1f, 0f, 0f, 1f);
            Hashtable args = Tween.MakeArgs("alpha", 0, "duration", 0.5);
            Tween.ColorFrom(target, args);
            Hashtable launched = Newest();
            return Show(target.renderer.material.color) + " | alpha kept: " + launched.Contains("alpha") +
                   " | caller's alpha: " + args.Contains("alpha");
        }

        public static string MaterialColor(GameObject target) { return Show(target.renderer.material.color); }

        public static void FadeLight(GameObject target) { Tween.FadeTo(target, 0.5f, 0.5f); }

        // ---- Punch, move, rotate, look ---------------------------------------------------------------

        public static string PunchEasing(GameObject target)
        {
            Tween.PunchScale(target, Tween.MakeArgs("quantity", Vector3.one, "easing", "linear", "duration", 1));
            return Show(Newest()["easing"]);
        }

        // Path (1, 0, 0), (2, 0, 0) from an object at (5, 0, 0): where it stands and the launched path.
        public static string MoveFromPath(GameObject target)
        {
            target.transform.position = new Vector3(5f, 0f, 0f);
            Vector3[] path = { new Vector3(1f, 0f, 0f), new Vector3(2f, 0f, 0f) };
            Tween.MoveFrom(target, Tween.MakeArgs("path", path, "duration", 1, "easing", "linear"));
            Vector3[] launched = (Vector3[])Newest()["path"];
            string points = "";
            foreach (Vector3 point in launched)
                points += (points.Length > 0 ? " " : "") + Show(point);
            return Show(target.transform.position) + " | " + points + " | caller's path: " + path.Length;
        }

        public static void RotateFromLocalY(GameObject target)
        {
            Tween.RotateFrom(target, Tween.MakeArgs("local", true, "y", 90, "duration", 0.5, "easing", "linear"));
        }

        public static string LocalAngles(GameObject target) { return Show(target.transform.localEulerAngles); }

        public static void MoveToMarker(GameObject target, GameObject marker)
        {
            Tween.MoveTo(target, Tween.MakeArgs("position", marker.transform, "duration", 0.5));
        }

        public static void LocalMoveToMarker(GameObject target, GameObject marker)
        {
            Tween.MoveTo(target, Tween.MakeArgs("position", marker.transform, "local", true, "duration", 0.5));
        }

        public static void StopAll() { Tween.StopTweens(); }

        // From (10, 20, 30) looking at (0, 0, 10) with axis y: the angles at once.
        public static string LookFromAxisY(GameObject target)
        {
            target.transform.eulerAngles = new Vector3(10f, 20f, 30f);
            Tween.LookFrom(target, Tween.MakeArgs("looktarget", new Vector3(10f, 5f, 0f), "axis", "y", "duration", 1));
            return Show(target.transform.eulerAngles) + " | " + Show((Vector3)Newest()["rotation"]);
        }

        public static void LookFromWithoutTarget(GameObject target)
        {
            Tween.LookFrom(target, Tween.MakeArgs("duration", 1));
        }

        public static void Prewarm(GameObject target) { Tween.Prewarm(target); }

        public static void AudioFromWithoutSource(GameObject target)
        {
            Tween.AudioFrom(target, 0.5f, 2f, 1f);
        }

        // ---- Value -----------------------------------------------------------------------------------

        // Refused tables: without onstep, from or to, or with text under from.
        public static void RefusedValues(GameObject target)
        {
            Tween.ValueTo(target, Tween.MakeArgs("from", 0, "to", 1));
            Tween.ValueTo(target, Tween.MakeArgs("onstep", "Stepped", "to", 1));
            Tween.ValueTo(target, Tween.MakeArgs("onstep", "Stepped", "from", 0));
            Tween.ValueTo(target, Tween.MakeArgs("onstep", "Stepped", "from", "zero", "to", "one"));
        }

        // The mode and easing each type of from launches: "mode easing" per value.
        public static string ValueModes(GameObject target)
        {
            object[][] values = {
                new object[] { new Vector2(0f, 0f), new Vector2(1f, 1f) },
                new object[] { Vector3.zero, Vector3.one },
                new object[] { new Rect(0f, 0f, 1f, 1f), new Rect(1f, 1f, 2f, 2f) },
                new object[] { 0, 10 },
                new object[] { 0.0, 10.0 },
                new object[] { Color.black, Color.white },
            };
            string modes = "";
            foreach (object[] pair in values)
            {
                Tween.ValueTo(target, Tween.MakeArgs("onstep", "Stepped", "from", pair[0], "to", pair[1]));
                Hashtable launched = Newest();
                modes += (modes.Length > 0 ? " | " : "") + launched["mode"] + " " + Show(launched["easing"]) + " " +
                         launched["from"].GetType().Name;
            }
            Tween.ValueTo(target, Tween.MakeArgs("onstep", "Stepped", "from", 0, "to", 1, "easing", "easeinquad"));
            return modes + " | given: " + Show(Newest()["easing"]);
        }

        public static string GameShortcut(GameObject target)
        {
            Tween.ValueTo(target, 0f, 0.1f);
            Hashtable launched = Newest();
            return launched["mode"] + " " + Show(launched["easing"]) + " " + Show(launched["from"]) + " " +
                   Show(launched["to"]) + " " + launched.Contains("onstep");
        }

        // ---- The game's calls ------------------------------------------------------------------------

        // The unlock: the lock icon (with a child) fades out in 0.5 s, the button moves and grows in 1 s.
        public static void Unlock(GameObject icon, GameObject button)
        {
            Tween.FadeTo(icon, 0f, 0.5f);
            Tween.MoveTo(button, button.transform.position + new Vector3(0f, 1.5f, 0f), 1f);
            Tween.ScaleTo(button, Vector3.Scale(button.transform.localScale, new Vector3(1.25f, 1.25f, 1f)), 1f);
        }

        public static string Pose(GameObject target)
        {
            return Show(target.transform.position) + " " + Show(target.transform.localScale);
        }
    }
}

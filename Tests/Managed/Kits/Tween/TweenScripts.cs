using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Threading;
using KestromEngine;

namespace ScriptingTests
{
    // Records a tween's callbacks, with the value each carried.
    public class TweenReceiver : MonoBehaviour
    {
        // A message without a parameter reaches only a method without one.
        void Began() { Callbacks.Add(this, "Began"); }
        void Stepped(object value) { Callbacks.Add(this, "Stepped " + TweenCalls.Show(value)); }
        void Ended() { Callbacks.Add(this, "Ended"); }
        void EndedWith(object value) { Callbacks.Add(this, "EndedWith " + name + " " + TweenCalls.Show(value)); }
        void SteppedOn(object value) { Callbacks.Add(this, "SteppedOn " + name + " " + TweenCalls.Show(value)); }
    }

    // A callback receiver that destroys the tweened object at once.
    public class TweenVanisher : MonoBehaviour
    {
        void Vanish() { Callbacks.Add(this, "Vanish"); DestroyImmediate(gameObject); }
    }

    // Tween scenarios the embedded tests launch, and what they read back.
    public static class TweenCalls
    {
        public static string Show(object value)
        {
            if (value is float)
                return ((float)value).ToString("R", CultureInfo.InvariantCulture);
            if (value is Color)
            {
                Color color = (Color)value;
                return string.Join(",", new[] { Show(color.r), Show(color.g), Show(color.b), Show(color.a) });
            }
            return Convert.ToString(value, CultureInfo.InvariantCulture);
        }

        public static string Eased(int curve, float start, float end, float value)
        {
            Tween.EasingCurve selected = (Tween.EasingCurve)curve;
            TweenEasingFunction function = (TweenEasingFunction)Delegate.CreateDelegate(
                typeof(TweenEasingFunction), typeof(Tween), selected.ToString());
            return Show(function(start, end, value));
        }

        static Hashtable Table(object[] pairs)
        {
            Hashtable table = new Hashtable();
            for (int i = 0; i + 1 < pairs.Length; i += 2)
                table[pairs[i]] = pairs[i + 1];
            return table;
        }

        // Cleaned as every entry point cleans, with a receiver on the target.
        public static void Launch(GameObject target, params object[] pairs)
        {
            if (target.GetComponent(typeof(TweenReceiver)) == null)
                target.AddComponent(typeof(TweenReceiver));
            Tween.Launch(target, Tween.CleanArgs(Table(pairs)));
        }

        // A value tween reporting every step: from 0 to 10 by default, plus the given keys.
        public static void LaunchValue(GameObject target, params object[] pairs)
        {
            object[] all = new object[pairs.Length + 12];
            object[] value = { "kind", "value", "mode", "float", "from", 0f, "to", 10f, "onstep", "Stepped", "onend", "Ended" };
            Array.Copy(value, all, value.Length);
            Array.Copy(pairs, 0, all, value.Length, pairs.Length);
            Launch(target, all);
        }

        // ---- Core --------------------------------------------------------------------------------

        public static void ValueOutBack(GameObject target)
        {
            LaunchValue(target, "easing", Tween.EasingCurve.EaseOutBack, "duration", 1, "onbegin", "Began");
        }

        public static void PingPong(GameObject target)
        {
            LaunchValue(target, "easing", "linear", "duration", 0.5, "loop", "pingpong", "onbegin", "Began");
        }

        public static void LoopWithDelay(GameObject target)
        {
            LaunchValue(target, "easing", "Linear", "duration", 0.5, "delay", 0.5, "loop", Tween.LoopMode.Loop,
                        "onbegin", "Began");
        }

        public static void Realtime(GameObject target, bool realtime, float delay)
        {
            LaunchValue(target, "easing", "linear", "duration", 1, "realtime", realtime, "delay", delay);
        }

        public static void NoDuration(GameObject target)
        {
            LaunchValue(target, "easing", "linear", "duration", 0);
        }

        // The easing given as text in any case, misspelt, or as a number.
        public static void Easing(GameObject target, string text, bool asNumber)
        {
            LaunchValue(target, "duration", 1, "easing", asNumber ? (object)3 : text);
        }

        // Upper-case keys cleaned under a culture whose lower case of I is dotless.
        public static void TurkishKeys(GameObject target)
        {
            CultureInfo saved = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = new CultureInfo("tr-TR");
            try
            {
                LaunchValue(target, "ONBEGIN", "Began", "Duration", 0.25, "EASING", "LINEAR");
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }
        }

        // A relative move (or a value tween) whose callback destroys its object.
        public static void Vanishing(GameObject target, string callback, bool value)
        {
            target.AddComponent(typeof(TweenVanisher));
            if (value)
                Tween.Launch(target, Tween.CleanArgs(Table(new object[] {
                    "kind", "value", "mode", "float", "from", 0f, "to", 1f, "duration", 0.5f, callback, "Vanish" })));
            else
                Tween.Launch(target, Tween.CleanArgs(Table(new object[] {
                    "kind", "move", "mode", "by", "quantity", new Vector3(1f, 0f, 0f), "duration", 0.5f, callback, "Vanish" })));
        }

        public static void EndlessDelay(GameObject target)
        {
            LaunchValue(target, "duration", 0.25, "delay", float.PositiveInfinity, "onbegin", "Began");
        }

        public static void NumberCallback(GameObject target)
        {
            LaunchValue(target, "duration", 1, "onbegin", 7);
        }

        public static void UnknownKind(GameObject target, string kind, string mode)
        {
            Launch(target, "kind", kind, "mode", mode, "from", 0f, "to", 1f);
        }

        // Each tween's table reaches its own component although the object wakes them later.
        public static void TwoOnInactive(GameObject target)
        {
            LaunchValue(target, "easing", "linear", "duration", 0.25, "to", 20f);
            LaunchValue(target, "easing", "linear", "duration", 0.25, "to", 30f);
        }

        public static void OtherReceiver(GameObject target, GameObject receiver)
        {
            receiver.AddComponent(typeof(TweenReceiver));
            LaunchValue(target, "duration", 0.25, "onend", "EndedWith", "onendtarget", receiver, "onendparams", "done");
        }

        // Step and end callbacks to receivers of their own, which the test
        // may destroy after the launch; a receiver may be no game object at all.
        public static void ElsewhereReceivers(GameObject target, object stepReceiver, object endReceiver)
        {
            foreach (object receiver in new[] { stepReceiver, endReceiver })
            {
                GameObject receiverObject = receiver as GameObject;
                if (receiverObject != null)
                    receiverObject.AddComponent(typeof(TweenReceiver));
            }
            Launch(target, "kind", "value", "mode", "float", "from", 0f, "to", 10f, "easing", "linear", "duration", 1,
                   "onstep", "SteppedOn", "onsteptarget", stepReceiver, "onend", "EndedWith", "onendtarget",
                   endReceiver, "onendparams", "done");
        }

        public static void DestroyTweens(GameObject target)
        {
            foreach (Component tween in target.GetComponents(typeof(Tween)))
                DestroyComponent(tween);
        }

        static void DestroyComponent(Component component)
        {
            KestromEngine.Object.Destroy(component);
        }

        // A table whose object is gone, as a level change leaves one.
        public static void AddOrphanTable(GameObject deadTarget)
        {
            Hashtable table = new Hashtable();
            table["target"] = deadTarget;
            table["kind"] = "value";
            table["mode"] = "float";
            table["tweenid"] = "orphan";
            Tween.running.Insert(0, table);
        }

        public static int Count() { return Tween.CountTweens(); }
        public static int CountOn(GameObject target) { return Tween.CountTweens(target); }
        public static int CountKind(string kind) { return Tween.CountTweens(kind); }
        public static void ClearRunning() { Tween.running.Clear(); }

        // ---- Kinds ---------------------------------------------------------------------------------

        public static void LightTo(GameObject target, Color color)
        {
            Launch(target, "kind", "color", "mode", "to", "color", color, "easing", "linear", "duration", 1);
        }

        // A colour tween of the given keys, linear over one frame.
        public static void ColorTo(GameObject target, params object[] pairs)
        {
            object[] all = new object[pairs.Length + 8];
            object[] colour = { "kind", "color", "mode", "to", "easing", "linear", "duration", 0.25 };
            Array.Copy(colour, all, colour.Length);
            Array.Copy(pairs, 0, all, colour.Length, pairs.Length);
            Launch(target, all);
        }

        public static void ColorToGreen(GameObject target) { ColorTo(target, "color", new Color(0f, 1f, 0f, 1f)); }
        public static void RedTo(GameObject target) { ColorTo(target, "r", 1f); }
        public static void BlueAllOver(GameObject target) { ColorTo(target, "color", new Color(0f, 0f, 1f, 1f)); }

        // quantity, then alpha, then the alpha of color or a.
        public static void Alphas(GameObject target, int keys)
        {
            Color grey = new Color(0.5f, 0.5f, 0.5f, 0.5f);
            if (keys == 0)
                ColorTo(target, "color", grey, "a", 0.9f);
            else if (keys == 1)
                ColorTo(target, "r", 0.25f, "a", 0.9f, "alpha", 0.3f);
            else
                ColorTo(target, "color", grey, "a", 0.9f, "alpha", 0.3f, "quantity", 0.2f);
        }

        // Each material its own colour, on the renderer's own copies.
        public static void PaintMaterials(GameObject target)
        {
            Material[] materials = target.renderer.materials;
            for (int i = 0; i < materials.Length; ++i)
                materials[i].SetColor("_Color", new Color(0.1f * (i + 1), 0.2f * (i + 1), 0.25f, 1f));
        }

        public static string MaterialColors(GameObject target)
        {
            Material[] materials = target.renderer.materials;
            string[] shown = new string[materials.Length];
            for (int i = 0; i < materials.Length; ++i)
                shown[i] = Show(materials[i].GetColor("_Color"));
            return string.Join(" | ", shown);
        }

        public static string GUITextureColor(GameObject target) { return Show(target.guiTexture.color); }

        public static void AudioTo(GameObject target) { Launch(target, "kind", "audio", "mode", "to", "volume", 0.5f,
                                                                "pitch", 2f, "easing", "linear", "duration", 0.5); }

        public static string AudioState(GameObject target)
        {
            return Show(target.audio.volume) + " " + Show(target.audio.pitch);
        }

        // pitch 0 or a missing clip are refused (no clip: null).
        public static void OneShot(GameObject target, AudioClip clip, float pitch)
        {
            if (clip == null)
                Launch(target, "kind", "oneshot", "pitch", pitch, "onend", "Ended");
            else
                Launch(target, "kind", "oneshot", "clip", clip, "pitch", pitch, "onend", "Ended");
        }

        public static void AddedByName(GameObject target)
        {
            target.AddComponent("Tween");
        }

        // Whether the copy's tween runs, right after the copy is made.
        public static bool CopyRuns(GameObject target)
        {
            GameObject copy = (GameObject)KestromEngine.Object.Instantiate(target);
            Tween tween = (Tween)copy.GetComponent(typeof(Tween));
            return tween != null && tween.isRunning;
        }

        public static void WrongType(GameObject target)
        {
            Launch(target, "kind", "value", "mode", "float", "from", new Vector3(1f, 2f, 3f), "to", 1f, "onstep", "Stepped");
        }

        public static void ZeroSpeed(GameObject target)
        {
            LaunchValue(target, "speed", 0f);
        }

        // One tween of each kind whose steps the allocation test watches, running for long.
        public static void SteadyKinds(GameObject value, GameObject lamp, GameObject speaker, GameObject painted)
        {
            Tween.Launch(value, Tween.CleanArgs(Table(new object[] {
                "kind", "value", "mode", "float", "from", 0f, "to", 10f, "duration", 1000 })));
            Tween.Launch(lamp, Tween.CleanArgs(Table(new object[] {
                "kind", "color", "mode", "to", "color", new Color(0f, 0f, 1f, 1f), "duration", 1000 })));
            Tween.Launch(speaker, Tween.CleanArgs(Table(new object[] {
                "kind", "audio", "mode", "to", "volume", 0f, "duration", 1000 })));
            Tween.Launch(painted, Tween.CleanArgs(Table(new object[] {
                "kind", "color", "mode", "to", "r", 1f, "duration", 1000 })));
        }

        // The tween benchmark's value tween (the default curve, no callbacks), and its baseline:
        // the same curve over as many progress values in one managed loop.
        public static void SteadyValue(GameObject target)
        {
            Tween.Launch(target, Tween.CleanArgs(Table(new object[] {
                "kind", "value", "mode", "float", "from", 0f, "to", 10f, "duration", 1000 })));
        }

        // The benchmark of many tweens on one object: count relative moves and
        // count value tweens, each with its own amount and no length, all on
        // one object, or (its baseline) each pair on an object of its own.
        static readonly List<GameObject> s_Crowd = new List<GameObject>();

        public static void LaunchCrowd(int count, bool oneObject)
        {
            GameObject shared = oneObject ? new GameObject("Crowded") : null;
            if (shared != null)
                s_Crowd.Add(shared);
            for (int i = 0; i < count; ++i)
            {
                GameObject target = shared;
                if (target == null)
                {
                    target = new GameObject("Alone");
                    s_Crowd.Add(target);
                }
                Tween.MoveBy(target, new Vector3(i + 1, 0f, 0f), 0f);
                Tween.ValueTo(target, Tween.MakeArgs("from", 0f, "to", (float)(i + 1), "onstep", "Stepped", "duration", 0f));
            }
        }

        public static void DestroyCrowd()
        {
            foreach (GameObject target in s_Crowd)
                KestromEngine.Object.DestroyImmediate(target);
            s_Crowd.Clear();
        }

        // Kept so the loop is not optimised away.
        public static float easedSum;

        public static void EaseLoop(int count)
        {
            float sum = 0f;
            for (int i = 0; i < count; ++i)
                sum += Tween.EaseOutExpo(0f, 10f, i * 0.001f);
            easedSum = sum;
        }

        public static string LightColor(GameObject target)
        {
            return Show(target.light.color);
        }

        // ---- Control ------------------------------------------------------------------------------

        public static void Delayed(GameObject target, float delay, bool loop)
        {
            LaunchValue(target, "easing", "linear", "duration", 0.25, "delay", delay, "onbegin", "Began",
                        "loop", loop ? "loop" : "none");
        }

        public static void LightAndValue(GameObject target)
        {
            LaunchValue(target, "duration", 1);
            LightTo(target, new Color(1f, 0f, 0f, 1f));
        }

        public static void Parent(GameObject child, GameObject parent)
        {
            child.transform.parent = parent.transform;
        }

        public static string NullFilter(GameObject target)
        {
            Tween.StopTweens(target, (string)null);
            Tween.PauseTweens((string)null);
            return Tween.CountTweens((string)null) + " " + Tween.CountTweens(target, (string)null);
        }

        public static void Pause(GameObject target) { Tween.PauseTweens(target); }
        public static void Resume(GameObject target) { Tween.ResumeTweens(target); }
        public static void PauseAll() { Tween.PauseTweens(); }
        public static void ResumeAll() { Tween.ResumeTweens(); }
        public static void StopFiltered(GameObject target, string kind) { Tween.StopTweens(target, kind); }
        public static void StopChildren(GameObject target, bool includeChildren) { Tween.StopTweens(target, includeChildren); }
        public static void StopAll() { Tween.StopTweens(); }
        public static void StopKind(string kind) { Tween.StopTweens(kind); }
    }
}

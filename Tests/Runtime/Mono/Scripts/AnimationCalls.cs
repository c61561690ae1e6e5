using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using KestromEngine;

namespace ScriptingTests
{
    // What the animation binding tests run from managed code; each returns a
    // text the test compares whole. An exception reads "Type 'message'".
    public static class AnimationCalls
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Try(Func<object> call)
        {
            try
            {
                object result = call();
                return result == null ? "null" : result is float ? F((float)result) : result.ToString();
            }
            catch (TargetInvocationException wrapped)
            {
                return wrapped.InnerException.GetType().Name + " '" + wrapped.InnerException.Message + "'";
            }
            catch (Exception exception)
            {
                return exception.GetType().Name + " '" + exception.Message + "'";
            }
        }

        static string Keys(AnimationCurve curve)
        {
            string text = "";
            foreach (Keyframe key in curve.keys)
                text += (text.Length > 0 ? " " : "") + F(key.time) + ":" + F(key.value);
            return "[" + text + "]";
        }

        static void CallPrivate(object target, string name)
        {
            target.GetType().GetMethod(name, BindingFlags.Instance | BindingFlags.NonPublic).Invoke(target, null);
        }

        // The component holds the clips "walk" and "run", states never built.
        public static string Playback(Animation animation)
        {
            return Try(() => PlaybackSteps(animation));
        }

        static string PlaybackSteps(Animation animation)
        {
            string result = "clips:" + animation.GetClipCount();
            result += " count:" + animation.GetStateCount();
            result += " low:" + Try(() => animation.GetStateAtIndex(-1));
            result += " high:" + Try(() => animation.GetStateAtIndex(animation.GetStateCount()));
            string names = "";
            foreach (AnimationState state in animation)
                names += state.name + "/";
            result += " names:" + names;
            result += " unknown:" + animation.Play("fly") + "," + Try(() => animation.CrossFadeQueued("fly", 0.2f)) + "," +
                      Try(() => animation["fly"]);
            result += " play:" + animation.Play("walk") + "," + animation.IsPlaying("walk") + "," + animation.IsPlaying("run");
            AnimationState walk = animation["walk"];
            walk.time = 0.25f;
            walk.speed = 2;
            walk.wrapMode = WrapMode.Loop;
            result += " walk:" + F(walk.time) + "," + F(walk.length) + "," + walk.clip.name + "," +
                      ReferenceEquals(walk, animation.GetStateAtIndex(0));
            AnimationState queued = animation.CrossFadeQueued("run", 0.1f);
            // Waits behind the walk, which clamps forever.
            result += " queued:" + queued.name + "," + animation.IsPlaying("run");
            return result;
        }

        // The states change while the walk goes on: the count is asked at every step.
        public static string EnumerateWhileRemoving(Animation animation)
        {
            return Try(() => EnumerateSteps(animation));
        }

        static string EnumerateSteps(Animation animation)
        {
            IEnumerator states = animation.GetEnumerator();
            string seen = "";
            while (states.MoveNext())
            {
                seen += ((AnimationState)states.Current).name + "/";
                if (seen.Length == "walk/".Length)
                    animation.CrossFadeQueued("walk", 0, 2, 0);
            }
            states.Reset();
            states.MoveNext();
            return seen + " again:" + ((AnimationState)states.Current).name;
        }

        public static AnimationState StateOf(Animation animation, string name)
        {
            return animation[name];
        }

        public static string UseState(AnimationState state)
        {
            return Try(() => state.name) + " " + Try(() => { state.time = 1; return "set"; }) + " " +
                   (state == null);
        }

        public static string Curves()
        {
            var result = new System.Text.StringBuilder();
            AnimationCurve curve = new AnimationCurve(new Keyframe(2, 20, 0, 0), new Keyframe(0, 0, 0, 0),
                                                      new Keyframe(1, 10, 0, 0));
            result.Append("sorted:" + Keys(curve));
            result.Append(" taken:" + curve.AddKey(1, 99) + "," + curve.length);
            result.Append(" added:" + curve.AddKey(0.5f, 5) + "," + curve.length);
            result.Append(" whole:" + curve.AddKey(new Keyframe(3, 30, 0, 0)) + "," + curve.AddKey(new Keyframe(3, 31, 0, 0)));
            result.Append(" moved:" + curve.MoveKey(0, new Keyframe(2.5f, 25, 0, 0)) + "," + Keys(curve));
            curve.RemoveKey(0);
            result.Append(" removed:" + Keys(curve));
            result.Append(" index:" + Try(() => curve[-1]) + "," + Try(() => curve[curve.length]) + "," +
                          Try(() => curve.MoveKey(9, new Keyframe())) + "," +
                          Try(() => { curve.RemoveKey(-1); return "ok"; }) + "," +
                          Try(() => { curve.SmoothTangents(curve.length, 0); return "ok"; }));
            result.Append(" key:" + F(curve[1].time) + "," + F(curve[1].value));

            AnimationCurve wraps = new AnimationCurve();
            string modes = "";
            foreach (WrapMode mode in new[] { WrapMode.Default, WrapMode.Once, WrapMode.Loop, WrapMode.PingPong, WrapMode.ClampForever })
            {
                wraps.preWrapMode = mode;
                wraps.postWrapMode = mode;
                modes += (int)wraps.preWrapMode + "/" + (int)wraps.postWrapMode + ",";
            }
            result.Append(" wraps:" + modes);
            result.Append(" empty:" + F(wraps.Evaluate(3)) + "," + wraps.keys.Length);
            AnimationCurve loop = AnimationCurve.Linear(0, 0, 1, 1);
            loop.postWrapMode = WrapMode.Loop;
            result.Append(" loop:" + F(loop.Evaluate(1.25f)));

            AnimationCurve flat = AnimationCurve.Linear(1, 0, 1, 1);
            result.Append(" linear:" + F(flat[0].outTangent) + "," + F(flat[1].inTangent));
            AnimationCurve ease = AnimationCurve.EaseInOut(0, 0, 2, 4);
            result.Append(" ease:" + F(ease.Evaluate(1)) + "," + F(ease[0].outTangent) + "," + F(ease[1].inTangent));
            return result.ToString();
        }

        // Non-finite times are refused; Cleanup clears the curve.
        public static string CurveMends()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(float.NaN, 1, 0, 0), new Keyframe(0, 0, 0, 0),
                                                      new Keyframe(float.PositiveInfinity, 2, 0, 0));
            string result = "kept:" + Keys(curve);
            result += " add:" + curve.AddKey(float.NaN, 1) + "," + curve.AddKey(new Keyframe(float.NegativeInfinity, 1, 0, 0)) +
                      "," + curve.MoveKey(0, new Keyframe(float.NaN, 3, 0, 0)) + "," + Keys(curve);
            CallPrivate(curve, "Cleanup");
            result += " second:" + Try(() => { CallPrivate(curve, "Cleanup"); return "ok"; });
            result += " after:" + Try(() => curve.Evaluate(0)) + "," + Try(() => curve.length) + "," +
                      Try(() => curve.AddKey(1, 1));
            return result;
        }

        public static string Events(AnimationClip clip)
        {
            AnimationEvent evt = new AnimationEvent();
            evt.time = 0.5f;
            evt.functionName = "OnInt";
            evt.stringParameter = "text";
            clip.AddEvent(evt);
            string result = "added";
            result += " null:" + Try(() => { clip.AddEvent(null); return "ok"; });
            CallPrivate(evt, "Destroy");
            result += " destroyed:" + Try(() => { evt.functionName = "x"; return "ok"; }) + "," +
                      Try(() => { clip.AddEvent(evt); return "ok"; });
            return result;
        }

        public static string AddEventTo(AnimationClip clip, AnimationEvent evt)
        {
            return Try(() => { clip.AddEvent(evt); return "ok"; });
        }
    }

    public enum EventKind
    {
        None,
        Step,
    }

    // Destroys the animation that turned it off, from its OnDisable.
    public class DestroysItsAnimationWhenDisabled : MonoBehaviour
    {
        void OnDisable()
        {
            Callbacks.Add(this, "OnDisable");
            DestroyImmediate(GetComponent<Animation>());
        }
    }

    // Receives clip events and records each call as "Receiver.Method:argument".
    public class EventReceiver : MonoBehaviour
    {
        public static AnimationEvent s_Kept;
        public float animatedFloat;
        public bool animatedBool;
        public float[] samples = { 0.5f };

        void OnNothing() { Callbacks.Add(this, "OnNothing"); }
        void OnInt(int value) { Callbacks.Add(this, "OnInt:" + value); }
        void OnFloat(float value) { Callbacks.Add(this, "OnFloat:" + value.ToString(CultureInfo.InvariantCulture)); }
        void OnString(string value) { Callbacks.Add(this, "OnString:" + value); }
        void OnEnum(EventKind value) { Callbacks.Add(this, "OnEnum:" + value); }
        void OnObject(Transform value) { Callbacks.Add(this, "OnObject:" + (value == null ? "null" : value.name)); }
        void OnTwo(int a, int b) { Callbacks.Add(this, "OnTwo"); }
        void OnDouble(double value) { Callbacks.Add(this, "OnDouble"); }
        void OnThrow() { Callbacks.Add(this, "OnThrow"); throw new InvalidOperationException("handler failed"); }

        void OnEvent(AnimationEvent evt)
        {
            s_Kept = evt;
            string change;
            try
            {
                evt.functionName = "Other";
                change = "changed";
            }
            catch (Exception exception)
            {
                change = exception.GetType().Name + " '" + exception.Message + "'";
            }
            Callbacks.Add(this, "OnEvent:" + change);
        }

        // Calls the finalizer's release and the constructor of the event it is
        // lent, by reflection, then tries to change it: still lent, it refuses.
        void OnReleaseLent(AnimationEvent evt)
        {
            const BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
            typeof(AnimationEvent).GetMethod("Destroy", flags).Invoke(evt, null);
            typeof(AnimationEvent).GetConstructor(Type.EmptyTypes).Invoke(evt, null);
            string change;
            try
            {
                evt.functionName = "Other";
                change = "changed";
            }
            catch (Exception exception)
            {
                change = exception.GetType().Name;
            }
            Callbacks.Add(this, "OnReleaseLent:" + change);
        }

        IEnumerator OnRoutine()
        {
            Callbacks.Add(this, "OnRoutine:begin");
            yield return null;
            Callbacks.Add(this, "OnRoutine:resumed");
        }

        void OnDestroyGameObject() { Callbacks.Add(this, "OnDestroyGameObject"); DestroyImmediate(gameObject); }
        void OnDestroyAnimation() { Callbacks.Add(this, "OnDestroyAnimation"); DestroyImmediate(animation); }
        void OnDisableAnimation() { Callbacks.Add(this, "OnDisableAnimation"); animation.enabled = false; }

        public static string Fields(EventReceiver receiver)
        {
            return receiver.animatedFloat.ToString("R", CultureInfo.InvariantCulture) + " " + receiver.animatedBool + " " +
                   receiver.samples[0].ToString("R", CultureInfo.InvariantCulture);
        }
    }

    [Serializable]
    public class AnimatedInner
    {
        public float x;
    }

    // Holds a nested object whose field a clip animates, and replaces it.
    public class NestedFieldHolder : MonoBehaviour
    {
        public AnimatedInner inner = new AnimatedInner();
        static AnimatedInner[] s_Decoys = new AnimatedInner[0];

        // The old object is collected and its memory handed to fresh objects
        // of the same size, which nothing animates.
        public static void ReplaceInnerAndCollect(NestedFieldHolder holder)
        {
            holder.inner = new AnimatedInner();
            s_Decoys = new AnimatedInner[0];
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            s_Decoys = new AnimatedInner[20000];
            for (int i = 0; i < s_Decoys.Length; ++i)
                s_Decoys[i] = new AnimatedInner();
        }

        // "<inner.x> <decoys written>"
        public static string Written(NestedFieldHolder holder)
        {
            int written = 0;
            foreach (AnimatedInner decoy in s_Decoys)
                if (decoy.x != 0)
                    ++written;
            return holder.inner.x.ToString("0.###", CultureInfo.InvariantCulture) + " " + written;
        }
    }

    // The same, with a static of the animated field's name hiding it: the
    // clip still names the stored instance field.
    public class HidingNestedFieldHolder : NestedFieldHolder
    {
        public static new AnimatedInner inner = new AnimatedInner();
    }

    [Serializable]
    public class AnimatedOuter
    {
        public AnimatedInner deep = new AnimatedInner();
    }

    // Its own field of the base's name, holding the same object, lies past
    // the end of a plain AnimatedOuter.
    [Serializable]
    public class AnimatedSubOuter : AnimatedOuter
    {
        public float pad0;
        public float pad1;
        public float pad2;
        public float pad3;
        public float pad4;
        public float pad5;
        public float pad6;
        public float pad7;
        public float pad8;
        public float pad9;
        public float pad10;
        public float pad11;
        public float pad12;
        public float pad13;
        public float pad14;
        public float pad15;
        public float pad16;
        public float pad17;
        public float pad18;
        public float pad19;
        public float pad20;
        public float pad21;
        public float pad22;
        public float pad23;
        public float pad24;
        public float pad25;
        public float pad26;
        public float pad27;
        public float pad28;
        public float pad29;
        public float pad30;
        public float pad31;
        public float pad32;
        public float pad33;
        public float pad34;
        public float pad35;
        public float pad36;
        public float pad37;
        public float pad38;
        public float pad39;
        public float pad40;
        public float pad41;
        public float pad42;
        public float pad43;
        public float pad44;
        public float pad45;
        public float pad46;
        public float pad47;
        public float pad48;
        public float pad49;
        public float pad50;
        public float pad51;
        public float pad52;
        public float pad53;
        public float pad54;
        public float pad55;
        public float pad56;
        public float pad57;
        public float pad58;
        public float pad59;
        public float pad60;
        public float pad61;
        public float pad62;
        public float pad63;
        public new AnimatedInner deep;
        public AnimatedSubOuter() { deep = base.deep; }
    }

    // An animated field two classes deep.
    public class DeepFieldHolder : MonoBehaviour
    {
        public AnimatedOuter outer = new AnimatedSubOuter();

        // A plain AnimatedOuter in place of the subclass, holding the same inner object.
        public static void ReplaceOuter(DeepFieldHolder holder)
        {
            AnimatedInner inner = holder.outer.deep;
            holder.outer = new AnimatedOuter();
            holder.outer.deep = inner;
        }

        public static string Read(DeepFieldHolder holder)
        {
            return holder.outer.deep.x.ToString("0.###", CultureInfo.InvariantCulture);
        }
    }

    public class SecondReceiver : MonoBehaviour
    {
        void OnInt(int value) { Callbacks.Add(this, "OnInt:" + value); }
    }
}

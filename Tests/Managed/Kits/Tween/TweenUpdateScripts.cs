using System.Collections;
using KestromEngine;

namespace ScriptingTests
{
    // Scenarios of the per-frame update functions and the screen fade, and what they read back.
    public static class TweenUpdateCalls
    {
        static string Show(object value) { return TweenCalls.Show(value); }
        static string Show(Vector3 value) { return TweenTransformCalls.Show(value); }

        // ---- Smoothing -------------------------------------------------------------------------------

        public static string Smoothed()
        {
            Rect rect = Tween.SmoothRect(new Rect(0f, 0f, 0f, 0f), new Rect(10f, 20f, 30f, 40f), 2f);
            Vector2 pair = Tween.SmoothVector2(Vector2.zero, new Vector2(10f, -10f), 2f);
            return Show(Tween.SmoothFloat(0f, 10f, 2f)) + " | " + Show(Tween.SmoothVector3(Vector3.zero, new Vector3(10f, 20f, 30f), 2f)) +
                   " | " + Show(pair.x) + "," + Show(pair.y) + " | " + Show(rect.x) + "," + Show(rect.y) + "," +
                   Show(rect.width) + "," + Show(rect.height);
        }

        // One step from rest over the smoothing time, as Mathf.SmoothDamp takes it per axis.
        static Vector3 OneDampStep(Vector3 current, Vector3 goal, float time)
        {
            float vx = 0f, vy = 0f, vz = 0f;
            return new Vector3(Mathf.SmoothDamp(current.x, goal.x, ref vx, time), Mathf.SmoothDamp(current.y, goal.y, ref vy, time),
                               Mathf.SmoothDamp(current.z, goal.z, ref vz, time));
        }

        // From (0, 0, 0) toward (10, 0, 0) with the duration under the given key: "moved | expected".
        public static string PositionStep(GameObject target, string durationKey)
        {
            target.transform.position = Vector3.zero;
            Vector3 goal = new Vector3(10f, 0f, 0f);
            Tween.UpdatePosition(target, Tween.MakeArgs("position", goal, durationKey, 1));
            return Show(target.transform.position) + " | " + Show(OneDampStep(Vector3.zero, goal, 0.05f));
        }

        // The default smoothing time without a duration, and the short form.
        public static string PositionDefaults(GameObject target)
        {
            target.transform.position = Vector3.zero;
            Vector3 goal = new Vector3(0f, 10f, 0f);
            Tween.UpdatePosition(target, Tween.MakeArgs("position", goal));
            string withoutDuration = Show(target.transform.position);
            target.transform.position = Vector3.zero;
            Tween.UpdatePosition(target, goal, 2f);
            return withoutDuration + " " + Show(OneDampStep(Vector3.zero, goal, 0.05f)) + " | " +
                   Show(target.transform.position) + " " + Show(OneDampStep(Vector3.zero, goal, 0.1f));
        }

        // ---- Colour ----------------------------------------------------------------------------------

        public static void UpdateColor(GameObject target, Color color, bool withChildrenFalse)
        {
            Hashtable args = Tween.MakeArgs("color", color, "duration", 1);
            if (withChildrenFalse)
                args["children"] = false;
            Tween.UpdateColor(target, args);
        }

        public static string ColorOf(GameObject target)
        {
            if (target.renderer)
                return Show(target.renderer.material.color);
            return Show(target.light.color);
        }

        public static void SetColor(GameObject target, Color color)
        {
            if (target.renderer)
                target.renderer.material.color = color;
            else
                target.light.color = color;
        }

        // The caller's table afterwards: its keys, sorted.
        public static string UpdateAlpha(GameObject target, bool withAlpha)
        {
            Hashtable args = withAlpha ? Tween.MakeArgs("alpha", 0, "duration", 1) : Tween.MakeArgs("duration", 1);
            Tween.UpdateAlpha(target, args);
            return KeysOf(args);
        }

        static string KeysOf(Hashtable args)
        {
            string[] keys = new string[args.Count];
            args.Keys.CopyTo(keys, 0);
            System.Array.Sort(keys, System.StringComparer.Ordinal);
            return string.Join(" ", keys);
        }

        // ---- Rotation, look, position ----------------------------------------------------------------

        public static string RotationWithoutGoal(GameObject target)
        {
            target.transform.eulerAngles = new Vector3(0f, 40f, 0f);
            Tween.UpdateRotation(target, Tween.MakeArgs("duration", 1));
            return Show(target.transform.eulerAngles);
        }

        // A local rotation toward a marker's world rotation, under a parent turned 90 degrees about y.
        public static void RotationTowardMarker(GameObject target, GameObject marker, bool local)
        {
            Tween.UpdateRotation(target, Tween.MakeArgs("rotation", marker.transform, "local", local, "duration", 1));
        }

        public static void PositionTowardMarker(GameObject target, GameObject marker, bool local)
        {
            Tween.UpdatePosition(target, Tween.MakeArgs("position", marker.transform, "local", local, "duration", 1));
        }

        public static string Angles(GameObject target) { return Show(target.transform.eulerAngles); }

        // From (10, 20, 30) looking at (10, 5, 0): only the y angle may change.
        public static string LookAxisY(GameObject target)
        {
            target.transform.eulerAngles = new Vector3(10f, 20f, 30f);
            Tween.UpdateLook(target, Tween.MakeArgs("looktarget", new Vector3(10f, 5f, 0f), "axis", "y", "duration", 1));
            return Show(target.transform.eulerAngles);
        }

        // facepath from the origin toward (0, 0, -10) while facing +x: "angles | position | caller's keys".
        public static string FacePath(GameObject target)
        {
            target.transform.position = Vector3.zero;
            target.transform.eulerAngles = new Vector3(0f, 90f, 0f);
            Hashtable args = Tween.MakeArgs("position", new Vector3(0f, 0f, -10f), "facepath", true, "lookduration", 0.001);
            Tween.UpdatePosition(target, args);
            return Show(target.transform.eulerAngles) + " | " + Show(target.transform.position) + " | " + KeysOf(args);
        }

        // Local, under a parent 5 to the right: the look target is the step's world point.
        public static void LocalFacePath(GameObject target)
        {
            target.transform.localPosition = Vector3.zero;
            target.transform.eulerAngles = new Vector3(0f, 90f, 0f);
            Tween.UpdatePosition(target, Tween.MakeArgs("position", new Vector3(0f, 0f, -10f), "local", true, "facepath", true,
                                                        "lookduration", 0.001));
        }

        public static void UpdateBody(GameObject target)
        {
            Tween.UpdatePosition(target, Tween.MakeArgs("position", new Vector3(10f, 0f, 0f), "duration", 1));
            Tween.UpdateRotation(target, Tween.MakeArgs("rotation", new Vector3(0f, 90f, 0f), "duration", 1));
        }

        public static void LookWithoutTarget(GameObject target) { Tween.UpdateLook(target, Tween.MakeArgs("duration", 1)); }

        // A move to (10, 0, 0) in one second that looks at the marker all the way.
        public static void MoveLooking(GameObject target, GameObject marker)
        {
            Tween.MoveTo(target, Tween.MakeArgs("position", new Vector3(10f, 0f, 0f), "looktarget", marker.transform,
                                                "lookduration", 0.001, "duration", 1, "easing", "linear"));
        }

        // The cosine between the object's forward axis and the direction to the marker.
        public static float FacingCosine(GameObject target, GameObject marker)
        {
            return TweenTransformCalls.FacingCosine(target, marker);
        }

        // ---- Screen fade -----------------------------------------------------------------------------

        public static string AddTwice(Texture2D first, Texture2D second)
        {
            GameObject made = Tween.AddScreenFade(first);
            GameObject again = Tween.AddScreenFade(second, 7);
            GameObject third = Tween.AddScreenFade();
            return (made == Tween.screenFade) + " " + (again == null) + " " + (third == null) + " " + made.name + " " +
                   Show(made.transform.position) + " " + Show(made.guiTexture.color);
        }

        public static GameObject Overlay() { return Tween.screenFade; }

        public static string RemoveAndAdd()
        {
            Tween.RemoveScreenFade();
            return (Tween.AddScreenFade() == null).ToString();
        }

        public static bool AddNew() { return Tween.AddScreenFade() != null; }

        public static string SetDepth(int depth)
        {
            Tween.SetScreenFadeDepth(depth);
            return Show(Tween.screenFade.transform.position);
        }

        public static void Swap(Texture2D texture) { Tween.SwapScreenFadeTexture(texture); }

        public static Texture2D ScreenTexture(Color color) { return Tween.MakeScreenTexture(color); }

        public static void FadeTo(float amount, float time) { Tween.ScreenFadeTo(amount, time); }
        public static void FadeFrom(float amount, float time) { Tween.ScreenFadeFrom(amount, time); }

        public static string OverlayColor() { return Show(Tween.screenFade.guiTexture.color); }

        // Without an overlay, and with one that was destroyed: nothing to act on.
        public static void ForgetOverlay() { Tween.screenFade = null; }

        // ---- The update benchmark: UpdatePosition against the smooth-damp steps it takes ----------

        static GameObject s_Follower;
        static Hashtable s_FollowArgs;
        static Vector3 s_Damped;
        static readonly Vector3 s_FollowGoal = new Vector3(10f, 5f, 2f);

        public static void PrepareFollower(GameObject follower)
        {
            s_Follower = follower;
            s_FollowArgs = Tween.MakeArgs("position", s_FollowGoal, "duration", 1f);
        }

        public static void UpdatePositionLoop(int count)
        {
            for (int i = 0; i < count; ++i)
                Tween.UpdatePosition(s_Follower, s_FollowArgs);
        }

        // The three steps UpdatePosition takes, on the same values.
        public static void SmoothDampLoop(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                float vx = 0f, vy = 0f, vz = 0f;
                float time = 1f * TweenDefaults.updateTime;
                s_Damped = new Vector3(Mathf.SmoothDamp(s_Damped.x, s_FollowGoal.x, ref vx, time),
                                       Mathf.SmoothDamp(s_Damped.y, s_FollowGoal.y, ref vy, time),
                                       Mathf.SmoothDamp(s_Damped.z, s_FollowGoal.z, ref vz, time));
            }
        }
    }
}

using System.Collections;
using System.Globalization;
using KestromEngine;

namespace ScriptingTests
{
    // Turns its object 30 degrees about the world's y axis every frame.
    public class TweenSpinner : MonoBehaviour
    {
        void Update() { transform.Rotate(new Vector3(0f, 30f, 0f), Space.World); }
    }

    // Transform, path, shake and punch scenarios the embedded tests launch, and what they read back.
    public static class TweenTransformCalls
    {
        static string Show(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }
        public static string Show(Vector3 value) { return Show(value.x) + "," + Show(value.y) + "," + Show(value.z); }

        static Tween TweenOn(GameObject target) { return (Tween)target.GetComponent(typeof(Tween)); }

        // Linear over one second unless the keys say otherwise.
        static void Launch(GameObject target, params object[] pairs)
        {
            object[] all = new object[pairs.Length + 4];
            all[0] = "easing";
            all[1] = "linear";
            all[2] = "duration";
            all[3] = 1f;
            System.Array.Copy(pairs, 0, all, 4, pairs.Length);
            TweenCalls.Launch(target, all);
        }

        public static void Place(GameObject target, Vector3 position, Vector3 angles, Vector3 scale)
        {
            target.transform.position = position;
            target.transform.eulerAngles = angles;
            target.transform.localScale = scale;
        }

        public static void Parent(GameObject child, GameObject parent)
        {
            child.transform.parent = parent.transform;
        }

        public static string Position(GameObject target) { return Show(target.transform.position); }
        public static string Angles(GameObject target) { return Show(target.transform.eulerAngles); }
        public static string Scale(GameObject target) { return Show(target.transform.localScale); }
        public static float Duration(GameObject target) { return TweenOn(target).duration; }
        public static int SlotCount(GameObject target) { return TweenOn(target).vector3s.Length; }

        // The angle between the object's rotation and the other's, in degrees.
        public static float AngleTo(GameObject target, GameObject other)
        {
            float dot = Mathf.Abs(Quaternion.Dot(target.transform.rotation, other.transform.rotation));
            return (float)(2.0 * System.Math.Acos(Mathf.Min(dot, 1f)) * 180.0 / System.Math.PI);
        }

        // ---- Transform kinds ---------------------------------------------------------------------

        // 0: to (10, 0, 0) on the default curve; 1: position and x (x ignored); 2: at speed 2.
        public static void MoveTo(GameObject target, int variant)
        {
            Vector3 end = new Vector3(10f, 0f, 0f);
            if (variant == 0)
                TweenCalls.Launch(target, "kind", "move", "mode", "to", "position", end, "duration", 1f);
            else if (variant == 1)
                Launch(target, "kind", "move", "mode", "to", "position", end, "x", 5f);
            else
                Launch(target, "kind", "move", "mode", "to", "position", end, "speed", 2f);
        }

        public static void RotateToZ(GameObject target, float z)
        {
            Launch(target, "kind", "rotate", "mode", "to", "z", z);
        }

        public static void RotateByOneTurn(GameObject target)
        {
            Launch(target, "kind", "rotate", "mode", "by", "quantity", new Vector3(0f, 1f, 0f), "speed", 90f);
        }

        public static void ScaleByTwo(GameObject target)
        {
            Launch(target, "kind", "scale", "mode", "by", "quantity", new Vector3(2f, 2f, 2f));
        }

        // Toward the point, turning only about the axis when one is given; no point: no looktarget.
        public static void LookAtPoint(GameObject target, Vector3 point, string axis, bool withTarget)
        {
            if (!withTarget)
                Launch(target, "kind", "look", "mode", "to");
            else if (axis == null)
                Launch(target, "kind", "look", "mode", "to", "looktarget", point);
            else
                Launch(target, "kind", "look", "mode", "to", "looktarget", point, "axis", axis);
        }

        // Ten units along its own z while a spinner turns it and a look target is held.
        public static void MoveByWhileTurned(GameObject target)
        {
            target.AddComponent(typeof(TweenSpinner));
            Launch(target, "kind", "move", "mode", "by", "quantity", new Vector3(0f, 0f, 10f), "space", Space.Self,
                   "looktarget", new Vector3(0f, 100f, 0f));
        }

        // Local tweens toward the marker's world position, rotation and direction, or along the path
        // of the marker and the second one.
        public static void LocalTowards(GameObject target, GameObject marker, GameObject second, string kind)
        {
            if (kind == "path")
                Launch(target, "kind", "move", "mode", "to", "local", true, "path",
                       new Transform[] { marker.transform, second.transform });
            else if (kind == "move")
                Launch(target, "kind", "move", "mode", "to", "local", true, "position", marker.transform);
            else if (kind == "rotate")
                Launch(target, "kind", "rotate", "mode", "to", "local", true, "rotation", marker.transform);
            else
                Launch(target, "kind", "look", "mode", "to", "local", true, "looktarget", marker.transform);
        }

        // ---- Paths ------------------------------------------------------------------------------

        // From a to b, joining the object's own position in front unless told not to.
        public static void PathTo(GameObject target, Vector3 a, Vector3 b, bool join)
        {
            Launch(target, "kind", "move", "mode", "to", "path", new Vector3[] { a, b }, "jointopath", join);
        }

        public static void PathOnTheDefaultCurve(GameObject target, Vector3 a, Vector3 b)
        {
            TweenCalls.Launch(target, "kind", "move", "mode", "to", "path", new Vector3[] { a, b }, "duration", 1f);
        }

        // Where the default curve leaves a path from a to b that the object starts on.
        public static string DefaultCurvePathEnd(Vector3 a, Vector3 b)
        {
            return Show(Tween.GetPathPoint(new Vector3[] { a, b }, Tween.EaseOutExpo(0f, 1f, 1f)));
        }

        public static void FacingAlongPath(GameObject target, Vector3 a, Vector3 b)
        {
            Launch(target, "kind", "move", "mode", "to", "path", new Vector3[] { a, b }, "facepath", true);
        }

        public static string LookTarget(GameObject target) { return Show((Vector3)TweenOn(target).args["looktarget"]); }
        public static string PathPointAt(GameObject target, float t) { return Show(TweenOn(target).path.PointAt(t)); }

        public static void PathOf(GameObject target, int count)
        {
            Vector3[] points = new Vector3[count];
            for (int i = 0; i < count; ++i)
                points[i] = new Vector3(i, 0f, 0f);
            Launch(target, "kind", "move", "mode", "to", "path", points);
        }

        // The object placed by each overload at 0.25, 0.5, 0.75 and 1 of the path from a to b, then
        // the point of its Transforms at 0.5.
        public static string PlacedOnPath(GameObject target, GameObject a, GameObject b)
        {
            Transform[] ends = { a.transform, b.transform };
            Vector3[] points = { a.transform.position, b.transform.position };
            Tween.PlaceOnPath(target, points, 0.25f);
            string shown = Show(target.transform.position);
            Tween.PlaceOnPath(target.transform, points, 0.5f);
            shown += " " + Show(target.transform.position);
            Tween.PlaceOnPath(target, ends, 0.75f);
            shown += " " + Show(target.transform.position);
            Tween.PlaceOnPath(target.transform, ends, 1f);
            shown += " " + Show(target.transform.position);
            return shown + " " + Show(Tween.GetPathPoint(ends, 0.5f));
        }

        public static float MeasuredBetween(GameObject a, GameObject b)
        {
            return Tween.MeasurePath(new Transform[] { a.transform, b.transform });
        }

        // What a drawing sent through the line seam: "<colours> <lines>".
        public static string RecordDrawing(string what)
        {
            int colours = 0, lines = 0;
            TweenLines.SetColor = colour => ++colours;
            TweenLines.DrawLine = (from, to) => ++lines;
            try
            {
                Vector3[] four = { new Vector3(0f, 0f, 0f), new Vector3(1f, 0f, 0f), new Vector3(1f, 1f, 0f), new Vector3(0f, 1f, 1f) };
                if (what == "empty")
                {
                    Tween.DrawLinePoints(new Vector3[0]);
                    Tween.DrawLinePointsUnsupported(new Transform[0], Color.red);
                    Tween.DrawSplinePath(new Vector3[0]);
                    Tween.DrawSplinePathGizmos(new Transform[0]);
                }
                else if (what == "lines")
                    Tween.DrawLinePoints(four);
                else if (what == "unsupported")
                    Tween.DrawLinePointsUnsupported(four, Color.red);
                else if (what == "spline")
                    Tween.DrawSplinePathGizmos(new Vector3[] { four[0], four[1], four[2] });
                else if (what == "unsupported spline")
                    Tween.DrawSplinePathUnsupported(new Vector3[] { four[0], four[1], four[2] });
                else if (what == "transforms")
                    DrawSplineOfTransforms();
                else
                    Tween.DrawLineSegments(four, Color.red, "other");
            }
            finally
            {
                TweenLines.UseGizmos();
            }
            return colours + " " + lines;
        }

        static void DrawSplineOfTransforms()
        {
            GameObject first = new GameObject("First"), second = new GameObject("Second");
            second.transform.position = new Vector3(3f, 0f, 0f);
            Tween.DrawSplinePath(new Transform[] { first.transform, second.transform });
            KestromEngine.Object.DestroyImmediate(first);
            KestromEngine.Object.DestroyImmediate(second);
        }

        // ---- Shake and punch ----------------------------------------------------------------------

        public static void ShakeOrPunch(GameObject target, string kind, string mode, Vector3 amount)
        {
            Launch(target, "kind", kind, "mode", mode, "quantity", amount);
        }

        // A position shake holding a look target while a spinner turns the object.
        public static void ShakeWhileTurned(GameObject target, Vector3 amount)
        {
            target.AddComponent(typeof(TweenSpinner));
            Launch(target, "kind", "shake", "mode", "position", "quantity", amount, "looktarget", Vector3.zero);
        }

        public static float PunchCurveAt(float amplitude, float percentage) { return Tween.PunchCurve(amplitude, percentage); }

        // ---- Rigid bodies -------------------------------------------------------------------------

        // The kind toward (or by) the value, reporting every step.
        public static void OnBody(GameObject target, string kind, string mode, Vector3 value)
        {
            string key = kind == "move" ? "position" : kind == "rotate" ? "rotation" : "quantity";
            Launch(target, "kind", kind, "mode", mode, key, value, "onstep", "Stepped", "onstepparams", "");
        }

        public static Vector3 PostStep(GameObject target) { return TweenOn(target).postStep; }

        // ---- Steady steps ------------------------------------------------------------------------

        static readonly System.Collections.Generic.List<GameObject> s_SteadyObjects =
            new System.Collections.Generic.List<GameObject>();

        // One long tween of each transform, shake and punch kind, each on an object of its own, or
        // only a path move facing along its path; the count of tweens.
        public static int SteadyTransformKinds(bool facingPath)
        {
            Vector3 far = new Vector3(100f, 50f, 20f);
            object[][] tables =
            {
                new object[] { "kind", "move", "mode", "to", "position", far },
                new object[] { "kind", "move", "mode", "by", "quantity", far },
                new object[] { "kind", "scale", "mode", "to", "scale", far },
                new object[] { "kind", "rotate", "mode", "to", "rotation", far },
                new object[] { "kind", "rotate", "mode", "by", "quantity", far },
                new object[] { "kind", "shake", "mode", "position", "quantity", far },
                new object[] { "kind", "shake", "mode", "rotation", "quantity", far },
                new object[] { "kind", "punch", "mode", "position", "quantity", far },
                new object[] { "kind", "punch", "mode", "scale", "quantity", far },
            };
            if (facingPath)
                tables = new object[][] {
                    new object[] { "kind", "move", "mode", "to", "path", new Vector3[] { Vector3.zero, far }, "facepath", true } };
            foreach (object[] pairs in tables)
            {
                GameObject target = new GameObject("Steady");
                s_SteadyObjects.Add(target);
                Hashtable table = new Hashtable();
                for (int key = 0; key + 1 < pairs.Length; key += 2)
                    table[pairs[key]] = pairs[key + 1];
                table["duration"] = 1000f;
                Tween.Launch(target, Tween.CleanArgs(table));
            }
            return tables.Length;
        }

        public static void DestroySteadyObjects()
        {
            foreach (GameObject target in s_SteadyObjects)
                KestromEngine.Object.DestroyImmediate(target);
            s_SteadyObjects.Clear();
        }

        // ---- The benchmark's move tweens and their baseline --------------------------------------

        static readonly System.Collections.Generic.List<Transform> s_Moved = new System.Collections.Generic.List<Transform>();
        static readonly Vector3 s_MoveEnd = new Vector3(100f, 50f, 20f);

        // A long move on the default curve, without callbacks.
        public static void SteadyMove(GameObject target)
        {
            Hashtable table = new Hashtable();
            table["kind"] = "move";
            table["mode"] = "to";
            table["position"] = s_MoveEnd;
            table["duration"] = 1000f;
            Tween.Launch(target, Tween.CleanArgs(table));
            s_Moved.Add(target.transform);
        }

        // What a frame of the moves does, in one managed loop: the same curve per component and
        // the same position write, over the same transforms.
        public static void MoveLoop(float percentage)
        {
            Vector3 start = Vector3.zero;
            foreach (Transform moved in s_Moved)
            {
                moved.position = new Vector3(Tween.EaseOutExpo(start.x, s_MoveEnd.x, percentage),
                                             Tween.EaseOutExpo(start.y, s_MoveEnd.y, percentage),
                                             Tween.EaseOutExpo(start.z, s_MoveEnd.z, percentage));
            }
        }

        // The object's forward axis points at the marker (the cosine of the angle between them).
        public static float FacingCosine(GameObject target, GameObject marker)
        {
            Vector3 toMarker = marker.transform.position - target.transform.position;
            Vector3 forward = target.transform.forward;
            return Vector3.Dot(forward, toMarker) / toMarker.magnitude / forward.magnitude;
        }
    }
}

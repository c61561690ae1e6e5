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

        // Local tweens toward the marker's world position, rotation and direction.
        public static void LocalTowards(GameObject target, GameObject marker, string kind)
        {
            if (kind == "move")
                Launch(target, "kind", "move", "mode", "to", "local", true, "position", marker.transform);
            else if (kind == "rotate")
                Launch(target, "kind", "rotate", "mode", "to", "local", true, "rotation", marker.transform);
            else
                Launch(target, "kind", "look", "mode", "to", "local", true, "looktarget", marker.transform);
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

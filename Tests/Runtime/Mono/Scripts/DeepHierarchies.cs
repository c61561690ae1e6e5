using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

namespace ScriptingTests
{
    // A hierarchy as deep as a script builds it (transform.parent in a loop),
    // through every script call that walks one.
    public static class DeepHierarchyCalls
    {
        static GameObject s_Root;
        static GameObject s_Leaf;
        static int s_Depth;

        // Each new game object placed at height i in the world, then hung
        // under the last with its world pose kept.
        public static void Build(int depth)
        {
            s_Depth = depth;
            Transform last = null;
            for (int i = 0; i < depth; ++i)
            {
                GameObject link = new GameObject("Link");
                link.transform.position = new Vector3(0, i, 0);
                if (last != null)
                    link.transform.parent = last;
                else
                    s_Root = link;
                last = link.transform;
            }
            s_Leaf = last.gameObject;
        }

        static void Check(StringBuilder failures, string what, bool holds)
        {
            if (!holds)
                failures.Append(what).Append('\n');
        }

        // Every walk over the hierarchy; the failures, one a line.
        public static string Walk()
        {
            StringBuilder failures = new StringBuilder();
            Transform leaf = s_Leaf.transform;
            Check(failures, "leaf position", Mathf.Abs(leaf.position.y - (s_Depth - 1)) <= 1.0f);
            Check(failures, "leaf scale", Mathf.Abs(leaf.lossyScale.y - 1.0f) < 1e-3f);
            Check(failures, "leaf root", leaf.root == s_Root.transform);
            Check(failures, "components in children", s_Root.GetComponentsInChildren<Transform>().Length == s_Depth);
            Check(failures, "component in children", s_Root.GetComponentInChildren(typeof(Rigidbody)) == null);

            s_Root.SetActiveRecursively(false);
            Check(failures, "deactivated", !s_Root.active && !s_Leaf.active);
            Check(failures, "inactive left out", s_Root.GetComponentsInChildren<Transform>().Length == 0);
            s_Root.SetActiveRecursively(true);
            Check(failures, "activated", s_Root.active && s_Leaf.active);

            s_Root.BroadcastMessage("NoLevelHasThis", SendMessageOptions.DontRequireReceiver);
            s_Root.transform.position = new Vector3(5, 0, 0);
            Check(failures, "moved root", Mathf.Abs(leaf.position.x - 5.0f) < 1e-3f);

            GameObject copy = (GameObject)Object.Instantiate(s_Root);
            Check(failures, "copy", copy.GetComponentsInChildren<Transform>().Length == s_Depth);
            Object.DestroyImmediate(copy);
            Check(failures, "copy destroyed", copy == null);
            return failures.ToString();
        }

        public static void DestroyRoot() { Object.Destroy(s_Root); }

        public static bool LeafIsAlive() { return s_Leaf != null; }
    }
}

using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

namespace UIKitTests
{
    // The script component driver reads and clears this record between tests.
    public static class Callbacks
    {
        static readonly StringBuilder s_Calls = new StringBuilder();

        public static void Add(string call)
        {
            s_Calls.Append(call).Append(' ');
        }

        public static string Take()
        {
            string calls = s_Calls.ToString();
            s_Calls.Length = 0;
            return calls;
        }
    }

    // A concrete sprite as the kit's own are: SyncTexture right after Awake.
    public class TestSprite : SpriteRoot
    {
        public override void SetState(int index) { }
        public override int GetStateIndex(string stateName) { return -1; }
        public override Vector2 GetDefaultPixelSize(StringFilter guidToPath, AssetLoader loader) { return Vector2.zero; }

        public override void Awake()
        {
            base.Awake();
            SyncTexture();
        }
    }

    // Failures of one test script, gathered as lines; the objects it made are
    // destroyed when it finishes, so the engine keeps nothing between tests.
    public class Check
    {
        readonly StringBuilder m_Failures = new StringBuilder();
        static readonly List<Object> s_Made = new List<Object>();

        // A new game object; inactive ones take their settings before Awake.
        public static GameObject Make(string name, bool active)
        {
            GameObject made = new GameObject(name);
            made.active = active;
            s_Made.Add(made);
            return made;
        }

        // Destroyed with the test's objects.
        public static void Own(Object made)
        {
            s_Made.Add(made);
        }

        public static T Add<T>(GameObject owner) where T : Component
        {
            return (T)owner.AddComponent(typeof(T));
        }

        // A sprite of the settings given, woken by activation.
        public static TestSprite Sprite(string name, float width, float height, Action<TestSprite> settings)
        {
            return Sprite<TestSprite>(name, width, height, settings);
        }

        public static T Sprite<T>(string name, float width, float height, Action<T> settings) where T : SpriteRoot
        {
            GameObject owner = Make(name, false);
            T sprite = Add<T>(owner);
            sprite.width = width;
            sprite.height = height;
            if (settings != null)
                settings(sprite);
            owner.active = true;
            return sprite;
        }

        // A batch manager with its skinned renderer drawing with the material
        // (none when null), settings applied before its Awake; woken, and so
        // ready, unless asked to stay asleep (its object inactive).
        public static SpriteBatchManager Batch(string name, Material material, Action<SpriteBatchManager> settings,
                                               bool wake = true)
        {
            GameObject owner = Make(name, false);
            SkinnedMeshRenderer skin = Add<SkinnedMeshRenderer>(owner);
            if (material != null)
                skin.sharedMaterial = material;
            SpriteBatchManager manager = Add<SpriteBatchManager>(owner);
            if (settings != null)
                settings(manager);
            owner.active = wake;
            return manager;
        }

        // A managed sprite of type T for the manager, settings applied before its Awake.
        public static T Managed<T>(string name, SpriteBatchManager manager, float size, Action<T> settings)
            where T : SpriteRoot
        {
            GameObject owner = Make(name, false);
            T sprite = Add<T>(owner);
            sprite.managed = true;
            sprite.manager = manager;
            sprite.width = size;
            sprite.height = size;
            sprite.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            if (settings != null)
                settings(sprite);
            owner.active = true;
            return sprite;
        }

        public static void DestroyMade()
        {
            foreach (Object made in s_Made)
            {
                // An own-mesh sprite's engine mesh would go at the end of a
                // frame that the test no longer runs.
                // Its children's too: a control's label is a text with a mesh of its own.
                GameObject owner = made as GameObject;
                if (owner != null)
                {
                    foreach (Component found in owner.GetComponentsInChildren(typeof(MeshFilter), true))
                    {
                        MeshFilter filter = (MeshFilter)found;
                        if (filter.sharedMesh != null)
                            Object.DestroyImmediate(filter.sharedMesh);
                    }
                }
                SkinnedMeshRenderer skin =
                    owner != null ? (SkinnedMeshRenderer)owner.GetComponent(typeof(SkinnedMeshRenderer)) : null;
                if (skin != null && skin.sharedMesh != null)
                    Object.DestroyImmediate(skin.sharedMesh);
                if (made != null)
                    Object.DestroyImmediate(made);
            }
            s_Made.Clear();
            AnimKit.Reset();
            // On-screen keyboards the input manager let go free their engine
            // records in their finalizers.
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        public static string Text(object value)
        {
            if (value is float)
                return ((float)value).ToString("R", CultureInfo.InvariantCulture);
            if (value is Vector3)
            {
                Vector3 v = (Vector3)value;
                return "(" + Text(v.x) + ", " + Text(v.y) + ", " + Text(v.z) + ")";
            }
            if (value is Vector2)
            {
                Vector2 v = (Vector2)value;
                return "(" + Text(v.x) + ", " + Text(v.y) + ")";
            }
            return value == null ? "null" : value.ToString();
        }

        public void Equal(object expected, object actual, string what)
        {
            if (!Equals(expected, actual))
                m_Failures.Append(what).Append(": expected ").Append(Text(expected)).Append(" but was ")
                    .Append(Text(actual)).Append('\n');
        }

        public void True(bool condition, string what)
        {
            if (!condition)
                m_Failures.Append(what).Append('\n');
        }

        public void Near(float expected, float actual, float tolerance, string what)
        {
            if (!(Math.Abs(expected - actual) <= tolerance))
                Equal(expected, actual, what);
        }

        public void Near(Vector3 expected, Vector3 actual, string what)
        {
            if (!(Vector3.Distance(expected, actual) <= 1e-5f))
                Equal(expected, actual, what);
        }

        public string Failures()
        {
            return m_Failures.ToString();
        }
    }
}

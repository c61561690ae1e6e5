using System;
using System.Globalization;
using System.Reflection;
using KestromEngine;

namespace ScriptingTests
{
    // What the GUI element binding tests run from managed code; each returns
    // a text the test compares whole. An exception reads "Type 'message'".
    public static class GUICalls
    {
        // Threads remake and let go of one style's record at once, through
        // the entries its constructor and finalizer use, then the style lets
        // go of its last one.
        public static void RemakeOneStyleOnThreads(int threads, int rounds)
        {
            var flags = BindingFlags.NonPublic | BindingFlags.Instance;
            MethodInfo init = typeof(GUIStyle).GetMethod("Init", flags);
            MethodInfo cleanup = typeof(GUIStyle).GetMethod("Cleanup", flags);
            GUIStyle style = new GUIStyle();
            var workers = new System.Threading.Thread[threads];
            for (int t = 0; t < threads; ++t)
            {
                workers[t] = new System.Threading.Thread(() => {
                    for (int i = 0; i < rounds; ++i)
                    {
                        cleanup.Invoke(style, null);
                        init.Invoke(style, null);
                    }
                });
                workers[t].Start();
            }
            foreach (var worker in workers)
                worker.Join();
            cleanup.Invoke(style, null);
        }

        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Try(Func<object> call)
        {
            try
            {
                object result = call();
                return result == null ? "null" : result.ToString();
            }
            catch (Exception exception)
            {
                return exception.GetType().Name + " '" + exception.Message + "'";
            }
        }

        // Two reads of the text's material, and the component shortcuts.
        public static string Materials(GUIText text)
        {
            Material first = text.material;
            Material second = text.material;
            return first.name + " same:" + ReferenceEquals(first, second) + " text:" +
                   ReferenceEquals(text.gameObject.guiText, text) + "," + ReferenceEquals(text.guiText, text) + "," +
                   ReferenceEquals(text.gameObject.guiElement, text);
        }

        public static string NoMaterial(GUIText text)
        {
            return Try(() => text.material);
        }

        public static string Colors(GUITexture texture)
        {
            Color before = texture.color;
            texture.color = new Color(0.25f, 0.5f, 0.75f, 1.0f);
            Color after = texture.color;
            return F(before.r) + "," + F(before.a) + " " + F(after.r) + "," + F(after.g) + "," + F(after.b) + "," +
                   F(after.a) + " texture:" + ReferenceEquals(texture.guiTexture, texture);
        }

        public static string ClearTexture(GUITexture texture)
        {
            texture.texture = null;
            return "cleared";
        }

        public static string Destroyed(GUIText text, GUITexture texture)
        {
            return Try(() => text.material) + " " + Try(() => texture.color) + " " +
                   Try(() => { texture.color = Color.red; return "set"; }) + " " +
                   Try(() => { texture.texture = null; return "set"; });
        }
    }
}

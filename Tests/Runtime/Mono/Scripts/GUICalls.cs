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

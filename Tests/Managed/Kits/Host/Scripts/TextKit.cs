using System;
using KestromEngine;

namespace UIKitTests
{
    public static class TextKit
    {
        // A text with filter, renderer and material, woken by activation
        // after the settings; it starts in the next frame.
        public static SpriteText Text(string name, TextAsset font, Material material, Action<SpriteText> settings)
        {
            GameObject owner = Check.Make(name, false);
            Check.Add<MeshFilter>(owner);
            Check.Add<MeshRenderer>(owner).sharedMaterial = material;
            SpriteText text = Check.Add<SpriteText>(owner);
            text.fontAsset = font;
            if (settings != null)
                settings(text);
            owner.active = true;
            return text;
        }

        // An empty, started text of 1/32 world unit per font pixel: one font
        // pixel covers one pixel of the 64-pixel pbuffer over [-1, 1].
        public static SpriteText DrawnText(string name, TextAsset font, Material material, Vector3 position)
        {
            SpriteText text = Text(name, font, material, t =>
            {
                t.characterSize = 16f / 32f;
                t.text = "";
            });
            text.transform.position = position;
            text.GetTopLeft();
            return text;
        }

        // With a camera, it polls touches through that camera.
        public static UIInputManager InputManager(TextAsset font, Material material, Camera camera = null)
        {
            GameObject owner = Check.Make("Input", false);
            UIInputManager manager = Check.Add<UIInputManager>(owner);
            manager.labelFont = font;
            manager.labelFontMaterial = material;
            if (camera != null)
            {
                manager.inputMode = INPUT_MODE.TOUCH_ONLY;
                manager.cameras = new[] { new CameraRaySettings() };
                manager.cameras[0].camera = camera;
            }
            owner.active = true;
            return manager;
        }

        public static int Zeroed(Vector3[] vertices, int firstSlot, int lastSlot)
        {
            int zeroed = 0;
            for (int slot = firstSlot; slot <= lastSlot && 4 * slot + 3 < vertices.Length; ++slot)
            {
                bool zero = true;
                for (int k = 0; k < 4; ++k)
                    zero = zero && vertices[4 * slot + k] == Vector3.zero;
                zeroed += zero ? 1 : 0;
            }
            return zeroed;
        }
    }
}

using KestromEngine;

namespace GameTests
{
    // The display option and the components that show it.
    public static class OptionChecks
    {
        static OptionMaterial s_Material;
        static GameObject s_Visible;

        static int Stored()
        {
            return PlayerPrefs.GetInt(OptionSetting.key, -1);
        }

        public static string ToggleStoresEachValueAndAnUnchangedSetWritesNothing()
        {
            Check check = new Check();
            OptionSetting option = OptionSetting.Instance;
            option.Set(0);
            check.Equal(false, PlayerPrefs.HasKey(OptionSetting.key), "Set(0) on a fresh option wrote");
            check.Equal(GameNames.OptionKey, PromoStore.ModeKey, "the promotion's mode is the option");
            option.Toggle();
            check.Equal(1, Stored(), "first toggle");
            option.Toggle();
            check.Equal(0, Stored(), "second toggle");
            option.Toggle();
            check.Equal(1, Stored(), "third toggle");
            PlayerPrefs.DeleteKey(OptionSetting.key);
            option.Set(1);
            check.Equal(false, PlayerPrefs.HasKey(OptionSetting.key), "a second Set(1) wrote");
            check.Equal(false, option.IsZero(), "IsZero at 1");
            return check.Failures();
        }

        // A stored value the option never writes reads as 0.
        public static string AnOutOfRangeStoredOptionReadsZero()
        {
            Check check = new Check();
            PlayerPrefs.SetInt(GameNames.OptionKey, 2);
            check.Equal(0, OptionSetting.Instance.Get(), "option");
            return check.Failures();
        }

        public static void SetOption(int value)
        {
            OptionSetting.Instance.Set(value);
        }

        public static void Toggle()
        {
            OptionSetting.Instance.Toggle();
        }

        // A watching quad with no alternative material, or a still one.
        public static void PlaceMaterial(bool watch)
        {
            GameObject quad = Check.Make("Option Quad");
            Check.Add<MeshFilter>(quad);
            Check.Add<MeshRenderer>(quad);
            OptionMaterial shown = (OptionMaterial)quad.AddComponent(typeof(OptionMaterial));
            s_Material = shown;
            if (!watch)
            {
                s_Material.watch = false;
                s_Material.startMaterial = null;
                s_Material.alternativeMaterial = null;
            }
        }

        public static string MaterialShows(bool enabled, bool startMaterial)
        {
            Check check = new Check();
            Renderer shown = s_Material.renderer;
            check.Equal(enabled, shown.enabled, "renderer enabled");
            check.Equal(startMaterial, shown.sharedMaterial == s_Material.startMaterial, "the start material shows");
            return check.Failures();
        }

        public static void PlaceVisibility(int requiredValue)
        {
            s_Visible = Check.Make("Option Visible");
            Check.MakeChild("Option Visible Child", s_Visible);
            Check.Add<OptionVisibility>(s_Visible).requiredValue = requiredValue;
        }

        public static string VisibilityIs(bool active)
        {
            Check check = new Check();
            check.Equal(active, s_Visible.active, "object active");
            check.Equal(active, s_Visible.transform.Find("Option Visible Child").gameObject.active, "child active");
            return check.Failures();
        }

        // A quad of the sheet whose alternative is the same quad in one colour.
        public static int SetUpWatchingQuad(Material material, Texture sheet, Color alternative)
        {
            GameObject quad = Check.Make("Option Sheet Quad");
            FlipbookChecks.MakeSheetQuad(quad, material, sheet);
            Material other = (Material)Object.Instantiate(quad.renderer.material);
            Texture2D solid = new Texture2D(2, 2);
            solid.SetPixels(new[] { alternative, alternative, alternative, alternative });
            solid.Apply();
            other.SetTexture(GameNames.SheetTextureProperty, solid);
            s_Material = Check.Add<OptionMaterial>(quad);
            s_Material.alternativeMaterial = other;
            return quad.GetInstanceID();
        }
    }
}

using System.Collections.Generic;
using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // Launches of the promotion, each a new manager over the kept player
    // preferences, with what the boot level gives it: an exit, both panels
    // (the picture behind two groups of link, close and remind-later
    // buttons, as the game's content places them) and the camera that draws
    // them. What a launch did is read from its warnings, its hand-overs and
    // the transition it asked for; the transition manager goes at once, so
    // no level loads.
    public static class PromoChecks
    {
        static readonly List<string> s_Warnings = new List<string>();
        static readonly List<Object> s_Launch = new List<Object>();
        static int s_Continues;
        static string s_Step = "none";
        static Material s_Material;
        static Mesh s_Quad;
        static PromoManager s_Manager;
        static GameObject s_Landscape;
        static GameObject s_Portrait;

        public static void UseButtonMaterial(Material material)
        {
            s_Material = material;
        }

        // camera: a game object with an orthographic camera of size 10.
        public static void Launch(string address, GameObject camera, AudioClip tap)
        {
            EndLaunch();
            s_Warnings.Clear();
            s_Continues = 0;
            s_Step = "none";
            GameEnvironment.LogWarning = message => s_Warnings.Add(message.ToString());
            GameEnvironment.Log = message => {
                if (message.ToString() == PromoManager.DoneLine)
                    ++s_Continues;
            };
            PromoManager.CampaignUrl = address;
            camera.transform.position = new Vector3(0, 0, -10);
            Camera view = camera.camera;
            GameObject exit = Made("Promo Exit");
            Check.Add<PromoExit>(exit);
            GameObject holder = Made("Promo Manager");
            holder.active = false;
            s_Manager = Check.Add<PromoManager>(holder);
            s_Landscape = Panel("Promo Landscape", 30.0f, holder, view);
            s_Portrait = Panel("Promo Portrait", 20.0f * 640 / 960, holder, view);
            s_Manager.exitHolder = exit;
            s_Manager.landscapePanel = s_Landscape;
            s_Manager.portraitPanel = s_Portrait;
            s_Manager.pictureMaterial = s_Material;
            s_Manager.tapClip = tap;
            holder.active = true;
        }

        // Last launch's objects go; the preferences stay.
        static void EndLaunch()
        {
            foreach (Object made in s_Launch)
            {
                if (made != null)
                    Object.DestroyImmediate(made);
            }
            s_Launch.Clear();
            s_Manager = null;
            // The picture a show made goes with the launch.
            if (s_Material != null && s_Material.mainTexture != null)
            {
                Object.DestroyImmediate(s_Material.mainTexture);
                s_Material.mainTexture = null;
            }
        }

        static GameObject Made(string name)
        {
            GameObject made = Check.Make(name);
            s_Launch.Add(made);
            return made;
        }

        static Mesh Quad()
        {
            if (s_Quad == null)
            {
                s_Quad = new Mesh();
                s_Quad.vertices = new[] { new Vector3(-0.5f, -0.5f, 0), new Vector3(0.5f, -0.5f, 0),
                                          new Vector3(0.5f, 0.5f, 0), new Vector3(-0.5f, 0.5f, 0) };
                s_Quad.uv = new[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
                s_Quad.triangles = new[] { 0, 2, 1, 0, 3, 2 };
            }
            return s_Quad;
        }

        public static void Forget()
        {
            EndLaunch();
            if (s_Quad != null)
                Object.DestroyImmediate(s_Quad);
            s_Quad = null;
            s_Material = null;
        }

        static GameObject QuadObject(string name, GameObject parent, Vector3 position, Vector3 scale)
        {
            GameObject made = Made(name);
            made.transform.parent = parent.transform;
            made.transform.localPosition = position;
            made.transform.localScale = scale;
            Check.Add<MeshFilter>(made).mesh = Quad();
            Check.Add<MeshRenderer>(made).sharedMaterial = s_Material;
            return made;
        }

        // The picture fills the view; group B mirrors group A's buttons.
        static GameObject Panel(string name, float width, GameObject manager, Camera view)
        {
            GameObject panel = Made(name);
            PromoPanel buttons = Check.Add<PromoPanel>(panel);
            QuadObject("Picture", panel, new Vector3(0, 0, 1), new Vector3(width, 20, 1));
            buttons.buttonsA = Buttons("A", 1.0f, panel, width, manager, view);
            buttons.buttonsB = Buttons("B", -1.0f, panel, width, manager, view);
            buttons.managerHolder = manager;
            return panel;
        }

        static GameObject[] Buttons(string group, float side, GameObject panel, float width, GameObject manager,
                                    Camera view)
        {
            System.Type[] kinds = { typeof(PromoLinkButton), typeof(PromoCloseButton), typeof(PromoRemindButton) };
            Vector3[] places = { new Vector3(0, -7.5f, 0), new Vector3(side * (width / 2 - 1.5f), 8.5f, 0),
                                 new Vector3(-side * width * 0.3f, -4.5f, 0) };
            Vector3[] sizes = { new Vector3(width * 0.3f, 2.5f, 1), new Vector3(2, 2, 1), new Vector3(width * 0.25f, 2, 1) };
            GameObject[] made = new GameObject[kinds.Length];
            for (int i = 0; i < kinds.Length; i++)
            {
                made[i] = QuadObject(kinds[i].Name + " " + group, panel, places[i], sizes[i]);
                PromoTapTarget target = (PromoTapTarget)made[i].AddComponent(kinds[i]);
                target.viewCamera = view;
                target.managerHolder = manager;
            }
            return made;
        }

        // Takes the step a hand-over asked for; the manager goes with it.
        static void TakeStep()
        {
            TransitionManager manager = TransitionManager.instance;
            if (manager == null)
                return;
            TransitionStep step = manager.current;
            s_Step = step is LevelTransitionStep ? "level " + ((LevelTransitionStep)step).levelName : "other";
            Object.DestroyImmediate(manager.gameObject);
        }

        // After each frame: "<hand-overs> <panel> <warnings> <step> <manager>",
        // the panel "landscape", "portrait" or "none", the manager "alive" or "gone".
        public static string State()
        {
            TakeStep();
            string panel = s_Landscape != null && s_Landscape.active ? "landscape"
                           : s_Portrait != null && s_Portrait.active ? "portrait" : "none";
            return s_Continues + " " + panel + " " + s_Warnings.Count + " " + s_Step + " " +
                   (s_Manager != null ? "alive" : "gone");
        }

        public static string Warnings()
        {
            return string.Join("\n", s_Warnings.ToArray());
        }

        // The active buttons of the shown panel, by their names.
        public static string ShownButtons()
        {
            StringBuilder names = new StringBuilder();
            foreach (GameObject panel in new[] { s_Landscape, s_Portrait })
            {
                if (panel == null || !panel.active)
                    continue;
                foreach (PromoTapTarget button in panel.GetComponentsInChildren<PromoTapTarget>())
                    names.Append(button.name).Append(' ');
            }
            return names.ToString().Trim();
        }

        static PromoTapTarget Shown(string name)
        {
            foreach (GameObject panel in new[] { s_Landscape, s_Portrait })
            {
                if (panel == null || !panel.active)
                    continue;
                foreach (PromoTapTarget button in panel.GetComponentsInChildren<PromoTapTarget>())
                {
                    if (button.name == name)
                        return button;
                }
            }
            return null;
        }

        // Presses a shown button as a tap would; false when it is not shown.
        public static bool Press(string name)
        {
            PromoTapTarget button = Shown(name);
            if (button == null)
                return false;
            button.OnTapped();
            return true;
        }

        // "minX minY maxX maxY" of a shown button on the screen, in pixels.
        public static string ScreenRect(string name)
        {
            PromoTapTarget button = Shown(name);
            if (button == null)
                return "not shown";
            Bounds bounds = button.renderer.bounds;
            Vector3 a = button.viewCamera.WorldToScreenPoint(bounds.min);
            Vector3 b = button.viewCamera.WorldToScreenPoint(bounds.max);
            return Check.Text(a.x) + " " + Check.Text(a.y) + " " + Check.Text(b.x) + " " + Check.Text(b.y);
        }

        // The picture the shown panel draws, or none.
        public static Texture Picture()
        {
            return s_Material != null ? s_Material.mainTexture : null;
        }

        // The one-shot sounds still playing.
        public static int TapSounds()
        {
            int count = 0;
            foreach (AudioSource source in Object.FindObjectsOfType(typeof(AudioSource)))
            {
                if (source.gameObject.name == GameNames.OneShotObject)
                    ++count;
            }
            return count;
        }

        // A quad filling the front view of two units, drawn with the material
        // and the picture the manager's loader made of the file.
        public static int PictureQuad(Material material, string path)
        {
            GameObject quad = Check.Make("Promo Picture");
            quad.transform.localScale = new Vector3(2, 2, 1);
            Check.Add<MeshFilter>(quad).mesh = Quad();
            Check.Add<MeshRenderer>(quad).sharedMaterial = material;
            Texture2D picture = Check.Track(new Texture2D(1024, 1024, 4, false));
            if (!PromoManager.LoadPicture(picture, path))
                return 0;
            material.mainTexture = picture;
            return quad.GetInstanceID();
        }

        public static string StoredCampaign()
        {
            return PlayerPrefs.GetString(PromoStore.CampaignIdKey, "");
        }

        public static string OwnAppId()
        {
            return PromoConfig.OwnAppId;
        }

        public static string CacheFilePath()
        {
            return PromoManager.CacheFilePath();
        }

        public static string DocumentsFolder()
        {
            return Application.persistentDataPath;
        }
    }
}

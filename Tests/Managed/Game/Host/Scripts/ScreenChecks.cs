using KestromEngine;

namespace GameTests
{
    // The pager, the orientation keeper, the off-screen height indicator,
    // the body marker and the model spawner.
    public static class ScreenChecks
    {
        static OffscreenHeightIndicator s_Indicator;
        static BodyMarker s_Marker;
        static FlyingBody s_Body;

        public static void MakePager(float x)
        {
            GameObject made = Check.Make("Pager");
            made.transform.position = new Vector3(x, 2.0f, 3.0f);
            Check.Add<PageScroller>(made);
        }

        public static int NextPage() { PageScroller.Instance.NextPage(); return PageScroller.Instance.page; }
        public static int PreviousPage() { PageScroller.Instance.PreviousPage(); return PageScroller.Instance.page; }
        public static Vector3 PagerPosition() { return PageScroller.Instance.transform.position; }

        public static void MakeKeeper() { Check.Track(OrientationKeeper.Instance.gameObject); }
        public static float LandscapeSign() { return OrientationKeeper.Instance.GetLandscapeSign(); }
        public static int ScreenOrientation() { return Screen.orientation; }
        public static void SetScreenOrientation(int value) { Screen.orientation = value; }

        // The camera at rest at the origin, the body at x 0 and height y, the
        // indicator with its text child and a marker, and the body marker
        // with a sprite child.
        public static void MakeIndicator(GameObject camera, float y)
        {
            CameraChecks.MakeCamera(camera);
            s_Body = FlightRig.MakeBody(new Vector3(0.0f, y, 0.0f));
            s_Body.body.useGravity = false;
            Check.Add<RunController>(Check.Make("Run Controller")).body = s_Body;
            GameObject made = Check.Make("Indicator");
            GameObject text = Check.MakeChild(GameNames.HeightTextChild, made);
            Check.Add<SpriteText>(text);
            s_Indicator = Check.Add<OffscreenHeightIndicator>(made);
            s_Indicator.marker = Check.Make("Marker").transform;
            GameObject marker = Check.Make("Body Marker");
            CharacterRig.AddSprite(Check.MakeChild("Sprite", marker));
            s_Marker = Check.Add<BodyMarker>(marker);
        }

        // The body's frame point this far above the top edge of the view.
        public static void RaiseAboveView(float above)
        {
            FollowCamera view = LevelStart.Instance.GetFollowCamera();
            float top = view.transform.position.y + view.HalfHeight();
            Vector3 offset = s_Body.GetFramePoint() - s_Body.GetPosition();
            Vector3 p = new Vector3(0.0f, top + above - offset.y, 0.0f);
            s_Body.transform.position = p;
            s_Body.body.position = p;
            s_Body.body.velocity = Vector3.zero;
        }

        public static int Height() { return s_Indicator.HeightAboveView(s_Body.GetFramePoint().y); }
        public static bool Shown() { return s_Indicator.shown; }
        public static bool ChildActive() { return s_Indicator.transform.Find(GameNames.HeightTextChild).gameObject.active; }
        public static bool MarkerShown() { return s_Marker.markerRenderer.enabled; }

        // Two model prefabs and two world markers; the spawner at (0, 1, 0).
        public static void MakeSpawner(int model, int world)
        {
            PlayerProgress.Instance.SetCounterA(model);
            PlayerProgress.Instance.SetSavedLevel(world);
            GameObject[] models = { Check.Make("Model A"), Check.Make("Model B") };
            GameObject[] worlds = { Check.Make("World A"), Check.Make("World B") };
            GameObject spawner = Check.Make("Model Spawner");
            spawner.transform.position = new Vector3(0.0f, 1.0f, 0.0f);
            SelectedModelSpawner component = Check.Add<SelectedModelSpawner>(spawner);
            component.models = models;
            component.worlds = worlds;
        }

        // "<model name> at (x, y, z)" of the spawned model, then every world
        // copy (a world placed away from the origin) with its place.
        public static string Spawned()
        {
            GameObject model = SelectedModelSpawner.Instance.GetSpawnedModel();
            string text = model == null ? "none" : model.name + " at " + model.transform.position;
            foreach (Object found in Object.FindObjectsOfType(typeof(Transform)))
            {
                Transform world = (Transform)found;
                if (world.name.StartsWith("World") && world.position != Vector3.zero)
                {
                    text += "; " + world.name + " at " + world.position;
                    Check.Track(world.gameObject);
                }
            }
            if (model != null)
                Check.Track(model);
            return text;
        }
    }
}

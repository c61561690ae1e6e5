using System.Globalization;
using System.Text;
using KestromEngine;

namespace GameTests
{
    // A run as the game level sets it up, built by hand: the ground, the
    // flying body, the play camera (made by the host), the first launcher at
    // x -12 on the ground and the run's single instances; the run starts as
    // the world transition starts it, through LevelStart.BeginPlay.
    public static class RunRig
    {
        public static Actor MakeLauncher(string name, float x)
        {
            GameObject made = Check.Make(name);
            made.transform.position = new Vector3(x, 0.0f, 0.0f);
            GameObject sprite = Check.MakeChild(GameNames.BodyChild, made);
            sprite.transform.localPosition = Vector3.zero;
            Actor launcher = Check.Add<Actor>(made);
            launcher.bodyRenderer = CharacterRig.AddSprite(sprite);
            return launcher;
        }

        public static FlyingBody MakeRun(GameObject camera, Vector3 bodyPosition)
        {
            FlightRig.MakeGround();
            FlyingBody body = FlightRig.MakeBody(bodyPosition);
            CameraChecks.MakeCamera(camera);
            for (int i = 0; i < GameNames.LauncherObjects.Length; ++i)
                MakeLauncher(GameNames.LauncherObjects[i], -12.0f);
            Check.Make(GameNames.LoadingPlaceholder);
            Check.Add<RunController>(Check.Make("Run Controller")).body = body;
            Check.Add<RunStats>(Check.Make("Run Stats"));
            return body;
        }
    }

    public static class RunChecks
    {
        static FlyingBody s_Body;

        static RunController Run { get { return RunController.Instance; } }

        public static void MakeRun(GameObject camera, float bodyX)
        {
            s_Body = RunRig.MakeRun(camera, new Vector3(bodyX, FlightRig.Radius, 0.0f));
        }

        public static void BeginPlay()
        {
            LevelStart.Instance.BeginPlay();
        }

        // A finger down for the fixed steps of the next frame: the run reads
        // the touch tracker's tracks there, before any frame update.
        public static void Tap()
        {
            TouchInputManager manager = TouchInputManager.instance;
            if (manager == null)
            {
                manager = Check.Add<TouchInputManager>(Check.Make("Touches"));
                if (TouchInputManager.instance == null)
                    TouchInputManager.instance = manager;
            }
            manager.tracks.Add(new TouchTrack(new FakeTouch()));
        }

        public static void Untap()
        {
            if (TouchInputManager.instance != null)
                TouchInputManager.instance.tracks.Clear();
        }

        public static bool Launched() { return Run.launched; }
        public static bool Ended() { return Run.ended; }
        public static int Distance() { return Run.GetDistance(); }
        public static bool BodyActive() { return s_Body.gameObject.active; }
        public static bool PlaceholderGone() { return GameObject.Find(GameNames.LoadingPlaceholder) == null; }
        public static Vector3 LauncherPosition() { return Run.launcher.transform.position; }
        public static Vector3 BoostVector() { return s_Body.boostVector; }
        public static bool BoostRequested() { return s_Body.boostRequested; }
        public static int SelectedLauncher() { return System.Array.IndexOf(GameNames.LauncherObjects, Run.launcher.name); }
        public static string LaunchersActive()
        {
            StringBuilder active = new StringBuilder();
            foreach (string name in GameNames.LauncherObjects)
                active.Append(GameObject.Find(name) != null ? '1' : '0');
            return active.ToString();
        }

        public static int BestDistance() { return PlayerProgress.Instance.GetMainAllTimeBest(); }
        public static int KeptDistanceScore() { return PlayerPrefs.GetInt(GameNames.DistanceBoard, -1); }
        public static int NoiseOffsetX() { return SimplexNoise.offsetX; }
        public static int NoiseOffsetY() { return SimplexNoise.offsetY; }

        // "speed height distance" of the run's statistics.
        public static string Stats()
        {
            RunStats stats = RunStats.Instance;
            return Text(stats.maxSpeed) + " " + Text(stats.maxHeight) + " " + Text(stats.maxDistance);
        }

        // The achievements the run has reported, as their numbers.
        public static string Achievements()
        {
            AchievementManager manager = AchievementManager.Instance;
            return (manager.reported0 ? "0" : "") + (manager.reported1 ? "1" : "") + (manager.reported5 ? "5" : "") +
                   (manager.reported7 ? "7" : "");
        }

        // The body where the test wants it, flying without gravity.
        public static void Place(Vector3 position, Vector3 velocity)
        {
            s_Body.transform.position = position;
            s_Body.body.position = position;
            s_Body.body.velocity = velocity;
            s_Body.body.useGravity = false;
        }

        public static float StartX() { return Run.startX; }
        public static bool DistanceCheckClosed() { return Run.distanceCheckClosed; }
        public static Vector3 BodyPosition() { return s_Body.GetPosition(); }
        public static void SetCounterB(int value) { PlayerProgress.Instance.SetCounterB(value); }
        public static void SetSavedLevel(int value) { PlayerProgress.Instance.SetSavedLevel(value); }

        public static void AddHits(int count)
        {
            for (int i = 0; i < count; ++i)
                RunStats.Instance.AddHit();
        }

        static string Text(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }
    }
}

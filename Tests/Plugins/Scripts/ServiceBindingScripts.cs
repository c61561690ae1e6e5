// The service bindings as the game uses them, for the services tests: the
// bindings' waits on a clock the test moves, and what the game hears.

using KestromEngine;

namespace ScriptingTests
{
    public enum TestWorld
    {
        Meadow,
        Canyon,
    }

    public static class ServiceBindings
    {
        static float s_Now;
        static FlurryClipsButton s_Button;

        // A fresh start: the test's clock, no singletons, nothing heard.
        public static void Begin()
        {
            s_Now = 1000.0f;
            ServiceClock.now = Now;
            End();
        }

        public static void End()
        {
            Facebook.DestroyInstance();
            Faad.DestroyInstance();
            GameAnalytics.DestroyInstance();
            OrientationKeeper.DestroyInstance();
            PlayerProgress.DestroyInstance();
            NoticeManager.DestroyInstance();
            OptionSetting.DestroyInstance();
            if (s_Button != null && s_Button.shopScreenLink != null)
                Object.DestroyImmediate(s_Button.shopScreenLink.gameObject);
            if (s_Button != null)
                Object.DestroyImmediate(s_Button.gameObject);
            s_Button = null;
            GameDoubleLog.Take();
        }

        static float Now() { return s_Now; }

        public static void Advance(float seconds) { s_Now += seconds; }

        // What the game's doubles were asked since the last call.
        public static string Heard() { return GameDoubleLog.Take(); }

        public static void ShowAd() { Faad.show(); }

        static string Show(string text) { return text == null ? "null" : "\"" + text + "\""; }

        // names and values joined from arrays of 4, 0, 1 and 3 elements.
        public static string Joins()
        {
            string[][] arrays = {
                new string[] { "n1", "v1", "n2", "v2" }, new string[0], new string[] { "one" },
                new string[] { "n1", "v1", "n2" },
            };
            string joins = "";
            foreach (string[] parameters in arrays)
                joins += Show(Flurry.joinParameters(parameters, 0)) + " " + Show(Flurry.joinParameters(parameters, 1)) + "\n";
            return joins;
        }

        public static void LogEvents()
        {
            Flurry.logEvent("Menu", new string[] { "n1", "v1", "n2", "v2" });
            Flurry.logEvent("Menu", new string[0]);
            Flurry.logTimedEvent("Run", new string[] { "world", "2" });
            Flurry.endTimedEvent("Run", new string[0]);
            Flurry.logEvent("Odd", new string[] { "a", "1", "b" });
            GameAnalytics analytics = GameAnalytics.Instance;
            analytics.logChoiceA(TestWorld.Canyon);
            analytics.logChoiceD(TestWorld.Meadow);
            analytics.logVideoOffer(false);
        }

        public static void LaunchClips(float landscapeSign)
        {
            OrientationKeeper.Instance.landscapeSign = landscapeSign;
            Flurry.launchClips(FlurryClipsButton.HookName, "Coins +10");
        }

        public static void ListenForLikes()
        {
            Facebook.Instance.likeResultEvent += Liked;
        }

        static void Liked(bool likes) { GameDoubleLog.Add("like " + likes); }

        public static void CheckLike() { Facebook.Instance.checkLike(); }

        public static void PostStory(string message, string description) { Facebook.Instance.postStory(message, description); }

        public static void ForgetLike() { Facebook.Instance.likesPage = false; }

        public static void Answer(string answer) { Facebook.Instance.QuillmoorLikeCallback(answer); }

        public static string Social()
        {
            Facebook social = Facebook.Instance;
            return "logged in " + social.isLoggedIn + ", likes " + social.likesPage;
        }

        // The video button on "FlurryClipsButton", in the coin shop screen or outside it.
        public static void MakeButton(bool inShop)
        {
            s_Button = new GameObject("FlurryClipsButton").AddComponent<FlurryClipsButton>();
            if (inShop)
                s_Button.shopScreenLink = new GameObject("Shop").AddComponent<CoinPackScreen>();
        }

        // The button with a mesh filter, in that language, with that other mesh.
        public static void MakeButtonWithMesh(int language, Mesh alternateMesh)
        {
            OptionSetting.Instance.value = language;
            GameObject owner = new GameObject("FlurryClipsButton", typeof(MeshFilter));
            s_Button = owner.AddComponent<FlurryClipsButton>();
            s_Button.alternateMesh = alternateMesh;
        }

        public static void Press() { s_Button.OnPress(); }

        public static string Button()
        {
            return "state " + s_Button.state + ", coins " + PlayerProgress.Instance.GetCoins();
        }
    }
}

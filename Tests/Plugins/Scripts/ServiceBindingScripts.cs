// The service bindings as the game uses them, for the services tests: the
// bindings' waits on a clock the test moves, and what the game shows and
// keeps, read from the game's own classes.

using System;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

namespace ServiceTests
{
    public enum TestWorld
    {
        Meadow,
        Canyon,
    }

    // The script component driver reads and clears this record between tests;
    // these scripts record nothing in it.
    public static class Callbacks
    {
        public static string Take() { return ""; }
    }

    public static class ServiceBindings
    {
        static float s_Now;
        static FlurryClipsButton s_Button;
        static readonly List<string> s_Heard = new List<string>();
        static int s_CoinsHeard;
        static ShopRecord s_ShownHeard;

        // A fresh start: the test's clock, no single instances, nothing heard.
        public static void Begin()
        {
            s_Now = 1000.0f;
            ServiceClock.now = Now;
            End();
        }

        public static void End()
        {
            Drop<Facebook>();
            Drop<Faad>();
            Drop<GameAnalytics>();
            Drop<OrientationKeeper>();
            Drop<PlayerProgress>();
            Drop<AchievementManager>();
            Drop<NoticeManager>();
            Drop<OptionSetting>();
            Drop<CoinPackScreen>();
            Drop<PurchaseDialog>();
            Drop<SoundBank>();
            Drop<ShopCatalog>();
            Drop<CoinStore>();
            Drop<GameAudio>();
            Drop<SoundCues>();
            Drop<EffectSpawner>();
            Drop<FloatingLabels>();
            // What the game made by name: the service's receiver, sounds, touches.
            string[] named = { GameNames.ServiceReceiver, GameNames.OneShotObject, GameNames.LoopingSoundObject,
                               GameNames.TouchInputObject };
            foreach (string name in named)
            {
                for (GameObject found = GameObject.Find(name); found != null; found = GameObject.Find(name))
                    Object.DestroyImmediate(found);
            }
            if (s_Button != null)
                Object.DestroyImmediate(s_Button.gameObject);
            s_Button = null;
            GameEnvironment.UseEngine();
            s_Heard.Clear();
            s_CoinsHeard = 0;
            s_ShownHeard = null;
        }

        static void Drop<T>() where T : SingleInstanceBehaviour<T>
        {
            if (SingleInstanceBehaviour<T>.HasInstance)
                Object.DestroyImmediate(SingleInstanceBehaviour<T>.Instance.gameObject);
        }

        static float Now() { return s_Now; }

        public static void Advance(float seconds) { s_Now += seconds; }

        // What the game showed and kept since the last call, one a line: the
        // balance when it changed, the notice, the reward flag, the coin pack
        // screen's message and the likes heard.
        public static string Heard()
        {
            if (PlayerProgress.HasInstance && PlayerProgress.Instance.GetCoins() != s_CoinsHeard)
            {
                s_CoinsHeard = PlayerProgress.Instance.GetCoins();
                s_Heard.Add("coins " + s_CoinsHeard);
            }
            if (NoticeManager.HasInstance && NoticeManager.Instance.shownText.Length != 0)
            {
                s_Heard.Add("notice " + NoticeManager.Instance.shownText);
                NoticeManager.Instance.shownText = "";
            }
            if (PlayerProgress.HasInstance && PlayerProgress.Instance.TakeRewardFlag())
                s_Heard.Add("reward flag");
            ShopRecord shown = PurchaseDialog.HasInstance ? PurchaseDialog.Instance.Shown : null;
            if (shown != s_ShownHeard && shown != null)
                s_Heard.Add("dialog " + shown.GetText1());
            s_ShownHeard = shown;
            string heard = string.Join("\n", s_Heard.ToArray());
            s_Heard.Clear();
            return heard;
        }

        public static void CloseDialog() { Drop<PurchaseDialog>(); }

        // The local date the game sees from now on, and moving it on.
        public static void UseDate(int year, int month, int day)
        {
            DateTime date = new DateTime(year, month, day, 12, 0, 0, DateTimeKind.Local);
            GameEnvironment.Now = () => date;
        }

        public static void LaterBySeconds(double seconds)
        {
            DateTime later = GameEnvironment.Now().AddSeconds(seconds);
            GameEnvironment.Now = () => later;
        }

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

        static void Liked(bool likes) { s_Heard.Add("like " + likes); }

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

        // What the menu base's start runs; running it twice changes nothing.
        public static void StartButton() { s_Button.OnStartHook(); }

        public static void Press() { s_Button.OnPress(); }

        public static string Button()
        {
            return "state " + s_Button.state + ", coins " + PlayerProgress.Instance.GetCoins();
        }
    }
}

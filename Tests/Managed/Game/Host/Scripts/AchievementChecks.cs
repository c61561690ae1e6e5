using System.Text;
using KestromEngine;

namespace GameTests
{
    // Scores and achievements as the game reports them: kept in the
    // preferences while signed out, sent when the service signs the player in.
    public static class AchievementChecks
    {
        static readonly StringBuilder s_Heard = new StringBuilder();

        static AchievementManager Manager { get { return AchievementManager.Instance; } }

        static void ScoreSent() { s_Heard.Append("score "); }
        static void AchievementSent() { s_Heard.Append("achievement "); }

        // The manager and its receiver, started; what the service answers is heard.
        public static void Place()
        {
            AchievementManager manager = Manager;
            GameCenterManager.reportScoreDidFinishEvent += ScoreSent;
            GameCenterManager.reportAchievementDidFinishEvent += AchievementSent;
            manager.enabled = true;
        }

        public static void StopListening()
        {
            GameCenterManager.reportScoreDidFinishEvent -= ScoreSent;
            GameCenterManager.reportAchievementDidFinishEvent -= AchievementSent;
        }

        public static string Heard()
        {
            string heard = s_Heard.ToString();
            s_Heard.Length = 0;
            return heard;
        }

        public static string SignedOutReportsKeepTheBest()
        {
            Check check = new Check();
            Manager.ReportScoreBoard1(500);
            Manager.ReportScoreBoard1(300);
            check.Equal(500, PlayerPrefs.GetInt(GameNames.CoinsBoard, -1), "kept score");
            Manager.ReportAchievement(GameNames.AchievementIds[0], 40.0f);
            Manager.ReportAchievement(GameNames.AchievementIds[0], 100.0f);
            Manager.ReportAchievement(GameNames.AchievementIds[0], 60.0f);
            check.Equal(100.0f, PlayerPrefs.GetFloat(GameNames.AchievementIds[0], -1.0f), "kept achievement");
            check.Equal(false, PlayerPrefs.HasKey(GameNames.DistanceBoard), "the other board");
            return check.Failures();
        }

        public static string KeptReportsAreGone()
        {
            Check check = new Check();
            check.Equal(false, PlayerPrefs.HasKey(GameNames.CoinsBoard), "kept score");
            check.Equal(false, PlayerPrefs.HasKey(GameNames.AchievementIds[0]), "kept achievement");
            return check.Failures();
        }

        public static void SignIn()
        {
            Manager.SignInIfNeeded();
        }

        public static bool SignedIn()
        {
            return Manager.IsSignedIn();
        }

        public static void ShowLeaderboards()
        {
            Manager.ShowLeaderboards();
        }

        // A guarded trigger reports once per manager; the next manager again.
        public static string AGuardedTriggerKeepsOnePerManager()
        {
            Check check = new Check();
            Manager.UnlockAchievement0();
            PlayerPrefs.DeleteKey(GameNames.AchievementIds[0]);
            Manager.UnlockAchievement0();
            check.Equal(false, PlayerPrefs.HasKey(GameNames.AchievementIds[0]), "the second call reported");
            Object.DestroyImmediate(Manager.gameObject);
            Manager.UnlockAchievement0();
            check.Equal(100.0f, PlayerPrefs.GetFloat(GameNames.AchievementIds[0], -1.0f), "a new manager reports");
            return check.Failures();
        }

        // A manager made after another (a level load) finds the receiver there is.
        public static string OneReceiverWhateverTheManagers()
        {
            Check check = new Check();
            AchievementManager first = Manager;
            Object.DestroyImmediate(first.gameObject);
            AchievementManager second = Manager;
            check.True(second != null, "a second manager");
            int receivers = 0;
            foreach (GameCenterManager receiver in Object.FindObjectsOfType(typeof(GameCenterManager)))
                receivers += receiver.name == GameNames.ServiceReceiver ? 1 : 0;
            check.Equal(1, receivers, "receivers");
            return check.Failures();
        }
    }
}

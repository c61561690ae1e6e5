using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using System.Threading;
using KestromEngine;

namespace GameTests
{
    // The saved progress as the game meets it, on the host's fresh user
    // defaults and its fixed local date (the service is absent unless a test
    // starts the stand-in: reports wait in the preferences).
    public static class ProgressChecks
    {
        static readonly List<string> s_Warnings = new List<string>();

        static PlayerProgress Progress { get { return PlayerProgress.Instance; } }

        // The game's warnings from here on are kept for the check.
        static void ListenForWarnings()
        {
            s_Warnings.Clear();
            GameEnvironment.LogWarning = message => s_Warnings.Add(message.ToString());
        }

        static int WarningsNaming(string text)
        {
            int count = 0;
            foreach (string warning in s_Warnings)
            {
                if (warning.Contains(text))
                    count += 1;
            }
            return count;
        }

        static void UseCulture(string name)
        {
            Thread.CurrentThread.CurrentCulture = name.Length == 0 ? CultureInfo.InvariantCulture
                                                                   : CultureInfo.GetCultureInfo(name);
        }

        static void Later(double seconds)
        {
            DateTime now = GameEnvironment.Now().AddSeconds(seconds);
            GameEnvironment.Now = () => now;
        }

        public static string FreshStoreReadsItsDefaultsAndWritesNothing()
        {
            Check check = new Check();
            check.Equal(1, Progress.GetMusic(), "music");
            check.Equal(1, Progress.GetSound(), "sound");
            check.Equal(10, Progress.GetDailyBonus(), "bonus");
            check.Equal(0, Progress.GetCoins(), "coins");
            check.Equal(0, Progress.GetSavedLevel(), "saved level");
            check.Equal(false, Progress.HasMarkerA(), "marker");
            check.Equal(0, Progress.GetMainAllTimeBest(), "best");
            foreach (string key in new[] { GameNames.MusicKey, GameNames.SoundKey, GameNames.DailyBonusKey,
                                           GameNames.BonusStampKey, GameNames.CoinsKey })
                check.Equal(false, PlayerPrefs.HasKey(key), key + " written");
            return check.Failures();
        }

        // (balance, new value, kept leaderboard report or -1, wealth unlocked)
        public static string CoinsReportOnlyARiseAndUnlockWealthAboveTheThreshold()
        {
            Check check = new Check();
            int[,] cases = { { 100000, 100001, 100001, 1 }, { 99999, 100000, 100000, 0 }, { 200000, 150000, -1, 1 } };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string what = cases[i, 0] + " -> " + cases[i, 1];
                PlayerPrefs.DeleteKey(GameNames.CoinsBoard);
                PlayerPrefs.DeleteKey(GameNames.AchievementIds[8]);
                AchievementManager.Instance.reported8 = false;
                Progress.coins = cases[i, 0];
                Progress.SetCoins(cases[i, 1]);
                check.Equal(cases[i, 1], Progress.coins, what + ": balance");
                check.Equal(cases[i, 1], PlayerPrefs.GetInt(GameNames.CoinsKey, -1), what + ": stored");
                check.Equal(cases[i, 2], PlayerPrefs.GetInt(GameNames.CoinsBoard, -1), what + ": kept score");
                check.Equal(cases[i, 3] == 1 ? 100.0f : -1.0f, PlayerPrefs.GetFloat(GameNames.AchievementIds[8], -1.0f),
                            what + ": kept wealth");
            }
            return check.Failures();
        }

        public static string ANegativeBalanceIsRefusedAndTheBalanceKept()
        {
            Check check = new Check();
            ListenForWarnings();
            Progress.SetCoins(40);
            Progress.SetCoins(int.MaxValue + Progress.coins);
            check.Equal(40, Progress.coins, "balance");
            check.Equal(40, PlayerPrefs.GetInt(GameNames.CoinsKey, -1), "stored");
            check.Equal(1, s_Warnings.Count, "warnings");
            return check.Failures();
        }

        public static string TheRewardFlagIsTakenOnceAndAOnceFlagKeepsItsFirstRead()
        {
            Check check = new Check();
            Progress.SetRewardFlag();
            check.Equal(true, Progress.TakeRewardFlag(), "first take");
            check.Equal(false, Progress.TakeRewardFlag(), "second take");

            OnceFlag flag = new OnceFlag("seen");
            check.Equal(false, flag.IsSet(), "fresh flag");
            new OnceFlag("seen").Set();
            check.Equal(false, flag.IsSet(), "after another object's write");
            check.Equal(true, new OnceFlag("seen").IsSet(), "a new flag reads it");
            return check.Failures();
        }

        public static string TheDailyBonusGrowsWithinADayAndStartsAgainAfterOne()
        {
            Check check = new Check();
            StringBuilder paid = new StringBuilder();
            for (int i = 0; i < 11; ++i)
            {
                int bonus = Progress.GetDailyBonus();
                paid.Append(bonus).Append(' ');
                Progress.GrantDailyBonus(bonus);
                Later(60.0);
            }
            check.Equal("10 20 30 40 50 60 70 80 90 100 100 ", paid.ToString(), "paid");
            Later(86400.0 - 60.0);
            check.Equal(100, Progress.GetDailyBonus(), "at exactly one day");
            Later(1.0);
            check.Equal(10, Progress.GetDailyBonus(), "a second later");
            return check.Failures();
        }

        public static string ADayBestStartsEachDayWhileTheAllTimeBestStays()
        {
            Check check = new Check();
            Progress.ReportMainRun(7);
            MainRunStat stat = new MainRunStat();
            check.Equal(7, stat.GetDayBest(), "day best");
            check.Equal(7, Progress.GetMainAllTimeBest(), "all-time best");
            check.Equal(SavedValues.StampText(GameEnvironment.Now().Date),
                        PlayerPrefs.GetString(GameNames.StatDayStampPrefix + GameNames.StatPrefix + "run", ""),
                        "the day's stamp is its midnight");
            Later(86400.0);
            check.Equal(0, stat.GetDayBest(), "next day, before a report");
            Progress.ReportMainRun(3);
            check.Equal(3, stat.GetDayBest(), "next day");
            check.Equal(7, stat.GetAllTimeBest(), "all-time best kept");
            stat.AddRun(4);
            stat.AddRun(5);
            check.Equal(5, stat.GetLast(), "last");
            check.Equal(9, PlayerPrefs.GetInt(GameNames.StatTotalPrefix + GameNames.StatPrefix + "run", 0), "total");
            return check.Failures();
        }

        // A 0 best yields to any value, even a worse one; mode 1 wants lower.
        public static string BetterFollowsTheModeAndAZeroReferenceYields()
        {
            Check check = new Check();
            check.Equal(true, new RunStat("a", 0).IsBetter(-5, 0), "mode 0 over 0");
            check.Equal(false, new RunStat("a", 0).IsBetter(4, 5), "mode 0 lower");
            check.Equal(true, new RunStat("a", 1).IsBetter(4, 5), "mode 1 lower");
            check.Equal(false, new RunStat("a", 2).IsBetter(9, 5), "mode 2");
            return check.Failures();
        }

        // A stamp written under one culture reads the same under another.
        public static string AStampWrittenUnderOneCultureReadsUnderAnother(string writer, string reader)
        {
            Check check = new Check();
            CultureInfo before = Thread.CurrentThread.CurrentCulture;
            try
            {
                PlayerPrefs.DeleteKey(GameNames.DailyBonusKey);
                PlayerPrefs.DeleteKey(GameNames.StatDayBestPrefix + GameNames.StatPrefix + GameNames.MainRunStatName);
                UseCulture(writer);
                Progress.GrantDailyBonus(Progress.GetDailyBonus());
                Progress.ReportMainRun(6);
                UseCulture(reader);
                Later(3600.0);
                check.Equal(20, Progress.GetDailyBonus(), "within the day");
                check.Equal(6, new MainRunStat().GetDayBest(), "day best");
                Later(86400.0);
                check.Equal(10, Progress.GetDailyBonus(), "a day later");
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = before;
            }
            return check.Failures();
        }

        // A stamp that is not exactly ours counts as absent: the stored bonus pays.
        public static string ABadStampCountsAsAbsentWithOneLogLine(string stamp)
        {
            Check check = new Check();
            ListenForWarnings();
            PlayerPrefs.SetInt(GameNames.DailyBonusKey, 40);
            PlayerPrefs.SetString(GameNames.BonusStampKey, stamp);
            Later(30 * 86400.0);
            check.Equal(40, Progress.GetDailyBonus(), "bonus");
            check.Equal(1, WarningsNaming(GameNames.BonusStampKey), "log lines");
            check.True(s_Warnings.Count == 0 || s_Warnings[0].Length < 200, "the log line shows a short stamp");
            return check.Failures();
        }

        // Each damaged key reads as its default; a second read logs nothing more.
        public static string DamagedValuesReadAsTheirDefaultsLoggedOncePerKey()
        {
            Check check = new Check();
            ListenForWarnings();
            SavedValues.ForgetReported();
            PlayerPrefs.SetString(GameNames.MusicKey, "loud");
            PlayerPrefs.SetFloat(GameNames.SoundKey, 1.0f);
            PlayerPrefs.SetInt(GameNames.CoinsKey, -5);
            PlayerPrefs.SetString(GameNames.SavedLevelKey, "3");
            PlayerPrefs.SetInt(GameNames.BonusStampKey, 7);
            PlayerPrefs.SetInt(GameNames.RewardFlagKey, 0);
            check.Equal(1, Progress.GetMusic(), "music");
            check.Equal(1, Progress.GetSound(), "sound");
            check.Equal(0, Progress.GetCoins(), "coins");
            check.Equal(0, Progress.GetSavedLevel(), "saved level");
            check.Equal(false, Progress.TakeRewardFlag(), "a stored 0 is no damage");
            foreach (int bonus in new[] { 5, 101, 0 })
            {
                PlayerPrefs.SetInt(GameNames.DailyBonusKey, bonus);
                check.Equal(10, Progress.GetDailyBonus(), "bonus " + bonus);
            }
            check.Equal(0, Progress.GetSavedLevel(), "saved level again");
            foreach (string key in new[] { GameNames.MusicKey, GameNames.SoundKey, GameNames.CoinsKey,
                                           GameNames.SavedLevelKey, GameNames.DailyBonusKey, GameNames.BonusStampKey })
                check.Equal(1, WarningsNaming("\"" + key + "\""), "warnings naming " + key);
            check.Equal(6, s_Warnings.Count, "warnings");
            check.Equal(true, PlayerPrefs.HasKey(GameNames.MusicKey), "the damaged value stays for HasKey");
            return check.Failures();
        }

        // What a session leaves, for the next one to read.
        public static void PlaySession()
        {
            Progress.SetCoins(1234);
            Progress.SetMusic(0);
            Progress.SetSavedLevel(3);
            Progress.SetMarkerB(true);
            Progress.GrantDailyBonus(Progress.GetDailyBonus());
            Progress.ReportMainRun(77);
            new OnceFlag("tutorial").Set();
        }

        public static string TheSessionIsWhole()
        {
            Check check = new Check();
            check.Equal(1234, Progress.GetCoins(), "coins");
            check.Equal(0, Progress.GetMusic(), "music");
            check.Equal(3, Progress.GetSavedLevel(), "saved level");
            check.Equal(true, Progress.HasMarkerB(), "marker");
            check.Equal(20, Progress.GetDailyBonus(), "bonus");
            check.Equal(77, Progress.GetMainAllTimeBest(), "best");
            check.Equal(true, new OnceFlag("tutorial").IsSet(), "flag");
            return check.Failures();
        }

        public static void SetCoins(int coins)
        {
            Progress.SetCoins(coins);
        }

        public static int Coins()
        {
            return PlayerProgress.Instance.GetCoins();
        }
    }
}

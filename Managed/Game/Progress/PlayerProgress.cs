using System;
using System.Collections.Generic;
using System.Globalization;
using KestromEngine;

// Reads of the game's saved values that never let a damaged preference
// through: a key holding another kind of value, or a value outside what the
// game ever writes, reads as the caller's default and is logged once per
// key. Dates are stamps in one invariant form, so that a stamp written under
// one culture reads back under any other.
public static class SavedValues
{
    static readonly HashSet<string> s_Reported = new HashSet<string>();

    // The integer under key; fallback when absent or not an integer.
    public static int ReadInt(string key, int fallback)
    {
        if (!PlayerPrefs.HasKey(key))
            return fallback;
        // A stored integer answers the same whatever the default; anything
        // else answers the default given.
        int value = PlayerPrefs.GetInt(key, 0);
        if (value != 0 || PlayerPrefs.GetInt(key, 1) == 0)
            return value;
        ReportDamaged(key, "holds no integer");
        return fallback;
    }

    // The integer under key when it lies in min..max; fallback otherwise.
    public static int ReadIntIn(string key, int fallback, int min, int max)
    {
        int value = ReadInt(key, fallback);
        if (value >= min && value <= max)
            return value;
        ReportDamaged(key, "holds " + value + ", outside " + min + ".." + max);
        return fallback;
    }

    // The float under key; fallback when absent or not a float.
    public static float ReadFloat(string key, float fallback)
    {
        if (!PlayerPrefs.HasKey(key))
            return fallback;
        float value = PlayerPrefs.GetFloat(key, 0.0f);
        if (value != 0.0f || PlayerPrefs.GetFloat(key, 1.0f) == 0.0f)
            return value;
        ReportDamaged(key, "holds no number");
        return fallback;
    }

    // The text under key; fallback when absent or not a text.
    public static string ReadText(string key, string fallback)
    {
        if (!PlayerPrefs.HasKey(key))
            return fallback;
        string value = PlayerPrefs.GetString(key, "");
        if (value.Length != 0 || PlayerPrefs.GetString(key, fallback + "?").Length == 0)
            return value;
        ReportDamaged(key, "holds no text");
        return fallback;
    }

    public static string StampText(DateTime date)
    {
        return date.ToString(GameNames.StampFormat, CultureInfo.InvariantCulture);
    }

    // Today's midnight as a stamp: equal texts mean the same day.
    public static string TodayText()
    {
        return StampText(GameEnvironment.Now().Date);
    }

    // The stamp's date when it parses exactly and one day after it is still
    // a date; otherwise false, with one log line naming the key.
    public static bool TryReadStamp(string key, string stamp, out DateTime date)
    {
        if (DateTime.TryParseExact(stamp, GameNames.StampFormat, CultureInfo.InvariantCulture,
                                   DateTimeStyles.AssumeLocal, out date) &&
            date < DateTime.MaxValue.AddDays(-1.0))
            return true;
        string shown = stamp.Length > 40 ? stamp.Substring(0, 40) + "..." : stamp;
        GameEnvironment.LogWarning("The saved stamp under \"" + key + "\" is not a date (\"" + shown +
                                   "\"); it counts as absent.");
        return false;
    }

    // The first date formatted and read loads the calendar's and the time
    // zone's data, for tens of milliseconds: done once as the progress
    // starts, not in the frame a run ends, which stamps the day.
    public static void PrepareDates()
    {
        DateTime date;
        DateTime.TryParseExact(TodayText(), GameNames.StampFormat, CultureInfo.InvariantCulture,
                               DateTimeStyles.AssumeLocal, out date);
    }

    // A new session reports each damaged key again.
    public static void ForgetReported()
    {
        s_Reported.Clear();
    }

    static void ReportDamaged(string key, string what)
    {
        if (s_Reported.Add(key))
            GameEnvironment.LogWarning("The saved value under \"" + key + "\" " + what + "; its default serves.");
    }
}

// The player's lasting state in player preferences: the music and sound
// switches, the coin balance, the saved level, two counters, two presence
// markers, the daily bonus with its stamp and a one-shot reward flag.
public class PlayerProgress : SingleInstanceBehaviour<PlayerProgress>
{
    public const int WealthThreshold = 100000;
    public const int FirstBonus = 10;
    public const int BonusStep = 10;
    public const int LastBonus = 100;

    public int musicSetting = -1;
    public int soundSetting = -1;
    public int coins;

    public override void Init()
    {
        coins = SavedValues.ReadIntIn(GameNames.CoinsKey, 0, 0, int.MaxValue);
        SavedValues.PrepareDates();
    }

    public int GetMusic()
    {
        if (musicSetting == -1)
            musicSetting = SavedValues.ReadInt(GameNames.MusicKey, 1);
        return musicSetting;
    }

    public void SetMusic(int value)
    {
        musicSetting = value;
        PlayerPrefs.SetInt(GameNames.MusicKey, value);
        if (GameAudio.HasInstance)
            GameAudio.Instance.ApplyVolume();
    }

    public int GetSound()
    {
        if (soundSetting == -1)
            soundSetting = SavedValues.ReadInt(GameNames.SoundKey, 1);
        return soundSetting;
    }

    public void SetSound(int value)
    {
        soundSetting = value;
        PlayerPrefs.SetInt(GameNames.SoundKey, value);
    }

    public int GetCoins()
    {
        return coins;
    }

    // Why a balance changed, as the log's coin lines name it.
    public const string RunBonus = "run bonus";
    public const string VideoReward = "video reward";
    public const string CoinPack = "coin pack";
    public const string Purchase = "purchase";

    public void SetCoins(int value)
    {
        SetCoins(value, "set");
    }

    // Callers add to or take from the balance and store the sum; a negative
    // one is a wrapped or mistaken sum and keeps the balance. Every change
    // is logged with its reason, so a play's coins can be balanced.
    public void SetCoins(int value, string why)
    {
        if (value < 0)
        {
            GameEnvironment.LogWarning("A coin balance of " + value + " is refused; the balance stays " + coins + ".");
            return;
        }
        PlayJournal.Note("coins " + coins + " -> " + value + " (" + why + ")");
        if (value > coins)
            AchievementManager.Instance.ReportScoreBoard1(value);
        coins = value;
        PlayerPrefs.SetInt(GameNames.CoinsKey, value);
        if (coins > WealthThreshold)
            AchievementManager.Instance.UnlockAchievement8();
    }

    // A credit: a balance near the int maximum stays there rather than
    // wrapping to a negative sum, which SetCoins would refuse and so lose
    // the credit whole.
    public void AddCoins(int amount, string why)
    {
        long sum = (long)coins + amount;
        SetCoins(sum > int.MaxValue ? int.MaxValue : (int)sum, why);
    }

    public int GetMainAllTimeBest()
    {
        return new MainRunStat().GetAllTimeBest();
    }

    public void ReportMainRun(int value)
    {
        new MainRunStat().Report(value);
    }

    public int GetCounterA()
    {
        return SavedValues.ReadInt(GameNames.CounterAKey, 0);
    }

    public void SetCounterA(int value)
    {
        PlayerPrefs.SetInt(GameNames.CounterAKey, value);
    }

    public int GetSavedLevel()
    {
        return SavedValues.ReadInt(GameNames.SavedLevelKey, 0);
    }

    public void SetSavedLevel(int value)
    {
        PlayerPrefs.SetInt(GameNames.SavedLevelKey, value);
    }

    public int GetCounterB()
    {
        return SavedValues.ReadInt(GameNames.CounterBKey, 0);
    }

    public void SetCounterB(int value)
    {
        PlayerPrefs.SetInt(GameNames.CounterBKey, value);
    }

    public bool HasMarkerA()
    {
        return PlayerPrefs.HasKey(GameNames.MarkerAKey);
    }

    // A marker, once set, stays.
    public void SetMarkerA(bool set)
    {
        if (set)
            PlayerPrefs.SetString(GameNames.MarkerAKey, GameNames.MarkerValue);
    }

    public bool HasMarkerB()
    {
        return PlayerPrefs.HasKey(GameNames.MarkerBKey);
    }

    public void SetMarkerB(bool set)
    {
        if (set)
            PlayerPrefs.SetString(GameNames.MarkerBKey, GameNames.MarkerValue);
    }

    // The bonus the next reward pays: it grows with each grant of the day
    // and starts again once a day has passed since the last grant.
    public int GetDailyBonus()
    {
        int value = SavedValues.ReadIntIn(GameNames.DailyBonusKey, FirstBonus, FirstBonus, LastBonus);
        string stamp = SavedValues.ReadText(GameNames.BonusStampKey, GameNames.NoStamp);
        DateTime granted;
        if (stamp != GameNames.NoStamp && SavedValues.TryReadStamp(GameNames.BonusStampKey, stamp, out granted) &&
            GameEnvironment.Now() > granted.AddDays(1.0))
            value = FirstBonus;
        return value;
    }

    public void GrantDailyBonus(int value)
    {
        if (value < LastBonus)
            value += BonusStep;
        PlayerPrefs.SetInt(GameNames.DailyBonusKey, value);
        PlayerPrefs.SetString(GameNames.BonusStampKey, SavedValues.StampText(GameEnvironment.Now()));
    }

    public void SetRewardFlag()
    {
        PlayerPrefs.SetInt(GameNames.RewardFlagKey, 1);
    }

    // True exactly once after SetRewardFlag.
    public bool TakeRewardFlag()
    {
        bool set = SavedValues.ReadInt(GameNames.RewardFlagKey, 0) == 1;
        if (set)
            PlayerPrefs.SetInt(GameNames.RewardFlagKey, 0);
        return set;
    }

    public void IgnoreValue(int value)
    {
    }
}

// One named statistic kept in player preferences: the last value, the day's
// best, the best ever and the running total.
public class RunStat
{
    public string name;
    // 0: higher is better; 1: lower is better; any other: nothing is better.
    public int mode;

    public RunStat(string name, int mode)
    {
        this.name = name;
        this.mode = mode;
    }

    string Key(string prefix)
    {
        return prefix + GameNames.StatPrefix + name;
    }

    public void AddRun(int value)
    {
        PlayerPrefs.SetInt(Key(GameNames.StatLastPrefix), value);
        string total = Key(GameNames.StatTotalPrefix);
        PlayerPrefs.SetInt(total, SavedValues.ReadInt(total, 0) + value);
    }

    public int GetLast()
    {
        return SavedValues.ReadInt(Key(GameNames.StatLastPrefix), 0);
    }

    public void Report(int value)
    {
        string dayBest = Key(GameNames.StatDayBestPrefix);
        if (!StampedToday() || IsBetter(value, SavedValues.ReadInt(dayBest, 0)))
            PlayerPrefs.SetInt(dayBest, value);
        string allTimeBest = Key(GameNames.StatAllTimeBestPrefix);
        if (IsBetter(value, SavedValues.ReadInt(allTimeBest, 0)))
            PlayerPrefs.SetInt(allTimeBest, value);
        PlayerPrefs.SetString(Key(GameNames.StatDayStampPrefix), SavedValues.TodayText());
    }

    public int GetDayBest()
    {
        return StampedToday() ? SavedValues.ReadInt(Key(GameNames.StatDayBestPrefix), 0) : 0;
    }

    public int GetAllTimeBest()
    {
        return SavedValues.ReadInt(Key(GameNames.StatAllTimeBestPrefix), 0);
    }

    // A reference of 0 is no value yet: anything beats it.
    public bool IsBetter(int value, int reference)
    {
        if (reference == 0)
            return true;
        if (mode == 0)
            return value > reference;
        if (mode == 1)
            return value < reference;
        return false;
    }

    bool StampedToday()
    {
        return SavedValues.ReadText(Key(GameNames.StatDayStampPrefix), "") == SavedValues.TodayText();
    }
}

// The one statistic the game keeps: the run, where higher is better.
public class MainRunStat : RunStat
{
    public MainRunStat() : base(GameNames.MainRunStatName, 0) { }
}

// One named yes/no value in player preferences, read once and cached.
public class OnceFlag
{
    public string name;
    public bool loaded;
    public bool value;

    public OnceFlag(string name)
    {
        this.name = name;
    }

    string Key()
    {
        return GameNames.OnceFlagPrefix + name;
    }

    public bool IsSet()
    {
        if (!loaded)
        {
            value = SavedValues.ReadInt(Key(), 0) == 1;
            loaded = true;
        }
        return value;
    }

    public void Set()
    {
        Store(true);
    }

    // Nothing clears a flag; the store keeps the false form all the same.
    public void Store(bool set)
    {
        value = set;
        loaded = true;
        PlayerPrefs.SetInt(Key(), set ? 1 : 0);
    }
}

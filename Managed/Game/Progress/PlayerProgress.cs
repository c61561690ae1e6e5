// The player's lasting state in player preferences: the music and sound
// switches, the coin balance, the saved level, two counters, two presence
// markers, the daily bonus with its stamp and a one-shot reward flag.
public class PlayerProgress : SingleInstanceBehaviour<PlayerProgress>
{
    public int musicSetting = -1;
    public int soundSetting = -1;
    public int coins;

    [Unbuilt("6.146")]
    public override void Init() { }

    [Unbuilt("6.146")]
    public int GetMusic() { return 0; }

    [Unbuilt("6.146")]
    public void SetMusic(int value) { }

    [Unbuilt("6.146")]
    public int GetSound() { return 0; }

    [Unbuilt("6.146")]
    public void SetSound(int value) { }

    public int GetCoins()
    {
        return coins;
    }

    [Unbuilt("6.146")]
    public void SetCoins(int value) { }

    [Unbuilt("6.146")]
    public int GetMainAllTimeBest() { return 0; }

    [Unbuilt("6.146")]
    public void ReportMainRun(int value) { }

    [Unbuilt("6.146")]
    public int GetCounterA() { return 0; }

    [Unbuilt("6.146")]
    public void SetCounterA(int value) { }

    [Unbuilt("6.146")]
    public int GetSavedLevel() { return 0; }

    [Unbuilt("6.146")]
    public void SetSavedLevel(int value) { }

    [Unbuilt("6.146")]
    public int GetCounterB() { return 0; }

    [Unbuilt("6.146")]
    public void SetCounterB(int value) { }

    [Unbuilt("6.146")]
    public bool HasMarkerA() { return false; }

    [Unbuilt("6.146")]
    public void SetMarkerA(bool set) { }

    [Unbuilt("6.146")]
    public bool HasMarkerB() { return false; }

    [Unbuilt("6.146")]
    public void SetMarkerB(bool set) { }

    [Unbuilt("6.146")]
    public int GetDailyBonus() { return 0; }

    [Unbuilt("6.146")]
    public void GrantDailyBonus(int value) { }

    [Unbuilt("6.146")]
    public void SetRewardFlag() { }

    [Unbuilt("6.146")]
    public bool TakeRewardFlag() { return false; }

    [Unbuilt("6.146")]
    public void IgnoreValue(int value) { }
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

    [Unbuilt("6.146")]
    public void AddRun(int value) { }

    [Unbuilt("6.146")]
    public int GetLast() { return 0; }

    [Unbuilt("6.146")]
    public void Report(int value) { }

    [Unbuilt("6.146")]
    public int GetDayBest() { return 0; }

    [Unbuilt("6.146")]
    public int GetAllTimeBest() { return 0; }

    [Unbuilt("6.146")]
    public bool IsBetter(int value, int reference) { return false; }
}

// The one statistic the game keeps: the run, where higher is better.
public class MainRunStat : RunStat
{
    [Unbuilt("6.146")]
    public MainRunStat() : base(null, 0) { }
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

    [Unbuilt("6.146")]
    public bool IsSet() { return false; }

    [Unbuilt("6.146")]
    public void Set() { }
}

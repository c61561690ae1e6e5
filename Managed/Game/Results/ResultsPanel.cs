using System.Collections;
using System.Globalization;
using KestromEngine;

// An integer in a sprite text that can count up to a new value over a time.
public class CounterDisplay : MenuElement
{
    public SpriteText labelText;
    public SpriteText valueText;
    public int value;

    public override void OnStartHook()
    {
        labelText = ChildText(GameNames.CounterLabelChild);
        valueText = ChildText(GameNames.CounterValueChild);
    }

    SpriteText ChildText(string childName)
    {
        Transform child = transform.Find(childName);
        return child != null ? child.GetComponent<SpriteText>() : null;
    }

    // Only the two texts: the element's own renderer and its visible flag stay as they are.
    public override void Show()
    {
        SetTextsShown(true);
    }

    public override void Hide()
    {
        SetTextsShown(false);
    }

    void SetTextsShown(bool shown)
    {
        labelText.renderer.enabled = shown;
        valueText.renderer.enabled = shown;
    }

    public void CountTo(int target, float duration)
    {
        StartCoroutine(Count(target, duration));
    }

    // A count started while another runs does not stop it: both write every
    // frame, and the one started later ends later and has the last word.
    IEnumerator Count(int target, float duration)
    {
        Show();
        int from = value;
        float start = Time.time;
        float end = start + duration;
        valueText.SetText(from.ToString());
        yield return null;
        while (Time.time < end)
        {
            value = Mathf.RoundToInt(Mathf.Lerp(from, target, Mathf.InverseLerp(start, end, Time.time)));
            valueText.SetText(value.ToString());
            yield return null;
        }
        value = target;
        valueText.SetText(target.ToString());
    }
}

// The end of a run: credits the coin bonus first, then slides down and
// counts up the run's figures beside the coins earned, stamps the tier
// badge and shakes.
public class ResultsPanel : SingleInstanceBehaviour<ResultsPanel>
{
    // Above the visible area until the panel is shown.
    public const float WaitingHeight = 50.0f;
    public const float PanelDepth = 1.0f;
    public const float SlideSeconds = 0.3f;
    public const float StampSeconds = 0.15f;
    public const float ShakeSeconds = 0.15f;
    // The figures earn nothing until they add up to more than this.
    public const int BonusFloor = 25;
    // The sound bank's numbers of the opening and the closing sound.
    public const int OpeningSound = 3;
    public const int ClosingSound = 5;

    public TierBadge tierBadge;
    public CounterDisplay distanceCounter;
    public CounterDisplay heightCounter;
    public CounterDisplay speedCounter;
    public CounterDisplay hitsCounter;
    public CounterDisplay earnedCounter;
    public CounterDisplay balanceCounter;
    public CounterDisplay[] counters;

    // A missing child leaves its counter empty; the sequence stops at its
    // first use, after the coins are credited.
    public override void Init()
    {
        distanceCounter = Counter(GameNames.DistanceCounterChild);
        heightCounter = Counter(GameNames.HeightCounterChild);
        speedCounter = Counter(GameNames.SpeedCounterChild);
        hitsCounter = Counter(GameNames.HitsCounterChild);
        earnedCounter = Counter(GameNames.EarnedCounterChild);
        balanceCounter = Counter(GameNames.BalanceCounterChild);
        counters = new CounterDisplay[] {
            distanceCounter, heightCounter, speedCounter, hitsCounter, earnedCounter, balanceCounter,
        };
        transform.localPosition = new Vector3(0.0f, WaitingHeight, PanelDepth);
        // The panel first shows in the middle of play: its pictures are read
        // now, while the level loads.
        PictureWarmUp.LoadPictures(gameObject);
    }

    CounterDisplay Counter(string childName)
    {
        Transform child = transform.Find(childName);
        return child != null ? child.GetComponent<CounterDisplay>() : null;
    }

    public void Show()
    {
        for (int i = 0; i < 4; ++i)
            counters[i].Hide();
        SoundBank.Instance.PlaySound(OpeningSound);
        PlayJournal.Note("results shown");
        StartCoroutine(Sequence());
    }

    // Integer arithmetic: the divisions truncate.
    public static int CoinBonus(int distance, int height, int speed, int hits)
    {
        int figures = distance / 50 + height / 10 + speed / 5;
        return figures > BonusFloor ? figures + hits : hits;
    }

    public IEnumerator Shake(float duration)
    {
        Transform own = transform;
        Vector3 rest = own.localPosition;
        RunTimer timer = new RunTimer(duration);
        while (!timer.IsExpired)
        {
            float p = timer.Progress;
            float reach = 2.0f - 2.0f * p;
            own.localPosition = new Vector3(rest.x + Mathf.Cos(100.0f * p) * reach,
                                            rest.y + Mathf.Sin(100.0f * p) * reach, PanelDepth);
            yield return null;
        }
        own.localPosition = rest;
    }

    static int SpeedFigure()
    {
        return Mathf.RoundToInt(RunStats.Instance.maxSpeed);
    }

    IEnumerator Sequence()
    {
        // The credit comes first and is stored once, whatever becomes of the
        // sequence after it.
        RunStats stats = RunStats.Instance;
        int distance = Mathf.RoundToInt(stats.maxDistance);
        int height = Mathf.RoundToInt(stats.maxHeight);
        int speed = SpeedFigure();
        int hits = stats.hits;
        PlayerProgress progress = PlayerProgress.Instance;
        int old = progress.GetCoins();
        // The journal names the figures, so that a play's ledger can tell the
        // credit the run earned.
        progress.AddCoins(CoinBonus(distance, height, speed, hits),
                          string.Format(CultureInfo.InvariantCulture, "{0} for distance {1}, height {2}, speed {3}, hits {4}",
                                        PlayerProgress.RunBonus, distance, height, speed, hits));
        balanceCounter.CountTo(old, 0.1f);
        float top = MenuCameraLocator.Instance.GetMenuCamera().Height();
        Transform own = transform;
        own.localPosition = new Vector3(0.0f, top, PanelDepth);
        yield return null;

        float start = Time.time;
        float end = start + SlideSeconds;
        while (Time.time < end)
        {
            float y = InterpolationMath.OvershootEase(top, 0.0f, Mathf.InverseLerp(start, end, Time.time));
            own.localPosition = new Vector3(0.0f, y, PanelDepth);
            yield return null;
        }
        own.localPosition = new Vector3(0.0f, 0.0f, PanelDepth);
        yield return null;

        AudioSource tick = audio;
        tick.clip = SoundBank.Instance.sound6;
        tick.pitch = GameAudio.SemitonePitch(0);
        tick.loop = true;
        tick.Play();
        CountLine(distanceCounter, distance, old, CoinBonus(distance, 0, 0, 0), 0.8f);
        yield return new WaitForSeconds(0.8f);

        tick.pitch = GameAudio.SemitonePitch(1);
        CountLine(heightCounter, height, old, CoinBonus(distance, height, 0, 0), 0.4f);
        yield return new WaitForSeconds(0.4f);

        // Read again: the run is over, so it is the figure of the start.
        speed = SpeedFigure();
        tick.pitch = GameAudio.SemitonePitch(2);
        CountLine(speedCounter, speed, old, CoinBonus(distance, height, speed, 0), 0.3f);
        yield return new WaitForSeconds(0.3f);

        tick.pitch = GameAudio.SemitonePitch(3);
        CountLine(hitsCounter, hits, old, CoinBonus(distance, height, speed, hits), 0.3f);
        yield return new WaitForSeconds(0.3f);

        // The tick that plays finishes on its own.
        tick.loop = false;
        yield return new WaitForSeconds(0.2f);

        tierBadge.ShowTier(distance, StampSeconds);
        yield return new WaitForSeconds(StampSeconds);

        SoundBank.Instance.PlaySound(ClosingSound);
        StartCoroutine(Shake(ShakeSeconds));
    }

    // One line of the count: the figure, the coins earned so far and the
    // balance with them, all over the same time.
    void CountLine(CounterDisplay figure, int value, int old, int subtotal, float seconds)
    {
        figure.CountTo(value, seconds);
        earnedCounter.CountTo(subtotal, seconds);
        balanceCounter.CountTo(old + subtotal, seconds);
    }
}

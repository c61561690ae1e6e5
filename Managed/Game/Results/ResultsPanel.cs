using System.Collections;
using KestromEngine;

// An integer in a sprite text that can count up to a new value over a time.
public class CounterDisplay : MenuElement
{
    public SpriteText labelText;
    public SpriteText valueText;
    public int value;

    [Unbuilt("6.179")]
    public override void OnStartHook() { }

    [Unbuilt("6.179")]
    public override void Show() { }

    [Unbuilt("6.179")]
    public override void Hide() { }

    [Unbuilt("6.179")]
    public void CountTo(int target, float duration) { }

    [Unbuilt("6.179")]
    IEnumerator Count(int target, float duration) { yield break; }
}

// The end of a run: credits the coin bonus first, then slides down and
// counts up the run's figures beside the coins earned, stamps the tier
// badge and shakes.
public class ResultsPanel : SingleInstanceBehaviour<ResultsPanel>
{
    public TierBadge tierBadge;
    public CounterDisplay distanceCounter;
    public CounterDisplay heightCounter;
    public CounterDisplay speedCounter;
    public CounterDisplay hitsCounter;
    public CounterDisplay earnedCounter;
    public CounterDisplay balanceCounter;
    public CounterDisplay[] counters;

    [Unbuilt("6.179")]
    public override void Init() { }

    [Unbuilt("6.179")]
    public void Show() { }

    [Unbuilt("6.179")]
    public static int CoinBonus(int distance, int height, int speed, int hits) { return 0; }

    [Unbuilt("6.179")]
    public IEnumerator Shake(float duration) { yield break; }

    [Unbuilt("6.179")]
    IEnumerator Sequence() { yield break; }
}

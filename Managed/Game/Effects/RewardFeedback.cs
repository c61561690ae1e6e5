using KestromEngine;

// A reward the player sees and hears: a burst of particles, a coin sound and
// the amount popping up beside it.
public static class RewardFeedback
{
    public const int AmountLabel = 18;
    public const float AmountHoldSeconds = 1.5f;
    public const float AmountSize = 1.5f;
    public const float AmountForward = 0.5f;

    public static void Play(Vector3 position, int amount)
    {
        EffectSpawner.Instance.PlaySingle19(position);
        SoundCues.Instance.PlayCue02();
        FloatingLabels.Instance.ShowNumber(AmountLabel, position + Vector3.forward * AmountForward, AmountHoldSeconds,
                                           AmountSize, amount);
    }
}

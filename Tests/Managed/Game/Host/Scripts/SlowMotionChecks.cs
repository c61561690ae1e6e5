namespace GameTests
{
    public static class SlowMotionChecks
    {
        // A pause placed first: made lazily in the first update it would set
        // the scale back to 1 in its Init.
        public static void PlacePause(bool paused)
        {
            GamePause.Instance.paused = paused;
        }

        public static void StartTimed(float duration, float scale)
        {
            SlowMotion.Instance.StartTimed(duration, scale);
        }

        public static bool TimedActive()
        {
            return SlowMotion.Instance.timedActive;
        }

        public static void SetTimeScale(float scale)
        {
            SlowMotion.Instance.SetTimeScale(scale);
        }
    }
}

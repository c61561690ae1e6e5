using KestromEngine;

namespace GameTests
{
    // Runs that end where a test wants them, then the results: the run of
    // the game level built by hand on a ground long enough for every tier,
    // the results panel beside it, and the body relaunched to rest at a
    // distance right after the kick.
    public static class ResultsEndToEndChecks
    {
        public const float GroundLength = 60000.0f;

        public static void MakeRunWithResults(GameObject camera, AudioClip opening, AudioClip tick, int coins)
        {
            RunChecks.MakeRun(camera, 0.0f);
            BoxCollider ground = GameObject.Find("Ground").GetComponent<BoxCollider>();
            ground.size = new Vector3(GroundLength, ground.size.y, ground.size.z);
            ResultsChecks.PlaceFullPanel(opening, tick);
            PlayerPrefs.SetInt(GameNames.CoinsKey, coins);
            PlayerProgress.Instance.coins = coins;
        }

        // Held for the next fixed step, as a catcher holds the body.
        public static void Hold()
        {
            RunController.Instance.body.RequestHold();
        }

        // Thrown on from the hold to rest on the ground at x = distance.
        public static void RelaunchTo(float distance)
        {
            RunController.Instance.body.RequestRelaunch(new Vector3(distance, FlightRig.Radius, 0.0f), Vector3.zero);
        }

        // "<coins> <best> <coins the run's figures earn>".
        public static string Stored()
        {
            RunStats stats = RunStats.Instance;
            int earned = ResultsPanel.CoinBonus(Mathf.RoundToInt(stats.maxDistance), Mathf.RoundToInt(stats.maxHeight),
                                                Mathf.RoundToInt(stats.maxSpeed), stats.hits);
            return PlayerPrefs.GetInt(GameNames.CoinsKey, -1) + " " + PlayerProgress.Instance.GetMainAllTimeBest() +
                   " " + earned;
        }
    }
}
